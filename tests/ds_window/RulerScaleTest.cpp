// The rulers' scales, layout, scroll offsets and ticks.
#include <gtest/gtest.h>

#include "RulerScale.h"

using namespace z58ui;

namespace {
// Xvfb's 1024 x 768 screen under Wine: 3 pixels per millimetre.
const ScreenDensity kScreen = {3, 3};
}  // namespace

TEST(RulerScale, InchAndCentimetreSpacing) {
    RulerInfo r;
    SetInchScale(r, kScreen, 1.0f);
    EXPECT_EQ(r.majorInterval, 32);
    EXPECT_EQ(r.minorInterval, 8);
    EXPECT_EQ(r.unitStep, 4);
    EXPECT_EQ(r.subdivisions, 8);
    EXPECT_EQ(r.labelDivisor, 32);
    EXPECT_DOUBLE_EQ(r.horzScale, 3 * 25.4 / 32);
    SetInchScale(r, kScreen, 2.0f);
    EXPECT_DOUBLE_EQ(r.vertScale, 3 * 25.4 * 2 / 32);

    // Centimetres: 50 mm and 10 mm at zoom 1.0, 20 and 10 at 1.5 and 2.0, 10 and 5 at 3.0 and 4.0.
    struct Case {
        float zoom;
        int major, minor, step;
    } cases[] = {{1.0f, 50, 10, 5}, {1.5f, 20, 10, 2}, {2.0f, 20, 10, 2}, {3.0f, 10, 5, 1}, {4.0f, 10, 5, 1}};
    for (const Case& c : cases) {
        SetCmScale(r, kScreen, c.zoom);
        EXPECT_EQ(r.majorInterval, c.major) << c.zoom;
        EXPECT_EQ(r.minorInterval, c.minor) << c.zoom;
        EXPECT_EQ(r.unitStep, c.step) << c.zoom;
        EXPECT_EQ(r.labelDivisor, 10);
        EXPECT_EQ(r.subdivisions, 10);
        EXPECT_DOUBLE_EQ(r.horzScale, c.zoom * 3.0);
    }
}

TEST(RulerScale, LayoutOfAnA4Preview) {
    RulerInfo r;
    RulerLayoutInput in{8.5, 11.69, 0, 267, 365, 16, 1.0f, 0, 0};
    LayoutRulers(r, kScreen, in);
    // 76.2 screen pixels per inch: the paper is 647.7 x 890.778 screen pixels.
    EXPECT_DOUBLE_EQ(r.horzPageFactor, 8.5 * (3 * 25.4) / 267);
    EXPECT_DOUBLE_EQ(r.vertPageFactor, 11.69 * (3 * 25.4) / 365);
    EXPECT_EQ(r.horzLength, 647);
    EXPECT_EQ(r.vertLength, 890);
    EXPECT_EQ(r.horzOffset, 0);
    EXPECT_EQ(r.viewWidth, 267);

    // Turned a quarter and zoomed: the paper's sides swap, the scroll bar comes off the view.
    in = {8.5, 11.69, 1, 249, 181, 16, 2.0f, 40, 7};
    LayoutRulers(r, kScreen, in);
    EXPECT_DOUBLE_EQ(r.horzPageFactor, 11.69 * (3 * 25.4) / 233);
    EXPECT_EQ(r.horzLength, 1780);
    EXPECT_EQ(r.horzStart, 40);
    EXPECT_EQ(r.vertStart, 7);
    EXPECT_EQ(r.viewWidth, 233);
    EXPECT_EQ(r.viewHeight, 165);

    // A page narrower on the screen than the view is centred: 1 pixel per millimetre makes A4
    // 215 pixels wide in a 267-pixel view.
    LayoutRulers(r, {1, 1}, {8.5, 11.69, 0, 267, 365, 16, 1.0f, 0, 0});
    EXPECT_EQ(r.horzOffset, -26);
    EXPECT_EQ(r.horzStart, -26);
    EXPECT_EQ(r.horzLength, 267);
}

TEST(RulerScale, ScrollOffsets) {
    EXPECT_EQ(RulerScrollOffset(647, 100, 0, 0, 1.0f, 2.0), 0) << "no range, no offset";
    EXPECT_EQ(RulerScrollOffset(1000, 250, 0, 500, 1.0f, 2.0), 250);
    EXPECT_EQ(RulerScrollOffset(1000, 250, 0, 500, 1.5f, 2.0), 220) << "corrected by 0.88";
    EXPECT_EQ(RulerScrollOffset(1000, 250, 0, 500, 2.0f, 2.0), 235) << "corrected by 0.94";
    EXPECT_EQ(RulerScrollOffset(1000, 250, 0, 500, 3.0f, 2.0), 242);
    EXPECT_EQ(RulerScrollOffset(1000, 250, 0, 500, 4.0f, 2.0), 245);
}

TEST(RulerTicks, InchTicksAndLabels) {
    // One screen pixel per 1/32 inch: every inch a full tick and its number, every quarter a
    // minor tick, every eighth a small one.
    const std::vector<RulerTick> ticks = RulerTicks(1.0, 0, 70, 4, 32, 8, 32, 1.0);
    ASSERT_EQ(ticks.size(), 18u);
    for (size_t i = 0; i < ticks.size(); ++i) {
        const int units = static_cast<int>(i) * 4;
        EXPECT_EQ(ticks[i].pos, units);
        const TickKind kind = units % 32 == 0 ? TickKind::Major : units % 8 == 0 ? TickKind::Minor : TickKind::Small;
        EXPECT_EQ(ticks[i].kind, kind) << units;
        if (kind == TickKind::Major) {
            EXPECT_EQ(ticks[i].label, units / 32);
        }
    }
    // The page factor shrinks the strip: two screen pixels per preview pixel.
    EXPECT_EQ(RulerTicks(1.0, 0, 70, 4, 32, 8, 32, 2.0)[3].pos, 6);
}

TEST(RulerTicks, CentimetreLabelsAndNegativeOffsets) {
    // Zoom 1.0: unit step 5 mm, labels every 5 cm.
    std::vector<int> labels;
    for (const RulerTick& t : RulerTicks(1.0, 0, 200, 5, 50, 10, 10, 1.0))
        if (t.kind == TickKind::Major) labels.push_back(t.label);
    EXPECT_EQ(labels, (std::vector<int>{0, 5, 10, 15, 20}));
    // A centred preview (negative offset) starts left of 0 and labels the absolute values.
    const std::vector<RulerTick> ticks = RulerTicks(1.0, -40, 40, 4, 32, 8, 32, 1.0);
    ASSERT_EQ(ticks.size(), 11u);
    EXPECT_EQ(ticks[0].pos, 0);
    EXPECT_EQ(ticks[2].kind, TickKind::Major);
    EXPECT_EQ(ticks[2].label, 1) << "-1 inch";
    EXPECT_EQ(ticks[2].pos, 8);
    EXPECT_EQ(ticks[10].label, 0);
    EXPECT_EQ(ticks[10].pos, 40);
}
