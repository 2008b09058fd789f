// The shapes and places of the captionless windows, from their window rectangles.
#include <gtest/gtest.h>

#include "BoxExpect.h"
#include "WindowShape.h"

using namespace z58ui;

TEST(MainDialogShape, RoundedTopSquareBottomLimitedTo600) {
    // The 600 x 505 window: (0,0)-(600,252) with a 22 x 22 ellipse and (0,168)-(600,673).
    WindowShape s = MainDialogShape({0, 0, 600, 505});
    ExpectBox(s.rounded, 0, 0, 600, 252);
    EXPECT_EQ(s.ellipse, 22);
    ExpectBox(s.plain, 0, 168, 600, 673);
    EXPECT_EQ(s.plainEllipse, 1) << "a rounded rectangle with a 1 x 1 ellipse";
    // A wider window is cut to 600 pixels.
    s = MainDialogShape({0, 0, 640, 505});
    EXPECT_EQ(s.rounded.right, 600);
    EXPECT_EQ(s.plain.right, 600);
    // A framed window's rectangle starts left of and above its client area: L = 3, T = 22,
    // R = min(603, 603), H = 527, H / 3 = 175.
    s = MainDialogShape({-3, -22, 603, 508});
    ExpectBox(s.rounded, -3, -22, 603, 254);
    ExpectBox(s.plain, 3, 175, 603, 702);
}

TEST(PopupShape, RoundedBandOverTheBitmap) {
    // The custom-resolution dialog, 400 x 175.
    WindowShape s = PopupShape({0, 0, 400, 175}, 400, 175);
    ExpectBox(s.rounded, 0, 0, 400, 87);
    EXPECT_EQ(s.ellipse, 26);
    ExpectBox(s.plain, 0, 22, 400, 177);
    EXPECT_EQ(s.plainEllipse, 0) << "a plain rectangle";
}

TEST(Placement, CentredWithTruncatedHalvesAndDragStrips) {
    const struct {
        int sw, sh, w, h, x, y;
    } cases[] = {
        {1024, 768, 600, 505, 212, 132},  // the main dialog: width / 2 - 300, height / 2 - 252
        {1024, 768, 410, 220, 307, 274},  // the large-image warning
        {1023, 767, 401, 175, 311, 296},  // odd sizes: 511 - 200, 383 - 87
    };
    for (const auto& c : cases) {
        const Point p = CentredOrigin(c.sw, c.sh, c.w, c.h);
        EXPECT_EQ(p.x, c.x) << c.w;
        EXPECT_EQ(p.y, c.y) << c.w;
    }
    ExpectBox(DragStrip(600, 45, 40), 0, 0, 560, 45);  // all but the right 40 pixels, 45 high
    ExpectBox(DragStrip(410, 23, 30), 0, 0, 380, 23);  // the warning
    ExpectBox(DragStrip(400, 23, 60), 0, 0, 340, 23);  // the custom-resolution dialog
}
