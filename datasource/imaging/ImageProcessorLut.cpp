// Tone-table operations and applying tables to images.
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ImageProcessor.h"
#include "ImageWorkers.h"
#include "ImagingInternal.h"

using namespace z58img;

namespace {

struct NormTables {
    double n8[256];
    std::vector<double> n16;
    NormTables() : n16(65536) {
        // Running sums, as the HSL conversions expect them (not one division per entry).
        const double step8 = 1.0 / 255, step16 = 1.0 / 65535;
        n8[0] = 0.0;
        for (int i = 1; i < 256; ++i) n8[i] = n8[i - 1] + step8;
        n16[0] = 0.0;
        for (int i = 1; i < 65536; ++i) n16[i] = n16[i - 1] + step16;
    }
};
const NormTables& Norms() {
    static const NormTables tables;  // filled once, thread-safe
    return tables;
}

// Rewrites every entry of an 8- or 16-bit table as f(v, M, s); false for an empty table.
template <class F>
bool Transform(CLookupTable* t, F f) {
    if (!t || !t->GetData()) return false;
    if (t->GetBits() == 8) {
        BYTE* e = t->GetData();
        for (int i = 0; i < 256; ++i) e[i] = static_cast<BYTE>(f(static_cast<int>(e[i]), 255, 1));
        return true;
    }
    if (t->GetBits() == 16) {
        WORD* e = t->GetData16();
        for (int i = 0; i < 65536; ++i) e[i] = static_cast<WORD>(f(static_cast<int>(e[i]), 65535, 256));
        return true;
    }
    return false;
}

inline int ClampInt(long long v, int M) { return v < 0 ? 0 : v > M ? M : static_cast<int>(v); }

// Rough single-thread costs per pixel, for the split into worker parts.
constexpr double kNsPerMappedPixel = 1.0;
constexpr double kNsPerLumaPixel = 2.0;

// Maps each of the three interleaved samples of n pixels through its own table, in one pass.
template <class T>
void MapPixels(T* p, uint64_t n, const T* t0, const T* t1, const T* t2) {
    ParallelFor(n, kNsPerMappedPixel, [=](uint64_t b, uint64_t e) {
        T* q = p + 3 * b;
        T* const end = p + 3 * e;
        if constexpr (sizeof(T) == 1 && sizeof(void*) == 4 && std::endian::native == std::endian::little) {
            // 32-bit code: four 8-bit pixels as three words, fewer loads and stores (measured faster
            // there, slower in 64-bit code).
            auto at = [](const BYTE* t, uint32_t w, int byte) { return uint32_t(t[(w >> (8 * byte)) & 0xFF]) << (8 * byte); };
            for (; end - q >= 12; q += 12) {
                uint32_t w[3];
                std::memcpy(w, q, 12);
                w[0] = at(t0, w[0], 0) | at(t1, w[0], 1) | at(t2, w[0], 2) | at(t0, w[0], 3);
                w[1] = at(t1, w[1], 0) | at(t2, w[1], 1) | at(t0, w[1], 2) | at(t1, w[1], 3);
                w[2] = at(t2, w[2], 0) | at(t0, w[2], 1) | at(t1, w[2], 2) | at(t2, w[2], 3);
                std::memcpy(q, w, 12);
            }
        }
        for (; q != end; q += 3) {
            const T a = t0[q[0]], g = t1[q[1]], c = t2[q[2]];
            q[0] = a;
            q[1] = g;
            q[2] = c;
        }
    });
}

// Maps every `stride`-th sample of n through the table.
template <class T>
void MapSamples(T* p, uint64_t n, size_t stride, const T* t) {
    ParallelFor(n, kNsPerMappedPixel, [=](uint64_t b, uint64_t e) {
        T* q = p + stride * b;
        T* const end = p + stride * e;
        // Four at a time: the loads of the next samples go ahead of the stores (one of a colour
        // image's channels is a quarter faster so under Wine).
        for (; static_cast<uint64_t>(end - q) >= 4 * stride; q += 4 * stride) {
            const T a = t[q[0]], c = t[q[stride]], d = t[q[2 * stride]], f = t[q[3 * stride]];
            q[0] = a;
            q[stride] = c;
            q[2 * stride] = d;
            q[3 * stride] = f;
        }
        for (; q != end; q += stride) *q = t[*q];
    });
}

// Sum of the luma (19 R + 38 G + 7 B) / 64 of n pixels: 64 times the sum for 8-bit samples (the
// real formula's terms are multiples of 1/64), the sum of the shifted lumas for 16-bit ones.
template <class T>
uint64_t LumaSum(const T* p, uint64_t n) {
    const uint64_t parts = PartCount(n, kNsPerLumaPixel);
    std::vector<uint64_t> sums(parts, 0);
    ParallelSplit(n, parts, [&](uint64_t k, uint64_t b, uint64_t e) {
        uint64_t s = 0;
        for (const T *q = p + 3 * b, *end = p + 3 * e; q != end; q += 3) {
            const uint32_t y = 19u * q[0] + 38u * q[1] + 7u * q[2];
            s += sizeof(T) == 1 ? y : y >> 6;
        }
        sums[k] = s;
    });
    uint64_t total = 0;
    for (uint64_t s : sums) total += s;
    return total;
}

}  // namespace

