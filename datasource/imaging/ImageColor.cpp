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

// floor(x) without a library call for the values met here (a 32-bit conversion is one instruction
// also in 32-bit code); anything outside that range goes to the library.
inline double Floor(double x) {
    if (!(x > -2147483648.0 && x < 2147483647.0)) return std::floor(x);
    const double t = static_cast<double>(static_cast<int>(x));
    return t > x ? t - 1 : t;
}

[[gnu::always_inline]] inline void RgbToHsl(double r, double g, double b, double& H, double& S, double& L) {
    const double mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const double mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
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

inline double Out(double x, double Q) {
    const double v = Floor(x * Q + 0.5);
    return v < 0 ? 0 : v > Q ? Q : v;  // in range for every valid triple; guards the conversion
}

[[gnu::always_inline]] inline void HslToRgb(double H, double S, double L, double Q, double& r, double& g, double& b) {
    const double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    if (S == 0 || H == -1.0) {
        r = g = b = Out(L, Q);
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
    r = Out(R, Q);
    g = Out(G, Q);
    b = Out(B, Q);
}

// The three shifts of one adjustment.
struct Shifts {
    double dh = 0, ds = 0, dl = 0;
    bool hue = false;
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

Shifts MakeShifts(int hue, int saturation, int lightness, bool sixteen) {
    Shifts s;
    s.hue = hue != 360 && saturation != 0;
    s.dh = Shift(hue, sixteen);
    s.ds = Shift(saturation, sixteen);
    s.dl = Shift(lightness, sixteen);
    return s;
}

inline void Adjust(double& H, double& S, double& L, const Shifts& s) {
    L += s.dl;
    L = L < 0 ? 0 : L > 1 ? 1 : L;
    S += s.ds;
    S = S < 0 ? 0 : S > 1 ? 1 : S;
    if (H != -1.0 && s.hue) {
        H += s.dh;
        H -= Floor(H);  // a full wrap, however far the shift went
    }
}

template <class T>
[[gnu::always_inline]] inline void AdjustPixel(T* p, const double* norm, double Q, const Shifts& s) {
    double H, S, L, r, g, b;
    RgbToHsl(norm[p[0]], norm[p[1]], norm[p[2]], H, S, L);
    Adjust(H, S, L, s);
    HslToRgb(H, S, L, Q, r, g, b);
    p[0] = static_cast<T>(r);
    p[1] = static_cast<T>(g);
    p[2] = static_cast<T>(b);
}

template <class T>
inline T AdjustGrey(T v, const double* norm, double Q, const Shifts& s) {
    double H, S, L, r, g, b;
    RgbToHsl(norm[v], norm[v], norm[v], H, S, L);
    Adjust(H, S, L, s);
    HslToRgb(H, S, L, Q, r, g, b);
    return static_cast<T>(r);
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

// Results of AdjustHslColor for recent 8-bit colours, shared by all threads without a lock. An
// entry is one 64-bit word holding the adjustment's tag, the colour and its result, always read and
// written whole: a lookup finds a complete entry of its own adjustment and colour, or none. Racing
// writers may drop or repeat an entry, never mix two. 4,096 sets of four entries (128 KB).
class ColourCache {
public:
    // The adjustment's tag (never 0), or 0 for values outside its fields (those go uncached).
    static uint32_t Tag(int hue, int saturation, int lightness) {
        const uint32_t h = static_cast<uint32_t>(hue), s = static_cast<uint32_t>(saturation) + 256,
                       l = static_cast<uint32_t>(lightness) + 256;
        if (h > 1022 || (s | l) > 511) return 0;  // hue 0 ... 1022, the others -256 ... 255
        return (h + 1) << 18 | s << 9 | l;
    }
    // colour and result: red << 16 | green << 8 | blue.
    bool Find(uint32_t tag, uint32_t colour, uint32_t& out) const {
        const uint32_t m = Mix(colour);
        const std::atomic<uint64_t>* set = &m_entries[(m >> kKeyBits) * kWays];
        const uint64_t key = Key(tag, m);
        // All four compared without branches (which one holds a colour is unpredictable); entries
        // of one key hold one result.
        static_assert(kWays == 4);
#ifdef __SSE2__
        auto load = [](const std::atomic<uint64_t>& entry) {
            const uint64_t e = entry.load(std::memory_order_relaxed);
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&e));
        };
        // (built from 32-bit halves: no trip through memory in 32-bit code)
        const __m128i key1 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(key)),
                                                _mm_cvtsi32_si128(static_cast<int>(key >> 32)));
        const __m128i wanted = _mm_unpacklo_epi64(key1, key1);
        const __m128i keyBits = _mm_set_epi32(-1, static_cast<int>(~kResultMask), -1, static_cast<int>(~kResultMask));
        auto matches = [&](__m128i two) {  // all ones in each 64-bit lane holding the key
            const __m128i halves = _mm_cmpeq_epi32(_mm_and_si128(two, keyBits), wanted);
            return _mm_and_si128(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1)));
        };
        const __m128i a = _mm_unpacklo_epi64(load(set[0]), load(set[1]));
        const __m128i b = _mm_unpacklo_epi64(load(set[2]), load(set[3]));
        const __m128i ma = matches(a), mb = matches(b);
        __m128i hit = _mm_or_si128(_mm_and_si128(a, ma), _mm_and_si128(b, mb));
        hit = _mm_or_si128(hit, _mm_unpackhi_epi64(hit, hit));
        out = static_cast<uint32_t>(_mm_cvtsi128_si32(hit)) & kResultMask;
        return _mm_movemask_epi8(_mm_or_si128(ma, mb)) != 0;
