// Fax file conversion: BMP reading, page layout, the TIFF Class F file as libtiff's tools decode
// it, the phase C data of a transmission, and the trace and history line formats.
#include <gtest/gtest.h>

#include <cstring>

#include "BmpImage.h"
#include "FaxHeader.h"
#include "FaxFile.h"
#include "FaxTestImages.h"
#include "MhCodec.h"
#include "PortTrace.h"

using namespace fxl;
using faxtest::Bitmap;

namespace {

// A fixture page: a frame, a diagonal, thin lines and a checker block.
bool Pattern(uint32_t x, uint32_t y) {
    // Coordinates are zero-based: columns 0 to 2 and rows 0 and 1 are solid black, so the page
    // starts with rows that are one long run.
    if (x < 3 || y < 2 || x % 97 == 0) return true;
    if (x == y || x == y + 1) return true;
    if (y % 7 == 0 && x > 200 && x < 640) return true;
    // Squares of 4 x 4 pixels: at (704, 44) the sum is 176 + 11 = 187, odd and so black; at (708,
    // 44) it is 188 and white.
    if (x > 700 && x < 760 && y > 40 && y < 100) return ((x / 4) + (y / 4)) % 2;
    return false;
}

Bitmap ToBitmap(const BilevelImage& img) { return Bitmap{img.width, img.height, img.pixels}; }

// Runs the whole conversion, from BMP bytes to the file as external tools read it. Each call
// overwrites fax.apf in dir, so after several calls the file of the last one remains there.
Bitmap ConvertAndDecode(const std::vector<uint8_t>& bmp, const FaxLayout& layout, const std::string& dir, std::string* tiffinfoErr) {
    BilevelImage img;
    std::string error;
    EXPECT_TRUE(DecodeBmp(bmp, img, error)) << error;
    const BilevelImage page = LayoutPage(img, layout);
    const std::string path = dir + "/fax.apf";
    faxtest::WriteFile(path, BuildFaxTiff(page, layout.highResolution));
    const std::string err = dir + "/tiffinfo.err";
    // The -D option makes tiffinfo read the image data too, not just the tags. Its error output
    // goes to a file because a warning can come with exit code 0; the caller decides whether any
    // text is acceptable.
    EXPECT_EQ(0, faxtest::Run("tiffinfo -D '" + path + "' >/dev/null 2>'" + err + "'"));
    const auto e = faxtest::ReadFile(err);
    if (tiffinfoErr) tiffinfoErr->assign(e.begin(), e.end());
    return faxtest::DecodeTiff(path);
}

}  // namespace

TEST(FaxConverter, FileDecodesToThePageAsLaidOut) {
    struct Case {
        int bpp;
        bool topDown;
        uint32_t w, h;
        uint32_t faxWidth;
        bool high, center, halfHeight;
    };
    const Case cases[] = {
        {1, false, 1654, 120, 1728, false, true, true},   // inverted palette, centred, halved
        {4, true, 800, 61, 2048, false, false, true},     // left, wide, odd row count halved
        {8, false, 1000, 50, 1728, true, true, true},     // high resolution keeps every row
        {24, true, 900, 40, 1728, false, true, false},
        {32, false, 2100, 30, 2048, false, true, false},  // wider than the fax: right part cropped
    };
    const std::string dir = faxtest::TempDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bpp " << c.bpp << " width " << c.w << " fax " << c.faxWidth);
        // The half-height option stays set in the high-resolution case on purpose: the layout must
        // ignore it there, and the expected page below is halved only when high is false.
        FaxLayout layout{c.faxWidth, c.high, (c.center ? coCenterImage : 0u) | (c.halfHeight ? coHalfHeight : 0u) | coYieldOften};
        std::string err;
        const Bitmap got = ConvertAndDecode(faxtest::MakeBmp(c.w, c.h, c.bpp, c.topDown, Pattern), layout, dir, &err);
        EXPECT_EQ("", err);
        const Bitmap want = faxtest::ExpectedPage(c.w, c.h, Pattern, c.faxWidth, c.center, c.halfHeight && !c.high);
        // The sizes are asserted first, so the pixel comparison runs only on pages of the same
        // shape.
        ASSERT_EQ(want.width, got.width);
        ASSERT_EQ(want.height, got.height);
        EXPECT_TRUE(want.black == got.black);
    }
    const std::string tags = dir + "/tags.txt";
    // Inspects the file left by the last case of the loop. The three tags declare Group 3 coding,
    // bytes filled from the lowest bit, and fill bits before the EOL codes; a decoder relies on
    // them to read the strip.
    ASSERT_EQ(0, faxtest::Run("tiffdump '" + dir + "/fax.apf' >'" + tags + "'"));
    const auto t = faxtest::ReadFile(tags);
    const std::string dump(t.begin(), t.end());
    EXPECT_NE(std::string::npos, dump.find("Compression (259) SHORT (3) 1<3>"));
    EXPECT_NE(std::string::npos, dump.find("FillOrder (266) SHORT (3) 1<2>"));
    EXPECT_NE(std::string::npos, dump.find("Group3Options (292) LONG (4) 1<4>"));
}

