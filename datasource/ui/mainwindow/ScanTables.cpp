/*
 * Turns list indexes into dpi and bytes per pixel, with a fixed fallback for an index outside the
 * table.
 */
#include "ScanTables.h"

namespace z58ui {

int ResolutionDpi(int index) {
    static const int kDpi[kResolutionCount] = {50,  100,  150,  200,  300, 400,
                                               600, 1200, 2400, 4800, kCustomResolutionMark};
    return index >= 0 && index < kResolutionCount ? kDpi[index] : 0;
}

double BytesPerPixel(int mode, bool eightBitHost) {
    static const double kFive[] = {1.0 / 8, 1, 2, 3, 6};
    static const double kThree[] = {1.0 / 8, 1, 3};
    // Index 2 means 3 bytes here but 2 bytes in the longer table.
    if (eightBitHost) return mode >= 0 && mode < 3 ? kThree[mode] : 3;
    return mode >= 0 && mode < 5 ? kFive[mode] : 3;
}

}  // namespace z58ui
