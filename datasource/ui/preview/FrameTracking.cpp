/*
 * Works out how a selection rectangle reacts to the mouse: which part of it a point hits, which
 * cursor fits there, and how one drag step changes it. It is plain arithmetic on boxes and points,
 * with no window calls. HitTest and HoverCursor share the zones laid out by HandleRects. The
 * caller keeps the box and the handle code between moves and passes both to TrackMove, which may
 * change either. Bounds are taken to start at 0,0.
 */
#include "FrameTracking.h"

#include <stdlib.h>

namespace z58ui {

namespace {

// Keeps the two corners in the order given, so the box may have swapped edges.
Box Around(int x1, int y1, int x2, int y2) { return {x1, y1, x2, y2}; }

bool Same(const Box& a, const Box& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void ApplyHandle(Box& r, int code, int dx, int dy, Point q, Point anchor, const Box& bounds) {
    switch (code) {
    case kHitTopLeft: r.left += dx, r.top += dy; break;
    case kHitTopRight: r.right += dx, r.top += dy; break;
    case kHitBottomLeft: r.left += dx, r.bottom += dy; break;
    case kHitBottomRight: r.right += dx, r.bottom += dy; break;
    case kHitLeft: r.left += dx; break;
    case kHitRight: r.right += dx; break;
    case kHitTop: r.top += dy; break;
    case kHitBottom: r.bottom += dy; break;
    case kHitInside: {
        const int w = r.right - r.left, h = r.bottom - r.top;
        // Each axis is judged alone, and a step that would cross a bound is dropped whole, not
        // shortened: with left at 3, a dx of -5 leaves x unchanged while y may still move.
        if ((dx < 0 && r.left + dx >= 0) || (dx > 0 && r.right + dx <= bounds.right)) {
            r.left += dx;
            r.right = r.left + w;
        }
        if ((dy < 0 && r.top + dy >= 0) || (dy > 0 && r.bottom + dy <= bounds.bottom)) {
            r.top += dy;
            r.bottom = r.top + h;
        }
        break;
    }
    case kHitNewFrame:
        // Both distances must exceed 1 pixel, so a slight wobble does not replace the old frame.
        // From anchor 50,50 the pointer at 51,80 changes nothing, while 52,80 gives the box 50,50
        // to 52,80.
        if (abs(q.x - anchor.x) > 1 && abs(q.y - anchor.y) > 1) r = Around(anchor.x, anchor.y, q.x, q.y);
        break;
    default: break;
    }
}

// The first edge rule that applies; whether one did.
bool ApplyEdgeRule(Box& r, int code, const Box& bounds) {
    // A new frame pulled up or left has swapped edges, and the tests below would misread them, so
    // for that code an axis counts only while its edges are in order.
    const bool any = code != kHitNewFrame;
    const bool vertical = any || r.bottom > r.top, horizontal = any || r.right > r.left;
    if (vertical && r.bottom <= 0) {
        // A box pushed out of view is kept as a strip 2 pixels deep at the bound it crossed, so
        // that it can still be grabbed.
        r.top = 0, r.bottom = 2;
        return true;
    }
    if (vertical && r.top >= bounds.bottom) {
        r.top = bounds.bottom - 2, r.bottom = bounds.bottom;
        return true;
    }
    if (horizontal && r.right <= 0) {
        r.left = 0, r.right = 2;
        return true;
    }
    if (horizontal && r.left >= bounds.right) {
        r.left = bounds.right - 2, r.right = bounds.right;
        return true;
    }
    return false;
}

int Opposite(int code) {
    switch (code) {
    case kHitTopLeft: return kHitBottomRight;
    case kHitBottomRight: return kHitTopLeft;
    case kHitTopRight: return kHitBottomLeft;
    case kHitBottomLeft: return kHitTopRight;
    case kHitLeft: return kHitRight;
    case kHitRight: return kHitLeft;
    case kHitTop: return kHitBottom;
    case kHitBottom: return kHitTop;
    default: return code;
    }
}

}  // namespace

// The right and bottom edges are outside, so neighbouring zones do not overlap, and a box with
// swapped edges contains no point.
bool Contains(const Box& r, Point p) { return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom; }

Box NormalizedBox(Box r) {
    if (r.left > r.right) {
        const int t = r.left;
        r.left = r.right, r.right = t;
    }
    if (r.top > r.bottom) {
        const int t = r.top;
        r.top = r.bottom, r.bottom = t;
    }
    return r;
}

// Edges are clamped one by one, so a box wholly outside collapses onto the bound: 110 to 120 with
// a right bound of 100 becomes 100 to 100.
Box ClampBox(Box r, const Box& bounds) {
    r.left = Clamp(r.left, 0, bounds.right);
    r.right = Clamp(r.right, 0, bounds.right);
    r.top = Clamp(r.top, 0, bounds.bottom);
    r.bottom = Clamp(r.bottom, 0, bounds.bottom);
    return r;
}

// The slot numbers are relied on by HitTest and HoverCursor. When a side is no longer than twice
// the reach, the inside zone and the bands along that side come out empty, leaving the corners to
// catch the pointer.
void HandleRects(const Box& r, Box out[9]) {
    const int k = kHandleReach, L = r.left, T = r.top, R = r.right, B = r.bottom;
    out[0] = Around(L - k, T + k, L + k, B - k);  // left edge
    out[1] = Around(L + k, T - k, R - k, T + k);  // top edge
    out[2] = Around(R - k, T + k, R + k, B - k);  // right edge
    out[3] = Around(L + k, B - k, R - k, B + k);  // bottom edge
    out[4] = Around(L + k, T + k, R - k, B - k);  // inside
    out[5] = Around(L - k, T - k, L + k, T + k);  // top-left
    out[6] = Around(L - k, B - k, L + k, B + k);  // bottom-left
    out[7] = Around(R - k, T - k, R + k, T + k);  // top-right
    out[8] = Around(R - k, B - k, R + k, B + k);  // bottom-right
}

int HitTest(const Box& r, Point p) {
    Box h[9];
    HandleRects(r, h);
    struct Test {
        int slot, code;
    };
    // Corners come first, and their order matters on tiny boxes, where they overlap: on an empty
    // box all four coincide and bottom-left wins.
    static const Test kOrder[] = {{6, kHitBottomLeft}, {7, kHitTopRight}, {8, kHitBottomRight},
                                  {5, kHitTopLeft},    {4, kHitInside},   {0, kHitLeft},
                                  {1, kHitTop},        {2, kHitRight},    {3, kHitBottom}};
    for (const Test& t : kOrder)
        if (Contains(h[t.slot], p)) return t.code;
    return kHitNewFrame;
}

// Checks the zones in an order that agrees with HitTest, so the cursor announces what a press
// would do.
FrameCursor HoverCursor(const Box& r, Point p) {
    Box h[9];
    HandleRects(r, h);
    if (Contains(h[6], p) || Contains(h[7], p)) return FrameCursor::SizeNesw;
    if (Contains(h[5], p) || Contains(h[8], p)) return FrameCursor::SizeNwse;
    if (Contains(h[4], p)) return FrameCursor::SizeAll;
    if (Contains(h[0], p) || Contains(h[2], p)) return FrameCursor::SizeWe;
    if (Contains(h[1], p) || Contains(h[3], p)) return FrameCursor::SizeNs;
    return FrameCursor::Cross;
}

FrameCursor NewFrameCursor(int dx, int dy, FrameCursor current) {
    // Movement along one axis gives no diagonal, so the present cursor stays. Otherwise dx 3 with
    // dy -2 has unlike signs and gives SizeNesw.
    if (dx == 0 || dy == 0) return current;
    return (dx < 0) != (dy < 0) ? FrameCursor::SizeNesw : FrameCursor::SizeNwse;
}

// Takes the movement since the previous call and updates rect and code in place. The edges may be
// left swapped for the caller to put in order.
void TrackMove(Box& rect, int& code, int dx, int dy, Point q, Point anchor, const Box& bounds) {
    if (code < 0 || code >= kHitNone) return;
    // A frame collapsed to 1 pixel has its handle applied again only along an axis the handle moves
    // and the pointer moved on: a collapse on the other axis, or no movement, would repeat for ever.
    // The repeats also end when one changes nothing (a move held at a bound), and after a few.
    constexpr int kMaxRepeats = 8;
    for (int pass = 0; pass < kMaxRepeats; ++pass) {
        const Box before = rect;
        ApplyHandle(rect, code, dx, dy, q, anchor, bounds);
        if (ApplyEdgeRule(rect, code, bounds)) return;
        // An edge has passed its opposite, so the other handle takes over. Dragging the left edge
        // of 48 to 50 by 3 gives 51 to 50 and the right handle; being 1 pixel apart, the step
        // repeats and ends at 51 to 53.
        if (rect.bottom - rect.top < 0 || rect.right - rect.left < 0) code = Opposite(code);
        if (code == kHitNewFrame || code == kHitInside || Same(before, rect)) return;
        const bool movesX = code != kHitTop && code != kHitBottom, movesY = code != kHitLeft && code != kHitRight;
        const bool again = (movesX && dx != 0 && abs(rect.right - rect.left) <= 1) ||
                           (movesY && dy != 0 && abs(rect.bottom - rect.top) <= 1);
        if (!again) return;
    }
}

}  // namespace z58ui