TEST(FaxConverter, EveryRunLengthOfBothColoursDecodes) {
    // Rows whose runs grow by one pixel: all lengths 0..2048 of white and black appear.
    BilevelImage page;
    page.width = kFaxWidthWide;
    std::vector<uint8_t> row;
    // Pads the row with white and appends it to the page. The resize never cuts a run, because the
    // loop flushes before a run that would not fit.
    auto flush = [&]() {
        row.resize(page.width, 0);
        page.pixels.insert(page.pixels.end(), row.begin(), row.end());
        ++page.height;
        row.clear();
    };
    // White and black runs of the same length follow each other. Lengths 1 to 44 take 1980 pixels
    // and white 45 makes 2025; black 45 would reach 2070, past 2048, so the first row is padded
    // with 23 white pixels and black 45 opens the next.
    for (uint32_t len = 0; len <= page.width; ++len) {
        for (int colour = 0; colour < 2; ++colour) {
            if (row.size() + len > page.width) flush();
            row.insert(row.end(), len, static_cast<uint8_t>(colour == 0 ? 0 : 1));
            // A run as wide as the page fills its row alone, so it is flushed at once for each
            // colour.
            if (len == page.width) flush();
        }
    }
    flush();
    page.pixels.resize(static_cast<size_t>(page.width) * page.height);
    const std::string dir = faxtest::TempDir(), path = dir + "/runs.apf";
    faxtest::WriteFile(path, BuildFaxTiff(page, false));
    // The shell's test ! -s fails when the error file has content, so one warning from tiffinfo is
    // enough to fail the check.
    EXPECT_EQ(0, faxtest::Run("tiffinfo -D '" + path + "' >/dev/null 2>'" + dir + "/err' && test ! -s '" + dir + "/err'"));
    const Bitmap got = faxtest::DecodeTiff(path);
    EXPECT_TRUE(ToBitmap(page) == got);
}

