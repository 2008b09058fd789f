/*
 * Checks the calibration statistics on small arrays whose results can be worked out by hand: means
 * of the N highest or lowest values, sorts, median, strided sums and partitions. Several routines
 * reorder the caller's array, so the tests copy the input where they need the original again, and
 * otherwise carry on with the reordered one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CalibrationStatistics.h"

using namespace calstat;

namespace {
// Scratch counters passed to every histogram call. The tests never clear them in between, so a
// result must not depend on what the previous call left there.
std::vector<uint32_t> g_hist(kHistogramSize);
}

TEST(Statistics, HistogramMeansDivideByNEvenWhenFewerValues) {
  struct Case { std::vector<uint16_t> v; uint32_t n; double highest, lowest; };
  // Duplicates count separately, so the three highest of the first array are 50, 50 and 40. The
  // row with 65535 and 0 covers both ends of the word range.
  const Case cases[] = {
      {{10, 50, 20, 50, 40}, 2, 50.0, 15.0},
      {{10, 50, 20, 50, 40}, 3, (50 + 50 + 40) / 3.0, (10 + 20 + 40) / 3.0},
      {{7, 9}, 4, 16 / 4.0, 16 / 4.0},           // window shorter than N
      {{65535, 0, 65535}, 1, 65535.0, 0.0},
      {{5, 6}, 0, 0.0, 0.0},                     // N = 0 guarded
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(MeanOfHighestWords(c.v.data(), uint32_t(c.v.size()), c.n, g_hist.data()), c.highest);
    EXPECT_DOUBLE_EQ(MeanOfLowestWords(c.v.data(), uint32_t(c.v.size()), c.n, g_hist.data()), c.lowest);
  }
}

TEST(Statistics, PartialSortsGatherExtremesSortedAndKeepAllValues) {
  std::vector<uint16_t> base{300, 5, 900, 42, 900, 17, 600, 1, 77, 250};
  struct Case { bool largest; uint16_t n; std::vector<uint16_t> front; };
  // An N of 0 is expected to act as 1 here and give the smallest value, unlike the histogram
  // means, which return 0. The empty front marks the row where N exceeds the count.
  const Case cases[] = {
      {true, 3, {900, 900, 600}}, {false, 3, {1, 5, 17}}, {true, 20, {}}, {false, 0, {1}},
  };
  for (const auto& c : cases) {
    auto v = base;
    double m = c.largest ? MeanOfLargestWords(v.data(), uint16_t(v.size()), c.n)
                         : MeanOfSmallestWords(v.data(), uint16_t(v.size()), c.n);
    auto front = c.front;
    if (front.empty()) {  // N above count: all values, sorted
      front = base;
      std::sort(front.begin(), front.end(), std::greater<>());
    }
    double expect = 0;
    for (auto x : front) expect += x;
    EXPECT_DOUBLE_EQ(m, expect / front.size());
    EXPECT_TRUE(std::equal(front.begin(), front.end(), v.begin()));
    auto a = base, b = v;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);  // reordered, nothing lost
  }
  std::vector<float> f{0.5f, 2.0f, 1.5f, 0.25f, 1.0f};
  EXPECT_DOUBLE_EQ(MeanOfSmallestFloats(f.data(), 5, 2), 0.375);
  // Runs on the array the previous call has already reordered; (2.0 + 1.5) / 2 only comes out if
  // no value was lost.
  EXPECT_DOUBLE_EQ(MeanOfLargestFloats(f.data(), 5, 2), 1.75);
}

TEST(Statistics, SortsAreStableAndMedianIsAtHalfCount) {
  // Stability shown through floats that compare equal but are distinguishable: +0 and -0.
  std::vector<float> f{1.0f, -0.0f, 2.0f, 0.0f, -1.0f};
  SortFloatsAscending(f.data(), 5);
  EXPECT_EQ(f[0], -1.0f);
  // The sign bit is tested because -0 and +0 compare equal, so EXPECT_EQ could not tell their
  // order.
  EXPECT_TRUE(std::signbit(f[1]) && !std::signbit(f[2]));  // -0 came first and stays first
  std::vector<uint16_t> w{4, 8, 1, 9, 3, 3};
  SortWordsAscending(w.data(), 6);
  EXPECT_EQ(w, (std::vector<uint16_t>{1, 3, 3, 4, 8, 9}));
  SortWordsDescending(w.data(), 6);
  EXPECT_EQ(w, (std::vector<uint16_t>{9, 8, 4, 3, 3, 1}));
  std::vector<uint16_t> m{5, 1, 9, 7};
  EXPECT_EQ(MedianWord(m.data(), 4), 5);  // descending 9 7 5 1, position 2
  EXPECT_EQ(MedianWord(m.data(), 0), 0);
}

TEST(Statistics, SumsMeansExtremesAndPartitions) {
  std::vector<uint16_t> v{10, 200, 30, 400, 50, 600};
  EXPECT_DOUBLE_EQ(SumWordsStrided(v.data(), 3, 2), 90.0);
  EXPECT_DOUBLE_EQ(MeanWordsStrided(v.data() + 1, 3, 2), 400.0);
  EXPECT_DOUBLE_EQ(MeanWords(v.data(), 6), 215.0);
  uint8_t bytes[] = {255, 255, 2};
  // The sum exceeds 255, so it must not be accumulated in a byte.
  EXPECT_DOUBLE_EQ(double(SumBytes(bytes, 3)), 512.0);
  EXPECT_EQ(MaxWord(v.data(), 6), 600);
  EXPECT_EQ(MinWord(v.data(), 6), 10);
  auto p = v;
  EXPECT_EQ(PartitionAtLeast(p.data(), 6, 200.0f), 3u);
  EXPECT_EQ((std::vector<uint16_t>(p.begin(), p.begin() + 3)), (std::vector<uint16_t>{200, 400, 600}));
  p = v;
  // The upper limit comes before the lower one and both are inclusive: 400 and 30 stay, 10 and 600
  // go, and the kept values hold their order.
  EXPECT_EQ(PartitionBetween(p.data(), 6, 400.0f, 30.0f), 4u);
  EXPECT_EQ((std::vector<uint16_t>(p.begin(), p.begin() + 4)), (std::vector<uint16_t>{200, 30, 400, 50}));
}
