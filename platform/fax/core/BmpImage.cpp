/*
 * Turns an uncompressed BMP held in memory into one byte per pixel, 1 for black, top row first.
 * Header fields, size limits and the extent of the pixel data are checked before anything is
 * written to the output image, so a failed decode leaves it untouched. Palette images are first
 * reduced to one black flag per index, so the pixel loop only looks flags up, while 24 and 32 bit
 * pixels are judged one by one.
 */
#include "BmpImage.h"

#include <cstring>

namespace fxl {

namespace {

uint32_t U16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

bool IsBlack(uint8_t r, uint8_t g, uint8_t b) { return (299u * r + 587u * g + 114u * b) / 1000u < 128u; }

}  // namespace

bool DecodeBmp(const std::vector<uint8_t>& file, BilevelImage& out, std::string& error) {
    const size_t size = file.size();
    const uint8_t* d = file.data();
    // These 54 bytes cover the header fields read below, the last being clrUsed at offset 46, so
    // those reads need no further bounds checks.
    if (size < 14 + 40 || d[0] != 'B' || d[1] != 'M') {
        error = "not a BMP file";
        return false;
    }
    const uint32_t offBits = U32(d + 10);
    const uint32_t infoSize = U32(d + 14);
    if (infoSize != 40 && infoSize != 108 && infoSize != 124) {
        error = "unsupported BMP header";
        return false;
    }
    if (14ull + infoSize > size) {
        error = "truncated BMP header";
        return false;
    }
    const int32_t w = static_cast<int32_t>(U32(d + 18));
    const int32_t h = static_cast<int32_t>(U32(d + 22));
    const uint32_t planes = U16(d + 26);
    const uint32_t bpp = U16(d + 28);
    const uint32_t compression = U32(d + 30);
    uint32_t clrUsed = U32(d + 46);
    if (planes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)) {
        error = "unsupported BMP pixel format";
        return false;
    }
    if (compression != 0) {
        error = "unsupported BMP compression";
        return false;
    }
    if (w <= 0 || h == 0 || h == INT32_MIN) {
        error = "bad BMP size";
        return false;
    }
    const uint32_t width = static_cast<uint32_t>(w);
    const uint32_t height = static_cast<uint32_t>(h < 0 ? -static_cast<int64_t>(h) : h);
    if (width > kMaxBmpWidth || height > kMaxBmpHeight || uint64_t{width} * height > kMaxBmpPixels) {
        error = "The page is too large: " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels (at most " + std::to_string(kMaxBmpWidth) + " x " + std::to_string(kMaxBmpHeight) + ", " +
                std::to_string(kMaxBmpPixels / 1000000) + " million pixels)";
        return false;
    }
    // Rows are padded to 4 bytes: 10 pixels at 1 bpp give (10 + 31) / 32 * 4 = 4 bytes, 5 pixels
    // at 24 bpp give 16. The 64-bit arithmetic keeps the size check below from wrapping.
    const uint64_t stride = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
    if (static_cast<uint64_t>(offBits) + stride * height > size) {
        error = "truncated BMP pixel data";
        return false;
    }

    // Palette: black flag per index.
    std::vector<uint8_t> paletteBlack;
    if (bpp <= 8) {
        const uint32_t maxEntries = 1u << bpp;
        if (clrUsed == 0 || clrUsed > maxEntries) clrUsed = maxEntries;
        const uint64_t palStart = 14ull + infoSize;
        // Only whole entries between the header and the pixel data count as palette. Flags beyond
        // them keep the 0 assigned below, and the table has 2^bpp flags, so an index taken from
        // the pixels cannot run past it.
        const uint64_t avail = palStart < offBits ? (offBits - palStart) / 4 : 0;
        if (clrUsed > avail) clrUsed = static_cast<uint32_t>(avail);
        paletteBlack.assign(maxEntries, 0);
        for (uint32_t i = 0; i < clrUsed; ++i) {
            const uint8_t* q = d + palStart + 4ull * i;
            paletteBlack[i] = IsBlack(q[2], q[1], q[0]);
        }
    }

    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<size_t>(width) * height, 0);
    const bool bottomUp = h > 0;
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* src = d + offBits + stride * row;
        const uint32_t y = bottomUp ? height - 1 - row : row;
        uint8_t* dst = &out.pixels[static_cast<size_t>(y) * width];
        for (uint32_t x = 0; x < width; ++x) {
            switch (bpp) {
            // The leftmost pixel sits in the highest bits: at 1 bpp x = 10 reads bit 5 of byte 1,
            // at 4 bpp an even x reads the high nibble.
            case 1: dst[x] = paletteBlack[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: dst[x] = paletteBlack[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
            case 8: dst[x] = paletteBlack[src[x]]; break;
            case 24: dst[x] = IsBlack(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
            case 32: dst[x] = IsBlack(src[4 * x + 2], src[4 * x + 1], src[4 * x]); break;
            }
        }
    }
    return true;
}

}  // namespace fxl
