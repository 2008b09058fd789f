// Hue/saturation/lightness conversions and adjustments, grey and channel operations.
#include <bit>
#include <cmath>
#include <cstring>
#include <atomic>
#include <memory>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "ImageProcessor.h"
#include "ImageWorkers.h"
#include "ImagingInternal.h"

using namespace z58img;

namespace {

// Double operations the compiler keeps free of jumps (it makes jumps of the plain forms): the limits,
// floors and wraps of the conversions, whose sides are cheaper to compute both than to mispredict.
#ifdef __SSE2__
using Mask = __m128d;
inline __m128d V(double x) { return _mm_set_sd(x); }
inline double Max(double a, double b) { return _mm_cvtsd_f64(_mm_max_sd(V(a), V(b))); }  // b if either is NaN
inline double Min(double a, double b) { return _mm_cvtsd_f64(_mm_min_sd(V(a), V(b))); }
inline Mask IsEqual(double a, double b) { return _mm_cmpeq_sd(V(a), V(b)); }
inline Mask IsGreater(double a, double b) { return _mm_cmpgt_sd(V(a), V(b)); }
inline Mask Either(Mask a, Mask b) { return _mm_or_pd(a, b); }
inline bool IsSet(Mask m) { return _mm_movemask_pd(m) & 1; }
inline double Pick(Mask m, double a, double b) {  // a where m holds, else b
    return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(m, V(a)), _mm_andnot_pd(m, V(b))));
}
#else
using Mask = bool;
inline double Max(double a, double b) { return a > b ? a : b; }
inline double Min(double a, double b) { return a < b ? a : b; }
inline Mask IsEqual(double a, double b) { return a == b; }
inline Mask IsGreater(double a, double b) { return a > b; }
inline Mask Either(Mask a, Mask b) { return a || b; }
inline bool IsSet(Mask m) { return m; }
inline double Pick(Mask m, double a, double b) { return m ? a : b; }
#endif

// floor(x) without a library call or a jump for the values met here (a 32-bit conversion is one
// instruction also in 32-bit code); anything outside that range goes to the library.
inline double Floor(double x) {
    if (!(x > -2147483648.0 && x < 2147483647.0)) return std::floor(x);
    const double t = static_cast<double>(static_cast<int>(x));
    return t - Pick(IsGreater(t, x), 1.0, 0.0);  // t is never -0, so t - 0 is t
}

// Hue (-1 for greys), saturation and lightness of three samples.
template <class T>
[[gnu::always_inline]] inline void RgbToHsl(const double* norm, const T* rgb, double& H, double& S, double& L) {
    const double r = norm[rgb[0]], g = norm[rgb[1]], b = norm[rgb[2]];
    const double mx = Max(Max(r, g), b), mn = Min(Min(r, g), b);
    L = (mx + mn) / 2;
    H = -1.0;
    S = 0;
    if (mx == mn) return;
    const double d = mx - mn;
    S = L > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    if (r == mx) H = g == mn ? 5 + (mx - b) / d : 1 - (mx - g) / d;
    else if (g == mx) H = b == mn ? 1 + (mx - r) / d : 3 - (mx - b) / d;
    else H = r == mn ? 3 + (mx - g) / d : 5 - (mx - r) / d;
    H = H / 6;
}

// x on the scale 0 ... Q, rounded half up and limited to the scale (NaN gives 0). Limited first,
// the value is not negative, so its truncation is its floor.
inline int Out(double x, double Q) { return static_cast<int>(Min(Max(x * Q + 0.5, 0.0), Q)); }

template <class T>
[[gnu::always_inline]] inline void HslToRgb(double H, double S, double L, double Q, T* rgb) {
    const double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    if (S == 0 || H == -1.0) {
        rgb[0] = rgb[1] = rgb[2] = static_cast<T>(Out(L, Q));
        return;
    }
    const double m1 = 2 * L - m2;
    const double h = 6 * H;
    const int i = static_cast<int>(h);
    const double f = h - i;
    const double rise = m1 + (m2 - m1) * f, fall = m2 - (m2 - m1) * f;
    double R, G, B;
    switch (i) {
    case 1: R = fall; G = m2; B = m1; break;
    case 2: R = m1; G = m2; B = rise; break;
    case 3: R = m1; G = fall; B = m2; break;
    case 4: R = rise; G = m1; B = m2; break;
    case 5: R = m2; G = m1; B = fall; break;
    default: R = m2; G = rise; B = m1; break;  // sector 0, and H >= 1
    }
    rgb[0] = static_cast<T>(Out(R, Q));
    rgb[1] = static_cast<T>(Out(G, Q));
    rgb[2] = static_cast<T>(Out(B, Q));
}

