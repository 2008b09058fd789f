// A BMP file the host wrote, read back: its size, depth and the colour of any pixel (1-, 8- and
// 24-bit files, bottom-up or top-down, with their palettes).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace z58win {

class ScanBitmap {
public:
    explicit ScanBitmap(std::vector<unsigned char> bytes);
    static ScanBitmap FromFile(const std::string& path);

    bool Valid() const { return m_valid; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Bits() const { return m_bits; }
    // The pixel at (x, y) from the top-left; black outside the image.
    COLORREF At(int x, int y) const;

private:
    std::vector<unsigned char> m_bytes;
    bool m_valid = false;
    bool m_topDown = false;
    int m_width = 0, m_height = 0, m_bits = 0;
    uint32_t m_offset = 0;
    std::vector<COLORREF> m_palette;
};

}  // namespace z58win
