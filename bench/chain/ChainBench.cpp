// Complete colour scans through the whole chain: this host, the Source Manager TWAIN_32.DLL, the
// data source, the adapter TOLMDRV.dll, the library Pelcore.dll and the simulated scanner in its
// instant timing. For each transfer mechanism at each resolution: megabytes per second delivered
// to the host; the host side's processor time (every thread of this process less the simulated
// device's processor time in the driver calls and in its renderer's workers, plus the Wine
// server's time in the host's share of its requests) per megabyte; the Wine server's requests per
// image line (counted as the server's reads, less the simulator's own requests, which a real
// driver and device make in the kernel and the hardware); `host <N> x USB`, the host side's megabytes per
// processor second over the 40 MB/s of a USB 2.0 bulk feed; and the share of the transfer's time
// in each module, from sampling the host thread's instruction pointer once a millisecond.
// The memory transfer also reports its lines after the first strip alone (the first one includes
// the scan's preparation: calibration and lamp).
// Run: bin/chain_bench.exe [--modules] [300] [600] [1200]   (the modules in bin, as the build
// leaves them; 600 dpi scans an A4 length; --modules adds the sampled shares of the modules)
#include <windows.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "CpuClock.h"
#include "DsmHost.h"
#include "twain.h"

namespace {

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

std::string ProgramFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.find_last_of('\\') + 1);
}

// ---- sampling ----
std::atomic<bool> g_sampling{false}, g_stop{false};
std::map<std::string, long> g_samples;
DWORD g_samplerId = 0;

std::string ModuleOf(DWORD eip) {
    HMODULE m = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(uintptr_t(eip)), &m))
        return "(outside any module: system calls)";
    char name[MAX_PATH];
    GetModuleFileNameA(m, name, MAX_PATH);
    std::string s(name);
    s = s.substr(s.find_last_of('\\') + 1);
    for (const char* own : {"chain_bench.exe", "TWAIN_32.DLL", "KOVALTE Z58.ds", "TOLMDRV.dll", "Pelcore.dll",
                            "UsbScanSim.dll", "Vexmura.dll"})
        if (_stricmp(s.c_str(), own) == 0) return own;
    return "system: " + s;  // waits, copies, the C runtime
}

// Samples the host's thread, on which every call of the chain runs (the library's reader thread
// only fills its ring buffer; the host thread's waits for it count as "system").
DWORD WINAPI Sampler(void* mainThread) {
    HANDLE th = static_cast<HANDLE>(mainThread);
    while (!g_stop) {
        Sleep(1);
        if (!g_sampling) continue;
        // Nothing that may take a lock while the thread is held (it may hold the heap's).
        DWORD eip = 0;
        bool got = false;
        if (SuspendThread(th) != DWORD(-1)) {
            CONTEXT c{};
            c.ContextFlags = CONTEXT_CONTROL;
            got = GetThreadContext(th, &c) != 0;
            eip = c.Eip;
            ResumeThread(th);
        }
        if (got) ++g_samples[ModuleOf(eip)];
    }
    return 0;
}

// ---- processor time and server requests, from the system's process files (drive Z: is /) ----
std::string ReadText(const std::string& path) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
    CloseHandle(f);
    return text;
}

// Processor seconds of this process, and of another one by its process folder (Z:\\proc\\<pid>),
// from the system's clocks to the nanosecond (its process files count in 10 ms ticks).
double OwnSeconds() { return double(usbsim::ProcessCpuNs()) / 1e9; }
double ProcessSeconds(const std::string& proc) {
    const int64_t ns = usbsim::OtherProcessCpuNs(std::atoi(proc.c_str() + proc.find_last_of('\\') + 1));
    return ns > 0 ? double(ns) / 1e9 : 0;
}

double ReadCalls(const std::string& proc) {
    const std::string io = ReadText(proc + "\\io");
    const size_t at = io.find("syscr:");
    return at == std::string::npos ? 0 : std::atof(io.c_str() + at + 6);
}

