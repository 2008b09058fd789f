// Motor acceleration tables of the TL842: step rates become chip words (pixel clocks per step,
// scaled by the step type and the step multiplier), and the tables are lengthened by repeating
// their last word. Window-free.
#pragma once
#include <stdint.h>

#include <vector>

namespace motortable {

// Position of the highest set bit (0 for 0 and 1).
uint32_t Log2(uint32_t v);

// One word: round(1 / rate / pixelPeriod) >> (log2(stepType) + log2(multiplier)), at most 65535.
uint16_t Word(float rate, float pixelPeriod, uint32_t stepType, uint32_t multiplier);

struct Table {
    std::vector<uint16_t> words;
    uint32_t sum = 0;
    uint32_t Count() const { return uint32_t(words.size()); }
};

// length = max(count, minimum) rounded up to a multiple of rounding (a power of 2); the first
// count rates give words, the rest repeat the last word.
Table Build(const float* rates, uint32_t count, uint32_t stepType, uint32_t multiplier, uint32_t rounding,
            uint32_t minimum, float pixelPeriod);
// Up to 252 rates as they are; more are thinned to 252.
Table BuildScaled(const float* rates, uint32_t count, uint32_t stepType, uint32_t multiplier, float pixelPeriod);

// Copies an acceleration curve up to the given rate and appends the rate; returns the count.
uint32_t CopyCurve(float* destination, uint32_t capacity, float rate, const float* values, uint32_t valueCount);

// Larger of the multiplier that stretches the line time past the longest line and the one that
// lifts a slow rate to the lowest step rate (at most 32 and 16).
uint32_t StepMultiplier(float lineTimeSeconds, float rate, float longestLineTime, float lowestStepRate);

}  // namespace motortable