TEST(FaxConverter, BadBmpFilesAreRejected) {
    const auto good = faxtest::MakeBmp(16, 4, 24, false, Pattern);
    // Returns a copy of the good file with bytes overwritten in place at the given offset. The
    // length stays the same, so each case differs from a valid file in the patched field alone.
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        auto f = good;
        std::copy(bytes.begin(), bytes.end(), f.begin() + at);
        return f;
    };
    auto truncated = good;
    truncated.resize(good.size() - 1);
    // Numbers in the header are little-endian: 0x21, 0x4E is 0x4E21 = 20001, one above the width
    // limit, and 0xE0, 0x2E is 12000. There both sides are within their limits but 12000 x 12000
    // is 144 million pixels. These files still hold the few bytes of a 16 x 4 image, so the size
    // must be checked before the data length, or the error would be the truncation one.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        const char* error;
    } cases[] = {
        {"not BM", with(0, {'X', 'M'}), "not a BMP file"},
        {"core header", with(14, {12, 0, 0, 0}), "unsupported BMP header"},
        {"RLE", with(30, {1, 0, 0, 0}), "unsupported BMP compression"},
        {"16 bpp", with(28, {16, 0}), "unsupported BMP pixel format"},
        {"two planes", with(26, {2, 0}), "unsupported BMP pixel format"},
        {"zero width", with(18, {0, 0, 0, 0}), "bad BMP size"},
        {"too wide", with(18, {0x21, 0x4E, 0, 0}), "The page is too large: 20001 x 4 pixels (at most 20000 x 40000, 100 million pixels)"},
        // Within both sides' caps, but more pixels than a conversion can hold.
        {"too many pixels", with(18, {0xE0, 0x2E, 0, 0, 0xE0, 0x2E, 0, 0}),
         "The page is too large: 12000 x 12000 pixels (at most 20000 x 40000, 100 million pixels)"},
        {"offset past end", with(10, {0xFF, 0xFF, 0, 0}), "truncated BMP pixel data"},
        {"truncated pixels", truncated, "truncated BMP pixel data"},
        {"empty", {}, "not a BMP file"},
    };
    for (const auto& c : cases) {
        BilevelImage img;
        std::string error;
        // The exact text is compared as well, so a file refused for another reason than the
        // intended one fails the test.
        EXPECT_FALSE(DecodeBmp(c.file, img, error)) << c.what;
        EXPECT_EQ(c.error, error) << c.what;
    }
    // A palette index beyond the palette's entries counts as white.
    auto small = faxtest::MakeBmp(8, 1, 8, false, [](uint32_t x, uint32_t) { return x < 4; });
    small[46] = 2;  // biClrUsed 2: indexes 100 and 130 lie beyond it
    BilevelImage img;
    std::string error;
    // The left four pixels were drawn black, yet all eight must come out white: with the palette
    // cut to two entries, neither index may be looked up.
    ASSERT_TRUE(DecodeBmp(small, img, error));
    EXPECT_EQ(std::vector<uint8_t>(8, 0), img.pixels);
}

TEST(FaxConverter, FaxFileParsesBackAndBadFilesAreRefused) {
    BilevelImage page;
    page.width = kFaxWidthNormal;
    page.height = 3;
    page.pixels.assign(page.width * 3, 0);
    // One black pixel keeps the strip from being the same for all three rows.
    page.pixels[5] = 1;
    const auto file = BuildFaxTiff(page, true);
    FaxFileInfo info;
    std::string error;
    ASSERT_TRUE(ParseFaxTiff(file, info, error));
    EXPECT_EQ(kFaxWidthNormal, info.width);
    EXPECT_EQ(3u, info.rows);
    EXPECT_TRUE(info.highResolution);
    // The parser hands back the coded strip byte for byte, not decoded pixels.
    EXPECT_EQ(EncodeMhStrip(page), info.strip);

    auto truncated = file;
    truncated.resize(file.size() - 1);
    auto wrongMagic = file;
    // Byte 2 is the low byte of the TIFF version number, 42 in a valid little-endian file.
    wrongMagic[2] = 43;
    // Covers a file one byte short, a wrong version, no data at all, and a file that breaks off
    // after 40 bytes.
    for (const auto& bad : {truncated, wrongMagic, std::vector<uint8_t>{}, std::vector<uint8_t>(file.begin(), file.begin() + 40)})
        EXPECT_FALSE(ParseFaxTiff(bad, info, error));
}

