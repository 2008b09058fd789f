// 3 x 3 sharpening and smoothing: whole images, planes, and rows of a three-line ring.
#include <cstring>
#include <memory>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <utility>
#include <vector>

#include "ImageProcessor.h"
#include "ImageWorkers.h"
#include "ImagingInternal.h"

using namespace z58img;

namespace {

void SetKernel(float* w, float* factor, std::initializer_list<float> k) {
    int i = 0;
    float sum = 0.0f;
    for (float v : k) {
        w[i++] = v;
        sum += v;
    }
    *factor = 1.0f / sum;
}

// A kernel of whole-number weights of small magnitude. With such weights every product and partial
// sum of the filter formulas is an integer that the formula's precision holds exactly (below 2^53
// in double; below 2^24 in single precision when the weights' magnitudes sum to at most 255), so
// the integer sum equals the formula's sum and only the final multiplication by the factor is done
// in reals. Every kernel of GetSharpenKernel and GetSmoothKernel is of this kind.
struct WholeKernel {
    bool whole = false;
    int32_t k[9] = {};
    int32_t negative = 0, positive = 0;  // sums of the negative and of the positive weights
};

WholeKernel Whole(const float* w) {
    WholeKernel r;
    for (int i = 0; i < 9; ++i) {
        if (!(w[i] >= -1024.0f && w[i] <= 1024.0f) || w[i] != static_cast<float>(static_cast<int32_t>(w[i]))) return r;
        r.k[i] = static_cast<int32_t>(w[i]);
        (r.k[i] < 0 ? r.negative : r.positive) += r.k[i];
    }
    r.whole = true;
    return r;
}

// The outputs of a filter for every possible integer sum of 8-bit samples, when that range is small:
// the factor times the sum in the precision Acc, limited and cut toward zero.
struct SumTable {
    int32_t low = 0;
    std::vector<BYTE> out;  // empty: compute each value
    SumTable() = default;
    template <class Acc>
    static SumTable Make(const WholeKernel& k, float factor) {
        SumTable t;
        if (!k.whole) return t;
        t.low = 255 * k.negative;
        const int32_t high = 255 * k.positive;
        if (high - t.low >= (1 << 18)) return t;
        t.out.resize(static_cast<size_t>(high - t.low + 1));
        const Acc f = static_cast<Acc>(factor);
        for (int32_t v = t.low; v <= high; ++v)
            t.out[static_cast<size_t>(v - t.low)] =
                static_cast<BYTE>(ClampTrunc(static_cast<double>(f * static_cast<Acc>(v)), 255));
        return t;
    }
};

template <class T>
inline T Load(const BYTE* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The factor times an integer sum in the precision Acc, limited to 0 ... maxv and cut toward zero
// (ClampTrunc for the finite values met here, in a form the compiler vectorises).
template <class Acc, class S>
inline int Scaled(Acc f, S sum, int maxv) {
    double v = static_cast<double>(f * static_cast<Acc>(sum));
    v = v < 0 ? 0 : v;
    v = v > maxv ? maxv : v;
    return static_cast<int>(v);
}

// Integer sums of a whole kernel for n outputs: output j takes the samples j, j + CH and j + 2 CH of
// the lines above (a), at (s) and below (b). S is wide enough for every sum (the arithmetic wraps
// in S, so a sum that fits comes out exact).
template <class T, class S, int CH>
void WholeSums(S* sums, const BYTE* a, const BYTE* s, const BYTE* b, size_t n, const int32_t* k) {
    auto at = [](const BYTE* line, size_t i) { return static_cast<S>(Load<T>(line + i * sizeof(T))); };
    const S w0 = static_cast<S>(k[0]), w1 = static_cast<S>(k[1]), w2 = static_cast<S>(k[2]), w3 = static_cast<S>(k[3]),
            w4 = static_cast<S>(k[4]), w5 = static_cast<S>(k[5]), w6 = static_cast<S>(k[6]), w7 = static_cast<S>(k[7]),
            w8 = static_cast<S>(k[8]);
    if (sizeof(S) == 4 && w0 == w2 && w0 == w6 && w0 == w8 && w1 == w3 && w1 == w5 && w1 == w7) {
        // The usual symmetric kernel: corners, edges and centre each share one weight (three
        // products instead of nine, where wide products are dear).
        for (size_t i = 0; i < n; ++i) {
            const S corners = static_cast<S>(at(a, i) + at(a, i + 2 * CH) + at(b, i) + at(b, i + 2 * CH));
            const S edges = static_cast<S>(at(a, i + CH) + at(s, i) + at(s, i + 2 * CH) + at(b, i + CH));
            sums[i] = static_cast<S>(w0 * corners + w1 * edges + w4 * at(s, i + CH));
        }
        return;
    }
    for (size_t i = 0; i < n; ++i)
        sums[i] = static_cast<S>(w0 * at(a, i) + w1 * at(a, i + CH) + w2 * at(a, i + 2 * CH) + w3 * at(s, i) +
                                 w4 * at(s, i + CH) + w5 * at(s, i + 2 * CH) + w6 * at(b, i) + w7 * at(b, i + CH) +
                                 w8 * at(b, i + 2 * CH));
}

#ifdef __SSE2__
// WholeSums of 16-bit samples, eight outputs at a time: each sample less 32768 is a signed 16-bit
// value, two taps are multiplied and added in one step, and 32768 times the sum of the weights is
// added back; every step is exact in 32 bits for weights of at most 1024 in magnitude. Returns the
// outputs done (a multiple of eight).
template <int CH>
size_t WholeSums16(int32_t* sums, const BYTE* a, const BYTE* s, const BYTE* b, size_t n, const int32_t* k) {
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000)), zero = _mm_setzero_si128();
    auto at = [bias](const BYTE* line, size_t i) {
        return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 2 * i)), bias);
    };
    auto pair = [](int32_t lo, int32_t hi) {
        return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(hi) << 16) | (static_cast<uint32_t>(lo) & 0xFFFF)));
    };
    const __m128i k01 = pair(k[0], k[1]), k23 = pair(k[2], k[3]), k45 = pair(k[4], k[5]), k67 = pair(k[6], k[7]),
                  k8 = pair(k[8], 0);
    int32_t total = 0;
    for (int i = 0; i < 9; ++i) total += k[i];
    const __m128i back = _mm_set1_epi32(32768 * total);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i t0 = at(a, i), t1 = at(a, i + CH), t2 = at(a, i + 2 * CH), t3 = at(s, i), t4 = at(s, i + CH),
                      t5 = at(s, i + 2 * CH), t6 = at(b, i), t7 = at(b, i + CH), t8 = at(b, i + 2 * CH);
        const __m128i lo = _mm_add_epi32(
            _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t0, t1), k01),
                                        _mm_madd_epi16(_mm_unpacklo_epi16(t2, t3), k23)),
                          _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t4, t5), k45),
                                        _mm_madd_epi16(_mm_unpacklo_epi16(t6, t7), k67))),
            _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t8, zero), k8), back));
        const __m128i hi = _mm_add_epi32(
            _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(t0, t1), k01),
                                        _mm_madd_epi16(_mm_unpackhi_epi16(t2, t3), k23)),
                          _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(t4, t5), k45),
                                        _mm_madd_epi16(_mm_unpackhi_epi16(t6, t7), k67))),
            _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(t8, zero), k8), back));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i + 4), hi);
    }
    return i;
}

