// The built-in documents: a test chart that shows at a glance whether a scan is right, a patch of
// fine line pairs, and a film strip for the holder. Positions are in millimetres from the glass
// origin so that tests can find the features.
#pragma once
#include "Image.h"

namespace usbsim {

namespace chart {
constexpr double kDpi = 200;            // the chart raster
constexpr double kXMm = 5, kYMm = 5;    // chart origin on the glass
constexpr double kWidthMm = 205, kHeightMm = 285;
// Colour patches (chart mm): row at y 10..30, 20 mm each from x 10: R G B C M Y black white.
constexpr double kPatchY0 = 10, kPatchY1 = 30, kPatchX0 = 10, kPatchW = 20;
// Grey ramp: 11 steps of 15 mm from x 10, y 40..60, value round(255 * i / 10); a black tick
// (1 mm wide, y 35..38) marks the centre of each step.
constexpr double kRampY0 = 40, kRampY1 = 60, kRampX0 = 10, kRampW = 15;
// Registration square: black, x 10..60, y 70..120 (left edge vertical, top edge horizontal).
constexpr double kSquareX0 = 10, kSquareX1 = 60, kSquareY0 = 70, kSquareY1 = 120;
// Photograph-like area: x 80..200, y 70..160.
constexpr double kPhotoX0 = 80, kPhotoX1 = 200, kPhotoY0 = 70, kPhotoY1 = 160;
// Caption "KOVALTE Z58" (font pixels of 1.5 mm) from x 80, y 170, and "TEST CHART" below it.
constexpr double kTextX = 80, kTextY = 170;
// Line pairs: a separate 1200-dpi layer, 20 x 20 mm, at chart x 10..30, y 130..150.
constexpr double kPairsDpi = 1200, kPairsXMm = 10, kPairsYMm = 130, kPairsMm = 20;
}  // namespace chart

RgbImage MakeTestChart();
RgbImage MakeLinePairs();
RgbImage MakeFilmStrip(int dpi);  // fills the holder opening (0.9 x 1.4 in), positive

}  // namespace usbsim
