/*
 * Turns resolutions in dpi and frame sizes in inches into pixel and row counts, with widths cut
 * down to whole multiples. Announced and fallback widths both come from Width and so agree for
 * equal input; the two lengths are rounded separately and can differ. No function keeps state
 * between calls.
 */
#include "TransferGeometry.h"

#include <math.h>

namespace xfer {

Fix32Parts ToFix32(float value) {
    const double scaled = static_cast<double>(value) * 65536.0;
    // Half a unit away from zero makes the truncating cast round to nearest. For -0.5, v is
    // -32768, which splits into whole -1 and frac 32768.
    const int32_t v = static_cast<int32_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    // Whole part rounded toward minus infinity, so that whole + frac / 65536 is the value.
    Fix32Parts p;
    p.whole = static_cast<int16_t>(v >> 16);
    p.frac = static_cast<uint16_t>(v & 0xFFFF);
    return p;
}

namespace {
uint32_t Down(uint32_t v, uint32_t n) { return (v / n) * n; }
uint32_t Floor(float v) { return v <= 0.0f ? 0u : static_cast<uint32_t>(v); }
uint32_t Ceil(float v) { return v <= 0.0f ? 0u : static_cast<uint32_t>(ceilf(v)); }

// For 2550 raw pixels at yr 300, one-bit frames go to 2528, then 316 bytes, then 312, so 2496
// pixels; other depths give 2548.
uint32_t Width(float xr, float yr, float w, bool oneBit) {
    const uint32_t k = Floor(yr) / 1200;
    if (oneBit) {
        uint32_t W = Down(Floor(xr * w), 32);
        uint32_t b = W / 8;
        // k is 0 below 1200 dpi and must not be divided by.
        if (k != 0) b = (b / k) * k;
        b = Down(b, 8);
        return b * 8;
    }
    uint32_t W = Down(Floor(xr * w), 4);
    if (yr > 1200.0f) {
        W = Down(W, 8);
        if (k != 0) W = (W / k) * k;
        W = Down(W, 4);
    }
    return W;
}
}  // namespace

uint32_t InfoImageWidth(float xr, float yr, float w, bool oneBit) { return Width(xr, yr, w, oneBit); }

uint32_t InfoImageLength(float yr, float h, bool oneBit) {
    uint32_t L;
    if (oneBit) L = Down(Ceil(yr * h), 32);
    else if (yr >= 1200.0f) L = Down(Ceil(yr * h), 4);
    else L = Down(Floor(yr * h + 0.5f), 4);
    if (yr > 1200.0f) L = Down(L, 2);
    return L;
}

uint32_t FallbackImageWidth(float xr, float yr, float w, bool oneBit) { return Width(xr, yr, w, oneBit); }

uint32_t FallbackImageLength(float yr, float h) {
    uint32_t L = yr > 1200.0f ? Ceil(yr * h) : Floor(yr * h + 0.5f);
    if (yr > 1200.0f) L = Down(L, 2);
    return L;
}

// Takes the first step not below the request, so 250 gives 300.
uint16_t HorizontalStep(float dpi) {
    static const float steps[] = {50, 100, 150, 200, 300, 400, 600};
    for (float s : steps)
        if (dpi <= s) return static_cast<uint16_t>(s);
    return 1200;
}

uint16_t VerticalStep(float dpi) {
    static const float steps[] = {50, 100, 150, 200, 300, 400, 600, 1200, 2400};
    for (float s : steps)
        if (dpi <= s) return static_cast<uint16_t>(s);
    return 4800;
}

uint8_t* ReverseBits(uint8_t* b) {
    uint8_t v = *b, r = 0;
    for (int i = 0; i < 8; ++i) {
        r = static_cast<uint8_t>((r << 1) | (v & 1));
        v >>= 1;
    }
    *b = r;
    return b;
}

}  // namespace xfer