TEST(FaxWire, PhaseCPadsEveryLineAndEndsWithRtc) {
    BilevelImage page;
    page.width = kFaxWidthNormal;
    page.height = 20;
    page.pixels.assign(page.width * page.height, 0);
    // One black pixel per row, 50 further right each time, from column 0 to column 950. The rows
    // code differently but stay short, so larger minimums need padding.
    for (uint32_t y = 0; y < page.height; ++y) page.pixels[y * page.width + y * 50] = 1;
    const auto strip = EncodeMhStrip(page);
    const std::string dir = faxtest::TempDir();
    for (size_t minBits : {size_t(0), size_t(96), size_t(384)}) {  // 0, 10 ms and 40 ms at 9600
        // The same strip serves all three minimums; padding is added only when the wire data is
        // built. A minimum of 0 asks for none.
        const auto wire = BuildPhaseC(strip, minBits);
        // Every EOL-to-EOL distance is at least minBits.
        size_t last = 0, zeros = 0, eols = 0;
        for (size_t bit = 0; bit < wire.size() * 8; ++bit) {
            // Bits are read lowest first within each byte, the order in which they are sent. An
            // EOL is a 1 after at least 11 zeros; accepting more than 11 lets fill zeros in front
            // of it count as part of it.
            if ((wire[bit / 8] >> (bit % 8)) & 1) {
                if (zeros >= 11) {
                    // The first EOL has nothing before it to measure from. With 20 rows the last
                    // distance checked runs from the 20th EOL to the 21st, which is the end of the
                    // last row; the EOLs of the RTC behind it follow each other directly and need
                    // not meet the minimum.
                    if (eols > 0 && eols <= page.height) {
                        EXPECT_GE(bit - last, minBits) << "line " << eols;
                    }
                    last = bit;
                    ++eols;
                }
                zeros = 0;
            } else {
                ++zeros;
            }
        }
        // 20 + 6 = 26 here, whatever the padding.
        EXPECT_EQ(page.height + 6, eols);  // one EOL per row, then RTC
        const std::string g3 = dir + "/wire.g3";
        faxtest::WriteFile(g3, wire);
        std::string log;
        const Bitmap got = faxtest::DecodeG3(g3, page.width, false, &log);
        EXPECT_TRUE(faxtest::SameWirePage(ToBitmap(page), got, log)) << log;
    }
    // Every 0x10 in the data is doubled, so the single 0x10 followed by 0x03 at the end can only
    // mean the end of the data. The two adjacent ones at the end of the input become four.
    EXPECT_EQ((std::vector<uint8_t>{1, 0x10, 0x10, 2, 0x10, 0x10, 0x10, 0x10, 0x10, 0x03}), DleStuff({1, 0x10, 2, 0x10, 0x10}));
}

TEST(FaxTrace, TraceLinesEscapeAndSplitByDirectionAndLength) {
    PortTrace trace(100);
    // The opening bracket is itself escaped, as [5B], because a bracket starts an escape in the
    // output; the closing one needs none.
    const std::string cmd = "ATDT9,555[1]\r";
    trace.Add(true, reinterpret_cast<const uint8_t*>(cmd.data()), cmd.size());
    const uint8_t reply[] = {'\r', '\n', 'O', 'K', '\r', '\n'};
    trace.Add(false, reply, sizeof reply);
    std::vector<uint8_t> many(70, 'A');
    trace.Add(true, many.data(), many.size());
    // 13 command bytes, 6 reply bytes and 70 more make 89 entries, one per byte. A text line holds
    // 64 bytes at most, so the 70 split into 64 and 6.
    EXPECT_EQ("Quillax port trace 2026-01-02 03:04:05 port COM7 entries 89\r\n"
              "T: ATDT9,555[5B]1][0D]\r\n"
              "R: [0D][0A]OK[0D][0A]\r\n"
              "T: " + std::string(64, 'A') + "\r\n"
              "T: AAAAAA\r\n",
              trace.Format("2026-01-02 03:04:05", "COM7"));
    // Nine entries too many push out the nine oldest, "ATDT9,555", so the trace now begins in the
    // middle of the command.
    trace.Add(false, many.data(), 20);  // 109 entries in a ring of 100
    const std::string dropped = trace.Format("S", "P");
    EXPECT_EQ(0u, dropped.find("Quillax port trace S port P entries 100 (earlier entries dropped)\r\nT: [5B]1][0D]\r\n"));
}

