// The benchmarks' test image: an A4 page of smooth gradients with a little noise, so that
// neighbouring pixels differ. The engine's benchmark and the peers' benchmark draw the same pixels.
#pragma once
#include <algorithm>
#include <cstdint>

namespace z58bench {

struct PageSize {
    int32_t width, height;
};

inline PageSize A4(int dpi) {
    return {static_cast<int32_t>(8.27 * dpi + 0.5), static_cast<int32_t>(11.69 * dpi + 0.5)};
}

// The bits per channel the benchmarks scan at a resolution: 48-bit colour at 600 dpi, else 24-bit.
inline int BitsAt(int dpi) { return dpi == 600 ? 16 : 8; }

// Three interleaved channels of 8 or 16 bits, rows packed end to end.
inline void FillTestImage(void* samples, uint64_t w, uint64_t h, int bits) {
    uint32_t seed = 12345;
    if (bits == 8) {
        uint8_t* p = static_cast<uint8_t*>(samples);
        for (uint64_t y = 0; y < h; ++y)
            for (uint64_t x = 0; x < w; ++x, p += 3) {
                seed = seed * 1664525u + 1013904223u;
                const int n = static_cast<int>(seed >> 28) - 8;
                p[0] = static_cast<uint8_t>(std::clamp<int>(static_cast<int>(x * 255 / w) + n, 0, 255));
                p[1] = static_cast<uint8_t>(std::clamp<int>(static_cast<int>(y * 255 / h) + n, 0, 255));
                p[2] = static_cast<uint8_t>(std::clamp<int>(static_cast<int>((x + y) * 127 / (w + h)) + 64 + n, 0, 255));
            }
    } else {
        uint16_t* p = static_cast<uint16_t*>(samples);
        for (uint64_t y = 0; y < h; ++y)
            for (uint64_t x = 0; x < w; ++x, p += 3) {
                seed = seed * 1664525u + 1013904223u;
                const int n = static_cast<int>(seed >> 22) - 512;
                p[0] = static_cast<uint16_t>(std::clamp<int>(static_cast<int>(x * 65535 / w) + n, 0, 65535));
                p[1] = static_cast<uint16_t>(std::clamp<int>(static_cast<int>(y * 65535 / h) + n, 0, 65535));
                p[2] = static_cast<uint16_t>(
                    std::clamp<int>(static_cast<int>((x + y) * 32767 / (w + h)) + 16384 + n, 0, 65535));
            }
    }
}

}  // namespace z58bench