// Scaled of four 32-bit sums: the product in the precision Acc as in Scaled (integer sums below
// 2^24 convert to single precision exactly), limited to 0 ... top and cut toward zero.
template <class Acc>
inline __m128i Scaled4(__m128i v, Acc f, Acc top) {
    if constexpr (sizeof(Acc) == 4) {
        const __m128 x = _mm_mul_ps(_mm_set1_ps(f), _mm_cvtepi32_ps(v));
        return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), _mm_set1_ps(top)));
    } else {
        const __m128d F = _mm_set1_pd(f), lo = _mm_setzero_pd(), hi = _mm_set1_pd(top);
        const __m128d x0 = _mm_mul_pd(F, _mm_cvtepi32_pd(v)), x1 = _mm_mul_pd(F, _mm_cvtepi32_pd(_mm_srli_si128(v, 8)));
        return _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(x0, lo), hi)),
                                  _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(x1, lo), hi)));
    }
}

// Scaled for n outputs as unsigned 16-bit words, eight at a time; returns the outputs done.
template <class Acc>
size_t StoreScaled(BYTE* out, const int32_t* sums, size_t n, Acc f) {
    const __m128i half = _mm_set1_epi32(32768), flip = _mm_set1_epi16(static_cast<short>(0x8000));
    auto four = [f](const int32_t* s) {
        return Scaled4<Acc>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), f, Acc(65535));
    };
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // 0 ... 65535 less 32768 packs into signed words without saturating; the top bit restores it.
        const __m128i w = _mm_packs_epi32(_mm_sub_epi32(four(sums + i), half), _mm_sub_epi32(four(sums + i + 4), half));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_xor_si128(w, flip));
    }
    return i;
}