// The port traces bytes as it is handed them and takes back what it could not send; an answer
// traced meanwhile keeps its place.
TEST(FaxTrace, BytesThePortDidNotTakeAreTakenBack) {
    auto bytes = [](const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); };
    auto add = [&](PortTrace& t, bool sent, const char* s) {
        const auto b = bytes(s);
        t.Add(sent, b.data(), b.size());
    };
    PortTrace trace(100);
    add(trace, true, "ATX3\r");
    add(trace, false, "OK");
    add(trace, true, "ATDT5\r");
    add(trace, false, "!");
    // The newest entry is the received "!", which is skipped: only sent bytes count towards the
    // two. Of 14 entries 12 remain.
    trace.TakeBack(2);  // "5\r" did not go
    EXPECT_EQ("Quillax port trace S port P entries 12\r\nT: ATX3[0D]\r\nR: OK\r\nT: ATDT\r\nR: !\r\n", trace.Format("S", "P"));
    trace.TakeBack(0);
    // Nine sent bytes are left and all go. With nothing sent between them any more, "OK" and "!"
    // join into one line.
    trace.TakeBack(50);  // more than was sent: every sent byte goes, the received stay
    EXPECT_EQ("Quillax port trace S port P entries 3\r\nR: OK!\r\n", trace.Format("S", "P"));

    // In a ring that went round: the newest sent byte goes, and the next byte follows the rest.
    PortTrace ring(4);
    add(ring, true, "ABC");
    add(ring, false, "xy");  // A dropped
    // Takes out C from between B and x, leaving three entries, so Z fits without dropping another.
    ring.TakeBack(1);
    add(ring, true, "Z");
    EXPECT_EQ("Quillax port trace S port P entries 4 (earlier entries dropped)\r\nT: B\r\nR: xy\r\nT: Z\r\n", ring.Format("S", "P"));
    // The ring is full again with B, x, y and Z, so this byte must push out B, the oldest. It
    // shows that the ring's order survived the removal.
    add(ring, false, "w");  // B dropped
    EXPECT_EQ("Quillax port trace S port P entries 4 (earlier entries dropped)\r\nR: xy\r\nT: Z\r\nR: w\r\n", ring.Format("S", "P"));
}

TEST(FaxTrace, HistoryAndLogLines) {
    FaxRecord r;
    r.event = "TRANSMIT FAIL";
    // The tab in the number has to become a space, since tabs separate the columns of a history
    // line.
    r.phone = "555\t1";
    r.headerRecipient = "Bob";
    r.faxFile = "C:\\fax\\fax.apf";
    r.classRate = "2/9600";
    r.errorCode = 8;
    // The language is shared by the whole process, and the error text in the last column follows
    // it. It is set back to 0 below.
    SetTextLanguage(2);
    EXPECT_EQ("2026-01-02 03:04:05\tTRANSMIT FAIL\t555 1\tBob\tC:\\fax\\fax.apf\t\t0\t2/9600\t8\t对方占线\r\n",
              HistoryLine("2026-01-02 03:04:05", r));
    SetTextLanguage(0);
    // The elapsed time goes in as milliseconds and is printed as seconds with three decimals: 1005
    // becomes +1.005.
    EXPECT_EQ("10:11:12.013 +1.005 READ 2 OK\r\n", PortLogLine("10:11:12.013", 1005, "READ", "2 OK"));
}

TEST(FaxTrace, ComponentTextsFollowTheLanguage) {
    // Language 7 is not a known one and must fall back to the English texts of language 0. An
    // unknown error code keeps its number in the text.
    const struct {
        int language;
        const char* busy;
        const char* unknown;
    } cases[] = {{0, "The line is busy", "Unknown error 99"},
                 {1, "對方佔線", "未知錯誤 99"},
                 {2, "对方占线", "未知错误 99"},
                 {7, "The line is busy", "Unknown error 99"}};
    for (const auto& c : cases) {
        SetTextLanguage(c.language);
        EXPECT_EQ(c.busy, ErrorMsg(ecBusy)) << c.language;
        EXPECT_EQ(c.unknown, ErrorMsg(99)) << c.language;
    }
    // Leaves the process with the default language for the tests that run after this one.
    SetTextLanguage(0);
}

