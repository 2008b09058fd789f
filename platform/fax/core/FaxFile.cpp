/*
 * Carries a page from pixels to line data. LayoutPage fits it to the fax width, BuildFaxTiff codes
 * it through EncodeMhStrip and wraps it in a TIFF, and ParseFaxTiff checks such a file and joins
 * its strips again. BuildPhaseC then stretches short rows and adds the closing EOLs, and DleStuff
 * makes the result ready for the modem. The steps share no state but rely on one strip form: each
 * EOL ends on a byte boundary, first bit in the LSB, and BuildPhaseC finds the rows by that
 * alignment alone.
 */
#include "FaxFile.h"

#include <algorithm>
#include <cstring>

#include "LittleEndian.h"
#include "MhCodec.h"

namespace fxl {

namespace {

// Neither reader checks bounds, so ParseFaxTiff compares each position with the file size before
// it calls them.
uint32_t Get16(const std::vector<uint8_t>& v, size_t at) { return v[at] | (v[at + 1] << 8); }
uint32_t Get32(const std::vector<uint8_t>& v, size_t at) {
    return Get16(v, at) | (Get16(v, at + 2) << 16);
}

}  // namespace

BilevelImage LayoutPage(const BilevelImage& image, const FaxLayout& layout) {
    const bool dbl = (layout.options & coDoubleWidth) != 0;
    // Doubled in 64 bits, so that a very wide image cannot wrap round before it is cropped to the
    // fax width.
    const uint64_t srcW = static_cast<uint64_t>(image.width) * (dbl ? 2 : 1);
    const uint32_t faxW = layout.faxWidth;
    const uint32_t usedW = static_cast<uint32_t>(std::min<uint64_t>(srcW, faxW));
    // An image 1000 pixels wide on a 1728 fax starts at (1728 - 1000) / 2 = 364; one that fills or
    // exceeds the width starts at 0.
    const uint32_t left = (layout.options & coCenterImage) ? (faxW - usedW) / 2 : 0;
    const bool halve = (layout.options & coHalfHeight) && !layout.highResolution;
    // Rounded up so that an odd last row is kept: 5 rows become 3, taken from source rows 0, 2 and
    // 4.
    const uint32_t rows = halve ? (image.height + 1) / 2 : image.height;

    BilevelImage page;
    page.width = faxW;
    page.height = rows;
    page.pixels.assign(static_cast<size_t>(faxW) * rows, 0);
    for (uint32_t y = 0; y < rows; ++y) {
        const uint32_t sy = halve ? y * 2 : y;
        uint8_t* dst = &page.pixels[static_cast<size_t>(y) * faxW + left];
        for (uint32_t x = 0; x < usedW; ++x) dst[x] = image.At(dbl ? x / 2 : x, sy);
    }
    return page;
}

std::vector<uint8_t> EncodeMhStrip(const BilevelImage& page) {
    BitWriter w;
    for (uint32_t y = 0; y < page.height; ++y) {
        // The fill must come before the EOL, since it counts the EOL's 12 bits in advance. At the
        // start of the strip it adds 4 zeros, so the first EOL ends at bit 16 as the bytes 00 80.
        w.FillBeforeEol();
        w.Eol();
        EncodeMhRow(w, &page.pixels[static_cast<size_t>(y) * page.width], page.width);
    }
    // No EOL follows the last row here; BuildPhaseC supplies it, and this padding lets it start on
    // a byte boundary.
    w.PadTo8();
    return w.Bytes();
}

std::vector<uint8_t> BuildFaxTiff(const BilevelImage& page, bool highResolution) {
    const std::vector<uint8_t> strip = EncodeMhStrip(page);
    struct Tag {
        uint16_t id, type;
        uint32_t count, value;
    };
    const uint16_t kShort = 3, kLong = 4, kRational = 5, kAscii = 2;
    const char software[] = "Quillax";
    const uint32_t nTags = 17;
    // The offsets are fixed before anything is written. The directory at 8 takes 2 + 17 * 12 + 4 =
    // 210 bytes, so the two rationals start at 218 and the text at 234, and the strip follows at
    // the next multiple of 4. The writes further down must keep this order.
    const uint32_t ifdSize = 2 + nTags * 12 + 4;
    const uint32_t extra = 8 + ifdSize;             // two rationals, then the software text
    const uint32_t softwareAt = extra + 16;
    const uint32_t stripAt = (softwareAt + sizeof(software) + 3) & ~3u;
    // TIFF wants the ids in ascending order. A new tag also needs nTags raised, from which the
    // later offsets follow.
    const Tag tags[nTags] = {
        {254, kLong, 1, 2},
        {256, kLong, 1, page.width},
        {257, kLong, 1, page.height},
        {258, kShort, 1, 1},
        {259, kShort, 1, 3},
        {262, kShort, 1, 0},
        {266, kShort, 1, 2},
        {273, kLong, 1, stripAt},
        {277, kShort, 1, 1},
        {278, kLong, 1, page.height},
        {279, kLong, 1, static_cast<uint32_t>(strip.size())},
        {282, kRational, 1, extra},
        {283, kRational, 1, extra + 8},
        {292, kLong, 1, 4},
        {296, kShort, 1, 2},
        {297, kShort, 2, 0 | (1u << 16)},
        {305, kAscii, sizeof(software), softwareAt},
    };
    std::vector<uint8_t> f = {'I', 'I', 42, 0};
    Put32(f, 8);
    Put16(f, nTags);
    for (const Tag& t : tags) {
        Put16(f, t.id);
        Put16(f, t.type);
        Put32(f, t.count);
        // A short value written as 32 bits little-endian lands in the first two bytes of the
        // field, where TIFF expects it; the pair of tag 297 is packed with its first number in the
        // low half.
        Put32(f, t.value);
    }
    Put32(f, 0);
    Put32(f, 204);
    Put32(f, 1);
    Put32(f, highResolution ? kLinesPerInchHigh : kLinesPerInchNormal);
    Put32(f, 1);
    f.insert(f.end(), software, software + sizeof(software));
    f.resize(stripAt, 0);
    f.insert(f.end(), strip.begin(), strip.end());
    return f;
}

bool ParseFaxTiff(const std::vector<uint8_t>& file, FaxFileInfo& info, std::string& error) {
    // Set at the start so that each early return carries it. Use info only when the result is
    // true, because a strip that runs past the file is found after the other fields have been
    // filled.
    error = "bad fax file";
    if (file.size() < 8 || file[0] != 'I' || file[1] != 'I' || Get16(file, 2) != 42) return false;
    const uint32_t ifd = Get32(file, 4);
    if (ifd < 8 || ifd + 2ull > file.size()) return false;
    const uint32_t n = Get16(file, ifd);
    if (ifd + 2ull + n * 12ull + 4 > file.size()) return false;
    // The starting values decide what a missing tag means: bits per sample may be left out, but
    // without compression, fill order or a resolution the file is refused.
    uint32_t width = 0, rows = 0, compression = 0, fillOrder = 1, bps = 1, t4 = 0;
    uint32_t yres = 0;
    std::vector<uint32_t> offsets, counts;
    auto values = [&](size_t e, std::vector<uint32_t>& out) -> bool {
        const uint32_t type = Get16(file, e + 2), count = Get32(file, e + 4);
        const uint32_t unit = type == 3 ? 2 : type == 4 ? 4 : 0;
        if (unit == 0 || count == 0 || count > 100000) return false;
        size_t at = e + 8;
        // TIFF keeps values of up to 4 bytes in the entry itself: two shorts fit, while three need
        // 6 bytes and are reached through an offset, which is checked first.
        if (static_cast<uint64_t>(count) * unit > 4) {
            at = Get32(file, e + 8);
            if (at + static_cast<uint64_t>(count) * unit > file.size()) return false;
        }
        for (uint32_t i = 0; i < count; ++i) out.push_back(unit == 2 ? Get16(file, at + 2 * i) : Get32(file, at + 4 * i));
        return true;
    };
    for (uint32_t i = 0; i < n; ++i) {
        const size_t e = ifd + 2 + 12 * i;
        const uint32_t id = Get16(file, e);
        std::vector<uint32_t> v;
        if (id == 282 || id == 305 || id == 297) continue;
        if (id == 283) {
            const uint32_t at = Get32(file, e + 8);
            if (Get16(file, e + 2) != 5 || at + 8ull > file.size()) return false;
            const uint32_t den = Get32(file, at + 4);
            // A zero denominator gives resolution 0, which the check after the loop refuses.
            yres = den ? Get32(file, at) / den : 0;
            continue;
        }
        if (id != 256 && id != 257 && id != 258 && id != 259 && id != 266 && id != 273 && id != 279 && id != 292)
            continue;
        if (!values(e, v)) return false;
        switch (id) {
        case 256: width = v[0]; break;
        case 257: rows = v[0]; break;
        case 258: bps = v[0]; break;
        case 259: compression = v[0]; break;
        case 266: fillOrder = v[0]; break;
        case 273: offsets = v; break;
        case 279: counts = v; break;
        case 292: t4 = v[0]; break;
        }
    }
    // The two low bits of t4 stand for two-dimensional coding and uncompressed mode, neither of
    // which BuildPhaseC can handle as plain MH rows.
    if ((width != kFaxWidthNormal && width != kFaxWidthWide) || rows == 0 || bps != 1 || compression != 3 ||
        fillOrder != 2 || (t4 & 3) != 0 || offsets.empty() || offsets.size() != counts.size() ||
        (yres != kLinesPerInchNormal && yres != kLinesPerInchHigh))
        return false;
    info.width = width;
    info.rows = rows;
    info.highResolution = yres == kLinesPerInchHigh;
    info.strip.clear();
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (static_cast<uint64_t>(offsets[i]) + counts[i] > file.size()) return false;
        info.strip.insert(info.strip.end(), file.begin() + offsets[i], file.begin() + offsets[i] + counts[i]);
    }
    error.clear();
    return true;
}

