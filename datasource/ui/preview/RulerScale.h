// The rulers' arithmetic, free of window calls: the inch and centimetre scales and the layout the
// main dialog writes into the ruler description, the scroll offset of a ruler, and the ticks and
// labels a ruler draws along its strip.
#pragma once
#include <vector>

#include "RulerInfo.h"

namespace z58ui {

// The display's pixels per millimetre (HORZRES / HORZSIZE, VERTRES / VERTSIZE, integer division).
struct ScreenDensity {
    int xPerMm, yPerMm;
};

// Inch scale: 1/32-inch units, a labelled tick every inch, quarter and eighth ticks.
void SetInchScale(RulerInfo& r, const ScreenDensity& d, float zoom);
// Centimetre scale: millimetre units; the tick spacing follows the zoom.
void SetCmScale(RulerInfo& r, const ScreenDensity& d, float zoom);

struct RulerLayoutInput {
    double paperWidth, paperHeight;  // inches
    int rotation;
    int previewWidth, previewHeight;  // the main dialog's preview rectangle
    int bar;                          // SM_CXVSCROLL
    float zoom;
    int horzScroll, vertScroll;       // the view's scroll positions
};
// Page factors, zoom, view size, starts, offsets and lengths (the scale is set apart).
void LayoutRulers(RulerInfo& r, const ScreenDensity& d, const RulerLayoutInput& in);

// The correction of the scroll offset at a zoom (1.0, 0.88 at 1.5, 0.94 at 2.0, 0.97 at 3.0,
// 0.98 at 4.0) and a ruler's offset for a scroll position within (min, max).
double ScrollCorrection(float zoom);
int RulerScrollOffset(int length, int position, int min, int max, float zoom, double pageFactor);

enum class TickKind { Major, Minor, Small };
struct RulerTick {
    int pos;        // along the strip
    TickKind kind;
    int label;      // the number of a major tick
};
// The ticks from the scale, offset and length (the length already with its drawing margin).
std::vector<RulerTick> RulerTicks(double scale, int offset, int length, int unitStep, int majorInterval,
                                  int minorInterval, int labelDivisor, double pageFactor);

}  // namespace z58ui