CImageProcessor::CImageProcessor() { Norms(); }

const double* CImageProcessor::Norm8() { return Norms().n8; }
const double* CImageProcessor::Norm16() { return Norms().n16.data(); }

int CImageProcessor::LutBrightness(int offset, CLookupTable* table) {
    if (offset < -127 || offset > 127) return 0;
    return Transform(table, [offset](int v, int M, int s) { return ClampInt(v + static_cast<long long>(offset) * s, M); })
               ? 1 : 0;
}

int CImageProcessor::LutContrast(const CScanImage* image, int level, CLookupTable* table) {
    if (level < -127 || level > 127 || !table || (table->GetBits() != 8 && table->GetBits() != 16)) return 0;
    // The mean luma needs a three-channel image of the table's depth with at least one pixel.
    if (!image || !image->GetBits() || image->GetChannels() != 3 || image->GetBitsPerChannel() != table->GetBits())
        return 0;
    const uint64_t n = static_cast<uint64_t>(image->GetWidth()) * static_cast<uint64_t>(image->GetHeight());
    if (n == 0) return 0;
    // The real sum of the lumas, added pixel by pixel, is exact: every term is a multiple of 1/64
    // (8-bit) or an integer (16-bit), and no partial sum of an image that fits in memory reaches
    // 2^53 / 64. So it equals the integer sum, which the workers form in any order.
    double sum;
    if (table->GetBits() == 8) sum = static_cast<double>(LumaSum(image->GetBits(), n)) / 64.0;
    else sum = static_cast<double>(LumaSum(reinterpret_cast<const WORD*>(image->GetBits()), n));
    const int m = static_cast<int>((static_cast<double>(n / 2) + sum) / static_cast<double>(n));
    if (table->GetBits() == 8) {
        if (level < 0) {
            Transform(table, [&](int v, int M, int) {
                return ClampCeil(static_cast<double>(level + 127) * (v - m) / 127.0 + m, M);
            });
        } else {
            // k and c are kept in single precision; the entries are computed in double.
            const float k = static_cast<float>(255.0 / (255 - 2 * level));
            const float c = static_cast<float>(m - m * static_cast<double>(k));
            Transform(table, [&](int v, int M, int) { return ClampCeil(static_cast<double>(k) * v + c, M); });
        }
    } else {
        if (level < 0) {
            Transform(table, [&](int v, int M, int) {
                return ClampCeil(static_cast<double>(256 * level + 32768) * (v - m) / 32768.0 + m, M);
            });
        } else {
            const float k = static_cast<float>(65535.0 / (65535 - 512 * level));
            const float c = static_cast<float>(m - m * static_cast<double>(k));
            Transform(table, [&](int v, int M, int) { return ClampCeil(static_cast<double>(k) * v + c, M); });
        }
    }
    return 1;
}

