/*
 * Checks the two edge finders on a synthetic image whose dark corner rectangle fixes the expected
 * answer. The column found by the horizontal search is handed to the vertical one, which needs
 * enough pixels to average, so the two run in that order. Flat, faint, too narrow and one-line
 * images must come back as not found.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ReferenceMark.h"

using namespace refmark;

namespace {
// A dark rectangle (x < ex, line < ey) on white, 300 pixels, 106 lines.
std::vector<uint8_t> MarkImage(int ex, int ey, uint8_t dark = 8, uint8_t white = 200) {
  std::vector<uint8_t> img(300 * 106, white);
  for (int l = 0; l < 106; ++l)
    for (int x = 0; x < 300; ++x)
      if (x < ex && l < ey) img[size_t(l) * 300 + x] = dark;
  return img;
}
}  // namespace

TEST(ReferenceMark, EdgesAreTheFirstBrightSamples) {
  struct Case { int ex, ey; };
  const Case cases[] = {{53, 65}, {20, 30}, {250, 90}};
  for (const auto& c : cases) {
    auto img = MarkImage(c.ex, c.ey);
    Edge h = FindHorizontalEdge(img.data(), 300, 106, 12);
    ASSERT_TRUE(h.found);
    // The rectangle covers columns 0 to ex - 1, so index ex is the first bright column.
    EXPECT_EQ(h.position, c.ex);
    Edge v = FindVerticalEdge(img.data(), 300, 106, h.position);
    ASSERT_TRUE(v.found);
    EXPECT_EQ(v.position, c.ey);
  }
}

TEST(ReferenceMark, WeakOrMissingEdgesAreNotFound) {
  auto flat = MarkImage(0, 0);
  EXPECT_FALSE(FindHorizontalEdge(flat.data(), 300, 106, 12).found);
  auto faint = MarkImage(53, 65, 190, 200);  // rise of 10 levels
  EXPECT_FALSE(FindHorizontalEdge(faint.data(), 300, 106, 12).found);
  auto img = MarkImage(53, 65);
  for (int x : {5, 6, 7}) EXPECT_FALSE(FindVerticalEdge(img.data(), 300, 106, x).found) << x;  // no pixels to average
  EXPECT_FALSE(FindHorizontalEdge(img.data(), 300, 1, 12).found);  // no line after line 0
}
