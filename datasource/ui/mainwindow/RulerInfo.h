// The ruler description the main dialog fills and both ruler windows read (free of window calls).
#pragma once
#include <cstdint>

struct RulerInfo {
    int reserved0 = 0;
    uint32_t background = 0;     // COLORREF, written by the rulers
    double horzScale = 0.0;      // screen pixels per ruler unit along x at the current zoom
    double vertScale = 0.0;
    int rulerWidth = 0;          // written by the vertical ruler
    int viewWidth = 0;
    int viewHeight = 0;
    int vertStart = 0;
    int horzStart = 0;
    int horzOffset = 0;          // scroll offsets in ruler terms
    int vertOffset = 0;
    int horzLength = 0;          // scale lengths in pixels
    int vertLength = 0;
    int majorInterval = 0;       // ruler units between ticks (-1: no minor ticks)
    int minorInterval = 0;
    int subdivisions = 0;        // 8 for inches, 10 for centimetres
    int unitStep = 0;
    int reserved1 = 0;
    float zoom = 1.0f;
    int zoomDivisor = 1;
    int labelDivisor = 0;        // 32 for inches, 10 for centimetres
    int reserved2 = 0;
    double unused[2] = {0.0, 0.0};
    double horzPageFactor = 0.0;
    double vertPageFactor = 0.0;
};
