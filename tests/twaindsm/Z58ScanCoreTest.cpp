// z58scan's window-free parts: options, BMP files, TWAIN names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BmpFile.h"
#include "Options.h"
#ifdef _WIN32
#include "TwainNames.h"
#endif

namespace {

// Checks the option parser, the BMP writer, the DIB header check and, on Windows, the names of
// TWAIN codes, with no scanner or window involved. Failures come back as false plus a message in a
// string, so the tests look at both. The BMP tests write a scratch file, close it through Finish
// or the writer's destructor, and compare the bytes on disk with values worked out by hand. Dib
// builds memory blocks for the header check, which needs no file.
bool Parse(std::vector<std::string> args, ScanOptions& o, std::string& e) { return ParseOptions(args, o, e); }

TEST(Z58ScanOptions, AcceptsTheDocumentedOptions) {
    ScanOptions o;
    std::string e;
    ASSERT_TRUE(Parse({"--pixel", "gray", "--bits", "16", "--dpi", "300", "--area", "0.5,1,8,10.25", "--xfer",
                       "memory", "--out", "a\\b.bmp", "--ui", "--frames", "3", "--cancel-after", "2.5"},
                      o, e))
        << e;
    EXPECT_EQ(ScanOptions::Pixel::gray, o.pixel);
    EXPECT_EQ(16, o.Bits());
    EXPECT_EQ(300.0, o.dpi);
    ASSERT_TRUE(o.haveArea);
    EXPECT_EQ(0.5, o.area[0]);
    EXPECT_EQ(10.25, o.area[3]);
    EXPECT_EQ(ScanOptions::Xfer::memory, o.xfer);
    EXPECT_TRUE(o.ui);
    EXPECT_EQ(3, o.frames);
    EXPECT_EQ(2.5, o.cancelAfter);
    // The first frame keeps the given name; later ones get their number before the extension.
    EXPECT_EQ("a\\b.bmp", o.FrameFile(1));
    EXPECT_EQ("a\\b-3.bmp", o.FrameFile(3));
    ScanOptions d;
    EXPECT_EQ(24, d.Bits());
    EXPECT_EQ("KOVALTE Z58", d.source);
    // The dot belongs to the folder, not to an extension, so the number goes at the very end.
    d.out = "dir.x\\noext";
    EXPECT_EQ("dir.x\\noext-2", d.FrameFile(2));
}

TEST(Z58ScanOptions, RejectsBadValuesWithAMessage) {
    // Covers unknown words, a missing value, trailing characters as in 12x, numbers out of range
    // and lists of the wrong length. The area 1,2,0.5,4 fails because its third value is below its
    // first. A source name of 40 characters is longer than a TWAIN product name can be.
    const std::vector<std::vector<std::string>> bad = {
        {"--pixel", "cmyk"}, {"--bits", "12"}, {"--bits"}, {"--dpi", "0"}, {"--dpi", "12x"},
        {"--area", "1,2,3"}, {"--area", "1,2,0.5,4"}, {"--area", "0,0,1,1,1"}, {"--area", "a,b,c,d"},
        {"--xfer", "fax"}, {"--frames", "0"}, {"--frames", "9"}, {"--out", ""}, {"--wat"},
        {"--source", std::string(40, 'x')}, {"--cancel-after", "0"}, {"--cancel-after", "soon"}};
    for (const auto& args : bad) {
        ScanOptions o;
        std::string e;
        EXPECT_FALSE(Parse(args, o, e)) << args[0];
        EXPECT_FALSE(e.empty()) << args[0];
    }
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::vector<uint8_t> v;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        // The int keeps EOF apart from a data byte of 0xFF. A file that can't be opened gives an
        // empty vector.
        for (int c; (c = std::fgetc(f)) != EOF;) v.push_back(uint8_t(c));
        std::fclose(f);
    }
    return v;
}

