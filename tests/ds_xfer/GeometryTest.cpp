// The sizes the host is told about and the scanner's resolution steps.
#include <gtest/gtest.h>

#include "TransferGeometry.h"

namespace {

TEST(ImageInformation, WidthAndLengthFollowTheRoundingRules) {
    const struct {
        float xr, yr, w, h;
        bool oneBit;
        uint32_t width, length;
    } cases[] = {
        {300, 300, 8.5f, 11.5f, false, 2548, 3448},  // 2550 and 3450 down to multiples of 4
        {1200, 1200, 1, 1, true, 1152, 1184},        // 1184 px = 148 bytes -> 144 bytes
        {100, 100, 2, 1, false, 200, 100},
        {2400, 2400, 1, 1, false, 2400, 2400},       // multiple of 8, of k = 2, of 4; even length
        {2400, 2400, 0.999f, 0.5f, false, 2392, 1200},
        {300, 300, 3.85f, 2.98f, true, 1152, 864},   // 1-bit: lengths to multiples of 32
        {75, 75, 8.5f, 11.69f, false, 636, 876},
        // Line art takes whole 32-pixel groups, then whole 8-byte groups, and 32-row groups: the
        // full glass at 150 dpi is 1216 x 1728 where grey and colour are 1272 x 1752.
        {150, 150, 8.5f, 11.69f, true, 1216, 1728},
        {150, 150, 8.5f, 11.69f, false, 1272, 1752},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xr << " dpi " << c.w << " x " << c.h);
        EXPECT_EQ(xfer::InfoImageWidth(c.xr, c.yr, c.w, c.oneBit), c.width);
        EXPECT_EQ(xfer::InfoImageLength(c.yr, c.h, c.oneBit), c.length);
    }
    // The native transfer's own length imposes no multiple of 4 or 32.
    EXPECT_EQ(xfer::FallbackImageLength(300, 11.5f), 3450u);
    EXPECT_EQ(xfer::FallbackImageLength(2400, 1.0009f), 2402u);
    EXPECT_EQ(xfer::InfoImageWidth(300, 300, -1.0f, false), 0u) << "an inverted frame gives nothing";
}

TEST(ScanParameters, ResolutionsRiseToTheScannersSteps) {
    const struct {
        float dpi;
        uint16_t x, y;
    } cases[] = {{50, 50, 50}, {75, 100, 100}, {301, 400, 400}, {600, 600, 600}, {2000, 1200, 2400},
                 {2400, 1200, 2400}, {6400, 1200, 4800}, {9600, 1200, 4800}};
    for (const auto& c : cases) {
        EXPECT_EQ(xfer::HorizontalStep(c.dpi), c.x) << c.dpi;
        EXPECT_EQ(xfer::VerticalStep(c.dpi), c.y) << c.dpi;
    }
}

TEST(ScanParameters, Fix32AndBitReversal) {
    const struct {
        float v;
        int16_t whole;
        uint16_t frac;
    } cases[] = {{300.0f, 300, 0}, {0.5f, 0, 32768}, {-1000.0f, -1000, 0}, {-0.5f, -1, 32768}};
    for (const auto& c : cases) {
        xfer::Fix32Parts p = xfer::ToFix32(c.v);
        EXPECT_EQ(p.whole, c.whole) << c.v;
        EXPECT_EQ(p.frac, c.frac) << c.v;
    }
    uint8_t b = 0x01;
    EXPECT_EQ(*xfer::ReverseBits(&b), 0x80);
    b = 0xB4;
    xfer::ReverseBits(&b);
    EXPECT_EQ(b, 0x2D);
}

}  // namespace
