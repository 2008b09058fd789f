// The colour-management stand-in's correction and crop, without the DLL around them.
#include <gtest/gtest.h>

#include <cstring>

#include "VexmuraEngine.h"
#include "VexmuraRecord.h"

namespace {

// Builds a 47-byte record that is zero except for the fields the tests vary: the pixel count as a
// 32-bit integer at offset 16, and one format value written to both bytes 28 and 29.
std::vector<uint8_t> Record(int32_t pixels, uint8_t format) {
    std::vector<uint8_t> r(47, 0);
    std::memcpy(&r[16], &pixels, 4);
    r[28] = r[29] = format;
    return r;
}

VxTables Tables(bool with16) {
    // The profile is three 256-byte tables (768 bytes), optionally followed by three tables of
    // 65536 two-byte entries: 3 * 65536 * 2 = 393216.
    std::vector<uint8_t> file(768 + (with16 ? 393216 : 0));
    for (int i = 0; i < 256; ++i) {
        file[i] = uint8_t(255 - i);       // red inverted
        file[256 + i] = uint8_t(i);       // green identity
        file[512 + i] = uint8_t(i / 2);   // blue halved
    }
    for (size_t i = 0; with16 && i < 3 * 65536; ++i) {
        // i / 65536 is the channel and i % 65536 the input value, so the first channel is inverted
        // and the other two are identity. Input 0x1234 gives 0xEDCB in the first, stored low byte
        // first as CB ED.
        uint16_t v = uint16_t(i / 65536 == 0 ? 65535 - i % 65536 : i % 65536);
        file[768 + 2 * i] = uint8_t(v), file[768 + 2 * i + 1] = uint8_t(v >> 8);
    }
    return VxTables::Parse(file);
}

TEST(VexmuraEngine, IdentityWithoutTablesAndOutsideARun) {
    VexmuraEngine e;
    uint8_t line[6] = {1, 2, 3, 4, 5, 6};
    e.MatchLine(line);  // before any run
    auto rec = Record(2, 2);
    e.Begin(rec.data(), rec.size(), VxTables());
    e.MatchLine(line);
    // Two pixels of format 2 take three bytes each.
    EXPECT_EQ(6u, e.LineBytes());
    e.End();
    // This run has real tables but ends before a line is matched, so the last MatchLine would
    // alter the bytes if the tables still applied after End.
    e.Begin(rec.data(), rec.size(), Tables(false));
    e.End();
    e.MatchLine(line);  // after the end
    EXPECT_EQ(0, std::memcmp(line, "\1\2\3\4\5\6", 6));
}

TEST(VexmuraEngine, TablesApplyPerChannelAndFormat) {
    struct Case {
        uint8_t format;
        std::vector<uint8_t> in, out;
    } cases[] = {
        {2, {10, 20, 30, 200, 100, 50}, {245, 20, 15, 55, 100, 25}},
        {1, {10, 200}, {245, 55}},                                   // grey takes the first table
        {11, {0x34, 0x12}, {0xCB, 0xED}},                            // 16-bit grey: 65535 - v
        {12, {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A}, {0xCB, 0xED, 0x78, 0x56, 0xBC, 0x9A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        VexmuraEngine e;
        size_t bpp = VexmuraEngine::BytesPerPixel(c.format);
        // The pixel count follows from the sample line: six bytes in format 2 are two pixels.
        auto rec = Record(int32_t(c.in.size() / bpp), c.format);
        e.Begin(rec.data(), rec.size(), Tables(true));
        std::vector<uint8_t> line = c.in;
        e.MatchLine(line.data());
        EXPECT_EQ(c.out, line);
    }
    // A profile without 16-bit tables leaves 16-bit lines alone.
    VexmuraEngine e;
    auto rec = Record(1, 11);
    e.Begin(rec.data(), rec.size(), Tables(false));
    uint8_t wide[2] = {0x34, 0x12};
    e.MatchLine(wide);
    EXPECT_EQ(0x34, wide[0]);
}

TEST(VexmuraEngine, UnusableRecordsGiveARunThatChangesNothing) {
    // The first three have a count of zero, below zero or 1000001; the last two have a usable
    // count with formats 3 and 0.
    const std::vector<uint8_t> bad[] = {Record(0, 2), Record(-5, 2), Record(1000001, 2), Record(4, 3), Record(4, 0)};
    for (const auto& rec : bad) {
        VexmuraEngine e;
        e.Begin(rec.data(), rec.size(), Tables(true));
        EXPECT_TRUE(e.Running());
        EXPECT_FALSE(e.Valid());
        uint8_t line[12] = {9, 9, 9};
        e.MatchLine(line);
        // Had the inverting first table been applied, 9 would have become 246.
        EXPECT_EQ(9, line[0]);
    }
    VexmuraEngine e;
    e.Begin(nullptr, 0, Tables(true));
    EXPECT_FALSE(e.Valid());
    // 767 is one byte short of the three 8-bit tables.
    EXPECT_FALSE(VxTables::Parse(std::vector<uint8_t>(767)).has8) << "a short profile is no profile";
}

TEST(VexmuraCrop, BoundingBoxOfWhatIsNotWhite) {
    const int w = 6, h = 4;
    struct Case {
        std::vector<std::pair<int, int>> dark;
        int32_t box[4];
    } cases[] = {
        {{}, {0, 0, 6, 4}},                      // nothing found: the whole image
        {{{2, 1}}, {2, 1, 3, 2}},                // one pixel, right/bottom exclusive
        {{{1, 3}, {4, 0}}, {1, 0, 5, 4}},
        {{{0, 0}, {5, 3}}, {0, 0, 6, 4}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> img(w * h * 3, 255);
        // Only the middle channel is darkened: pixel (2, 1) changes byte (1 * 6 + 2) * 3 + 1 = 25.
        for (auto [x, y] : c.dark) img[(y * w + x) * 3 + 1] = 199;  // one channel below 200 is enough
        int32_t box[4] = {-1, -1, -1, -1};
        FindCropBox(img.data(), w, h, 3, box);
        EXPECT_EQ(std::vector<int32_t>(c.box, c.box + 4), std::vector<int32_t>(box, box + 4));
    }
    // The box starts with a value no result has, which proves that an empty image still gets four
    // zeros written.
    int32_t box[4] = {7, 7, 7, 7};
    FindCropBox(nullptr, 0, 5, 3, box);
    EXPECT_EQ(std::vector<int32_t>(4, 0), std::vector<int32_t>(box, box + 4));
    std::vector<uint8_t> light(4 * 3, 200);
    FindCropBox(light.data(), 2, 2, 3, box);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 2, 2}), std::vector<int32_t>(box, box + 4)) << "200 is background";
}

}  // namespace