// The three shifts of one adjustment.
struct Shifts {
    double dh = 0, ds = 0, dl = 0;
    bool hue = false;
    // A hue (0 ... 1) plus dh has its floor at turn or turn + 1 when dh's fraction is well below one.
    bool twoTurns = false;
    double turn = 0;
};

// An adjustment value's shift: value/255 for 8-bit samples, value·255/65535 for 16-bit ones.
inline double ShiftOf(int v, bool sixteen) { return sixteen ? v * 255.0 / 65535.0 : v / 255.0; }

// The shifts of the values the panels give, divided once (the per-pixel calls need them per pixel).
struct ShiftTables {
    static constexpr int kMin = -512, kMax = 511;
    double q8[kMax - kMin + 1], q16[kMax - kMin + 1];
    ShiftTables() {
        for (int v = kMin; v <= kMax; ++v) {
            q8[v - kMin] = ShiftOf(v, false);
            q16[v - kMin] = ShiftOf(v, true);
        }
    }
};

inline double Shift(int v, bool sixteen) {
    static const ShiftTables tables;  // filled once, thread-safe
    if (v < ShiftTables::kMin || v > ShiftTables::kMax) return ShiftOf(v, sixteen);
    return (sixteen ? tables.q16 : tables.q8)[v - ShiftTables::kMin];
}

[[gnu::always_inline]] inline Shifts MakeShifts(int hue, int saturation, int lightness, bool sixteen) {
    Shifts s;
    s.hue = hue != 360 && saturation != 0;
    s.dh = Shift(hue, sixteen);
    s.ds = Shift(saturation, sixteen);
    s.dl = Shift(lightness, sixteen);
    s.turn = Floor(s.dh);
    s.twoTurns = s.dh >= 0 && s.dh < 1048576 && s.dh - s.turn <= 0.99;
    return s;
}

inline void Adjust(double& H, double& S, double& L, const Shifts& s) {
    L = Min(Max(L + s.dl, 0.0), 1.0);
    S = Min(Max(S + s.ds, 0.0), 1.0);
    if (s.hue) {  // the same for every pixel of a call
        const double h = H + s.dh;
        // a full wrap, however far the shift went
        const double floor = s.twoTurns ? Pick(IsGreater(s.turn + 1, h), s.turn, s.turn + 1) : Floor(h);
        H = Pick(IsEqual(H, -1.0), H, h - floor);
    }
}

template <class T>
[[gnu::always_inline]] inline void AdjustPixel(T* p, const double* norm, double Q, const Shifts& s) {
    double H, S, L;
    RgbToHsl(norm, p, H, S, L);
    Adjust(H, S, L, s);
    HslToRgb(H, S, L, Q, p);
}

template <class T>
inline T AdjustGrey(T v, const double* norm, double Q, const Shifts& s) {
    double H, S, L;
    T rgb[3] = {v, v, v};
    RgbToHsl(norm, rgb, H, S, L);
    Adjust(H, S, L, s);
    HslToRgb(H, S, L, Q, rgb);
    return rgb[0];
}

// Rough single-thread costs per pixel, for the split into worker parts.
constexpr double kNsPerHslPixel = 20.0;
constexpr double kNsPerCopiedPixel = 1.0;
constexpr double kNsPerThresholdPixel = 2.0;
constexpr double kNsPerWidenedSample = 2.0;  // into a fresh block