bool Exists(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

uint32_t U32(const std::vector<uint8_t>& f, size_t at) {
    // BMP fields are little-endian. The top byte is widened to unsigned first, since shifting it
    // as an int could run into the sign bit. The caller must make sure that four bytes exist from
    // this position.
    return uint32_t(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24);
}

// A scratch file beside the test program.
struct ScratchFile {
    std::string path = "z58scan-core-" + std::to_string(std::rand()) + ".bmp";
    ~ScratchFile() { std::remove(path.c_str()); }
};

// Strips in TWAIN order go to their place in a bottom-up BGR file, in whatever order they come;
// an image whose height was not known is turned round at the end. Both give the same file.
TEST(Z58ScanBmp, StripsBecomeABottomUpBgrFile) {
    const uint8_t rows[3][9] = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18},
                                {19, 20, 21, 22, 23, 24, 25, 26, 27}};
    std::vector<uint8_t> files[2];
    // Zero stands for a height not known when the file is opened.
    for (uint32_t known : {3u, 0u}) {
        // Declared before the writer and so destroyed after it, when the file is closed and can be
        // removed.
        ScratchFile out;
        BmpWriter bmp;
        std::string e;
        ASSERT_TRUE(bmp.Open(out.path, 3, known, 24, 300, e)) << e;
        const uint8_t both[2][9] = {{10, 11, 12, 13, 14, 15, 16, 17, 18}, {19, 20, 21, 22, 23, 24, 25, 26, 27}};
        // Rows 1 and 2 arrive before row 0, each 9 bytes long, so the writer must place strips by
        // row number and not by arrival.
        ASSERT_TRUE(bmp.PutStrip(1, 2, 9, both[0], sizeof both, e)) << e;
        ASSERT_TRUE(bmp.PutStrip(0, 1, 9, rows[0], 9, e)) << e;
        ASSERT_TRUE(bmp.Finish(e)) << e;
        EXPECT_TRUE(bmp.Note().empty());
        files[known ? 0 : 1] = FileBytes(out.path);
    }
    const std::vector<uint8_t>& f = files[0];
    ASSERT_EQ(54u + 3 * 12, f.size());  // rows padded to 12 bytes
    EXPECT_EQ(f.size(), U32(f, 2));
    EXPECT_EQ(54u, U32(f, 10));
    EXPECT_EQ(3u, U32(f, 22)) << "bottom-up";
    // 300 / 0.0254 is 11811.02, stored as 11811.
    EXPECT_EQ(11811u, U32(f, 38));  // 300 dpi in pixels per metre
    // Bottom row first: row 2 (19..27) as BGR, then row 1, then row 0.
    EXPECT_EQ((std::vector<uint8_t>{21, 20, 19, 24, 23, 22, 27, 26, 25}), std::vector<uint8_t>(f.begin() + 54, f.begin() + 63));
    // Each stored row takes 12 bytes, so row 1 starts at 54 + 12 = 66 and row 0 at 54 + 24 = 78.
    EXPECT_EQ((std::vector<uint8_t>{12, 11, 10}), std::vector<uint8_t>(f.begin() + 66, f.begin() + 69));
    EXPECT_EQ((std::vector<uint8_t>{3, 2, 1}), std::vector<uint8_t>(f.begin() + 78, f.begin() + 81));
    EXPECT_EQ(files[0], files[1]) << "the height grown from the strips";
}

TEST(Z58ScanBmp, SixteenBitSamplesKeepTheirHighByte) {
    ScratchFile out;
    BmpWriter bmp;
    std::string e;
    ASSERT_TRUE(bmp.Open(out.path, 2, 1, 16, 100, e)) << e;
    // Two little-endian samples, 0x1234 and 0xABCD, of which 0x12 and 0xAB are kept.
    const uint8_t row[4] = {0x34, 0x12, 0xCD, 0xAB};
    ASSERT_TRUE(bmp.PutStrip(0, 1, 4, row, 4, e)) << e;
    ASSERT_TRUE(bmp.Finish(e)) << e;
    EXPECT_EQ("16-bit samples written as 8-bit", bmp.Note());
    std::vector<uint8_t> f = FileBytes(out.path);
    // 54 bytes of headers, 256 palette entries of 4 bytes, and one row of 2 pixels padded to 4
    // bytes.
    ASSERT_EQ(54u + 1024 + 4, f.size());  // a grey palette
    EXPECT_EQ(0x12, f[54 + 1024]);
    EXPECT_EQ(0xAB, f[54 + 1025]);
}

