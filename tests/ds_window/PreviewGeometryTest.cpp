// The preview view's geometry: zoom levels, scrolling, relative rectangles, orientation and the
// source rectangles, and the read loop's bands.
#include <gtest/gtest.h>

#include "BoxExpect.h"
#include "PreviewGeometry.h"

using namespace z58ui;

namespace {
void ExpectRelative(const RelativeRect& r, double l, double rt, double t, double b) {
    EXPECT_DOUBLE_EQ(r.left, l);
    EXPECT_DOUBLE_EQ(r.right, rt);
    EXPECT_DOUBLE_EQ(r.top, t);
    EXPECT_DOUBLE_EQ(r.bottom, b);
}
// Scroll-bar codes.
enum { LineLeft = 0, LineRight = 1, PageLeft = 2, PageRight = 3, Thumb = 5, Left = 6, Right = 7, EndScroll = 8 };
}  // namespace

TEST(PreviewZoom, LevelsAndFactors) {
    const float steps[] = {1.0f, 1.5f, 2.0f, 3.0f, 4.0f};
    for (int level = 0; level < 5; ++level) {
        EXPECT_EQ(ZoomLevelFor(level), level);
        EXPECT_FLOAT_EQ(ZoomStep(level), steps[level]);
    }
    EXPECT_EQ(ZoomLevelFor(5), -1) << "a level above 4 changes nothing";
    EXPECT_EQ(ZoomLevelFor(-1), 0) << "a negative level gives 0";
    // The canvas: the window at 1.0, else the window less the scroll bar, times the factor.
    const Size one = CanvasSize(267, 365, 16, 1.0f), two = CanvasSize(267, 365, 16, 2.0f);
    EXPECT_EQ(one.cx, 267);
    EXPECT_EQ(one.cy, 365);
    EXPECT_EQ(two.cx, 502);
    EXPECT_EQ(two.cy, 698);
    EXPECT_EQ(CanvasSize(267, 365, 16, 1.5f).cx, 376) << "251 x 1.5 = 376.5, truncated";
}

TEST(PreviewZoom, FilmStripStretchesAlongItsLength) {
    // Upright strip at zoom 2.0: x 1.0, y 2.0; lying strip at zoom 3.0: x 3.0, y 1.0.
    EXPECT_FLOAT_EQ(FilmZoomX(0, 2), 1.0f);
    EXPECT_FLOAT_EQ(FilmZoomY(0, 2), 2.0f);
    EXPECT_FLOAT_EQ(FilmZoomX(2, 4), 2.0f);
    EXPECT_FLOAT_EQ(FilmZoomX(0, 3), 1.5f);
    EXPECT_FLOAT_EQ(FilmZoomX(1, 3), 3.0f);
    EXPECT_FLOAT_EQ(FilmZoomY(3, 3), 1.0f);
}

TEST(PreviewScroll, CodesMoveWithinTheTotal) {
    struct Case {
        int code, x, total, thumb, expected;
    } cases[] = {
        {LineLeft, 0, 300, 0, 0},     {LineLeft, 5, 300, 0, 4},      {LineRight, 300, 300, 0, 300},
        {LineRight, 7, 300, 0, 8},    {PageLeft, 20, 300, 0, 0},     {PageLeft, 100, 300, 0, 70},
        {PageRight, 280, 300, 0, 300}, {PageRight, 10, 300, 0, 40},  {Thumb, 10, 300, 123, 123},
        {Thumb, 300, 300, 123, 300},  {Left, 150, 300, 0, 0},        {Right, 150, 300, 0, 300},
        {EndScroll, 150, 300, 0, 150},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollTarget(c.code, c.x, c.total, c.thumb), c.expected) << "code " << c.code << " at " << c.x;
}

