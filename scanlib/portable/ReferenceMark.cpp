/*
 * Finds a dark-to-bright edge in 8-bit grey lines, across the lines or down them. Both searches
 * reduce the image to one-dimensional sequences and pass them to BestRise, which compares
 * neighbouring five-sample means. The horizontal search takes a median over several lines, while
 * the vertical one averages pixels first and searches once.
 */
#include "ReferenceMark.h"

#include <cstddef>
#include <vector>

#include "CalibrationStatistics.h"

namespace refmark {
namespace {

// Best rise of a sequence: largest s[j] - s[j-5] for 5 <= j <= n - 5, first on ties.
Edge BestRise(const std::vector<int>& x) {
  const int n = static_cast<int>(x.size());
  Edge e{0, 0, false};
  // Two adjacent windows of five need ten samples; with exactly ten, only j = 5 is tried.
  if (n < 10) return e;
  std::vector<int> s(n - 4);
  for (int j = 0; j + 4 < n; ++j) s[j] = (x[j] + x[j + 1] + x[j + 2] + x[j + 3] + x[j + 4] + 2) / 5;  // rounded mean
  bool first = true;
  for (int j = 5; j <= n - 5; ++j) {
    const int rise = s[j] - s[j - 5];
    // A step from 0 to 100 at sample 20 gives rises of 80, 100 and 80 at j = 19, 20 and 21, so
    // position 20 wins. The first flag lets even a negative rise replace the initial zero.
    if (first || rise > e.rise) {
      e.rise = rise;
      e.position = j;
      first = false;
    }
  }
  e.found = e.rise >= kMinRise;
  return e;
}

}  // namespace

Edge FindHorizontalEdge(const uint8_t* lines, int pixels, int lineCount, int k) {
  if (k > lineCount - 1) k = lineCount - 1;
  if (k <= 0 || pixels < 10) return {0, 0, false};
  std::vector<uint16_t> positions;
  std::vector<int> row(pixels);
  Edge last{};
  for (int l = 1; l <= k; ++l) {
    const uint8_t* line = lines + static_cast<size_t>(l) * pixels;
    for (int x = 0; x < pixels; ++x) row[x] = line[x];
    last = BestRise(row);
    positions.push_back(static_cast<uint16_t>(last.position));
  }
  Edge r{calstat::MedianWord(positions.data(), static_cast<uint16_t>(positions.size())), last.rise, last.found};
  return r;
}

Edge FindVerticalEdge(const uint8_t* lines, int pixels, int lineCount, int edgeX) {
  if (edgeX < kMinEdgeX || edgeX - 2 >= pixels) return {0, 0, false};
  // At the smallest edge X, 8, this is 1 and pixel 6 alone is used, so the division below never
  // sees zero.
  const int count = edgeX - 7;  // pixels 6 .. edgeX - 2
  std::vector<int> column(lineCount);
  for (int l = 0; l < lineCount; ++l) {
    const uint8_t* line = lines + static_cast<size_t>(l) * pixels;
    int sum = 0;
    for (int x = 6; x <= edgeX - 2; ++x) sum += line[x];
    column[l] = (2 * sum + count) / (2 * count);  // rounded mean
  }
  return BestRise(column);
}

}  // namespace refmark
