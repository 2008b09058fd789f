/*
 * Produces BMP data along two separate paths. BmpWriter is used in the order Open, PutStrip as
 * often as needed, Finish: each strip is converted row by row and written at its computed offset,
 * and the header is written once at the start and again with the final height. When the height is
 * unknown the rows go down in arrival order and are reversed inside the file at the end. The DIB
 * functions write no file; they check a bitmap in memory and work out the file header that belongs
 * in front of it.
 */
#include "BmpFile.h"

#include <cstdio>
#include <cstring>

namespace {

void Put16(uint8_t* v, uint32_t x) { v[0] = uint8_t(x), v[1] = uint8_t(x >> 8); }
// Bytes are stored one at a time, low byte first, so neither the machine's byte order nor the
// alignment of the target matters.
void Put32(uint8_t* v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[i] = uint8_t(x >> (8 * i));
}
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The file's size field is 32 bits.
constexpr uint64_t kMaxFileBytes = 0xFFFFFFFFull;

// Files may reach 4 GB, beyond what the 32-bit long of plain fseek on Windows can address.
int Seek(FILE* f, uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(f, int64_t(offset), SEEK_SET);
#else
    return fseeko(f, off_t(offset), SEEK_SET);
#endif
}

// One row of the raster as the BMP stores it.
void ConvertRow(int bits, uint32_t width, size_t rowBytes, const uint8_t* src, uint8_t* dst) {
    switch (bits) {
        case 1: std::memcpy(dst, src, rowBytes); break;
        case 8: std::memcpy(dst, src, width); break;
        case 16:
            // Samples arrive low byte first, so the high byte is the second one: AB 12 is written
            // as 12.
            for (uint32_t x = 0; x < width; ++x) dst[x] = src[2 * x + 1];
            break;
        case 24:
            for (uint32_t x = 0; x < width; ++x)
                dst[3 * x] = src[3 * x + 2], dst[3 * x + 1] = src[3 * x + 1], dst[3 * x + 2] = src[3 * x];
            break;
        default:  // 48
            // Red, green and blue take two bytes each; their high bytes at 1, 3 and 5 are stored
            // in reverse order, blue first.
            for (uint32_t x = 0; x < width; ++x)
                dst[3 * x] = src[6 * x + 5], dst[3 * x + 1] = src[6 * x + 3], dst[3 * x + 2] = src[6 * x + 1];
            break;
    }
}

}  // namespace

BmpWriter::~BmpWriter() {
    // A file that was not finished (a failed or cancelled transfer) is not left behind.
    if (!m_file) return;
    // Windows refuses to delete a file that is still open, so the close comes first.
    fclose(m_file);
    std::remove(m_path.c_str());
}

bool BmpWriter::Open(const std::string& path, uint32_t width, uint32_t height, int bits, double dpi,
                     std::string& error) {
    if (bits != 1 && bits != 8 && bits != 16 && bits != 24 && bits != 48)
        return error = std::to_string(bits) + " bits per pixel have no BMP form", false;
    if (width == 0) return error = "the image has no width", false;
    m_bits = bits;
    m_outBits = bits == 1 ? 1 : bits <= 16 ? 8 : 24;
    m_palette = bits == 1 ? 2 : bits <= 16 ? 256 : 0;
    // The two headers take 54 bytes and each palette entry 4, so pixels begin at 62 for 1 bit,
    // 1078 for grey and 54 for colour.
    m_offBits = 14 + 40 + m_palette * 4;
    m_width = width;
    m_height = height;
    m_heightKnown = height > 0;
    // Rows are padded to whole 4-byte groups: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 =
    // 4 groups, 16 bytes.
    m_stride = (uint64_t(width) * uint64_t(m_outBits) + 31) / 32 * 4;
    m_ppm = uint32_t(dpi * 39.3701 + 0.5);
    // With height 0 this checks next to nothing; PutStrip repeats the test as the image grows.
    if (m_offBits + m_stride * height > kMaxFileBytes) return error = "the image is too large for a BMP file", false;
    if (bits == 16 || bits == 48) m_note = "16-bit samples written as 8-bit";
    // ConvertRow fills only the pixel bytes, so the padding at the row's end keeps the zeros set
    // here.
    m_row.assign(size_t(m_stride), 0);
    m_path = path;
    // The plus allows reading, which TurnRowsRound and Finish need; an existing file is emptied.
    m_file = fopen(path.c_str(), "w+b");
    if (!m_file) return error = "cannot write " + path, false;
    return WriteHeader(error);
}

