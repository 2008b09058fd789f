// The lines the fake adapter delivers: every sample encodes its column x and line y, so that a
// test can check the data source's line handling exactly. Window-free, header only.
//  8-bit colour: R = x mod 256, G = x div 256 (mod 256), B = y mod 256.
//  8-bit grey:   (x + y) mod 256.
//  16-bit:       high byte as the 8-bit value of the same sample, low byte = y div 256 (mod 256),
//                little-endian; narrowing to the high byte gives the 8-bit pattern.
//  1-bit:        pixel x of line y is set when (x + y) mod 3 == 0, most significant bit first.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace fakelld {

inline uint8_t Sample8(uint32_t x, uint32_t y, int channel, int channels) {
    if (channels == 1) return uint8_t(x + y);
    switch (channel) {
        case 0: return uint8_t(x);
        case 1: return uint8_t(x >> 8);
        default: return uint8_t(y);
    }
}

inline uint16_t Sample16(uint32_t x, uint32_t y, int channel, int channels) {
    return uint16_t((Sample8(x, y, channel, channels) << 8) | uint8_t(y >> 8));
}

inline bool Bit(uint32_t x, uint32_t y) { return (x + y) % 3 == 0; }

// Bytes of one line: ppl x bits/8, or ppl / 8 below 8 bits (as the adapter computes its stride).
inline size_t LineBytes(uint32_t ppl, uint32_t bits) { return bits < 8 ? ppl / 8 : size_t(ppl) * (bits / 8); }

// Fills one line y of ppl pixels at the given bits per pixel (1, 8, 16, 24, 48).
inline void FillLine(uint8_t* out, uint32_t ppl, uint32_t bits, uint32_t y) {
    size_t n = LineBytes(ppl, bits);
    if (bits < 8) {
        memset(out, 0, n);
        for (uint32_t x = 0; x < n * 8; ++x)
            if (Bit(x, y)) out[x / 8] |= uint8_t(0x80 >> (x % 8));
        return;
    }
    const int channels = (bits == 24 || bits == 48) ? 3 : 1;
    const bool wide = bits == 16 || bits == 48;
    for (uint32_t x = 0; x < ppl; ++x)
        for (int c = 0; c < channels; ++c) {
            size_t i = size_t(x) * channels + c;
            if (wide) {
                uint16_t v = Sample16(x, y, c, channels);
                out[2 * i] = uint8_t(v);
                out[2 * i + 1] = uint8_t(v >> 8);
            } else {
                out[i] = Sample8(x, y, c, channels);
            }
        }
}

// Pixels per line and lines the fake reports for a request (resolutions in dpi, width and height
// in 1/1200 inch): hres x width / 1200 down to a multiple of 4 (32 for 1 bit), lines
// vres x height / 1200 down to a multiple of 4.
inline void Geometry(uint32_t hres, uint32_t vres, uint32_t width, uint32_t height, uint32_t bits,
                     uint16_t* ppl, uint16_t* lines) {
    uint64_t p = uint64_t(hres) * width / 1200, l = uint64_t(vres) * height / 1200;
    p -= p % (bits == 1 ? 32 : 4);
    l -= l % 4;
    *ppl = uint16_t(p > 0xFFFF ? 0xFFFF - 0xFFFF % 32 : p);
    *lines = uint16_t(l > 0xFFFF ? 0xFFFC : l);
}

}  // namespace fakelld
