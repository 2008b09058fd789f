/*
 * Computes sums, means, extremes, medians and partitions over plain arrays that the caller owns.
 * Two routes lead to the mean of the n largest or smallest values: a 65536-counter histogram,
 * which leaves the input untouched but needs scratch memory, and a partial insertion sort, which
 * reorders the input instead. The sorts and partial sorts share two templates, with std::greater
 * or std::less choosing the direction. No state is kept between calls, so a histogram scratch
 * array can be reused at once.
 */
#include "CalibrationStatistics.h"

#include <cstring>
#include <functional>

namespace calstat {
namespace {

// Accumulates in double whatever the element type, so 16-bit words don't overflow and floats don't
// lose small addends to a float total.
template <class T>
double SumOf(const T* v, uint32_t count) {
  double s = 0;
  for (uint32_t i = 0; i < count; ++i) s += v[i];
  return s;
}

// Stable binary insertion of v[from..count) into the sorted prefix; `before(a, b)` is the order.
template <class T, class Before>
void InsertionSort(T* v, uint32_t count, Before before) {
  // v[0..i) is sorted at the start of a pass. A tie sends the search right, which puts x behind
  // its equals and keeps the sort stable.
  for (uint32_t i = 1; i < count; ++i) {
    T x = v[i];
    uint32_t lo = 0, hi = i;
    while (lo < hi) {  // first position whose value x goes before (after all equal ones)
      uint32_t mid = (lo + hi) / 2;
      if (before(x, v[mid])) hi = mid; else lo = mid + 1;
    }
    if (lo != i) {
      // Source and destination overlap by all but one element, so this has to be memmove and not
      // memcpy.
      std::memmove(v + lo + 1, v + lo, (i - lo) * sizeof(T));
      v[lo] = x;
    }
  }
}

// Gathers the n values that come first in `before` order at the front, sorted; returns their mean.
template <class T, class Before>
double MeanOfFirst(T* v, uint32_t count, uint32_t n, Before before) {
  // The order of these guards matters: an empty array leaves first, so n ends up between 1 and
  // count and v[n - 1] below exists.
  if (count == 0) return 0;
  if (n == 0) n = 1;
  if (n > count) n = count;
  InsertionSort(v, n, before);
  // The first n slots hold the best values so far, with the weakest at v[n - 1]. Ascending with n
  // = 2, {5, 3, 4} is first sorted to {3, 5}; then 4 goes before 5, giving {3, 4} and a mean of
  // 3.5.
  for (uint32_t i = n; i < count; ++i) {
    T x = v[i];
    if (!before(x, v[n - 1])) continue;
    // x is already known to go before v[n - 1], so the search can stop at n - 1 and the insert
    // stays inside the front part.
    uint32_t lo = 0, hi = n - 1;
    while (lo < hi) {
      uint32_t mid = (lo + hi) / 2;
      if (before(x, v[mid])) hi = mid; else lo = mid + 1;
    }
    T out = v[n - 1];
    std::memmove(v + lo + 1, v + lo, (n - 1 - lo) * sizeof(T));
    v[lo] = x;
    // The displaced value takes the slot x came from, so the array keeps the same set of values.
    v[i] = out;
  }
  return SumOf(v, n) / n;
}

// A 16-bit value can't index past the 65536 counters, so h needs exactly kHistogramSize entries.
void FillHistogram(const uint16_t* v, uint32_t count, uint32_t* h) {
  std::memset(h, 0, kHistogramSize * sizeof(uint32_t));
  for (uint32_t i = 0; i < count; ++i) ++h[v[i]];
}

}  // namespace

long double SumBytes(const uint8_t* v, uint32_t count) {
  long double s = 0;
  for (uint32_t i = 0; i < count; ++i) s += v[i];
  return s;
}
double SumWords(const uint16_t* v, uint32_t count) { return SumOf(v, count); }
double SumFloats(const float* v, uint32_t count) { return SumOf(v, count); }
double SumDoubles(const double* v, uint32_t count) { return SumOf(v, count); }
double SumWordsStrided(const uint16_t* v, uint32_t count, uint32_t step) {
  double s = 0;
  // The index is widened before multiplying because i * step could wrap in 32 bits. step counts
  // elements, not bytes.
  for (uint32_t i = 0; i < count; ++i) s += v[static_cast<uint64_t>(i) * step];
  return s;
}

// The plain means need a count above 0; there is no guard as in MeanOfFirst, and 0.0 / 0 gives
// NaN.
double MeanBytes(const uint8_t* v, uint32_t count) { return static_cast<double>(SumBytes(v, count) / count); }
double MeanWords(const uint16_t* v, uint32_t count) { return SumWords(v, count) / count; }
double MeanFloats(const float* v, uint32_t count) { return SumFloats(v, count) / count; }
double MeanDoubles(const double* v, uint32_t count) { return SumDoubles(v, count) / count; }
double MeanWordsStrided(const uint16_t* v, uint32_t count, uint32_t step) {
  return SumWordsStrided(v, count, step) / count;
}

void SortWordsDescending(uint16_t* v, uint16_t count) { InsertionSort(v, count, std::greater<uint16_t>()); }
void SortWordsAscending(uint16_t* v, uint16_t count) { InsertionSort(v, count, std::less<uint16_t>()); }
void SortFloatsDescending(float* v, uint16_t count) { InsertionSort(v, count, std::greater<float>()); }
void SortFloatsAscending(float* v, uint16_t count) { InsertionSort(v, count, std::less<float>()); }

uint16_t MaxWord(const uint16_t* v, uint32_t count) {
  uint16_t m = 0;
  for (uint32_t i = 0; i < count; ++i) if (v[i] > m) m = v[i];
  return m;
}
uint16_t MinWord(const uint16_t* v, uint32_t count) {
  uint16_t m = 0xFFFF;
  for (uint32_t i = 0; i < count; ++i) if (v[i] < m) m = v[i];
  // Without this test an empty array would report the starting value 0xFFFF.
  return count ? m : 0;
}
float MaxFloat(const float* v, uint32_t count) {
  // Starting from the first element rather than 0 gives the right maximum when the values are all
  // negative.
  float m = count ? v[0] : 0.0f;
  for (uint32_t i = 1; i < count; ++i) if (v[i] > m) m = v[i];
  return m;
}
float MinFloat(const float* v, uint32_t count) {
  float m = count ? v[0] : 0.0f;
  for (uint32_t i = 1; i < count; ++i) if (v[i] < m) m = v[i];
  return m;
}

uint16_t MedianWord(uint16_t* v, uint16_t count) {
  if (count == 0) return 0;
  SortWordsDescending(v, count);
  // For an even count this is the lower of the two middle values: {9, 7, 4, 1} gives v[2] = 4.
  return v[count / 2];
}

double MeanOfHighestWords(const uint16_t* v, uint32_t count, uint32_t n, uint32_t* scratch) {
  if (n == 0) return 0;
  FillHistogram(v, count, scratch);
  double sum = 0;
  uint32_t left = n;
  // x is signed so that the loop can end below 0. For {10, 20, 20} and n = 3 it takes two 20s and
  // one 10, giving 50 / 3.
  for (int32_t x = 65535; x >= 0 && left; --x) {
    uint32_t take = scratch[x] < left ? scratch[x] : left;
    sum += static_cast<double>(take) * x;
    left -= take;
  }
  return sum / n;
}

double MeanOfLowestWords(const uint16_t* v, uint32_t count, uint32_t n, uint32_t* scratch) {
  if (n == 0) return 0;
  FillHistogram(v, count, scratch);
  double sum = 0;
  uint32_t left = n;
  for (uint32_t x = 0; x < kHistogramSize && left; ++x) {
    uint32_t take = scratch[x] < left ? scratch[x] : left;
    sum += static_cast<double>(take) * x;
    left -= take;
  }
  return sum / n;
}

double MeanOfLargestWords(uint16_t* v, uint16_t count, uint16_t n) { return MeanOfFirst(v, count, n, std::greater<uint16_t>()); }
double MeanOfSmallestWords(uint16_t* v, uint16_t count, uint16_t n) { return MeanOfFirst(v, count, n, std::less<uint16_t>()); }
double MeanOfLargestFloats(float* v, uint16_t count, uint16_t n) { return MeanOfFirst(v, count, n, std::greater<float>()); }
double MeanOfSmallestFloats(float* v, uint16_t count, uint16_t n) { return MeanOfFirst(v, count, n, std::less<float>()); }

uint32_t PartitionAtLeast(uint16_t* v, uint32_t count, float threshold) {
  uint32_t k = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (v[i] >= threshold) {
      // k never passes i, so the swap only moves a rejected value back. Accepted values keep their
      // order but rejected ones may not: {1, 2, 9} with threshold 9 becomes {9, 2, 1}.
      uint16_t t = v[k]; v[k] = v[i]; v[i] = t;
      ++k;
    }
  }
  return k;
}

uint32_t PartitionBetween(uint16_t* v, uint32_t count, float high, float low) {
  uint32_t k = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (v[i] >= low && v[i] <= high) {
      uint16_t t = v[k]; v[k] = v[i]; v[i] = t;
      ++k;
    }
  }
  return k;
}

}  // namespace calstat
