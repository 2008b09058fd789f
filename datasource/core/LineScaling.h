// Per-line sample work of the scanner device's line readers: narrowing double-depth film lines and
// scaling a raw line horizontally to the requested resolution. Window-free; every function writes
// at most the output length it is given and reads at most the raw line it is given.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "TransferGeometry.h"

namespace linescale {

// Sample i := the high byte of 16-bit sample i (little-endian), for i < length / 2, in place.
void NarrowTo8Bits(uint8_t* line, size_t length);

// Below 2400 dpi, bytesPerPixel >= 1: keeps the first floor(c) pixels, drops one, then drops each
// pixel floor(k * c + 1) for k = 2, 3, ... (at most floor(P / c) drops) until W pixels are out.
// Pixels missing past the raw line are zero.
void DropColumns(uint8_t* out, const uint8_t* raw, int P, int W, int bytesPerPixel, float c);

// Below 2400 dpi, 1 bit per pixel: the source pixels floor(j * c + 1), j = 1 .. floor(P / c), are
// dropped; the rest are packed MSB first into floor(W / 8) bytes. work holds at least P bytes.
void DropColumns1Bit(uint8_t* out, const uint8_t* raw, int P, int W, float c, uint8_t* work, size_t workSize);

// From 2400 dpi, bytesPerPixel >= 1: each chosen source pixel is written k = floor(ry / 1200)
// times; the source advances by P / (W / k) (running single-precision sum) unless ry / k or ry
// equals the scanned resolution s, then by one pixel. Writes exactly W * bytesPerPixel bytes.
void RepeatPixels(uint8_t* out, const uint8_t* raw, int P, int W, int bytesPerPixel, int ry, int s);

// From 2400 dpi, 1 bit per pixel: source pixel j covers output runs of floor(rep) (j = 0, 1) or
// floor(j * rep) - floor((j - 1) * rep) pixels, rep = W / P; packed into floor(W / 8) bytes.
// work0 holds P bytes, work1 W bytes.
void RepeatPixels1Bit(uint8_t* out, const uint8_t* raw, int P, int W, uint8_t* work0, uint8_t* work1,
                      size_t workSize);

// The whole horizontal step of a line read: copy, drop or repeat as the resolutions ask.
// bytesPerPixel 0 means 1 bit per pixel. Writes exactly OutputBytes(W, bytesPerPixel) bytes.
struct ScaleInput {
    int P;               // scanned pixels per line
    int W;               // output pixels per line
    int bytesPerPixel;   // 0 for 1 bit per pixel
    int s;               // scanned resolution
    int ry;              // requested resolution
    float period;        // column-drop period
};
void ScaleLine(uint8_t* out, const uint8_t* raw, const ScaleInput& in, uint8_t* work0, uint8_t* work1,
               size_t workSize);
// Whether ScaleLine only copies the line as it is (same resolution, output as long as the line).
bool KeepsLines(const ScaleInput& in);

// Bytes of a line of n pixels: n * B, or n / 8 for 1 bit per pixel; 64-bit.
inline uint64_t LineBytes(int n, int bytesPerPixel) {
    if (n <= 0) return 0;
    return xfer::RowBytes(uint32_t(n), bytesPerPixel == 0 ? 1 : bytesPerPixel * 8);
}

}  // namespace linescale