TEST(FaxHeader, FieldsAreSubstitutedAndUnknownOnesKept) {
    HeaderFields f{"Bob", "+1 555", "2026-12-19", "00:35", 1, 1};
    // A dollar sign has no escape: in "$$R" the first is kept, as no field follows it, and "$R" is
    // then replaced, giving "$Bob". A dollar at the end of the line stays too.
    const struct {
        const char* line;
        const char* expanded;
    } cases[] = {
        {"To : $R  $D $T  From : $I ", "To : Bob  2026-12-19 00:35  From : +1 555 "},
        {"Page $P of $N", "Page 1 of 1"},
        {"$x $$R 100$", "$x $Bob 100$"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expanded, ExpandHeader(c.line, f)) << c.line;
}

TEST(FaxHeader, RowsAreAsWideAsTheFaxAndTextIsCut) {
    // Without a header text there are no rows at all, not even the margins.
    EXPECT_EQ(0u, RenderHeader("", kFaxWidthNormal, false).height);
    const BilevelImage std = RenderHeader("AB", kFaxWidthNormal, false);
    const BilevelImage fine = RenderHeader("AB", kFaxWidthWide, true);
    // 8 x 16 cells: 16 rows at 196 lines per inch, 8 at 98, with 2 (4) margin rows each side.
    EXPECT_EQ(kFaxWidthNormal, std.width);
    // 8 text rows + 2 x 2 margin rows = 12; at fine resolution 16 + 2 x 4 = 24.
    EXPECT_EQ(12u, std.height);
    EXPECT_EQ(kFaxWidthWide, fine.width);
    EXPECT_EQ(24u, fine.height);
    // Standard resolution merges each pair of fine rows: no stroke is lost.
    for (uint32_t y = 0; y < std.height; ++y)
        for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(std.At(x, y), fine.At(x, 2 * y) | fine.At(x, 2 * y + 1)) << x << "," << y;
    // Two characters fill columns 0 to 15; the rest of the row must be white up to the full width.
    for (uint32_t y = 0; y < fine.height; ++y)
        for (uint32_t x = 16; x < fine.width; ++x) ASSERT_EQ(0, fine.At(x, y)) << x << "," << y;
    // Non-ASCII text prints as one '?' per character; 216 cells fit on 1728 pixels.
    EXPECT_TRUE(RenderHeader("\xE5\xAE\x8C?", kFaxWidthNormal, false).pixels == RenderHeader("??", kFaxWidthNormal, false).pixels);
    EXPECT_TRUE(RenderHeader(std::string(216, 'W') + "X", kFaxWidthNormal, false).pixels ==
                RenderHeader(std::string(216, 'W'), kFaxWidthNormal, false).pixels);
    // The counterpart to the cut: the 216th character ends at pixel 1728 and must still print, so
    // the limit may not come one cell early.
    EXPECT_FALSE(RenderHeader(std::string(215, 'W') + "X", kFaxWidthNormal, false).pixels ==
                 RenderHeader(std::string(215, 'W'), kFaxWidthNormal, false).pixels);
}

TEST(FaxHeader, GlyphsAreReadableAtBothResolutions) {
    // Every printable character has its own glyph, inside its cell; capitals stand at least
    // 9 rows (1.2 mm) at fine resolution and 4 at standard.
    std::vector<std::vector<uint8_t>> seen;
    for (bool high : {false, true}) {
        // Starts after the space, which has no ink, and ends with 0x7E.
        for (int c = 0x21; c < 0x7F; ++c) {
            // The trailing space gives the glyph an empty neighbour cell, so ink that runs past
            // column 7 shows up in columns 8 to 15.
            const BilevelImage g = RenderHeader(std::string(1, static_cast<char>(c)) + " ", kFaxWidthNormal, high);
            std::vector<uint8_t> cell;
            // Starting values for a cell without ink: top stays at the height and bottom at 0, so
            // top <= bottom fails and reports a blank glyph.
            uint32_t top = g.height, bottom = 0;
            for (uint32_t y = 0; y < g.height; ++y)
                for (uint32_t x = 0; x < 16; ++x) {
                    if (x < 8) cell.push_back(g.At(x, y));
                    if (!g.At(x, y)) continue;
                    EXPECT_LT(x, 8u) << char(c);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            ASSERT_LE(top, bottom) << "blank glyph " << char(c);
            if (c >= 'A' && c <= 'Z' && c != 'Q') EXPECT_GE(bottom - top + 1, high ? 9u : 4u) << char(c);
            // Glyphs are compared at fine resolution only. Merging row pairs for standard
            // resolution can hide a difference between two shapes.
            if (high) {
                for (const auto& other : seen) EXPECT_FALSE(other == cell) << "glyph " << char(c) << " repeats";
                seen.push_back(cell);
            }
        }
    }
}
