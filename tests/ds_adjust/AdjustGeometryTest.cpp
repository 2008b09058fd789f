// The adjustment pages' arithmetic: the curve graph and fit, the Level bars, middle value and
// histogram scale, the HSB bar and wheel, and the edits' range checks. Expected values are worked
// out from the formulas by hand (the curve fit by an exact rational solve in a separate script).
#include <gtest/gtest.h>

#include "AdjustGeometry.h"

using namespace AdjustGeometry;

TEST(CurvesGeometry, GraphMappingBothWays) {
    struct { int v, w, x, y; } toPoint[] = {
        {0, 0, 43, 143},      // the corners are pulled one pixel inside the graph
        {255, 255, 164, 23},  // 42 + 127 x 122 / 127 = 164; 144 - 122 = 22 -> 23
        {128, 128, 103, 83},  // 64 x 122 / 127 = 61
        {80, 180, 80, 58},    // 40 x 122 / 127 = 38; 90 x 122 / 127 = 86
    };
    for (const auto& c : toPoint) {
        const Point p = CurveValueToPoint(c.v, c.w);
        EXPECT_EQ(p.x, c.x) << c.v;
        EXPECT_EQ(p.y, c.y) << c.w;
    }
    struct { int x, y, v, w; } toValue[] = {
        {42, 144, 1, 1},      // 0 and -2, limited to 1
        {164, 22, 254, 252},  // 122 x 254 / 122 = 254; 254 - 2
        {103, 83, 127, 125},  // 61 x 254 / 122 = 127.0
        {300, -50, 254, 254},
    };
    for (const auto& c : toValue) {
        const Point v = CurvePointToValue(c.x, c.y);
        EXPECT_EQ(v.x, c.v) << c.x;
        EXPECT_EQ(v.y, c.w) << c.y;
    }
}

TEST(CurvesGeometry, CubicThroughTheTwoPoints) {
    int32_t t[256];
    ASSERT_TRUE(FitCurve(100, 50, 200, 250, t));
    // Negative between 10 and 70, above 255 from 210: limited.
    for (int v = 10; v <= 70; ++v) EXPECT_EQ(t[v], 0) << v;
    EXPECT_EQ(t[150], 160);
    for (int v = 210; v <= 250; ++v) EXPECT_EQ(t[v], 255) << v;
    EXPECT_EQ(t[73], 2);
    EXPECT_EQ(t[204], 254);

    ASSERT_TRUE(FitCurve(60, 120, 190, 200, t));
    struct { int v, out; } exact[] = {{1, 2}, {30, 71}, {100, 158}, {128, 174}, {230, 227}};
    for (const auto& e : exact) EXPECT_EQ(t[e.v], e.out) << e.v;

    // The default points lie on the diagonal: the identity (within one level of truncation).
    ASSERT_TRUE(FitCurve(80, 80, 180, 180, t));
    for (int v = 0; v < 256; ++v) EXPECT_NEAR(t[v], v, 1) << v;
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 255);

    // x1 >= x2: no fit, the table keeps its entries.
    for (int v = 0; v < 256; ++v) t[v] = 7;
    EXPECT_FALSE(FitCurve(150, 20, 150, 200, t));
    EXPECT_FALSE(FitCurve(160, 20, 150, 200, t));
    EXPECT_EQ(t[100], 7);
}

TEST(CurvesGeometry, DragLimits) {
    // Point 1 stops 2 before point 2 and never beyond 247; point 2 stops 2 after point 1 and never
    // below 9.
    struct { int x, other; bool p1, p2; } cases[] = {
        {178, 180, true, false}, {179, 180, false, false}, {247, 255, true, false}, {248, 255, false, false},
        {82, 80, false, true},   {81, 80, false, false},   {9, 0, false, true},     {8, 0, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CanMovePoint1(c.x, c.other), c.p1) << c.x << " vs " << c.other;
        EXPECT_EQ(CanMovePoint2(c.x, c.other), c.p2) << c.x << " vs " << c.other;
    }
}

