// The select tool's frame editing: the handles and their hit order, the hover cursor, and the
// moves that create, resize, turn inside out, clamp and move frames.
#include <gtest/gtest.h>

#include "FrameTracking.h"

using namespace z58ui;

namespace {

// The bounds passed to each tracked move and clamp below. Edges may lie on 266 and 364 themselves,
// as the clamped results show.
const Box kCanvas = {0, 0, 266, 364};

// Compares edge by edge without normalizing, so a frame turned inside out differs from its upright
// form. The move cases rely on this to check which edge crossed.
bool Equal(const Box& a, const Box& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Show(const Box& b) {
    return "(" + std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.right) + "," +
           std::to_string(b.bottom) + ")";
}

}  // namespace

TEST(FrameTracking, HitCodesOfEveryHandleAndTheirReach) {
    const Box r = {20, 20, 100, 80};
    struct Case {
        Point p;
        int code;
    };
    // A handle reaches from 4 pixels before its point to 3 after it: on the left edge at x = 20,
    // 16 hits and 15 misses; on the right edge at x = 100, 103 hits and 104 misses.
    const Case cases[] = {
        {{20, 20}, kHitTopLeft},     {{100, 20}, kHitTopRight}, {{20, 80}, kHitBottomLeft},
        {{100, 80}, kHitBottomRight}, {{20, 50}, kHitLeft},      {{100, 50}, kHitRight},
        {{60, 20}, kHitTop},          {{60, 80}, kHitBottom},    {{60, 50}, kHitInside},
        {{16, 16}, kHitTopLeft},      {{15, 20}, kHitNewFrame},  {{24, 24}, kHitInside},
        {{103, 50}, kHitRight},       {{104, 50}, kHitNewFrame}, {{200, 200}, kHitNewFrame},
    };
    for (const Case& c : cases) EXPECT_EQ(HitTest(r, c.p), c.code) << c.p.x << "," << c.p.y;
}

TEST(FrameTracking, OverlappingHandlesOfATinyFrameGoInTheHitOrder) {
    // Every corner of a 4 x 4 frame holds its centre: bottom-left is tested first, and the hover
    // cursor is the diagonal of the bottom-left and top-right corners.
    const Box tiny = {10, 10, 14, 14};
    EXPECT_EQ(HitTest(tiny, {12, 12}), kHitBottomLeft);
    EXPECT_EQ(HoverCursor(tiny, {12, 12}), FrameCursor::SizeNesw);
    // Only the top-right and bottom-right corners reach (17, 9): top-right comes first.
    EXPECT_EQ(HitTest(tiny, {17, 9}), kHitTopRight);
}

TEST(FrameTracking, HoverCursorsByHandle) {
    const Box r = {20, 20, 100, 80};
    EXPECT_EQ(HoverCursor(r, {20, 20}), FrameCursor::SizeNwse);
    EXPECT_EQ(HoverCursor(r, {100, 80}), FrameCursor::SizeNwse);
    EXPECT_EQ(HoverCursor(r, {100, 20}), FrameCursor::SizeNesw);
    EXPECT_EQ(HoverCursor(r, {60, 50}), FrameCursor::SizeAll);
    EXPECT_EQ(HoverCursor(r, {20, 50}), FrameCursor::SizeWe);
    EXPECT_EQ(HoverCursor(r, {60, 80}), FrameCursor::SizeNs);
    EXPECT_EQ(HoverCursor(r, {5, 5}), FrameCursor::Cross);
    // Opposite signs of the two distances give the NESW diagonal, equal signs NWSE. With no
    // horizontal distance there is no diagonal to choose, and the cursor passed in comes back.
    EXPECT_EQ(NewFrameCursor(3, -2, FrameCursor::Cross), FrameCursor::SizeNesw);
    EXPECT_EQ(NewFrameCursor(-3, -2, FrameCursor::Cross), FrameCursor::SizeNwse);
    EXPECT_EQ(NewFrameCursor(0, 5, FrameCursor::SizeNesw), FrameCursor::SizeNesw);
}

