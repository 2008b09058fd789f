/*
 * Transforms scan lines in buffers that the caller owns, and builds the 16-bit tables that the
 * tone step looks up. The exported 8-bit and 16-bit variants mostly forward to shared templates,
 * which take the sample type as a parameter and walk the buffer line by line. A LineLayout tells
 * them whether channels are interleaved, planar or single, and that decides the distance between
 * neighbouring samples of one channel. Nothing is kept between calls; work that cannot be done in
 * place goes through a staging line or a separate destination.
 */
#include "LineProcessing.h"

// The line loops are hot: let GCC vectorise them (results are integer-exact either way).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include <math.h>
#include <string.h>

#include <algorithm>

namespace lineproc {
namespace {

// round(p) = p + 0.5 truncated, clamped to 0..top (also for NaN and negative products).
template <uint32_t Top>
inline uint32_t RoundClamp(float p) {
    p += 0.5f;
    // The negated comparison is also true for NaN, so neither NaN nor a negative value reaches the
    // cast below, where the conversion to unsigned would be undefined.
    if (!(p >= 1.0f)) return 0;
    if (p >= float(Top)) return Top;
    return uint32_t(p);
}

// Shades one channel in place; `stride` is the distance between its samples, while `dark` and
// `gain` advance by one per pixel. Example for 8 bits: a sample of 100 with dark 0x0A80 (high byte
// 10) and gain 1.5 becomes 90 x 1.5 = 135.
template <typename T, uint32_t Top, int DarkShift>
void ShadeRun(T* s, size_t stride, uint32_t n, const uint16_t* dark, const float* gain) {
    for (uint32_t x = 0; x < n; ++x) {
        const uint32_t v = s[x * stride];
        const uint32_t d = uint32_t(dark[x]) >> DarkShift;
        // Limiting the subtrahend to v keeps the unsigned difference from wrapping: v = 5 with d =
        // 9 gives 0.
        const uint32_t diff = v - std::min(v, d);
        s[x * stride] = T(RoundClamp<Top>(float(diff) * gain[x]));
    }
}

template <typename T, uint32_t Top, int DarkShift>
void Shade(const LineLayout& l, uint32_t lines, T* buffer, const uint16_t* dark, const float* gain) {
    // The shading rows hold kRowPixels entries, so pixels beyond that stay unshaded. The step from
    // line to line still uses the full line length.
    const uint32_t n = std::min(l.pixels, kRowPixels);
    const size_t lineSamples = l.SamplesPerLine();
    for (uint32_t y = 0; y < lines; ++y) {
        T* line = buffer + y * lineSamples;
        if (!l.colour) {
            // A channel number outside 0..2 falls back to 1, which keeps the row offset inside the
            // three rows; LookUp does the same for its tables.
            const size_t k = l.monoChannel < 3 ? l.monoChannel : 1;
            ShadeRun<T, Top, DarkShift>(line, 1, n, dark + k * kRowPixels, gain + k * kRowPixels);
        } else if (l.planar) {
            // Two strides meet here: planes in the buffer lie l.pixels apart, the rows of `dark`
            // and `gain` kRowPixels apart.
            for (size_t k = 0; k < 3; ++k)
                ShadeRun<T, Top, DarkShift>(line + k * l.pixels, 1, n, dark + k * kRowPixels, gain + k * kRowPixels);
        } else {
            for (size_t k = 0; k < 3; ++k)
                ShadeRun<T, Top, DarkShift>(line + k, 3, n, dark + k * kRowPixels, gain + k * kRowPixels);
        }
    }
}

// Applies per-channel lookups `lut[k]` to every sample.
template <typename T, typename Lut>
void LookUp(const LineLayout& l, uint32_t lines, T* buffer, const Lut* lut[3]) {
    const size_t lineSamples = l.SamplesPerLine();
    const uint32_t n = l.pixels;
    for (uint32_t y = 0; y < lines; ++y) {
        T* line = buffer + y * lineSamples;
        if (!l.colour) {
            const Lut* t = lut[l.monoChannel < 3 ? l.monoChannel : 1];
            // The sample itself is the index, without a range check, so a table must have an entry
            // for every value of T: 256 for bytes, 65536 for 16-bit samples.
            for (uint32_t x = 0; x < n; ++x) line[x] = T(t[line[x]]);
        } else if (l.planar) {
            for (size_t k = 0; k < 3; ++k) {
                T* p = line + k * n;
                const Lut* t = lut[k];
                for (uint32_t x = 0; x < n; ++x) p[x] = T(t[p[x]]);
            }
        } else {
            const Lut *r = lut[0], *g = lut[1], *b = lut[2];
            for (uint32_t x = 0; x < n; ++x) {
                T* p = line + 3 * size_t(x);
                p[0] = T(r[p[0]]);
                p[1] = T(g[p[1]]);
                p[2] = T(b[p[2]]);
            }
        }
    }
}

// Smoothing weights in thousandths: the sums are exact, and the rounding (+ 0.5, truncated) is
// done on the exact value.
struct Weights {
    uint32_t centre, side, vertical, diagonal;
};
// In each set centre + 2 x side + 2 x vertical + 4 x diagonal must stay 1000, here 364 + 364 + 136
// + 136. Another sum would brighten or darken even areas and could push a result past the range of
// T.
constexpr Weights kStaggerWeights = {364, 182, 68, 34};
constexpr Weights kFuzzyWeights = {616, 56, 56, 40};

// One output run of `count` samples whose neighbours lie `step` samples apart (1 for grey lines
// and planes, 3 for interleaved colour): the first and last pixel are copied from the centre
// line, every other sample is filtered. The weights sum to 1000, so no result exceeds the
// largest sample.
template <typename T>
void SmoothRun(const T* __restrict above, const T* __restrict centre, const T* __restrict below, T* __restrict out,
               size_t count, size_t step, const Weights& w) {
    // Two pixels or fewer have no inner pixel to filter, and the whole run is copied.
    if (count <= 2 * step) {
        for (size_t i = 0; i < count; ++i) out[i] = centre[i];
        return;
    }
    // With a step of 3 this copies one sample of each channel at either end, that is, one whole
    // pixel.
    for (size_t i = 0; i < step; ++i) {
        out[i] = centre[i];
        out[count - step + i] = centre[count - step + i];
    }
    const uint32_t wc = w.centre, ws = w.side, wv = w.vertical, wd = w.diagonal;
    const size_t end = count - step;
    for (size_t i = step; i < end; ++i) {
        // The largest possible sum, 65535 x 1000, fits in 32 bits together with the 500 added for
        // rounding. Fuzzy weights with a centre of 100 and neighbours of 0 give (61600 + 500) /
        // 1000 = 62.
        const uint32_t sum = wc * centre[i] + ws * (uint32_t(centre[i - step]) + centre[i + step]) +
                             wv * (uint32_t(above[i]) + below[i]) +
                             wd * (uint32_t(above[i - step]) + above[i + step] + below[i - step] + below[i + step]);
        out[i] = T((sum + 500) / 1000);
    }
}

// Source and destination must not overlap: SmoothRun declares its pointers `__restrict`, and each
// source line is read for up to three output lines.
template <typename T>
void Smooth(const LineLayout& l, bool stagger, uint32_t lines, const T* source, T* destination) {
    const Weights& w = stagger ? kStaggerWeights : kFuzzyWeights;
    const size_t lineSamples = l.SamplesPerLine();
    for (uint32_t y = 0; y < lines; ++y) {
        const T* above = source + y * lineSamples;
        const T* centre = above + lineSamples;
        const T* below = centre + lineSamples;
        T* out = destination + y * lineSamples;
        // `planar` matters only for colour. Each plane is its own run, so the end of one plane is
        // not blended with the start of the next.
        if (l.colour && l.planar) {
            for (size_t k = 0; k < 3; ++k) {
                const size_t o = k * l.pixels;
                SmoothRun(above + o, centre + o, below + o, out + o, l.pixels, 1, w);
            }
        } else {
            SmoothRun(above, centre, below, out, lineSamples, l.colour ? 3 : 1, w);
        }
    }
}

// `line` and `copy` must be separate buffers, because writing the first pixels would otherwise
// destroy samples still to be read. The same goes for ToPlanes.
template <typename T>
void ToPixels(uint32_t pixels, T* line, const T* copy) {
    const T* r = copy;
    const T* g = copy + pixels;
    const T* b = copy + 2 * size_t(pixels);
    for (uint32_t x = 0; x < pixels; ++x) {
        line[3 * size_t(x)] = r[x];
        line[3 * size_t(x) + 1] = g[x];
        line[3 * size_t(x) + 2] = b[x];
    }
}

template <typename T>
void ToPlanes(uint32_t pixels, T* line, const T* copy) {
    T* r = line;
    T* g = line + pixels;
    T* b = line + 2 * size_t(pixels);
    for (uint32_t x = 0; x < pixels; ++x) {
        r[x] = copy[3 * size_t(x)];
        g[x] = copy[3 * size_t(x) + 1];
        b[x] = copy[3 * size_t(x) + 2];
    }
}

// The direction is a template parameter, so it is settled at compile time and not tested per
// pixel.
template <bool ToPixel>
void Rearrange(uint8_t sampleBits, uint32_t pixels, uint32_t lines, uint8_t* buffer, uint8_t* staging) {
    const size_t sampleBytes = sampleBits > 8 ? 2 : 1;
    const size_t lineBytes = size_t(pixels) * 3 * sampleBytes;
    for (uint32_t y = 0; y < lines; ++y) {
        uint8_t* line = buffer + y * lineBytes;
        // Every sample of the line is rewritten from this copy. Staging is refilled for each line,
        // which is why room for one line is enough.
        memcpy(staging, line, lineBytes);
        if (sampleBytes == 2) {
            // The 16-bit path accesses both buffers as uint16_t, so they must be aligned for it
            // although the parameters are byte pointers.
            uint16_t* l16 = reinterpret_cast<uint16_t*>(line);
            const uint16_t* c16 = reinterpret_cast<const uint16_t*>(staging);
            if (ToPixel) ToPixels(pixels, l16, c16);
            else ToPlanes(pixels, l16, c16);
        } else {
            if (ToPixel) ToPixels(pixels, line, staging);
            else ToPlanes(pixels, line, staging);
        }
    }
}

}  // namespace

void ApplySoftShading8(const LineLayout& l, uint32_t lines, uint8_t* buffer, const uint16_t* dark, const float* gain) {
    // The shift of 8 brings the 16-bit dark level down to the scale of byte samples; the 16-bit
    // variant passes 0 and uses it whole.
    Shade<uint8_t, 255, 8>(l, lines, buffer, dark, gain);
}

void ApplySoftShading16(const LineLayout& l, uint32_t lines, uint16_t* buffer, const uint16_t* dark,
                        const float* gain) {
    Shade<uint16_t, 65535, 0>(l, lines, buffer, dark, gain);
}

void ApplyToneTables8(const LineLayout& l, uint32_t lines, uint8_t* buffer, const uint16_t* tables) {
    // Every 256th entry of each table, high byte: a small table per channel for the whole call.
    uint8_t small[3][256];
    // Sample 128 takes entry 32768, and a value of 0x9C40 there yields 0x9C = 156. The reduced
    // tables live on the stack and cost 768 lookups per call, whatever the number of lines.
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 256; ++v) small[k][v] = uint8_t(tables[size_t(k) * kTableEntries + size_t(v) * 256] >> 8);
    const uint8_t* lut[3] = {small[0], small[1], small[2]};
    LookUp(l, lines, buffer, lut);
}

