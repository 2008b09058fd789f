/*
 * Measures what the process holds at one moment (thread-local slots, handles, working set, private
 * memory) and fits a trend through repeated measurements. Measure fills one Figures, and a Series
 * stores it under the caller's x and remembers the first and last. Describe puts both ends and the
 * slopes on one line, so that steady growth stands out from the jitter of single samples.
 */
#include "ProcessFigures.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>

namespace soak {
namespace {

// If 1080 allocations succeed, 8 slots were in use. Until they are given back, other threads find
// no free slot, and the static array allows one caller at a time.
int SlotsInUse() {
    // A process has 64 + 1024 slots: take every free one, count them, give them back.
    static DWORD taken[1088];
    int n = 0;
    while (n < 1088) {
        const DWORD slot = TlsAlloc();
        if (slot == TLS_OUT_OF_INDEXES) break;
        taken[n++] = slot;
    }
    for (int i = 0; i < n; ++i) TlsFree(taken[i]);
    return 1088 - n;
}

int OpenHandles() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) return int(count);
    // Wine does not count them: probe the handle values, which it hands out from the lowest free
    // one, up to a long run of free values past the last one in use.
    int n = 0;
    // Handle values are multiples of 4, so the run of 4096 free ones spans 16384 values; each hit
    // restarts it.
    for (ULONG_PTR h = 4, freeRun = 0; h < 0x100000 && freeRun < 4096; h += 4) {
        DWORD flags;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags)) {
            ++n;
            freeRun = 0;
        } else {
            ++freeRun;
        }
    }
    return n;
}

double PrivateKb() {
    uint64_t total = 0;
    MEMORY_BASIC_INFORMATION m;
    for (const char* p = nullptr; VirtualQuery(p, &m, sizeof m) == sizeof m;) {
        // Reserved address space, mapped files and loaded images are left out.
        if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE) total += m.RegionSize;
        const char* next = static_cast<const char*>(m.BaseAddress) + m.RegionSize;
        // Stops if the address fails to advance, for instance by wrapping at the top of the
        // address space.
        if (next <= p) break;
        p = next;
    }
    return double(total) / 1024.0;
}

}  // namespace

Figures Measure() {
    Figures f;
    f.slots = SlotsInUse();
    f.handles = OpenHandles();
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) f.workingSetKb = double(pmc.WorkingSetSize) / 1024.0;
    f.privateKb = PrivateKb();
    return f;
}

void Series::Add(double x, const Figures& f) {
    if (m_x.empty()) m_first = f;
    m_last = f;
    m_x.push_back(x);
    m_slots.push_back(f.slots);
    m_handles.push_back(f.handles);
    m_ws.push_back(f.workingSetKb);
    m_private.push_back(f.privateKb);
}

// Least-squares slope: x 0, 1, 2 with y 10, 12, 14 gives sxy = 4, sxx = 2 and a slope of 2. Fewer
// than two points, or points that share one x, give 0.
double Series::Slope(const std::vector<double>& y) const {
    const size_t n = m_x.size();
    if (n < 2) return 0;
    double mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) mx += m_x[i], my += y[i];
    mx /= double(n);
    my /= double(n);
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < n; ++i) sxy += (m_x[i] - mx) * (y[i] - my), sxx += (m_x[i] - mx) * (m_x[i] - mx);
    return sxx > 0 ? sxy / sxx : 0;
}

std::string Describe(const Series& s) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "slots %d -> %d, handles %d -> %d, working set %.0f -> %.0f KB, private %.0f -> %.0f KB; "
                  "per step %+.3f slots, %+.3f handles, %+.2f KB working set, %+.2f KB private",
                  s.First().slots, s.Last().slots, s.First().handles, s.Last().handles, s.First().workingSetKb,
                  s.Last().workingSetKb, s.First().privateKb, s.Last().privateKb, s.SlotSlope(), s.HandleSlope(),
                  s.WorkingSetSlopeKb(), s.PrivateSlopeKb());
    return text;
}

}  // namespace soak
