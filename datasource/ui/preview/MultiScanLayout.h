// The multi-scan panel's arithmetic, free of window calls: where an item's thumbnail goes in its
// frame, the region of the preview a job's thumbnail shows, when the job list scrolls to an item,
// its scroll height, the selection after a delete, and the job information text.
#pragma once

#include <string>

#include "WindowShape.h"

namespace z58ui {

// The multi-scan panel beside a dialog with the window rectangle `dialog`: 200 x 505 at the
// dialog's top, its right edge on the dialog's left; where that would start left of 0 the panel
// starts at 0 and the dialog moves right so that both fit.
struct SidePanelPlace {
    Box panel, dialog;
};
SidePanelPlace PlaceSidePanel(const Box& dialog);

// An item of the job list is 150 pixels high; 330 pixels of the list are visible.
constexpr int kItemHeight = 150;
constexpr int kListVisible = 330;
constexpr int kMaxJobs = 8;
constexpr int kMaxFilmJobs = 6;

// The thumbnail's box in its item for a source of w x h image pixels: a portrait source
// (w < h) is w * 86 / h wide, 82 high from y 34, centred in the 86-pixel frame at x 8; any other is
// 82 wide from x 10 and h * 86 / w high, centred in the frame at y 32 (truncated, as
// trunc(w / (h / 86)) in exact arithmetic). FALSE, and nothing to draw, for a source without a
// positive width and height.
bool ThumbnailBox(int w, int h, Box& box);

// The region of the preview image (iw x ih pixels) that a job frame (view pixels, unshifted)
// shows at the zoom factors zx, zy on a view of W x H pixels: left iw x (left / zx) / W, top
// ih x (top / zy) / H, right left + iw x (width / zx) / W, bottom top + ih x (height / zy) / H, each
// truncated. An empty view gives an empty region.
Box ThumbnailRegion(int iw, int ih, const Box& frame, float zx, float zy, int W, int H);

// The vertical scroll position that brings item `number` (from 1) into view from scroll position
// y0: unchanged (returns false) while the item lies at most 25 pixels outside the visible 330,
// else max(number x 150 - 330, 0).
bool ScrollForItem(int number, int y0, int& newY);

// The job list's scroll height for n items: n x 150, 330 for 2 or fewer.
int ListScrollHeight(int n);

// The selected item after item `deleted` of `count` items goes: -1 when it was the only item,
// one less when the deleted item lies before it or it is the last item, else the same (so no
// selection stays none).
int SelectionAfterDelete(int deleted, int selected, int count);

// The item under a point of the list (scrolled pixels); -1 below the last item or above the first.
int ItemAt(int y, int count);

// The texts of the job information popup, from the string table.
struct JobInfoTexts {
    std::wstring title, job, xDpi, yDpi, descreen, on, off;
};
// The resolution a job record names: its resolution index's dpi, the record's custom dpi for
// index 10; -1 for an index outside 0..10 (as a damaged settings file can hold).
int JobInfoResolution(int resolutionIndex, int customDpi);
// The five lines joined by CR LF: title, job + (index + 1), XDPI + resolution, YDPI + resolution,
// Descreen + ON/OFF (on for a descreen index other than 0). An unknown resolution shows no number.
std::wstring JobInfoText(const JobInfoTexts& texts, int jobIndex, int resolutionIndex, int customDpi, int descreen);

}  // namespace z58ui