void ApplyToneTables16(const LineLayout& l, uint32_t lines, uint16_t* buffer, const uint16_t* tables) {
    const uint16_t* lut[3] = {tables, tables + kTableEntries, tables + 2 * size_t(kTableEntries)};
    LookUp(l, lines, buffer, lut);
}

void SwapOrder(bool planar, uint8_t sampleBits, uint32_t pixels, uint32_t lines, uint8_t* buffer) {
    const size_t sampleBytes = sampleBits > 8 ? 2 : 1;
    const size_t lineBytes = size_t(pixels) * 3 * sampleBytes;
    for (uint32_t y = 0; y < lines; ++y) {
        uint8_t* line = buffer + y * lineBytes;
        if (planar) {
            const size_t plane = size_t(pixels) * sampleBytes;
            // Whole planes are exchanged as bytes, so this works for either sample width; the
            // middle plane stays where it is.
            std::swap_ranges(line, line + plane, line + 2 * plane);
        } else if (sampleBytes == 2) {
            uint16_t* p = reinterpret_cast<uint16_t*>(line);
            for (uint32_t x = 0; x < pixels; ++x) std::swap(p[3 * size_t(x)], p[3 * size_t(x) + 2]);
        } else {
            for (uint32_t x = 0; x < pixels; ++x) std::swap(line[3 * size_t(x)], line[3 * size_t(x) + 2]);
        }
    }
}

