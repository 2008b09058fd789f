// The select tool's frame editing, free of window calls: the handles of a frame, the hit test,
// the hover cursor and one mouse move applied to the frame being edited. Canvas pixels; a point is
// in a rectangle when left <= x < right and top <= y < bottom.
#pragma once
#include "WindowShape.h"

namespace z58ui {

// Hit codes: the handle under a point, 9 outside every handle (a new frame), 10 no press active.
enum HitCode : int {
    kHitTopLeft = 0,
    kHitTopRight = 1,
    kHitBottomLeft = 2,
    kHitBottomRight = 3,
    kHitLeft = 4,
    kHitRight = 5,
    kHitTop = 6,
    kHitBottom = 7,
    kHitInside = 8,
    kHitNewFrame = 9,
    kHitNone = 10,
};

// Each handle reaches this far to either side of its edge or corner.
constexpr int kHandleReach = 4;

bool Contains(const Box& r, Point p);
Box NormalizedBox(Box r);
// Left and right each into 0..bounds.right, top and bottom into 0..bounds.bottom.
Box ClampBox(Box r, const Box& bounds);

// The nine handle rectangles in the order left edge, top edge, right edge, bottom edge, inside,
// top-left, bottom-left, top-right, bottom-right.
void HandleRects(const Box& r, Box out[9]);
// The hit code of the point (the handles tested bottom-left, top-right, bottom-right, top-left,
// inside, left, top, right, bottom), kHitNewFrame when none holds it.
int HitTest(const Box& r, Point p);

enum class FrameCursor { SizeNwse, SizeNesw, SizeWe, SizeNs, SizeAll, Cross };
// The cursor over a frame's handle: a diagonal on the corners, the four-way arrow inside, the
// horizontal or vertical one on the edges, the cross elsewhere.
FrameCursor HoverCursor(const Box& r, Point p);
// The cursor while a new frame is drawn: by the direction of the movement; `current` when either
// component is 0.
FrameCursor NewFrameCursor(int dx, int dy, FrameCursor current);

// One move of an active press: the handle `code` applied to `rect` with the movement (dx, dy), the
// pointer q and the press point `anchor` (new frames) within `bounds`. A rectangle pushed beyond a
// bound becomes a 2-pixel strip at that bound; a rectangle turned inside out passes the code to the
// opposite handle; a frame collapsed to 1 pixel has the handle applied again so that the edge jumps
// past the opposite one, until the frame is wider, nothing changes any more, or a few repeats.
// The rectangle comes back as it was edited (not normalised).
void TrackMove(Box& rect, int& code, int dx, int dy, Point q, Point anchor, const Box& bounds);

}  // namespace z58ui