int CImageProcessor::LutGamma(float gamma, CLookupTable* table) {
    if (!(gamma >= 0.1 && gamma <= 10.0)) return 0;
    const double inv = 1.0 / gamma;
    Transform(table, [inv](int v, int M, int) {
        const double x = std::ceil(std::pow(static_cast<double>(v) / M, inv) * M);
        return x > M ? M : static_cast<int>(x);
    });
    return 1;
}

int CImageProcessor::LutInputBlack(int black, CLookupTable* table) {
    Transform(table, [black](int v, int M, int s) {
        const double B = static_cast<double>(black) * s;
        return ClampTrunc(Quotient((v - B) * M, M - B), M);
    });
    return 1;
}

int CImageProcessor::LutInputWhite(int white, CLookupTable* table) {
    Transform(table, [white](int v, int M, int s) {
        const double W = static_cast<double>(white) * s;
        return ClampTrunc(Quotient(static_cast<double>(v) * M, W), M);
    });
    return 1;
}

int CImageProcessor::LutOutputBlack(int black, CLookupTable* table) {
    Transform(table, [black](int v, int M, int s) {
        const double B = static_cast<double>(black) * s;
        return ClampTrunc(v + static_cast<double>(M - v) / M * B, M);
    });
    return 1;
}

int CImageProcessor::LutOutputWhite(int white, CLookupTable* table) {
    Transform(table, [white](int v, int M, int s) {
        const double W = static_cast<double>(white) * s;
        return ClampTrunc(W * v / M, M);
    });
    return 1;
}

int CImageProcessor::StretchLut(int low, int high, CLookupTable* table) {
    Transform(table, [low, high](int v, int M, int s) {
        const double Lo = static_cast<double>(low) * s, Hi = static_cast<double>(high) * s;
        return ClampTrunc(Quotient((v - Lo) * M, Hi - Lo), M);
    });
    return 1;
}

void CImageProcessor::ScaleLut(CLookupTable* table, float gain) {
    // The gain is single precision; the product is formed in double.
    Transform(table, [gain](int v, int M, int) { return ClampTrunc(static_cast<double>(v) * gain, M); });
}

int CImageProcessor::InvertLut(CLookupTable* table) {
    Transform(table, [](int v, int M, int) { return M - v; });
    return 1;
}

int CImageProcessor::BuildContrastLut(int level, CLookupTable* table) {
    if (!table || (table->GetBits() != 8 && table->GetBits() != 16)) return 0;
    if (table->GetBits() == 8) {
        const float k = 255.0f;
        const float c = static_cast<float>(level - 255.0 * level);
        Transform(table, [&](int v, int M, int) { return ClampCeil(static_cast<double>(k) * v + c, M); });
    } else {
        // k and c are kept in single precision; the entries are computed in double.
        const float k = 128.24853515625f;
        const float c = static_cast<float>(256.0 * level - 256.0 * static_cast<double>(k) * level);
        Transform(table, [&](int v, int M, int) { return ClampCeil(static_cast<double>(k) * v + c, M); });
    }
    return 1;
}

void CImageProcessor::ComposeLut16(const CLookupTable* first, const CLookupTable* second, CLookupTable* out) {
    if (!first || !second || !out || first->GetBits() != 16 || second->GetBits() != 16 || out->GetBits() != 16) return;
    // out may be one of the inputs: read the first table from a copy when it is overwritten.
    std::vector<WORD> copy;
    const WORD* f = first->GetData16();
    if (out == first) {
        copy.assign(f, f + 65536);
        f = copy.data();
    }
    const WORD* s = second->GetData16();
    WORD* o = out->GetData16();
    for (int i = 0; i < 65536; ++i) o[i] = f[s[i]];
}