void SmoothLines8(const LineLayout& l, bool stagger, uint32_t lines, const uint8_t* source, uint8_t* destination) {
    Smooth<uint8_t>(l, stagger, lines, source, destination);
}

void SmoothLines16(const LineLayout& l, bool stagger, uint32_t lines, const uint16_t* source,
                   uint16_t* destination) {
    Smooth<uint16_t>(l, stagger, lines, source, destination);
}

void ToBitonal(uint32_t pixels, uint32_t lines, const uint8_t* source, uint8_t* destination) {
    // Input lines are `pixels` bytes apart, output lines only this many: 20 pixels give 2 bytes,
    // and the last 4 pixels are not read.
    const uint32_t bytes = pixels / 8;
    for (uint32_t y = 0; y < lines; ++y) {
        const uint8_t* in = source + size_t(y) * pixels;
        uint8_t* out = destination + size_t(y) * bytes;
        // Each line starts afresh, its first pixel judged against the midpoint, so no state
        // carries over from the line above.
        bool white = pixels > 0 && in[0] >= 128;
        for (uint32_t i = 0; i < bytes; ++i) {
            uint8_t bits = 0;
            for (int b = 0; b < 8; ++b) {
                const uint8_t v = in[8 * size_t(i) + b];
                // Values from 120 to 135 keep the current state, which stops noise around the
                // midpoint from flickering. The pixels 140, 125, 119, 130, 136 give the bits 1, 1,
                // 0, 0, 1.
                if (white) {
                    if (v < 120) white = false;
                } else if (v >= 136) {
                    white = true;
                }
                bits = uint8_t(bits << 1 | (white ? 1 : 0));
            }
            out[i] = bits;
        }
    }
}

