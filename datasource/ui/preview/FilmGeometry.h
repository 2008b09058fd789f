// The film handling's arithmetic, free of window calls: where the frame panels lie for a frame
// count, the film-strip view's rectangle for a zoom, a panel's landscape and portrait view
// rectangles, a frame selection under flips and quarter turns, a frame's scan rectangle on the
// film-holder image and its mapping to the preview's job thousandths, and the selection's size for
// the information strip. Pixels; selections are fractions of the frame.
#pragma once
#include "WindowShape.h"

namespace z58ui {

constexpr int kFramePanelCount = 5;

// The layout rectangles of the first `count` panels (count 1..5; 5 uses the four-frame size and
// gaps), in the dialog's client area; `count` outside 1..5 fills nothing and gives 0.
int FramePanelLayout(int count, Box out[kFramePanelCount]);
// The enlarged panel's rectangle.
constexpr Box kZoomedFramePanel = {35, 115, 290, 440};

// The prescan view's rectangle in the film-strip view for a zoom step (1, 1.5, 2, 3, 4), turned or
// upright; above zoom 1 the right (upright) or bottom (turned) edge moves out by the scroll bar's
// width + 2. Any other zoom gives the empty rectangle.
Box FilmStripViewRect(float zoom, bool turned, int scrollBarWidth);

// A frame panel's view rectangle in a panel of w x h: landscape (90 % of the width, 2:3) and
// portrait (98 % of the height between 6 and 8 pixels of margin, 2:3).
Box PanelLandscapeRect(int w, int h);
Box PanelPortraitRect(int w, int h);
// The check box's click area of a panel of w x h (10 x 10 at the bottom centre).
Box PanelCheckBox(int w, int h);

// A selection as fractions of the frame.
struct FrameSelection {
    double left = 0, right = 1, top = 0, bottom = 1;
    bool None() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
};
// The view's own moves of its selection (nothing while there is none).
FrameSelection FlipSelection(FrameSelection s);
FrameSelection RotateSelectionCw(FrameSelection s);
FrameSelection RotateSelectionCcw(FrameSelection s);

// The frame's scan rectangle on the film-holder image: the selection ((0, 1, 0, 1) when none)
// turned back by (4 - quarterTurns) quarter turns, mirrored as the record says, scaled to the
// frame rectangle (the whole frame for an empty selection) and moved to the frame's place.
Box FrameScanRect(FrameSelection s, int quarterTurns, bool mirrorLeftRight, bool mirrorTopBottom, const Box& frame);

// A holder-image rectangle in thousandths of a pixel of the preview rectangle (P w x h) for a scan
// size of pw x ph inches: holder pixels map to inches by origin + v x extent / holder size.
Box FilmJobRect(const Box& rect, const Box& holder, float xOrigin, float yOrigin, float xExtent, float yExtent,
                int previewWidth, int previewHeight, double paperWidth, double paperHeight);

// The selection's area for the information strip in 1/20000 inch: a frame of 179 x 277 (positive)
// or 185 x 280 (negative) units of 1/200 inch, exchanged for odd quarter turns.
Box FrameSelectionArea(FrameSelection s, bool negative, int quarterTurns);

}  // namespace z58ui
