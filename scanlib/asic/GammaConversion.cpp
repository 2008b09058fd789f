/*
 * Inverts a tone curve: Convert splits the 65536 inputs into runs of equal output, stores where
 * each run starts under its output value, then fills skipped values and the ends the curve doesn't
 * reach. The flags it leaves for three channels are then packed into one register byte by
 * RegisterFlags. Neither function keeps state.
 */
#include "GammaConversion.h"

#include <string.h>

namespace gamma842 {

bool Convert(const uint8_t* highBytes, Converted* out) {
    struct Run {
        uint32_t index;
        uint8_t value;
    };
    Run runs[256];
    uint32_t runCount = 0;
    uint8_t lowest = highBytes[0], highest = highBytes[0];
    uint32_t lowestAt = 0, highestAt = 0;
    for (uint32_t i = 0; i < 65536; ++i) {
        const uint8_t v = highBytes[i];
        if (i == 0 || v != highBytes[i - 1]) {
            // Exactly 256 runs are accepted and the 257th fails. This happens before the first
            // write to out, so a failed call leaves it untouched.
            if (runCount == 256) return false;
            runs[runCount++] = {i, v};
        }
        if (v < lowest) {
            lowest = v;
            lowestAt = i;
        }
        if (v > highest) {
            highest = v;
            highestAt = i;
        }
    }
    uint16_t* e = out->words;
    memset(e, 0, sizeof out->words);
    // If an output value occurs in two separate runs, the later start replaces the earlier one.
    for (uint32_t r = 0; r < runCount; ++r) e[runs[r].value] = uint16_t(runs[r].index);
    for (uint32_t r = 0; r + 1 < runCount; ++r) {
        const uint32_t p = runs[r].value, q = runs[r + 1].value;
        const uint32_t i = runs[r].index, j = runs[r + 1].index;
        if (q > p + 1) {
            // Spreads the gap evenly in whole steps: if 10 starts at 1000 and 14 at 1400, then 11,
            // 12 and 13 get 1100, 1200 and 1300.
            for (uint32_t v = p + 1; v < q; ++v) e[v] = uint16_t(e[v - 1] + (j - i) / (q - p));
        } else if (p > q + 1) {
            // A falling step over skipped values fills them the same way from above.
            for (uint32_t v = p - 1; v > q; --v) e[v] = uint16_t(e[v + 1] + (j - i) / (p - q));
        }
    }
    // Compares first positions, so a flat table, with both at 0, counts as rising.
    const bool falling = lowestAt > highestAt;
    uint32_t flags = falling ? uint32_t(kFalling) : 0u;
    if (lowest > 0) {
        flags |= kLowClip;
        // With a low clip, word 0 carries the lowest output value itself, not an input position. A
        // rising curve starting at 20 gets 20 in word 0 and zeros in words 1 to 19.
        e[0] = lowest;
        for (uint32_t v = 1; v < lowest; ++v) e[v] = falling ? 0xFFFF : 0;
    }
    if (highest < 255) {
        flags |= kHighClip;
        for (uint32_t v = uint32_t(highest) + 1; v <= 255; ++v) e[v] = falling ? 0 : 0xFFFF;
    }
    out->flags = flags;
    return true;
}

uint8_t RegisterFlags(uint32_t red, uint32_t green, uint32_t blue) {
    uint8_t r = 0;
    if (red & kLowClip) r |= 1 << 2;
    if (green & kLowClip) r |= 1 << 1;
    if (blue & kLowClip) r |= 1 << 0;
    if (red & kHighClip) r |= 1 << 5;
    if (green & kHighClip) r |= 1 << 4;
    if (blue & kHighClip) r |= 1 << 3;
    // One bit serves all three channels, so a single falling channel sets it.
    if ((red | green | blue) & kFalling) r |= 1 << 6;
    return r;
}

}  // namespace gamma842
