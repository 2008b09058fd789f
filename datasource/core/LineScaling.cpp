/*
 * Fits a raw scanner line to the output width, with ScaleLine choosing the method. Below 2400 it
 * copies the line or drops columns, and from 2400 up it repeats pixels, even when both resolutions
 * are equal. Whole-byte pixels are moved directly, while one-bit lines are first expanded to one
 * flag byte per pixel in the caller's work buffers and packed again afterwards. Nothing is kept
 * between calls.
 */
#include "LineScaling.h"

#include <string.h>

namespace linescale {
namespace {

// Must differ from the pixel flags 0 and 1, since it shares their byte in the work buffer.
const uint8_t kDropped = 2;

// One flag byte per pixel (0 or 1), most significant bit first; n pixels, bounded by the bytes.
void Expand(uint8_t* flags, const uint8_t* raw, int n) {
    for (int x = 0; x < n; ++x) flags[x] = (raw[x / 8] >> (7 - x % 8)) & 1;
}

// Packs flag bytes MSB first into bytes of output.
void Pack(uint8_t* out, int bytes, const uint8_t* flags, int n) {
    memset(out, 0, size_t(bytes));
    for (int x = 0; x < n && x / 8 < bytes; ++x)
        if (flags[x] == 1) out[x / 8] |= uint8_t(0x80 >> (x % 8));
}

void CopyPixel(uint8_t* out, const uint8_t* raw, int P, int src, int B) {
    if (src >= 0 && src < P)
        memcpy(out, raw + size_t(src) * B, size_t(B));
    else
        memset(out, 0, size_t(B));
}

}  // namespace

void NarrowTo8Bits(uint8_t* line, size_t length) {
    // Running forward in place works because the write position i stays behind the read position 2
    // * i + 1: bytes 34 12 78 56 become 12 56.
    for (size_t i = 0; i < length / 2; ++i) line[i] = line[2 * i + 1];
}

void DropColumns(uint8_t* out, const uint8_t* raw, int P, int W, int B, float c) {
    if (W <= 0 || B <= 0) return;
    int written = 0;
    if (c >= 1.0f && P > 0) {
        // With P = 12 and c = 3 up to 4 drops are allowed; pixels 3, 7 and 10 go, the next
        // position 13 lies past the line, and 9 pixels come out.
        const int maxDrops = int(float(P) / c);
        int drops = 0, k = 1;
        int nextDrop = int(c);
        for (int src = 0; src < P && written < W; ++src) {
            if (drops < maxDrops && src == nextDrop) {
                ++drops;
                ++k;
                nextDrop = int(float(k) * c + 1.0f);
                continue;
            }
            memcpy(out + size_t(written) * B, raw + size_t(src) * B, size_t(B));
            ++written;
        }
    } else {
        // Without a usable period the line is copied from the left, and the tail is zeroed below
        // if it is too short.
        for (; written < W && written < P; ++written)
            memcpy(out + size_t(written) * B, raw + size_t(written) * B, size_t(B));
    }
    if (written < W) memset(out + size_t(written) * B, 0, size_t(W - written) * B);
}

void DropColumns1Bit(uint8_t* out, const uint8_t* raw, int P, int W, float c, uint8_t* work, size_t workSize) {
    const int outBytes = W / 8;
    if (outBytes <= 0) return;
    memset(out, 0, size_t(outBytes));
    int n = (P / 8) * 8;  // pixels carried by the first P / 8 bytes
    if (n > int(workSize)) n = int(workSize);
    if (n <= 0) return;
    memset(work, 0, size_t(n));
    Expand(work, raw, n);
    if (c >= 1.0f) {
        const int drops = int(float(P) / c);
        for (int j = 1; j <= drops; ++j) {
            // The + 1 applies to the first drop too, unlike in DropColumns: with c = 3 the first
            // pixel dropped is 4, not 3.
            int x = int(float(j) * c + 1.0f);
            if (x >= 0 && x < n) work[x] = kDropped;
        }
    }
    int o = 0;
    for (int x = 0; x < n && o < outBytes * 8; ++x) {
        if (work[x] == kDropped) continue;
        if (work[x]) out[o / 8] |= uint8_t(0x80 >> (o % 8));
        ++o;
    }
}

void RepeatPixels(uint8_t* out, const uint8_t* raw, int P, int W, int B, int ry, int s) {
    if (W <= 0 || B <= 0) return;
    int k = ry / 1200;
    if (k < 1) k = 1;
    const uint64_t O = LineBytes(W, B);
    const bool stretch = (ry / k) != s && ry != s;
    const int groups = W / k;
    // The step is measured per group of k output pixels: with ry = 4800, s = 2400, P = 100 and W =
    // 200, k is 4, there are 50 groups and the step is 2, so sources 0, 2, 4 and so on are each
    // written four times.
    const float step = groups > 0 ? float(P) / float(groups) : 1.0f;
    float sum = 0.0f;
    int src = 0;
    for (uint64_t pos = 0; pos < O; pos += uint64_t(k) * B) {
        // The second bound cuts the last group short when W is no multiple of k: for W = 10 and k
        // = 4 it writes two pixels.
        for (int r = 0; r < k && pos + uint64_t(r) * B < O; ++r) CopyPixel(out + pos + uint64_t(r) * B, raw, P, src, B);
        if (stretch) {
            sum += step;
            src = int(sum);
        } else {
            ++src;
        }
        // Past the end the last pixel is repeated. With P = 0 this gives -1, for which CopyPixel
        // writes zeros.
        if (src > P - 1) src = P - 1;
    }
}

void RepeatPixels1Bit(uint8_t* out, const uint8_t* raw, int P, int W, uint8_t* work0, uint8_t* work1,
                      size_t workSize) {
    const int outBytes = W / 8;
    if (outBytes <= 0) return;
    memset(out, 0, size_t(outBytes));
    int n = (P / 8) * 8;
    if (n > int(workSize)) n = int(workSize);
    const int w = W > int(workSize) ? int(workSize) : W;
    if (n <= 0 || w <= 0) return;
    memset(work0, 0, size_t(n));
    Expand(work0, raw, n);
    memset(work1, 0, size_t(w));
    // n > 0 already means P is at least 8, so the division is defined.
    const float rep = float(W) / float(P);
    int start = 0;
    float acc = 0.0f;  // (j - 1) * rep, accumulated
    for (int j = 0; j < n && start < w; ++j) {
        int width;
        if (j < 2) {
            width = int(rep);
        } else {
            // Differences of the truncated running sum keep rounding from piling up: rep = 2.5
            // gives widths 2, 2, 3, 2, 3.
            width = int(acc + rep) - int(acc);
        }
        if (j >= 1) acc += rep;
        if (work0[j])
            for (int x = start; x < start + width && x < w; ++x) work1[x] = 1;
        start += width;
    }
    Pack(out, outBytes, work1, w);
}

bool KeepsLines(const ScaleInput& in) {
    // This must stay in step with the copying branch of ScaleLine: when it holds, ReadData may
    // have raw lines read straight into the host's buffer and skips ScaleLine.
    return in.s < 2400 && in.ry == in.s && LineBytes(in.W, in.bytesPerPixel) == LineBytes(in.P, in.bytesPerPixel);
}

void ScaleLine(uint8_t* out, const uint8_t* raw, const ScaleInput& in, uint8_t* work0, uint8_t* work1,
               size_t workSize) {
    const int B = in.bytesPerPixel;
    if (in.s < 2400) {
        if (in.ry == in.s) {
            const uint64_t O = LineBytes(in.W, B), L = LineBytes(in.P, B);
            const uint64_t n = O < L ? O : L;
            memcpy(out, raw, size_t(n));
            // Output beyond the raw line is blank instead of keeping old buffer contents.
            if (O > n) memset(out + n, 0, size_t(O - n));
        } else if (B != 0) {
            DropColumns(out, raw, in.P, in.W, B, in.period);
        } else {
            DropColumns1Bit(out, raw, in.P, in.W, in.period, work0, workSize);
        }
    } else if (B != 0) {
        RepeatPixels(out, raw, in.P, in.W, B, in.ry, in.s);
    } else {
        RepeatPixels1Bit(out, raw, in.P, in.W, work0, work1, workSize);
    }
}

}  // namespace linescale
