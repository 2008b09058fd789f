/*
 * Holds the arithmetic of the multi-scan panel and the job information text, with no state and no
 * window calls. Callers pass in boxes, counts and scroll positions and apply the results
 * themselves.
 */
#include "MultiScanLayout.h"

#include <stdint.h>

#include "ScanTables.h"

namespace z58ui {

SidePanelPlace PlaceSidePanel(const Box& dialog) {
    SidePanelPlace p{{dialog.left - 200, dialog.top, dialog.left, dialog.top + 505}, dialog};
    if (p.panel.left < 0) {
        // A dialog at left 50 puts the panel at -150, so the dialog moves right by 150 to 200 and
        // the panel takes 0 to 200.
        const int shift = -p.panel.left;
        p.dialog = {dialog.left + shift, dialog.top, dialog.right + shift, dialog.bottom};
        p.panel = {0, dialog.top, 200, dialog.top + 505};
    }
    return p;
}

bool ThumbnailBox(int w, int h, Box& box) {
    if (w <= 0 || h <= 0) return false;
    if (w < h) {
        // A 300 x 400 image gives width 64 and left 19. The 64-bit product keeps large sizes from
        // overflowing.
        const int width = static_cast<int>(int64_t{w} * 86 / h);
        const int left = 8 + (86 - width) / 2;
        box = {left, 34, left + width, 116};
    } else {
        const int height = static_cast<int>(int64_t{h} * 86 / w);
        const int top = 32 + (86 - height) / 2;
        box = {10, top, 92, top + height};
    }
    return true;
}

Box ThumbnailRegion(int iw, int ih, const Box& frame, float zx, float zy, int W, int H) {
    if (W <= 0 || H <= 0 || zx <= 0.0f || zy <= 0.0f) return {0, 0, 0, 0};
    const int left = static_cast<int>(iw * (frame.left / zx) / W);
    const int top = static_cast<int>(ih * (frame.top / zy) / H);
    // Adding a separately truncated width to left keeps the region's size independent of the
    // frame's position.
    const int right = left + static_cast<int>(iw * ((frame.right - frame.left) / zx) / W);
    const int bottom = top + static_cast<int>(ih * ((frame.bottom - frame.top) / zy) / H);
    return {left, top, right, bottom};
}

bool ScrollForItem(int number, int y0, int& newY) {
    const bool above = (number - 1) * kItemHeight - y0 < -25;
    const bool below = number * kItemHeight - (y0 + kListVisible) > 25;
    if (!above && !below) return false;
    // Scrolling either way puts the item's bottom edge at the bottom of the visible part, but
    // never above the list's start.
    const int y = number * kItemHeight - kListVisible;
    newY = y > 0 ? y : 0;
    return true;
}

int ListScrollHeight(int n) { return n <= 2 ? kListVisible : n * kItemHeight; }

int SelectionAfterDelete(int deleted, int selected, int count) {
    if (count <= 1) return -1;
    // The count is the one before the deletion. With 4 items, deleting 1 while 3 is selected gives
    // 2; deleting the selected 1 keeps 1, now the following item.
    if (deleted < selected || selected == count - 1) return selected - 1;
    return selected;
}

int ItemAt(int y, int count) {
    // Tested before the division, which rounds toward zero and would turn -1 into item 0.
    if (y < 0) return -1;
    const int i = y / kItemHeight;
    return i < count ? i : -1;
}

int JobInfoResolution(int resolutionIndex, int customDpi) {
    if (resolutionIndex < 0 || resolutionIndex >= kResolutionCount) return -1;
    // The last index selects the custom value instead of a table entry.
    if (resolutionIndex == kResolutionCount - 1) return customDpi;
    return ResolutionDpi(resolutionIndex);
}

std::wstring JobInfoText(const JobInfoTexts& t, int jobIndex, int resolutionIndex, int customDpi, int descreen) {
    const int dpi = JobInfoResolution(resolutionIndex, customDpi);
    const std::wstring resolution = dpi < 0 ? std::wstring() : std::to_wstring(dpi);
    return t.title + L"\r\n" + t.job + std::to_wstring(jobIndex + 1) + L"\r\n" + t.xDpi + resolution + L"\r\n" +
           t.yDpi + resolution + L"\r\n" + t.descreen + (descreen != 0 ? t.on : t.off);
}

}  // namespace z58ui
