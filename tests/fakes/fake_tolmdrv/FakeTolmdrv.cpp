// Scripted, logging fake of the low-level driver adapter TOLMDRV.dll for tests of the data source.
// Script: the INI file named by FAKE_TOLMDRV_SCRIPT, else "TOLMDRV.ini" beside this DLL, section
// [fake] (keys below; every key optional). Log: FAKE_TOLMDRV_LOG, else key Log=, else "TOLMDRV.log"
// beside this DLL; one line per call: "<seq> <entry> <arguments> -> <result>".
//
// Keys (defaults give a ready scanner that scans at once):
//   FindScannerEx=1 InitializeDriver=1 InitializeScanner=0 GetADFMode=1 GetTPUMode=1
//   WarmupCalls=0        SetTPUMode answers 0 for this many calls after load or StopScan (-1: never 1)
//   ScannerStatus=164    byte GetScannerStatus writes while warming up (0xA4), 0 once ready
//   ScannerStatusResult=1
//   CalibrationStatus=0  byte GetCalibrationStatus writes (2: calibration needed)
//   CalibrationResult=1 DoCalibration=1 SetAGData=1 SetScanParameter=1 StartScan=0
//   ReadScanFailLine=-1 ReadScanFailCode=5   ReadScan answers the code at that line (from 0)
//   PixelsPerLine=0 Lines=0                   nonzero: reported instead of the computed geometry
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "FakePattern.h"

