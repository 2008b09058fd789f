// The six legacy names: placeholders kept for old callers (Inquiry is Pel_GetProperty).
#include "PelcoreApi.h"

void PELAPI AbortScan(void) {}
uint8_t PELAPI GetDevice(void) { return 0; }
uint8_t PELAPI GetImage(void) { return 0; }
uint8_t PELAPI SetDevice(void) { return 0; }
uint8_t PELAPI StartScan(void) { return 0; }
