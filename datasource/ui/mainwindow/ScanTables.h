// The scan choices' tables shared by the presets, the General Setting page, the job records, the
// scan command and the information strip: resolution index to dpi and bytes per pixel of a mode.
#pragma once

namespace z58ui {

// 50, 100, 150, 200, 300, 400, 600, 1200, 2400, 4800 and, for index 10 ("Custom"), the mark
// kCustomResolutionMark. An index outside the table reads 0.
constexpr int kResolutionCount = 11;
constexpr int kCustomResolutionMark = 25600;
int ResolutionDpi(int index);

// Bytes per pixel of a colour-mode index: 1/8, 1, 2, 3, 6 (8-bit host mode: 1/8, 1, 3); any other
// index 3.
double BytesPerPixel(int mode, bool eightBitHost);

}  // namespace z58ui