std::vector<uint8_t> BuildPhaseC(const std::vector<uint8_t>& strip, size_t minLineBits) {
    const size_t minBytes = (minLineBits + 7) / 8;
    // Byte positions just after each byte-aligned EOL.
    std::vector<size_t> eolEnds;
    int zeros = 0;
    for (size_t bit = 0; bit < strip.size() * 8; ++bit) {
        if ((strip[bit / 8] >> (bit % 8)) & 1) {
            // An EOL is at least 11 zeros and a 1. It counts only when the 1 is the top bit of its
            // byte, because emitLine cuts at whole bytes.
            if (zeros >= 11 && (bit + 1) % 8 == 0) eolEnds.push_back((bit + 1) / 8);
            zeros = 0;
        } else {
            ++zeros;
        }
    }
    std::vector<uint8_t> out;
    out.reserve(strip.size() + 64);
    size_t from = 0, rowStart = 0;
    auto emitLine = [&](size_t eolEnd) {
        // Bytes of the row that this EOL ends, from the previous EOL's end; zero bytes go just
        // before the EOL's last byte, which holds its final 1 bit.
        const size_t length = eolEnd - rowStart;
        out.insert(out.end(), strip.begin() + from, strip.begin() + (eolEnd - 1));
        // The first EOL has no row before it and gets no padding. With EOLs ending at 2 and 12 and
        // a minimum of 24 bytes, the row between them has 10 bytes, EOL included, and gets 14 zero
        // bytes, which a receiver takes as fill.
        if (rowStart > 0 && length < minBytes) out.insert(out.end(), minBytes - length, 0);
        out.push_back(strip[eolEnd - 1]);
        from = rowStart = eolEnd;
    };
    for (size_t e : eolEnds) emitLine(e);
    // The last row's data, then the EOL that ends it (aligned) and five more: RTC.
    out.insert(out.end(), strip.begin() + from, strip.end());
    // The 2 counts the closing EOL, the bytes 00 80 appended below, so the last row is measured
    // like the others.
    const size_t lastLength = strip.size() - rowStart + 2;
    if (!eolEnds.empty() && lastLength < minBytes) out.insert(out.end(), minBytes - lastLength, 0);
    out.push_back(0x00);
    out.push_back(0x80);
    BitWriter rtc;
    for (int i = 0; i < 5; ++i) rtc.Eol();
    rtc.PadTo8();
    out.insert(out.end(), rtc.Bytes().begin(), rtc.Bytes().end());
    return out;
}

std::vector<uint8_t> DleStuff(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    out.reserve(data.size() + data.size() / 64 + 2);
    // A lone 0x10 in the data would be read as the start of a control pair. 41 10 becomes 41 10 10
    // 10 03, and as the last pair ends the data, a block goes through here once and as a whole.
    for (uint8_t b : data) {
        out.push_back(b);
        if (b == 0x10) out.push_back(0x10);
    }
    out.push_back(0x10);
    out.push_back(0x03);
    return out;
}

}  // namespace fxl
