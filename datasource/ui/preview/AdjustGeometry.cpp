/*
 * Converts between the adjustment pages' values and their pixels, and derives curve tables, gammas
 * and histogram scales, keeping no state between calls. The curve graph, the Level bar, the
 * brightness bar and the colour wheel each have a forward and a backward mapping. Both directions
 * truncate, so a value taken to pixels and back can come out changed. Most bar and wheel mappings
 * pass out-of-range input straight through, so range checks belong before or after them.
 */
#include "AdjustGeometry.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace AdjustGeometry {

Checked ClampToRange(int value, int low, int high) {
    if (value < low) return {low, true, low, high};
    if (value > high) return {high, true, low, high};
    return {value, false, low, high};
}

Checked ReplaceOutside(int value, int low, int high, int replacement) {
    if (value < low || value > high) return {replacement, true, low, high};
    return {value, false, low, high};
}

float RoundGamma(float gamma) {
    // The argument must not be negative, since the cast truncates toward zero: 1.26 gives 13.1,
    // then 13, then 1.3.
    const int n = static_cast<int>(gamma * 10 + 0.5);
    return static_cast<float>(n) / 10;
}

int GammaToSlider(float gamma) { return static_cast<int>(std::lround(gamma * 10)); }

float ClampGamma(float gamma, bool* outOfRange) {
    float v = gamma;
    if (!(gamma >= 0.1f)) v = 0.1f;  // a NaN counts as too small
    else if (gamma > 9.9f) v = 9.9f;
    // A NaN compares unequal to the 0.1 put in its place, so it is reported as outside too.
    if (outOfRange) *outOfRange = v != gamma;
    return v;
}

unsigned IntEditDelay(int textLength, unsigned shortDelay) { return textLength < 3 ? shortDelay : 0; }

unsigned GammaEditDelay(const char* text, unsigned shortDelay) {
    const size_t n = text ? std::strlen(text) : 0;
    // One decimal point is not counted as a digit: "1." still waits for more, while "1.2" has two
    // digits and gets no delay.
    const size_t digits = n - (text && std::strchr(text, '.') ? 1 : 0);
    return digits < 2 ? shortDelay : 0;
}

Point CurveValueToPoint(int input, int output) {
    // Halving first puts two neighbouring values on one pixel: 80 gives 42 + 40 * 122 / 127 = 80.
    // The checks below move a point lying on the frame one pixel inward, so an output of 254 gives
    // y = 22 and then 23.
    int x = kGraphLeft + (input / 2) * 122 / 127;
    int y = kGraphBottom - (output / 2) * 122 / 127;
    if (x == kGraphRight) x = kGraphRight - 1;
    if (x == kGraphLeft) x = kGraphLeft + 1;
    if (y == kGraphTop) y = kGraphTop + 1;
    if (y == kGraphBottom) y = kGraphBottom - 1;
    return {x, y};
}

Point CurvePointToValue(int x, int y) {
    auto limit = [](int v) { return v < 1 ? 1 : v > 254 ? 254 : v; };
    // Not an exact inverse of CurveValueToPoint: x = 80 gives 38 * 254 / 122 = 79, although the
    // value 80 was drawn there. The limits keep dragged points within 1..254.
    const int input = (x - kGraphLeft) * 127 * 2 / 122;
    const int output = (kGraphBottom - y) * 127 * 2 / 122 - 2;
    return {limit(input), limit(output)};
}

bool FitCurve(int x1, int y1, int x2, int y2, int32_t table[256]) {
    // Equal x values would give two identical rows and so no unique cubic; reversed ones are
    // refused as well. The table is written only after the last singularity test, so a caller
    // keeps its old curve on failure.
    if (!(x1 < x2)) return false;
    const double X[4] = {0.0, static_cast<double>(x1), static_cast<double>(x2), 255.0};
    double b[4] = {0.0, static_cast<double>(y1), static_cast<double>(y2), 255.0};
    double a[4][4];
    for (int p = 0; p < 4; ++p) {
        double power = 1.0;
        // Row p holds 1, x, x^2, x^3 for its point, so the unknowns are the coefficients in rising
        // order of power.
        for (int i = 0; i < 4; ++i, power *= X[p]) a[p][i] = power;
    }
    // Gaussian elimination with complete pivoting; column swaps remembered to be undone.
    int swappedWith[3] = {0, 1, 2};
    constexpr double kSingular = 1e-15;
    for (int s = 0; s < 3; ++s) {
        int pr = s, pc = s;
        double best = std::fabs(a[s][s]);
        for (int r = s; r < 4; ++r)
            for (int c = s; c < 4; ++c)
                if (std::fabs(a[r][c]) > best) best = std::fabs(a[r][c]), pr = r, pc = c;
        if (best < kSingular) return false;
        // All four rows take part, the finished ones above included, because back substitution
        // still reads their right-hand columns.
        if (pc != s)
            for (int r = 0; r < 4; ++r) std::swap(a[r][pc], a[r][s]);
        swappedWith[s] = pc;
        if (pr != s) {
            // Starting at column s is enough: further left both rows hold nothing that is read
            // again.
            for (int c = s; c < 4; ++c) std::swap(a[pr][c], a[s][c]);
            std::swap(b[pr], b[s]);
        }
        const double pivot = a[s][s];
        for (int c = s + 1; c < 4; ++c) a[s][c] /= pivot;
        b[s] /= pivot;
        for (int r = s + 1; r < 4; ++r) {
            const double f = a[r][s];
            for (int c = s + 1; c < 4; ++c) a[r][c] -= f * a[s][c];
            b[r] -= f * b[s];
            a[r][s] = 0.0;
        }
    }
    if (std::fabs(a[3][3]) < kSingular) return false;
    double coef[4];
    coef[3] = b[3] / a[3][3];
    for (int s = 2; s >= 0; --s) {
        double v = b[s];
        for (int c = s + 1; c < 4; ++c) v -= a[s][c] * coef[c];
        coef[s] = v;  // row s was divided by its pivot
    }
    // Each column swap exchanged two unknowns. Undoing them in reverse order puts each coefficient
    // back at its own power.
    for (int s = 2; s >= 0; --s) std::swap(coef[s], coef[swappedWith[s]]);
    for (int v = 0; v < 256; ++v) {
        const double d = v;
        const double y = coef[3] * d * d * d + coef[2] * d * d + coef[1] * d + coef[0];
        const double t = std::trunc(y);
        table[v] = t < 0.0 ? 0 : t > 255.0 ? 255 : static_cast<int32_t>(t);
    }
    return true;
}

