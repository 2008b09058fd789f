/*
 * Works out ruler geometry as plain numbers, from paper size and zoom down to tick positions.
 * LayoutRulers fits the page to the view and sets zoomDivisor to 1; the two scale functions divide
 * by that field, so it must be nonzero before either runs. RulerTicks then takes the scale,
 * offset, length and page factor and returns the ticks in ascending order along the strip.
 */
#include "RulerScale.h"

#include <cstdlib>

namespace z58ui {

// At 4 pixels per millimetre and zoom 1 a unit is 4 * 25.4 / 32 = 3.175 pixels, so the ticks, 4
// units apart, lie 12.7 pixels apart before the page factor is applied.
void SetInchScale(RulerInfo& r, const ScreenDensity& d, float zoom) {
    r.majorInterval = 32;
    r.unitStep = 4;
    r.minorInterval = 8;
    r.subdivisions = 8;
    r.labelDivisor = 32;
    r.horzScale = d.xPerMm * 25.4 * zoom / r.zoomDivisor / 32;
    r.vertScale = d.yPerMm * 25.4 * zoom / r.zoomDivisor / 32;
}

void SetCmScale(RulerInfo& r, const ScreenDensity& d, float zoom) {
    // a is the tick step in millimetres and c the number of steps to a minor tick. Zoom 1 gives
    // ticks every 5, 10 and 50 mm, zoom 3 or 4 every 1, 5 and 10 mm, and other zooms every 2, 10
    // and 20 mm.
    int a = 2, c = 5;
    if (zoom == 1.0f) {
        a = 5;
        c = 2;
    } else if (zoom == 3.0f || zoom == 4.0f) {
        a = 1;
        c = 5;
    }
    r.majorInterval = 10 * a;
    r.unitStep = a;
    r.minorInterval = c * a;
    r.subdivisions = 10;
    r.labelDivisor = 10;
    r.horzScale = zoom * d.xPerMm / static_cast<double>(r.zoomDivisor);
    r.vertScale = zoom * d.yPerMm / static_cast<double>(r.zoomDivisor);
}

void LayoutRulers(RulerInfo& r, const ScreenDensity& d, const RulerLayoutInput& in) {
    const double hx = d.xPerMm * 25.4, vy = d.yPerMm * 25.4;
    double wp = in.paperWidth * hx, hp = in.paperHeight * vy;
    if (in.rotation == 1 || in.rotation == 3) {
        const double t = wp;
        wp = hp;
        hp = t;
    }
    const bool zoomed = in.zoom != 1.0f;
    const int fw = zoomed ? in.previewWidth - in.bar : in.previewWidth;
    const int fh = zoomed ? in.previewHeight - in.bar : in.previewHeight;
    // Page pixels per preview pixel: 728 page pixels over a 364 pixel view give 2.0, and
    // RulerTicks divides its positions by this.
    r.horzPageFactor = wp / fw;
    r.vertPageFactor = hp / fh;
    r.zoom = in.zoom;
    r.zoomDivisor = 1;
    const int w = in.previewWidth - (in.zoom > 1.0f ? in.bar : 0);
    const int h = in.previewHeight - (in.zoom > 1.0f ? in.bar : 0);
    // A page narrower (shorter) on the screen than the view is centred, else it scrolls.
    auto axis = [](int view, double page, int scroll, int& offset, int& length, int& start) {
        if (view > page) {
            // The offset is negative here: a 300 pixel page in a 364 pixel view gives -32, which
            // moves the zero tick inward to the page's edge.
            offset = static_cast<int>(-(view - page) / 2);
            length = view;
            start = offset;
        } else {
            offset = 0;
            length = static_cast<int>(page);
            start = scroll;
        }
    };
    axis(w, static_cast<int>(wp) * in.zoom, in.horzScroll, r.horzOffset, r.horzLength, r.horzStart);
    axis(h, static_cast<int>(hp) * in.zoom, in.vertScroll, r.vertOffset, r.vertLength, r.vertStart);
    r.viewWidth = w;
    r.viewHeight = h;
}

double ScrollCorrection(float zoom) {
    if (zoom == 1.5f) return 0.88;
    if (zoom == 2.0f) return 0.94;
    if (zoom == 3.0f) return 0.97;
    if (zoom == 4.0f) return 0.98;
    return 1.0;
}

int RulerScrollOffset(int length, int position, int min, int max, float zoom, double pageFactor) {
    // An empty scroll range would otherwise divide by zero.
    if (max == min) return 0;
    return static_cast<int>(length * position * ScrollCorrection(zoom) / pageFactor / (max - min));
}

std::vector<RulerTick> RulerTicks(double scale, int offset, int length, int unitStep, int majorInterval,
                                  int minorInterval, int labelDivisor, double pageFactor) {
    std::vector<RulerTick> ticks;
    const double u = unitStep * scale;
    if (u <= 0 || majorInterval == 0 || minorInterval == 0 || labelDivisor == 0 || pageFactor == 0) return ticks;
    // With u = 12.7 and offset 100 the first index is 7, whose tick falls just before the strip,
    // so no tick is missed at the start.
    const int first = static_cast<int>(offset / u);
    const int last = static_cast<int>(length / u + first);
    for (int i = first; i <= last; ++i) {
        RulerTick t;
        t.pos = static_cast<int>((i * unitStep * scale - offset) / pageFactor);
        // A centred page has negative indices before its edge; the absolute value gives them the
        // same tick pattern and unsigned labels.
        const int v = std::abs(i * unitStep);
        t.label = 0;
        if (v % majorInterval == 0) {
            t.kind = TickKind::Major;
            t.label = static_cast<int>(static_cast<unsigned>(std::abs(i)) * static_cast<unsigned>(unitStep) /
                                       static_cast<unsigned>(labelDivisor));
        } else if (minorInterval != -1 && v % minorInterval == 0) {
            t.kind = TickKind::Minor;
        } else {
            t.kind = TickKind::Small;
        }
        ticks.push_back(t);
    }
    return ticks;
}

}  // namespace z58ui
