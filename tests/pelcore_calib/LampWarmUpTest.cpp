/*
 * Drives the lamp warm-up judge with made-up brightness means and checks when it stops and what
 * progress it reports. A judge is built from a fast flag, an index and settings, gets a baseline
 * first, and is then fed one mean per iteration together with the elapsed milliseconds. The limits
 * it works with, and the separate stable and steady checks, are tested as plain values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LampWarmUp.h"

using namespace lamp;

TEST(LampWarmUp, Thresholds) {
  WarmUpSettings none;
  struct Case { bool fast; int index; double d1, d2; uint32_t timeout; };
  const Case cases[] = {{true, 5, 0.5, 0.5, 50000}, {false, 0, 0.2, 1.5, 150000}, {false, 5, 0.2, 0.6, 150000},
                        {false, 13, 0.2, 0.2, 150000}};
  for (const auto& c : cases) {
    WarmUpJudge j(c.fast, c.index, none);
    EXPECT_DOUBLE_EQ(j.d1(), c.d1);
    EXPECT_DOUBLE_EQ(j.d2(), c.d2);
    EXPECT_EQ(j.timeoutMs(), c.timeout);
    EXPECT_DOUBLE_EQ(j.level(), 80);
  }
  // Non-zero settings replace D2, the level and the time-out; the zero-initialised ones above
  // leave the built-in values.
  WarmUpSettings s{0.9, 100, 1234};
  WarmUpJudge j(false, 5, s);
  EXPECT_DOUBLE_EQ(j.d2(), 0.9);
  EXPECT_DOUBLE_EQ(j.level(), 100);
  EXPECT_EQ(j.timeoutMs(), 1234u);
}

TEST(LampWarmUp, StopsWhenSettledOrAtTheTimeOut) {
  struct Case { std::vector<double> means; int stopAt; };  // baseline first, then one mean per iteration
  const Case cases[] = {
      {{200, 200.2}, 0},                // delta 0.1 % < D1 at once
      {{150, 180, 181.5, 182.0}, 2},    // 0.83 % < D2 0.6? no; 0.28 % < 0.6 from iteration 1 on
      {{60, 60, 60, 60}, -1},           // too dim: never settles
      {{100, 110, 121, 133.1}, -1},     // keeps rising 10 %
  };
  for (const auto& c : cases) {
    WarmUpJudge j(false, 5, WarmUpSettings{});
    j.SetBaseline(c.means[0]);
    int stopped = -1;
    // means[0] is the baseline, so means[r] belongs to iteration r - 1. In the second case 181.5
    // after 180 is a 0.83 % change, above 0.6, and 182 after 181.5 is 0.28 %, so it stops at
    // iteration 2.
    for (size_t r = 1; r < c.means.size(); ++r) {
      auto st = j.Feed(int(r - 1), c.means[r], 1000);
      if (st.stop) { stopped = int(r - 1); break; }
    }
    EXPECT_EQ(stopped, c.stopAt);
  }
  WarmUpJudge j(false, 5, WarmUpSettings{});
  j.SetBaseline(100);
  auto st = j.Feed(3, 110, 150000);  // unsettled, but the time-out has come
  EXPECT_TRUE(st.stop);
  EXPECT_NEAR(st.progress, 100 * (0.6 / 10.0), 1e-4);  // bright enough, scaled by D2 / delta
  j.SetBaseline(40);
  // The mean has not changed, yet the judge goes on, because 40 is below the level of 80.
  st = j.Feed(0, 40, 0);
  EXPECT_FLOAT_EQ(st.progress, 50.0f);  // 40 × 0.0125
  EXPECT_FALSE(st.stop);
  EXPECT_TRUE(IsStable(7.9) && !IsStable(8.0) && !IsStable(-5.0));
  EXPECT_TRUE(IsSteady(4.9) && !IsSteady(-5.1));
}