// The same as bytes from 16-bit sums, sixteen at a time.
template <class Acc>
size_t StoreScaled(BYTE* out, const int16_t* sums, size_t n, Acc f) {
    auto eight = [f](const int16_t* s, __m128i& lo, __m128i& hi) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        lo = Scaled4<Acc>(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16), f, Acc(255));
        hi = Scaled4<Acc>(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16), f, Acc(255));
    };
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i a, b, c, d;
        eight(sums + i, a, b);
        eight(sums + i + 8, c, d);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    }
    return i;
}
#endif

// n outputs of a whole kernel (taps as in WholeSums); a value comes from the 8-bit table when there
// is one, else it is the factor times the integer sum in the precision Acc.
template <class T, class Acc, int CH, class S>
void WholeLineIn(BYTE* out, const BYTE* a, const BYTE* s, const BYTE* b, size_t n, const WholeKernel& k,
                 const SumTable* table, Acc f) {
    constexpr int maxv = sizeof(T) == 1 ? 255 : 65535;
    const BYTE* lookup = sizeof(T) == 1 && table && !table->out.empty() ? table->out.data() : nullptr;
    const int32_t low = lookup ? table->low : 0;
    constexpr size_t kChunk = 1024;
    S sums[kChunk];
    for (size_t i0 = 0; i0 < n; i0 += kChunk) {
        const size_t m = n - i0 < kChunk ? n - i0 : kChunk;
        const size_t at = i0 * sizeof(T);
        size_t done = 0;
#ifdef __SSE2__
        if constexpr (sizeof(T) == 2 && sizeof(S) == 4) done = WholeSums16<CH>(sums, a + at, s + at, b + at, m, k.k);
#endif
        const size_t rest = at + done * sizeof(T);
        WholeSums<T, S, CH>(sums + done, a + rest, s + rest, b + rest, m - done, k.k);
        BYTE* o = out + at;
        size_t j = 0;
#ifdef __SSE2__
        if constexpr (sizeof(T) == 2 ? sizeof(S) == 4 : sizeof(S) == 2) j = StoreScaled(o, sums, m, f);
#endif
        if (lookup) {
            for (; j < m; ++j) o[j] = lookup[static_cast<int32_t>(sums[j]) - low];
        } else {
            for (; j < m; ++j) {
                const T v = static_cast<T>(Scaled(f, sums[j], maxv));
                std::memcpy(o + j * sizeof(T), &v, sizeof v);
            }
        }
    }
}

template <class T, class Acc, int CH>
void WholeLine(BYTE* out, const BYTE* a, const BYTE* s, const BYTE* b, size_t n, const WholeKernel& k,
               const SumTable* table, Acc f) {
    // 16-bit lanes hold the sums of 8-bit samples for kernels whose weights' magnitudes add up to
    // at most 128.
    if (sizeof(T) == 1 && (k.positive - k.negative) * 255 < 32768)
        WholeLineIn<T, Acc, CH, int16_t>(out, a, s, b, n, k, table, f);
    else
        WholeLineIn<T, Acc, CH, int32_t>(out, a, s, b, n, k, table, f);
}

// Rough single-thread cost of filtering one sample, for the split into worker parts.
constexpr double kNsPerFilteredSample = 1.5;

