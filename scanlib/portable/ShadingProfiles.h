// Shading arithmetic: averaged sample lines, the dark (DSNU) and white (PRNU) profiles, the
// smoothing of the dark profile, the dark pedestal, the per-pixel gain rows and the choice of the
// scan gain and shading target. Sample lines are planar: each line holds `planes` planes of
// `pixels` unsigned 16-bit samples. Profile and row buffers hold 3 planes of kMaxPixels entries.
#pragma once
#include <cstdint>

namespace shading {

constexpr int kMaxPixels = 43008;

// Averages lines 1..n of n + 1 sample lines (line 0 is discarded) into `averaged`; with n <= 1 the
// second line is copied.
void AverageSampleLines(const uint16_t* lines, int planes, int pixels, int n, uint16_t* averaged);

// Per pixel mean of n sample lines + 0.5, truncated (the dark profile).
void MeanProfile(const uint16_t* lines, int planes, int pixels, int n, uint16_t* profile);

struct WhiteLimits {
  float high, low, base;
};

// Ratio rows of the analysis window (max/mean and min/mean per pixel, 0 for a zero mean) of one
// plane; returns the rejection limits. The ratio rows are reordered.
WhiteLimits WhiteWindowLimits(const uint16_t* lines, int planes, int plane, int pixels, int n, int windowStart,
                              int windowLength, bool transparency, float* maxRatio, float* minRatio);

// White profile of one plane over the whole line with the two rejections.
void WhiteProfilePlane(const uint16_t* lines, int planes, int plane, int pixels, int n, const WhiteLimits& limits,
                       uint16_t* profile);

// Smoothing of a class-0 sensor's dark profile plane; scratch holds kMaxPixels values.
void FilterDarkProfile(uint16_t* dark, uint16_t* scratch, int profilePixels, int activeStart, int ratio,
                       int speedThreshold);

// dark -= min(dark, K), white -= the same, in signed arithmetic clamped to 0..65535.
void SubtractDarkPedestal(uint16_t* dark, uint16_t* white, int pixels, int32_t K);

// gain = T / max(white - dark, 1); a gain above 16 becomes 1 and its dark value 0.
void ComputeGainRow(uint16_t* dark, const uint16_t* white, int pixels, float T, float* gain);

struct ShadingTarget {
  uint16_t gainCode;  // code for the scan
  float scanGain;     // gain value of that code
  float target;       // shading target T (16-bit scale)
};
// F: reference white (× 256); W: desired white (× 256), or 0 for F.
ShadingTarget DecideShadingTarget(int afeType, uint8_t currentCode, float F, float W, bool hyperGainDisable);

// Moves entries [shift, pixels) to the front (software shading starts at the scan's first pixel).
void ShiftRowLeft(uint16_t* dark, float* gain, int pixels, int shift);

}  // namespace shading

namespace shading {
// Software shading of 16-bit planar lines (planes of the listed channels): v - min(v, dark), then
// × gain rounded and clamped to 65535.
void ShadePlanar16(uint16_t* lines, int planes, int firstPlane, int pixels, int lineCount, const uint16_t* dark,
                   const float* gain);
}  // namespace shading