TEST(Z58ScanBmp, StripsMustFitTheImageAndAnUnfinishedFileGoes) {
    ScratchFile out;
    {
        BmpWriter bmp;
        std::string e;
        ASSERT_TRUE(bmp.Open(out.path, 4, 3, 8, 100, e)) << e;
        // Two rows of 4 pixels, each followed by a padding byte, 9, that is not part of the image.
        const uint8_t strip[10] = {1, 2, 3, 4, 9, 5, 6, 7, 8, 9};
        EXPECT_TRUE(bmp.PutStrip(1, 2, 5, strip, sizeof strip, e)) << e;
        // Rows 2 and 3 are asked for, but the last row of a 3-row image is 2. The next call needs
        // 2 x 5 = 10 bytes and offers 9.
        EXPECT_FALSE(bmp.PutStrip(2, 2, 5, strip, sizeof strip, e)) << "past the last row";
        EXPECT_FALSE(bmp.PutStrip(0, 2, 5, strip, 9, e)) << "more rows than bytes";
        EXPECT_FALSE(bmp.PutStrip(0, 1, 3, strip, sizeof strip, e)) << "rows narrower than the image";
        EXPECT_TRUE(Exists(out.path));
    }
    EXPECT_FALSE(Exists(out.path)) << "a transfer that did not finish leaves no file";
    BmpWriter none;
    std::string e;
    EXPECT_FALSE(none.Open(out.path, 0, 10, 24, 100, e)) << "no width";
    // Rows of 300000 bytes times 100000 rows make 30000000000 bytes, beyond the 32-bit size field
    // of a BMP.
    EXPECT_FALSE(none.Open(out.path, 100000, 100000, 24, 100, e)) << "past the size a BMP can hold";
    EXPECT_NE(std::string::npos, e.find("too large")) << e;
}

std::vector<uint8_t> Dib(int32_t w, int32_t h, uint16_t bits, uint32_t clrUsed, size_t extra) {
    // A 40-byte BITMAPINFOHEADER; fields not set below stay zero, which means uncompressed. The
    // extra filler bytes stand for palette and pixels.
    std::vector<uint8_t> d(40, 0);
    auto put = [&](size_t at, uint32_t v, int n) { for (int i = 0; i < n; ++i) d[at + i] = uint8_t(v >> (8 * i)); };
    put(0, 40, 4), put(4, uint32_t(w), 4), put(8, uint32_t(h), 4), put(12, 1, 2), put(14, bits, 2), put(32, clrUsed, 4);
    d.resize(d.size() + extra, 0x5A);
    return d;
}

TEST(Z58ScanBmp, DibsAreCheckedAgainstTheirBlock) {
    uint8_t header[14];
    uint64_t bytes = 0;
    std::string e;
    auto grey = Dib(3, 2, 8, 0, 1024 + 8);  // 256 colours by default, rows of 4 bytes
    ASSERT_TRUE(BmpHeaderForDib(grey.data(), grey.size(), header, bytes, e)) << e;
    EXPECT_EQ(grey.size(), bytes);
    // The file size is the 14-byte file header plus the block: 14 + 40 + 1024 + 8 = 1086.
    EXPECT_EQ(14u + grey.size(), uint32_t(header[2] | header[3] << 8 | header[4] << 16));
    EXPECT_EQ(14u + 40 + 1024, uint32_t(header[10] | header[11] << 8));
    // A negative height marks a top-down DIB. Two 24-bit pixels take 6 bytes, padded to 8, so two
    // rows need 16.
    auto topDown = Dib(2, -2, 24, 0, 16);
    EXPECT_TRUE(BmpHeaderForDib(topDown.data(), topDown.size(), header, bytes, e)) << e;

    struct Case {
        std::vector<uint8_t> dib;
        const char* why;
    } bad[] = {
        {Dib(3, 2, 8, 0, 1024 + 7), "larger than its memory block"},
        {Dib(3, 2, 8, 300, 4000), "palette is too large"},
        {Dib(0, 2, 24, 0, 64), "header is not usable"},
        {Dib(3, 2, 48, 0, 64), "48 bits per pixel"},
        {Dib(100000, 100000, 24, 0, 64), "larger than its memory block"},
        {std::vector<uint8_t>(20, 0), "header is not usable"},
    };
    for (const Case& c : bad) {
        EXPECT_FALSE(BmpHeaderForDib(c.dib.data(), c.dib.size(), header, bytes, e)) << c.why;
        EXPECT_NE(std::string::npos, e.find(c.why)) << e;
    }
}

#ifdef _WIN32
TEST(Z58ScanNames, CodesInWords) {
    EXPECT_EQ("DG_CONTROL / DAT_IDENTITY / MSG_OPENDS", TripletName(1, 0x0003, 0x0401));
    EXPECT_EQ("DG_IMAGE / DAT_IMAGENATIVEXFER / MSG_GET", TripletName(2, 0x0104, 0x0001));
    EXPECT_EQ("TWRC_CANCEL", ReturnCodeName(3));
    EXPECT_EQ("TWCC_SEQERROR", ConditionCodeName(11));
    // A code without a known name is shown in hexadecimal with four digits, so 99 becomes 0x0063.
    EXPECT_EQ("DAT 0x7777", DatName(0x7777));
    EXPECT_EQ("condition code 0x0063", ConditionCodeName(99));
    EXPECT_EQ("ICAP_PIXELTYPE", CapName(0x0101));
}
#endif

}  // namespace