void CImageProcessor::Lut16To8(CLookupTable* out8, const CLookupTable* src16) {
    if (!out8 || !src16 || out8->GetBits() != 8 || src16->GetBits() != 16) return;
    const WORD* s = src16->GetData16();
    BYTE* o = out8->GetData();
    for (int i = 0; i < 255; ++i) {
        const int a = s[256 * i + 255] >> 8, b = s[256 * i + 256] >> 8;
        o[i] = static_cast<BYTE>(a + (b - a) / 255);
    }
    o[255] = static_cast<BYTE>(s[65535] >> 8);  // the last block has no entry after it
}

void CImageProcessor::Lut8To16(const CLookupTable* src8, CLookupTable* out16) {
    if (!src8 || !out16 || src8->GetBits() != 8 || out16->GetBits() != 16) return;
    const BYTE* s = src8->GetData();
    WORD* o = out16->GetData16();
    for (int i = 1; i < 256; ++i) {
        const int a = s[i - 1], b = s[i];
        WORD* seg = o + 256 * (i - 1);
        for (int j = 0; j < 256; ++j) {
            const int v = 255 * a + (b - a) * j;
            seg[j] = static_cast<WORD>(v > 65535 ? 65535 : v);
        }
    }
    // The top 256 entries continue at the last segment's end value.
    const WORD top = static_cast<WORD>(255 * s[255]);
    for (int i = 65280; i < 65536; ++i) o[i] = top;
}

void CImageProcessor::LutFromQuads(CLookupTable* table, const uint32_t* src) {
    if (!table || !src) return;
    if (table->GetBits() == 8) {
        for (int i = 0; i < 256; ++i) table->GetData()[i] = static_cast<BYTE>(src[i] & 0xFF);
    } else if (table->GetBits() == 16) {
        CLookupTable tmp(8);
        for (int i = 0; i < 256; ++i) tmp.GetData()[i] = static_cast<BYTE>(src[i] & 0xFF);
        Lut8To16(&tmp, table);
    }
}

int CImageProcessor::ApplyLutToChannel(CScanImage* image, int sample, const CLookupTable* table) {
    if (sample < 0 || sample > 2 || !image || !table) return 0;
    const int bits = image->GetBitsPerChannel();
    if (bits != 8 && bits != 16) return 1;
    if (image->GetChannels() != 3 || table->GetBits() != bits || !image->GetBits()) return 0;
    const uint64_t n = PixelCount(image);
    if (bits == 8) MapSamples(image->GetBits() + sample, n, 3, table->GetData());
    else MapSamples(reinterpret_cast<WORD*>(image->GetBits()) + sample, n, 3, table->GetData16());
    return 1;
}

int CImageProcessor::ApplyLutRgb(CScanImage* image, const CLookupTable* red, const CLookupTable* green,
                                 const CLookupTable* blue) {
    if (!image || !red || !green || !blue) return 0;
    const int bits = image->GetBitsPerChannel();
    if (bits != 8 && bits != 16) return 1;
    if (image->GetChannels() != 3 || !image->GetBits() || red->GetBits() != bits || green->GetBits() != bits ||
        blue->GetBits() != bits)
        return 0;
    const uint64_t n = PixelCount(image);
    if (bits == 8) MapPixels(image->GetBits(), n, red->GetData(), green->GetData(), blue->GetData());
    else
        MapPixels(reinterpret_cast<WORD*>(image->GetBits()), n, red->GetData16(), green->GetData16(),
                  blue->GetData16());
    return 1;
}

int CImageProcessor::ApplyLutGray(CScanImage* image, const CLookupTable* table) {
    if (!image || !table) return 0;
    const int bits = image->GetBitsPerChannel();
    if (bits != 8 && bits != 16) return 0;
    if (image->GetChannels() != 1 || table->GetBits() != bits || !image->GetBits()) return 0;
    const uint64_t n = PixelCount(image);
    if (bits == 8) MapSamples(image->GetBits(), n, 1, table->GetData());
    else MapSamples(reinterpret_cast<WORD*>(image->GetBits()), n, 1, table->GetData16());
    return 1;
}