// A process of this program's Wine prefix by its name (the start of the name the system keeps,
// at most 15 characters): its process folder under Z:\\proc, or "".
std::string FindProcess(std::string name) {
    if (name.size() > 15) name.resize(15);
    char prefix[MAX_PATH] = "";
    GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof prefix);
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA("Z:\\proc\\*", &d);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::string found;
    do {
        if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !std::isdigit(static_cast<unsigned char>(d.cFileName[0])))
            continue;
        const std::string proc = std::string("Z:\\proc\\") + d.cFileName;
        if (ReadText(proc + "\\comm").rfind(name, 0) != 0) continue;
        const std::string env = ReadText(proc + "\\environ");
        if (!prefix[0] || env.find(std::string("WINEPREFIX=") + prefix + '\0') != std::string::npos) {
            found = proc;
            break;
        }
    } while (FindNextFileA(h, &d));
    FindClose(h);
    return found;
}

// The simulated device's processor time so far (its driver calls and its renderer's workers), in
// seconds, and the server requests the simulator made (on the callers' request events, its
// renderer's waits, wakes and threads), which a real driver and device make in the kernel and the
// hardware (0 when it is not loaded).
struct SimulatorCounts {
    double seconds = 0, requests = 0;
};
SimulatorCounts Simulator() {
    SimulatorCounts r;
    HMODULE sim = GetModuleHandleA("UsbScanSim.dll");
    typedef DWORD(WINAPI * StateFn)(LPSTR, DWORD);
    auto state = sim ? reinterpret_cast<StateFn>(reinterpret_cast<void*>(GetProcAddress(sim, "SimGetState"))) : nullptr;
    if (!state) return r;
    std::vector<char> buf(8192);
    state(buf.data(), DWORD(buf.size()));
    if (const char* at = std::strstr(buf.data(), "\"device_ms\":")) r.seconds = std::atof(at + 12) / 1000.0;
    if (const char* at = std::strstr(buf.data(), "\"server_requests\":")) r.requests = std::atof(at + 18);
    return r;
}

struct Figures {
    double bytes = 0, lines = 0, hostCpu = 0, simCpu = 0, requests = 0;
    // "host CPU <s> = <ms>/MB, server requests/line <n>, host <N> x USB"
    std::string Text() const {
        const double mb = bytes / 1e6;
        char perLine[32] = "-";
        if (requests >= 0 && lines > 0) std::snprintf(perLine, sizeof perLine, "%.3f", requests / lines);
        char b[200];
        std::snprintf(b, sizeof b, "host CPU %.2f s = %.1f ms/MB, server requests/line %s, host %.1f x USB", hostCpu,
                      mb > 0 ? 1000.0 * hostCpu / mb : 0.0, perLine, hostCpu > 0 ? mb / hostCpu / 40.0 : 0.0);
        return b;
    }
};

struct Meter {
    std::string server = FindProcess("wineserver");
    double self = 0, serverCpu = 0, serverCalls = 0;
    SimulatorCounts sim;
    void Start() {
        self = OwnSeconds();
        serverCpu = server.empty() ? 0 : ProcessSeconds(server);
        serverCalls = server.empty() ? 0 : ReadCalls(server);
        sim = Simulator();
    }
    // Host-side processor seconds since Start (this process less the device, plus the server's
    // time in the share of the host's requests) and the server's reads less the simulator's
    // requests.
    void Stop(Figures* f) const {
        const SimulatorCounts now = Simulator();
        f->simCpu = now.seconds - sim.seconds;
        const double reads = server.empty() ? 0 : ReadCalls(server) - serverCalls;
        const double simulator = now.requests - sim.requests;
        f->requests = server.empty() ? -1 : reads - simulator;
        // The server's time in the share of the host's requests.
        const double serverPart = server.empty() ? 0 : ProcessSeconds(server) - serverCpu;
        const double share = reads > 0 ? (reads - simulator) / reads : 1;
        f->hostCpu = OwnSeconds() - self - f->simCpu + serverPart * (share > 0 ? share : 0);
    }
};

