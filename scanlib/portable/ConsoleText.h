// The library's console report (the calibration's texts). Each text is formatted into a buffer,
// and the buffer goes to the standard output in a few writes: when it is full, when a text comes
// kFlushIntervalMs or more after the last write, and when a step of the scan ends (Flush). On a
// console every write is a request of its own; a long lamp warm-up still shows its progress.
#pragma once
#include <stdio.h>

namespace console {
constexpr unsigned kFlushIntervalMs = 250;
constexpr unsigned kBufferBytes = 8192;

void Print(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Writes what is buffered and flushes the stream.
void Flush();
// Test seam: where the texts go (null: the standard output).
void SetSinkForTest(FILE* sink);
}  // namespace console
