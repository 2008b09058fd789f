/*
 * Collects formatted text in one shared buffer and passes it to the sink in larger writes. Print
 * formats outside the lock, then appends under g_mutex and flushes when space or time demands it.
 * The helpers ending in Locked expect the caller to hold that mutex, which isn't recursive.
 */
#include "ConsoleText.h"

#include <stdarg.h>
#ifdef _WIN32
#include <io.h>
#endif
#include <string.h>

#include <chrono>
#include <mutex>
#include <string>

namespace console {
namespace {

std::mutex g_mutex;
char g_buffer[kBufferBytes];
size_t g_used = 0;
FILE* g_sink = nullptr;
bool g_wrote = false;
std::chrono::steady_clock::time_point g_lastWrite;

FILE* Sink() { return g_sink ? g_sink : stdout; }

void WriteLocked(const char* text, size_t n) {
    FILE* f = Sink();
    // Anything the stream still holds must go out first, as the low-level write below bypasses its
    // buffer.
    fflush(f);
#ifdef _WIN32
    // One low-level write (the runtime writes an unbuffered console stream a character at a time).
    while (n > 0) {
        const int w = _write(_fileno(f), text, unsigned(n > 0x7FFFFFFF ? 0x7FFFFFFF : n));
        if (w <= 0) break;
        text += w;
        n -= size_t(w);
    }
#else
    if (n) fwrite(text, 1, n, f);
    fflush(f);
#endif
    g_lastWrite = std::chrono::steady_clock::now();
    g_wrote = true;
}

void FlushLocked() {
    WriteLocked(g_buffer, g_used);
    g_used = 0;
}

}  // namespace

void Print(const char* format, ...) {
    char local[1024];
    va_list ap;
    va_start(ap, format);
    const int n = vsnprintf(local, sizeof local, format, ap);
    va_end(ap);
    if (n < 0) return;
    std::string longer;
    const char* text = local;
    if (size_t(n) >= sizeof local) {
        longer.resize(size_t(n) + 1);
        // The first vsnprintf used up the argument list, so it has to be restarted.
        va_start(ap, format);
        vsnprintf(&longer[0], longer.size(), format, ap);
        va_end(ap);
        text = longer.c_str();
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // Older text leaves first, which keeps the order even when the new text is too long for the
    // buffer and is written directly.
    if (g_used + size_t(n) > sizeof g_buffer) FlushLocked();
    if (size_t(n) > sizeof g_buffer) {
        WriteLocked(text, size_t(n));
        return;
    }
    memcpy(g_buffer + g_used, text, size_t(n));
    g_used += size_t(n);
    const auto now = std::chrono::steady_clock::now();
    // g_wrote is false before the first write, so the first text appears at once.
    if (!g_wrote || now - g_lastWrite >= std::chrono::milliseconds(kFlushIntervalMs)) FlushLocked();
}

void Flush() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_used) FlushLocked();
}

void SetSinkForTest(FILE* sink) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Buffered text belongs to the old sink and must reach it before the switch.
    if (g_used) FlushLocked();
    g_sink = sink;
    g_wrote = false;
}

}  // namespace console