// Whole image, split among workers. Each result depends only on the pixel's own samples, so results
// are reused: runs of equal pixels take the previous result, and 8-bit colours go through a
// direct-mapped cache of each part's own.
template <class T>
void AdjustRange(T* p, size_t n, int channels, const double* norm, double Q, const Shifts& s) {
    if (channels == 1) {
        T lastIn = 0, lastOut = AdjustGrey<T>(0, norm, Q, s);
        for (size_t i = 0; i < n; ++i) {
            if (p[i] != lastIn) {
                lastIn = p[i];
                lastOut = AdjustGrey<T>(p[i], norm, Q, s);
            }
            p[i] = lastOut;
        }
        return;
    }
    if constexpr (sizeof(T) == 1) {
        constexpr int kBits = 16;
        struct Entry {
            uint32_t key;  // colour | valid bit
            uint32_t out;
        };
        std::vector<Entry> cache(size_t(1) << kBits, Entry{0, 0});
        for (size_t i = 0; i < n; ++i, p += 3) {
            const uint32_t key = 0x1000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            Entry& e = cache[(key * 2654435761u) >> (32 - kBits)];
            if (e.key != key) {
                T v[3] = {p[0], p[1], p[2]};
                AdjustPixel<T>(v, norm, Q, s);
                e.key = key;
                e.out = (uint32_t(v[0]) << 16) | (uint32_t(v[1]) << 8) | v[2];
            }
            p[0] = static_cast<T>(e.out >> 16);
            p[1] = static_cast<T>(e.out >> 8);
            p[2] = static_cast<T>(e.out);
        }
        return;
    }
    T in[3] = {0, 0, 0}, out[3] = {0, 0, 0};
    AdjustPixel<T>(out, norm, Q, s);
    for (size_t i = 0; i < n; ++i, p += 3) {
        if (p[0] != in[0] || p[1] != in[1] || p[2] != in[2]) {
            in[0] = out[0] = p[0];
            in[1] = out[1] = p[1];
            in[2] = out[2] = p[2];
            AdjustPixel<T>(out, norm, Q, s);
        }
        p[0] = out[0];
        p[1] = out[1];
        p[2] = out[2];
    }
}

template <class T>
void AdjustImage(T* p, uint64_t n, int channels, const double* norm, double Q, const Shifts& s) {
    ParallelFor(n, kNsPerHslPixel, [&](uint64_t b, uint64_t e) {
        AdjustRange(p + b * channels, static_cast<size_t>(e - b), channels, norm, Q, s);
    });
}

// A 24-bit pixel as its first sample | second << 8 | third << 16, and back (a 16-bit and an 8-bit
// access each way on little-endian machines; a pixel need not be aligned).
inline uint32_t Load24(const BYTE* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t w;
        std::memcpy(&w, p, 2);
        return w | uint32_t(p[2]) << 16;
    }
    return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}
inline void Store24(BYTE* p, uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        const uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(p, &w, 2);
    } else {
        p[0] = static_cast<BYTE>(v);
        p[1] = static_cast<BYTE>(v >> 8);
    }
    p[2] = static_cast<BYTE>(v >> 16);
}

// Results of AdjustHslColor for recent 8-bit colours, shared by all threads without a lock. An
// entry is one 64-bit word holding the adjustment's tag, the colour and its result, always read and
// written whole: a lookup finds a complete entry of its own adjustment and colour, or none. Racing
// writers may drop or repeat an entry, never mix two. 16,384 sets of two entries (256 KB).
class ColourCache {
public:
    // The adjustment's tag (never 0), or 0 for values outside its fields (those go uncached).
    static uint32_t Tag(int hue, int saturation, int lightness) {
        const uint32_t h = static_cast<uint32_t>(hue), s = static_cast<uint32_t>(saturation) + 256,
                       l = static_cast<uint32_t>(lightness) + 256;
        if ((h > 1022) | ((s | l) > 511)) return 0;  // hue 0 ... 1022, the others -256 ... 255
        return (h + 1) << 18 | s << 9 | l;
    }
    // colour and result: the pixel's samples in order from the low byte (Load24).
    bool Find(uint32_t tag, uint32_t colour, uint32_t& out) const {
        const uint32_t m = Mix(colour);
        const std::atomic<uint64_t>* set = &m_entries[(m >> kKeyBits) * kWays];
        // The key as the entry's two 32-bit halves: the low one's top byte holds the colour's low kept
        // bits, the high one the rest of them and the tag.
        const uint32_t low = m << kResultBits, high = tag << (kKeyBits - 8) | (m & kKeptMask) >> 8;
        static_assert(kWays == 2 && kKeyBits > 8 && kResultBits == 24);
#ifdef __SSE2__
        // Both compared without branches (which one holds a colour is unpredictable); entries of one
        // key hold one result.
        auto load = [](const std::atomic<uint64_t>& entry) {
            const uint64_t e = entry.load(std::memory_order_relaxed);
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&e));
        };
        const __m128i two = _mm_unpacklo_epi64(load(set[0]), load(set[1]));
        const __m128i key = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(low)), _mm_cvtsi32_si128(static_cast<int>(high)));
        const __m128i halves = _mm_cmpeq_epi32(_mm_and_si128(two, _mm_set_epi32(-1, ~kResultMask, -1, ~kResultMask)),
                                               _mm_unpacklo_epi64(key, key));
        const __m128i match = _mm_and_si128(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128i hit = _mm_and_si128(two, match);
        out = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_or_si128(hit, _mm_unpackhi_epi64(hit, hit)))) & kResultMask;
        return _mm_movemask_epi8(match) != 0;