// Runs from Open and again from Finish, when m_height is final. The positive height marks the rows
// as bottom-up, and fields not set here stay zero, among them the compression.
bool BmpWriter::WriteHeader(std::string& error) {
    std::vector<uint8_t> h(m_offBits, 0);
    const uint64_t image = m_stride * m_height;
    h[0] = 'B', h[1] = 'M';
    Put32(&h[2], uint32_t(m_offBits + image));
    Put32(&h[10], m_offBits);
    Put32(&h[14], 40);
    Put32(&h[18], m_width);
    Put32(&h[22], m_height);
    Put16(&h[26], 1);
    Put16(&h[28], uint32_t(m_outBits));
    Put32(&h[34], uint32_t(image));
    Put32(&h[38], m_ppm);
    Put32(&h[42], m_ppm);
    Put32(&h[46], m_palette);
    for (uint32_t i = 0; i < m_palette; ++i) {
        // For 1 bit, entry 0 is black and entry 1 white, which matches the strips; otherwise entry
        // i is grey level i.
        const uint8_t v = uint8_t(m_bits == 1 ? (i ? 255 : 0) : i);
        h[54 + 4 * i] = h[55 + 4 * i] = h[56 + 4 * i] = v;
    }
    return WriteAt(0, h.data(), h.size(), error);
}

// Seeks before each write, as ReadAt does before each read; C requires a repositioning between the
// two on one stream.
bool BmpWriter::WriteAt(uint64_t offset, const void* data, size_t bytes, std::string& error) {
    if (!m_file || Seek(m_file, offset) != 0 || fwrite(data, 1, bytes, m_file) != bytes)
        return error = "cannot write " + m_path + " (disk full?)", false;
    return true;
}

bool BmpWriter::ReadAt(uint64_t offset, void* data, size_t bytes) {
    return m_file && Seek(m_file, offset) == 0 && fread(data, 1, bytes, m_file) == bytes;
}

// With a known height of 10, row 0 lies nine strides into the pixels and row 9 at their start.
// With an unknown height row y lies y strides in, until TurnRowsRound.
uint64_t BmpWriter::RowOffset(uint32_t y) const {
    return m_offBits + m_stride * (m_heightKnown ? uint64_t(m_height - 1 - y) : uint64_t(y));
}

bool BmpWriter::PutStrip(uint32_t y0, uint32_t rowCount, uint32_t bytesPerRow, const uint8_t* data, size_t dataBytes,
                         std::string& error) {
    const size_t rb = RowBytes();
    // Summed in 64 bits, so a large y0 cannot wrap round and pass the range check.
    const uint64_t end = uint64_t(y0) + rowCount;
    if ((m_heightKnown && end > m_height) || uint64_t(rowCount) * bytesPerRow > dataBytes || bytesPerRow < rb)
        return error = "it does not fit the image", false;
    if (!m_heightKnown && end > m_height) {
        if (m_offBits + m_stride * end > kMaxFileBytes) return error = "the image is too large for a BMP file", false;
        // The cast loses nothing: a stride is at least 4 bytes, so the size limit above keeps the
        // row count below 2^30.
        m_height = uint32_t(end);
    }
    for (uint32_t r = 0; r < rowCount; ++r) {
        ConvertRow(m_bits, m_width, rb, data + size_t(r) * bytesPerRow, m_row.data());
        if (!WriteAt(RowOffset(y0 + r), m_row.data(), m_row.size(), error)) return false;
    }
    return true;
}

