// The library's software line processing and the start-of-scan arithmetic (window-free).
#include <gtest/gtest.h>

#include <math.h>

#include <cstring>
#include <vector>

#include "LineProcessing.h"
#include "ScanStart.h"

using namespace lineproc;

namespace {

LineLayout Layout(uint32_t pixels, bool colour, bool planar = false, uint8_t mono = 1) {
    LineLayout l;
    l.pixels = pixels;
    l.colour = colour;
    l.planar = planar;
    l.monoChannel = mono;
    return l;
}

struct Rows {
    std::vector<uint16_t> dark = std::vector<uint16_t>(3 * kRowPixels, 0);
    std::vector<float> gain = std::vector<float>(3 * kRowPixels, 1.0f);
};

TEST(SoftShading, SubtractsDarkScalesAndClamps) {
    Rows r;
    // Channel 1 (the mono channel), pixels 0..3: below dark, exact, scaled, clamped.
    const uint16_t dark[4] = {0x5000, 0x1000, 0x0800, 0};
    const float gain[4] = {2.0f, 1.0f, 1.5f, 3.0f};
    for (int x = 0; x < 4; ++x) {
        r.dark[kRowPixels + x] = dark[x];
        r.gain[kRowPixels + x] = gain[x];
    }
    uint8_t grey8[4] = {0x40, 0x10, 0x21, 0x60};  // high bytes of the dark: 0x50, 0x10, 0x08, 0
    ApplySoftShading8(Layout(4, false), 1, grey8, r.dark.data(), r.gain.data());
    EXPECT_EQ(grey8[0], 0);                                 // below its dark level
    EXPECT_EQ(grey8[1], 0);
    EXPECT_EQ(grey8[2], uint8_t(float(0x21 - 0x08) * 1.5f + 0.5f));
    EXPECT_EQ(grey8[3], 255);                               // 0x60 x 3 clamped
    uint16_t grey16[4] = {0x4000, 0x2000, 0x9000, 0x6000};
    ApplySoftShading16(Layout(4, false), 1, grey16, r.dark.data(), r.gain.data());
    EXPECT_EQ(grey16[0], 0);
    EXPECT_EQ(grey16[1], 0x1000);
    EXPECT_EQ(grey16[2], uint16_t(float(0x9000 - 0x0800) * 1.5f + 0.5f));
    EXPECT_EQ(grey16[3], 65535);

    // Colour: each channel uses its own row, interleaved and planar alike.
    r.dark[kRowPixels] = 0;
    for (int k = 0; k < 3; ++k) r.gain[size_t(k) * kRowPixels] = float(k + 1) * 0.5f;
    uint8_t px[3] = {100, 100, 100}, planes[3] = {100, 100, 100};
    ApplySoftShading8(Layout(1, true), 1, px, r.dark.data(), r.gain.data());
    ApplySoftShading8(Layout(1, true, true), 1, planes, r.dark.data(), r.gain.data());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(px[k], uint8_t(100 * (k + 1) * 0.5f + 0.5f)) << k;
        EXPECT_EQ(planes[k], px[k]) << k;
    }
}

TEST(ToneTables, PowerTableAndLookups) {
    std::vector<uint16_t> t(3 * kTableEntries);
    BuildPowerTable16(1.0f, t.data());
    for (uint32_t i = 0; i < kTableEntries; i += 997) EXPECT_EQ(t[i], i);
    EXPECT_EQ(t[65535], 65535);
    BuildPowerTable16(2.2f, t.data());
    EXPECT_EQ(t[32768], uint16_t(65535.0 * pow(32768.0 / 65535.0, 1.0 / double(2.2f)) + 0.5));
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[65535], 65535);

    // Distinct tables per channel: red inverted, green identity, blue halved.
    for (uint32_t i = 0; i < kTableEntries; ++i) {
        t[i] = uint16_t(65535 - i);
        t[kTableEntries + i] = uint16_t(i);
        t[2 * kTableEntries + i] = uint16_t(i / 2);
    }
    uint16_t px16[6] = {0, 1000, 40000, 65535, 7, 2};
    ApplyToneTables16(Layout(2, true), 1, px16, t.data());
    const uint16_t want16[6] = {65535, 1000, 20000, 0, 7, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(px16[i], want16[i]) << i;
    uint8_t px8[3] = {0x10, 0x80, 0xFE};
    ApplyToneTables8(Layout(1, true), 1, px8, t.data());
    EXPECT_EQ(px8[0], uint8_t((65535 - 0x1000) >> 8));
    EXPECT_EQ(px8[1], 0x80);
    EXPECT_EQ(px8[2], uint8_t((0xFE00 / 2) >> 8));
    uint8_t grey[2] = {0x10, 0x20};
    ApplyToneTables8(Layout(2, false, true, 0), 1, grey, t.data());  // mono channel 0: red table
    EXPECT_EQ(grey[0], uint8_t((65535 - 0x1000) >> 8));

    InvertTable16(t.data(), 3);  // the inverted red table back to the identity
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[2], 2);
    EXPECT_EQ(t[3], 65532);
}