void BitsToBytes(uint32_t pixels, uint32_t lines, const uint8_t* source, uint8_t* destination) {
    const uint32_t bytes = pixels / 8;
    for (uint32_t y = 0; y < lines; ++y) {
        const uint8_t* in = source + size_t(y) * bytes;
        // Output lines are packed at the rounded-down width: for 20 pixels they lie 16 bytes
        // apart, not 20.
        uint8_t* out = destination + size_t(y) * bytes * 8;
        for (uint32_t i = 0; i < bytes; ++i)
            for (int b = 0; b < 8; ++b) out[8 * size_t(i) + b] = (in[i] & (0x80 >> b)) ? 0xFF : 0x00;
    }
}

void HighBytes(bool singleChannel, uint32_t pixels, uint32_t lines, const uint16_t* source, uint8_t* destination) {
    const size_t n = size_t(pixels) * lines * (singleChannel ? 1 : 3);
    // The low byte is cut off without rounding: 0x12FF becomes 0x12.
    for (size_t i = 0; i < n; ++i) destination[i] = uint8_t(source[i] >> 8);
}

void PlanarToPixel(uint8_t sampleBits, uint32_t pixels, uint32_t lines, uint8_t* buffer, uint8_t* staging) {
    Rearrange<true>(sampleBits, pixels, lines, buffer, staging);
}

