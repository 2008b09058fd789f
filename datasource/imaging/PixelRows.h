// Rows of 24-bit pixels as the engine, its bitmap files and the transfers exchange them.
#pragma once
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace z58img {

namespace rows_detail {

// One pixel with red and blue exchanged; the three samples are read before any is written.
inline void SwapPixel(uint8_t* dst, const uint8_t* src) {
    const uint8_t a = src[0], g = src[1], b = src[2];
    dst[0] = b;
    dst[1] = g;
    dst[2] = a;
}

#ifdef __SSE2__
// 16 pixels (48 bytes) in three registers: each red takes the byte two places on, each blue the
// byte two places back, greens stay. Pixels never cross the 48 bytes, so a register's edge bytes
// come from its neighbours only.
struct RedBlue48 {
    __m128i fwd[3], back[3], keep[3];
    RedBlue48() {
        for (int v = 0; v < 3; ++v) {
            alignas(16) uint8_t f[16], b[16], k[16];
            for (int j = 0; j < 16; ++j) {
                const int kind = (16 * v + j) % 3;
                f[j] = kind == 0 ? 0xFF : 0;
                k[j] = kind == 1 ? 0xFF : 0;
                b[j] = kind == 2 ? 0xFF : 0;
            }
            fwd[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(f));
            keep[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(k));
            back[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
        }
    }
    void Exchange(__m128i& v0, __m128i& v1, __m128i& v2) const {
        const __m128i f0 = _mm_or_si128(_mm_srli_si128(v0, 2), _mm_slli_si128(v1, 14));
        const __m128i f1 = _mm_or_si128(_mm_srli_si128(v1, 2), _mm_slli_si128(v2, 14));
        const __m128i f2 = _mm_srli_si128(v2, 2);
        const __m128i b0 = _mm_slli_si128(v0, 2);
        const __m128i b1 = _mm_or_si128(_mm_slli_si128(v1, 2), _mm_srli_si128(v0, 14));
        const __m128i b2 = _mm_or_si128(_mm_slli_si128(v2, 2), _mm_srli_si128(v1, 14));
        v0 = _mm_or_si128(_mm_and_si128(v0, keep[0]), _mm_or_si128(_mm_and_si128(f0, fwd[0]), _mm_and_si128(b0, back[0])));
        v1 = _mm_or_si128(_mm_and_si128(v1, keep[1]), _mm_or_si128(_mm_and_si128(f1, fwd[1]), _mm_and_si128(b1, back[1])));
        v2 = _mm_or_si128(_mm_and_si128(v2, keep[2]), _mm_or_si128(_mm_and_si128(f2, fwd[2]), _mm_and_si128(b2, back[2])));
    }
    static void Load(const uint8_t* p, __m128i& v0, __m128i& v1, __m128i& v2) {
        v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    }
    static void Store(uint8_t* p, __m128i v0, __m128i v1, __m128i v2) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), v1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), v2);
    }
};

inline const RedBlue48& RedBlueMasks() {
    static const RedBlue48 masks;
    return masks;
}
#endif

}  // namespace rows_detail

// w pixels with red and blue exchanged (red, green, blue into blue, green, red, and back); the two
// rows do not overlap.
inline void SwapRedBlue(uint8_t* __restrict dst, const uint8_t* __restrict src, uint64_t w) {
    uint64_t x = 0;
#ifdef __SSE2__
    const rows_detail::RedBlue48& m = rows_detail::RedBlueMasks();
    for (; x + 16 <= w; x += 16, dst += 48, src += 48) {
        __m128i v0, v1, v2;
        m.Load(src, v0, v1, v2);
        m.Exchange(v0, v1, v2);
        m.Store(dst, v0, v1, v2);
    }
#endif
    for (; x < w; ++x, dst += 3, src += 3) rows_detail::SwapPixel(dst, src);
}

// Two rows of w pixels exchanged, each with red and blue exchanged; a and b may be the same row
// (which is then exchanged in place), but do not overlap otherwise.
inline void ExchangeRowsSwapRedBlue(uint8_t* a, uint8_t* b, uint64_t w) {
    uint64_t x = 0;
#ifdef __SSE2__
    const rows_detail::RedBlue48& m = rows_detail::RedBlueMasks();
    for (; x + 16 <= w; x += 16, a += 48, b += 48) {
        __m128i a0, a1, a2, b0, b1, b2;
        m.Load(a, a0, a1, a2);
        m.Load(b, b0, b1, b2);
        m.Exchange(a0, a1, a2);
        m.Exchange(b0, b1, b2);
        m.Store(b, a0, a1, a2);
        m.Store(a, b0, b1, b2);
    }
#endif
    for (; x < w; ++x, a += 3, b += 3) {
        uint8_t t[3];
        rows_detail::SwapPixel(t, a);
        rows_detail::SwapPixel(a, b);
        b[0] = t[0];
        b[1] = t[1];
        b[2] = t[2];
    }
}

}  // namespace z58img
