// Mirroring, turning, rotating by quarter turns, cropping and bicubic scaling.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ImageProcessor.h"
#include "ImageWorkers.h"
#include "ImagingInternal.h"

using namespace z58img;

namespace {

// Bytes per pixel for the geometric operations: 0 when they refuse the image.
size_t PixelBytes(const CScanImage* img) {
    if (!img || !img->GetBits()) return 0;
    const int ch = img->GetChannels(), bits = img->GetBitsPerChannel();
    if (ch == 1) return bits == 8 ? 1 : bits == 16 ? 2 : 0;
    if (ch == 3) return bits == 8 ? 3 : 6;
    return 0;
}

void CopyPalette(const CScanImage& from, CScanImage& to) {
    if (from.GetPalette() && to.GetPalette())
        std::memcpy(to.GetPalette(), from.GetPalette(), CScanImage::PaletteSize(from.GetDepth()));
}

// Rough single-thread costs per pixel, for the split into worker parts.
constexpr double kNsPerMovedPixel = 2.0;
constexpr double kNsPerTurnedPixel = 5.0;

template <size_t N>
void MirrorRows(BYTE* p, uint64_t w, uint64_t h) {
    if (w < 2) return;
    z58img::ParallelFor(h, kNsPerMovedPixel * static_cast<double>(w), [=](uint64_t y0, uint64_t y1) {
        BYTE tmp[N];
        for (uint64_t y = y0; y < y1; ++y) {
            BYTE* a = p + y * w * N;
            BYTE* b = a + (w - 1) * N;
            for (; a < b; a += N, b -= N) {
                std::memcpy(tmp, a, N);
                std::memcpy(a, b, N);
                std::memcpy(b, tmp, N);
            }
        }
    });
}

// Pixel i and pixel n - 1 - i exchange places for every i below n / 2.
template <size_t N>
void ReversePixels(BYTE* p, uint64_t n) {
    if (n < 2) return;
    z58img::ParallelFor(n / 2, 2 * kNsPerMovedPixel, [=](uint64_t i0, uint64_t i1) {
        BYTE tmp[N];
        BYTE* a = p + i0 * N;
        BYTE* b = p + (n - 1 - i0) * N;
        for (BYTE* end = p + i1 * N; a != end; a += N, b -= N) {
            std::memcpy(tmp, a, N);
            std::memcpy(a, b, N);
            std::memcpy(b, tmp, N);
        }
    });
}

// Quarter turn clockwise: source (x, y) goes to (h - 1 - y, x) of a w-row, h-column target. Done in
// tiles so that both sides stay in cache; bands of tile rows go to the workers.
template <size_t N>
void TurnClockwise(const BYTE* src, BYTE* dst, uint64_t w, uint64_t h) {
    constexpr uint64_t kTile = 64;
    const uint64_t bands = (h + kTile - 1) / kTile;
    z58img::ParallelFor(bands, kNsPerTurnedPixel * static_cast<double>(w * kTile), [=](uint64_t b0, uint64_t b1) {
        for (uint64_t y0 = b0 * kTile; y0 < std::min(h, b1 * kTile); y0 += kTile)
            for (uint64_t x0 = 0; x0 < w; x0 += kTile) {
                const uint64_t y1 = std::min(h, y0 + kTile), x1 = std::min(w, x0 + kTile);
                for (uint64_t y = y0; y < y1; ++y) {
                    const BYTE* s = src + (y * w + x0) * N;
                    BYTE* d = dst + (x0 * h + (h - 1 - y)) * N;
                    const size_t step = static_cast<size_t>(h) * N;
                    for (const BYTE* end = s + (x1 - x0) * N; s != end; s += N, d += step) std::memcpy(d, s, N);
                }
            }
    });
}

}  // namespace

int CImageProcessor::Flip(CScanImage* image, int mode) {
    const size_t n = PixelBytes(image);
    if (!n) return 0;
    const uint64_t w = static_cast<uint64_t>(image->GetWidth()), h = static_cast<uint64_t>(image->GetHeight());
    BYTE* p = image->GetBits();
    if (mode == 1) {
        switch (n) {
        case 1: MirrorRows<1>(p, w, h); break;
        case 2: MirrorRows<2>(p, w, h); break;
        case 3: MirrorRows<3>(p, w, h); break;
        default: MirrorRows<6>(p, w, h); break;
        }
    } else if (mode == 0) {
        const size_t rowLen = static_cast<size_t>(w * n);
        z58img::ParallelFor(h / 2, 0.1 * static_cast<double>(rowLen), [=](uint64_t a0, uint64_t a1) {
            std::vector<BYTE> tmp(rowLen);
            for (uint64_t a = a0; a < a1; ++a) {
                const uint64_t b = h - 1 - a;
                std::memcpy(tmp.data(), p + a * rowLen, rowLen);
                std::memcpy(p + a * rowLen, p + b * rowLen, rowLen);
                std::memcpy(p + b * rowLen, tmp.data(), rowLen);
            }
        });
    }
    return 1;
}

