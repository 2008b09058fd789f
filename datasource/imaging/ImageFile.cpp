/*
 * Reads and writes uncompressed BMP and TIFF images, converting between the file layouts and the
 * pixel block of a CScanImage. That block holds the rows top first with no padding between them,
 * so packed 1- and 4-bit rows can begin in the middle of a byte, while file rows begin on byte
 * boundaries. The stream readers map the file, hand the bytes to the matching memory reader and
 * unmap on return; the memory readers check sizes and offsets before they create the image and
 * copy rows. The writers send a header first and the pixels after it, so the stream has to stand
 * at its start when they are called. Results are 0 for success and 1 for failure, and the TIFF
 * readers also leave a text in m_errorText.
 */
#include "ImageFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "PixelRows.h"

namespace {

uint16_t Get16le(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32le(const BYTE* p) {
    // Each byte is widened before the shift, because a byte of 0x80 or more shifted left by 24
    // would not fit a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// Bytes of bitmap rows written to the file at a time.
constexpr uint64_t kBmpPieceBytes = 256 * 1024;

void Put16(BYTE* p, uint32_t v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// Reads one pixel of a packed 1- or 4-bit block.
inline unsigned GetPacked(const BYTE* s, uint64_t n, int bits) {
    // Pixel 0 is the top bit of its byte, so n = 10 reads byte 1 and shifts by 5. With 4 bits, the
    // even pixel is the high nibble.
    if (bits == 1) return (s[n >> 3] >> (7 - (n & 7))) & 1;
    return (n & 1) ? (s[n >> 1] & 0x0F) : (s[n >> 1] >> 4);
}
// Changes one pixel and keeps its neighbours in the same byte, which may belong to an adjacent row
// of the block.
inline void SetPacked(BYTE* s, uint64_t n, int bits, unsigned v) {
    if (bits == 1) {
        const BYTE m = static_cast<BYTE>(0x80 >> (n & 7));
        s[n >> 3] = static_cast<BYTE>(v ? (s[n >> 3] | m) : (s[n >> 3] & ~m));
    } else {
        BYTE& b = s[n >> 1];
        b = static_cast<BYTE>((n & 1) ? ((b & 0xF0) | (v & 0x0F)) : ((b & 0x0F) | (v << 4)));
    }
}
// Copies `count` packed pixels from a byte-aligned row into the block at pixel `first`.
void UnpackRow(BYTE* dst, uint64_t first, const BYTE* row, uint64_t count, int bits) {
    const int perByte = 8 / bits;
    // When the row starts on a byte boundary of the block, whole bytes can be copied and just the
    // tail goes pixel by pixel. With 1-bit rows of 10 pixels, row 4 starts at pixel 40 and takes
    // this path, while row 1 starts at pixel 10 and needs the loop below.
    if (first % perByte == 0) {
        const uint64_t whole = count / perByte;
        std::memcpy(dst + first / perByte, row, static_cast<size_t>(whole));
        // The tail must not be copied as a byte: its spare bits in the block are the first pixels
        // of the next row, which a bottom-up BMP has already filled.
        for (uint64_t x = whole * perByte; x < count; ++x) SetPacked(dst, first + x, bits, GetPacked(row, x, bits));
        return;
    }
    for (uint64_t x = 0; x < count; ++x) SetPacked(dst, first + x, bits, GetPacked(row, x, bits));
}
// Copies `count` packed pixels from the block at pixel `first` into a zeroed byte-aligned row.
void PackRow(BYTE* row, const BYTE* src, uint64_t first, uint64_t count, int bits) {
    const int perByte = 8 / bits;
    if (first % perByte == 0) {
        const uint64_t whole = count / perByte;
        std::memcpy(row, src + first / perByte, static_cast<size_t>(whole));
        for (uint64_t x = whole * perByte; x < count; ++x) SetPacked(row, x, bits, GetPacked(src, first + x, bits));
        return;
    }
    for (uint64_t x = 0; x < count; ++x) SetPacked(row, x, bits, GetPacked(src, first + x, bits));
}

// Releases the mapping on each way out of a reader. It is declared before the null check, so Unmap
// also runs when Map has returned null.
struct MapGuard {
    IImageStream* file;
    ~MapGuard() { file->Unmap(); }
};

}  // namespace

// ---------------------------------------------------------------- BMP

int CImageFile::ReadBmp(IImageStream* file, CScanImage** image) {
    if (!file || !image) return 1;
    uint64_t size = 0;
    const BYTE* data = file->Map(size);
    MapGuard guard{file};
    if (!data) return 1;
    return ReadBmpMemory(data, size, image);
}

// On success the caller receives a new image in *image and owns it; on failure *image is left
// untouched. The minimum of 54 bytes covers the fixed header fields read below.
int CImageFile::ReadBmpMemory(const BYTE* d, uint64_t size, CScanImage** image) {
    if (!d || !image || size < 54 || d[0] != 'B' || d[1] != 'M') return 1;
    const uint64_t offBits = Get32le(d + 10);
    const uint32_t infoSize = Get32le(d + 14);
    const int32_t width = static_cast<int32_t>(Get32le(d + 18));
    const int32_t rawHeight = static_cast<int32_t>(Get32le(d + 22));
    const uint16_t bitCount = Get16le(d + 28);
    const uint32_t compression = Get32le(d + 30);
    const int32_t xRes = static_cast<int32_t>(Get32le(d + 38));
    const int32_t yRes = static_cast<int32_t>(Get32le(d + 42));
    const uint32_t clrUsed = Get32le(d + 46);
    // A larger info header is accepted, since the colour table is located from infoSize and not
    // from a fixed offset. Compression 0 means plain rows.
    if (infoSize < 40 || 14ull + infoSize > size || compression != 0) return 1;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return 1;
    // INT32_MIN is refused because its negation does not fit an int32_t. Other negative heights
    // mark a file whose top row comes first.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return 1;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    const WORD channels = bitCount == 24 ? 3 : 1;
    const WORD bits = static_cast<WORD>(bitCount / channels);

    // Colour table: biClrUsed entries (all of them when 0 or too many), right after the info header.
    const uint32_t maxColours = bitCount == 24 ? 0 : (1u << bitCount);
    // For 8-bit files, a count of 16 reads 16 entries, while 0 or 300 reads 256. For 24-bit files
    // the result is 0, so a table there is ignored.
    const uint32_t colours = (clrUsed == 0 || clrUsed > maxColours) ? maxColours : clrUsed;
    const uint64_t tableOff = 14ull + infoSize;
    if (tableOff + 4ull * colours > size) return 1;

    // rowBytes is the pixel data of one row and rowLen its length in the file, padded to 4 bytes.
    // A 24-bit row of 10 pixels has 30 bytes of data and takes 32.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bitCount + 7) / 8;
    const uint64_t rowLen = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
    // The rows must lie in the file, and the image must be one the engine can hold.
    if (offBits > size ||
        !z58size::CheckedProduct("CImageFile::ReadBmp", size - offBits, {rowLen, static_cast<uint64_t>(height)}, nullptr))
        return 1;
    if (!CScanImage::BlockSize(bitCount, width, height, "CImageFile::ReadBmp")) return 1;

    // Held by the unique_ptr until the end, so an early return frees the image.
    auto img = std::make_unique<CScanImage>();
    // An exception while the block is being allocated becomes the ordinary failure code.
    try {
        // Whole-byte rows are written completely; packed ones are ORed into a cleared block.
        const BOOL made = bitCount >= 8 ? img->CreateForOverwrite(channels, bits, width, height, xRes, yRes)
                                        : img->Create(channels, bits, width, height, xRes, yRes);
        if (!made) return 1;
    } catch (...) {
        return 1;
    }
    BYTE* dst = img->GetBits();
    const uint64_t W = static_cast<uint64_t>(width);
    for (int32_t k = 0; k < height; ++k) {
        const BYTE* row = d + offBits + rowLen * static_cast<uint64_t>(k);
        // Bottom-up files start with the last image row: with a height of 4, file row 0 goes to y
        // = 3.
        const uint64_t y = topDown ? static_cast<uint64_t>(k) : static_cast<uint64_t>(height - 1 - k);
        if (bitCount == 24) {
            // BMP stores blue, green, red, while the block holds red, green, blue.
            z58img::SwapRedBlue(dst + 3 * W * y, row, W);
        } else if (bitCount == 8) {
            std::memcpy(dst + W * y, row, static_cast<size_t>(rowBytes));
        } else {
            UnpackRow(dst, W * y, row, W, bitCount);
        }
    }
    if (BYTE* pal = img->GetPalette()) {
        // File entries are four bytes in the order blue, green, red, reserved; the palette takes
        // three as red, green, blue. Entries past the file's count keep what the image was created
        // with.
        for (uint32_t i = 0; i < colours; ++i) {
            const BYTE* q = d + tableOff + 4ull * i;
            pal[3 * i] = q[2];
            pal[3 * i + 1] = q[1];
            pal[3 * i + 2] = q[0];
        }
    }
    *image = img.release();
    return 0;
}

// Writes bottom-up rows at 1, 4, 8 or 24 bits. Depths of 16 and 48 are reduced to 8 and 24 by
// keeping the high byte of each sample; other depths fail before anything is written.
int CImageFile::WriteBmp(const CScanImage* image, IImageStream* file) {
    if (!image || !file || !image->GetBits()) return 1;
    const int depth = image->GetDepth();
    int fileBits;
    switch (depth) {
    case 1: case 4: case 8: case 24: fileBits = depth; break;
    case 16: fileBits = 8; break;   // high bytes, grey ramp
    case 48: fileBits = 24; break;  // high bytes
    default: return 1;
    }
    const uint64_t W = static_cast<uint64_t>(image->GetWidth());
    const int32_t height = image->GetHeight();
    const uint32_t colours = fileBits == 24 ? 0 : (1u << fileBits);
    // The rows follow the two headers and the table directly: an 8-bit file has 54 + 4 * 256 =
    // 1078 bytes before them.
    const uint32_t offBits = 54 + 4 * colours;
    const uint64_t rowLen = (W * fileBits + 31) / 32 * 4;
    // The limit leaves room for offBits, so the total file size still fits the 32-bit size field.
    uint64_t rowsBytes = 0;
    if (height < 0 || !z58size::CheckedProduct("CImageFile::WriteBmp", z58size::kMaxField32 - offBits,
                                               {rowLen, static_cast<uint64_t>(height)}, &rowsBytes))
        return 1;
    const uint64_t fileSize = rowsBytes + offBits;

    // Fields not set below stay zero. That gives compression 0 and a colour count of 0, which
    // readers take as a full table.
    BYTE hdr[54] = {};
    hdr[0] = 'B';
    hdr[1] = 'M';
    Put32(hdr + 2, static_cast<uint32_t>(fileSize));
    Put32(hdr + 10, offBits);
    Put32(hdr + 14, 40);
    Put32(hdr + 18, static_cast<uint32_t>(image->GetWidth()));
    Put32(hdr + 22, static_cast<uint32_t>(height));
    Put16(hdr + 26, 1);
    Put16(hdr + 28, static_cast<uint32_t>(fileBits));
    if (!file->Write(hdr, sizeof hdr)) return 1;
    if (colours) {
        std::vector<BYTE> table(4 * colours, 0);
        const BYTE* pal = image->GetPalette();
        for (uint32_t i = 0; i < colours; ++i) {
            // A 16-bit image is written as its high bytes, so entry i is grey level i. In the
            // other depths a missing palette leaves the colours black.
            if (depth == 16) {
                table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = static_cast<BYTE>(i);
            } else if (pal) {
                table[4 * i] = pal[3 * i + 2];
                table[4 * i + 1] = pal[3 * i + 1];
                table[4 * i + 2] = pal[3 * i];
            }
            table[4 * i + 3] = 1;
        }
        if (!file->Write(table.data(), table.size())) return 1;
    }
    // Rows go out a piece of whole rows at a time (up to 256 KiB, at least one row).
    const uint64_t fit = rowLen ? kBmpPieceBytes / rowLen : 1;
    const size_t pieceRows = static_cast<size_t>(std::max<uint64_t>(1, std::min<uint64_t>(fit, uint64_t(height))));
    std::vector<BYTE> piece(static_cast<size_t>(rowLen) * pieceRows);
    size_t inPiece = 0;
    const BYTE* s = image->GetBits();
    for (int32_t k = 0; k < height; ++k) {
        const uint64_t y = static_cast<uint64_t>(height - 1 - k);
        BYTE* const row = piece.data() + inPiece * static_cast<size_t>(rowLen);
        // The buffer is reused for later pieces, so old bytes must be cleared: PackRow needs a
        // zeroed row, and the padding at the end is not written by the cases below.
        std::fill(row, row + rowLen, BYTE(0));
        switch (depth) {
        case 1: case 4: PackRow(row, s, W * y, W, depth); break;
        case 8: std::memcpy(row, s + W * y, static_cast<size_t>(W)); break;
        case 16: {
            const BYTE* p = s + 2 * W * y;
            // Samples lie low byte first, so the odd byte is the high one: 0xABCD is stored as CD
            // AB and gives AB.
            for (uint64_t x = 0; x < W; ++x) row[x] = p[2 * x + 1];
            break;
        }
        case 24: z58img::SwapRedBlue(row, s + 3 * W * y, W); break;
        case 48: {
            const BYTE* p = s + 6 * W * y;
            for (uint64_t x = 0; x < W; ++x) {
                // Offsets 5, 3 and 1 are the high bytes of blue, green and red, which also puts
                // them in BMP order.
                row[3 * x] = p[6 * x + 5];
                row[3 * x + 1] = p[6 * x + 3];
                row[3 * x + 2] = p[6 * x + 1];
            }
            break;
        }
        }
        // The second condition sends the last, partly filled piece. With 10 rows and 4 per piece,
        // the writes carry 4, 4 and 2 rows.
        if (++inPiece == pieceRows || k + 1 == height) {
            if (!file->Write(piece.data(), inPiece * static_cast<size_t>(rowLen))) return 1;
            inPiece = 0;
        }
    }
    return file->SetEnd() ? 0 : 1;
}

// ---------------------------------------------------------------- TIFF

namespace {
// Size of the header block built by WriteTiffHeader, and so the file offset of the first pixel
// row. The offsets used there have to stay below it.
constexpr uint32_t kTiffDataOffset = 256;
// 27 characters and the terminating zero fill the array exactly; the count in the tag 315 entry
// has to match this size.
const char kArtist[28] = "Tamberl Write TIF FILE 1.00";

// The file's numbers in its own byte order, every read bounds-checked by the caller.
struct TiffView {
    const BYTE* d;
    uint64_t size;
    bool le;
    uint16_t U16(uint64_t off) const {
        return le ? Get16le(d + off) : static_cast<uint16_t>((d[off] << 8) | d[off + 1]);
    }
    uint32_t U32(uint64_t off) const {
        return le ? Get32le(d + off)
                  : (static_cast<uint32_t>(d[off]) << 24) | (static_cast<uint32_t>(d[off + 1]) << 16) |
                        (static_cast<uint32_t>(d[off + 2]) << 8) | d[off + 3];
    }
    // Compares n with the space left instead of adding off + n, so a huge count cannot wrap around
    // and pass.
    bool Has(uint64_t off, uint64_t n) const { return off <= size && n <= size - off; }
};

// Bytes per value of a TIFF field type, indexed by the type number. An unknown type gives 0, which
// FirstValue treats as a failure.
int TypeSize(int type) {
    static const int sizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return (type >= 1 && type <= 12) ? sizes[type] : 0;
}

struct TiffEntry {
    uint16_t tag, type;
    uint32_t count;
    uint64_t entryOff;  // offset of the entry's 4-byte value field
};

// The entry's first value as a number (SHORT, LONG, BYTE), from the entry or from its offset.
bool FirstValue(const TiffView& v, const TiffEntry& e, uint32_t& out) {
    const int ts = TypeSize(e.type);
    if (!ts || e.count == 0) return false;
    uint64_t at = e.entryOff;
    if (static_cast<uint64_t>(ts) * e.count > 4) {
        at = v.U32(e.entryOff);
        // Checks just the first value, as nothing after it is read.
        if (!v.Has(at, static_cast<uint64_t>(ts))) return false;
    }
    switch (e.type) {
    case 1: case 6: case 7: out = v.d[at]; return true;
    case 3: case 8: out = v.U16(at); return true;
    case 4: case 9: out = v.U32(at); return true;
    default: return false;
    }
}
}  // namespace

// Fills the image supplied by the caller, unlike ReadBmp, which creates one. Null arguments fail
// without touching m_errorText.
int CImageFile::ReadTiff(IImageStream* file, CScanImage* image) {
    if (!file || !image) return 1;
    uint64_t size = 0;
    const BYTE* data = file->Map(size);
    MapGuard guard{file};
    if (!data) {
        m_errorText = kErrMapping;
        return 1;
    }
    return ReadTiffMemory(data, size, image);
}

// Parses the first directory, checks the layout, then creates the image and copies its pixels. The
// byte order found is kept in m_littleEndian, which the width handling and the sample copy consult
// later. The image is not touched until the checks on the file have passed.
int CImageFile::ReadTiffMemory(const BYTE* data, uint64_t size, CScanImage* image) {
    if (!image) return 1;
    if (!data || size < 8) {
        m_errorText = kErrMapping;
        return 1;
    }
    auto fail = [this](const char* text) {
        m_errorText = text;
        return 1;
    };
    if ((data[0] == 'I' && data[1] == 'I')) m_littleEndian = 1;
    else if (data[0] == 'M' && data[1] == 'M') m_littleEndian = 0;
    else return fail(kErrFormat);
    const TiffView v{data, size, m_littleEndian != 0};
    const uint64_t ifd = v.U32(4);
    // The two count bytes are checked before they are read, and then the whole table, so the loop
    // can read its entries without further checks.
    if (!v.Has(ifd, 2)) return fail(kErrFormat);
    const uint32_t count = v.U16(ifd);
    if (!v.Has(ifd + 2, 12ull * count)) return fail(kErrFormat);

    // The starting values stand for tags that a file may omit, such as 1 for bits and samples per
    // pixel. Width, height and strip offset have no usable default and are tracked by flags.
    uint32_t width = 0, height = 0, bps = 1, compression = 1, photometric = 0, stripOffset = 0, spp = 1;
    uint32_t planar = 1, xRes = 0, yRes = 0;
    bool haveWidth = false, haveHeight = false, haveStrip = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = ifd + 2 + 12ull * i;
        const TiffEntry e{v.U16(at), v.U16(at + 2), v.U32(at + 4), at + 8};
        uint32_t value = 0;
        switch (e.tag) {
        case 256: case 257:
            if (!FirstValue(v, e, value)) return fail(kErrFormat);
            // Our own files store a SHORT width in the whole 4-byte field; take all of it.
            if (e.type == 3 && e.count == 1 && m_littleEndian) value = v.U32(e.entryOff);
            (e.tag == 256 ? width : height) = value;
            (e.tag == 256 ? haveWidth : haveHeight) = true;
            break;
        case 258: if (!FirstValue(v, e, bps)) return fail(kErrFormat); break;
        case 259: if (!FirstValue(v, e, compression)) return fail(kErrFormat); break;
        case 262: if (!FirstValue(v, e, photometric)) return fail(kErrFormat); break;
        case 273:
            // For a list of strips this takes the first offset; the pixel rows are read as one
            // continuous run from there.
            if (!FirstValue(v, e, stripOffset)) return fail(kErrFormat);
            haveStrip = true;
            break;
        case 277: if (!FirstValue(v, e, spp)) return fail(kErrFormat); break;
        case 284: if (!FirstValue(v, e, planar)) return fail(kErrFormat); break;
        case 282: case 283: {
            if (e.type != 5 || e.count < 1) break;
            const uint64_t off = v.U32(e.entryOff);
            if (!v.Has(off, 8)) return fail(kErrFormat);
            const uint32_t num = v.U32(off), den = v.U32(off + 4);
            // The fraction is truncated, so 3000/10 gives 300. A zero denominator takes the
            // numerator alone, and a result too large for a signed 32-bit value becomes 0.
            const uint32_t dpi = den ? num / den : num;
            (e.tag == 282 ? xRes : yRes) = dpi > 0x7FFFFFFF ? 0 : dpi;
            break;
        }
        default: break;
        }
    }
    if (compression != 1) return fail(kErrCompressed);
    if (!haveWidth || !haveHeight || !haveStrip || width == 0 || height == 0 || width > 0x7FFFFFFF ||
        height > 0x7FFFFFFF)
        return fail(kErrFormat);
    // This product can wrap for odd tag values, so depth is not used until the test on spp and bps
    // themselves has passed.
    const uint32_t depth = spp * bps;
    const bool known = (spp == 1 && (bps == 1 || bps == 8 || bps == 16)) || (spp == 3 && (bps == 8 || bps == 16));
    if (!known || (spp == 3 && planar != 1)) return fail(kErrFormat);
    // Palette images are refused unless m_paletteTiffAsGrey is set; their indexes are then loaded
    // as grey levels, using the ramp built below.
    if (depth == 8 && photometric == 3 && !m_paletteTiffAsGrey) return fail(kErrPaletteColour);

    const uint64_t W = width, H = height;
    // TIFF rows are padded to a whole byte, not to 4 bytes as in BMP: 10 one-bit pixels take 2
    // bytes.
    const uint64_t fileRow = depth == 1 ? (W + 7) / 8 : W * depth / 8;
    // The strip must lie in the file, and the image must be one the engine can hold.
    uint64_t stripBytes = 0;
    if (stripOffset > size ||
        !z58size::CheckedProduct("CImageFile::ReadTiff", size - stripOffset, {fileRow, H}, &stripBytes) ||
        !CScanImage::BlockSize(static_cast<int>(depth), W, H, "CImageFile::ReadTiff"))
        return fail(kErrFormat);
    try {
        // Every byte of the block is written below, except the packed rows of 1-bit images.
        const WORD c = static_cast<WORD>(spp), b = static_cast<WORD>(bps);
        const LONG w = static_cast<LONG>(width), h = static_cast<LONG>(height);
        const BOOL made = depth == 1 ? image->Create(c, b, w, h, static_cast<LONG>(xRes), static_cast<LONG>(yRes))
                                     : image->CreateForOverwrite(c, b, w, h, static_cast<LONG>(xRes), static_cast<LONG>(yRes));
        if (!made) return fail(kErrFormat);
    } catch (...) {
        return fail(kErrFormat);
    }
    BYTE* dst = image->GetBits();
    const BYTE* src = data + stripOffset;
    switch (depth) {
    case 1: {
        BYTE* pal = image->GetPalette();
        // Index 0 is white and 1 is black, matching the photometric value 0 that WriteTiffHeader
        // gives 1-bit images.
        pal[0] = pal[1] = pal[2] = 255;
        pal[3] = pal[4] = pal[5] = 0;
        // With a width divisible by 8, no row has spare bits and file and block have the same
        // layout, so one copy does. Other widths need each row moved to its bit position.
        if (W % 8 == 0) std::memcpy(dst, src, static_cast<size_t>(stripBytes));
        else
            for (uint64_t y = 0; y < H; ++y) UnpackRow(dst, W * y, src + fileRow * y, W, 1);
        break;
    }
    case 8: {
        BYTE* pal = image->GetPalette();
        for (int i = 0; i < 256; ++i) pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = static_cast<BYTE>(i);
        std::memcpy(dst, src, static_cast<size_t>(stripBytes));
        break;
    }
    case 16: case 24: case 48: {
        const uint64_t n = stripBytes;
        // Single-byte samples have no byte order, and the block keeps 16-bit samples low byte
        // first. Only big-endian 16-bit samples are swapped, so 12 34 in the file becomes 34 12.
        if (depth == 24 || m_littleEndian) {
            std::memcpy(dst, src, static_cast<size_t>(n));
        } else {
            for (uint64_t i = 0; i + 1 < n; i += 2) {
                dst[i] = src[i + 1];
                dst[i + 1] = src[i];
            }
        }
        break;
    }
    }
    // Removes the text of an earlier failed read made through the same object.
    m_errorText.clear();
    return 0;
}

// Writes just the 256-byte header, in little-endian order, and does not ask for the pixel block.
// Depth 4 is refused here, although WriteBmp accepts it.
int CImageFile::WriteTiffHeader(const CScanImage* image, IImageStream* file) {
    if (!image || !file) return 1;
    const int depth = image->GetDepth();
    const uint64_t W = static_cast<uint64_t>(image->GetWidth()), H = static_cast<uint64_t>(image->GetHeight());
    if (depth != 1 && depth != 8 && depth != 16 && depth != 24 && depth != 48) return 1;
    const uint64_t rowBytes = depth == 1 ? (W + 7) / 8 : W * static_cast<uint64_t>(depth / 8);
    uint64_t dataBytes = 0;
    if (!z58size::CheckedProduct("CImageFile::WriteTiffHeader", z58size::kMaxField32 - kTiffDataOffset, {rowBytes, H},
                                 &dataBytes))
        return 1;
    const uint32_t channels = image->GetChannels(), bpc = image->GetBitsPerChannel();
    // 0 means that zero is white, 1 that zero is black, and 2 RGB.
    const uint32_t photometric = depth == 1 ? 0 : (channels == 1 ? 1 : 2);
    BYTE h[kTiffDataOffset] = {};
    h[0] = h[1] = 'I';
    Put16(h + 2, 42);
    Put32(h + 4, 8);
    Put16(h + 8, 16);
    // TIFF requires the tags in ascending order. Values go out as full 32-bit fields even for
    // SHORT entries: a width of 70000 would read as 4464 from its low half, and ReadTiffMemory
    // takes the whole field to get it back. Three bit counts do not fit in an entry, so colour
    // images point to offset 206.
    struct E { uint16_t tag, type; uint32_t count, value; } entries[16] = {
        {254, 4, 1, 0},
        {256, 3, 1, static_cast<uint32_t>(W)},
        {257, 3, 1, static_cast<uint32_t>(H)},
        {258, 3, channels, channels == 1 ? bpc : 206u},
        {259, 3, 1, 1},
        {262, 3, 1, photometric},
        {273, 4, 1, kTiffDataOffset},
        {277, 3, 1, channels},
        {278, 3, 1, static_cast<uint32_t>(H)},
        {279, 4, 1, static_cast<uint32_t>(dataBytes)},
        {282, 5, 1, 212},
        {283, 5, 1, 220},
        {284, 3, 1, 1},
        {296, 3, 1, 2},
        {315, 2, 28, 228},
        {317, 3, 1, 1},
    };
    for (int i = 0; i < 16; ++i) {
        // The entries follow the 8-byte file header and the 2-byte count. Sixteen of 12 bytes run
        // from 10 to 202, where the next-directory offset goes.
        BYTE* p = h + 10 + 12 * i;
        Put16(p, entries[i].tag);
        Put16(p + 2, entries[i].type);
        Put32(p + 4, entries[i].count);
        Put32(p + 8, entries[i].value);
    }
    // Zero marks the end of the directory chain.
    Put32(h + 202, 0);
    // These three values are referenced by colour images; a single-channel image has its bit count
    // in the entry itself.
    Put16(h + 206, bpc);
    Put16(h + 208, bpc);
    Put16(h + 210, bpc);
    // Each resolution is a numerator and a denominator, here 300/1, at the offsets 212 and 220
    // named in the entries.
    Put32(h + 212, 300);
    Put32(h + 216, 1);
    Put32(h + 220, 300);
    Put32(h + 224, 1);
    // Starts at 228 and ends exactly at 256, where the pixels begin.
    std::memcpy(h + 228, kArtist, sizeof kArtist);
    return file->Write(h, sizeof h) ? 0 : 1;
}

// Relies on WriteTiffHeader to refuse unsupported depths and sizes before any pixel goes out. The
// header must be written first, since its strip offset assumes that the pixels follow it directly.
int CImageFile::WriteTiff(const CScanImage* image, IImageStream* file) {
    if (!image || !file || !image->GetBits()) return 1;
    if (WriteTiffHeader(image, file)) return 1;
    const int depth = image->GetDepth();
    const uint64_t W = static_cast<uint64_t>(image->GetWidth()), H = static_cast<uint64_t>(image->GetHeight());
    const BYTE* s = image->GetBits();
    bool ok = true;
    // Only 1-bit rows that end inside a byte need repacking. In the other cases the block already
    // has the layout of the strip and goes out in one write.
    if (depth == 1 && W % 8 != 0) {
        std::vector<BYTE> row(static_cast<size_t>((W + 7) / 8));
        for (uint64_t y = 0; y < H && ok; ++y) {
            std::fill(row.begin(), row.end(), BYTE(0));
            PackRow(row.data(), s, W * y, W, 1);
            ok = file->Write(row.data(), row.size());
        }
    } else {
        ok = file->Write(s, static_cast<size_t>(CScanImage::BlockSize(depth, W, H)));
    }
    // SetEnd is skipped after a failed write, and its own failure makes the whole call fail.
    return ok && file->SetEnd() ? 0 : 1;
}
