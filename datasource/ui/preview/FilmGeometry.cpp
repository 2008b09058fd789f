/*
 * Works out the film preview's rectangles and selection transforms from plain numbers, keeping no
 * state between calls. Selections stay fractions of the frame while they are flipped or turned and
 * become pixels only in FrameScanRect, whose result FilmJobRect can then take through inches to
 * thousandths of a preview pixel. An all-zero selection means none and counts as the whole frame
 * wherever a size is needed.
 */
#include "FilmGeometry.h"

namespace z58ui {

namespace {

struct PanelGrid {
    int width, height, hgap, vgap;
};

// Five frames keep the four-frame panels in three rows of reduced height so that they stay inside
// the preview area.
bool GridFor(int count, PanelGrid& g) {
    switch (count) {
    case 1: g = {250, 300, 25, 10}; return true;
    case 2: g = {100, 125, 36, 80}; return true;
    case 3:
    case 4: g = {100, 125, 36, 36}; return true;
    case 5: g = {100, 100, 36, 10}; return true;
    default: return false;
    }
}

Box Sized(int left, int top, int w, int h) { return {left, top, left + w, top + h}; }

}  // namespace

// Fills rows from the left and wraps when the next panel would pass x = 295. With four panels x
// runs 43, 179, then 315, whose right edge 415 is too far, so the third starts a new row at y =
// 128 + 161 = 289.
int FramePanelLayout(int count, Box out[kFramePanelCount]) {
    PanelGrid g{};
    if (!GridFor(count, g)) return 0;
    const int x0 = 25 + g.hgap / 2;
    int x = x0, y = 110 + g.vgap / 2;
    for (int i = 0; i < count; ++i) {
        out[i] = Sized(x, y, g.width, g.height);
        x += g.width + g.hgap;
        if (x + g.width > 295) {
            x = x0;
            y += g.height + g.vgap;
        }
    }
    return count;
}

Box FilmStripViewRect(float zoom, bool turned, int scrollBarWidth) {
    static const float zooms[5] = {1.0f, 1.5f, 2.0f, 3.0f, 4.0f};
    static const Box upright[5] = {{112, 106, 202, 466}, {90, 106, 224, 466}, {67, 106, 247, 466},
                                   {30, 106, 274, 466},  {30, 106, 274, 466}};
    static const Box across[5] = {{30, 250, 291, 319}, {30, 233, 291, 336}, {30, 215, 291, 354},
                                  {30, 181, 291, 388}, {30, 140, 291, 420}};
    for (int i = 0; i < 5; ++i) {
        // Exact comparison works because the five steps have exact binary values; a zoom that is
        // slightly off ends at the empty rectangle.
        if (zoom != zooms[i]) continue;
        Box r = turned ? across[i] : upright[i];
        if (i > 0) (turned ? r.bottom : r.right) += scrollBarWidth + 2;
        return r;
    }
    return {0, 0, 0, 0};
}

Box PanelLandscapeRect(int w, int h) {
    const int vw = static_cast<int>(w * 0.9);
    const int vh = vw * 2 / 3;
    return Sized((w - vw) / 2, static_cast<int>((h - vh) * 0.25), vw, vh);
}

// The bottom edge lands on h - 14, one pixel above the top of PanelCheckBox. A 100 x 125 panel
// gives {14, 3, 86, 111}.
Box PanelPortraitRect(int w, int h) {
    const int narrowed = h - 6 - 8;
    const int ph = static_cast<int>(narrowed * 0.98);
    const int pw = ph * 2 / 3;
    return Sized((w - pw) / 2, narrowed - ph, pw, ph);
}

Box PanelCheckBox(int w, int h) { return Sized(w / 2 - 5, h - 13, 10, 10); }

FrameSelection FlipSelection(FrameSelection s) {
    // All zeros must pass unchanged: mirrored they would give left = right = 1, which None does
    // not recognise.
    if (s.None()) return s;
    const double l = s.left;
    s.left = 1 - s.right;
    s.right = 1 - l;
    return s;
}

FrameSelection RotateSelectionCw(FrameSelection s) {
    if (s.None()) return s;
    // The initialiser order is left, right, top, bottom: (0, 0.5, 0, 0.25) at the top left becomes
    // (0.75, 1, 0, 0.5) at the top right.
    return {1 - s.bottom, 1 - s.top, s.left, s.right};
}

FrameSelection RotateSelectionCcw(FrameSelection s) {
    if (s.None()) return s;
    return {s.top, s.bottom, 1 - s.right, 1 - s.left};
}

Box FrameScanRect(FrameSelection s, int quarterTurns, bool mirrorLeftRight, bool mirrorTopBottom, const Box& frame) {
    if (s.None()) s = FrameSelection{};
    const int q = quarterTurns & 3;
    // Undoes q clockwise turns by completing the circle, so one turn needs three more. This
    // precedes the mirrors because their flags refer to the unturned frame.
    if (q != 0)
        for (int i = 0; i < 4 - q; ++i) s = {1 - s.bottom, 1 - s.top, s.left, s.right};
    if (mirrorLeftRight) s = {1 - s.right, 1 - s.left, s.top, s.bottom};
    if (mirrorTopBottom) s = {s.left, s.right, 1 - s.bottom, 1 - s.top};
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    Box r = {0, 0, w, h};
    if (s.top != s.bottom && s.left != s.right)
        r = {static_cast<int>(w * s.left), static_cast<int>(h * s.top), static_cast<int>(w * s.right),
             static_cast<int>(h * s.bottom)};
    return {r.left + frame.left, r.top + frame.top, r.right + frame.left, r.bottom + frame.top};
}

Box FilmJobRect(const Box& rect, const Box& holder, float xOrigin, float yOrigin, float xExtent, float yExtent,
                int previewWidth, int previewHeight, double paperWidth, double paperHeight) {
    const double hw = holder.right - holder.left, hh = holder.bottom - holder.top;
    if (hw <= 0 || hh <= 0 || paperWidth <= 0 || paperHeight <= 0) return {0, 0, 0, 0};
    // With origin 1, extent 2 and a holder 400 wide, v = 100 lies at 1.5 inches; on a 300 pixel
    // preview of 10 inches that is pixel 45, returned as 45000.
    auto xIn = [&](int v) { return xOrigin + v * static_cast<double>(xExtent) / hw; };
    auto yIn = [&](int v) { return yOrigin + v * static_cast<double>(yExtent) / hh; };
    auto xs = [&](int v) { return static_cast<int>(previewWidth * xIn(v) / paperWidth * 1000); };
    auto ys = [&](int v) { return static_cast<int>(previewHeight * yIn(v) / paperHeight * 1000); };
    return {xs(rect.left), ys(rect.top), xs(rect.right), ys(rect.bottom)};
}

Box FrameSelectionArea(FrameSelection s, bool negative, int quarterTurns) {
    double l = s.left < s.right ? s.left : s.right, r = s.left < s.right ? s.right : s.left;
    double t = s.top < s.bottom ? s.top : s.bottom, b = s.top < s.bottom ? s.bottom : s.top;
    if (s.None()) r = b = 1.0;
    double W = negative ? 185 : 179, H = negative ? 280 : 277;
    if (quarterTurns & 1) {
        const double x = W;
        W = H;
        H = x;
    }
    return {static_cast<int>(W * l * 100), static_cast<int>(H * t * 100), static_cast<int>(W * r * 100),
            static_cast<int>(H * b * 100)};
}

}  // namespace z58ui