// ---- the installed layout ----
struct Layout {
    std::string folder, product;
    bool ok = true;
    Layout() {
        const std::string bin = ProgramFolder();
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "z58chainbench\\";
        CreateDirectoryA(folder.c_str(), nullptr);
        ok &= CopyFileA((bin + "en\\KOVALTE Z58.ds").c_str(), (folder + "KOVALTE Z58.ds").c_str(), FALSE) != 0;
        ok &= CopyFileA((bin + "TOLMDRV.dll").c_str(), (folder + "TOLMDRV.dll").c_str(), FALSE) != 0;
        CopyFileA((bin + "Vexmura.dll").c_str(), (folder + "Vexmura.dll").c_str(), FALSE);
        char win[MAX_PATH];
        GetWindowsDirectoryA(win, MAX_PATH);
        CreateDirectoryA((std::string(win) + "\\twain_32").c_str(), nullptr);
        product = std::string(win) + "\\twain_32\\Q36M\\";
        CreateDirectoryA(product.c_str(), nullptr);
        ok &= CopyFileA((bin + "Pelcore.dll").c_str(), (product + "Pelcore.dll").c_str(), FALSE) != 0;
        ok &= CopyFileA((bin + "UsbScanSim.dll").c_str(), (product + "UsbScanSim.dll").c_str(), FALSE) != 0;
        SetEnvironmentVariableA("Z58_DSM_PATH", folder.c_str());
        SetEnvironmentVariableA("Z58_STI_MODE", "empty");
        SetEnvironmentVariableA("Z58_SIMULATOR", "default");
    }
};

// ---- the host ----
struct Host {
    DSMENTRYPROC dsm = nullptr;
    TW_IDENTITY app{}, src{};
    HWND wnd = nullptr;

    TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) { return dsm(&app, &src, dg, dat, msg, data); }
    bool SetOne(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 item) {
        const TW_UINT16 rc = bench::SetOneValue(dsm, &app, &src, cap, type, item);
        return rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS;
    }
    bool Open() {
        HMODULE m = LoadLibraryA("TWAIN_32.DLL");
        dsm = m ? reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(m, "DSM_Entry"))) : nullptr;
        if (!dsm) return false;
        wnd = CreateWindowA("STATIC", "chain_bench", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        app.Version.MajorNum = 1;
        app.ProtocolMajor = 1;
        app.ProtocolMinor = 8;
        app.SupportedGroups = DG_CONTROL | DG_IMAGE;
        std::strcpy(app.ProductName, "chain_bench");
        if (dsm(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &wnd) != TWRC_SUCCESS) return false;
        std::strcpy(src.ProductName, "KOVALTE Z58");
        return dsm(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &src) == TWRC_SUCCESS;
    }
    void Close() {
        dsm(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &src);
        dsm(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &wnd);
    }
    // One complete scan; bytes delivered to the host and seconds of the transfer.
    // One complete scan; f: the whole transfer, strips: the memory transfer after its first strip.
    bool Scan(TW_UINT16 mech, float dpi, float bottom, double* seconds, Figures* f, Figures* strips) {
        double* bytes = &f->bytes;
        const int32_t fx = int32_t(dpi * 65536.0f);
        TW_FIX32 fix = {TW_INT16(fx >> 16), TW_UINT16(fx & 0xFFFF)};
        TW_UINT32 item;
        std::memcpy(&item, &fix, 4);
        if (!SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB) || !SetOne(ICAP_BITDEPTH, TWTY_UINT16, 24) ||
            !SetOne(ICAP_XRESOLUTION, TWTY_FIX32, item) || !SetOne(ICAP_YRESOLUTION, TWTY_FIX32, item) ||
            !SetOne(ICAP_XFERMECH, TWTY_UINT16, mech))
            return false;
        TW_IMAGELAYOUT layout{};
        layout.Frame.Right.Whole = 8;
        layout.Frame.Right.Frac = 32768;
        layout.Frame.Bottom.Whole = TW_INT16(bottom);
        if (Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout) != TWRC_SUCCESS) return false;
        TW_USERINTERFACE ui = {0, 0, wnd};
        if (Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS) return false;
        TW_IMAGEINFO info{};
        bool ok = Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) == TWRC_SUCCESS;
        const std::string file = ProgramFolder() + "chain_bench.bmp";
        *bytes = 0;
        f->lines = info.ImageLength;
        Meter meter, later;
        meter.Start();
        g_sampling = true;
        const double t0 = Now();
        if (ok && mech == TWSX_NATIVE) {
            HGLOBAL dib = nullptr;
            ok = Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib) == TWRC_XFERDONE;
            if (dib) {
                *bytes = double(GlobalSize(dib));
                GlobalFree(dib);
            }
        } else if (ok && mech == TWSX_MEMORY) {
            std::vector<BYTE> buffer(65535);
            TW_UINT16 rc;
            do {
                TW_IMAGEMEMXFER mx{};
                mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
                mx.Memory.Length = TW_UINT32(buffer.size());
                mx.Memory.TheMem = buffer.data();
                const bool first = *bytes == 0;
                rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx);
                *bytes += mx.BytesWritten;
                if (first) {
                    later.Start();
                    strips->lines = f->lines - mx.Rows;
                    strips->bytes = -double(mx.BytesWritten);
                }
            } while (rc == TWRC_SUCCESS);
            later.Stop(strips);
            strips->bytes += *bytes;
            ok = rc == TWRC_XFERDONE;
        } else if (ok) {
            TW_SETUPFILEXFER setup{};
            std::strncpy(setup.FileName, file.c_str(), sizeof setup.FileName - 1);
            setup.Format = TWFF_BMP;
            ok = Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup) == TWRC_SUCCESS &&
                 Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr) == TWRC_XFERDONE;
            WIN32_FILE_ATTRIBUTE_DATA a{};
            if (GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &a)) *bytes = double(a.nFileSizeLow);
        }
        *seconds = Now() - t0;
        g_sampling = false;
        meter.Stop(f);
        TW_PENDINGXFERS p{};
        Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &p);
        Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &p);
        Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        DeleteFileA(file.c_str());
        return ok;
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<float> dpis;
    bool modules = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--modules")) modules = true;
        else dpis.push_back(float(std::atof(argv[i])));
    }
    if (dpis.empty()) dpis = {300, 600, 1200};
    Layout layout;
    if (!layout.ok) {
        std::fprintf(stderr, "chain_bench: the modules are not all built beside this program\n");
        return 1;
    }
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, 0);
    // The sampler's suspensions are server requests and processor time of their own: it runs only
    // when asked for.
    HANDLE sampler = modules ? CreateThread(nullptr, 0, Sampler, self, 0, &g_samplerId) : nullptr;
    if (sampler) SetThreadPriority(sampler, THREAD_PRIORITY_TIME_CRITICAL);
    Host host;
    if (!host.Open()) {
        std::fprintf(stderr, "chain_bench: cannot open the source through the Source Manager\n");
        return 1;
    }
    const struct {
        TW_UINT16 mech;
        const char* name;
    } mechs[] = {{TWSX_NATIVE, "native"}, {TWSX_MEMORY, "memory"}, {TWSX_FILE, "file"}};
    int status = 0;
    for (float dpi : dpis) {
        // Inches of the 8.5-inch-wide glass: 600 dpi scans an A4 length.
        const float bottom = dpi >= 1200 ? 1.0f : dpi >= 600 ? 11.69f : 4.0f;
        for (const auto& m : mechs) {
            g_samples.clear();
            double seconds = 0;
            Figures f, strips;
            const bool ok = host.Scan(m.mech, dpi, bottom, &seconds, &f, &strips);
            const double mb = f.bytes / 1e6;
            std::printf("%-6s %5.0f dpi colour, 8.5 x %.2f in: %s %.1f MB in %.2f s = %.2f MB/s; simulator %.2f s; %s\n",
                        m.name, dpi, bottom, ok ? "" : "FAILED", mb, seconds, seconds > 0 ? mb / seconds : 0.0,
                        f.simCpu, f.Text().c_str());
            if (m.mech == TWSX_MEMORY)
                std::printf("       after the first strip: %.1f MB; %s\n", strips.bytes / 1e6, strips.Text().c_str());
            if (!ok) status = 1;
            long total = 0;
            for (const auto& s : g_samples) total += s.second;
            for (const auto& s : g_samples)
                std::printf("         %5.1f%%  %s\n", total ? 100.0 * s.second / total : 0.0, s.first.c_str());
            std::fflush(stdout);
        }
    }
    host.Close();
    g_stop = true;
    if (sampler) WaitForSingleObject(sampler, 2000);
    return status;
}
