// Stand-in Vexmura.dll: identity colour correction by default, per-channel tables from
// "<profile folder>\vexmura.lut" when that file exists, and a call log when VEXMURA_LOG names a file.
#include "Vexmura.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../win32/envlog.h"
#include "VexmuraEngine.h"

namespace {

// One engine and one callback serve the whole library, so a new Start replaces the run before it.
VexmuraEngine g_engine;
void* (*g_lineCallback)() = nullptr;

// AppendEnvLogV looks the variable up itself, so callers that skip Logging() still write nothing
// when it is unset.
void Log(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    AppendEnvLogV("VEXMURA_LOG", fmt, ap);
    va_end(ap);
}

// Whether the calls are logged: looked up at the first call and at each run's start, not for every
// line (an environment lookup walks the whole block).
int g_logging = -1;
bool Logging() {
    // With no buffer, the call returns the size the value needs, or 0 when the variable does not
    // exist. -1 in g_logging means not looked up yet.
    if (g_logging < 0) g_logging = GetEnvironmentVariableA("VEXMURA_LOG", nullptr, 0) != 0 ? 1 : 0;
    return g_logging != 0;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return data;
    uint8_t buf[65536];
    size_t n;
    // The cap is above the largest size Parse accepts (393,984 bytes), so a file cut here still
    // matches neither valid size.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && data.size() < (1u << 20))
        data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

// Copies the folder text with a bound, so that an unterminated or foreign pointer cannot run away.
std::string FolderText(const char* p) {
    std::string s;
    // A null or unreadable pointer gives empty text, which Start treats as a missing folder.
    if (!p || IsBadStringPtrA(p, MAX_PATH)) return s;
    for (int i = 0; i < MAX_PATH && p[i]; ++i) s += p[i];
    return s;
}

}  // namespace

extern "C" int VEXMURA_CALL Start(const void* record) {
    const uint8_t* rec = static_cast<const uint8_t*>(record);
    std::string folder;
    g_logging = -1;
    g_lineCallback = nullptr;
    if (rec) {
        VxRecord r{};
        // Only the 47 bytes that callers fill are read; the last byte of r keeps its zero.
        memcpy(&r, rec, kVxRecordUsedBytes);
        // The record carries pointers as 32-bit values, so they are widened through uintptr_t
        // before the cast.
        folder = FolderText(reinterpret_cast<const char*>(uintptr_t(r.folder)));
        g_lineCallback = reinterpret_cast<void* (*)()>(uintptr_t(r.callback1));
    }
    DWORD attr = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(folder.c_str());
    bool folderOk = attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
    VxTables tables;
    if (folderOk) {
        std::string lut = folder;
        // back() needs a non-empty string, which folderOk guarantees.
        if (lut.back() != '\\' && lut.back() != '/') lut += '\\';
        tables = VxTables::Parse(ReadFile(lut + "vexmura.lut"));
    }
    // Read before the tables are moved into the engine.
    bool hasTables = tables.has8;
    g_engine.Begin(rec, rec ? kVxRecordUsedBytes : 0, std::move(tables));
    // The result depends on the folder alone: a missing table file or an invalid record does not
    // change it.
    int result = folderOk ? 0 : 1;
    if (Logging()) {
        const VxRun& run = g_engine.Run();
        Log("start pixels=%d format=%u out=%u flags=%d kind=%d descreen=%u/%u valid=%d lut=%d folder=%s result=%d",
            run.pixels, run.format, rec ? rec[29] : 0, run.flags, run.kind, rec ? rec[45] : 0,
            rec ? rec[46] : 0, g_engine.Valid() ? 1 : 0, hasTables ? 1 : 0, folder.c_str(), result);
    }
    return result;
}

extern "C" int VEXMURA_CALL MatchLine(void* samples, int count, int lineIndex) {
    uint8_t* line = static_cast<uint8_t*>(samples);
    if (Logging()) {
        const char* cb = "none";
        // The callback runs only while logging, to compare the line it reports with the one passed
        // in.
        if (g_engine.Running() && g_lineCallback) cb = g_lineCallback() == samples ? "same" : "other";
        unsigned b0 = 0, b1 = 0, b2 = 0;
        // LineBytes() is 0 for an invalid run, so the samples are then left unread and zeros are
        // logged.
        if (line && g_engine.LineBytes() >= 3) b0 = line[0], b1 = line[1], b2 = line[2];
        Log("line index=%d count=%d run=%d callback=%s first=%02x%02x%02x", lineIndex, count,
            g_engine.Running() ? 1 : 0, cb, b0, b1, b2);
    }
    // Any other count leaves the samples as they are and still returns 0.
    if (count == 1) g_engine.MatchLine(line);
    return 0;
}

extern "C" int VEXMURA_CALL End(void) {
    // Logged before the engine ends, so that run= shows whether a run was open.
    Log("end run=%d", g_engine.Running() ? 1 : 0);
    g_engine.End();
    g_lineCallback = nullptr;
    return 0;
}

extern "C" int VEXMURA_CALL RGB_Crop(const unsigned char* rgb, int width, int height, int channels,
                                     void* rect, int flag) {
    if (!rect) return 1;
    int32_t box[4];
    // Needs no run. Invalid dimensions give an all-zero box and still return 0.
    FindCropBox(rgb, width, height, channels, box);
    RECT* r = static_cast<RECT*>(rect);
    r->left = box[0], r->top = box[1], r->right = box[2], r->bottom = box[3];
    Log("crop width=%d height=%d channels=%d flag=%d box=%ld,%ld,%ld,%ld", width, height, channels,
        flag, r->left, r->top, r->right, r->bottom);
    return 0;
}
