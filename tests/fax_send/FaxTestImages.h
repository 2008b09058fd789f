// Test fixtures of the fax tests: BMP files written from a pixel function, the page a fax
// conversion should give, and decoding through libtiff's tools (native build only).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace faxtest {

using PixelFn = std::function<bool(uint32_t x, uint32_t y)>;  // true = black

struct Bitmap {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> black;  // one byte per pixel, top row first
    bool operator==(const Bitmap&) const = default;
};

// A BMP of the given depth (1, 4, 8, 24, 32); palette depths use an inverted palette (index 0
// black) for 1 bit and a grey ramp otherwise; topDown writes a negative height.
std::vector<uint8_t> MakeBmp(uint32_t w, uint32_t h, int bpp, bool topDown, const PixelFn& black);

// The expected fax page, computed independently of the converter.
Bitmap ExpectedPage(uint32_t w, uint32_t h, const PixelFn& black, uint32_t faxWidth, bool center, bool halve);

std::string TempDir();
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);
// Runs a shell command; returns its exit status.
int Run(const std::string& cmd);

// Decodes a TIFF file (through tiffcp -c none and a PBM conversion). Empty bitmap on failure.
Bitmap DecodeTiff(const std::string& tiff);
// Decodes raw MH page data as a modem captured it (fax2tiff), then as DecodeTiff.
Bitmap DecodeG3(const std::string& g3, uint32_t width, bool high, std::string* fax2tiffOutput = nullptr);

// The page as decoded from wire data: the expected rows, then at most the five rows that the
// decoder makes of the end-of-page EOLs, all white; and no bad rows reported.
bool SameWirePage(const Bitmap& expected, const Bitmap& decoded, const std::string& fax2tiffOutput);

}  // namespace faxtest
