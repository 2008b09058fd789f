/*
 * Appends a numbered line to the log file named by the environment, or does nothing if none is
 * named. One named mutex covers both reading the last number and writing the next, so that
 * processes of the same session do not reuse a number.
 */
#include "DsmLog.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The number that starts the file's last line (0 for an empty or missing file).
unsigned LastSequence(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return 0;
    long size = std::ftell(f);
    if (size <= 0) return 0;
    long start = size > 1200 ? size - 1200 : 0;  // a log line is at most ~1040 bytes
    std::fseek(f, start, SEEK_SET);
    char tail[1201];
    size_t n = std::fread(tail, 1, sizeof tail - 1, f);
    tail[n] = 0;
    while (n > 0 && tail[n - 1] == '\n') tail[--n] = 0;
    char* line = std::strrchr(tail, '\n');
    // Without a newline, a tail cut from mid-file may begin inside a number, so it is not parsed.
    line = line ? line + 1 : (start == 0 ? tail : nullptr);
    return line ? unsigned(std::strtoul(line, nullptr, 10)) : 0;
}

}  // namespace

void DsmLog(const char* fmt, ...) {
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("Z58_DSM_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path) return;
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    HANDLE lock = CreateMutexA(nullptr, FALSE, "Local\\Z58DSM-log");
    if (lock) WaitForSingleObject(lock, INFINITE);
    if (FILE* f = std::fopen(path, "a+b")) {
        unsigned seq = LastSequence(f) + 1;
        // A stream opened for update needs a repositioning call between reading and writing.
        std::fseek(f, 0, SEEK_END);
        std::fprintf(f, "%u %s\n", seq, text);
        std::fclose(f);
    }
    if (lock) {
        ReleaseMutex(lock);
        CloseHandle(lock);
    }
}