// Filters the interior of a w x h image of CH interleaved channels in place, every channel on its
// own. The outermost rows and columns keep their values. Each output takes the original samples of
// the row above, its own row and the row below, so a part keeps copies of the two rows it reads
// after it has written them, and the rows at part boundaries are copied before any part writes.
template <class T, int CH>
class GridFilter {
public:
    GridFilter(T* data, int64_t w, int64_t h, const float* k, float factor, int maxv)
        : m_data(data), m_w(static_cast<size_t>(w)), m_h(h), m_row(m_w * CH), m_whole(Whole(k)), m_factor(factor),
          m_max(maxv), m_table(sizeof(T) == 1 ? SumTable::Make<double>(m_whole, factor) : SumTable()) {
        for (int i = 0; i < 9; ++i) m_k[i] = k[i];
    }

    void Run() {
        if (m_w < 3 || m_h < 3) return;
        const uint64_t rows = static_cast<uint64_t>(m_h - 2);
        const double nsPerRow = kNsPerFilteredSample * static_cast<double>(m_row);
        const uint64_t parts = z58img::PartCount(rows, nsPerRow);
        // Interior row r is image row r + 1. Part k needs the original of the row above its first
        // row and of the row below its last one; inside the image those belong to its neighbours.
        std::vector<T> edges(2 * parts * m_row);
        for (uint64_t k = 0; k < parts; ++k) {
            const uint64_t first = z58img::PartBegin(rows, parts, k) + 1, last = z58img::PartBegin(rows, parts, k + 1);
            std::memcpy(&edges[(2 * k) * m_row], Row(first - 1), m_row * sizeof(T));
            std::memcpy(&edges[(2 * k + 1) * m_row], Row(last + 1), m_row * sizeof(T));
        }
        z58img::ParallelSplit(rows, parts, [&](uint64_t k, uint64_t b, uint64_t e) {
            Part(b + 1, e + 1, &edges[(2 * k) * m_row], &edges[(2 * k + 1) * m_row]);
        });
    }

private:
    T* Row(uint64_t y) const { return m_data + y * m_row; }

    // Rows [y0, y1); above: the original row y0 - 1, below: the original row y1.
    void Part(uint64_t y0, uint64_t y1, const T* above, const T* below) {
        std::vector<T> copies(2 * m_row);
        T* prev = copies.data();
        T* cur = prev + m_row;
        std::memcpy(prev, above, m_row * sizeof(T));
        std::memcpy(cur, Row(y0), m_row * sizeof(T));
        for (uint64_t y = y0; y < y1; ++y) {
            const T* next = y + 1 < y1 ? Row(y + 1) : below;
            if (m_whole.whole) WholeRow(Row(y), prev, cur, next);
            else RealRow(Row(y), prev, cur, next);
            std::swap(prev, cur);
            if (y + 1 < y1) std::memcpy(cur, Row(y + 1), m_row * sizeof(T));
        }
    }

    void WholeRow(T* out, const T* a, const T* s, const T* b) const {
        WholeLine<T, double, CH>(reinterpret_cast<BYTE*>(out + CH), reinterpret_cast<const BYTE*>(a),
                                 reinterpret_cast<const BYTE*>(s), reinterpret_cast<const BYTE*>(b), m_row - 2 * CH,
                                 m_whole, &m_table, m_factor);
    }

    void RealRow(T* out, const T* a, const T* s, const T* b) const {
        const double* k = m_k;
        const double f = m_factor;
        for (size_t i = CH, end = m_row - CH; i < end; ++i) {
            double sum = k[0] * a[i - CH];
            sum += k[1] * a[i];
            sum += k[2] * a[i + CH];
            sum += k[3] * s[i - CH];
            sum += k[4] * s[i];
            sum += k[5] * s[i + CH];
            sum += k[6] * b[i - CH];
            sum += k[7] * b[i];
            sum += k[8] * b[i + CH];
            out[i] = static_cast<T>(ClampTrunc(f * sum, m_max));
        }
    }

    T* m_data;
    size_t m_w;
    int64_t m_h;
    size_t m_row;
    WholeKernel m_whole;
    double m_k[9];
    double m_factor;
    int m_max;
    SumTable m_table;
};