TEST(FrameTracking, MovesOfAPress) {
    struct Case {
        const char* what;
        Box start;
        int code;
        int dx, dy;
        Point q, anchor;
        Box end;
        int endCode;
    };
    // New frames run from anchor to q and stay unnormalized; the other rows leave both points
    // zero. An edge that lands within a pixel of its opposite takes the step again: 10 + 39 = 49
    // is next to 50, so it goes on to 88. A zero step could never part the edges, so that
    // collapsed frame stays as it is. An edge pushed off the canvas leaves a frame 2 pixels wide
    // or high at the border. A whole-frame move drops the step on a blocked axis entirely: left 2
    // - 5 would be -3, so left stays 2, not 0.
    const Case cases[] = {
        {"new frame within a pixel of the press", {0, 0, 0, 0}, kHitNewFrame, 1, 9, {51, 59}, {50, 50}, {0, 0, 0, 0},
         kHitNewFrame},
        {"new frame", {0, 0, 0, 0}, kHitNewFrame, 10, 20, {60, 70}, {50, 50}, {50, 50, 60, 70}, kHitNewFrame},
        {"new frame up and left", {0, 0, 0, 0}, kHitNewFrame, -10, -20, {40, 30}, {50, 50}, {50, 50, 40, 30},
         kHitNewFrame},
        {"bottom-right corner", {10, 10, 50, 50}, kHitBottomRight, 5, 7, {}, {}, {10, 10, 55, 57}, kHitBottomRight},
        {"left edge across the right one", {10, 10, 50, 50}, kHitLeft, 90, 0, {}, {}, {100, 10, 50, 50}, kHitRight},
        {"top-left corner across both", {10, 10, 50, 50}, kHitTopLeft, 60, 60, {}, {}, {70, 70, 50, 50},
         kHitBottomRight},
        {"left edge onto the right one jumps past", {10, 10, 50, 50}, kHitLeft, 39, 0, {}, {}, {88, 10, 50, 50},
         kHitRight},
        {"top edge below the canvas", {10, 10, 50, 50}, kHitTop, 0, 400, {}, {}, {10, 362, 50, 364}, kHitTop},
        {"right edge left of the canvas", {10, 10, 50, 50}, kHitRight, -60, 0, {}, {}, {0, 10, 2, 50}, kHitRight},
        {"move against the left bound keeps the vertical move", {2, 10, 42, 50}, kHitInside, -5, 3, {}, {},
         {2, 13, 42, 53}, kHitInside},
        {"move against the bottom bound", {10, 330, 50, 360}, kHitInside, 4, 10, {}, {}, {14, 330, 54, 360},
         kHitInside},
        {"collapsed frame, no movement along its axis", {10, 10, 11, 50}, kHitLeft, 0, 5, {}, {}, {10, 10, 11, 50},
         kHitLeft},
        {"collapsed frame, the other axis's edge moves once", {10, 10, 11, 50}, kHitTop, 0, 5, {}, {},
         {10, 15, 11, 50}, kHitTop},
        {"no press", {10, 10, 50, 50}, kHitNone, 5, 5, {}, {}, {10, 10, 50, 50}, kHitNone},
    };
    for (const Case& c : cases) {
        // TrackMove updates both the box and the hit code in place, so each row works on copies.
        Box r = c.start;
        int code = c.code;
        TrackMove(r, code, c.dx, c.dy, c.q, c.anchor, kCanvas);
        EXPECT_TRUE(Equal(r, c.end)) << c.what << ": " << Show(r);
        EXPECT_EQ(code, c.endCode) << c.what;
    }
}

TEST(FrameTracking, ADraggedEdgeFollowsThePointerPastTheOtherOne) {
    // The left edge of (10,10)-(50,50) dragged in steps of 7 to x = 80: the right edge stays at 50.
    Box r = {10, 10, 50, 50};
    int code = kHitLeft;
    // Ten steps: the left edge reaches 45 after five and 52 after the sixth, past 50, where the
    // code turns to the right edge. Normalizing then makes the box 50 to 52, so the new code names
    // the edge under the pointer, and four more steps take it to 80. Without normalizing, the next
    // step would move the edge at 50 instead.
    for (int x = 17; x <= 80; x += 7) {
        TrackMove(r, code, 7, 0, {}, {}, kCanvas);
        r = NormalizedBox(ClampBox(r, kCanvas));
    }
    EXPECT_EQ(code, kHitRight);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.right, 80);
}

TEST(FrameTracking, ClampAndNormalize) {
    // Each edge is limited on its own, so an oversized box shrinks to the canvas rather than
    // shifting.
    EXPECT_TRUE(Equal(ClampBox({-5, 10, 300, 400}, kCanvas), Box{0, 10, 266, 364}));
    EXPECT_TRUE(Equal(NormalizedBox({50, 60, 10, 20}), Box{10, 20, 50, 60}));
}