TEST(LevelGeometry, BarsMiddleAndGamma) {
    EXPECT_EQ(LevelValueToBarX(0), 20);
    EXPECT_EQ(LevelValueToBarX(255), 245);
    EXPECT_EQ(LevelValueToBarX(128), 132);  // 28800 / 255 = 112.9
    EXPECT_EQ(LevelBarXToValue(245), 255);
    EXPECT_EQ(LevelBarXToValue(132), 126);  // 255 x 112 / 225 = 126.9
    EXPECT_EQ(LevelBarXToValue(10), -11);   // left of the bar: truncated toward zero

    EXPECT_EQ(LevelMiddle(0, 255, 2.0f), 63);  // 63.75
    EXPECT_EQ(LevelMiddle(0, 255, 1.0f), 127);
    EXPECT_EQ(LevelMiddle(0, 255, 1.9f), 68);  // 255 x 0.5^1.9 = 68.3
    EXPECT_EQ(LevelMiddle(50, 150, 1.0f), 100);

    EXPECT_FLOAT_EQ(LevelGammaFromMiddle(64, 0, 255), 1.9f);  // log(64/255)/log 0.5 = 1.995
    EXPECT_FLOAT_EQ(LevelGammaFromMiddle(127, 0, 255), 1.0f);
    EXPECT_FLOAT_EQ(LevelGammaFromMiddle(254, 0, 255), 0.1f);  // 0.0057 -> below 0.1
    EXPECT_FLOAT_EQ(LevelGammaFromMiddle(0, 0, 255), 9.9f);    // middle on the input black
    EXPECT_FLOAT_EQ(LevelGammaFromMiddle(1, 0, 255), 7.9f);    // 7.99
    EXPECT_FLOAT_EQ(LevelGammaFromMiddle(20, 20, 20), 9.9f);   // no division by zero
}

TEST(LevelGeometry, HistogramScaleWithOrdinaryFlatAndEmptyImages) {
    int32_t bins[256] = {};
    // 255 pixels in one bin: mean 1, dev sqrt((1 - 255)^2 x 255 / 255) = 254; the bin's line is
    // (79 - 1) x 255 / 255 = 78 long.
    bins[100] = 255;
    HistogramScale s = ScaleOf(bins, 255);
    EXPECT_FLOAT_EQ(s.mean, 1.0f);
    EXPECT_FLOAT_EQ(s.dev, 254.0f);
    EXPECT_EQ(HistogramBarLength(bins[100], s, 79), 78);
    EXPECT_EQ(HistogramBarLength(bins[99], s, 79), 0);

    // Every bin 10: mean 10, dev 0; each line 78; a bin three times as full is cut at 79.
    for (int& b : bins) b = 10;
    s = ScaleOf(bins, 2560);
    EXPECT_FLOAT_EQ(s.mean, 10.0f);
    EXPECT_FLOAT_EQ(s.dev, 0.0f);
    EXPECT_EQ(HistogramBarLength(10, s, 79), 78);
    EXPECT_EQ(HistogramBarLength(30, s, 79), 79);

    // A white image (everything in bin 255) and an empty one: no scale, no lines.
    int32_t white[256] = {};
    white[255] = 500;
    s = ScaleOf(white, 500);
    EXPECT_EQ(HistogramBarLength(0, s, 79), 0);
    int32_t none[256] = {};
    s = ScaleOf(none, 0);
    EXPECT_EQ(s.dev, 0.0f);
    EXPECT_EQ(HistogramBarLength(0, s, 79), 0);

    EXPECT_EQ(HistogramBinX(0, 225), 20);
    EXPECT_EQ(HistogramBinX(254, 225), 243);  // 224 x 254 / 255 = 223.1
}

