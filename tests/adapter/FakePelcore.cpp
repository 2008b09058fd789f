// A recording Pelcore.dll for the adapter's tests: logs every call with its arguments, answers what
// the test asks for and delivers lines whose bytes encode their line number.
#include <windows.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#pragma pack(push, 1)
// Keeps all its state in file-wide variables shared by two sets of exports: the Fake_ functions
// set answers and read back what was recorded, the Pel_ functions act on them. Pel_SetupScan must
// run before Pel_GetImage, since it works out the line size to fill, and Pel_StartScan restarts
// the image call count. No order is enforced; a wrong one shows only in the log. Nothing is
// locked, so calls must not overlap. The 36-byte layout holds only with 4-byte pointers, hence a
// 32-bit build.
struct FakeSetup {
    float top, bottom, left, right;
    uint16_t xres, yres;
    uint8_t mode, bitCode, order, arrangement, quality, smart, source, filmType;
    const uint16_t* tables;
    uint16_t ppl, lines;
};
#pragma pack(pop)
static_assert(sizeof(FakeSetup) == 36, "setup layout");

namespace {
std::string g_log;
uint8_t g_setupStatus = 0, g_openStatus = 0, g_startStatus = 0, g_imageStatus = 0;
uint16_t g_ppl = 2552, g_lines = 1001;
int g_imageFailAt = -1;
uint32_t g_lineBytes = 0;
uint16_t g_buttons = 0;
uint8_t g_buttonStatus = 0;
uint8_t g_abortStatus = 0, g_closeStatus = 0;
int g_imageCalls = 0;
FakeSetup g_lastSetup;
uint16_t g_tableCopy[3][4];  // first entries of each given table
bool g_tablesGiven = false;

void Log(const char* fmt, ...) {
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    // Cuts an entry at 255 characters; the newline is added afterwards, so entries stay separate.
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    g_log += line;
    g_log += '\n';
}
}  // namespace

#define PEL extern "C" __declspec(dllexport) uint8_t __cdecl

PEL Pel_GetDeviceList() { Log("GetDeviceList"); return 0; }
PEL Pel_SelectDevice() { Log("SelectDevice"); return 0; }
PEL Pel_OpenDevice() { Log("OpenDevice"); return g_openStatus; }
PEL Pel_CloseDevice() { Log("CloseDevice"); return g_closeStatus; }
PEL Pel_GetProperty(uint8_t size, uint8_t* p) {
    Log("GetProperty %u", size);
    // Clears 84 bytes whatever size says, so the caller's buffer must hold that many.
    memset(p, 0, 84);
    float w = 8.5f, l = 11.7f;
    memcpy(p + 8, &w, 4);
    memcpy(p + 12, &l, 4);
    uint16_t xr = 1200, yr = 2400;
    memcpy(p + 16, &xr, 2);
    memcpy(p + 18, &yr, 2);
    // Static, because the caller receives only pointers to these strings and reads them after the
    // return.
    static const char version[] = "PL-3.12.20X", maker[] = "Corvex/M-Corridan",
                      model[] = "A-very-long-model-code-name-text";
    const char* ptrs[3] = {version, maker, model};
    memcpy(p + 36, &ptrs[0], 4);
    memcpy(p + 44, &ptrs[1], 4);
    memcpy(p + 48, &ptrs[2], 4);
    return 0;
}
PEL Pel_SetupScan(uint8_t size, FakeSetup* s) {
    Log("SetupScan %u top=%.4f bottom=%.4f left=%.4f right=%.4f x=%u y=%u mode=%u bits=0x%02X "
        "src=%u film=%u opts=%u%u%u%u tables=%d",
        size, s->top, s->bottom, s->left, s->right, s->xres, s->yres, s->mode, s->bitCode, s->source,
        s->filmType, s->order, s->arrangement, s->quality, s->smart, s->tables ? 1 : 0);
    // Copied before ppl and lines are filled in below, so the record shows what the caller passed.
    g_lastSetup = *s;
    g_tablesGiven = s->tables != nullptr;
    // Takes entries 1000 to 1003 of each 65536-entry table; the caller may free the tables after
    // this call.
    if (s->tables)
        for (int c = 0; c < 3; ++c) memcpy(g_tableCopy[c], s->tables + c * 65536 + 1000, sizeof g_tableCopy[c]);
    s->ppl = g_ppl;
    s->lines = g_lines;
    uint32_t bytesPerPixel = s->bitCode == 0x80 ? 2 : 1;
    uint32_t channels = s->mode == 0 ? 3 : 1;
    // At 2552 pixels: 319 bytes for bitCode 0x01, rounded up to whole bytes; 2552 x 2 x 3 = 15312
    // for 0x80 in mode 0.
    g_lineBytes = s->bitCode == 0x01 ? (g_ppl + 7) / 8 : g_ppl * bytesPerPixel * channels;
    return g_setupStatus;
}
PEL Pel_StartScan() { Log("StartScan"); g_imageCalls = 0; return g_startStatus; }
PEL Pel_GetImage(uint16_t lines, uint8_t* buffer) {
    Log("GetImage %u", lines);
    // Leaves the buffer and the count alone, so repeated calls keep failing until the scan
    // restarts or the setting changes.
    if (g_imageCalls == g_imageFailAt) return 18;
    int line = g_imageCalls++;
    // The value follows the call, not the line: lines fetched together share it, and it wraps to 0
    // on the 256th call.
    for (uint32_t i = 0; i < g_lineBytes * lines; ++i) buffer[i] = uint8_t(line + 1);
    return g_imageStatus;
}
PEL Pel_AbortScan() { Log("AbortScan"); return g_abortStatus; }
#ifndef FAKE_WITHOUT_BUTTONS
PEL Pel_GetButtonState(uint16_t* bits) {
    Log("GetButtonState");
    *bits = g_buttons;
    return g_buttonStatus;
}
#endif
PEL Pel_HomeCarriage() { Log("HomeCarriage"); return 0; }