#else
        uint64_t hit = 0;
        for (int w = 0; w < kWays; ++w) {
            const uint64_t e = set[w].load(std::memory_order_relaxed);
            hit = (e ^ key) < kResult ? e : hit;
        }
        out = static_cast<uint32_t>(hit) & kResultMask;
        return hit != 0;
#endif
    }
    // The newest entry first in its set; the oldest leaves.
    void Put(uint32_t tag, uint32_t colour, uint32_t out) {
        const uint32_t m = Mix(colour);
        std::atomic<uint64_t>* set = &m_entries[(m >> kKeyBits) * kWays];
        for (int w = kWays - 1; w > 0; --w) set[w].store(set[w - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
        set[0].store(Key(tag, m) | out, std::memory_order_relaxed);
    }

private:
    static constexpr int kWays = 4, kSetBits = 12, kKeyBits = 24 - kSetBits;
    static constexpr uint64_t kResult = 1u << 24;  // an entry: key bits above the 24-bit result
    static constexpr uint32_t kResultMask = kResult - 1;
    // A one-to-one mixing of 24-bit colours: its top bits pick the set, the rest is kept in the
    // entry, so set and kept bits together name the colour.
    static uint32_t Mix(uint32_t c) {
        uint32_t m = (c * 0x9E3779B1u) & 0xFFFFFFu;
        m ^= m >> 12;
        return (m * 0x5BD1E9u) & 0xFFFFFFu;
    }
    static uint64_t Key(uint32_t tag, uint32_t m) {
        return (uint64_t(tag) << kKeyBits | (m & ((1u << kKeyBits) - 1))) * kResult;
    }
    alignas(64) std::atomic<uint64_t> m_entries[kWays << kSetBits] = {};
};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "cache entries are read and written whole");

ColourCache g_colourCache;

}  // namespace

void CImageProcessor::RgbToHsl8(BYTE r, BYTE g, BYTE b, double& h, double& s, double& l) {
    const double* n = Norm8();
    RgbToHsl(n[r], n[g], n[b], h, s, l);
}

void CImageProcessor::RgbToHsl16(WORD r, WORD g, WORD b, double& h, double& s, double& l) {
    const double* n = Norm16();
    RgbToHsl(n[r], n[g], n[b], h, s, l);
}

void CImageProcessor::HslToRgb8(double h, double s, double l, BYTE& r, BYTE& g, BYTE& b) {
    double R, G, B;
    HslToRgb(h, s, l, 255.0, R, G, B);
    r = static_cast<BYTE>(R);
    g = static_cast<BYTE>(G);
    b = static_cast<BYTE>(B);
}

void CImageProcessor::HslToRgb16(double h, double s, double l, WORD& r, WORD& g, WORD& b) {
    double R, G, B;
    HslToRgb(h, s, l, 65535.0, R, G, B);
    r = static_cast<WORD>(R);
    g = static_cast<WORD>(G);
    b = static_cast<WORD>(B);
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
    BYTE v[3] = {static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour)};
    AdjustPixel<BYTE>(v, CImageProcessor::Norm8(), 255.0, MakeShifts(hue, saturation, lightness, false));
    const uint32_t out = uint32_t(v[0]) << 16 | uint32_t(v[1]) << 8 | v[2];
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
        AdjustPixel<WORD>(v, CImageProcessor::Norm16(), 65535.0, MakeShifts(hue, saturation, lightness, true));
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
    const uint32_t colour = uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2];
    const uint32_t tag = ColourCache::Tag(hue, saturation, lightness);
    uint32_t out;
    if (!tag || !g_colourCache.Find(tag, colour, out))
        out = AdjustColourUncached(colour, hue, saturation, lightness - 128, tag);
    pixel[0] = static_cast<BYTE>(out >> 16);
    pixel[1] = static_cast<BYTE>(out >> 8);
    pixel[2] = static_cast<BYTE>(out);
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
