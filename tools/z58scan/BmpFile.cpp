#include "BmpFile.h"

#include <cstring>

namespace {

void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = uint8_t(x), v[at + 1] = uint8_t(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint64_t kMaxBytes = 1ull << 31;

}  // namespace

bool Raster::PutStrip(uint32_t y0, uint32_t rowCount, uint32_t bytesPerRow, const uint8_t* data, size_t dataBytes) {
    const size_t rb = RowBytes();
    if (uint64_t(y0) + rowCount > height || uint64_t(rowCount) * bytesPerRow > dataBytes || bytesPerRow < rb)
        return false;
    for (uint32_t r = 0; r < rowCount; ++r)
        std::memcpy(rows.data() + size_t(y0 + r) * rb, data + size_t(r) * bytesPerRow, rb);
    return true;
}

std::vector<uint8_t> BmpFromRaster(const Raster& r, double dpi, std::string& note) {
    const bool grey = r.bitsPerPixel == 8 || r.bitsPerPixel == 16;
    const bool bw = r.bitsPerPixel == 1;
    const int outBits = bw ? 1 : grey ? 8 : 24;
    const uint32_t palette = bw ? 2 : grey ? 256 : 0;
    const uint64_t stride = (uint64_t(r.width) * outBits + 31) / 32 * 4;
    const uint64_t image = stride * r.height;
    const uint32_t offBits = 14 + 40 + palette * 4;
    if (r.bitsPerPixel == 16 || r.bitsPerPixel == 48) note = "16-bit samples written as 8-bit";
    if (image + offBits > kMaxBytes || r.rows.size() < r.RowBytes() * size_t(r.height)) return {};
    std::vector<uint8_t> f(offBits + size_t(image), 0);
    f[0] = 'B', f[1] = 'M';
    Put32(f, 2, uint32_t(f.size()));
    Put32(f, 10, offBits);
    Put32(f, 14, 40);
    Put32(f, 18, r.width);
    Put32(f, 22, r.height);
    Put16(f, 26, 1);
    Put16(f, 28, uint32_t(outBits));
    Put32(f, 34, uint32_t(image));
    const uint32_t ppm = uint32_t(dpi * 39.3701 + 0.5);
    Put32(f, 38, ppm);
    Put32(f, 42, ppm);
    Put32(f, 46, palette);
    for (uint32_t i = 0; i < palette; ++i) {
        uint8_t v = uint8_t(bw ? (i ? 255 : 0) : i);
        f[54 + 4 * i] = f[55 + 4 * i] = f[56 + 4 * i] = v;
    }
    const size_t rb = r.RowBytes();
    for (uint32_t y = 0; y < r.height; ++y) {
        const uint8_t* src = r.rows.data() + size_t(y) * rb;
        uint8_t* dst = f.data() + offBits + size_t(r.height - 1 - y) * size_t(stride);
        switch (r.bitsPerPixel) {
            case 1: std::memcpy(dst, src, rb); break;
            case 8: std::memcpy(dst, src, r.width); break;
            case 16:
                for (uint32_t x = 0; x < r.width; ++x) dst[x] = src[2 * x + 1];
                break;
            case 24:
                for (uint32_t x = 0; x < r.width; ++x)
                    dst[3 * x] = src[3 * x + 2], dst[3 * x + 1] = src[3 * x + 1], dst[3 * x + 2] = src[3 * x];
                break;
            case 48:
                for (uint32_t x = 0; x < r.width; ++x)
                    dst[3 * x] = src[6 * x + 5], dst[3 * x + 1] = src[6 * x + 3], dst[3 * x + 2] = src[6 * x + 1];
                break;
            default: return {};
        }
    }
    return f;
}

bool DibGeometry(const uint8_t* dib, size_t size, int32_t& width, int32_t& height, int& bits) {
    if (!dib || size < 40) return false;
    const uint32_t headerSize = Get32(dib);
    if (headerSize < 40 || headerSize > size) return false;
    width = int32_t(Get32(dib + 4));
    height = int32_t(Get32(dib + 8));
    bits = Get16(dib + 14);
    return width > 0 && height != 0 && height != INT32_MIN;
}

bool BmpFromDib(const uint8_t* dib, size_t size, std::vector<uint8_t>& out, std::string& error) {
    int32_t width, height;
    int bits;
    if (!DibGeometry(dib, size, width, height, bits)) return error = "the bitmap header is not usable", false;
    const uint32_t headerSize = Get32(dib);
    const uint32_t compression = Get32(dib + 16);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return error = "the bitmap has " + std::to_string(bits) + " bits per pixel", false;
    if (compression != 0 && compression != 3) return error = "the bitmap is compressed", false;
    const uint64_t masks = (compression == 3 && headerSize == 40) ? 12 : 0;
    uint64_t colours = Get32(dib + 32);
    if (colours == 0 && bits <= 8) colours = 1u << bits;
    if (colours > 256) return error = "the bitmap's palette is too large", false;
    const uint64_t rows = uint64_t(height < 0 ? -int64_t(height) : height);
    const uint64_t stride = (uint64_t(width) * uint64_t(bits) + 31) / 32 * 4;
    const uint64_t pixelsAt = headerSize + masks + colours * 4;
    const uint64_t total = pixelsAt + stride * rows;
    if (total > size) return error = "the bitmap is larger than its memory block", false;
    if (total + 14 > kMaxBytes) return error = "the bitmap is too large for a BMP file", false;
    out.assign(14 + size_t(total), 0);
    out[0] = 'B', out[1] = 'M';
    Put32(out, 2, uint32_t(out.size()));
    Put32(out, 10, uint32_t(14 + pixelsAt));
    std::memcpy(out.data() + 14, dib, size_t(total));
    return true;
}
