#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AfeCalibration.h"

using namespace afe;

TEST(AfeMath, GainConversions) {
  struct Case { int type; float gain; uint16_t code; };
  const Case toCode[] = {
      {kRv8199, 1.0f, 75}, {kEs8160p, 1.0f, 2}, {0, 1.0f, 0}, {kRv8199, INFINITY, 255},
      {kRv8199, 0.0f, 0},  {kEs8160p, 100.0f, 15}, {kRv8199, NAN, 0},
  };
  for (const auto& c : toCode) EXPECT_EQ(GainCodeFromValue(c.type, c.gain), c.code) << c.type << " " << c.gain;
  EXPECT_FLOAT_EQ(GainValueFromCode(kRv8199, 75), 1.0f);
  EXPECT_FLOAT_EQ(GainValueFromCode(kRv8199, 160), 208.0f / 123.0f);
  EXPECT_FLOAT_EQ(GainValueFromCode(kEs8160p, 2), 1.0f);
  EXPECT_FLOAT_EQ(GainValueFromCode(4, 17), 1.0f);
  for (uint16_t code = 0; code < 256; ++code)  // round trip of every RV8199 code
    EXPECT_EQ(GainCodeFromValue(kRv8199, GainValueFromCode(kRv8199, code)), code);
}

TEST(AfeMath, LabToRgbOfTheWhiteReference) {
  LabRecord r{97.67, -0.11, 2.13, 0, 0, 0, 0, 0, 0};
  LabToRgb(r, 8);
  const double fy = (97.67 + 16) / 116, fx = fy - 0.11 / 500, fz = fy - 2.13 / 200;
  EXPECT_DOUBLE_EQ(r.Y, 100 * fy * fy * fy);
  EXPECT_DOUBLE_EQ(r.R, (1.972 * 95 * fx * fx * fx - 0.5497 * r.Y - 0.2975 * 109 * fz * fz * fz) * 2.55);
  EXPECT_NEAR(r.G, 0.9 * 255, 0.1 * 255);
}

namespace {

// The front end as the simulator models it: level = clip(g × (V − 44.547 × offset)), sign −1.
class ModelAfe : public AfeDeviceIo {
 public:
  float darkMv[3] = {5000, 5100, 4900};   // dark signal, in pre-gain levels
  float whiteLv[3] = {40000, 39700, 39000};
  int failAfter = -1;                      // fail the n-th device call
  std::vector<int> warnings;
  uint8_t clamp[3] = {}, gain[3] = {160, 160, 160};
  uint16_t offset[3] = {};

  bool SetClamp(const uint8_t c[3]) override { std::copy(c, c + 3, clamp); return Ok(); }
  bool SetOffsets(const uint16_t c[3]) override { std::copy(c, c + 3, offset); return Ok(); }
  bool SetGains(const uint8_t c[3]) override { std::copy(c, c + 3, gain); return Ok(); }
  bool MeasureDark(bool, float l[3]) override {
    for (int ch = 0; ch < 3; ++ch) l[ch] = Level(ch, darkMv[ch]);
    return !Ok();
  }
  bool MeasureBright(float l[3]) override {
    for (int ch = 0; ch < 3; ++ch) l[ch] = Level(ch, darkMv[ch] + whiteLv[ch]);
    return !Ok();
  }
  uint32_t TickMs() override { return 0; }
  void RecordWarning(int code) override { warnings.push_back(code); }

  float Level(int ch, float v) const {
    const double g = 208.0 / (283 - gain[ch]);
    const double x = std::round(g * (v - 44.547 * offset[ch]));
    return float(x < 0 ? 0 : x > 65535 ? 65535 : x);
  }

 private:
  bool Ok() { return failAfter < 0 || failAfter-- > 0; }
};

}  // namespace

