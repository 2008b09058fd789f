// Complete Pel_ scans of the simulated glass with the simulator's instant timing, one line per
// Pel_GetImage call as the adapter reads: for each colour mode at 300 and 1200 dpi, the raw
// megabytes per second end to end, the share of time spent inside the simulator (every call of the
// USB driver table, on all threads) and the library's own rate (the calling thread's processor
// time in Pel_GetImage less its time inside the simulator; its waits for data cost none).
// Run: bin/pelcore_scan_bench.exe [300] [1200]   (UsbScanSim.dll beside it)
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "PelcoreApi.h"
#include "ScanController.h"
#include "UsbDriverTable.h"

namespace {

// Processor time of the calling thread, in seconds.
double ThreadCpu() {
    FILETIME c, e, k, u;
    if (!GetThreadTimes(GetCurrentThread(), &c, &e, &k, &u)) return 0;
    auto v = [](const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) * 1e-7; };
    return v(k) + v(u);
}

double Now() {
    static LARGE_INTEGER f = [] {
        LARGE_INTEGER v;
        QueryPerformanceFrequency(&v);
        return v;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(f.QuadPart);
}

// Time inside the simulator: all threads, and the calling (consumer) thread alone, in microseconds.
std::atomic<long long> g_simUs{0};
std::atomic<long long> g_consumerSimUs{0};
DWORD g_consumer = 0;
const UsbDriverTable* g_sim = nullptr;

struct Timed {
    double t0 = Now();
    ~Timed() {
        const long long us = (long long)((Now() - t0) * 1e6);
        g_simUs += us;
        if (GetCurrentThreadId() == g_consumer) g_consumerSimUs += us;
    }
};

HANDLE WINAPI TCreateFileA(LPCSTR n, DWORD a, DWORD s, LPSECURITY_ATTRIBUTES sa, DWORD d, DWORD f, HANDLE t) {
    Timed x;
    return g_sim->CreateFileA(n, a, s, sa, d, f, t);
}
BOOL WINAPI TDeviceIoControl(HANDLE h, DWORD c, LPVOID i, DWORD is, LPVOID o, DWORD os, LPDWORD r, LPOVERLAPPED ov) {
    Timed x;
    return g_sim->DeviceIoControl(h, c, i, is, o, os, r, ov);
}
BOOL WINAPI TReadFile(HANDLE h, LPVOID b, DWORD s, LPDWORD r, LPOVERLAPPED ov) {
    Timed x;
    return g_sim->ReadFile(h, b, s, r, ov);
}
BOOL WINAPI TWriteFile(HANDLE h, LPCVOID b, DWORD s, LPDWORD w, LPOVERLAPPED ov) {
    Timed x;
    return g_sim->WriteFile(h, b, s, w, ov);
}
BOOL WINAPI TGetOverlappedResult(HANDLE h, LPOVERLAPPED ov, LPDWORD t, BOOL w) {
    Timed x;
    return g_sim->GetOverlappedResult(h, ov, t, w);
}
BOOL WINAPI TCancelIo(HANDLE h) {
    Timed x;
    return g_sim->CancelIo(h);
}
BOOL WINAPI TCloseHandle(HANDLE h) {
    Timed x;
    return g_sim->CloseHandle(h);
}
DWORD WINAPI TGetTickCount(void) {
    Timed x;
    return g_sim->GetTickCount();
}
VOID WINAPI TSleep(DWORD ms) {
    Timed x;
    g_sim->Sleep(ms);
}
const UsbDriverTable kTimedTable = {TCreateFileA, TDeviceIoControl, TReadFile, TWriteFile, TGetOverlappedResult,
                                    TCancelIo, TCloseHandle, TGetTickCount, TSleep};

struct Case {
    const char* name;
    uint8_t mode, bits;
    bool softProcessing;  // software shading and tone tables, fuzzy smoothing
};

// The library's line processing of this scan alone, one line per call as Pel_GetImage runs it,
// over the scan's geometry: seconds for `lines` lines.
double ProcessingSeconds(ScanController* c, uint32_t lines) {
    const uint32_t pixels = c->setup.pixelsPerLine;
    const size_t rawLine = size_t(c->setup.bytesPerLine);
    const bool neighbour = c->NeighbourhoodMode();
    if (!neighbour && !c->setup.lineArtFlag && !c->settings.Shading_Treat_Soft && !c->settings.Gamma_Correct_Soft)
        return 0;  // nothing to do for these lines
    std::vector<uint8_t> work((lines + 2) * rawLine), out(rawLine);
    for (size_t i = 0; i < work.size(); ++i) work[i] = uint8_t(i * 2654435761u >> 13);
    const double t0 = Now();
    for (uint32_t y = 0; y < lines; ++y) {
        uint8_t* line = work.data() + size_t(y + 2) * rawLine;
        if (c->settings.Shading_Treat_Soft) c->ApplySoftShading(pixels, 1, line);
        if (c->settings.Gamma_Correct_Soft) c->ApplyToneTables(pixels, 1, line);
        if (neighbour) {
            if (c->setup.lineArtFlag) {
                c->SmoothLines(pixels, 1, line - 2 * rawLine, c->lineConverter.staging8);
                c->lineConverter.ToBitonal(pixels, 1, c->lineConverter.staging8, out.data());
            } else {
                c->SmoothLines(pixels, 1, line - 2 * rawLine, out.data());
            }
        } else if (c->setup.lineArtFlag) {
            c->lineConverter.ToBitonal(pixels, 1, line, out.data());
        }
    }
    return Now() - t0;
}

void Run(const Case& k, uint16_t dpi) {
    ScanController* c = g_controller;
    c->settings.Shading_Treat_Soft = k.softProcessing;
    c->settings.Image_Fuzzy_Smooth = k.softProcessing;
    if (k.softProcessing) c->settings.Gamma_Correct_Soft = 1;
    ScanSetup s = {};
    s.left = 0;
    s.right = 8.4f;
    s.top = 0.2f;
    s.bottom = dpi >= 1200 ? 0.7f : 3.2f;
    s.xResolution = s.yResolution = dpi;
    s.colorMode = k.mode;
    s.bitCode = k.bits;
    if (Pel_SetupScan(sizeof s, &s) != 0) {
        std::printf("%-26s %5u  setup failed (%ld)\n", k.name, dpi, long(c->lastError));
        return;
    }
    if (Pel_StartScan() != 0) {
        std::printf("%-26s %5u  start failed (%ld)\n", k.name, dpi, long(c->lastError));
        return;
    }
    const double rawLine = c->setup.bytesPerLine;
    const uint32_t outLine = c->setup.deliveredBytesPerLine;
    std::vector<uint8_t> line(outLine);
    g_simUs = 0;
    g_consumerSimUs = 0;
    const double t0 = Now(), cpu0 = ThreadCpu();
    uint32_t lines = 0;
    uint8_t code = 0;
    while (code == 0 && lines < s.lines) {
        code = Pel_GetImage(1, line.data());
        if (code == 0 || code == PEL_END_OF_PAGE) ++lines;
    }
    const double wall = Now() - t0, cpu = ThreadCpu() - cpu0;
    const double sim = g_simUs * 1e-6, callerSim = g_consumerSimUs * 1e-6;
    const double raw = rawLine * lines / 1e6;
    const double outside = cpu - callerSim;
    // The same settings and geometry once more for the line processing alone (the scan has ended).
    c->scanning = 0;
    const double processing = ProcessingSeconds(c, lines);
    char processed[32] = "    (none)";
    if (processing > 0) std::snprintf(processed, sizeof processed, "%8.1f MB/s", raw / processing);
    std::printf("%-24s %5u %6u x %5u %7.1f MB %6.2f s %7.1f MB/s   caller %5.1f %%  reader %5.1f %%   %8.1f MB/s  %s%s\n",
                k.name, dpi, unsigned(c->setup.pixelsPerLine), lines, raw, wall, raw / wall, 100.0 * callerSim / wall,
                100.0 * (sim - callerSim) / wall, outside > 0 ? raw / outside : 0.0, processed,
                lines == s.lines ? "" : "  (incomplete)");
    std::fflush(stdout);
    c->settings.Shading_Treat_Soft = 0;
    c->settings.Image_Fuzzy_Smooth = 0;
}

}  // namespace

