// The information strip's size and memory texts for a table of modes, resolutions and areas.
#include <gtest/gtest.h>

#include "ScanTables.h"
#include "SizeInfo.h"

using namespace z58ui;

namespace {
SizeInfoInput Area(int mode, int dpi, double left, double top, double width, double height) {
    SizeInfoInput in;
    in.hasPreview = true;
    in.left = left;
    in.top = top;
    in.width = width;
    in.height = height;
    in.paperWidth = 8.5;
    in.paperHeight = 11.69;
    in.dpi = dpi;
    in.mode = mode;
    return in;
}
}  // namespace

TEST(SizeInfo, WholePaperWithoutPreview) {
    // Black-and-white A4 at 300 dpi: 2550 x 3507 rounded down to multiples of 32; 1076.375 KB is
    // above 1024 and shows in MB.
    SizeInfoInput in = Area(0, 300, 1, 1, 1, 1);
    in.hasPreview = false;
    SizeInfo s = ComputeSizeInfo(in);
    EXPECT_EQ(s.originText, "0 * 0");
    EXPECT_EQ(s.sizeText, "2528 * 3488");
    EXPECT_EQ(s.memoryText, "1.05MB");
    // 24-bit colour at 100 dpi: 848 x 1168 pixels, 2.83 MB; a tiny area without a preview still MB.
    in.mode = 3;
    in.dpi = 100;
    s = ComputeSizeInfo(in);
    EXPECT_EQ(s.sizeText, "848 * 1168");
    EXPECT_EQ(s.memoryText, "2.83MB");
}

TEST(SizeInfo, TableOfModesResolutionsAndAreas) {
    struct Case {
        int mode, dpi;
        double left, top, width, height;
        bool eightBit;
        const char *origin, *size, *memory;
    } cases[] = {
        // A 1-pixel-wide grey selection of the 267-pixel preview at 100 dpi: width 0.
        {1, 100, 0.5, 0.5, 8.5 / 267, 1.0, false, "50 * 50", "0 * 100", "0.00B"},
        // Above 1200 dpi widths are multiples of 8 and heights of 2: 262.5 -> 260 -> 256 and 260.
        {3, 2400, 0.0, 0.0, 0.109375, 0.109375, false, "0 * 0", "256 * 260", "0.19MB"},
        // Grey 16-bit counts 2 bytes, 48-bit colour 6.
        {2, 300, 1.0, 2.0, 2.0, 1.0, false, "300 * 600", "600 * 300", "0.34MB"},
        {4, 300, 0.0, 0.0, 2.0, 2.0, false, "0 * 0", "600 * 600", "2.06MB"},
        // Black-and-white with a preview: KB, or B below 0.01 KB.
        {0, 100, 0.0, 0.0, 0.64, 0.32, false, "0 * 0", "64 * 32", "0.25KB"},
        {0, 50, 0.0, 0.0, 0.01, 0.01, false, "0 * 0", "0 * 0", "0.00B"},
        // Small colour areas: KB.
        {3, 100, 0.0, 0.0, 0.04, 0.04, false, "0 * 0", "4 * 4", "0.05KB"},
        // The 8-bit host mode: index 2 is 24-bit colour.
        {2, 100, 0.0, 0.0, 1.0, 1.0, true, "0 * 0", "100 * 100", "0.03MB"},
        // A mode outside the table: 3 bytes per pixel, always MB, no rounding.
        {7, 100, 0.0, 0.0, 0.05, 0.05, false, "0 * 0", "5 * 5", "0.00MB"},
    };
    for (const Case& c : cases) {
        SizeInfoInput in = Area(c.mode, c.dpi, c.left, c.top, c.width, c.height);
        in.eightBitHost = c.eightBit;
        const SizeInfo s = ComputeSizeInfo(in);
        EXPECT_EQ(s.originText, c.origin) << c.mode << " at " << c.dpi;
        EXPECT_EQ(s.sizeText, c.size) << c.mode << " at " << c.dpi;
        EXPECT_EQ(s.memoryText, c.memory) << c.mode << " at " << c.dpi;
    }
}

TEST(ScanTables, ResolutionsAndBytesPerPixel) {
    const int dpi[] = {50, 100, 150, 200, 300, 400, 600, 1200, 2400, 4800, 25600};
    for (int i = 0; i < kResolutionCount; ++i) EXPECT_EQ(ResolutionDpi(i), dpi[i]);
    EXPECT_EQ(ResolutionDpi(11), 0);
    EXPECT_EQ(ResolutionDpi(-1), 0);
    EXPECT_DOUBLE_EQ(BytesPerPixel(0, false), 0.125);
    EXPECT_DOUBLE_EQ(BytesPerPixel(4, false), 6);
    EXPECT_DOUBLE_EQ(BytesPerPixel(2, true), 3);
    EXPECT_DOUBLE_EQ(BytesPerPixel(9, false), 3);
}
