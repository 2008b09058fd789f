// The data source's side of the colour-management library Vexmura.dll (imported by ordinal):
// the module-wide configuration record and the three calls.
#pragma once
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
struct ColorMatchConfig {
    void* (*callback1)();   // 0: returns the line the library works on next
    void (*callback2)();    // 4
    void (*callback3)();    // 8
    int32_t flags;          // 12: 18, or 530 with descreening
    int32_t pixels;         // 16: pixels per line of the scan
    int32_t one20;          // 20: 1
    int32_t one24;          // 24: 1
    uint8_t inFormat;       // 28: 1 grey 8, 11 grey 16, 2 colour 24, 12 colour 48
    uint8_t outFormat;      // 29
    uint8_t pad30[2];
    const char* folder;     // 32: colour-profile folder
    int32_t kind;           // 36: 3 flatbed, 6 positive film
    uint8_t pad40[5];
    uint8_t descreenRes;    // 45
    uint8_t descreenKind;   // 46: 1 to 3
    uint8_t pad47;
};
#pragma pack(pop)
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ColorMatchConfig) == 48, "colour-management record layout");
static_assert(offsetof(ColorMatchConfig, flags) == 12 && offsetof(ColorMatchConfig, inFormat) == 28 &&
                  offsetof(ColorMatchConfig, folder) == 32 && offsetof(ColorMatchConfig, kind) == 36 &&
                  offsetof(ColorMatchConfig, descreenRes) == 45,
              "colour-management record offsets");
#endif

extern ColorMatchConfig g_ColorMatchConfig;
// The line handed to the library next (callback 1 returns it).
extern void* g_MatchLinePointer;

void* ColorMatchCallback1();
void ColorMatchCallback2();
void ColorMatchCallback3();

// Defaults of the device's construction: flags 18, formats 2, kind 3, no pixels, no callbacks.
void ResetColorMatchConfig();
// Pixel format code for bytes per pixel: 1 -> 1, 2 -> 11, 3 -> 2, else 12.
uint8_t ColorMatchFormat(int bytesPerPixel);
// Descreen resolution code for a horizontal resolution (50 -> 1 ... 3200 -> 64, other -> 1).
uint8_t DescreenResolutionCode(int resolution);

// Ordinal 2 with the record, pixels set to the scan's pixels per line (the transfers call it).
void ColorMatchBegin(int pixelsPerLine);
// Ordinal 1 on one line in place.
void ColorMatchLine(void* samples, int lineIndex);
// Ordinal 3.
void ColorMatchEnd();