TEST(HsbGeometry, BarAndWheel) {
    EXPECT_EQ(HsbBrightnessToBarX(0), 62);
    EXPECT_EQ(HsbBrightnessToBarX(255), 195);
    EXPECT_EQ(HsbBrightnessToBarX(128), 128);  // 128 x 133 / 255 = 66.8
    EXPECT_EQ(HsbBarXToBrightness(62), 0);
    EXPECT_EQ(HsbBarXToBrightness(195), 255);

    struct { int hue, sat, x, y; } toPoint[] = {
        {0, 255, 186, 59}, {90, 255, 130, 3}, {0, 0, 130, 59},
        {270, 255, 129, 114},  // 2 pi written 6.2831852 falls just short of the axis; truncated
    };
    for (const auto& c : toPoint) {
        const Point p = HueSatToWheelPoint(c.hue, c.sat);
        EXPECT_EQ(p.x, c.x) << c.hue << "/" << c.sat;
        EXPECT_EQ(p.y, c.y) << c.hue << "/" << c.sat;
    }
    struct { int x, y, hue, sat; } toHue[] = {
        {130, 59, 0, 0},      // the centre
        {100, 59, 180, 136},  // left at the same height; 30 x 255 / 56 = 136.6
        {130, 80, 270, 95},   // below; 21 x 255 / 56 = 95.6
        {130, 30, 90, 132},   // above
        {186, 59, 0, 255},
        {170, 19, 45, 257},   // the saturation is not limited here
        {90, 99, 225, 257},   // left and below
        {170, 99, 315, 257},  // right and below: 360 - 45
    };
    for (const auto& c : toHue) {
        int hue = -1, sat = -1;
        WheelPointToHueSat(c.x, c.y, &hue, &sat);
        EXPECT_EQ(hue, c.hue) << c.x << "," << c.y;
        EXPECT_EQ(sat, c.sat) << c.x << "," << c.y;
    }
    EXPECT_TRUE(StrictlyInside(5, 5, 0, 0, 10, 10));
    EXPECT_FALSE(StrictlyInside(0, 5, 0, 0, 10, 10));
    EXPECT_FALSE(StrictlyInside(5, 10, 0, 0, 10, 10));
}

TEST(EditChecks, RangesGammaAndDelays) {
    struct { Checked got; int value; bool out; int low, high; } cases[] = {
        {ClampToRange(128, -127, 127), 127, true, -127, 127},
        {ClampToRange(-300, -127, 127), -127, true, -127, 127},
        {ClampToRange(127, -127, 127), 127, false, -127, 127},
        {ReplaceOutside(250, 0, 245, 0), 0, true, 0, 245},     // output black with output white 255
        {ReplaceOutside(5, 10, 255, 255), 255, true, 10, 255}, // input white with input black 0
        {ReplaceOutside(100, 10, 255, 255), 100, false, 10, 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.value, c.value);
        EXPECT_EQ(c.got.outOfRange, c.out);
        EXPECT_EQ(c.got.low, c.low);
        EXPECT_EQ(c.got.high, c.high);
    }
    struct { float typed, gamma; int slider; bool out; } gammas[] = {
        {2.25f, 2.3f, 23, false}, {0.7f, 0.7f, 7, false}, {9.9f, 9.9f, 99, false},
        {0.0f, 0.1f, 1, true},    {12.0f, 9.9f, 99, true}, {1.04f, 1.0f, 10, false},
    };
    for (const auto& g : gammas) {
        bool out = false;
        const float v = RoundGamma(ClampGamma(g.typed, &out));
        EXPECT_FLOAT_EQ(v, g.gamma) << g.typed;
        EXPECT_EQ(GammaToSlider(v), g.slider) << g.typed;
        EXPECT_EQ(out, g.out) << g.typed;
    }
    EXPECT_EQ(IntEditDelay(1, 500), 500u);
    EXPECT_EQ(IntEditDelay(2, 800), 800u);
    EXPECT_EQ(IntEditDelay(3, 500), 0u);
    EXPECT_EQ(GammaEditDelay("2", 1000), 1000u);
    EXPECT_EQ(GammaEditDelay("2.", 1000), 1000u);
    EXPECT_EQ(GammaEditDelay("2.2", 1000), 0u);
    EXPECT_EQ(GammaEditDelay("12", 1000), 0u);
    EXPECT_EQ(GammaEditDelay("", 1000), 1000u);
}