#else
        const uint64_t key = uint64_t(high) << 32 | low, e0 = set[0].load(std::memory_order_relaxed),
                       e1 = set[1].load(std::memory_order_relaxed);
        const uint64_t hit = (e0 ^ key) <= kResultMask ? e0 : (e1 ^ key) <= kResultMask ? e1 : 0;
        out = static_cast<uint32_t>(hit) & kResultMask;
        return hit != 0;
#endif
    }
    // The newest entry first in its set; the older leaves.
    void Put(uint32_t tag, uint32_t colour, uint32_t out) {
        const uint32_t m = Mix(colour);
        std::atomic<uint64_t>* set = &m_entries[(m >> kKeyBits) * kWays];
        set[1].store(set[0].load(std::memory_order_relaxed), std::memory_order_relaxed);
        set[0].store((uint64_t(tag) << kKeyBits | (m & kKeptMask)) << kResultBits | out, std::memory_order_relaxed);
    }

private:
    static constexpr int kWays = 2, kSetBits = 14, kKeyBits = 24 - kSetBits, kResultBits = 24;
    static constexpr uint32_t kResultMask = (1u << kResultBits) - 1, kKeptMask = (1u << kKeyBits) - 1;
    // A one-to-one mixing of 24-bit colours (an odd factor): its top bits pick the set, the rest is
    // kept in the entry, so set and kept bits together name the colour.
    static uint32_t Mix(uint32_t c) { return (c * 0x9E3779B1u) & 0xFFFFFFu; }
    alignas(64) std::atomic<uint64_t> m_entries[kWays << kSetBits] = {};
};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "cache entries are read and written whole");

ColourCache g_colourCache;

}  // namespace

void CImageProcessor::RgbToHsl8(BYTE r, BYTE g, BYTE b, double& h, double& s, double& l) {
    const BYTE rgb[3] = {r, g, b};
    RgbToHsl(Norm8(), rgb, h, s, l);
}

void CImageProcessor::RgbToHsl16(WORD r, WORD g, WORD b, double& h, double& s, double& l) {
    const WORD rgb[3] = {r, g, b};
    RgbToHsl(Norm16(), rgb, h, s, l);
}

void CImageProcessor::HslToRgb8(double h, double s, double l, BYTE& r, BYTE& g, BYTE& b) {
    BYTE rgb[3];
    HslToRgb(h, s, l, 255.0, rgb);
    r = rgb[0];
    g = rgb[1];
    b = rgb[2];
}

void CImageProcessor::HslToRgb16(double h, double s, double l, WORD& r, WORD& g, WORD& b) {
    WORD rgb[3];
    HslToRgb(h, s, l, 65535.0, rgb);
    r = rgb[0];
    g = rgb[1];
    b = rgb[2];
}

int CImageProcessor::AdjustHsl(CScanImage* image, int hue, int saturation, int lightness, int greyOnly) {
    if (!image) return 0;
    const int bits = image->GetBitsPerChannel();
    if ((bits != 8 && bits != 16) || image->GetChannels() != 3 || !image->GetBits()) return 0;
    if (greyOnly) hue = saturation = 0;
    const Shifts s = MakeShifts(hue, saturation, lightness, bits == 16);
    const uint64_t n = PixelCount(image);
    if (bits == 8) AdjustImage<BYTE>(image->GetBits(), n, 3, Norm8(), 255.0, s);
    else AdjustImage<WORD>(reinterpret_cast<WORD*>(image->GetBits()), n, 3, Norm16(), 65535.0, s);
    return 1;
}

int CImageProcessor::AdjustHslAny(CScanImage* image, int hue, int saturation, int lightness) {
    if (!image) return 0;
    const int bits = image->GetBitsPerChannel(), channels = image->GetChannels();
    if ((bits != 8 && bits != 16) || (channels != 1 && channels != 3) || !image->GetBits()) return 0;
    if (channels == 1) hue = saturation = 0;
    const Shifts s = MakeShifts(hue, saturation, lightness, bits == 16);
    const uint64_t n = PixelCount(image);
    if (bits == 8) AdjustImage<BYTE>(image->GetBits(), n, channels, Norm8(), 255.0, s);
    else AdjustImage<WORD>(reinterpret_cast<WORD*>(image->GetBits()), n, channels, Norm16(), 65535.0, s);
    return 1;
}

