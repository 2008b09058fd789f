// z58scan's window-free parts: options, BMP files, TWAIN names.
#include <gtest/gtest.h>

#include <cstring>

#include "BmpFile.h"
#include "Options.h"
#ifdef _WIN32
#include "TwainNames.h"
#endif

namespace {

bool Parse(std::vector<std::string> args, ScanOptions& o, std::string& e) { return ParseOptions(args, o, e); }

TEST(Z58ScanOptions, AcceptsTheDocumentedOptions) {
    ScanOptions o;
    std::string e;
    ASSERT_TRUE(Parse({"--pixel", "gray", "--bits", "16", "--dpi", "300", "--area", "0.5,1,8,10.25", "--xfer",
                       "memory", "--out", "a\\b.bmp", "--ui", "--frames", "3"},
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
    EXPECT_EQ("a\\b.bmp", o.FrameFile(1));
    EXPECT_EQ("a\\b-3.bmp", o.FrameFile(3));
    ScanOptions d;
    EXPECT_EQ(24, d.Bits());
    EXPECT_EQ("KOVALTE Z58", d.source);
    d.out = "dir.x\\noext";
    EXPECT_EQ("dir.x\\noext-2", d.FrameFile(2));
}

TEST(Z58ScanOptions, RejectsBadValuesWithAMessage) {
    const std::vector<std::vector<std::string>> bad = {
        {"--pixel", "cmyk"}, {"--bits", "12"}, {"--bits"}, {"--dpi", "0"}, {"--dpi", "12x"},
        {"--area", "1,2,3"}, {"--area", "1,2,0.5,4"}, {"--area", "0,0,1,1,1"}, {"--area", "a,b,c,d"},
        {"--xfer", "fax"}, {"--frames", "0"}, {"--frames", "9"}, {"--out", ""}, {"--wat"},
        {"--source", std::string(40, 'x')}};
    for (const auto& args : bad) {
        ScanOptions o;
        std::string e;
        EXPECT_FALSE(Parse(args, o, e)) << args[0];
        EXPECT_FALSE(e.empty()) << args[0];
    }
}

TEST(Z58ScanBmp, RasterRowsBecomeABottomUpBgrFile) {
    Raster r;
    r.width = 3;
    r.height = 2;
    r.bitsPerPixel = 24;
    r.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    std::string note;
    std::vector<uint8_t> f = BmpFromRaster(r, 300, note);
    ASSERT_EQ(54u + 2 * 12, f.size());  // rows padded to 12 bytes
    EXPECT_TRUE(note.empty());
    EXPECT_EQ(54, f[10]);
    EXPECT_EQ(11811u, uint32_t(f[38] | f[39] << 8));  // 300 dpi in pixels per metre
    // Bottom row first: row 1 (10..18) as BGR.
    EXPECT_EQ((std::vector<uint8_t>{12, 11, 10, 15, 14, 13, 18, 17, 16}), std::vector<uint8_t>(f.begin() + 54, f.begin() + 63));
    EXPECT_EQ((std::vector<uint8_t>{3, 2, 1}), std::vector<uint8_t>(f.begin() + 66, f.begin() + 69));

    Raster g;
    g.width = 2;
    g.height = 1;
    g.bitsPerPixel = 16;
    g.rows = {0x34, 0x12, 0xCD, 0xAB};
    f = BmpFromRaster(g, 100, note);
    EXPECT_EQ("16-bit samples written as 8-bit", note);
    ASSERT_EQ(54u + 1024 + 4, f.size());
    EXPECT_EQ(0x12, f[54 + 1024]);
    EXPECT_EQ(0xAB, f[54 + 1025]);
}

TEST(Z58ScanBmp, StripsMustFitTheImage) {
    Raster r;
    r.width = 4;
    r.height = 3;
    r.bitsPerPixel = 8;
    r.rows.assign(12, 0);
    const uint8_t strip[10] = {1, 2, 3, 4, 9, 5, 6, 7, 8, 9};
    EXPECT_TRUE(r.PutStrip(1, 2, 5, strip, sizeof strip));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), r.rows);
    EXPECT_FALSE(r.PutStrip(2, 2, 5, strip, sizeof strip)) << "past the last row";
    EXPECT_FALSE(r.PutStrip(0, 2, 5, strip, 9)) << "more rows than bytes";
    EXPECT_FALSE(r.PutStrip(0, 1, 3, strip, sizeof strip)) << "rows narrower than the image";
}

std::vector<uint8_t> Dib(int32_t w, int32_t h, uint16_t bits, uint32_t clrUsed, size_t extra) {
    std::vector<uint8_t> d(40, 0);
    auto put = [&](size_t at, uint32_t v, int n) { for (int i = 0; i < n; ++i) d[at + i] = uint8_t(v >> (8 * i)); };
    put(0, 40, 4), put(4, uint32_t(w), 4), put(8, uint32_t(h), 4), put(12, 1, 2), put(14, bits, 2), put(32, clrUsed, 4);
    d.resize(d.size() + extra, 0x5A);
    return d;
}

TEST(Z58ScanBmp, DibsAreCheckedAgainstTheirBlock) {
    std::vector<uint8_t> out;
    std::string e;
    auto grey = Dib(3, 2, 8, 0, 1024 + 8);  // 256 colours by default, rows of 4 bytes
    ASSERT_TRUE(BmpFromDib(grey.data(), grey.size(), out, e)) << e;
    EXPECT_EQ(14u + grey.size(), out.size());
    EXPECT_EQ(14u + 40 + 1024, uint32_t(out[10] | out[11] << 8));
    auto topDown = Dib(2, -2, 24, 0, 16);
    EXPECT_TRUE(BmpFromDib(topDown.data(), topDown.size(), out, e)) << e;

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
        EXPECT_FALSE(BmpFromDib(c.dib.data(), c.dib.size(), out, e)) << c.why;
        EXPECT_NE(std::string::npos, e.find(c.why)) << e;
    }
}

#ifdef _WIN32
TEST(Z58ScanNames, CodesInWords) {
    EXPECT_EQ("DG_CONTROL / DAT_IDENTITY / MSG_OPENDS", TripletName(1, 0x0003, 0x0401));
    EXPECT_EQ("DG_IMAGE / DAT_IMAGENATIVEXFER / MSG_GET", TripletName(2, 0x0104, 0x0001));
    EXPECT_EQ("TWRC_CANCEL", ReturnCodeName(3));
    EXPECT_EQ("TWCC_SEQERROR", ConditionCodeName(11));
    EXPECT_EQ("DAT 0x7777", DatName(0x7777));
    EXPECT_EQ("condition code 0x0063", ConditionCodeName(99));
    EXPECT_EQ("ICAP_PIXELTYPE", CapName(0x0101));
}
#endif

}  // namespace
