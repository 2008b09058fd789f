// Arithmetic of the four adjustment pages: the curve fit and the curve graph, the Level page's
// bars, middle value and histogram scale, the HSB page's bar and colour wheel, and the range checks
// of the pages' edits. Integer division truncates toward zero; no window calls.
#pragma once
#include <cstdint>

namespace AdjustGeometry {

struct Point {
    int x;
    int y;
};

// An edit value after its range check: the value to keep, and the range to name in the message
// when the typed value was outside it.
struct Checked {
    int value;
    bool outOfRange;
    int low;
    int high;
};
// Outside low..high: the nearer end (a value below low gets low).
Checked ClampToRange(int value, int low, int high);
// Outside low..high: the given replacement.
Checked ReplaceOutside(int value, int low, int high, int replacement);

// ---- General Adjust ----
// A gamma rounded to one decimal: integer part of (gamma x 10 + 0.5), divided by 10.
float RoundGamma(float gamma);
// The gamma slider's position: gamma x 10 rounded to the nearest integer.
int GammaToSlider(float gamma);
// Limits a gamma to 0.1..9.9; *outOfRange tells whether it was outside.
float ClampGamma(float gamma, bool* outOfRange);
// Edit-validation delays (ms): integer edits wait while their text is shorter than three
// characters, a gamma edit while it holds fewer than two digits.
unsigned IntEditDelay(int textLength, unsigned shortDelay);
unsigned GammaEditDelay(const char* text, unsigned shortDelay);

// ---- Curves ----
// The graph rectangle of the Curves page (page pixels).
constexpr int kGraphLeft = 42, kGraphTop = 22, kGraphRight = 165, kGraphBottom = 144;
Point CurveValueToPoint(int input, int output);
Point CurvePointToValue(int x, int y);
// The cubic through (0, 0), (x1, y1), (x2, y2), (255, 255) into table (entries 0..255, truncated
// toward zero and limited). FALSE, with the table unchanged, when x1 >= x2 or the system is singular.
bool FitCurve(int x1, int y1, int x2, int y2, int32_t table[256]);
// Whether a drag may move point 1 (or point 2) to input x.
bool CanMovePoint1(int x, int x2);
bool CanMovePoint2(int x, int x1);

// ---- Level ----
constexpr int kLevelBarLeft = 20;
int LevelValueToBarX(int value);
int LevelBarXToValue(int x);
// input black + (input white - input black) x 0.5^gamma, truncated.
int LevelMiddle(int inputBlack, int inputWhite, float gamma);
// The gamma of a middle value, to one decimal truncated, within 0.1..9.9 (9.9 when the middle is
// the input black, or the whites and blacks coincide).
float LevelGammaFromMiddle(int middle, int inputBlack, int inputWhite);

// Histogram scale of one channel from its 256 display bins: the mean count of bins 0..254 and the
// deviation weighted by the pixel count; bin 255 does not count.
struct HistogramScale {
    float mean;
    float dev;
};
HistogramScale ScaleOf(const int32_t bins[256], int32_t pixelCount);
// The length of bin e's line in a histogram of height h: (h - 1) x n / (mean + dev), at most h;
// 0 when the scale is 0 (no samples in bins 0..254).
int HistogramBarLength(int32_t count, const HistogramScale& scale, int height);
// The x of bin e in a histogram of width w starting at page x 20.
int HistogramBinX(int e, int width);

// ---- HSB ----
int HsbBrightnessToBarX(int brightness);
int HsbBarXToBrightness(int x);
constexpr int kWheelCentreX = 130, kWheelCentreY = 59;
Point HueSatToWheelPoint(int hue, int saturation);
// Hue in degrees 0..360 (not limited), saturation (not limited).
void WheelPointToHueSat(int x, int y, int* hue, int* saturation);
// Whether a page point lies strictly inside the rectangle.
bool StrictlyInside(int px, int py, int left, int top, int right, int bottom);

}  // namespace AdjustGeometry
