// Reads an uncompressed BMP file into a bilevel image (one byte per pixel, 1 = black).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fxl {

struct BilevelImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // top row first, width * height bytes
    uint8_t At(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// What a conversion in a 32-bit process can hold: the file, one byte per pixel of the image and
// the laid-out page together stay well under half a gigabyte.
constexpr uint32_t kMaxBmpWidth = 20000;
constexpr uint32_t kMaxBmpHeight = 40000;
constexpr uint64_t kMaxBmpPixels = 100000000;
constexpr uint64_t kMaxBmpFileBytes = 256ull * 1024 * 1024;

// Black when the luminance (299 R + 587 G + 114 B) / 1000 is below 128; palette images use the
// palette colour of each index, an index beyond the palette counts as white.
// Returns false with a message for a file that is not a BMP this reader supports.
bool DecodeBmp(const std::vector<uint8_t>& file, BilevelImage& out, std::string& error);

}  // namespace fxl
