// An 8-bit RGB raster (top row first, R G B per pixel) and the small 24-bit BMP reader for
// scenario documents.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace usbsim {

struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> px;  // width * height * 3
    void Resize(int w, int h, uint8_t fill = 255) {
        width = w;
        height = h;
        px.assign(size_t(w) * h * 3, fill);
    }
    uint8_t* At(int x, int y) { return &px[(size_t(y) * width + x) * 3]; }
    const uint8_t* At(int x, int y) const { return &px[(size_t(y) * width + x) * 3]; }
    void Fill(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b);
};

// Reads an uncompressed 24-bit BMP (bottom-up or top-down). False with a message on anything else.
bool LoadBmp24(const std::string& path, RgbImage& out, std::string& error);
bool DecodeBmp24(const uint8_t* data, size_t size, RgbImage& out, std::string& error);

}  // namespace usbsim
