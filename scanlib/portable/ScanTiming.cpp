/*
 * Works out the line period, base exposure, dummy lines and step rates for a scan and its profile
 * passes. ComputeScanTiming first settles the exposure times, then derives the scan values from
 * the line period T and the profile values from the exposure E. Dummy lines stretch a line's time
 * so that data transfer keeps up and the motor stays under its top rate.
 */
#include "ScanTiming.h"

namespace timing {
namespace {

// Gives the dummy lines needed for x line times: 2.3 gives 2, and exactly 2 gives 1, since the
// line itself counts as one.
int Ceil1(double x) { return static_cast<int>(x + 0.999999) - 1; }  // ceil(x) - 1 as the timing rounds
uint8_t Byte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
uint16_t Word(double v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v); }

}  // namespace

float ServedReflectiveExposure(int resolutionIndex) {
  // A 0 marks a slot without an exposure; used as the base exposure, it makes ComputeScanTiming
  // return with valid false.
  static const float table[14] = {5.76f, 0, 4.25f, 4.8f, 6.0f, 4.25f, 7.0f, 8.5f, 0, 8.5f, 0, 0, 0, 0};
  return (resolutionIndex >= 0 && resolutionIndex < 14) ? table[resolutionIndex] : 0.0f;
}

ScanTiming ComputeScanTiming(const ScanTimingInput& in) {
  ScanTiming t;
  for (int c = 0; c < 3; ++c) {
    t.timesA[c] = (in.perChannelExposure && in.reflective) ? in.modelChannelTimes[c] : 0.0f;
    if (in.negativeFilm) {
      const float g = in.filmShutterGain[c] != 0 ? in.filmShutterGain[c] : in.accessoryShutterGain;
      t.timesB[c] = g * in.negativeExposure;
    }
  }
  float E;
  if (in.openExposure) E = in.exposureSetting;
  else if (in.transparency) E = in.filmExposure;
  else E = in.reflectiveExposure;
  float T = E;
  if (in.negativeFilm) {
    float maxB = t.timesB[0];
    for (float b : t.timesB) if (b > maxB) maxB = b;
    // The period must hold the longest channel time plus the read-out time; without a clock or
    // ratio it becomes 0 and the result is not valid.
    T = (in.clockValue > 0 && in.ratio > 0)
            ? maxB + static_cast<float>(in.activeCount + 160 + in.activeStart) / in.ratio * in.multiplier * 1000.0f /
                         in.clockValue
            : 0.0f;
  }
  // One colour line of a class-1 sensor takes three exposures, so period and exposure both triple.
  if (in.sensorClass == 1 && in.colour) {
    T *= 3;
    E *= 3;
  }
  t.linePeriod = T;
  t.baseExposure = E;
  // T and E are already stored, but valid stays false. profileYdpi defaults to 0, so callers must
  // set it.
  if (!(T > 0) || !(E > 0) || in.yDpi <= 0 || in.profileYdpi <= 0 || in.bandwidth <= 0) return t;

  double v = in.bytesPerScanLine / in.bandwidth * 1000.0 / T - 1;
  if (v < 0) v = 0;
  int D1 = static_cast<int>(v + 0.45);
  // Step rate without dummy lines: fstep 1200, 300 dpi and T = 4.25 ms give about 941 steps per
  // second.
  const double S = static_cast<double>(in.fstep) * 1000.0 / (in.yDpi * static_cast<double>(T));
  const int P = Ceil1(S / in.maxScanRate);
  t.fastMotion = S > 120;
  // At 120 steps per second or less the transfer-based count is dropped and just the motor limit P
  // applies.
  if (!t.fastMotion) D1 = 0;
  t.scanDummyLines = Byte(D1 > P ? D1 : P);
  const int n = in.dummyLineDefault ? t.scanDummyLines : in.dummyScanCycles;
  // Each dummy line slows the carriage: S = 10000 with a limit of 4500 gives 2 dummy lines and
  // 10000 / 3, stored as 3333.
  t.scanStepRate = Word(S / (n + 1) + 0.5);

  // Same scheme as the scan, but timed by E and with two bytes per sample.
  double vp = static_cast<double>(in.profilePixels) * 2 * in.channels / in.bandwidth * 1000.0 / E - 1;
  if (vp < 0) vp = 0;
  const int Dp = static_cast<int>(vp + 0.5);
  const double Sp = static_cast<double>(in.fstep) * 1000.0 / (static_cast<double>(E) * in.profileYdpi);
  const int Pp = Ceil1(Sp / in.maxProfileRate);
  t.profileDummyLines = Byte(Dp > Pp ? Dp : Pp);
  t.profileStepRate = Word(Sp / (t.profileDummyLines + 1) + 0.5);
  t.valid = true;
  return t;
}

}  // namespace timing
