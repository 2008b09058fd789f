// The module's process-wide reader wait time, for tests that drive the scanner object alone.
#include <stdint.h>

uint32_t GetReaderWaitTime() { return 5000; }