namespace {

#pragma pack(push, 1)
struct ScanParameter {  // the 22-byte block of SetScanParameter
    uint8_t flag, reserved1;
    uint16_t xres, yres, left, top, width, height, ppl, lines;
    uint8_t pixelType, source, bits, reserved2;
};
#pragma pack(pop)
// 2 + 8 x 2 + 4 = 22. SetScanParameter copies this many bytes from the caller and writes ppl and
// lines back at offsets 14 and 16, so the layout must not shift.
static_assert(sizeof(ScanParameter) == 22, "ScanParameter layout");

HMODULE g_module;
std::string g_folder;  // this DLL's folder with a trailing backslash
unsigned g_seq;
int g_tpuCalls;        // SetTPUMode calls since load or StopScan
ScanParameter g_param;
bool g_haveParam;
uint32_t g_line;       // next line of the running scan
bool g_scanning;

std::string ScriptPath() {
    char buf[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("FAKE_TOLMDRV_SCRIPT", buf, sizeof buf);
    // n is 0 when the variable is unset and the needed size when buf is too small, so both cases
    // fall back to the file beside the DLL.
    if (n && n < sizeof buf) return buf;
    return g_folder + "TOLMDRV.ini";
}

// The API returns an unsigned value; the cast brings back a negative default such as the -1 of
// ReadScanFailLine.
int Key(const char* name, int def) { return int(GetPrivateProfileIntA("fake", name, def, ScriptPath().c_str())); }

std::string LogPath() {
    char buf[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("FAKE_TOLMDRV_LOG", buf, sizeof buf);
    if (n && n < sizeof buf) return buf;
    n = GetPrivateProfileStringA("fake", "Log", "", buf, sizeof buf, ScriptPath().c_str());
    if (n) return buf;
    return g_folder + "TOLMDRV.log";
}

// Opens and closes the file for each line, so what was logged survives a crash of the host. The
// number advances only when the file could be opened, and longer text is cut at 1023 characters.
void Log(const char* fmt, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    FILE* f = std::fopen(LogPath().c_str(), "a");
    if (!f) return;
    std::fprintf(f, "%u %s\n", ++g_seq, text);
    std::fclose(f);
}

std::string Hex(const void* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", static_cast<const uint8_t*>(p)[i]);
        s += b;
    }
    return s;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = inst;
        char path[MAX_PATH];
        DWORD n = GetModuleFileNameA(inst, path, sizeof path);
        std::string p(path, n);
        // Must be set before the first Log, which may need it for both the script and the log
        // path. Without a separator npos + 1 wraps to 0 and the folder is empty.
        g_folder = p.substr(0, p.find_last_of("\\/") + 1);
        Log("attach");
    } else if (reason == DLL_PROCESS_DETACH) {
        Log("detach");
    }
    return TRUE;
}

extern "C" {

DWORD WINAPI FindScannerEx(const char* name) {
    int r = Key("FindScannerEx", 1);
    Log("FindScannerEx name=\"%s\" -> %d", name ? name : "(null)", r);
    return DWORD(r);
}

DWORD WINAPI InitializeDriver(void) {
    int r = Key("InitializeDriver", 1);
    Log("InitializeDriver -> %d", r);
    return DWORD(r);
}

DWORD WINAPI TerminateDriver(void) {
    Log("TerminateDriver -> 1");
    return 1;
}

DWORD WINAPI InitializeScanner(void) {
    int r = Key("InitializeScanner", 0);
    Log("InitializeScanner -> %d", r);
    return DWORD(r);
}

DWORD WINAPI GetADFMode(DWORD* mode) {
    int r = Key("GetADFMode", 1);
    Log("GetADFMode ptr=%d -> %d", mode ? 1 : 0, r);
    return DWORD(r);
}

DWORD WINAPI GetTPUMode(BYTE* mode) {
    int r = Key("GetTPUMode", 1);
    // The caller's buffer must hold at least 13 bytes; SetTPUMode reads the same number.
    if (mode) std::memset(mode, 0, 13);
    Log("GetTPUMode ptr=%d -> %d", mode ? 1 : 0, r);
    return DWORD(r);
}

DWORD WINAPI SetTPUMode(BYTE* mode) {
    int warm = Key("WarmupCalls", 0);
    ++g_tpuCalls;
    // With WarmupCalls=2 the first two calls answer 0 and the third answers 1.
    int r = (warm < 0 || g_tpuCalls <= warm) ? 0 : 1;
    Log("SetTPUMode mode=%s -> %d", mode ? Hex(mode, 13).c_str() : "(null)", r);
    return DWORD(r);
}

DWORD WINAPI GetScannerStatus(BYTE* status) {
    int warm = Key("WarmupCalls", 0);
    // Polling the status does not advance the warm-up; only SetTPUMode calls do.
    bool warming = warm < 0 || g_tpuCalls <= warm;
    int byte = warming ? Key("ScannerStatus", 0xA4) : 0;
    int r = Key("ScannerStatusResult", 1);
    if (status) *status = BYTE(byte);
    Log("GetScannerStatus status=%d -> %d", byte, r);
    return DWORD(r);
}

DWORD WINAPI SetSecondGamma(const WORD* table, DWORD channel, DWORD bytes) {
    uint32_t sum = 0;
    WORD first[4] = {}, mid = 0, last = 0;
    // bytes counts bytes, not entries: 512 bytes are 256 words, so mid is table[128] and last is
    // table[255]. At least 8 bytes are needed for the four first values. The sum depends on the
    // order of the entries, so swapped ones normally show in the log.
    if (table && bytes >= 8) {
        for (DWORD i = 0; i < bytes / 2; ++i) sum = sum * 31 + table[i];
        std::memcpy(first, table, sizeof first);
        mid = table[bytes / 4];
        last = table[bytes / 2 - 1];
    }
    Log("SetSecondGamma channel=%lu bytes=%lu sum=%08x first=%u,%u,%u,%u mid=%u last=%u -> 1",
        (unsigned long)channel, (unsigned long)bytes, sum, first[0], first[1], first[2], first[3], mid, last);
    return 1;
}

DWORD WINAPI SetFirstGamma(DWORD a, DWORD b, DWORD c) {
    Log("SetFirstGamma -> 1");
    return 1;
}

DWORD WINAPI SetMaskingTable(DWORD a) {
    Log("SetMaskingTable -> 1");
    return 1;
}

DWORD WINAPI SetAGData(float* gains) {
    int r = Key("SetAGData", 1);
    if (gains)
        Log("SetAGData gains=%.3f,%.3f,%.3f -> %d", gains[0], gains[1], gains[2], r);
    else
        Log("SetAGData gains=(null) -> %d", r);
    return DWORD(r);
}

DWORD WINAPI SetScanParameter(void* block) {
    int r = Key("SetScanParameter", 1);
    if (!block) {
        Log("SetScanParameter (null) -> %d", r);
        return DWORD(r);
    }
    ScanParameter p;
    std::memcpy(&p, block, sizeof p);
    // Taken before the geometry is filled in, so the log shows the block as the caller sent it.
    std::string raw = Hex(&p, sizeof p);
    uint16_t ppl, lines;
    // 300 dpi and a width of 10200 give 300 x 10200 / 1200 = 2550, rounded down to 2548 for 8
    // bits. Nonzero script values then replace the result without rounding.
    fakelld::Geometry(p.xres, p.yres, p.width, p.height, p.bits, &ppl, &lines);
    if (int v = Key("PixelsPerLine", 0)) ppl = uint16_t(v);
    if (int v = Key("Lines", 0)) lines = uint16_t(v);
    p.ppl = ppl;
    p.lines = lines;
    // Only these two fields of the caller's block change; ReadScan later uses the same values from
    // g_param, so both sides agree on the stride.
    std::memcpy(static_cast<uint8_t*>(block) + 14, &ppl, 2);
    std::memcpy(static_cast<uint8_t*>(block) + 16, &lines, 2);
    g_param = p;
    g_haveParam = true;
    Log("SetScanParameter flag=%u xres=%u yres=%u left=%u top=%u width=%u height=%u type=%u source=%u "
        "bits=%u raw=%s -> %d ppl=%u lines=%u",
        p.flag, p.xres, p.yres, p.left, p.top, p.width, p.height, p.pixelType, p.source, p.bits, raw.c_str(), r,
        ppl, lines);
    return DWORD(r);
}

DWORD WINAPI GetCalibrationStatus(BYTE* status) {
    int byte = Key("CalibrationStatus", 0), r = Key("CalibrationResult", 1);
    if (status) *status = BYTE(byte);
    Log("GetCalibrationStatus status=%d -> %d", byte, r);
    return DWORD(r);
}

DWORD WINAPI DoCalibration(DWORD zero, DWORD colour, DWORD resolution) {
    int r = Key("DoCalibration", 1);
    Log("DoCalibration arg=%lu colour=%lu resolution=%lu -> %d", (unsigned long)zero, (unsigned long)colour,
        (unsigned long)resolution, r);
    return DWORD(r);
}

DWORD WINAPI GetDataStatus(void* status) {
    Log("GetDataStatus -> 1");
    return 1;
}

DWORD WINAPI StartScan(void) {
    int r = Key("StartScan", 0);
    // Read before g_scanning is overwritten below, otherwise the log could not tell a restart from
    // a first start.
    const bool over = g_scanning;  // the last scan was never stopped
    g_line = 0;
    // 0 is the success answer here. Parameters stay stored after StopScan, so a further scan can
    // start without setting them again.
    g_scanning = r == 0 && g_haveParam;
    Log("StartScan -> %d%s", r, over ? " (over a running scan)" : "");
    return DWORD(r);
}

DWORD WINAPI ReadScan(BYTE* state, BYTE* buffer, DWORD bytes) {
    // A request for no bytes succeeds even without a running scan and does not move the line.
    if (bytes == 0) {
        if (state) *state = 0;
        Log("ReadScan bytes=0 -> 1");
        return 1;
    }
    size_t stride = g_haveParam ? fakelld::LineBytes(g_param.ppl, g_param.bits) : 0;
    if (!g_scanning || stride == 0 || !buffer) {
        Log("ReadScan bytes=%lu line=%u -> 5 (no scan)", (unsigned long)bytes, g_line);
        return 5;
    }
    // Only whole lines are delivered: with a stride of 7644, a request for 20000 bytes fills two
    // lines and leaves the rest of the buffer untouched.
    size_t n = bytes / stride;
    const int failLine = Key("ReadScanFailLine", -1), failCode = Key("ReadScanFailCode", 5);
    uint32_t first = g_line;
    for (size_t i = 0; i < n; ++i) {
        // Lines already filled in this call stay in the buffer although the answer is 5. The scan
        // ends here, so the next read reports no scan.
        if (g_line >= g_param.lines) {
            g_scanning = false;
            Log("ReadScan bytes=%lu line=%u -> 5 (past the last line)", (unsigned long)bytes, g_line);
            return 5;
        }
        if (failLine >= 0 && g_line == uint32_t(failLine)) {
            Log("ReadScan bytes=%lu line=%u -> %d (scripted)", (unsigned long)bytes, g_line, failCode);
            return DWORD(failCode);
        }
        fakelld::FillLine(buffer + i * stride, g_param.ppl, g_param.bits, g_line);
        ++g_line;
    }
    Log("ReadScan bytes=%lu lines=%u..%u -> 0", (unsigned long)bytes, first, g_line ? g_line - 1 : 0);
    return 0;
}

DWORD WINAPI StopScan(void) {
    g_scanning = false;
    g_tpuCalls = 0;
    Log("StopScan -> 1");
    return 1;
}

}  // extern "C"
