/*
 * Turns calibration lines into per-pixel dark and gain rows and applies those rows to scanned
 * lines. The limits found by WhiteWindowLimits steer the rejection in WhiteProfilePlane;
 * ComputeGainRow then joins the dark and white profiles, and ShadePlanar16 subtracts the one row
 * and multiplies by the other. Sample lines are packed plane after plane by the pixel count,
 * whereas averages, profiles and rows start a new plane every kMaxPixels entries. Nothing is kept
 * between calls.
 */
#include "ShadingProfiles.h"

#include <cfloat>
#include <cstddef>
#include <cstring>

#include "AfeCalibration.h"
#include "CalibrationStatistics.h"

namespace shading {
namespace {

inline const uint16_t* Sample(const uint16_t* lines, int planes, int plane, int pixels, int line, int x) {
  return lines + (static_cast<size_t>(line) * planes + plane) * pixels + x;
}

inline uint16_t Clamp16(int64_t v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v); }

}  // namespace

void AverageSampleLines(const uint16_t* lines, int planes, int pixels, int n, uint16_t* averaged) {
  for (int p = 0; p < planes; ++p) {
    uint16_t* out = averaged + static_cast<size_t>(p) * kMaxPixels;
    if (n <= 1) {
      std::memcpy(out, Sample(lines, planes, p, pixels, 1, 0), pixels * sizeof(uint16_t));
      continue;
    }
    for (int x = 0; x < pixels; ++x) {
      double sum = 0;
      for (int i = 1; i <= n; ++i) sum += *Sample(lines, planes, p, pixels, i, x);
      out[x] = static_cast<uint16_t>(sum / n + 0.5);
    }
  }
}

void MeanProfile(const uint16_t* lines, int planes, int pixels, int n, uint16_t* profile) {
  for (int p = 0; p < planes; ++p) {
    uint16_t* out = profile + static_cast<size_t>(p) * kMaxPixels;
    for (int x = 0; x < pixels; ++x) {
      double sum = 0;
      for (int i = 0; i < n; ++i) sum += *Sample(lines, planes, p, pixels, i, x);
      out[x] = n > 0 ? static_cast<uint16_t>(sum / n + 0.5) : 0;
    }
  }
}

WhiteLimits WhiteWindowLimits(const uint16_t* lines, int planes, int plane, int pixels, int n, int windowStart,
                              int windowLength, bool transparency, float* maxRatio, float* minRatio) {
  if (windowStart < 0) windowStart = 0;
  if (windowStart + windowLength > pixels) windowLength = pixels - windowStart;
  // These limits let every sample pass both rejections in WhiteProfilePlane.
  if (windowLength <= 0 || n <= 0) return {FLT_MAX, 0.0f, 0.0f};  // no window: plain means
  for (int k = 0; k < windowLength; ++k) {
    const int x = windowStart + k;
    double sum = 0;
    uint16_t mx = 0, mn = 0xFFFF;
    for (int i = 0; i < n; ++i) {
      uint16_t v = *Sample(lines, planes, plane, pixels, i, x);
      sum += v;
      if (v > mx) mx = v;
      if (v < mn) mn = v;
    }
    const float m = static_cast<float>(sum / n);
    maxRatio[k] = m > 0 ? mx / m : 0.0f;
    minRatio[k] = m > 0 ? mn / m : 0.0f;
  }
  const uint16_t L = static_cast<uint16_t>(windowLength);
  const uint16_t L8 = static_cast<uint16_t>(windowLength / 8);
  WhiteLimits r{};
  // The reflective high and low limits average the steadiest eighth of the pixels, which gives a
  // narrow band; film takes the widest ratios and so tolerates more spread.
  if (!transparency) {
    r.base = static_cast<float>(calstat::MeanFloats(minRatio, L));
    r.high = static_cast<float>(calstat::MeanOfSmallestFloats(maxRatio, L, L8));
    r.low = static_cast<float>(calstat::MeanOfLargestFloats(minRatio, L, L8));
  } else {
    r.high = static_cast<float>(calstat::MeanOfLargestFloats(maxRatio, L, L8));
    r.low = static_cast<float>(calstat::MeanOfSmallestFloats(minRatio, L, L8));
    r.base = static_cast<float>(calstat::MeanOfSmallestFloats(minRatio, L, static_cast<uint16_t>(windowLength / 12)));
  }
  return r;
}

void WhiteProfilePlane(const uint16_t* lines, int planes, int plane, int pixels, int n, const WhiteLimits& limits,
                       uint16_t* profile) {
  uint16_t kept[256], next[256];
  if (n > 256) n = 256;
  for (int x = 0; x < pixels; ++x) {
    int count = n;
    for (int i = 0; i < n; ++i) kept[i] = *Sample(lines, planes, plane, pixels, i, x);
    auto mean = [&](const uint16_t* v, int c) {
      // A whole-number sum: the same value as adding the samples as doubles (every partial sum is
      // exact), in a fraction of the time.
      uint32_t s = 0;
      for (int i = 0; i < c; ++i) s += v[i];
      return c ? double(s) / c : 0.0;
    };
    double m = 0;
    // The mean moves once samples are dropped, so the test repeats until nothing more goes. With
    // base 0.9, samples 100, 100, 100 and 40 have mean 85 and lose the 40; the new mean of 100
    // keeps the rest. A pass that would drop everything is discarded, so the set is never emptied.
    for (;;) {  // first rejection: drop samples below base × mean
      m = mean(kept, count);
      int c = 0;
      for (int i = 0; i < count; ++i) if (kept[i] >= limits.base * m) next[c++] = kept[i];
      if (c == count || c == 0) break;
      std::memcpy(kept, next, c * sizeof(uint16_t));
      count = c;
    }
    for (;;) {  // second rejection: keep low × mean <= v <= high × mean
      m = mean(kept, count);
      int c = 0;
      for (int i = 0; i < count; ++i)
        if (kept[i] >= limits.low * m && kept[i] <= limits.high * m) next[c++] = kept[i];
      if (c == count || c == 0) break;
      std::memcpy(kept, next, c * sizeof(uint16_t));
      count = c;
    }
    profile[x] = static_cast<uint16_t>(m + 0.5);
  }
}

