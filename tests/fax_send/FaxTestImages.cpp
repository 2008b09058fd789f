/*
 * Makes the input pages and the expected results for the fax tests from one pixel function.
 * MakeBmp turns the function into a BMP file, and ExpectedPage applies the fax page's placement
 * and row halving to the same function, independently of the program's conversion. ReadFile and
 * WriteFile move whole binary files.
 */
#include "FaxTestImages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "LittleEndian.h"

namespace faxtest {

using fxl::Put16;
using fxl::Put32;

std::vector<uint8_t> MakeBmp(uint32_t w, uint32_t h, int bpp, bool topDown, const PixelFn& black) {
    // BMP rows are padded to four bytes: 500 pixels at 1 bit need 63 bytes and take 64.
    const uint32_t stride = (w * bpp + 31) / 32 * 4;
    const uint32_t colours = bpp <= 8 ? (1u << bpp) : 0;
    const uint32_t off = 14 + 40 + 4 * colours;
    std::vector<uint8_t> f = {'B', 'M'};
    Put32(f, off + stride * h);
    Put32(f, 0);
    Put32(f, off);
    Put32(f, 40);
    Put32(f, w);
    // A negative height marks a BMP whose first stored row is the top one.
    Put32(f, topDown ? static_cast<uint32_t>(-static_cast<int32_t>(h)) : h);
    Put16(f, 1);
    Put16(f, bpp);
    for (int i = 0; i < 6; ++i) Put32(f, 0);
    // Palette: 1 bit inverted (0 black, 1 white); otherwise index i grey 255 * i / (n - 1).
    for (uint32_t i = 0; i < colours; ++i) {
        const uint8_t g = bpp == 1 ? (i ? 255 : 0) : static_cast<uint8_t>(255 * i / (colours - 1));
        f.insert(f.end(), {g, g, g, 0});
    }
    for (uint32_t row = 0; row < h; ++row) {
        const uint32_t y = topDown ? row : h - 1 - row;
        std::vector<uint8_t> line(stride, 0);
        for (uint32_t x = 0; x < w; ++x) {
            const bool b = black(x, y);
            switch (bpp) {
            case 1:
                // White sets the bit, since palette index 1 is white; black keeps the zero fill.
                if (!b) line[x / 8] |= 0x80 >> (x % 8);
                break;
            case 4: line[x / 2] |= (b ? 0x3 : 0xC) << (x % 2 ? 0 : 4); break;  // grey 51 / 204
            case 8: line[x] = b ? 100 : 130; break;                           // luminance 100 / 130
            case 24:
                line[3 * x] = b ? 255 : 0;  // blue, then green and red: (114*255+587*100+299*60)/1000 = 105
                line[3 * x + 1] = b ? 100 : 200;
                line[3 * x + 2] = b ? 60 : 200;
                break;
            // The nearest greys on either side of the middle, 127 and 128.
            case 32: line[4 * x] = line[4 * x + 1] = line[4 * x + 2] = b ? 127 : 128; break;
            }
        }
        f.insert(f.end(), line.begin(), line.end());
    }
    return f;
}

Bitmap ExpectedPage(uint32_t w, uint32_t h, const PixelFn& black, uint32_t faxWidth, bool center, bool halve) {
    Bitmap b;
    b.width = faxWidth;
    // An odd last row is kept: 5 rows become 3, taken from rows 0, 2 and 4.
    b.height = halve ? (h + 1) / 2 : h;
    b.black.assign(static_cast<size_t>(b.width) * b.height, 0);
    // A page wider than the fax loses its right part; a narrower one leaves white margins.
    const uint32_t used = w < faxWidth ? w : faxWidth;
    const uint32_t left = center ? (faxWidth - used) / 2 : 0;
    for (uint32_t y = 0; y < b.height; ++y)
        for (uint32_t x = 0; x < used; ++x) b.black[static_cast<size_t>(y) * faxWidth + left + x] = black(x, halve ? 2 * y : y);
    return b;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace faxtest
