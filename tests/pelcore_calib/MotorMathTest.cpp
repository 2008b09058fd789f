#include <gtest/gtest.h>

#include <vector>

#include "MotorMath.h"

using namespace motor;

TEST(MotorMath, ServedGeometry) {
  EXPECT_EQ(MmToSteps(1200, 4), 189);
  EXPECT_EQ(MmToSteps(1200, 5), 236);
  EXPECT_EQ(MmToSteps(1200, 10), 472);
  const int32_t travel = FullTravelSteps(1200, 298.0f, 12.5f);
  EXPECT_EQ(travel, 15267);
  EXPECT_EQ(MotorStopTimeoutMs(travel, 800.0f), 19083u);
}

TEST(MotorMath, SpeedTables) {
  std::vector<float> t(kSpeedTableEntries);
  const MotorRow& row = ServedMotorRow();
  struct Case { int m; int32_t d; float top; bool accel; int count; float first, last; bool warn; };
  const Case cases[] = {
      {2, 15267, 2000, true, 167, 24, 4000, false},   // ramp to the top rate
      {2, 15267, 2000, false, 4, 4000, 4000, false},  // no ramp without the flag
      {2, 12, 2000, true, 4, 1600, 1600, false},      // too short: base rate, count 4 (half = 10)
      {1, 12, 2000, false, 4, 800, 800, false},       // half = 4 < 2b/a: base rate
      {2, 15267, 100000, true, 510, 24, 510 * 24, true},  // longest table reached: warning 27
      {2, 136, 2000, true, 134, 24, 134 * 24, false},  // ramp cut at half = 134
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    auto r = BuildSpeedTable(t.data(), c.m, c.d, c.top, c.accel, row);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.tableTooShort, c.warn);
    EXPECT_FLOAT_EQ(t[0], c.first);
    EXPECT_FLOAT_EQ(t[c.count - 1], c.last);
  }
  BuildSpeedTable(t.data(), 2, 15267, 2000, true, row);
  EXPECT_FLOAT_EQ(t[1], 48);
  EXPECT_FLOAT_EQ(t[2], 72);
  EXPECT_FLOAT_EQ(t[165], 166 * 24);
  EXPECT_FLOAT_EQ(t[167], 0);  // the rest cleared
}