void FilterDarkProfile(uint16_t* dark, uint16_t* scratch, int profilePixels, int activeStart, int ratio,
                       int speedThreshold) {
  if (ratio <= 0 || profilePixels <= 0) return;
  // Neighbour spacing grows as the ratio falls: a threshold of 4 gives steps of 4 pixels at ratio
  // 1 and of 1 from ratio 4 upward.
  const int e = ratio < speedThreshold ? speedThreshold / ratio : 1;
  const int margin = 5 * e;
  double w[6];
  double rest = 1.0;
  // Each weight takes 0.618 of what is left and the last takes the remainder: 0.618, 0.236, 0.090,
  // 0.034, 0.013, 0.008. They sum to 1, so a flat profile keeps its level.
  for (int k = 0; k < 5; ++k) {
    w[k] = 0.618 * rest;
    rest -= w[k];
  }
  w[5] = rest;
  std::memcpy(scratch, dark, profilePixels * sizeof(uint16_t));  // the whole row: the loop reads up to j + 5e
  for (int j = activeStart / ratio + margin; j <= profilePixels - 1 - margin; ++j) {
    double local = 0;
    for (int i = 0; i < 10; ++i) local += scratch[j - margin + i * e];
    const int localMean = static_cast<int>(local / 10);
    const int diff = dark[j] - localMean;
    // A pixel 25 or more away from its local mean keeps its value, so a real outlier isn't
    // smoothed away.
    if (diff > -25 && diff < 25) {
      double v = w[0] * scratch[j];
      for (int k = 1; k <= 5; ++k) v += 0.5 * w[k] * scratch[j - k * e] + 0.5 * w[k] * scratch[j + k * e];
      dark[j] = Clamp16(static_cast<int64_t>(v + 0.5));
    }
  }
}

void SubtractDarkPedestal(uint16_t* dark, uint16_t* white, int pixels, int32_t K) {
  for (int x = 0; x < pixels; ++x) {
    // Both rows lose the same amount, which preserves their difference: with K 300, dark 100 and
    // white 50000 become 0 and 49900.
    const int32_t s = dark[x] < K ? dark[x] : K;
    dark[x] = Clamp16(static_cast<int64_t>(dark[x]) - s);
    white[x] = Clamp16(static_cast<int64_t>(white[x]) - s);
  }
}

void ComputeGainRow(uint16_t* dark, const uint16_t* white, int pixels, float T, float* gain) {
  for (int x = 0; x < pixels; ++x) {
    int d = static_cast<int>(white[x]) - dark[x];
    if (d < 1) d = 1;
    float g = T / d;
    // Gain 1 with dark 0 makes ShadePlanar16 pass the sample through unchanged. For T 48000 that
    // happens below a difference of 3000, where the gain is exactly 16.
    if (g > 16.0f) {
      g = 1.0f;
      dark[x] = 0;
    }
    gain[x] = g;
  }
}

ShadingTarget DecideShadingTarget(int afeType, uint8_t currentCode, float F, float W, bool hyperGainDisable) {
  const float g = afe::GainValueFromCode(afeType, currentCode);
  float f = 1.0f;
  if (!hyperGainDisable && F > 0) f = (W > 0 ? W : F) / F;
  ShadingTarget t{};
  t.gainCode = afe::GainCodeFromValue(afeType, f * g);
  t.scanGain = afe::GainValueFromCode(afeType, t.gainCode);
  // The gain code may miss the wanted gain, and the target makes up for it: F 40000 and f 1.25
  // with a realised ratio of 1.2 give about 41667.
  const float r = t.scanGain / g;
  t.target = F * f / r;
  return t;
}

void ShiftRowLeft(uint16_t* dark, float* gain, int pixels, int shift) {
  if (shift <= 0 || shift >= pixels) return;
  std::memmove(dark, dark + shift, (pixels - shift) * sizeof(uint16_t));
  std::memmove(gain, gain + shift, (pixels - shift) * sizeof(float));
}

}  // namespace shading

namespace shading {
void ShadePlanar16(uint16_t* lines, int planes, int firstPlane, int pixels, int lineCount, const uint16_t* dark,
                   const float* gain) {
  for (int l = 0; l < lineCount; ++l)
    for (int p = 0; p < planes; ++p) {
      // Rows are chosen by channel, samples by plane, so a single-plane line can use the rows of a
      // later channel through firstPlane.
      const int ch = firstPlane + p;
      uint16_t* v = lines + (static_cast<size_t>(l) * planes + p) * pixels;
      const uint16_t* d = dark + static_cast<size_t>(ch) * kMaxPixels;
      const float* g = gain + static_cast<size_t>(ch) * kMaxPixels;
      for (int x = 0; x < pixels; ++x) {
        const int s = v[x] - (v[x] < d[x] ? v[x] : d[x]);
        const double o = s * static_cast<double>(g[x]) + 0.5;
        v[x] = static_cast<uint16_t>(o > 65535 ? 65535 : o);
      }
    }
}
}  // namespace shading
