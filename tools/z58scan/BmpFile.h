// BMP files as z58scan writes them: from a packed DIB the source hands over (native transfer) or
// from rows assembled from memory strips (TWAIN order: top row first, RGB, 1-bit rows with the
// leftmost pixel in the most significant bit and 0 = black). Window-free.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct Raster {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitsPerPixel = 24;  // 1, 8 or 16 (grey), 24 or 48 (RGB)
    std::vector<uint8_t> rows;  // height x RowBytes(), top row first

    size_t RowBytes() const { return (size_t(width) * size_t(bitsPerPixel) + 7) / 8; }
    // Copies one strip of rows (BytesPerRow each) to row y0; false when it does not fit.
    bool PutStrip(uint32_t y0, uint32_t rowCount, uint32_t bytesPerRow, const uint8_t* data, size_t dataBytes);
};

// A BMP of the raster: 16- and 48-bit samples are written as their high byte (BMP has no 16-bit
// grey or 48-bit form), which sets note. dpi goes into the header.
std::vector<uint8_t> BmpFromRaster(const Raster& r, double dpi, std::string& note);

// A BMP of a packed DIB (BITMAPINFOHEADER, optional masks and palette, pixels); false with a
// reason when the DIB is inconsistent with its size.
bool BmpFromDib(const uint8_t* dib, size_t size, std::vector<uint8_t>& out, std::string& error);

// Width, height and bits of a packed DIB; false when the header is unusable.
bool DibGeometry(const uint8_t* dib, size_t size, int32_t& width, int32_t& height, int& bits);
