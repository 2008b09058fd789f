/*
 * Checks how a resolution, its exposure and the transfer load become a line period, dummy line
 * counts and motor step rates. Each case fills a ScanTimingInput, mostly through Served, passes it
 * to ComputeScanTiming and compares the result with the same arithmetic written out in the test.
 * Dummy lines stretch the time per line, so they lower the step rate by their count plus one.
 */
#include <gtest/gtest.h>

#include "ScanTiming.h"

using namespace timing;

namespace {
ScanTimingInput Served(int resIndex, int yDpi, double bytesPerLine) {
  ScanTimingInput in;
  in.reflectiveExposure = ServedReflectiveExposure(resIndex);
  in.bytesPerScanLine = bytesPerLine;
  in.yDpi = yDpi;
  in.profilePixels = 2716;
  in.profileYdpi = 200;
  return in;
}
}  // namespace

TEST(ScanTiming, ServedResolutions) {
  struct Case { int index, yDpi; double bytes; float E; int scanDummy; bool fast; };
  const Case cases[] = {
      {5, 300, 2550 * 3.0, 4.25f, 0, true},     // 300 dpi colour: S = 941 steps/s
      {9, 1200, 10200 * 6.0, 8.5f, 0, false},   // 1200 dpi 48-bit: S = 117.6, bandwidth need ignored
      {0, 50, 425 * 3.0, 5.76f, 0, true},
      {7, 600, 5100 * 6.0, 8.5f, 0, true},      // bandwidth need 0.49 -> 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    ScanTiming t = ComputeScanTiming(Served(c.index, c.yDpi, c.bytes));
    ASSERT_TRUE(t.valid);
    EXPECT_FLOAT_EQ(t.baseExposure, c.E);
    EXPECT_FLOAT_EQ(t.linePeriod, c.E);
    const double S = 1200.0 * 1000 / (c.yDpi * double(c.E));
    EXPECT_EQ(t.fastMotion, c.fast);
    EXPECT_EQ(t.scanDummyLines, c.scanDummy);
    EXPECT_EQ(t.scanStepRate, uint16_t(S / (c.scanDummy + 1) + 0.5));
    // Profile pass at 200 dpi: S' = 1200000 / (E × 200) above 800 steps/s needs dummy lines.
    const double Sp = 1200.0 * 1000 / (double(c.E) * 200);
    // Rounds the quotient up and subtracts one. At E 4.25, Sp is 1411.8 and Sp / 800 is 1.76,
    // which gives 2 - 1 = 1 dummy line and a rate of 1411.8 / 2, rounded to 706.
    const int Pp = int(Sp / 800 + 0.999999) - 1;
    EXPECT_EQ(t.profileDummyLines, Pp);
    EXPECT_EQ(t.profileStepRate, uint16_t(Sp / (Pp + 1) + 0.5));
  }
  ScanTiming t = ComputeScanTiming(Served(5, 300, 2550 * 3.0));
  EXPECT_EQ(t.profileDummyLines, 1);
  EXPECT_EQ(t.profileStepRate, 706);
}

TEST(ScanTiming, MotorAndBandwidthNeedsAndInvalidExposures) {
  ScanTimingInput in = Served(5, 50, 2550 * 3.0);  // 50 dpi down at E 4.25: S = 5647 > 4500
  ScanTiming t = ComputeScanTiming(in);
  EXPECT_EQ(t.scanDummyLines, 1);
  in = Served(5, 300, 2550 * 3.0);
  in.bandwidth = 716800;  // USB 1.x: 7650 bytes per 4.25 ms line needs 1.51 extra periods
  t = ComputeScanTiming(in);
  // The line takes 10.67 ms to transfer, 2.51 periods. Less the period it already has, plus 0.45,
  // that is 1.96, which truncates to 1.
  EXPECT_EQ(t.scanDummyLines, int(7650.0 / 716800 * 1000 / 4.25 - 1 + 0.45));
  in.dummyLineDefault = false;
  in.dummyScanCycles = 3;
  // With the default switched off the given 3 cycles are used, although the low bandwidth is still
  // set: 941.18 / 4 gives 235.
  t = ComputeScanTiming(in);
  EXPECT_EQ(t.scanStepRate, uint16_t(1200.0 * 1000 / (300 * 4.25) / 4 + 0.5));
  in = Served(8, 300, 2550 * 3.0);  // 800 dpi: no exposure in the table
  EXPECT_FALSE(ComputeScanTiming(in).valid);
  in = Served(5, 300, 1000);
  in.sensorClass = 1;  // three-plane sensor, colour: triple period and exposure
  t = ComputeScanTiming(in);
  EXPECT_FLOAT_EQ(t.linePeriod, 12.75f);
  EXPECT_FLOAT_EQ(t.baseExposure, 12.75f);
  in = Served(5, 300, 1000);
  in.perChannelExposure = true;
  in.modelChannelTimes[1] = 3.5f;
  in.negativeFilm = true;
  in.transparency = true;
  in.reflective = false;
  in.filmExposure = 6;
  in.accessoryShutterGain = 2;
  in.filmShutterGain[2] = 3;
  in.negativeExposure = 1.5f;
  in.activeCount = 10800;
  in.activeStart = 66;
  in.ratio = 4;
  in.multiplier = 16;
  in.clockValue = 30000;
  t = ComputeScanTiming(in);
  EXPECT_FLOAT_EQ(t.timesA[1], 0);  // per-channel times only for reflective scans
  EXPECT_FLOAT_EQ(t.timesB[0], 3.0f);
  // The expected times are 1.5 × 2 and 1.5 × 3: channel 2's own film gain is not multiplied by the
  // accessory gain as well, which would give 9.
  EXPECT_FLOAT_EQ(t.timesB[2], 4.5f);
  // The line period starts from the longest channel time, 4.5, and adds the clocked pixel time,
  // while the base exposure stays at the film's 6.
  EXPECT_FLOAT_EQ(t.linePeriod, 4.5f + (10800 + 160 + 66) / 4.0f * 16 * 1000 / 30000);
  EXPECT_FLOAT_EQ(t.baseExposure, 6);
}