TEST(AfeSearch, OneShotOffsetsLandOnTheDarkAim) {
  ModelAfe dev;
  AfeCodes c{{2, 2, 2}, -1, {0, 0, 0}, {160, 160, 160}};
  AfeSearch s(dev, kRv8199, c);
  ASSERT_FALSE(s.DecideDarkOffset(256));
  float dark[3];
  dev.MeasureDark(false, dark);
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_EQ(dev.offset[ch], c.offset[ch]);  // the chip holds what the controller keeps
    EXPECT_NEAR(dark[ch], 768, 45 * 1.7);     // within one offset code of the aim
  }
  EXPECT_TRUE(dev.warnings.empty());
}

TEST(AfeSearch, OffsetWarningsAndFailures) {
  struct Case { float redDark; int failAfter; bool failed; bool warned; uint16_t red; };
  const Case cases[] = {
      {5000, -1, false, false, 0},  // normal (red code checked separately above)
      {300, -1, false, true, 0},    // red below 768 at the start code: nothing changes, warning 25
      {5000, 0, true, false, 0},    // the first programming fails
      {5000, 1, true, false, 0},    // the measurement fails
  };
  for (const auto& k : cases) {
    ModelAfe dev;
    dev.darkMv[0] = k.redDark / 1.691f;
    dev.failAfter = k.failAfter;
    AfeCodes c{{2, 2, 2}, -1, {9, 9, 9}, {160, 160, 160}};
    AfeSearch s(dev, kRv8199, c);
    EXPECT_EQ(s.DecideDarkOffset(256), k.failed);
    EXPECT_EQ(!dev.warnings.empty(), k.warned);
    if (k.warned) {
      EXPECT_EQ(dev.warnings[0], kWarnOffset);
      EXPECT_EQ(c.offset[0], 0);
      EXPECT_EQ(c.offset[1], 0);
      EXPECT_EQ(c.offset[2], 0);
    }
  }
}

TEST(AfeSearch, SuccessiveApproximationOffsetsAndSign) {
  ModelAfe dev;
  AfeCodes c{{2, 2, 2}, 0, {128, 128, 128}, {160, 160, 160}};
  AfeSearch s(dev, kRv8199, c);
  ASSERT_FALSE(s.DecideOffsetSign());
  EXPECT_EQ(c.sign, -1);  // a larger code lowers the level
  ASSERT_FALSE(s.AdjustDarkOffset(256));
  float dark[3];
  dev.MeasureDark(false, dark);
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_GE(dark[ch], 768);              // the last code whose level stays at or above the aim
    EXPECT_LT(dark[ch], 768 + 45 * 1.7 + 1);
  }
}

TEST(AfeSearch, GainSearchesDriveTheWhiteToTheAimAndFlagExtremes) {
  const float target[3] = {273, 271, 266};
  {
    ModelAfe dev;
    AfeCodes c{{2, 2, 2}, -1, {102, 102, 102}, {160, 160, 160}};
    AfeSearch s(dev, kRv8199, c);
    ASSERT_FALSE(s.DecideDarkOffset(256));
    ASSERT_FALSE(s.DecideAnalogGain(target));
    for (int ch = 0; ch < 3; ++ch) {
      const double g = 208.0 / (283 - c.gain[ch]);
      // The aim lies above full scale: the strip white is driven just past it.
      EXPECT_GT(g * dev.whiteLv[ch], 0.95 * 65535);
      EXPECT_LT(g * dev.whiteLv[ch], 1.15 * GainAim(target[ch]));
    }
    EXPECT_TRUE(dev.warnings.empty());
    ASSERT_FALSE(s.AdjustAnalogGain(target));
    EXPECT_EQ(c.gain[0], 255);  // aim above full scale: every bit survives
  }
  {
    ModelAfe dev;  // no light at all: infinite correction, code 255 and warning 26
    for (auto& w : dev.whiteLv) w = 0;
    for (auto& d : dev.darkMv) d = 0;
    AfeCodes c{{2, 2, 2}, -1, {0, 0, 0}, {160, 160, 160}};
    AfeSearch s(dev, kRv8199, c);
    ASSERT_FALSE(s.DecideAnalogGain(target));
    EXPECT_EQ(c.gain[0], 255);
    ASSERT_EQ(dev.warnings.size(), 1u);
    EXPECT_EQ(dev.warnings[0], kWarnGain);
  }
}