namespace {

// The per-pixel adjustment's work outside the cached colour path, kept out of line so that the
// path of a remembered colour stays short. lightness is centred (0 = no change).
[[gnu::noinline]] uint32_t AdjustColourUncached(uint32_t colour, int hue, int saturation, int lightness, uint32_t tag) {
    BYTE v[3] = {static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour >> 16)};
    static const double* const norm = CImageProcessor::Norm8();
    AdjustPixel<BYTE>(v, norm, 255.0, MakeShifts(hue, saturation, lightness, false));
    const uint32_t out = Load24(v);
    if (tag) g_colourCache.Put(tag, colour, out);
    return out;
}

[[gnu::noinline]] void AdjustOther(BYTE* pixel, int hue, int saturation, int lightness, int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 8:
        *pixel = AdjustGrey<BYTE>(*pixel, CImageProcessor::Norm8(), 255.0, MakeShifts(0, 0, lightness, false));
        break;
    case 16: {
        WORD v;
        std::memcpy(&v, pixel, 2);
        v = AdjustGrey<WORD>(v, CImageProcessor::Norm16(), 65535.0, MakeShifts(0, 0, lightness, true));
        std::memcpy(pixel, &v, 2);
        break;
    }
    case 48: {
        WORD v[3];
        std::memcpy(v, pixel, 6);  // a line buffer need not be word-aligned
        static const double* const norm = CImageProcessor::Norm16();
        AdjustPixel<WORD>(v, norm, 65535.0, MakeShifts(hue, saturation, lightness, true));
        std::memcpy(pixel, v, 6);
        break;
    }
    default: break;
    }
}

}  // namespace

void CImageProcessor::AdjustHslColor(BYTE* pixel, int hue, int saturation, int lightness, int bitsPerPixel) {
    if (!pixel) return;
    if (bitsPerPixel != 24) {
        AdjustOther(pixel, hue, saturation, lightness - 128, bitsPerPixel);
        return;
    }
    const uint32_t colour = Load24(pixel);
    const uint32_t tag = ColourCache::Tag(hue, saturation, lightness);
    uint32_t out;
    if (!tag || !g_colourCache.Find(tag, colour, out))
        out = AdjustColourUncached(colour, hue, saturation, lightness - 128, tag);
    Store24(pixel, out);
}

int CImageProcessor::GreenToGray(CScanImage* image) {
    if (!image || image->GetChannels() != 3 || !image->GetBits()) return 0;
    const uint64_t n = PixelCount(image);
    auto grey = [n](auto* p) {
        ParallelFor(n, kNsPerCopiedPixel, [p](uint64_t b, uint64_t e) {
            for (auto *q = p + 3 * b, *end = p + 3 * e; q != end; q += 3) q[0] = q[2] = q[1];
        });
    };
    if (image->GetBitsPerChannel() == 8) grey(image->GetBits());
    else grey(reinterpret_cast<WORD*>(image->GetBits()));
    return 1;
}

int CImageProcessor::ExtractChannelImage(const CScanImage* source, CScanImage* target) {
    if (!source || !target || source == target || source->GetChannels() != 3 || !source->GetBits()) return 0;
    const uint64_t n = PixelCount(source);
    if (source->GetBitsPerChannel() == 8) {
        if (target->GetChannels() != 1 || target->GetBitsPerChannel() != 8 || !target->GetBits() ||
            target->GetWidth() != source->GetWidth() || target->GetHeight() != source->GetHeight())
            return 0;
        BYTE* pal = target->GetPalette();
        for (int i = 0; i < 256 && pal; ++i) pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = static_cast<BYTE>(i);
        const BYTE* s = source->GetBits();
        BYTE* t = target->GetBits();
        ParallelFor(n, kNsPerCopiedPixel, [=](uint64_t b, uint64_t e) {
            for (size_t i = static_cast<size_t>(b); i < static_cast<size_t>(e); ++i) t[i] = s[3 * i + 1];
        });
        return 1;
    }
    if (!target->CreateForOverwrite(1, 16, source->GetWidth(), source->GetHeight(), source->GetXResolution(),
                                    source->GetYResolution()))
        return 0;
    const WORD* s = reinterpret_cast<const WORD*>(source->GetBits());
    WORD* t = reinterpret_cast<WORD*>(target->GetBits());
    ParallelFor(n, kNsPerCopiedPixel, [=](uint64_t b, uint64_t e) {
        for (size_t i = static_cast<size_t>(b); i < static_cast<size_t>(e); ++i) t[i] = s[3 * i];
    });
    return 1;
}

