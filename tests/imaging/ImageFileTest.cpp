/*
 * Checks the BMP and TIFF reader and writer on images filled from a seeded generator. The writers
 * put their output into a memory stream, which is then read back and compared bit for bit, or
 * examined at fixed byte offsets. For the failure tests a valid file is written first and one
 * property of it is spoiled before reading. Outside Windows, the files are also saved to disk and
 * judged by the libtiff tools and Python's imaging library, and those tests skip themselves when
 * the tools are missing. The seeds are fixed, so equal arguments give equal images, which some
 * tests rely on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ImageFile.h"

namespace {

// Pixels, and the palette if the image has one, are filled with random bytes; the resolution is
// 300 in both directions. The same arguments give the same image.
std::unique_ptr<CScanImage> MakeImage(WORD ch, WORD bits, LONG w, LONG h, unsigned seed = 1) {
    auto img = std::make_unique<CScanImage>();
    EXPECT_TRUE(img->Create(ch, bits, w, h, 300, 300));
    std::mt19937 rng(seed);
    const uint64_t n = img->GetBlockSize();
    for (uint64_t i = 0; i < n; ++i) img->GetBits()[i] = static_cast<BYTE>(rng());
    const int depth = ch * bits;
    // The unused bits after the last packed pixel stay zero.
    const uint64_t used = static_cast<uint64_t>(w) * h * depth;
    // Pixels are packed without a gap between rows, so only the end of the whole block can have
    // spare bits. 5 x 3 pixels at one bit use 15 bits of 2 bytes; 15 % 8 = 7 gives the mask 0xFE.
    // Random spare bits would break the round trips, which compare the full block although a file
    // does not carry these bits.
    if (depth < 8 && used % 8) img->GetBits()[n - 1] &= static_cast<BYTE>(0xFF << (8 - used % 8));
    if (BYTE* pal = img->GetPalette())
        for (size_t i = 0; i < CScanImage::PaletteSize(depth); ++i) pal[i] = static_cast<BYTE>(rng());
    return img;
}

// Puts the little-endian value together byte by byte, so neither alignment nor the host's byte
// order matters. The top byte is widened first, because shifting an int by 24 could reach its sign
// bit.
uint32_t U32(const std::vector<BYTE>& d, size_t off) {
    return d[off] | (d[off + 1] << 8) | (d[off + 2] << 16) | (static_cast<uint32_t>(d[off + 3]) << 24);
}
uint16_t U16(const std::vector<BYTE>& d, size_t off) { return static_cast<uint16_t>(d[off] | (d[off + 1] << 8)); }

struct Size { LONG w, h; };
// Widths on and off the row bounds: at one bit, 8 pixels fill a byte exactly, 10 spill into a
// second one, and 33 need a second 32-bit group.
const Size kSizes[] = {{1, 1}, {5, 3}, {8, 2}, {10, 3}, {33, 7}};

}  // namespace

// Only depths that BMP stores unchanged are listed; 16-bit samples lose their low byte and have a
// test of their own.
TEST(ImageFile, BmpRoundTripIsBitExact) {
    struct Depth { WORD ch, bits; } depths[] = {{1, 1}, {1, 4}, {1, 8}, {3, 8}};
    // Beside the small sizes, one whose rows go out in several pieces of the writer's, the last
    // one short (and padded rows at 8 and 24 bits).
    std::vector<Size> sizes(std::begin(kSizes), std::end(kSizes));
    sizes.push_back({1001, 700});
    for (const auto& d : depths)
        for (const auto& s : sizes) {
            auto img = MakeImage(d.ch, d.bits, s.w, s.h, static_cast<unsigned>(s.w * 31 + d.bits));
            CMemoryImageStream f;
            CImageFile codec;
            ASSERT_EQ(codec.WriteBmp(img.get(), &f), 0);
            const int fileBits = d.ch * d.bits;
            // Rows are padded to four bytes: 33 pixels at one bit give (33 + 31) / 32 * 4 = 8
            // bytes, and 1001 pixels at 24 bits give 3004, one more than the 3003 in use.
            const uint64_t rowLen = (static_cast<uint64_t>(s.w) * fileBits + 31) / 32 * 4;
            EXPECT_EQ(U32(f.Data(), 2), f.Data().size());
            EXPECT_EQ(f.Data().size(), U32(f.Data(), 10) + rowLen * s.h);
            CScanImage* back = nullptr;
            ASSERT_EQ(codec.ReadBmp(&f, &back), 0) << fileBits << " " << s.w;
            // ReadBmp hands over a newly created image that the caller must delete. The owner is
            // set up at once, because a failing ASSERT below leaves the test early.
            std::unique_ptr<CScanImage> owned(back);
            ASSERT_EQ(back->GetDepth(), fileBits);
            ASSERT_EQ(back->GetWidth(), s.w);
            ASSERT_EQ(back->GetHeight(), s.h);
            EXPECT_EQ(std::memcmp(back->GetBits(), img->GetBits(), img->GetBlockSize()), 0)
                << "depth " << fileBits << " width " << s.w;
            if (img->GetPalette()) {
                EXPECT_EQ(std::memcmp(back->GetPalette(), img->GetPalette(), CScanImage::PaletteSize(fileBits)), 0);
            }
        }
}

TEST(ImageFile, BmpLayoutOfAnEightBitImage) {
    auto img = MakeImage(1, 8, 5, 2);
    CMemoryImageStream f;
    ASSERT_EQ(CImageFile().WriteBmp(img.get(), &f), 0);
    const auto& d = f.Data();
    // 1078 is 14 bytes of file header, 40 of info header and 256 colour entries of 4 bytes. Each
    // of the two rows takes 8 bytes.
    ASSERT_EQ(d.size(), 1078u + 16);
    EXPECT_EQ(U32(d, 10), 1078u);
    EXPECT_EQ(U16(d, 28), 8);
    // The horizontal resolution field stays 0, although the image carries 300.
    EXPECT_EQ(U32(d, 38), 0u);
    // The fourth byte of each colour entry, reserved in the format, is written as 1.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(d[54 + 4 * i + 3], 1);
    EXPECT_EQ(d[54], img->GetPalette()[2]);  // blue first
    // bottom-up rows of 8 bytes: 5 pixels and 3 zero bytes
    EXPECT_EQ(std::memcmp(&d[1078], img->GetBits() + 5, 5), 0);
    EXPECT_EQ(d[1078 + 5] | d[1078 + 6] | d[1078 + 7], 0);
    // The second file row starts at 1078 + 8 and holds the image's first row.
    EXPECT_EQ(std::memcmp(&d[1086], img->GetBits(), 5), 0);
}

// Every header field both writers set, for every depth, at widths on both sides of the row bounds
// (whole bytes, whole 32-bit groups). Values from the file layouts: bfOffBits 62/118/1078/54,
// rows padded to 4 bytes; TIFF photometric 0 for depth 1, 1 for grey, 2 for colour, and the strip's
// byte count (1-bit rows re-aligned to whole bytes).
TEST(ImageFile, HeaderFieldsOfEveryDepth) {
    // The pixel offset is 54 plus four bytes per colour: 2 give 62, 16 give 118, 256 give 1078.
    // 16-bit grey is stored as 8 bits with a palette and 48-bit colour as 24, so fileBits differs
    // from the image depth there. 99 only marks the depth without a TIFF form.
    struct Depth { WORD ch, bits; uint32_t offBits, fileBits, photometric; } depths[] = {
        {1, 1, 62, 1, 0}, {1, 4, 118, 4, 99}, {1, 8, 1078, 8, 1}, {1, 16, 1078, 8, 1},
        {3, 8, 54, 24, 2}, {3, 16, 54, 24, 2},
    };
    for (const auto& d : depths)
        for (LONG w : {7, 8, 9, 31, 32, 33}) {
            const LONG h = 3;
            const int depth = d.ch * d.bits;
            SCOPED_TRACE(testing::Message() << "depth " << depth << " width " << w);
            auto img = MakeImage(d.ch, d.bits, w, h, static_cast<unsigned>(w + depth));
            CMemoryImageStream bmp;
            ASSERT_EQ(CImageFile().WriteBmp(img.get(), &bmp), 0);
            const auto& b = bmp.Data();
            // At one bit, widths 7 to 32 all need 4 bytes and 33 needs 8, so an error in the
            // rounding shows at the step from 32 to 33.
            const uint32_t rowLen = (static_cast<uint32_t>(w) * d.fileBits + 31) / 32 * 4;
            EXPECT_EQ(U16(b, 0), 0x4D42);
            EXPECT_EQ(U32(b, 2), d.offBits + rowLen * h);
            EXPECT_EQ(U32(b, 2), b.size());
            EXPECT_EQ(U32(b, 10), d.offBits);
            EXPECT_EQ(U32(b, 14), 40u);
            EXPECT_EQ(U32(b, 18), static_cast<uint32_t>(w));
            EXPECT_EQ(U32(b, 22), static_cast<uint32_t>(h));
            EXPECT_EQ(U16(b, 26), 1);
            EXPECT_EQ(U16(b, 28), d.fileBits);
            // The six fields from 30 to 53 are compression, image size, the two resolutions and
            // the two colour counts. Zero is valid for all of them: it means uncompressed, and a
            // full colour table for the depth.
            for (size_t at = 30; at < 54; at += 4) EXPECT_EQ(U32(b, at), 0u) << "field at " << at;
            if (d.photometric == 99) continue;  // no TIFF form for depth 4
            CMemoryImageStream tif;
            ASSERT_EQ(CImageFile().WriteTiff(img.get(), &tif), 0);
            const auto& t = tif.Data();
            // A width of 9 at one bit takes 2 bytes per row, 6 for three rows, while the image in
            // memory packs the same 27 bits into 4 bytes.
            const uint32_t strip = depth == 1 ? (static_cast<uint32_t>(w) + 7) / 8 * h : static_cast<uint32_t>(w) * h * depth / 8;
            ASSERT_EQ(t.size(), 256u + strip);
            // The directory starts at 8 with a two-byte entry count, and each entry has 12 bytes
            // with its value at +8. Entry 3, for example, has its value at 10 + 36 + 8 = 54.
            auto value = [&](int entry) { return U32(t, 10 + 12 * entry + 8); };
            EXPECT_EQ(value(1), static_cast<uint32_t>(w));   // ImageWidth
            EXPECT_EQ(value(2), static_cast<uint32_t>(h));   // ImageLength
            EXPECT_EQ(U32(t, 10 + 12 * 3 + 4), d.ch);        // BitsPerSample count
            // A single bit depth fits into the entry itself. Three of them take six bytes, more
            // than the four-byte field holds, so the entry gives the offset 206 where they are
            // stored.
            EXPECT_EQ(value(3), d.ch == 1 ? d.bits : 206u);
            // This value is a 16-bit one and fills only the first half of its field, hence the
            // 16-bit read.
            EXPECT_EQ(U16(t, 10 + 12 * 5 + 8), d.photometric);
            EXPECT_EQ(value(6), 256u);                        // StripOffsets
            EXPECT_EQ(U16(t, 10 + 12 * 7 + 8), d.ch);         // SamplesPerPixel
            EXPECT_EQ(U16(t, 10 + 12 * 8 + 8), h);            // RowsPerStrip
            EXPECT_EQ(value(9), strip);                       // StripByteCounts
            if (d.ch == 3) EXPECT_EQ(U16(t, 206), d.bits);
        }
}

TEST(ImageFile, BmpOf24BitImageIsBgrBottomUp) {
    auto img = MakeImage(3, 8, 2, 2);
    CMemoryImageStream f;
    ASSERT_EQ(CImageFile().WriteBmp(img.get(), &f), 0);
    const auto& d = f.Data();
    ASSERT_EQ(U32(d, 10), 54u);
    // A row of two pixels has 6 bytes, so the second image row begins at 6. The image keeps red
    // first and the file blue first, which reverses the indexes below.
    const BYTE* last = img->GetBits() + 6;  // image row 1 is the first file row
    EXPECT_EQ(d[54], last[2]);
    EXPECT_EQ(d[55], last[1]);
    EXPECT_EQ(d[56], last[0]);
    EXPECT_EQ(d[60] | d[61], 0);  // row padding 6 -> 8
}

TEST(ImageFile, BmpOfSixteenAndFortyEightBitsKeepsTheHighBytes) {
    for (WORD ch : {1, 3}) {
        auto img = MakeImage(ch, 16, 3, 2);
        CMemoryImageStream f;
        ASSERT_EQ(CImageFile().WriteBmp(img.get(), &f), 0);
        CScanImage* back = nullptr;
        ASSERT_EQ(CImageFile().ReadBmp(&f, &back), 0);
        std::unique_ptr<CScanImage> owned(back);
        ASSERT_EQ(back->GetDepth(), ch * 8);
        // Samples lie low byte first in memory, so the high byte of sample i is at 2 * i + 1:
        // 0xABCD comes back as 0xAB.
        for (int i = 0; i < 3 * 2 * ch; ++i) ASSERT_EQ(back->GetBits()[i], img->GetBits()[2 * i + 1]);
        if (ch == 1) {
            // The image read back has a grey ramp as its palette, three bytes per entry, so entry
            // 77 shows grey 77.
            EXPECT_EQ(back->GetPalette()[3 * 77], 77);
        }
    }
}

TEST(ImageFile, WritersEndTheFileAndRefuseWhatTheyCannotWrite) {
    auto img = MakeImage(1, 8, 4, 4);
    // The stream already holds more bytes than the writer produces. Without cutting it at the end,
    // the old 0xAA bytes would remain behind the new file.
    CMemoryImageStream f(std::vector<BYTE>(5000, 0xAA));  // an older, longer file
    ASSERT_EQ(CImageFile().WriteBmp(img.get(), &f), 0);
    EXPECT_EQ(f.Data().size(), 1078u + 16);
    CMemoryImageStream t(std::vector<BYTE>(5000, 0xAA));
    ASSERT_EQ(CImageFile().WriteTiff(img.get(), &t), 0);
    EXPECT_EQ(t.Data().size(), 256u + 16);

    CScanImage empty;
    CScanImage nibble;
    // Four bits per pixel is a depth WriteBmp accepts but WriteTiff refuses.
    ASSERT_TRUE(nibble.Create(1, 4, 3, 3, 0, 0));
    CImageFile codec;
    CMemoryImageStream out;
    EXPECT_EQ(codec.WriteBmp(&empty, &out), 1);
    EXPECT_EQ(codec.WriteBmp(nullptr, &out), 1);
    EXPECT_EQ(codec.WriteTiff(&empty, &out), 1);
    EXPECT_EQ(codec.WriteTiff(&nibble, &out), 1);
    // All four refused calls share this stream, so one check shows that each of them gave up
    // before writing its first byte.
    EXPECT_TRUE(out.Data().empty());
}

// TIFF keeps full 16-bit samples, so these depths take part in the exact comparison here. Palettes
// are not compared.
TEST(ImageFile, TiffRoundTripIsBitExact) {
    struct Depth { WORD ch, bits; } depths[] = {{1, 1}, {1, 8}, {1, 16}, {3, 8}, {3, 16}};
    for (const auto& d : depths)
        for (const auto& s : kSizes) {
            auto img = MakeImage(d.ch, d.bits, s.w, s.h, static_cast<unsigned>(s.h * 7 + d.bits));
            CMemoryImageStream f;
            CImageFile codec;
            ASSERT_EQ(codec.WriteTiff(img.get(), &f), 0);
            const int depth = d.ch * d.bits;
            // At one bit the strip is aligned by rows: 5 x 3 pixels take 3 bytes in the file but 2
            // in memory. The comparison below therefore holds only if the reader packs the rows
            // together again.
            const uint64_t data = depth == 1 ? (s.w + 7) / 8 * s.h : static_cast<uint64_t>(s.w) * s.h * depth / 8;
            EXPECT_EQ(f.Data().size(), 256 + data);
            // Unlike ReadBmp, ReadTiff fills an image that the caller provides and keeps.
            CScanImage back;
            ASSERT_EQ(codec.ReadTiff(&f, &back), 0) << codec.GetErrorText();
            EXPECT_EQ(codec.IsLittleEndian(), 1);
            ASSERT_EQ(back.GetChannels(), d.ch);
            ASSERT_EQ(back.GetBitsPerChannel(), d.bits);
            ASSERT_EQ(back.GetWidth(), s.w);
            ASSERT_EQ(back.GetHeight(), s.h);
            EXPECT_EQ(back.GetXResolution(), 300);
            EXPECT_EQ(back.GetYResolution(), 300);
            EXPECT_EQ(std::memcmp(back.GetBits(), img->GetBits(), img->GetBlockSize()), 0)
                << "depth " << depth << " width " << s.w;
        }
}

TEST(ImageFile, TiffHeaderLayout) {
    auto img = MakeImage(3, 8, 10, 2);
    CMemoryImageStream f;
    ASSERT_EQ(CImageFile().WriteTiff(img.get(), &f), 0);
    const auto& d = f.Data();
    // The parts follow without gaps: the directory with its 16 entries and closing offset ends at
    // 8 + 2 + 192 + 4 = 206, the three bit depths at 212, the two resolutions of 8 bytes each at
    // 228, and the 28-byte text at 256, where the pixels begin.
    ASSERT_EQ(d.size(), 256u + 60);
    EXPECT_EQ(U16(d, 8), 16);
    // The tags must be in ascending order, as the TIFF format demands. Other tests address entries
    // by their position in this list, so adding a tag would shift the numbers used there.
    const uint16_t tags[16] = {254, 256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 284, 296, 315, 317};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(U16(d, 10 + 12 * i), tags[i]);
    EXPECT_EQ(U32(d, 10 + 12 * 9 + 8), 60u);   // StripByteCounts
    EXPECT_EQ(U32(d, 10 + 12 * 3 + 8), 206u);  // BitsPerSample at 206
    EXPECT_EQ(U16(d, 10 + 12 * 5 + 8), 2);     // RGB
    EXPECT_EQ(U16(d, 206), 8);
    EXPECT_EQ(U32(d, 212), 300u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[228])), "Tamberl Write TIF FILE 1.00");
    EXPECT_EQ(std::memcmp(&d[256], img->GetBits(), 60), 0);
}

namespace {
// A minimal big-endian TIFF: 16-bit grey 2 x 1.
std::vector<BYTE> BigEndianGrey16(const std::vector<BYTE>& pixels) {
    // MM announces big-endian order, 42 is TIFF's fixed number, and the last four bytes place the
    // directory directly behind this header, at 8.
    std::vector<BYTE> d = {'M', 'M', 0, 42, 0, 0, 0, 8};
    auto p16 = [&](unsigned v) { d.push_back(static_cast<BYTE>(v >> 8)); d.push_back(static_cast<BYTE>(v)); };
    auto p32 = [&](uint32_t v) { p16(v >> 16); p16(v & 0xFFFF); };
    auto entry = [&](unsigned tag, unsigned type, uint32_t count, uint32_t value) {
        p16(tag); p16(type); p32(count);
        // A single 16-bit value stands at the start of its four-byte field with zeros after it.
        // Written as a 32-bit number in this byte order, it would land in the second half, and a
        // reader would find 0.
        if (type == 3 && count == 1) { p16(value); p16(0); } else p32(value);
    };
    // Must match the number of entry calls below, and the 7 in the two offsets as well.
    p16(7);
    entry(256, 3, 1, 2);
    entry(257, 4, 1, 1);
    entry(258, 3, 1, 16);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 1);
    // Header, entry count, 7 entries and the closing offset take 8 + 2 + 84 + 4 = 98 bytes, so the
    // pixels start there.
    entry(273, 4, 1, 8 + 2 + 7 * 12 + 4);
    // The resolution fraction follows the pixels at 102. This holds only for exactly four pixel
    // bytes, so callers must pass two 16-bit samples.
    entry(282, 5, 1, 8 + 2 + 7 * 12 + 4 + 4);
    p32(0);
    d.insert(d.end(), pixels.begin(), pixels.end());
    p32(600); p32(2);  // 600/2 -> 300 dpi
    return d;
}
}  // namespace

// The file bytes 12 34 must arrive as the number 0x1234 in the host's order. The file has no strip
// byte count and no samples-per-pixel entry, so the reader must also manage without these.
TEST(ImageFile, BigEndianTiffSamplesAreSwapped) {
    CMemoryImageStream f(BigEndianGrey16({0x12, 0x34, 0xAB, 0xCD}));
    CImageFile codec;
    CScanImage img;
    ASSERT_EQ(codec.ReadTiff(&f, &img), 0) << codec.GetErrorText();
    EXPECT_EQ(codec.IsLittleEndian(), 0);
    ASSERT_EQ(img.GetDepth(), 16);
    const WORD* w = reinterpret_cast<const WORD*>(img.GetBits());
    EXPECT_EQ(w[0], 0x1234);
    EXPECT_EQ(w[1], 0xABCD);
    EXPECT_EQ(img.GetXResolution(), 300);
}

namespace {
// Returns the bytes of a valid file that the tests can damage. EXPECT is used since the ASSERT
// macros need a function without a return value.
std::vector<BYTE> OwnTiff(WORD ch, WORD bits, LONG w, LONG h) {
    auto img = MakeImage(ch, bits, w, h);
    CMemoryImageStream f;
    EXPECT_EQ(CImageFile().WriteTiff(img.get(), &f), 0);
    return f.Data();
}
void Set16(std::vector<BYTE>& d, size_t off, unsigned v) { d[off] = static_cast<BYTE>(v); d[off + 1] = static_cast<BYTE>(v >> 8); }
// Low half first, to match the little-endian files the writer produces.
void Set32(std::vector<BYTE>& d, size_t off, uint32_t v) { Set16(d, off, v & 0xFFFF); Set16(d, off + 2, v >> 16); }
// Offset of an entry's value, with entries counted as in the layout test's tag list: 1 width, 2
// height, 3 bits per sample, 4 compression, 5 photometric, 6 strip offset, 7 samples per pixel.
size_t Value(int entry) { return 10 + 12 * entry + 8; }
}  // namespace

TEST(ImageFile, BrokenTiffFilesFailWithTheirText) {
    using Edit = void (*)(std::vector<BYTE>&);
    // Each edit spoils a valid 4 x 4 grey file in one respect. The case of the bad bits offset
    // also sets the count to 3, because with a count of 1 the field would be taken as the value
    // itself. Six bytes are less than the 8-byte header, so that file gets the mapping text and
    // not the format one.
    struct Case { const char* name; Edit edit; const char* text; } cases[] = {
        {"compressed", [](auto& d) { Set16(d, Value(4), 5); }, CImageFile::kErrCompressed},
        {"palette colour", [](auto& d) { Set16(d, Value(5), 3); }, CImageFile::kErrPaletteColour},
        {"4-bit", [](auto& d) { Set16(d, Value(3), 4); }, CImageFile::kErrFormat},
        {"two samples", [](auto& d) { Set16(d, Value(7), 2); }, CImageFile::kErrFormat},
        {"truncated pixels", [](auto& d) { d.resize(d.size() - 1); }, CImageFile::kErrFormat},
        {"strip past the end", [](auto& d) { Set32(d, Value(6), 0xFFFFFFF0u); }, CImageFile::kErrFormat},
        {"directory past the end", [](auto& d) { Set32(d, 4, 0x7FFFFFFFu); }, CImageFile::kErrFormat},
        {"entry count past the end", [](auto& d) { Set16(d, 8, 0xFFFF); }, CImageFile::kErrFormat},
        {"huge width", [](auto& d) { Set32(d, Value(1), 0x7FFFFFFFu); }, CImageFile::kErrFormat},
        {"zero height", [](auto& d) { Set32(d, Value(2), 0); }, CImageFile::kErrFormat},
        {"bits offset past the end", [](auto& d) { Set16(d, 10 + 12 * 3 + 4, 3); Set32(d, Value(3), 0xFFFFFFF0u); },
         CImageFile::kErrFormat},
        {"not a TIFF", [](auto& d) { d[0] = 'X'; }, CImageFile::kErrFormat},
        {"header only", [](auto& d) { d.resize(6); }, CImageFile::kErrMapping},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so that damage from one edit doesn't reach the next.
        auto d = OwnTiff(1, 8, 4, 4);
        c.edit(d);
        CMemoryImageStream f(d);
        CImageFile codec;
        CScanImage img;
        EXPECT_EQ(codec.ReadTiff(&f, &img), 1) << c.name;
        EXPECT_EQ(codec.GetErrorText(), c.text) << c.name;
    }
    CImageFile codec;
    CScanImage img;
    CMemoryImageStream empty;
    // An empty stream gives the same text as a file cut inside its header. For a null stream only
    // the return value is checked.
    EXPECT_EQ(codec.ReadTiff(&empty, &img), 1);
    EXPECT_EQ(codec.GetErrorText(), CImageFile::kErrMapping);
    EXPECT_EQ(codec.ReadTiff(nullptr, &img), 1);
}

namespace {
std::vector<BYTE> OwnBmp(WORD ch, WORD bits, LONG w, LONG h) {
    auto img = MakeImage(ch, bits, w, h);
    CMemoryImageStream f;
    EXPECT_EQ(CImageFile().WriteBmp(img.get(), &f), 0);
    return f.Data();
}
}  // namespace

TEST(ImageFile, BrokenBmpFilesFail) {
    using Edit = void (*)(std::vector<BYTE>&);
    // The edits address the standard header fields: 10 pixel offset, 14 info size, 18 width, 22
    // height, 28 bit depth, 30 compression. In the huge case each dimension fits its field, but
    // their product is near 2^62 and far beyond 32 bits. A negative height is not listed, since it
    // stands for a top-down file.
    struct Case { const char* name; Edit edit; } cases[] = {
        {"not BM", [](auto& d) { d[1] = 'X'; }},
        {"short header", [](auto& d) { d.resize(40); }},
        {"truncated rows", [](auto& d) { d.resize(d.size() - 1); }},
        {"offset past the end", [](auto& d) { Set32(d, 10, 0xFFFFFF00u); }},
        {"RLE", [](auto& d) { Set32(d, 30, 1); }},
        {"16-bit", [](auto& d) { Set16(d, 28, 16); }},
        {"32-bit", [](auto& d) { Set16(d, 28, 32); }},
        {"zero width", [](auto& d) { Set32(d, 18, 0); }},
        {"negative width", [](auto& d) { Set32(d, 18, 0xFFFFFFF0u); }},
        {"huge size", [](auto& d) { Set32(d, 18, 0x7FFFFFFFu); Set32(d, 22, 0x7FFFFFFFu); }},
        {"info size past the end", [](auto& d) { Set32(d, 14, 0xFFFFFFF0u); }},
    };
    for (const auto& c : cases) {
        auto d = OwnBmp(1, 8, 4, 4);
        c.edit(d);
        CMemoryImageStream f(d);
        // A marker address that is not dereferenced. It must still be there after the failure:
        // ReadBmp sets the pointer only on success, so callers have nothing to delete when it
        // returns 1.
        CScanImage* img = reinterpret_cast<CScanImage*>(0x1);
        EXPECT_EQ(CImageFile().ReadBmp(&f, &img), 1) << c.name;
        EXPECT_EQ(img, reinterpret_cast<CScanImage*>(0x1)) << c.name;
    }
}

TEST(ImageFile, TopDownBmpAndShortColourTable) {
    auto d = OwnBmp(1, 8, 3, 2);
    // make it top-down: swap the two 4-byte rows and negate the height
    std::vector<BYTE> r0(d.begin() + 1078, d.begin() + 1082);
    std::copy(d.begin() + 1082, d.begin() + 1086, d.begin() + 1078);
    std::copy(r0.begin(), r0.end(), d.begin() + 1082);
    // A negative height says that the first row in the file is the top one. The image read from it
    // still reports a height of 2.
    Set32(d, 22, static_cast<uint32_t>(-2));
    CMemoryImageStream f(d);
    CScanImage* img = nullptr;
    ASSERT_EQ(CImageFile().ReadBmp(&f, &img), 0);
    std::unique_ptr<CScanImage> owned(img);
    // Same arguments and default seed, so the pixels equal those of the edited file. Read in the
    // usual bottom-up order, they serve as the reference for all 3 * 2 bytes.
    auto ref = OwnBmp(1, 8, 3, 2);
    CMemoryImageStream rf(ref);
    CScanImage* refImg = nullptr;
    ASSERT_EQ(CImageFile().ReadBmp(&rf, &refImg), 0);
    std::unique_ptr<CScanImage> ownedRef(refImg);
    EXPECT_EQ(img->GetHeight(), 2);
    EXPECT_EQ(std::memcmp(img->GetBits(), refImg->GetBits(), 6), 0);

    // a 1-bit file with a colour table of 2 entries right before the pixels
    auto b = OwnBmp(1, 1, 9, 2);
    // Offset 46 holds the number of colours used. The writer leaves it at 0; here the 2 is stated
    // openly, and the table still ends at 62, where the pixels start.
    Set32(b, 46, 2);
    CMemoryImageStream bf(b);
    CScanImage* bw = nullptr;
    ASSERT_EQ(CImageFile().ReadBmp(&bf, &bw), 0);
    delete bw;
}

#ifndef _WIN32
#include <unistd.h>

// Independent readers: libtiff's tools, and Python's imaging library for pixel values.
namespace {
// Per process: runs of the suite beside each other share the temporary folder.
std::string TempPath(const char* name) {
    return std::string(::testing::TempDir()) + std::to_string(getpid()) + "_" + name;
}
// The shell looks the tool up without running it, and only the exit status counts, as the output
// is thrown away.
bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }
// Returns the command's standard output. If the pipe can't be opened the result is empty, and the
// exit status is dropped, so callers must judge by the text. They add 2>&1 when they need warnings
// too.
std::string RunCommand(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}
// ASSERT_NE works here because the function returns nothing; on failure it leaves only Save, and
// the calling test goes on.
void Save(const std::vector<BYTE>& d, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(d.data(), 1, d.size(), f);
    std::fclose(f);
}
// Takes the first interpreter that can import PIL. The fallback name is returned without that
// proof, so a test has to try the import itself before relying on it.
std::string Python() {
    for (const char* p : {"/usr/bin/python3", "python3"})
        if (std::system((std::string(p) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0) return p;
    return "python3";
}
// Pixel values as PIL sees them: one line of space-separated integers, row-major, channels interleaved.
std::string PilPixels(const std::string& path) {
    // PIL gives colour pixels as tuples and the others as plain numbers; wrapping the latter in a
    // tuple of one lets the same loop print both.
    return RunCommand(Python() + " -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]); im.load(); "
               "print(' '.join(str(c) for p in im.getdata() for c in (p if isinstance(p, tuple) else (p,))))\" " +
               path);
}
}  // namespace

TEST(ImageFileExternal, TiffIsAcceptedByLibtiff) {
    if (!Have("tiffinfo") || !Have("tiffdump")) GTEST_SKIP() << "libtiff-tools missing";
    struct Depth { WORD ch, bits; const char* photometric; } depths[] = {
        {1, 1, "min-is-white"}, {1, 8, "min-is-black"}, {1, 16, "min-is-black"}, {3, 8, "RGB"}, {3, 16, "RGB"}};
    for (const auto& d : depths) {
        // A width of 13 is no multiple of 8, so the 1-bit file has padding bits at the end of each
        // row.
        auto img = MakeImage(d.ch, d.bits, 13, 5);
        CMemoryImageStream f;
        ASSERT_EQ(CImageFile().WriteTiff(img.get(), &f), 0);
        const std::string path = TempPath("z58_ext.tif");
        Save(f.Data(), path);
        const std::string info = RunCommand("tiffinfo " + path + " 2>&1");
        EXPECT_NE(info.find("Image Width: 13 Image Length: 5"), std::string::npos) << info;
        EXPECT_NE(info.find("Bits/Sample: " + std::to_string(d.bits)), std::string::npos) << info;
        EXPECT_NE(info.find(d.photometric), std::string::npos) << info;
        EXPECT_EQ(info.find("Error"), std::string::npos) << info;
        // The Predictor tag of the layout is unknown to libtiff without compression; nothing else warns.
        size_t warnings = 0;
        for (size_t at = info.find("Warning"); at != std::string::npos; at = info.find("Warning", at + 1)) ++warnings;
        // Exactly one warning is accepted, and only if the text names tag 317; any further one
        // fails the test.
        EXPECT_EQ(warnings, info.find("Unknown field with tag 317") != std::string::npos ? 1u : 0u) << info;
        const std::string dump = RunCommand("tiffdump " + path + " 2>&1");
        // The count of 28 includes the terminating zero, so it is one more than the visible
        // characters.
        EXPECT_NE(dump.find("Artist (315) ASCII (2) 28<Tamberl Write TIF FILE 1"), std::string::npos) << dump;
    }
}

TEST(ImageFileExternal, PixelsMatchPil) {
    if (std::system((Python() + " -c 'import PIL' >/dev/null 2>&1").c_str()) != 0) GTEST_SKIP() << "python3-pil missing";
    struct Case { bool tiff; WORD ch, bits; } cases[] = {
        {false, 1, 8}, {false, 3, 8}, {false, 1, 4}, {false, 1, 1}, {true, 1, 8}, {true, 3, 8}};
    for (const auto& c : cases) {
        auto img = MakeImage(c.ch, c.bits, 7, 3, 99);
        // With a ramp as palette, index n means grey n, so the raw bytes are also the grey values
        // expected from the TIFF.
        if (c.bits == 8 && c.ch == 1 && c.tiff)
            for (int i = 0; i < 256; ++i) img->GetPalette()[3 * i] = img->GetPalette()[3 * i + 1] = img->GetPalette()[3 * i + 2] = static_cast<BYTE>(i);
        CMemoryImageStream f;
        ASSERT_EQ(c.tiff ? CImageFile().WriteTiff(img.get(), &f) : CImageFile().WriteBmp(img.get(), &f), 0);
        const std::string path = TempPath(c.tiff ? "z58_ext_pil.tif" : "z58_ext_pil.bmp");
        Save(f.Data(), path);
        // expected values: palette images as PIL's palette indices (P mode) or grey values (L mode)
        std::string expect;
        const int depth = c.ch * c.bits;
        // n counts pixels across rows, as the packed image has no row padding. At four bits the
        // even n is the high half of a byte; as the width is 7, the second row starts in a low
        // half. At one bit the first pixel is the top bit, so n = 9 is bit 6 of byte 1.
        for (int n = 0; n < 7 * 3; ++n) {
            unsigned v[3];
            int k = 1;
            if (depth == 24) { k = 3; for (int j = 0; j < 3; ++j) v[j] = img->GetBits()[3 * n + j]; }
            else if (depth == 8) v[0] = img->GetBits()[n];
            else if (depth == 4) v[0] = (n & 1) ? (img->GetBits()[n / 2] & 15) : (img->GetBits()[n / 2] >> 4);
            else v[0] = (img->GetBits()[n / 8] >> (7 - n % 8)) & 1;
            for (int j = 0; j < k; ++j) expect += (expect.empty() ? "" : " ") + std::to_string(v[j]);
        }
        std::string got = PilPixels(path);
        while (!got.empty() && (got.back() == '\n' || got.back() == '\r')) got.pop_back();
        if (depth == 1 && !c.tiff) {
            // PIL gives a 1-bit BMP as palette indices too, or 0/255 for mode "1"
            std::string alt;
            // At one bit the expected text holds only 0, 1 and spaces, so replacing each 1 by 255
            // gives the second accepted form: "0 1" becomes "0 255".
            for (char ch : expect) alt += ch == '1' ? std::string("255") : std::string(1, ch);
            EXPECT_TRUE(got == expect || got == alt) << got << "\n" << expect;
        } else {
            EXPECT_EQ(got, expect) << (c.tiff ? "tiff " : "bmp ") << depth;
        }
    }
}
#endif
