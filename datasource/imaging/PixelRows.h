// Rows of 24-bit pixels as the engine, its bitmap files and the transfers exchange them.
#pragma once
#include <cstdint>

namespace z58img {

// w pixels with red and blue exchanged (red, green, blue into blue, green, red, and back); the two
// rows do not overlap.
inline void SwapRedBlue(uint8_t* __restrict dst, const uint8_t* __restrict src, uint64_t w) {
    for (uint64_t x = 0; x < w; ++x, dst += 3, src += 3) {
        const uint8_t a = src[0], g = src[1], b = src[2];
        dst[0] = b;
        dst[1] = g;
        dst[2] = a;
    }
}

}  // namespace z58img