// Control of the fake, for the tests.
extern "C" __declspec(dllexport) void __cdecl Fake_Reset() {
    g_log.clear();
    g_setupStatus = g_openStatus = g_startStatus = g_imageStatus = 0;
    g_ppl = 2552;
    g_lines = 1001;
    g_imageFailAt = -1;
    g_buttons = 0;
    g_buttonStatus = 0;
    g_abortStatus = g_closeStatus = 0;
    g_tablesGiven = false;
}
extern "C" __declspec(dllexport) void __cdecl Fake_SetStopStatus(uint8_t abort, uint8_t close) {
    g_abortStatus = abort;
    g_closeStatus = close;
}
// The pointer holds only until the next logged call, clear or reset; copy the text to keep it.
extern "C" __declspec(dllexport) const char* __cdecl Fake_Log() { return g_log.c_str(); }
extern "C" __declspec(dllexport) void __cdecl Fake_ClearLog() { g_log.clear(); }
extern "C" __declspec(dllexport) void __cdecl Fake_SetSetup(uint8_t status, uint16_t ppl, uint16_t lines) {
    g_setupStatus = status;
    g_ppl = ppl;
    g_lines = lines;
}
extern "C" __declspec(dllexport) void __cdecl Fake_SetOpenStatus(uint8_t s) { g_openStatus = s; }
// Counts successful image calls from 0 since Pel_StartScan; -1 never matches, so nothing fails.
extern "C" __declspec(dllexport) void __cdecl Fake_SetImageFailAt(int line) { g_imageFailAt = line; }
extern "C" __declspec(dllexport) void __cdecl Fake_SetButtons(uint16_t bits, uint8_t status) {
    g_buttons = bits;
    g_buttonStatus = status;
}
extern "C" __declspec(dllexport) const void* __cdecl Fake_LastSetup() { return &g_lastSetup; }
extern "C" __declspec(dllexport) int __cdecl Fake_TableEntry(int channel, int i) {
    return g_tablesGiven ? g_tableCopy[channel][i] : -1;
}
