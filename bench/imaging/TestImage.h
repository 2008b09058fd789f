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

// Three interleaved channels of samples up to M, rows packed end to end: red rises to the right,
// green downwards, blue along the diagonal, each with the same noise of 16 steps of M / 256.
template <class T>
void FillSamples(T* p, uint64_t w, uint64_t h, int M, int noiseShift) {
    uint32_t seed = 12345;
    const int half = M / 2, quarter = (M + 1) / 4, bias = 8 << (28 - noiseShift);
    for (uint64_t y = 0; y < h; ++y)
        for (uint64_t x = 0; x < w; ++x, p += 3) {
            seed = seed * 1664525u + 1013904223u;
            const int n = static_cast<int>(seed >> noiseShift) - bias;
            p[0] = static_cast<T>(std::clamp<int>(static_cast<int>(x * M / w) + n, 0, M));
            p[1] = static_cast<T>(std::clamp<int>(static_cast<int>(y * M / h) + n, 0, M));
            p[2] = static_cast<T>(std::clamp<int>(static_cast<int>((x + y) * half / (w + h)) + quarter + n, 0, M));
        }
}

inline void FillTestImage(void* samples, uint64_t w, uint64_t h, int bits) {
    if (bits == 8) FillSamples(static_cast<uint8_t*>(samples), w, h, 255, 28);
    else FillSamples(static_cast<uint16_t*>(samples), w, h, 65535, 22);
}

}  // namespace z58bench