TEST(ToneTables, PiecewiseCurvePassesItsPoints) {
    std::vector<uint16_t> t(kTableEntries, 0);
    BuildPowerTable16(1.0f, t.data());
    BuildPiecewiseTable16(kTrueGammaInput[0], kTrueGammaOutput[0], kTrueGammaPoints, t.data());
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[65535], 65535);
    for (int i = 0; i < kTrueGammaPoints; ++i) EXPECT_EQ(t[kTrueGammaInput[0][i] * 256], kTrueGammaOutput[0][i] * 256);
    for (uint32_t i = 1; i < kTableEntries; ++i) ASSERT_GE(t[i], t[i - 1]) << i;
    // Between two points the line: halfway from (8, 14) to (16, 26) in 16-bit units.
    EXPECT_EQ(t[12 * 256], uint16_t(14 * 256 + (12 * 256 - 8 * 256) * (26.0 * 256 - 14 * 256) / (8 * 256)));
}

TEST(SwapOrder, ExchangesFirstAndThirdColour) {
    uint8_t px8[6] = {1, 2, 3, 4, 5, 6};
    SwapOrder(false, 8, 2, 1, px8);
    const uint8_t want8[6] = {3, 2, 1, 6, 5, 4};
    EXPECT_EQ(0, memcmp(px8, want8, 6));
    uint16_t px16[3] = {100, 200, 300};
    SwapOrder(false, 16, 1, 1, reinterpret_cast<uint8_t*>(px16));
    EXPECT_EQ(px16[0], 300);
    EXPECT_EQ(px16[2], 100);
    // 16-bit planes of two lines: blue plane first, red third, green untouched.
    uint16_t planes[12] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    SwapOrder(true, 16, 2, 2, reinterpret_cast<uint8_t*>(planes));
    const uint16_t want[12] = {3, 3, 2, 2, 1, 1, 6, 6, 5, 5, 4, 4};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(planes[i], want[i]) << i;
}

// Reference of one smoothed sample: the 3 x 3 weighted sum, rounded.
template <typename T>
uint32_t Reference(const T* a, const T* c, const T* b, size_t i, size_t s, bool stagger) {
    const float wc = stagger ? 0.364f : 0.616f, ws = stagger ? 0.182f : 0.056f, wv = stagger ? 0.068f : 0.056f,
                wd = stagger ? 0.034f : 0.04f;
    const float sum = wc * float(c[i]) + ws * (float(c[i - s]) + float(c[i + s])) + wv * (float(a[i]) + float(b[i])) +
                      wd * ((float(a[i - s]) + float(a[i + s])) + (float(b[i - s]) + float(b[i + s])));
    return uint32_t(sum + 0.5f);
}

