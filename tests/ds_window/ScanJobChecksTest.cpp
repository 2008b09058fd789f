// The scan command's arithmetic: bits by mode, a job's area in inches, the size checks in their
// order and limits, and the one-touch presets of Settings.dat.
#include <gtest/gtest.h>

#include <vector>

#include "ScanJobChecks.h"

using namespace z58ui;

TEST(ScanJobChecks, BitsPerPixelByMode) {
    struct Case {
        int mode;
        bool eight, multi;
        int bits;
    };
    const Case cases[] = {{0, false, false, 1}, {1, false, false, 8},  {2, false, false, 16}, {3, false, false, 24},
                          {4, false, false, 48}, {7, false, false, 24}, {2, true, false, 24},  {1, true, false, 8},
                          {5, true, false, 24},  {5, true, true, 1},    {-1, false, true, 24}};
    for (const Case& c : cases) EXPECT_EQ(BitsForMode(c.mode, c.eight, c.multi), c.bits) << c.mode;
}

TEST(ScanJobChecks, PixelSizeRoundedByModeBeforeTheMinimum) {
    struct Case {
        double xDpi, yDpi, w, h;
        int mode;
        JobSize verdict;
    };
    const Case cases[] = {
        {100, 100, 0.30, 2.0, 0, JobSize::WidthTooSmall},   // 30 px of black-and-white round down to 0
        {100, 100, 0.26, 2.0, 1, JobSize::Fits},            // 26 px of grey round down to 24
        {100, 100, 0.23, 2.0, 3, JobSize::WidthTooSmall},   // 23 px round down to 20
        {100, 100, 2.0, 0.27, 3, JobSize::Fits},            // 27 -> 24
        {100, 100, 2.0, 0.23, 4, JobSize::HeightTooSmall},  // 23 -> 20
        {100, 100, 0.10, 0.10, 3, JobSize::WidthTooSmall},  // the width is told first
        {50, 50, 0.64, 0.64, 0, JobSize::Fits},             // 32 px
        {50, 50, 0.62, 1.0, 0, JobSize::WidthTooSmall},     // 31 px -> 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckJobPixels(c.xDpi, c.yDpi, c.w, c.h, c.mode), c.verdict) << c.w << " x " << c.h << " mode " << c.mode;
}

TEST(ScanJobChecks, ByteCountLimits) {
    // 8.5 x 11.69 in at 300 dpi in 24-bit colour: 26,826,075 bytes.
    EXPECT_NEAR(JobBytes(300, 300, 8.5, 11.69, 3, false), 8.5 * 11.69 * 90000 * 3, 1.0);
    EXPECT_NEAR(JobBytes(300, 300, 8.5, 11.69, 2, true), 8.5 * 11.69 * 90000 * 3, 1.0);  // 8-bit host colour
    EXPECT_NEAR(JobBytes(800, 800, 1.0, 1.0, 0, false), 80000.0, 1e-6);
    const double mib = 1024.0 * 1024.0;
    EXPECT_FALSE(IsLargeImage(100 * mib));
    EXPECT_TRUE(IsLargeImage(100 * mib + 1));
    EXPECT_TRUE(IsLargeImage(120 * mib));
    EXPECT_EQ(DiskBytesNeeded(100.0), 100u);
    EXPECT_EQ(DiskBytesNeeded(101.7), 151u);
    EXPECT_EQ(DiskBytesNeeded(120 * mib), static_cast<uint64_t>(120 * mib) + 50);
    EXPECT_FALSE(IsImageTooLarge(1.7 * 1024 * mib));
    EXPECT_TRUE(IsImageTooLarge(1.71 * 1024 * mib));
}

TEST(ScanJobChecks, SingleJobAreaFromTheSelection) {
    // Selection (10,20)-(110,220) of a 200 x 300 page of 8.5 x 11.69 inches.
    const AreaInches a = SingleJobArea({10, 20, 110, 220}, 200, 300, 8.5f, 11.69f, false);
    EXPECT_NEAR(a.left, 0.425, 1e-5);
    EXPECT_NEAR(a.right, 4.675, 1e-5);
    EXPECT_NEAR(a.top, 20 * 11.69 / 300, 1e-5);
    EXPECT_NEAR(a.bottom, 220 * 11.69 / 300, 1e-5);
    // No selection: the advanced job takes the whole paper.
    const AreaInches whole = SingleJobArea({0, 0, 0, 0}, 200, 300, 8.5f, 11.0f, false);
    EXPECT_FLOAT_EQ(whole.right, 8.5f);
    EXPECT_FLOAT_EQ(whole.bottom, 11.0f);
    // A preset job takes the whole width when the selection has none, and keeps its height.
    const AreaInches preset = SingleJobArea({30, 30, 30, 180}, 200, 300, 8.5f, 11.69f, true);
    EXPECT_FLOAT_EQ(preset.left, 0.0f);
    EXPECT_FLOAT_EQ(preset.right, 8.5f);
    EXPECT_NEAR(preset.top, 30 * 11.69 / 300, 1e-5);
    // A film frame's rectangle is in thousandths.
    const AreaInches film = JobFrameArea({0, 0, 90000, 360000}, 90, 360, 1.5f, 6.0f, 1000.0f);
    EXPECT_FLOAT_EQ(film.right, 1.5f);
    EXPECT_FLOAT_EQ(film.bottom, 6.0f);
}

TEST(ScanJobChecks, PresetFile) {
    std::vector<uint8_t> f(70, 0);
    auto put32 = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(uint32_t(v) >> (8 * i));
    };
    put32(0, 3), put32(4, 1), put32(8, 2), put32(12, 6), put32(16, 4);
    // Preset 4: grey, descreen 2, Letter, 1200 dpi.
    f[60] = 1, f[61] = 2, put32(62, 2), put32(66, 7);
    PresetFile p = {};
    ASSERT_TRUE(ParsePresetFile(f.data(), f.size(), p));
    EXPECT_EQ(p.current, 4);
    EXPECT_EQ(p.resolution, 6);
    EXPECT_EQ(p.presets[4].colourMode, 1);
    EXPECT_EQ(p.presets[4].descreen, 2);
    EXPECT_EQ(p.presets[4].paperSize, 2);
    EXPECT_EQ(p.presets[4].resolution, 7);
    EXPECT_FALSE(ParsePresetFile(f.data(), 69, p)) << "a short file counts as none";
    put32(66, 11);
    EXPECT_FALSE(ParsePresetFile(f.data(), f.size(), p)) << "a resolution outside the table";
    put32(66, 7), put32(16, 5);
    EXPECT_FALSE(ParsePresetFile(f.data(), f.size(), p)) << "a current preset outside 0..4";
}

TEST(ScanJobChecks, PresetDescreenOnlyForEightBitsPerChannelUpTo2400Dpi) {
    struct Case {
        int mode, resolution;
        bool eight, allowed;
    };
    const Case cases[] = {
        {3, 4, false, true},   {1, 8, false, true},  {3, 9, false, false},  // 4800 dpi has none
        {0, 4, false, false},  {2, 4, false, false}, {4, 4, false, false},  // 1, 16 and 48 bits
        {2, 4, true, true},    {1, 4, true, true},   {0, 4, true, false},   // the 8-bit host mode's list
        {2, 9, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PresetDescreenAllowed(c.mode, c.resolution, c.eight), c.allowed)
            << "mode " << c.mode << " resolution " << c.resolution << (c.eight ? " 8-bit host" : "");
}