int main(int argc, char** argv) {
    SetEnvironmentVariableA("Z58_SIMULATOR", "default");
    g_sim = GetUsbDriverTable();
    if (!g_sim) {
        std::printf("UsbScanSim.dll not found beside the benchmark\n");
        return 1;
    }
    SetUsbDriverTableForTest(&kTimedTable);
    g_consumer = GetCurrentThreadId();
    if (!PelcoreAttach() || Pel_OpenDevice() != 0) {
        std::printf("open failed\n");
        return 1;
    }
    std::vector<uint16_t> dpis;
    for (int i = 1; i < argc; ++i) dpis.push_back(uint16_t(std::atoi(argv[i])));
    if (dpis.empty()) dpis = {300, 1200};
    const Case cases[] = {
        {"colour 8-bit", 0, 0x08, false},   {"colour 16-bit", 0, 0x80, false}, {"grey 8-bit", 1, 0x08, false},
        {"grey 16-bit", 1, 0x80, false},    {"line art", 2, 0x01, false},
        {"colour 16-bit, soft all", 0, 0x80, true},
    };
    std::printf("Pel_ scans with instant simulator timing, one line per Pel_GetImage call.\n"
                "read: the Pel_GetImage loop; inside the simulator: share of that time on the calling thread\n"
                "(waiting for data) and on the reader thread; library: raw data over the calling thread's processor\n"
                "time outside the simulator; processing: the line processing of these lines alone.\n\n"
                "mode                       dpi pixels x lines      raw      read  end to end   inside the simulator"
                "      library   processing\n");
    for (uint16_t dpi : dpis)
        for (const Case& k : cases) Run(k, dpi);
    Pel_CloseDevice();
    PelcoreDetach();
    return 0;
}