template <class T, int CH>
void ConvolveGrid(T* data, int64_t w, int64_t h, const float* k, float factor, int maxv) {
    GridFilter<T, CH>(data, w, h, k, factor, maxv).Run();
}

// One output row from a ring of three padded lines; Acc is the arithmetic's precision. table: the
// outputs of an 8-bit whole kernel by sum, or null.
template <class T, class Acc, int CH>
void FilterRow(BYTE* out, BYTE* const* ring, int count, int t, const float* k, float factor, const SumTable* table) {
    constexpr int maxv = sizeof(T) == 1 ? 255 : 65535;
    t = ((t % 3) + 3) % 3;
    const BYTE* a = ring[t];
    const BYTE* s = ring[(t + 1) % 3];
    const BYTE* b = ring[(t + 2) % 3];
    const size_t samples = static_cast<size_t>(count) * CH;
    auto at = [](const BYTE* line, size_t i) { return Load<T>(line + i * sizeof(T)); };
    auto store = [out](size_t i, int v) {
        const T x = static_cast<T>(v);
        std::memcpy(out + i * sizeof(T), &x, sizeof x);
    };
    const WholeKernel wk = Whole(k);
    // Single precision holds the integer sums exactly while they stay below 2^24.
    const bool whole = wk.whole && (sizeof(Acc) == 8 || int64_t(wk.positive - wk.negative) * maxv < (1 << 24));
    if (whole) {
        WholeLine<T, Acc, CH>(out, a, s, b, samples, wk, table, static_cast<Acc>(factor));
        return;
    }
    Acc kk[9];
    for (int i = 0; i < 9; ++i) kk[i] = static_cast<Acc>(k[i]);
    const Acc f = static_cast<Acc>(factor);
    for (size_t i = 0; i < samples; ++i) {
        Acc sum = 0;
        sum += kk[0] * static_cast<Acc>(at(a, i));
        sum += kk[1] * static_cast<Acc>(at(a, i + CH));
        sum += kk[2] * static_cast<Acc>(at(a, i + 2 * CH));
        sum += kk[3] * static_cast<Acc>(at(s, i));
        sum += kk[4] * static_cast<Acc>(at(s, i + CH));
        sum += kk[5] * static_cast<Acc>(at(s, i + 2 * CH));
        sum += kk[6] * static_cast<Acc>(at(b, i));
        sum += kk[7] * static_cast<Acc>(at(b, i + CH));
        sum += kk[8] * static_cast<Acc>(at(b, i + 2 * CH));
        store(i, ClampTrunc(static_cast<double>(f * sum), maxv));
    }
}

template <class Acc>
void RowOf(BYTE* out, BYTE* const* ring, int count, int t, int bpp, const float* k, float factor, const SumTable* table) {
    switch (bpp) {
    case 1: FilterRow<BYTE, Acc, 1>(out, ring, count, t, k, factor, table); break;
    case 2: FilterRow<WORD, Acc, 1>(out, ring, count, t, k, factor, nullptr); break;
    case 3: FilterRow<BYTE, Acc, 3>(out, ring, count, t, k, factor, table); break;
    case 6: FilterRow<WORD, Acc, 3>(out, ring, count, t, k, factor, nullptr); break;
    default: break;
    }
}

// The row forms' kernels by type, with their 8-bit output tables, made once.
struct RowKernel {
    float k[9];
    float factor;
    SumTable table;
};

const RowKernel& KernelOf(bool smooth, int type) {
    struct Kernels {
        RowKernel sharpen[3], smooth[5];  // smooth[0]: the identity of the undefined types
        Kernels() {
            CImageProcessor p;
            for (int i = 0; i < 3; ++i) {
                p.GetSharpenKernel(i, sharpen[i].k, &sharpen[i].factor);
                sharpen[i].table = SumTable::Make<double>(Whole(sharpen[i].k), sharpen[i].factor);
            }
            for (int i = 0; i < 5; ++i) {
                p.GetSmoothKernel(i, smooth[i].k, &smooth[i].factor);
                smooth[i].table = SumTable::Make<float>(Whole(smooth[i].k), smooth[i].factor);
            }
        }
    };
    static const Kernels kernels;  // made on first use, thread-safe
    if (!smooth) return kernels.sharpen[type >= 0 && type <= 2 ? type : 0];
    if (type >= 1 && type <= 4) return kernels.smooth[type];
    return kernels.smooth[type >= 5 && type <= 255 ? 3 : 0];
}

