// Hue/saturation/lightness conversions and adjustments, grey and channel operations.
#include <bit>
#include <cmath>
#include <cstring>
#include <atomic>
#include <memory>
#include <vector>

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

void RgbToHsl(double r, double g, double b, double& H, double& S, double& L) {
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

void HslToRgb(double H, double S, double L, double Q, double& r, double& g, double& b) {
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

Shifts MakeShifts(int hue, int saturation, int lightness, bool sixteen) {
    Shifts s;
    s.hue = hue != 360 && saturation != 0;
    if (sixteen) {
        s.dh = hue * 255.0 / 65535.0;
        s.ds = saturation * 255.0 / 65535.0;
        s.dl = lightness * 255.0 / 65535.0;
    } else {
        s.dh = hue / 255.0;
        s.ds = saturation / 255.0;
        s.dl = lightness / 255.0;
    }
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
inline void AdjustPixel(T* p, const double* norm, double Q, const Shifts& s) {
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

// Results of AdjustHslColor for recent 8-bit colours under one adjustment.
struct ColourCache {
    static constexpr int kBits = 14;
    int hue = 0, saturation = 0, lightness = 0;
    bool valid = false;
    uint32_t key[1 << kBits] = {};  // colour | valid bit
    uint32_t out[1 << kBits] = {};
};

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

void CImageProcessor::AdjustHslColor(BYTE* pixel, int hue, int saturation, int lightness, int bitsPerPixel) {
    if (!pixel) return;
    const int dl = lightness - 128;
    switch (bitsPerPixel) {
    case 8:
        *pixel = AdjustGrey<BYTE>(*pixel, Norm8(), 255.0, MakeShifts(0, 0, dl, false));
        break;
    case 24: {
        // Lines are adjusted pixel by pixel: recent colours of the current adjustment are remembered.
        // One thread at a time uses the cache; another computes without it.
        static ColourCache cache;
        static std::atomic<bool> busy{false};
        if (busy.exchange(true, std::memory_order_acquire)) {
            AdjustPixel<BYTE>(pixel, Norm8(), 255.0, MakeShifts(hue, saturation, dl, false));
            break;
        }
        ColourCache& c = cache;
        if (!c.valid || c.hue != hue || c.saturation != saturation || c.lightness != lightness) {
            std::memset(c.key, 0, sizeof c.key);
            c.hue = hue;
            c.saturation = saturation;
            c.lightness = lightness;
            c.valid = true;
        }
        const uint32_t key = 0x1000000u | (uint32_t(pixel[0]) << 16) | (uint32_t(pixel[1]) << 8) | pixel[2];
        const uint32_t slot = (key * 2654435761u) >> (32 - ColourCache::kBits);
        if (c.key[slot] != key) {
            BYTE v[3] = {pixel[0], pixel[1], pixel[2]};
            AdjustPixel<BYTE>(v, Norm8(), 255.0, MakeShifts(hue, saturation, dl, false));
            c.key[slot] = key;
            c.out[slot] = (uint32_t(v[0]) << 16) | (uint32_t(v[1]) << 8) | v[2];
        }
        pixel[0] = static_cast<BYTE>(c.out[slot] >> 16);
        pixel[1] = static_cast<BYTE>(c.out[slot] >> 8);
        pixel[2] = static_cast<BYTE>(c.out[slot]);
        busy.store(false, std::memory_order_release);
        break;
    }
    case 16: {
        WORD v;
        std::memcpy(&v, pixel, 2);
        v = AdjustGrey<WORD>(v, Norm16(), 65535.0, MakeShifts(0, 0, dl, true));
        std::memcpy(pixel, &v, 2);
        break;
    }
    case 48: {
        WORD v[3];
        std::memcpy(v, pixel, 6);  // a line buffer need not be word-aligned
        AdjustPixel<WORD>(v, Norm16(), 65535.0, MakeShifts(hue, saturation, dl, true));
        std::memcpy(pixel, v, 6);
        break;
    }
    default: break;
    }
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
