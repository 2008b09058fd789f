/*
 * Converts glass distances to motor steps, derives the full travel and its time-out, and builds
 * the speed table for a move. BuildSpeedTable writes either four equal entries or a linear ramp up
 * to the top rate, depending on the distance. The caller supplies the motor row and the table
 * buffer.
 */
#include "MotorMath.h"

#include <cstring>

namespace motor {

const MotorRow& ServedMotorRow() {
  static const MotorRow row{800.0f, 4500.0f, {9.0f, 12.0f, 10.0f}, 510};
  return row;
}

int32_t MmToSteps(uint32_t resolution, double mm) {
  double v = resolution * mm / 25.4;
  // The cast truncates, so half a step is added away from zero first; 12.5 mm at 1200 gives 590.55
  // and becomes 591.
  return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

int32_t FullTravelSteps(uint32_t resolution, float fullLengthMm, float edgeYmm) {
  // The length is rounded to hundredths of an inch before scaling: 298 mm becomes 11.73 in, or
  // 14076 steps at 1200. With a 12.5 mm edge the total is 14076 + 591 + 600 = 15267.
  double inches = static_cast<int32_t>(fullLengthMm / 25.4 * 100 + 0.5) * 0.01;
  return static_cast<int32_t>(resolution * inches + 0.5) + MmToSteps(resolution, edgeYmm) +
         static_cast<int32_t>(resolution / 2.0 + 0.5);
}

uint32_t MotorStopTimeoutMs(int32_t fullTravel, float baseRate) {
  if (baseRate <= 0) return 0;
  return static_cast<uint32_t>(fullTravel * 1000.0 / baseRate);
}

SpeedTableResult BuildSpeedTable(float* table, int stepMode, int32_t distance, float topRate,
                                 bool accelerate, const MotorRow& row) {
  const int m = stepMode;
  const int32_t half = (m * distance - 4) / 2;
  const float a = row.accel[m == 1 ? 0 : m == 4 ? 2 : 1];
  const float b = row.baseRate;
  bool ramp = accelerate;
  // With the served row in mode 1 (base 800, acceleration 9), a half below 178 entries takes the
  // flat table at the base rate, whatever top rate was asked for.
  if (2 * b > half * a) {  // too short to accelerate
    topRate = b;
    ramp = false;
  }
  // Clears all kSpeedTableEntries floats, so the buffer must have that size even when few entries
  // are used.
  std::memset(table, 0, kSpeedTableEntries * sizeof(float));
  SpeedTableResult r{0, false};
  if (!ramp) {
    for (int i = 0; i < 4; ++i) table[i] = m * topRate;
    r.count = 4;
  } else {
    const float top = m * topRate;
    const float step = m * a;
    int longest = row.longestTable < kSpeedTableEntries ? row.longestTable : kSpeedTableEntries;
    int count = 0;
    bool reached = false;
    float value = 0;
    for (int i = 0; i < longest; ++i) {
      value = (i < 4) ? (i + 1) * step : value + step;
      if (value >= top) value = top;
      table[i] = value;
      count = i + 1;
      if (value >= top) { reached = true; break; }
    }
    // Judged before the cut to half below, so a short distance alone does not raise it.
    if (!reached) r.tableTooShort = true;
    r.count = count;
  }
  // The count never exceeds half the move, and a negative half gives 0; entries past the count
  // stay in the table.
  if (r.count > half) r.count = half < 0 ? 0 : half;
  return r;
}

}  // namespace motor
