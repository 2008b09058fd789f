/*
 * Computes zoom factors, scroll positions and rectangles from plain numbers; the one state it
 * changes is the BandState the caller passes in. A selection goes from pixels to fractions of a
 * reference size, which do not depend on the zoom, and through UnrotateRelative and SourceRect to
 * page pixels. PreviewSourceRect and ViewSourceRect turn a scroll position and a zoom into the
 * piece of the image to draw. The sizes and zooms used as divisors must not be zero.
 */
#include "PreviewGeometry.h"

#include <cstdint>

namespace z58ui {
namespace {
// The scroll-bar codes of the system (SB_LINELEFT ... SB_RIGHT).
enum { kLineLeft = 0, kLineRight = 1, kPageLeft = 2, kPageRight = 3, kThumbPosition = 4, kThumbTrack = 5,
       kLeft = 6, kRight = 7 };
}  // namespace

float ZoomStep(int level) {
    static const float kSteps[kZoomLevels] = {1.0f, 1.5f, 2.0f, 3.0f, 4.0f};
    return level >= 0 && level < kZoomLevels ? kSteps[level] : 1.0f;
}

int ZoomLevelFor(int n) {
    if (n > 4) return -1;
    if (n < 1) return 0;
    if (n > 3) return 4;
    return n;
}

Size CanvasSize(int ww, int wh, int bar, float zoom) {
    if (zoom == 1.0f) return {ww, wh};
    // The scroll bar's width is taken off before scaling: a 517 x 417 window with a 17 pixel bar
    // at 1.5 gives 750 x 600.
    return {static_cast<int>((ww - bar) * zoom), static_cast<int>((wh - bar) * zoom)};
}

float FilmZoomX(int rotation, int level) {
    static const float kUpright[kZoomLevels] = {1.0f, 1.0f, 1.0f, 1.5f, 2.0f};
    if (level < 0 || level >= kZoomLevels) level = 0;
    return rotation == 1 || rotation == 3 ? ZoomStep(level) : kUpright[level];
}

float FilmZoomY(int rotation, int level) {
    if (level < 0 || level >= kZoomLevels) level = 0;
    return rotation == 1 || rotation == 3 ? 1.0f : ZoomStep(level);
}

int ScrollTarget(int code, int x, int total, int thumb) {
    // With a total of 1000 a page is 100, so a page right from 950 stops at 1000 and a page left
    // from 40 stops at 0.
    const int page = total / 10;
    switch (code) {
    case kLineLeft: return x > 0 ? x - 1 : x;
    case kLineRight: return x < total ? x + 1 : x;
    case kPageLeft: return x > 0 ? (x - page < 0 ? 0 : x - page) : x;
    case kPageRight: return x < total ? (x + page > total ? total : x + page) : x;
    case kThumbPosition:
    case kThumbTrack: return x < total ? thumb : x;
    case kLeft: return 0;
    case kRight: return total;
    default: return x;
    }
}

RelativeRect PixelsToRelative(const Box& r, int refWidth, int refHeight) {
    const double w = refWidth, h = refHeight;
    return {r.left / w, r.right / w, r.top / h, r.bottom / h};
}

Box RelativeToPixels(const RelativeRect& r, int refWidth, int refHeight) {
    return {static_cast<int>(refWidth * r.left), static_cast<int>(refHeight * r.top),
            static_cast<int>(refWidth * r.right), static_cast<int>(refHeight * r.bottom)};
}

RelativeRect RotateRelativeClockwise(const RelativeRect& r) {
    // The old bottom edge becomes the left one. Left 0.1, right 0.3, top 0.2, bottom 0.6 turn into
    // left 0.4, right 0.8, top 0.1, bottom 0.3.
    return {1 - r.bottom, 1 - r.top, r.left, r.right};
}

RelativeRect RotateRelativeCounterClockwise(const RelativeRect& r) {
    return {r.top, r.bottom, 1 - r.right, 1 - r.left};
}

RelativeRect MirrorRelative(const RelativeRect& r) { return {1 - r.right, 1 - r.left, r.top, r.bottom}; }

RelativeRect UnrotateRelative(const RelativeRect& r, int rotation, int horzMirror, int vertMirror) {
    float l = static_cast<float>(r.left), rt = static_cast<float>(r.right);
    float t = static_cast<float>(r.top), b = static_cast<float>(r.bottom);
    // Each pass of the loop is one clockwise quarter turn, so the rotation is undone by completing
    // the circle: rotation 1 takes 3 more turns, rotation 3 takes 1. The mirrors are undone after
    // the turns; swapping the two steps would give another rectangle for odd rotations.
    const int turns = rotation == 0 ? 0 : 4 - (rotation & 3);
    for (int i = 0; i < turns; ++i) {
        const float nl = 1.0f - b, nt = l, nr = 1.0f - t, nb = rt;
        l = nl;
        t = nt;
        rt = nr;
        b = nb;
    }
    if (horzMirror) {
        const float nl = 1.0f - rt, nr = 1.0f - l;
        l = nl;
        rt = nr;
    }
    if (vertMirror) {
        const float nt = 1.0f - b, nb = 1.0f - t;
        t = nt;
        b = nb;
    }
    return {l, rt, t, b};
}

Box SourceRect(const RelativeRect& displayed, int rotation, int horzMirror, int vertMirror, int pageWidth,
               int pageHeight, float zoom) {
    const RelativeRect s = UnrotateRelative(displayed, rotation, horzMirror, vertMirror);
    const int pw = static_cast<int>(pageWidth * zoom), ph = static_cast<int>(pageHeight * zoom);
    return {static_cast<int>(pw * s.left), static_cast<int>(ph * s.top), static_cast<int>(pw * s.right),
            static_cast<int>(ph * s.bottom)};
}

Box PreviewSourceRect(int iw, int ih, int sx, int sy, int W, int H, float zoom) {
    Box b;
    // The scroll position is brought back to zoom 1.0 and then scaled to the image: iw = 600, W =
    // 300, zoom 2 and sx = 100 give left 100, and right becomes 100 + 300 = 400.
    b.left = static_cast<int>(iw * (sx / zoom) / W);
    b.top = static_cast<int>(ih * (sy / zoom) / H);
    b.right = static_cast<int>(b.left + iw / zoom);
    b.bottom = static_cast<int>(b.top + ih / zoom);
    if (b.right > iw) b.right = iw;
    if (b.bottom > ih) b.bottom = ih;
    return b;
}

ViewSource ViewSourceRect(int iw, int ih, int sx, int sy, int W, int H, float zx, float zy, float zoom) {
    ViewSource v;
    Box& b = v.source;
    b.left = static_cast<int>(iw * (sx / zx) / W);
    b.top = static_cast<int>(ih * (sy / zy) / H);
    b.right = static_cast<int>(b.left + iw / zx);
    b.bottom = static_cast<int>(b.top + ih / zy);
    if (zoom > 1.0f) b.right += 1;
    // An overrun at the bottom moves the whole piece up instead of cutting it: with ih = 2400 and
    // zy = 2, top 1300 and bottom 2500 become 1200 and 2400.
    if (b.bottom > ih) {
        b.bottom = ih;
        b.top = static_cast<int>(ih - ih / zy);
    }
    // Truncating left to a whole image pixel loses a little of the scroll position, and this is
    // the loss in view pixels. With iw = 100, W = 300, zx = 2 and sx = 100, left is 16, which
    // stands for 96, so alignX is 4.
    v.alignX = static_cast<int>(sx - b.left * zx * W / iw);
    v.alignY = static_cast<int>(sy - b.top * zy * H / ih);
    return v;
}

void AdvanceBand(BandState& band, int lines) {
    band.line = static_cast<uint16_t>(band.line + 1);
    ++band.counter;
    if (band.counter >= band.height) band.counter = 0;
    if (band.line + band.height >= lines) {
        band.height = lines - band.line;
        if (band.height != 0) band.height -= 1;
    }
}

}  // namespace z58ui
