// The stand-ins' call logs: one formatted line appended to the file that an environment variable
// names; without the variable nothing is written.
#pragma once
#include <windows.h>

#include <cstdarg>
#include <cstdio>

inline void AppendEnvLogV(const char* variable, const char* fmt, va_list ap) {
    char path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA(variable, path, sizeof path);
    if (n == 0 || n >= sizeof path) return;
    FILE* f = std::fopen(path, "a");
    if (!f) return;
    std::vfprintf(f, fmt, ap);
    std::fputc('\n', f);
    std::fclose(f);
}
