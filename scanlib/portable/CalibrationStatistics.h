// Statistics routines used by the calibration measurements (the utility object's sums, means,
// sorts, partial sorts, histogram means and partitions). Values are never changed except by the
// sorting, partial-sort and partition routines.
#pragma once
#include <cstdint>

namespace calstat {

constexpr uint32_t kHistogramSize = 65536;  // counters of the histogram scratch

long double SumBytes(const uint8_t* v, uint32_t count);
double SumWords(const uint16_t* v, uint32_t count);
double SumFloats(const float* v, uint32_t count);
double SumDoubles(const double* v, uint32_t count);
double SumWordsStrided(const uint16_t* v, uint32_t count, uint32_t step);

double MeanBytes(const uint8_t* v, uint32_t count);
double MeanWords(const uint16_t* v, uint32_t count);
double MeanFloats(const float* v, uint32_t count);
double MeanDoubles(const double* v, uint32_t count);
double MeanWordsStrided(const uint16_t* v, uint32_t count, uint32_t step);

// Stable binary-insertion sorts (equal values keep their order).
void SortWordsDescending(uint16_t* v, uint16_t count);
void SortWordsAscending(uint16_t* v, uint16_t count);
void SortFloatsDescending(float* v, uint16_t count);
void SortFloatsAscending(float* v, uint16_t count);

uint16_t MaxWord(const uint16_t* v, uint32_t count);
uint16_t MinWord(const uint16_t* v, uint32_t count);
float MaxFloat(const float* v, uint32_t count);
float MinFloat(const float* v, uint32_t count);

// Sorts descending in place and returns the value at position count / 2 (0 for no values).
uint16_t MedianWord(uint16_t* v, uint16_t count);

// Histogram means over `scratch` (kHistogramSize counters, cleared here): the sum of the n largest
// (smallest) values divided by n; with fewer than n values all are summed and still divided by n.
// n = 0 gives 0.
double MeanOfHighestWords(const uint16_t* v, uint32_t count, uint32_t n, uint32_t* scratch);
double MeanOfLowestWords(const uint16_t* v, uint32_t count, uint32_t n, uint32_t* scratch);

// Partial binary-insertion sorts: gather the n largest (smallest) values sorted at the front and
// return their mean. n above count uses count; n = 0 counts as 1; no values give 0.
double MeanOfLargestWords(uint16_t* v, uint16_t count, uint16_t n);
double MeanOfSmallestWords(uint16_t* v, uint16_t count, uint16_t n);
double MeanOfLargestFloats(float* v, uint16_t count, uint16_t n);
double MeanOfSmallestFloats(float* v, uint16_t count, uint16_t n);

// Move the values >= threshold (low <= value <= high) to the front by swapping, in order of
// appearance; returns how many.
uint32_t PartitionAtLeast(uint16_t* v, uint32_t count, float threshold);
uint32_t PartitionBetween(uint16_t* v, uint32_t count, float high, float low);

}  // namespace calstat
