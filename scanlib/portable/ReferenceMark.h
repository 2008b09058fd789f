// Edge search on the 8-bit grey lines of the reference-mark (or light-box) scan. Moving means are
// leading: s[j] is the rounded mean of x[j..j+4], so the rise s[j] - s[j-5] compares the five
// samples from j on with the five before j, and the edge found is the first bright sample.
#pragma once
#include <cstdint>

namespace refmark {

constexpr int kMinRise = 20;
constexpr int kMinEdgeX = 8;  // the vertical search averages pixels 6 .. edge X - 2

struct Edge {
  int position;
  int rise;
  bool found;  // rise of at least kMinRise (and, vertically, a usable edge X)
};

// Horizontal edge: the median of the best positions (5 <= j <= P - 5) of lines 1..k; `found` is
// judged on the rise of the last line examined.
Edge FindHorizontalEdge(const uint8_t* lines, int pixels, int lineCount, int k);

// Vertical edge: per line the rounded mean of pixels 6 .. edgeX - 2, then the same rise search
// down the column.
Edge FindVerticalEdge(const uint8_t* lines, int pixels, int lineCount, int edgeX);

}  // namespace refmark
