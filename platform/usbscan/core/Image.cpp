/*
 * Fills clipped rectangles in an RGB raster and decodes 24-bit BMP data into one. LoadBmp24 reads
 * the whole file into memory and hands it to DecodeBmp24, which checks the header and the size of
 * the pixel data before it resizes the output, so a rejected file leaves the raster as it was.
 */
#include "Image.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace usbsim {

void RgbImage::Fill(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint8_t* p = At(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
}

// The top byte is widened to unsigned first, as shifting a value of 128 or more by 24 would
// overflow int.
static uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
static uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool DecodeBmp24(const uint8_t* d, size_t size, RgbImage& out, std::string& error) {
    if (size < 54 || d[0] != 'B' || d[1] != 'M') {
        error = "not a BMP file";
        return false;
    }
    uint32_t dataOff = U32(d + 10);
    uint32_t hdr = U32(d + 14);
    if (hdr < 40) {
        error = "unsupported BMP header";
        return false;
    }
    int32_t w = int32_t(U32(d + 18));
    int32_t h = int32_t(U32(d + 22));
    uint16_t bpp = U16(d + 28);
    uint32_t comp = U32(d + 30);
    if (bpp != 24 || comp != 0) {
        error = "only uncompressed 24-bit BMP files are supported";
        return false;
    }
    bool topDown = h < 0;
    // Widened before the negation, because the lowest 32-bit height has no positive counterpart in
    // 32 bits.
    int64_t hh = topDown ? -int64_t(h) : h;
    if (w <= 0 || hh <= 0 || w > 40000 || hh > 40000) {
        error = "bad BMP size";
        return false;
    }
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and a stride of 16.
    uint64_t stride = (uint64_t(w) * 3 + 3) & ~uint64_t(3);
    // The offset is tested first so that the subtraction cannot wrap.
    if (dataOff > size || stride * hh > size - dataOff) {
        error = "BMP file is truncated";
        return false;
    }
    out.Resize(w, int(hh));
    for (int64_t y = 0; y < hh; ++y) {
        const uint8_t* row = d + dataOff + stride * (topDown ? y : hh - 1 - y);
        uint8_t* o = out.At(0, int(y));
        for (int32_t x = 0; x < w; ++x) {
            // BMP stores blue, green, red; the raster wants red first.
            o[3 * x] = row[3 * x + 2];
            o[3 * x + 1] = row[3 * x + 1];
            o[3 * x + 2] = row[3 * x];
        }
    }
    return true;
}

bool LoadBmp24(const std::string& path, RgbImage& out, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!DecodeBmp24(data.data(), data.size(), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace usbsim