TEST(SmoothLines, WeightsEdgesAndVariants) {
    const uint32_t n = 9, lines = 2;
    struct Case { bool colour, planar, stagger, wide; };
    const Case cases[] = {{false, false, true, false}, {false, false, false, true}, {true, false, true, true},
                          {true, false, false, false}, {true, true, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.colour << k.planar << k.stagger << k.wide);
        const LineLayout l = Layout(n, k.colour, k.planar);
        const size_t per = l.SamplesPerLine();
        std::vector<uint16_t> src16((lines + 2) * per);
        for (size_t i = 0; i < src16.size(); ++i) src16[i] = uint16_t((i * 37 + (i / per) * 11) % 200) * (k.wide ? 300 : 1);
        std::vector<uint16_t> out16(lines * per, 0xEEEE);
        std::vector<uint8_t> src8(src16.begin(), src16.end()), out8(lines * per, 0xEE);
        if (k.wide) SmoothLines16(l, k.stagger, lines, src16.data(), out16.data());
        else SmoothLines8(l, k.stagger, lines, src8.data(), out8.data());
        const size_t step = k.colour && !k.planar ? 3 : 1;
        const size_t channels = k.colour ? 3 : 1;
        for (uint32_t y = 0; y < lines; ++y) {
            for (size_t ch = 0; ch < channels; ++ch) {
                const size_t base = k.planar ? ch * n : ch;
                for (uint32_t x = 0; x < n; ++x) {
                    const size_t i = base + x * step;
                    const size_t at = y * per + i;
                    const uint32_t got = k.wide ? out16[at] : out8[at];
                    const uint32_t centre = k.wide ? src16[(y + 1) * per + i] : src8[(y + 1) * per + i];
                    if (x == 0 || x == n - 1) {
                        EXPECT_EQ(got, centre) << y << " " << x;  // edges copied from the centre line
                    } else {
                        const uint32_t want = k.wide ? Reference(&src16[y * per], &src16[(y + 1) * per], &src16[(y + 2) * per], i, step, k.stagger)
                                                     : Reference(&src8[y * per], &src8[(y + 1) * per], &src8[(y + 2) * per], i, step, k.stagger);
                        EXPECT_EQ(got, want) << y << " " << x;
                    }
                }
            }
        }
    }
    // A flat field stays flat (the weights sum to one), also at full scale.
    std::vector<uint8_t> flat(3 * 16, 255), out(16);
    SmoothLines8(Layout(16, false), true, 1, flat.data(), out.data());
    for (uint8_t v : out) EXPECT_EQ(v, 255);
}

TEST(ToBitonal, HysteresisAndPacking) {
    struct Case { std::vector<uint8_t> in; std::vector<uint8_t> out; };
    const Case cases[] = {
        // First pixel 127 starts black: a following 125 stays 0, a 136 becomes 1.
        {{127, 125, 136, 130, 121, 119, 125, 200}, {0x39}},
        // First pixel 128 starts white; 120 keeps white, 119 turns black, 135 keeps black.
        {{128, 120, 119, 135, 136, 0, 255, 255}, {0xC0 | 0x08 | 0x03}},
        // 12 pixels: 1 byte, the last 4 skipped.
        {{0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255}, {0x00}},
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> out(k.out.size() + 1, 0xAA);
        ToBitonal(uint32_t(k.in.size()), 1, k.in.data(), out.data());
        EXPECT_EQ(out[0], k.out[0]);
        EXPECT_EQ(out.back(), 0xAA);  // nothing past the line
    }
    const uint8_t bits[2] = {0xA5, 0x0F};
    uint8_t bytes[16];
    BitsToBytes(16, 1, bits, bytes);
    const uint8_t want[16] = {255, 0, 255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255};
    EXPECT_EQ(0, memcmp(bytes, want, 16));
    const uint16_t wide[3] = {0x12FF, 0xAB00, 0x0001};
    uint8_t high[3];
    HighBytes(false, 1, 1, wide, high);
    EXPECT_EQ(high[0], 0x12);
    EXPECT_EQ(high[1], 0xAB);
    EXPECT_EQ(high[2], 0x00);
}

TEST(Rearrange, PlanesAndPixelsRoundTrip) {
    for (uint8_t bits : {uint8_t(8), uint8_t(16)}) {
        const uint32_t n = 5, lines = 3;
        const size_t sb = bits > 8 ? 2 : 1, bytes = n * 3 * sb * lines;
        std::vector<uint8_t> buf(bytes), orig, staging(n * 3 * sb);
        for (size_t i = 0; i < bytes; ++i) buf[i] = uint8_t(i * 7 + 3);
        orig = buf;
        PixelToPlanar(bits, n, lines, buf.data(), staging.data());
        // Sample 1 (green) of pixel 2 of line 1 is now in plane 1 at position 2.
        const size_t line = n * 3 * sb;
        EXPECT_EQ(0, memcmp(&buf[line + (1 * n + 2) * sb], &orig[line + (2 * 3 + 1) * sb], sb));
        PlanarToPixel(bits, n, lines, buf.data(), staging.data());
        EXPECT_EQ(buf, orig);
    }
}

