/*
 * Reads a BMP held in memory and answers pixel colours straight from its bytes. The constructor
 * takes the headers and palette apart once and sets m_valid last, so an early return leaves an
 * invalid image for which At gives 0. Nothing is decoded ahead; At works out the byte position on
 * each call.
 */
#include "ScanBitmap.h"

#include <fstream>
#include <iterator>

namespace z58win {

namespace {
// Little-endian: the bytes 54, 0, 0, 0 give 54. The caller makes sure that at + 3 is inside the
// buffer.
uint32_t U32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
}  // namespace

ScanBitmap::ScanBitmap(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) {
    // 54 is the 14-byte file header plus the 40-byte info header, which covers the fixed offsets
    // read below.
    if (m_bytes.size() < 54 || m_bytes[0] != 'B' || m_bytes[1] != 'M') return;
    m_offset = U32(m_bytes, 10);
    const uint32_t header = U32(m_bytes, 14);
    m_width = static_cast<int32_t>(U32(m_bytes, 18));
    const int32_t h = static_cast<int32_t>(U32(m_bytes, 22));
    m_topDown = h < 0;
    m_height = h < 0 ? -h : h;
    m_bits = m_bytes[28] | m_bytes[29] << 8;
    if (m_bits == 1 || m_bits == 8) {
        uint32_t colours = U32(m_bytes, 46);
        // Zero stands for a full palette: 2 entries at 1 bit, 256 at 8 bits.
        if (colours == 0) colours = 1u << m_bits;
        for (uint32_t i = 0; i < colours; ++i) {
            const size_t at = 14 + header + 4 * i;
            if (at + 3 >= m_bytes.size()) return;
            m_palette.push_back(RGB(m_bytes[at + 2], m_bytes[at + 1], m_bytes[at]));
        }
    }
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 15 bytes and take 16.
    const size_t stride = (static_cast<size_t>(m_width) * m_bits + 31) / 32 * 4;
    m_valid = (m_bits == 1 || m_bits == 8 || m_bits == 24) && m_width > 0 &&
              m_offset + stride * static_cast<size_t>(m_height) <= m_bytes.size();
}

ScanBitmap ScanBitmap::FromFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return ScanBitmap(std::vector<unsigned char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()));
}

COLORREF ScanBitmap::At(int x, int y) const {
    if (!m_valid || x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    const size_t stride = (static_cast<size_t>(m_width) * m_bits + 31) / 32 * 4;
    // In a bottom-up file of height 100, y = 0 is stored row 99.
    const size_t row = m_offset + stride * static_cast<size_t>(m_topDown ? y : m_height - 1 - y);
    if (m_bits == 24) {
        const size_t at = row + static_cast<size_t>(x) * 3;
        return RGB(m_bytes[at + 2], m_bytes[at + 1], m_bytes[at]);
    }
    // At 1 bit the leftmost pixel is the highest bit: x = 10 is bit 5 of the row's byte 1.
    const unsigned index = m_bits == 8 ? m_bytes[row + x] : (m_bytes[row + x / 8] >> (7 - x % 8)) & 1;
    return index < m_palette.size() ? m_palette[index] : 0;
}

}  // namespace z58win