// The two points stay at least 2 apart, which keeps x1 < x2 for FitCurve: with point 2 at 180,
// point 1 may go up to 178.
bool CanMovePoint1(int x, int x2) { return x <= x2 - 2 && x <= 247; }
bool CanMovePoint2(int x, int x1) { return x >= x1 + 2 && x >= 9; }

// The value 128 lands on x = 132, which LevelBarXToValue reads back as 126; the ends 0 and 255
// survive the round trip.
int LevelValueToBarX(int value) { return value * 225 / 255 + kLevelBarLeft; }
int LevelBarXToValue(int x) { return 255 * (x - kLevelBarLeft) / 225; }

int LevelMiddle(int inputBlack, int inputWhite, float gamma) {
    return static_cast<int>(inputBlack + (inputWhite - inputBlack) * std::pow(0.5, static_cast<double>(gamma)));
}

float LevelGammaFromMiddle(int middle, int inputBlack, int inputWhite) {
    if (middle == inputBlack || inputWhite == inputBlack) return 9.9f;
    // Solves LevelMiddle for gamma: black 0, white 255 and middle 127 give a ratio of 0.498 and g
    // = 1.005, truncated to 1.0.
    const double ratio = static_cast<double>(middle - inputBlack) / (inputWhite - inputBlack);
    // A middle on the far side of the black has no logarithm and takes the upper limit. One beyond
    // the white gives a negative g and ends at 0.1.
    if (!(ratio > 0.0)) return 9.9f;
    const double g = std::log(ratio) / std::log(0.5);
    const float gamma = static_cast<float>(static_cast<int>(g * 10)) / 10;
    if (gamma < 0.1f) return 0.1f;
    if (gamma > 9.9f) return 9.9f;
    return gamma;
}

HistogramScale ScaleOf(const int32_t bins[256], int32_t pixelCount) {
    double sum = 0.0;
    for (int e = 0; e < 255; ++e) sum += bins[e];
    const float mean = static_cast<float>(sum / 255);
    double acc = 0.0;
    if (pixelCount > 0)
        for (int e = 0; e < 255; ++e) {
            const double d = mean - static_cast<double>(bins[e]);
            // Each squared distance from the mean count is weighted by the share of pixels in that
            // bin, so crowded bins dominate. Without pixels the deviation stays 0 and nothing is
            // divided by zero.
            acc += d * d * bins[e] / pixelCount;
        }
    return {mean, static_cast<float>(std::sqrt(acc))};
}

int HistogramBarLength(int32_t count, const HistogramScale& scale, int height) {
    const double s = static_cast<double>(scale.mean) + scale.dev;
    if (!(s > 0.0)) return 0;
    // With height 101, mean + dev = 200 and count 100 the line is 100 * 100 / 200 = 50 pixels
    // long.
    const double length = (height - 1) * static_cast<double>(count) / s;
    return length >= height ? height : static_cast<int>(length);
}

int HistogramBinX(int e, int width) { return (width - 1) * e / 255 + kLevelBarLeft; }

// Brightness 0..255 covers x = 62..195, a travel of 133 pixels.
int HsbBrightnessToBarX(int brightness) { return brightness * (145 - 12) / 255 + 56 + 6; }
int HsbBarXToBrightness(int x) { return (x - 62) * 255 / 133; }

Point HueSatToWheelPoint(int hue, int saturation) {
    const double angle = hue * 6.2831852 / 360;
    const int r = saturation * 56 / 255;
    // The sine is subtracted because y grows downward: hue 90 at saturation 255 gives r = 56 and
    // the point (130, 3), straight above the centre.
    return {static_cast<int>(56 + 74 + std::cos(angle) * r), static_cast<int>(56 + 3 - std::sin(angle) * r)};
}

void WheelPointToHueSat(int x, int y, int* hue, int* saturation) {
    const int dx = x - kWheelCentreX, dy = kWheelCentreY - y;
    const int s = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)) * 255 / 56);
    int h;
    if (dx == 0) {
        h = dy > 0 ? 90 : dy < 0 ? 270 : 0;
    } else {
        // The arctangent covers only -90..90 degrees, so the left half adds 180 and the lower
        // right 360: dx = dy = -10 gives 45, then 225. The vertical line is handled above, where
        // the division would fail.
        h = static_cast<int>(std::atan(static_cast<double>(dy) / dx) * 360 / 2 / 3.1415926);
        if (dx < 0) h += 180;
        else if (dy < 0) h += 360;
    }
    if (hue) *hue = h;
    if (saturation) *saturation = s;
}

bool StrictlyInside(int px, int py, int left, int top, int right, int bottom) {
    return left < px && px < right && top < py && py < bottom;
}

}  // namespace AdjustGeometry
