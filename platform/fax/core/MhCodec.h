// Modified Huffman (T.4 one-dimensional) coding of bilevel rows, first bit in the LSB of each byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fxl {

// Appends bits LSB first into bytes.
class BitWriter {
public:
    void Put(uint32_t code, int length);  // code's most significant of `length` bits goes first
    void PadTo8() { while (m_bits % 8) Put(0, 1); }
    // Zero fill so that a following 12-bit EOL ends on a byte boundary.
    void FillBeforeEol() { while ((m_bits + 12) % 8) Put(0, 1); }
    void Eol() { Put(1, 12); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    size_t BitCount() const { return m_bits; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_bits = 0;
};

// One row given as one byte per pixel (nonzero = black), width pixels. Writes the runs only.
void EncodeMhRow(BitWriter& out, const uint8_t* pixels, size_t width);

// Writes one run of `length` pixels of the colour (make-up codes and the terminating code).
void EncodeMhRun(BitWriter& out, bool black, uint32_t length);

}  // namespace fxl
