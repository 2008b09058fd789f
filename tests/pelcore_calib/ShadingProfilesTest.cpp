#include <gtest/gtest.h>

#include <vector>

#include "AfeCalibration.h"
#include "ShadingProfiles.h"

using namespace shading;

namespace {
std::vector<uint16_t> Planes() { return std::vector<uint16_t>(3 * kMaxPixels, 0); }
}

TEST(Shading, AveragedLinesDiscardTheFirstLineAndRound) {
  // 2 pixels, 3 planes; lines: [0] discarded, then samples.
  const int px = 2;
  std::vector<uint16_t> lines;
  auto add = [&](uint16_t base) { for (int p = 0; p < 3; ++p) for (int x = 0; x < px; ++x) lines.push_back(uint16_t(base + 10 * p + x)); };
  add(60000);
  add(100);
  add(101);
  add(103);
  auto avg = Planes();
  AverageSampleLines(lines.data(), 3, px, 3, avg.data());
  EXPECT_EQ(avg[0], 101);                  // (100 + 101 + 103) / 3 = 101.33
  EXPECT_EQ(avg[kMaxPixels + 1], 112);     // 111.33 + 0.5 truncated
  AverageSampleLines(lines.data(), 3, px, 1, avg.data());
  EXPECT_EQ(avg[2 * kMaxPixels + 1], 121);  // one line: the second line's plane as it is
  auto dark = Planes();
  MeanProfile(lines.data() + 3 * px, 3, px, 2, dark.data());  // (100 + 101) / 2 = 100.5 -> 101
  EXPECT_EQ(dark[0], 101);
}

TEST(Shading, WhiteProfileRejectsOutliersAndKeepsSingleSamples) {
  // 256 pixels, 24 samples each with a deterministic ±0.4 % ripple; pixel 10 has a dust speck in
  // one sample, pixel 20 one sample 2 % above.
  const int px = 256, n = 24;
  std::vector<uint16_t> lines(size_t(n) * px);
  uint32_t seed = 12345;
  for (int i = 0; i < n; ++i)
    for (int x = 0; x < px; ++x) {
      seed = seed * 1103515245u + 12345u;
      const double r = ((seed >> 8) % 2001) / 1000.0 - 1.0;
      lines[size_t(i) * px + x] = uint16_t(40000 * (1 + 0.004 * r));
    }
  lines[size_t(7) * px + 10] = 10000;
  lines[size_t(9) * px + 20] = 40800;
  std::vector<float> mx(kMaxPixels), mn(kMaxPixels);
  WhiteLimits lim = WhiteWindowLimits(lines.data(), 1, 0, px, n, 0, px, false, mx.data(), mn.data());
  EXPECT_LT(lim.low, 1.0f);
  EXPECT_GT(lim.high, 1.0f);
  std::vector<uint16_t> white(px);
  WhiteProfilePlane(lines.data(), 1, 0, px, n, lim, white.data());
  for (int x = 0; x < px; ++x) EXPECT_NEAR(white[x], 40000, 40000 * 0.003) << x;  // plain mean of pixel 10: -3 %
  // One sample per pixel: the sample itself; a pixel with all samples 0 gets ratios 0 and white 0.
  std::vector<uint16_t> one{0, 123, 40000, 7};
  lim = WhiteWindowLimits(one.data(), 1, 0, 4, 1, 0, 4, false, mx.data(), mn.data());
  WhiteProfilePlane(one.data(), 1, 0, 4, 1, lim, white.data());
  EXPECT_EQ(std::vector<uint16_t>(white.begin(), white.begin() + 4), one);
  // No analysis window (transparency with zero rows): plain means, no division by zero.
  std::vector<uint16_t> two{100, 300};
  lim = WhiteWindowLimits(two.data(), 1, 0, 1, 2, 0, 0, true, mx.data(), mn.data());
  WhiteProfilePlane(two.data(), 1, 0, 1, 2, lim, white.data());
  EXPECT_EQ(white[0], 200);
}

