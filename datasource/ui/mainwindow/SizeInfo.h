// The information strip's numbers, free of window calls: the scan area's origin and size in
// pixels at the chosen resolution and the memory the scan needs, as the strip shows them.
#pragma once
#include <string>

namespace z58ui {

struct SizeInfoInput {
    bool hasPreview = false;
    // The scan area in inches (with a preview), ignored without one.
    double left = 0, top = 0, width = 0, height = 0;
    // The paper in inches (the area without a preview).
    double paperWidth = 0, paperHeight = 0;
    int dpi = 0;
    // Colour-mode index (plus 1 in film mode).
    int mode = 0;
    bool eightBitHost = false;
};

struct SizeInfo {
    int originX = 0, originY = 0;
    double widthPixels = 0, heightPixels = 0;
    // "%d * %d" of the origin, "%.0f * %.0f" of the size, "%.2f" of the memory with its unit.
    std::string originText, sizeText, memoryText;
};

SizeInfo ComputeSizeInfo(const SizeInfoInput& in);

}  // namespace z58ui