TEST(SensorGap, InsertsAndFillsGapPixels) {
    // Segments of 4 pixels, first gap 6 pixels from the sensor's first pixel.
    uint32_t pos[8];
    ASSERT_EQ(SensorGapPositions(14, 4, 6, 3, pos, 8), 2u);  // line from sensor pixel 3: gaps 3, 8
    EXPECT_EQ(pos[0], 3u);
    EXPECT_EQ(pos[1], 8u);
    ASSERT_EQ(SensorGapPositions(13, 4, 6, 9, pos, 8), 3u);  // past the first gap: 4 - (3 mod 4) = 1
    EXPECT_EQ(pos[0], 1u);
    EXPECT_EQ(pos[2], 11u);  // the second-last pixel

    std::vector<uint8_t> line(14), staging(14);
    for (int i = 0; i < 14; ++i) line[i] = uint8_t(10 * i);
    RepairSensorGap8(Layout(14, false), 1, line.data(), 4, 6, 3, staging.data());
    // 0 10 20 [g] 30 40 50 60 [g] 70 80 90 100 110: pixels after the k-th gap moved k + 1 places.
    const uint8_t moved[12][2] = {{0, 0}, {1, 10}, {2, 20}, {4, 30}, {7, 60}, {9, 70}, {13, 110}};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(line[moved[i][0]], moved[i][1]) << int(moved[i][0]);
    EXPECT_EQ(line[3], uint8_t(0.4f * (20 + 30) + 0.1f * (10 + 40) + 0.5f));
    EXPECT_EQ(line[8], uint8_t(0.4f * (60 + 70) + 0.1f * (50 + 80) + 0.5f));

    // Gaps at the line's start and end use their own neighbours.
    std::vector<uint8_t> edge(13);
    for (int i = 0; i < 13; ++i) edge[i] = uint8_t(10 * i);
    RepairSensorGap8(Layout(13, false), 1, edge.data(), 4, 6, 9, staging.data());
    EXPECT_EQ(edge[1], uint8_t(0.4f * (0 + 10) + 0.2f * 20 + 0.5f));
    EXPECT_EQ(edge[11], uint8_t(0.4f * (80 + 90) + 0.2f * 70 + 0.5f));
    EXPECT_EQ(edge[12], 90);

    // Colour pixels move as a whole; the served sensor has no gaps and nothing changes.
    std::vector<uint8_t> rgb(3 * 14), rgbStaging(3 * 14);
    for (int i = 0; i < 3 * 14; ++i) rgb[i] = uint8_t(i);
    RepairSensorGap8(Layout(14, true), 1, rgb.data(), 4, 6, 3, rgbStaging.data());
    EXPECT_EQ(rgb[3 * 4 + 2], 3 * 3 + 2);
    std::vector<uint8_t> same(line);
    RepairSensorGap8(Layout(14, false), 1, same.data(), 0, 0, 0, staging.data());
    EXPECT_EQ(same, line);
}

TEST(ScanStart, WindowStartOfTheServedSensor) {
    using namespace scanstart;
    struct Case { uint16_t xDpi; uint8_t ratio; bool colour; uint32_t top; int32_t base; uint32_t x, y; };
    // Left 101, glass start pixel 354: 455 rounded to even. Colour gap 24 lines, stagger 4 lines
    // (only where s0 = 2 > 1200 / x dpi).
    const Case cases[] = {
        {300, 4, true, 100, 591, 454, 100 + 591 - 24},
        {300, 4, false, 100, 591, 454, 100 + 591},
        {1200, 1, true, 0, 591, 454, 591 + 4 - 24},
        {1200, 1, false, 0, 10, 454, 14},
        {300, 4, true, 0, 10, 454, 0},  // negative becomes 0
    };
    for (const Case& k : cases) {
        StartInput in;
        in.xDpi = k.xDpi;
        in.pixelRatio = k.ratio;
        in.colour = k.colour;
        EXPECT_EQ(HorizontalStart(in, 101, 354), k.x) << k.xDpi;
        EXPECT_EQ(VerticalStart(in, k.top, k.base), k.y) << k.xDpi << " " << k.colour;
    }
    EXPECT_EQ(ModelFactor(8, 5), 4);
    EXPECT_EQ(ModelFactor(8, 9), 1);
    EXPECT_TRUE(StaggerShows(0, 2, 1200, 800));
    EXPECT_FALSE(StaggerShows(0, 2, 1200, 600));
    EXPECT_FALSE(StaggerShows(1, 2, 1200, 1200));
}

}  // namespace