int CImageProcessor::Rotate(CScanImage* image, float angle) {
    const size_t n = PixelBytes(image);
    if (!n) return 0;
    const uint64_t w = static_cast<uint64_t>(image->GetWidth()), h = static_cast<uint64_t>(image->GetHeight());
    if (angle == 180.0f) {
        switch (n) {
        case 1: ReversePixels<1>(image->GetBits(), w * h); break;
        case 2: ReversePixels<2>(image->GetBits(), w * h); break;
        case 3: ReversePixels<3>(image->GetBits(), w * h); break;
        default: ReversePixels<6>(image->GetBits(), w * h); break;
        }
        return 1;
    }
    if (angle != 90.0f) return 1;
    CScanImage turned;
    if (!turned.CreateForOverwrite(image->GetChannels(), image->GetBitsPerChannel(), image->GetHeight(),
                                   image->GetWidth(), image->GetYResolution(), image->GetXResolution()))
        return 0;  // no memory: the image stays as it was
    CopyPalette(*image, turned);
    switch (n) {
    case 1: TurnClockwise<1>(image->GetBits(), turned.GetBits(), w, h); break;
    case 2: TurnClockwise<2>(image->GetBits(), turned.GetBits(), w, h); break;
    case 3: TurnClockwise<3>(image->GetBits(), turned.GetBits(), w, h); break;
    default: TurnClockwise<6>(image->GetBits(), turned.GetBits(), w, h); break;
    }
    image->SwapContents(turned);
    return 1;
}

int CImageProcessor::Crop(CScanImage* image, int left, int top, int right, int bottom) {
    const size_t n = PixelBytes(image);
    if (!n) return 0;
    // The rectangle must lie inside the image and hold at least one pixel.
    if (left < 0 || top < 0 || right > image->GetWidth() || bottom > image->GetHeight() || left >= right ||
        top >= bottom)
        return 0;
    // The kept rows move forward within the block, each to an offset not after its own and before
    // every later row's, in row order; then the block gives its end back. No second block is
    // needed, and the result is the one a cut from a working copy gives.
    const size_t w = static_cast<size_t>(image->GetWidth());
    const size_t rowBytes = static_cast<size_t>(right - left) * n;
    BYTE* bits = image->GetBits();
    for (size_t r = 0; r < static_cast<size_t>(bottom - top); ++r)
        std::memmove(bits + r * rowBytes, bits + ((top + r) * w + left) * n, rowBytes);
    image->ShrinkTo(right - left, bottom - top);
    return 1;
}

namespace {
// One axis of a scaling: the asked size where it is a usable one, else the source's own.
void AxisFactor(int asked, int src, int32_t& size, double& percent) {
    if (asked > 0 && asked <= 30000 && src > 0) {
        size = asked;
        percent = asked * 100.0 / src;
    } else {
        size = src;
        percent = 100;
    }
}
}  // namespace

ScaleFactors CImageProcessor::ScaleFactors(int srcWidth, int srcHeight, int width, int height) {
    struct ScaleFactors f{};
    f.method = 1;
    f.reserved = 0;
    AxisFactor(width, srcWidth, f.width, f.xPercent);
    AxisFactor(height, srcHeight, f.height, f.yPercent);
    return f;
}

namespace {
// Output size of a resampling, as Resample computes it.
int OutCount(int src, double percent) { return static_cast<int>(src * (percent / 100) + 0.5); }

struct Taps {
    int idx[4];
    double w[4];
};

Taps MakeTaps(int i, double step, int srcLen) {
    const double pos = i * step;
    const double p0 = std::floor(pos);
    const double t = pos - p0;
    const int i0 = static_cast<int>(p0);
    const double a = -1.0;
    Taps tp;
    tp.idx[0] = std::max(i0 - 1, 0);
    tp.idx[1] = std::min(i0, srcLen - 1);
    tp.idx[2] = std::min(i0 + 1, srcLen - 1);
    tp.idx[3] = std::min(i0 + 2, srcLen - 1);
    const double t2 = t * t, t3 = t2 * t;
    tp.w[0] = a * t3 - 2 * a * t2 + a * t;
    tp.w[1] = (a + 2) * t3 - (a + 3) * t2 + 1;
    tp.w[2] = -(a + 2) * t3 + (2 * a + 3) * t2 - a * t;
    tp.w[3] = -a * t3 + a * t2;
    return tp;
}
}  // namespace