void PixelToPlanar(uint8_t sampleBits, uint32_t pixels, uint32_t lines, uint8_t* buffer, uint8_t* staging) {
    Rearrange<false>(sampleBits, pixels, lines, buffer, staging);
}

uint32_t SensorGapPositions(uint32_t pixels, uint32_t segment, uint32_t firstGap, uint32_t firstPixel,
                            uint32_t* positions, uint32_t capacity) {
    // At least 4 pixels are needed so that `pixels - 2` cannot wrap.
    if (segment == 0 || pixels < 4) return 0;
    // First gap in line coordinates, always at least 1. With segment 100 and firstGap 50, a line
    // starting at pixel 20 has it at 30, one starting at 170 at 100 - 120 % 100 = 80. A line
    // starting exactly at firstGap gets 100, not 0. RepairSensorGap8 uses the same formula; keep
    // the two alike.
    uint32_t g = firstPixel < firstGap ? firstGap - firstPixel : segment - (firstPixel - firstGap) % segment;
    uint32_t count = 0;
    // Gaps up to the second-last pixel (the last has no right neighbour to fill from).
    while (g <= pixels - 2 && count < capacity) {
        positions[count++] = g;
        // The extra 1 accounts for the pixel inserted at this gap, since positions count in the
        // widened output: 30, 131, 232.
        g += segment + 1;
    }
    return count;
}

// Works in two passes per line: the first spreads the pixels out and leaves a hole at each gap,
// the second computes the holes from the pixels now beside them.
void RepairSensorGap8(const LineLayout& l, uint32_t lines, uint8_t* buffer, uint32_t segment, uint32_t firstGap,
                      uint32_t firstPixel, uint8_t* staging) {
    const uint32_t n = l.pixels;
    if (segment == 0 || n < 4) return;
    const size_t ch = l.colour ? 3 : 1;
    const size_t lineBytes = size_t(n) * ch;
    for (uint32_t y = 0; y < lines; ++y) {
        uint8_t* p = buffer + y * lineBytes;
        // Pixels move right, so shifting within the line itself would overwrite sources before
        // they are read.
        memcpy(staging, p, lineBytes);
        // Shift: pixel positions from the k-th gap on move k + 1 places right.
        uint32_t g = firstPixel < firstGap ? firstGap - firstPixel : segment - (firstPixel - firstGap) % segment;
        uint32_t src = 0;
        for (uint32_t o = 0; o < n; ++o) {
            // `src` stands still at a gap: with g = 2, outputs 0 and 1 take sources 0 and 1,
            // output 2 stays open and output 3 takes source 2. The limit n - 2 must match the fill
            // loop below, or a hole would keep its old value.
            if (o == g && g <= n - 2) {
                g += segment + 1;
                continue;  // filled below
            }
            memcpy(p + o * ch, staging + size_t(src) * ch, ch);
            ++src;
        }
        // Fill every inserted pixel from the shifted neighbours.
        g = firstPixel < firstGap ? firstGap - firstPixel : segment - (firstPixel - firstGap) % segment;
        for (; g <= n - 2; g += segment + 1) {
            for (size_t c = 0; c < ch; ++c) {
                auto at = [&](uint32_t i) { return float(p[i * ch + c]); };
                float v;
                // The weights add up to 1 in all three cases. Next to a line end one outer
                // neighbour does not exist, and the other takes its share. In the middle,
                // neighbours 100 and 110 with outer pixels 90 and 120 give 84 + 21 = 105.
                if (g == 1) v = 0.4f * (at(0) + at(2)) + 0.2f * at(3);
                else if (g == n - 2) v = 0.4f * (at(g - 1) + at(g + 1)) + 0.2f * at(g - 2);
                else v = 0.4f * (at(g - 1) + at(g + 1)) + 0.1f * (at(g - 2) + at(g + 2));
                p[g * ch + c] = uint8_t(RoundClamp<255>(v));
            }
        }
    }
}

