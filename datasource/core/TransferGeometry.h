// Sizes the transfers tell the host and use themselves: the image information's width and
// length, the scan's resolution steps, and small helpers. Window-free; sizes in 64 bits.
#pragma once
#include <stdint.h>

#include "CheckedSize.h"

namespace xfer {

// TW_FIX32 halves of a value: rounded to the nearest 1/65536, sign-correct.
struct Fix32Parts {
    int16_t whole;
    uint16_t frac;
};
Fix32Parts ToFix32(float value);

// Image width the host is told about (pixels): xr, yr resolutions in dpi, w the frame's width in
// inches, oneBit for black-and-white frames.
uint32_t InfoImageWidth(float xr, float yr, float w, bool oneBit);
// Image length the host is told about (rows); h the frame's height in inches.
uint32_t InfoImageLength(float yr, float h, bool oneBit);
// The native transfer's own width and height when no image information was asked for.
uint32_t FallbackImageWidth(float xr, float yr, float w, bool oneBit);
uint32_t FallbackImageLength(float yr, float h);

// The scanner's resolution steps for a requested resolution.
uint16_t HorizontalStep(float dpi);
uint16_t VerticalStep(float dpi);

// Reverses the order of the eight bits of *b in place; returns b.
uint8_t* ReverseBits(uint8_t* b);

// Bytes of one row of w pixels at a depth: w / 8 for depth 1, else w × depth / 8; 0 above the
// block cap.
inline uint64_t RowBytes(uint32_t w, int depth) {
    uint64_t n = 0;
    z58size::CheckedBytes("xfer::RowBytes", {depth == 1 ? uint64_t(w) / 8 : uint64_t(w), depth == 1 ? 1u : uint64_t(depth / 8)},
                          &n);
    return n;
}

}  // namespace xfer