void CImageProcessor::Resample(const BYTE* src, BYTE* dst, int srcW, int srcH, const struct ScaleFactors& f) {
    if (!src || !dst || srcW <= 0 || srcH <= 0) return;
    const double sx = f.xPercent / 100, sy = f.yPercent / 100;
    const int n = OutCount(srcW, f.xPercent), r = OutCount(srcH, f.yPercent);
    if (n <= 0 || r <= 0) return;
    const double stepX = 1 / sx, stepY = 1 / sy;
    std::vector<Taps> cols(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) cols[j] = MakeTaps(j, stepX, srcW);
    const size_t srcRow = static_cast<size_t>(srcW) * 3;
    const size_t outRow = static_cast<size_t>(n) * 3;
    // Output rows go to the workers in bands; each keeps the source rows combined across the
    // columns while its next output rows still need them.
    const double nsPerRow = 2.0 * static_cast<double>(outRow) * std::max(1.0, stepY);
    z58img::ParallelFor(static_cast<uint64_t>(r), nsPerRow, [&](uint64_t i0, uint64_t i1) {
        struct Slot {
            int row = -1;
            std::vector<double> v;
        };
        Slot slots[4];
        for (auto& sl : slots) sl.v.resize(outRow);
        auto horizontal = [&](int row, double* v) {
            const BYTE* p0 = src + static_cast<size_t>(row) * srcRow;
            for (int j = 0; j < n; ++j) {
                const Taps& c = cols[j];
                for (int s = 0; s < 3; ++s) {
                    const BYTE* p = p0 + s;
                    v[3 * j + s] = c.w[0] * p[c.idx[0] * 3] + c.w[1] * p[c.idx[1] * 3] + c.w[2] * p[c.idx[2] * 3] +
                                   c.w[3] * p[c.idx[3] * 3];
                }
            }
        };
        for (int i = static_cast<int>(i0); i < static_cast<int>(i1); ++i) {
            const Taps rows = MakeTaps(i, stepY, srcH);
            const double* v[4];
            bool keep[4] = {false, false, false, false};
            for (int k = 0; k < 4; ++k)
                for (int q = 0; q < 4; ++q)
                    if (slots[q].row == rows.idx[k]) keep[q] = true;
            for (int k = 0; k < 4; ++k) {
                int q = 0;
                while (q < 4 && slots[q].row != rows.idx[k]) ++q;
                if (q == 4) {
                    q = 0;
                    while (keep[q]) ++q;
                    horizontal(rows.idx[k], slots[q].v.data());
                    slots[q].row = rows.idx[k];
                    keep[q] = true;
                }
                v[k] = slots[q].v.data();
            }
            BYTE* out = dst + static_cast<size_t>(i) * outRow;
            for (size_t e = 0; e < outRow; ++e) {
                const double x = rows.w[0] * v[0][e] + rows.w[1] * v[1][e] + rows.w[2] * v[2][e] + rows.w[3] * v[3][e];
                out[e] = x <= 0 ? 0 : x >= 255 ? 255 : static_cast<BYTE>(x);
            }
        }
    });
}

int CImageProcessor::ScaleImage(CScanImage* target, const CScanImage* source, int width, int height) {
    // The resampling reads and writes three bytes per pixel: only 8-bit colour images.
    if (!target || !source || !source->GetBits() || source->GetChannels() != 3 || source->GetBitsPerChannel() != 8)
        return 0;
    const struct ScaleFactors f = ScaleFactors(source->GetWidth(), source->GetHeight(), width, height);
    const int n = OutCount(source->GetWidth(), f.xPercent), r = OutCount(source->GetHeight(), f.yPercent);
    CScanImage scaled;
    if (n <= 0 || r <= 0 ||
        !scaled.CreateForOverwrite(3, 8, n, r, source->GetXResolution(), source->GetYResolution()))
        return 0;
    Resample(source->GetBits(), scaled.GetBits(), source->GetWidth(), source->GetHeight(), f);
    target->SwapContents(scaled);
    return 1;
}