int CImageProcessor::ThresholdRgb(CScanImage* image, WORD level) {
    if (!image) return 0;
    const int bits = image->GetBitsPerChannel();
    if ((bits != 8 && bits != 16) || image->GetChannels() != 3 || !image->GetBits()) return 0;
    const uint64_t n = PixelCount(image);
    auto threshold = [n, level](auto* p, auto white) {
        ParallelFor(n, kNsPerThresholdPixel, [=](uint64_t b, uint64_t e) {
            auto* q = p + 3 * b;
            auto* const end = p + 3 * e;
            if constexpr (sizeof(*p) == 1 && sizeof(void*) == 4 && std::endian::native == std::endian::little) {
                // 32-bit code: four 8-bit pixels as three words (measured faster there).
                auto lit = [level](uint32_t r, uint32_t g, uint32_t bl) {
                    return ((19u * r + 38u * g + 7u * bl) >> 6) > level ? 0xFFu : 0u;
                };
                for (; end - q >= 12; q += 12) {
                    uint32_t w[3];
                    std::memcpy(w, q, 12);
                    const uint32_t a = lit(w[0] & 0xFF, (w[0] >> 8) & 0xFF, (w[0] >> 16) & 0xFF);
                    const uint32_t c = lit(w[0] >> 24, w[1] & 0xFF, (w[1] >> 8) & 0xFF);
                    const uint32_t d = lit((w[1] >> 16) & 0xFF, w[1] >> 24, w[2] & 0xFF);
                    const uint32_t f = lit((w[2] >> 8) & 0xFF, (w[2] >> 16) & 0xFF, w[2] >> 24);
                    w[0] = a | a << 8 | a << 16 | c << 24;
                    w[1] = c | c << 8 | d << 16 | d << 24;
                    w[2] = d | f << 8 | f << 16 | f << 24;
                    std::memcpy(q, w, 12);
                }
            }
            for (; q != end; q += 3) {
                const unsigned y = (19u * q[0] + 38u * q[1] + 7u * q[2]) >> 6;
                q[0] = q[1] = q[2] = y > level ? white : 0;
            }
        });
    };
    if (bits == 8) threshold(image->GetBits(), BYTE{255});
    else threshold(reinterpret_cast<WORD*>(image->GetBits()), WORD{65535});
    return 1;
}

int CImageProcessor::ApplyContrast(CScanImage* image, int level) {
    if (!image || image->GetChannels() != 3 || !image->GetBits()) return 0;
    const int bits = image->GetBitsPerChannel();
    if (bits != 8 && bits != 16) return 0;
    CLookupTable table(bits);
    BuildContrastLut(level, &table);
    // The green sample to all three, then the table to each: one pass.
    const uint64_t n = PixelCount(image);
    auto lineArt = [n](auto* p, const auto* t) {
        ParallelFor(n, kNsPerCopiedPixel, [=](uint64_t b, uint64_t e) {
            for (auto *q = p + 3 * b, *end = p + 3 * e; q != end; q += 3) q[0] = q[1] = q[2] = t[q[1]];
        });
    };
    if (bits == 8) lineArt(image->GetBits(), table.GetData());
    else lineArt(reinterpret_cast<WORD*>(image->GetBits()), table.GetData16());
    return 1;
}

int CImageProcessor::Expand8To16(CScanImage* target, const CScanImage* source) {
    if (!target || !source || target == source) return 0;
    if (target->GetChannels() != 3 || target->GetBitsPerChannel() != 8) return 0;
    if (source->GetChannels() != 3 || source->GetBitsPerChannel() != 8 || !source->GetBits() ||
        source->GetWidth() != target->GetWidth() || source->GetHeight() != target->GetHeight())
        return 0;
    if (CScanImage::BlockSize(48, target->GetWidth(), target->GetHeight()) > CScanImage::kMaxBlockBytes) return 0;
    if (!target->CreateForOverwrite(3, 16, target->GetWidth(), target->GetHeight(), target->GetXResolution(),
                                    target->GetYResolution()))
        return 0;
    const uint64_t n = 3 * PixelCount(target);
    const BYTE* s = source->GetBits();
    WORD* t = reinterpret_cast<WORD*>(target->GetBits());
    ParallelFor(n, kNsPerWidenedSample, [=](uint64_t b, uint64_t e) {
        for (size_t i = static_cast<size_t>(b); i < static_cast<size_t>(e); ++i) t[i] = static_cast<WORD>(s[i] << 8);
    });
    return 1;
}