// Swaps the outermost rows and works inwards, holding two rows in memory. Of five rows, 0 and 4
// change places, then 1 and 3, and row 2 stays.
bool BmpWriter::TurnRowsRound(std::string& error) {
    m_other.assign(m_row.size(), 0);
    for (uint32_t top = 0, bottom = m_height ? m_height - 1 : 0; top < bottom; ++top, --bottom) {
        const uint64_t a = m_offBits + m_stride * top, b = m_offBits + m_stride * bottom;
        if (!ReadAt(a, m_row.data(), m_row.size()) || !ReadAt(b, m_other.data(), m_other.size()))
            return error = "cannot read back " + m_path, false;
        if (!WriteAt(a, m_other.data(), m_other.size(), error) || !WriteAt(b, m_row.data(), m_row.size(), error))
            return false;
    }
    return true;
}

bool BmpWriter::Finish(std::string& error) {
    if (!m_file) return error = "nothing to finish", false;
    // Returns with the file still open, so the destructor removes it.
    if (m_height == 0) return error = "no rows came", false;
    bool ok = (m_heightKnown || TurnRowsRound(error)) && WriteHeader(error);
    m_heightKnown = true;
    // A row that never came stays zero: the file is made whole.
    const uint64_t size = m_offBits + m_stride * m_height;
    // The file is too short if its last row never came, for instance the top row of a bottom-up
    // image. Reading the final byte shows this, and writing one byte there extends the file to
    // full length.
    if (ok && Seek(m_file, size - 1) == 0) {
        int c = fgetc(m_file);
        if (c == EOF) ok = WriteAt(size - 1, "", 1, error);
    }
    // fclose flushes what is still buffered, so a full disk may show only here. An earlier error
    // message is kept.
    if (fclose(m_file) != 0 && ok) ok = (error = "cannot write " + m_path + " (disk full?)", false);
    m_file = nullptr;
    return ok;
}

// The size is checked before any field is read, and headers longer than 40 bytes are accepted. A
// negative height means top-down rows; INT32_MIN is refused because its positive counterpart does
// not fit 32 bits.
bool DibGeometry(const uint8_t* dib, size_t size, int32_t& width, int32_t& height, int& bits) {
    if (!dib || size < 40) return false;
    const uint32_t headerSize = Get32(dib);
    if (headerSize < 40 || headerSize > size) return false;
    width = int32_t(Get32(dib + 4));
    height = int32_t(Get32(dib + 8));
    bits = Get16(dib + 14);
    return width > 0 && height != 0 && height != INT32_MIN;
}

bool BmpHeaderForDib(const uint8_t* dib, size_t size, uint8_t header[14], uint64_t& dibBytes, std::string& error) {
    int32_t width, height;
    int bits;
    if (!DibGeometry(dib, size, width, height, bits)) return error = "the bitmap header is not usable", false;
    const uint32_t headerSize = Get32(dib);
    const uint32_t compression = Get32(dib + 16);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return error = "the bitmap has " + std::to_string(bits) + " bits per pixel", false;
    if (compression != 0 && compression != 3) return error = "the bitmap is compressed", false;
    // Compression 3 means colour masks: three 4-byte values follow a 40-byte header, while longer
    // headers contain them.
    const uint64_t masks = (compression == 3 && headerSize == 40) ? 12 : 0;
    uint64_t colours = Get32(dib + 32);
    // Zero stands for the full palette, 256 entries at 8 bits.
    if (colours == 0 && bits <= 8) colours = 1u << bits;
    if (colours > 256) return error = "the bitmap's palette is too large", false;
    const uint64_t rows = uint64_t(height < 0 ? -int64_t(height) : height);
    const uint64_t stride = (uint64_t(width) * uint64_t(bits) + 31) / 32 * 4;
    const uint64_t pixelsAt = headerSize + masks + colours * 4;
    // An 8-bit bitmap of 100 x 50 with a 40-byte header has its pixels at 40 + 1024 = 1064 and a
    // total of 6064 bytes; the file header then says 6078 and 1078. The 64-bit product cannot
    // overflow, as the stride stays below 2^33 and the rows below 2^31.
    const uint64_t total = pixelsAt + stride * rows;
    if (total > size) return error = "the bitmap is larger than its memory block", false;
    if (total + 14 > kMaxFileBytes) return error = "the bitmap is too large for a BMP file", false;
    std::memset(header, 0, 14);
    header[0] = 'B', header[1] = 'M';
    Put32(header + 2, uint32_t(14 + total));
    Put32(header + 10, uint32_t(14 + pixelsAt));
    dibBytes = total;
    return true;
}
