/*
 * Converts step rates in steps per second into 16-bit step periods counted in pixel clocks.
 * CopyCurve cuts an acceleration curve off at a target rate, StepMultiplier picks a power of two
 * for lines or steps too slow for 16 bits, and Build and BuildScaled run rates through Word to
 * fill a table and its sum.
 */
#include "MotorTable.h"

#include <algorithm>

namespace motortable {

// Rounds down, and gives 0 for both 0 and 1, so neither causes a shift in Word.
uint32_t Log2(uint32_t v) {
    uint32_t n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

uint16_t Word(float rate, float pixelPeriod, uint32_t stepType, uint32_t multiplier) {
    // Written as negated comparisons so that NaN, zero and negative inputs all yield the slowest
    // period.
    if (!(rate > 0.0f) || !(pixelPeriod > 0.0f)) return 65535;
    const double clocks = double(1.0f / rate / pixelPeriod) + 0.5;
    uint64_t w = clocks >= 4294967295.0 ? 0xFFFFFFFFull : uint64_t(clocks);
    // At 1000 steps per second and a 400 ns pixel there are 2500 clocks; step type 2 with
    // multiplier 1 shifts once, giving 1250.
    w >>= Log2(stepType) + Log2(multiplier);
    return uint16_t(std::min<uint64_t>(w, 65535));
}

Table Build(const float* rates, uint32_t count, uint32_t stepType, uint32_t multiplier, uint32_t rounding,
            uint32_t minimum, float pixelPeriod) {
    Table t;
    if (rounding == 0) rounding = 1;
    uint32_t length = std::max(count, minimum);
    // Rounds up to a whole multiple: 10 entries with a rounding of 4 become 12.
    length = (length + rounding - 1) / rounding * rounding;
    t.words.resize(length);
    uint16_t last = 0;
    for (uint32_t i = 0; i < length; ++i) {
        // Past the last rate the final word repeats, so padding holds the end speed, and it counts
        // towards the sum.
        if (i < count) last = Word(rates[i], pixelPeriod, stepType, multiplier);
        t.words[i] = last;
        t.sum += last;
    }
    return t;
}

Table BuildScaled(const float* rates, uint32_t count, uint32_t stepType, uint32_t multiplier, float pixelPeriod) {
    constexpr uint32_t kMax = 252;
    if (count <= kMax) return Build(rates, count, stepType, multiplier, 1, 0, pixelPeriod);
    std::vector<float> kept;
    kept.reserve(kMax);
    // Thins the curve evenly: 504 rates give a step of 0.5, so every second rate is kept, starting
    // with the first.
    const float step = float(kMax) / float(count);
    float running = 1.0f;
    for (uint32_t i = 0; i < count && kept.size() < kMax; ++i) {
        if (running >= 1.0f) {
            kept.push_back(rates[i]);
            running -= 1.0f;
        }
        running += step;
    }
    while (kept.size() < kMax) kept.push_back(rates[count - 1]);
    return Build(kept.data(), kMax, stepType, multiplier, 1, 0, pixelPeriod);
}

uint32_t CopyCurve(float* destination, uint32_t capacity, float rate, const float* values, uint32_t valueCount) {
    if (valueCount == 0 || capacity < 2) {
        if (capacity > 0) destination[0] = rate;
        return capacity > 0 ? 1 : 0;
    }
    int32_t n = int32_t(valueCount) - 1;
    while (n >= 1 && !(rate > values[n])) --n;
    // Leaves one place for the target rate, which always ends the curve. Values 100, 200, 300 with
    // rate 250 become 100, 200, 250.
    if (uint32_t(n) + 2 > capacity) n = int32_t(capacity) - 2;  // the curve buffers hold 510 values
    for (int32_t i = 0; i <= n; ++i) destination[i] = values[i];
    destination[n + 1] = rate;
    return uint32_t(n) + 2;
}

// With a longest line of 26.2 ms, a 60 ms line passes 26.2 and 52.4 and stops at multiplier 4. The
// larger of the line and step-rate results wins, so both limits are considered.
uint32_t StepMultiplier(float lineTimeSeconds, float rate, float longestLineTime, float lowestStepRate) {
    uint32_t m1 = 1;
    while (m1 < 32 && float(m1) * longestLineTime <= lineTimeSeconds) m1 *= 2;
    uint32_t m2 = 1;
    while (m2 < 16 && rate < lowestStepRate && float(m2) * rate <= lowestStepRate) m2 *= 2;
    return std::max(m1, m2);
}

}  // namespace motortable
