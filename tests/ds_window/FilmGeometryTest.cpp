// The film handling's arithmetic: the frame panels' places, the film-strip view's rectangle, the
// panel's view rectangles, a frame selection under turns and flips, a frame's scan rectangle and
// its mapping to the preview's job thousandths, the information strip's selection size.
#include <gtest/gtest.h>

#include "FilmGeometry.h"

using namespace z58ui;

namespace {

::testing::AssertionResult Same(const Box& a, const Box& b) {
    if (a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.left << "," << a.top << ")-(" << a.right << "," << a.bottom
                                         << ") expected (" << b.left << "," << b.top << ")-(" << b.right << ","
                                         << b.bottom << ")";
}

bool Near(const FrameSelection& a, const FrameSelection& b) {
    auto n = [](double x, double y) { return x - y < 1e-9 && y - x < 1e-9; };
    return n(a.left, b.left) && n(a.right, b.right) && n(a.top, b.top) && n(a.bottom, b.bottom);
}

TEST(FilmGeometry, FramePanelsLieWhereTheLayoutPutsThem) {
    struct Case {
        int count;
        std::vector<Box> boxes;
    };
    for (const Case& c : {Case{1, {{37, 115, 287, 415}}},
                          Case{2, {{43, 150, 143, 275}, {179, 150, 279, 275}}},
                          Case{3, {{43, 128, 143, 253}, {179, 128, 279, 253}, {43, 289, 143, 414}}},
                          Case{4, {{43, 128, 143, 253}, {179, 128, 279, 253}, {43, 289, 143, 414}, {179, 289, 279, 414}}}}) {
        SCOPED_TRACE(c.count);
        Box out[kFramePanelCount] = {};
        ASSERT_EQ(FramePanelLayout(c.count, out), c.count);
        for (int i = 0; i < c.count; ++i) EXPECT_TRUE(Same(out[i], c.boxes[static_cast<size_t>(i)])) << i;
    }
    // Five frames stay inside the enlarged panel's area; counts outside 1..5 place nothing.
    Box five[kFramePanelCount] = {};
    ASSERT_EQ(FramePanelLayout(5, five), 5);
    for (const Box& b : five) {
        EXPECT_GE(b.left, kZoomedFramePanel.left);
        EXPECT_LE(b.right, kZoomedFramePanel.right);
        EXPECT_GE(b.top, kZoomedFramePanel.top);
        EXPECT_LE(b.bottom, kZoomedFramePanel.bottom);
    }
    Box none[kFramePanelCount] = {};
    EXPECT_EQ(FramePanelLayout(0, none), 0);
    EXPECT_EQ(FramePanelLayout(6, none), 0);
    EXPECT_EQ(FramePanelLayout(-1, none), 0);
}

TEST(FilmGeometry, FilmStripViewRectangleByZoom) {
    const int bar = 17;
    EXPECT_TRUE(Same(FilmStripViewRect(1.0f, false, bar), {112, 106, 202, 466}));
    EXPECT_TRUE(Same(FilmStripViewRect(1.0f, true, bar), {30, 250, 291, 319}));
    EXPECT_TRUE(Same(FilmStripViewRect(2.0f, false, bar), {67, 106, 247 + bar + 2, 466}));
    EXPECT_TRUE(Same(FilmStripViewRect(4.0f, true, bar), {30, 140, 291, 420 + bar + 2}));
    EXPECT_TRUE(Same(FilmStripViewRect(2.5f, false, bar), {0, 0, 0, 0}));
}

TEST(FilmGeometry, PanelViewRectangles) {
    // One frame's panel (250 x 300): a 225 x 150 landscape view, a 186 x 280 portrait one.
    EXPECT_TRUE(Same(PanelLandscapeRect(250, 300), {12, 37, 237, 187}));
    const Box portrait = PanelPortraitRect(250, 300);
    EXPECT_EQ(portrait.bottom - portrait.top, 280);
    EXPECT_EQ(portrait.right - portrait.left, 186);
    EXPECT_TRUE(Same(PanelCheckBox(100, 125), {45, 112, 55, 122}));
}

TEST(FilmGeometry, SelectionFollowsTurnsAndFlips) {
    const FrameSelection s{0.1, 0.4, 0.2, 0.9};
    FrameSelection t = s;
    for (int i = 0; i < 4; ++i) t = RotateSelectionCw(t);
    EXPECT_TRUE(Near(t, s)) << "four quarter turns";
    EXPECT_TRUE(Near(RotateSelectionCcw(RotateSelectionCw(s)), s));
    EXPECT_TRUE(Near(FlipSelection(FlipSelection(s)), s));
    EXPECT_TRUE(Near(FlipSelection(s), {0.6, 0.9, 0.2, 0.9}));
    EXPECT_TRUE(Near(RotateSelectionCw(s), {0.1, 0.8, 0.1, 0.4}));
    const FrameSelection none{0, 0, 0, 0};
    EXPECT_TRUE(RotateSelectionCw(none).None());
    EXPECT_TRUE(FlipSelection(none).None());
}

TEST(FilmGeometry, FrameScanRectangle) {
    const Box frame = {10, 20, 110, 220};  // 100 x 200 on the holder image
    const FrameSelection none{0, 0, 0, 0}, thin{0.3, 0.3, 0.1, 0.9}, part{0.1, 0.5, 0.2, 0.6};
    EXPECT_TRUE(Same(FrameScanRect(none, 0, false, false, frame), frame)) << "no selection: the whole frame";
    EXPECT_TRUE(Same(FrameScanRect(thin, 0, false, false, frame), frame)) << "zero width: the whole frame";
    EXPECT_TRUE(Same(FrameScanRect(part, 0, false, false, frame), {20, 60, 60, 140}));
    // Quarter turns 3: turned once clockwise, (L, R, T, B) := (1 - B, 1 - T, L, R) = (0.4, 0.8, 0.1, 0.5).
    EXPECT_TRUE(Same(FrameScanRect(part, 3, false, false, frame), {50, 40, 90, 120}));
    // Mirrors: (L, R) := (1 - R, 1 - L), (T, B) := (1 - B, 1 - T).
    EXPECT_TRUE(Same(FrameScanRect(part, 0, true, true, frame), {60, 100, 100, 180}));
}

TEST(FilmGeometry, HolderPixelsMapToThePlatenInches) {
    // A preview rectangle of 1000 x 1000 pixels on a 10 x 10 inch page: thousandths = inches x 100000.
    const Box holder = {0, 0, 560, 360};
    const Box r = FilmJobRect({0, 0, 560, 360}, holder, 3.945f, 0.52f, 0.9f, 1.4f, 1000, 1000, 10.0, 10.0);
    EXPECT_NEAR(r.left, 394500, 2);
    EXPECT_NEAR(r.top, 52000, 2);
    EXPECT_NEAR(r.right, 484500, 2);
    EXPECT_NEAR(r.bottom, 192000, 2);
}

TEST(FilmGeometry, SelectionAreaForTheInformationStrip) {
    const FrameSelection none{0, 0, 0, 0};
    EXPECT_TRUE(Same(FrameSelectionArea(none, false, 1), {0, 0, 27700, 17900}));
    EXPECT_TRUE(Same(FrameSelectionArea(none, true, 0), {0, 0, 18500, 28000}));
    EXPECT_TRUE(Same(FrameSelectionArea({0.5, 0.25, 0.5, 0.0}, false, 0), {4475, 0, 8950, 13850}))
        << "edges put in order";
}

}  // namespace
