// The preview view's geometry, free of window calls: zoom levels, the canvas and scroll
// positions, the relative (zoom-independent) rectangles and the preview's orientation, and the
// source rectangles the preview image is drawn from. Real values become pixels by truncation
// toward zero.
#pragma once
#include "WindowShape.h"

struct RelativeRect {
    double left, right, top, bottom;
};

namespace z58ui {

constexpr int kZoomLevels = 5;
// The factor of a level 0..4 (1.0, 1.5, 2.0, 3.0, 4.0); a level outside reads 1.0.
float ZoomStep(int level);
// The level a request for level n gives: -1 (nothing changes) above 4, 0 below 1.
int ZoomLevelFor(int n);

struct Size {
    int cx, cy;
};
// The canvas of a view window ww x wh with the vertical scroll bar's width w at zoom z: the window
// at 1.0, else ((ww - w) x z, (wh - w) x z).
Size CanvasSize(int ww, int wh, int bar, float zoom);
// The film strip's zoom along x and y for a rotation and a zoom level.
float FilmZoomX(int rotation, int level);
float FilmZoomY(int rotation, int level);

// A scroll position after a scroll-bar code (SB_*) at position x of a total T with the thumb at
// thumb: lines of one pixel, pages of T / 10.
int ScrollTarget(int code, int x, int total, int thumb);

// Relative rectangles against a reference size.
RelativeRect PixelsToRelative(const Box& r, int refWidth, int refHeight);
Box RelativeToPixels(const RelativeRect& r, int refWidth, int refHeight);
// A quarter turn of the picture, clockwise or counter-clockwise, and a left-right mirror.
RelativeRect RotateRelativeClockwise(const RelativeRect& r);
RelativeRect RotateRelativeCounterClockwise(const RelativeRect& r);
RelativeRect MirrorRelative(const RelativeRect& r);
// A displayed rectangle mapped back to the unrotated, unmirrored preview (single precision).
RelativeRect UnrotateRelative(const RelativeRect& r, int rotation, int horzMirror, int vertMirror);
// The source rectangle of a displayed relative rectangle in page pixels times the zoom.
Box SourceRect(const RelativeRect& displayed, int rotation, int horzMirror, int vertMirror, int pageWidth,
               int pageHeight, float zoom);

// The part of an image iw x ih that the preview shows in W x H at zoom z with scroll position
// (sx, sy), limited to the image (the main dialog's drawing).
Box PreviewSourceRect(int iw, int ih, int sx, int sy, int W, int H, float zoom);
// The view's own drawing: the source rectangle for per-axis zooms zx, zy and the offsets that
// align the frames with the picture.
struct ViewSource {
    Box source;
    int alignX, alignY;
};
ViewSource ViewSourceRect(int iw, int ih, int sx, int sy, int W, int H, float zx, float zy, float zoom);

// The band height of the preview's read loop after a line: with the band counter at its height it
// restarts; near the end the height shrinks to the lines left (minus 1 when not 0).
struct BandState {
    int line = 0;      // lines read (unsigned 16-bit in the loop)
    int counter = 0;   // lines in the current band
    int height = 20;   // the band height
};
void AdvanceBand(BandState& band, int lines);

}  // namespace z58ui
