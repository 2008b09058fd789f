/*
 * Reads the processor time of the calling thread, this process or another one, and counts a
 * thread's write system calls. Off Windows, and in a Windows build under Wine, the times come from
 * the Linux clocks; on Windows proper they come from the system's thread and process times. The
 * two queries about the caller share CpuNs, which turns a failed read into 0, while
 * OtherProcessCpuNs passes -1 on. The call counter keeps one file open per object, bound to the
 * thread that opened it.
 */
#include "CpuClock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#include <cstdlib>
#include <cstring>

namespace usbsim {

namespace {

constexpr int kProcessClock = 2;  // CLOCK_PROCESS_CPUTIME_ID
constexpr int kThreadClock = 3;   // CLOCK_THREAD_CPUTIME_ID

// A process's scheduler clock by its id, as the system's clock ids encode it.
int ProcessClockOf(int pid) { return int((~unsigned(pid)) << 3) | 2; }

#ifdef _WIN32
bool UnderWine() {
    // The static local makes the export lookup run once; later calls reuse its answer.
    static const bool wine = [] {
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

#if defined(__i386__)
long LinuxCall(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0) {
    long rc;
    // The kernel takes the number in eax and the arguments in ebx, ecx, edx, esi and edi. The
    // memory clobber is needed because it reads and writes buffers the compiler sees only as
    // integers.
    __asm__ volatile("int $0x80" : "=a"(rc) : "a"(number), "b"(a), "c"(b), "d"(c), "S"(d), "D"(e) : "memory");
    return rc;
}
constexpr long kGetTid = 224, kOpen = 5, kClose = 6, kPread64 = 180, kClockGettime64 = 403, kClockGettime = 265;
#else
// Failing every call makes LinuxClockNs return -1, so CpuNs falls back to the system's own times.
long LinuxCall(long, long = 0, long = 0, long = 0, long = 0, long = 0) { return -1; }
constexpr long kGetTid = 0, kOpen = 0, kClose = 0, kPread64 = 0, kClockGettime64 = 0, kClockGettime = 0;
#endif

// clock_gettime64, or the 32-bit clock_gettime of older systems, straight into the Linux kernel of
// a 32-bit Wine process. Returns -1 when neither answers.
int64_t LinuxClockNs(int clock) {
    struct {
        int64_t sec, nsec;
    } t64{};
    if (LinuxCall(kClockGettime64, clock, reinterpret_cast<long>(&t64)) == 0) return t64.sec * 1000000000 + t64.nsec;
    struct {
        int32_t sec, nsec;
    } t32{};
    return LinuxCall(kClockGettime, clock, reinterpret_cast<long>(&t32)) == 0
               ? int64_t(t32.sec) * 1000000000 + t32.nsec
               : -1;
}

int64_t FileTimesNs(const FILETIME& kernel, const FILETIME& user) {
    // Each FILETIME counts units of 100 ns in two unsigned 32-bit halves, hence the factor of 100
    // on the sum.
    auto v = [](const FILETIME& f) { return (int64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return (v(kernel) + v(user)) * 100;
}
#else
int64_t LinuxClockNs(int clock) {
    timespec t{};
    if (clock_gettime(clockid_t(clock), &t) != 0) return -1;
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}
#endif

// The Linux clock under Wine and off Windows; on Windows proper the system's times of the thread
// or the process.
int64_t CpuNs(int clock) {
#ifdef _WIN32
    if (UnderWine()) {
        const int64_t ns = LinuxClockNs(clock);
        if (ns >= 0) return ns;
    }
    FILETIME c, e, k, u;
    const BOOL ok = clock == kThreadClock ? GetThreadTimes(GetCurrentThread(), &c, &e, &k, &u)
                                          : GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
    return ok ? FileTimesNs(k, u) : 0;
#else
    const int64_t ns = LinuxClockNs(clock);
    return ns >= 0 ? ns : 0;
#endif
}

}  // namespace

int64_t ThreadCpuNs() { return CpuNs(kThreadClock); }

int64_t ProcessCpuNs() { return CpuNs(kProcessClock); }

ServerCalls::~ServerCalls() {
#ifdef _WIN32
    if (file_ >= 0) LinuxCall(kClose, file_);
#endif
}

bool ServerCalls::Counted() {
#ifdef _WIN32
    return UnderWine();
#else
    return false;
#endif
}

int64_t ServerCalls::Now() {
#ifdef _WIN32
    if (!UnderWine()) return 0;
    const long thread = LinuxCall(kGetTid);
    // The path resolves to the thread that opens it, so a descriptor from another thread would go
    // on reporting that thread's counts.
    if (thread != thread_ || file_ < 0) {
        if (file_ >= 0) LinuxCall(kClose, file_);
        file_ = LinuxCall(kOpen, reinterpret_cast<long>("/proc/thread-self/io"), 0 /* read only */);
        thread_ = thread;
        if (file_ < 0) return 0;
    }
    char text[512];
    // Reading at offset 0 (the last two arguments, its halves) gets fresh counts without
    // reopening; one byte stays free for the terminator.
    const long n = LinuxCall(kPread64, file_, reinterpret_cast<long>(text), long(sizeof text - 1), 0, 0);
    if (n <= 0) return 0;
    text[n] = 0;
    const char* at = std::strstr(text, "syscw: ");
    return at ? std::atoll(at + 7) : 0;
#else
    return 0;
#endif
}

int64_t OtherProcessCpuNs(int pid) {
    if (pid <= 0) return -1;
#ifdef _WIN32
    if (!UnderWine()) return -1;
#endif
    // For pid 1 the clock id is (~1 << 3) | 2 = -14.
    return LinuxClockNs(ProcessClockOf(pid));
}

}  // namespace usbsim
