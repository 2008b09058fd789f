// 3 x 3 sharpening and smoothing: whole images, planes, and rows of a three-line ring.
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "ImageProcessor.h"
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

// Filters the interior of a w x h grid of samples `step` apart (1 for a plane, 3 for one channel of
// interleaved colour), in place. The outermost rows and columns keep their values. The rows above,
// at and below the current one are kept as reals converted from the original samples (the row below
// is not yet written when it is converted).
template <class T, int step>
void ConvolveGrid(T* data, int64_t w, int64_t h, const float* k, float factor, int maxv) {
    if (w < 3 || h < 3) return;
    const size_t W = static_cast<size_t>(w), rowLen = W * step;
    std::unique_ptr<double[]> buf(new double[3 * W]);
    double* rows[3] = {buf.get(), buf.get() + W, buf.get() + 2 * W};
    auto load = [&](int64_t y, double* out) {
        const T* p = data + static_cast<size_t>(y) * rowLen;
        for (size_t x = 0; x < W; ++x) out[x] = p[x * step];
    };
    load(0, rows[0]);
    load(1, rows[1]);
    double kd[9];
    for (int i = 0; i < 9; ++i) kd[i] = k[i];
    const double f = factor;
    for (int64_t y = 1; y < h - 1; ++y) {
        load(y + 1, rows[2]);
        const double* a = rows[0];
        const double* s = rows[1];
        const double* b = rows[2];
        T* row = data + static_cast<size_t>(y) * rowLen;
        for (size_t x = 1; x + 1 < W; ++x) {
            double sum = kd[0] * a[x - 1];
            sum += kd[1] * a[x];
            sum += kd[2] * a[x + 1];
            sum += kd[3] * s[x - 1];
            sum += kd[4] * s[x];
            sum += kd[5] * s[x + 1];
            sum += kd[6] * b[x - 1];
            sum += kd[7] * b[x];
            sum += kd[8] * b[x + 1];
            row[x * step] = static_cast<T>(ClampTrunc(f * sum, maxv));
        }
        double* t = rows[0];
        rows[0] = rows[1];
        rows[1] = rows[2];
        rows[2] = t;
    }
}

template <class T>
inline T Load(const BYTE* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// One output row from a ring of three padded lines; Acc is the arithmetic's precision.
template <class T, class Acc, int CH>
void FilterRow(BYTE* out, BYTE* const* ring, int count, int t, const float* k, float factor) {
    constexpr int maxv = sizeof(T) == 1 ? 255 : 65535;
    constexpr size_t px = sizeof(T) * CH;
    t = ((t % 3) + 3) % 3;
    const BYTE* a = ring[t];
    const BYTE* s = ring[(t + 1) % 3];
    const BYTE* b = ring[(t + 2) % 3];
    Acc kk[9];
    for (int i = 0; i < 9; ++i) kk[i] = static_cast<Acc>(k[i]);
    const Acc f = static_cast<Acc>(factor);
    for (int x = 0; x < count; ++x, a += px, s += px, b += px, out += px) {
        for (int c = 0; c < CH; ++c) {
            const size_t o = c * sizeof(T);
            Acc sum = 0;
            sum += kk[0] * static_cast<Acc>(Load<T>(a + o));
            sum += kk[1] * static_cast<Acc>(Load<T>(a + px + o));
            sum += kk[2] * static_cast<Acc>(Load<T>(a + 2 * px + o));
            sum += kk[3] * static_cast<Acc>(Load<T>(s + o));
            sum += kk[4] * static_cast<Acc>(Load<T>(s + px + o));
            sum += kk[5] * static_cast<Acc>(Load<T>(s + 2 * px + o));
            sum += kk[6] * static_cast<Acc>(Load<T>(b + o));
            sum += kk[7] * static_cast<Acc>(Load<T>(b + px + o));
            sum += kk[8] * static_cast<Acc>(Load<T>(b + 2 * px + o));
            const T v = static_cast<T>(ClampTrunc(static_cast<double>(f * sum), maxv));
            std::memcpy(out + o, &v, sizeof v);
        }
    }
}

template <class Acc>
void RowOf(BYTE* out, BYTE* const* ring, int count, int t, int bpp, const float* k, float factor) {
    switch (bpp) {
    case 1: FilterRow<BYTE, Acc, 1>(out, ring, count, t, k, factor); break;
    case 2: FilterRow<WORD, Acc, 1>(out, ring, count, t, k, factor); break;
    case 3: FilterRow<BYTE, Acc, 3>(out, ring, count, t, k, factor); break;
    case 6: FilterRow<WORD, Acc, 3>(out, ring, count, t, k, factor); break;
    default: break;
    }
}

void Row(BYTE* out, BYTE* const* ring, int count, int t, int bpp, const float* k, float factor, bool single) {
    if (!out || !ring || !ring[0] || !ring[1] || !ring[2] || count <= 0) return;
    if (single) RowOf<float>(out, ring, count, t, bpp, k, factor);
    else RowOf<double>(out, ring, count, t, bpp, k, factor);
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
    for (int c = 0; c < channels; ++c) {
        if (bits == 8 && channels == 1) ConvolveGrid<BYTE, 1>(b8, W, H, w, factor, 255);
        else if (bits == 8) ConvolveGrid<BYTE, 3>(b8 + c, W, H, w, factor, 255);
        else if (channels == 1) ConvolveGrid<WORD, 1>(b16, W, H, w, factor, 65535);
        else ConvolveGrid<WORD, 3>(b16 + c, W, H, w, factor, 65535);
    }
    return 1;
}

void CImageProcessor::SharpenRow(BYTE* out, BYTE* const* ring, int count, int t, int bpp, int type) {
    float k[9], f;
    GetSharpenKernel(type, k, &f);
    Row(out, ring, count, t, bpp, k, f, false);
}

void CImageProcessor::SmoothRow(BYTE* out, BYTE* const* ring, int count, int t, int bpp, int type) {
    float k[9], f;
    GetSmoothKernel(type, k, &f);
    Row(out, ring, count, t, bpp, k, f, true);
}