void Row(BYTE* out, BYTE* const* ring, int count, int t, int bpp, bool smooth, int type) {
    if (!out || !ring || !ring[0] || !ring[1] || !ring[2] || count <= 0) return;
    const RowKernel& kernel = KernelOf(smooth, type);
    if (smooth) RowOf<float>(out, ring, count, t, bpp, kernel.k, kernel.factor, &kernel.table);
    else RowOf<double>(out, ring, count, t, bpp, kernel.k, kernel.factor, &kernel.table);
}

}  // namespace

int CImageProcessor::GetSharpenKernel(int type, float* w, float* factor) {
    if (!w || !factor) return 0;
    switch (type) {
    case 1: SetKernel(w, factor, {-1, -1, -1, -1, 17, -1, -1, -1, -1}); break;
    case 2: SetKernel(w, factor, {-3, -3, -3, -3, 35, -3, -3, -3, -3}); break;
    default: SetKernel(w, factor, {0, 0, 0, 0, 1, 0, 0, 0, 0}); break;  // 0, and types that do not exist
    }
    return 1;
}

int CImageProcessor::GetSmoothKernel(int type, float* w, float* factor) {
    if (!w || !factor) return 0;
    if (type == 1) SetKernel(w, factor, {0, 1, 0, 1, 3, 1, 0, 1, 0});
    else if (type == 2) SetKernel(w, factor, {1, 3, 1, 3, 5, 3, 1, 3, 1});
    else if (type == 4) SetKernel(w, factor, {1, 1, 1, 1, 6, 1, 1, 1, 1});
    else if (type == 3 || (type >= 5 && type <= 255)) SetKernel(w, factor, {3, 5, 3, 5, 7, 5, 3, 5, 3});
    else SetKernel(w, factor, {0, 0, 0, 0, 1, 0, 0, 0, 0});  // no smoothing
    return 1;
}

int CImageProcessor::ConvolvePlane8(const CScanImage* image, BYTE* plane, const float* w, float factor) {
    if (!image || !plane || !w) return 0;
    ConvolveGrid<BYTE, 1>(plane, image->GetWidth(), image->GetHeight(), w, factor, 255);
    return 1;
}

int CImageProcessor::ConvolvePlane16(const CScanImage* image, WORD* plane, const float* w, float factor) {
    if (!image || !plane || !w) return 0;
    ConvolveGrid<WORD, 1>(plane, image->GetWidth(), image->GetHeight(), w, factor, 65535);
    return 1;
}

int CImageProcessor::ConvolveImage(CScanImage* image, const float* w, float factor) {
    if (!image || !w) return 0;
    const int bits = image->GetBitsPerChannel(), channels = image->GetChannels();
    if (bits != 8 && bits != 16) return 1;
    if (channels != 1 && channels != 3) return 0;
    if (!image->GetBits()) return 1;
    // Each channel is filtered on its own, in place, exactly as a separate plane would be.
    BYTE* b8 = image->GetBits();
    WORD* b16 = reinterpret_cast<WORD*>(image->GetBits());
    const LONG W = image->GetWidth(), H = image->GetHeight();
    if (bits == 8 && channels == 1) ConvolveGrid<BYTE, 1>(b8, W, H, w, factor, 255);
    else if (bits == 8) ConvolveGrid<BYTE, 3>(b8, W, H, w, factor, 255);
    else if (channels == 1) ConvolveGrid<WORD, 1>(b16, W, H, w, factor, 65535);
    else ConvolveGrid<WORD, 3>(b16, W, H, w, factor, 65535);
    return 1;
}

void CImageProcessor::SharpenRow(BYTE* out, BYTE* const* ring, int count, int t, int bpp, int type) {
    Row(out, ring, count, t, bpp, false, type);
}

void CImageProcessor::SmoothRow(BYTE* out, BYTE* const* ring, int count, int t, int bpp, int type) {
    Row(out, ring, count, t, bpp, true, type);
}