// `gamma` must not be 0, and `table` needs room for kTableEntries values. A gamma above 1 lifts
// the mid-tones: with 2, entry 16384 becomes 32768.
void BuildPowerTable16(float gamma, uint16_t* table) {
    const double e = 1.0 / double(gamma);
    for (uint32_t i = 0; i < kTableEntries; ++i) {
        const double v = 65535.0 * pow(double(i) / 65535.0, e) + 0.5;
        table[i] = v >= 65535.0 ? 65535 : (v > 0 ? uint16_t(v) : 0);
    }
}

void BuildPiecewiseTable16(const uint8_t* inputs, const uint8_t* outputs, int points, uint16_t* table) {
    // Knots: (0, 0), the points, (65535, 65535).
    double xs[2 + 64], ys[2 + 64];
    int k = 0;
    xs[k] = 0;
    ys[k++] = 0;
    // Points past the 64th are ignored, which keeps the two end knots within the arrays.
    for (int i = 0; i < points && i < 64; ++i) {
        xs[k] = inputs[i] * 256.0;
        ys[k++] = outputs[i] * 256.0;
    }
    xs[k] = 65535;
    ys[k++] = 65535;
    for (int s = 0; s + 1 < k; ++s) {
        const double x0 = xs[s], x1 = xs[s + 1], y0 = ys[s], y1 = ys[s + 1];
        // Skips knots that do not advance, which also avoids a division by zero. A point with
        // input 0 therefore replaces the origin: with output 10 the table starts at 2560.
        if (!(x0 < x1)) continue;
        for (int x = int(x0 + 0.999999); x < x1 && x < int(kTableEntries); ++x) {
            // Between (0, 0) and a point (8, 14), scaled to (2048, 3584), entry 1024 becomes 1792.
            // The fraction is cut off, not rounded.
            const double v = y0 + (x - x0) * (y1 - y0) / (x1 - x0);
            table[x] = v >= 65535 ? 65535 : (v > 0 ? uint16_t(v) : 0);
        }
    }
}

// A mild lift of the shadows and mid-tones, the same for the three channels.
const uint8_t kTrueGammaInput[3][kTrueGammaPoints] = {
    {8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 128, 144, 160, 176, 192, 208, 224, 240, 248},
    {8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 128, 144, 160, 176, 192, 208, 224, 240, 248},
    {8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 128, 144, 160, 176, 192, 208, 224, 240, 248}};
// Belongs to kTrueGammaInput index by index: input 64 maps to 83 and input 128 to 142. Both arrays
// must keep the same order and length.
const uint8_t kTrueGammaOutput[3][kTrueGammaPoints] = {
    {14, 26, 37, 47, 57, 66, 75, 83, 91, 99, 107, 114, 121, 128, 135, 142, 155, 168, 181, 194, 207, 221, 237, 246},
    {14, 26, 37, 47, 57, 66, 75, 83, 91, 99, 107, 114, 121, 128, 135, 142, 155, 168, 181, 194, 207, 221, 237, 246},
    {14, 26, 37, 47, 57, 66, 75, 83, 91, 99, 107, 114, 121, 128, 135, 142, 155, 168, 181, 194, 207, 221, 237, 246}};

// Works in place, and a second call restores the table.
void InvertTable16(uint16_t* table, size_t entries) {
    for (size_t i = 0; i < entries; ++i) table[i] = uint16_t(65535 - table[i]);
}

}  // namespace lineproc