TEST(Shading, DarkFilterSmoothsSmallDeviationsOnlyAndUsesTheWholeRow) {
  const int pp = 200;
  std::vector<uint16_t> dark(kMaxPixels, 1000), scratch(kMaxPixels, 60000);  // stale scratch
  dark[100] = 1010;  // small deviation: smoothed toward the neighbours
  dark[150] = 1300;  // a hot pixel: kept
  FilterDarkProfile(dark.data(), scratch.data(), pp, 66, 4, 2);
  EXPECT_EQ(dark[150], 1300);
  EXPECT_EQ(dark[100], uint16_t(0.618 * 1010 + 0.382 * 1000 + 0.5));
  for (int j = 160; j < pp; ++j) EXPECT_EQ(dark[j], 1000) << j;  // the tail reads real values
  EXPECT_EQ(dark[pp], 1000);  // nothing past the profile is written
}

TEST(Shading, PedestalAndGainRowsNeverWrap) {
  struct Case { uint16_t dark, white; int32_t K; uint16_t darkOut, whiteOut; };
  const Case cases[] = {
      {300, 40300, 256, 44, 40044},
      {100, 40000, 256, 0, 39900},
      {300, 200, 256, 44, 0},         // dead pixel: white below the pedestal stays 0
      {65400, 65500, -512, 65535, 65535},  // negative pedestal: clamped, not wrapped
  };
  for (const auto& c : cases) {
    uint16_t d = c.dark, w = c.white;
    SubtractDarkPedestal(&d, &w, 1, c.K);
    EXPECT_EQ(d, c.darkOut);
    EXPECT_EQ(w, c.whiteOut);
  }
  uint16_t dark[3] = {44, 0, 10};
  const uint16_t white[3] = {40044, 0, 5};
  float gain[3];
  ComputeGainRow(dark, white, 3, 69888.0f, gain);
  EXPECT_FLOAT_EQ(gain[0], 69888.0f / 40000);
  EXPECT_FLOAT_EQ(gain[1], 1.0f);  // d counted as 1: gain above 16 replaced by 1, dark 0
  EXPECT_EQ(dark[1], 0);
  EXPECT_FLOAT_EQ(gain[2], 1.0f);
  EXPECT_EQ(dark[2], 0);
}

TEST(Shading, ShadingTargetAndScanGain) {
  const float F = 273 * 256.0f;
  struct Case { float W; bool hyperOff; };
  const Case cases[] = {{0, false}, {F, false}, {250 * 256.0f, false}, {250 * 256.0f, true}};
  for (const auto& c : cases) {
    ShadingTarget t = DecideShadingTarget(afe::kRv8199, 160, F, c.W, c.hyperOff);
    const float g = afe::GainValueFromCode(afe::kRv8199, 160);
    const float f = c.hyperOff ? 1.0f : (c.W > 0 ? c.W : F) / F;
    EXPECT_EQ(t.gainCode, afe::GainCodeFromValue(afe::kRv8199, f * g));
    EXPECT_FLOAT_EQ(t.scanGain, afe::GainValueFromCode(afe::kRv8199, t.gainCode));
    EXPECT_FLOAT_EQ(t.target, F * f / (t.scanGain / g));
  }
  EXPECT_NEAR(DecideShadingTarget(afe::kRv8199, 160, F, 0, false).target, F, F * 0.01);
}

TEST(Shading, ShiftForSoftShading) {
  uint16_t d[5] = {1, 2, 3, 4, 5};
  float g[5] = {1, 2, 3, 4, 5};
  ShiftRowLeft(d, g, 5, 2);
  EXPECT_EQ(d[0], 3);
  EXPECT_EQ(d[2], 5);
  EXPECT_FLOAT_EQ(g[1], 4);
}

TEST(Shading, SoftShadingOfPlanarLines) {
  auto dark = Planes();
  std::vector<float> gain(3 * kMaxPixels, 1.0f);
  dark[0] = 100;
  gain[0] = 2.0f;
  dark[kMaxPixels + 1] = 500;               // above the sample: 0, not a wrap
  gain[2 * kMaxPixels + 1] = 16.0f;         // product above full scale: clamped
  uint16_t lines[6] = {1100, 300, 7, 400, 9000, 5000};  // one line, planes R, G, B of 2 pixels
  ShadePlanar16(lines, 3, 0, 2, 1, dark.data(), gain.data());
  EXPECT_EQ(lines[0], 2000);
  EXPECT_EQ(lines[1], 300);
  EXPECT_EQ(lines[3], 0);
  EXPECT_EQ(lines[4], 9000);
  EXPECT_EQ(lines[5], 65535);
}
