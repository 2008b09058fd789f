// BMP files as z58scan writes them, streamed to the file as the image comes: from the packed DIB
// the source hands over (native transfer), written after a file header straight from the source's
// block; or from memory strips (TWAIN order: top row first, RGB, 1-bit rows with the leftmost pixel
// in the most significant bit and 0 = black), each strip written to its place as it comes, so that
// no second copy of the image is ever held. The files are bottom-up BGR, with a grey or black and
// white palette. Window-free.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

// The 14-byte file header that makes a BMP of a packed DIB (BITMAPINFOHEADER, optional masks and
// palette, pixels), and how many of the block's bytes follow it; false with a reason when the DIB
// is inconsistent with its size.
bool BmpHeaderForDib(const uint8_t* dib, size_t size, uint8_t header[14], uint64_t& dibBytes, std::string& error);

// Width, height and bits of a packed DIB; false when the header is unusable.
bool DibGeometry(const uint8_t* dib, size_t size, int32_t& width, int32_t& height, int& bits);

class BmpWriter {
public:
    BmpWriter() = default;
    ~BmpWriter();
    BmpWriter(const BmpWriter&) = delete;
    BmpWriter& operator=(const BmpWriter&) = delete;

    // bits: 1, 8 or 16 (grey), 24 or 48 (RGB); 16- and 48-bit samples are written as their high
    // byte (BMP has no such form), which sets the note. height 0: not known, it grows with the
    // strips. dpi goes into the header.
    bool Open(const std::string& path, uint32_t width, uint32_t height, int bits, double dpi, std::string& error);
    // rowCount rows of bytesPerRow bytes (at least the image's row) from row y0.
    bool PutStrip(uint32_t y0, uint32_t rowCount, uint32_t bytesPerRow, const uint8_t* data, size_t dataBytes,
                  std::string& error);
    // Completes the file (its header with the final height); false when it cannot be written. A
    // writer destroyed before it finished removes its file.
    bool Finish(std::string& error);

    uint32_t Height() const { return m_height; }
    size_t RowBytes() const { return (size_t(m_width) * size_t(m_bits) + 7) / 8; }
    const std::string& Note() const { return m_note; }

private:
    bool WriteHeader(std::string& error);
    bool WriteAt(uint64_t offset, const void* data, size_t bytes, std::string& error);
    bool ReadAt(uint64_t offset, void* data, size_t bytes);
    uint64_t RowOffset(uint32_t y) const;
    // Rows of an image whose height was not known are written top-down; Finish turns them round.
    bool TurnRowsRound(std::string& error);

    FILE* m_file = nullptr;
    std::string m_path;
    uint32_t m_width = 0, m_height = 0;
    bool m_heightKnown = false;
    int m_bits = 24, m_outBits = 24;
    uint32_t m_palette = 0, m_offBits = 0;
    uint64_t m_stride = 0;
    uint32_t m_ppm = 0;
    std::vector<uint8_t> m_row, m_other;
    std::string m_note;
};