TEST(PreviewOrientation, TurnsComeBack) {
    const RelativeRect start = {0.125, 0.5, 0.25, 0.875};
    RelativeRect r = start;
    for (int i = 0; i < 4; ++i) r = RotateRelativeClockwise(r);
    ExpectRelative(r, start.left, start.right, start.top, start.bottom);
    r = RotateRelativeCounterClockwise(RotateRelativeClockwise(start));
    ExpectRelative(r, start.left, start.right, start.top, start.bottom);
    // A quarter turn clockwise: the left edge becomes the top.
    ExpectRelative(RotateRelativeClockwise(start), 0.125, 0.75, 0.125, 0.5);
    ExpectRelative(MirrorRelative(start), 0.5, 0.875, 0.25, 0.875);
}

TEST(PreviewOrientation, DisplayedRectanglesMapBackToTheSource) {
    // Rotation 1 without mirrors.
    ExpectRelative(UnrotateRelative({0.0, 0.5, 0.0, 0.25}, 1, 0, 0), 0.0, 0.25, 0.5, 1.0);
    // Mirrored after the turn back: left-right, then top-bottom.
    ExpectRelative(UnrotateRelative({0.25, 0.5, 0.0, 0.25}, 0, 1, 0), 0.5, 0.75, 0.0, 0.25);
    ExpectRelative(UnrotateRelative({0.25, 0.5, 0.0, 0.25}, 0, 0, 1), 0.25, 0.5, 0.75, 1.0);
    // Each turn is undone by its reverse.
    for (int rotation = 0; rotation < 4; ++rotation) {
        RelativeRect shown = {0.125, 0.5, 0.25, 0.75};
        for (int i = 0; i < rotation; ++i) shown = RotateRelativeClockwise(shown);
        ExpectRelative(UnrotateRelative(shown, rotation, 0, 0), 0.125, 0.5, 0.25, 0.75);
    }
    // In page pixels times the zoom: 267 x 365 at 1.0 and at 2.0 (534 x 730).
    ExpectBox(SourceRect({0.0, 0.5, 0.0, 0.25}, 0, 0, 0, 267, 365, 1.0f), 0, 0, 133, 91);
    ExpectBox(SourceRect({0.0, 0.5, 0.0, 0.25}, 1, 0, 0, 267, 365, 2.0f), 0, 365, 133, 730);
}

TEST(PreviewGeometry, PixelsAndFractions) {
    const RelativeRect r = PixelsToRelative({0, 73, 267, 365}, 267, 365);
    ExpectRelative(r, 0.0, 1.0, 0.2, 1.0);
    ExpectBox(RelativeToPixels({0.5, 1.0, 0.1, 0.5}, 502, 698), 251, 69, 502, 349);
}

TEST(PreviewGeometry, SourceOfTheShownPart) {
    // The whole A4 preview at zoom 1.0; at 2.0 half of it from the scroll position, within the image.
    ExpectBox(PreviewSourceRect(424, 584, 0, 0, 267, 365, 1.0f), 0, 0, 424, 584);
    ExpectBox(PreviewSourceRect(424, 584, 0, 0, 251, 349, 2.0f), 0, 0, 212, 292);
    const Box far = PreviewSourceRect(424, 584, 400, 600, 251, 349, 2.0f);
    EXPECT_EQ(far.right, 424);
    EXPECT_EQ(far.bottom, 584);
    // The view's own drawing takes one more column above 1.0 and keeps the bottom on the image.
    const ViewSource v = ViewSourceRect(424, 584, 0, 698, 251, 349, 2.0f, 2.0f, 2.0f);
    EXPECT_EQ(v.source.right, 213);
    EXPECT_EQ(v.source.bottom, 584);
    EXPECT_EQ(v.source.top, 292);
}

TEST(PreviewBands, LastBandsShrinkToSingleLines) {
    BandState band;
    std::vector<int> heights;
    for (int line = 1; line <= 584; ++line) {
        AdvanceBand(band, 584);
        heights.push_back(band.height);
    }
    EXPECT_EQ(heights[0], 20);
    EXPECT_EQ(heights[563], 19) << "after line 564 the band reaches the end";
    EXPECT_EQ(heights[579], 3) << "after line 580";
    EXPECT_EQ(heights[582], 0) << "after line 583";
    EXPECT_EQ(band.line, 584);
}
