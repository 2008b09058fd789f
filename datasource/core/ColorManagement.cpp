/*
 * Keeps the one configuration record for the colour-management library and wraps its start, line
 * and end calls. The record is reset and completed first, then ColorMatchBegin starts the library,
 * ColorMatchLine runs for each line, and ColorMatchEnd closes.
 */
#include "ColorManagement.h"

#include <string.h>

#include "Vexmura.h"

ColorMatchConfig g_ColorMatchConfig = {};
void* g_MatchLinePointer = nullptr;

void* ColorMatchCallback1() { return g_MatchLinePointer; }
void ColorMatchCallback2() {}
void ColorMatchCallback3() {}

void ResetColorMatchConfig() {
    // Also clears the callbacks and the profile folder, so they have to be set after a reset.
    memset(&g_ColorMatchConfig, 0, sizeof g_ColorMatchConfig);
    g_ColorMatchConfig.flags = 18;
    g_ColorMatchConfig.one20 = 1;
    g_ColorMatchConfig.one24 = 1;
    g_ColorMatchConfig.inFormat = 2;
    g_ColorMatchConfig.outFormat = 2;
    g_ColorMatchConfig.kind = 3;
}

uint8_t ColorMatchFormat(int bytesPerPixel) {
    switch (bytesPerPixel) {
        case 1: return 1;
        case 2: return 11;
        case 3: return 2;
        default: return 12;
    }
}

uint8_t DescreenResolutionCode(int resolution) {
    switch (resolution) {
        case 50: return 1;
        case 200: return 4;
        case 400: return 8;
        case 600: return 12;
        case 800: return 16;
        case 1200: return 24;
        case 1600: return 32;
        case 3200: return 64;
        default: return 1;
    }
}

void ColorMatchBegin(int pixelsPerLine) {
    g_ColorMatchConfig.pixels = pixelsPerLine;
    Start(&g_ColorMatchConfig);
}

void ColorMatchLine(void* samples, int lineIndex) {
    // Stored before the call, so that ColorMatchCallback1 returns this line if it is called
    // meanwhile.
    g_MatchLinePointer = samples;
    MatchLine(samples, 1, lineIndex);
}

void ColorMatchEnd() { End(); }
