// Carriage geometry and acceleration tables: distances in motor full steps, the full travel, the
// motor-stop time-out and the speed table handed to the module with a motion profile.
#pragma once
#include <cstdint>

namespace motor {

constexpr int kSpeedTableEntries = 1024;

// The motor row of a model.
struct MotorRow {
  float baseRate;       // slowest step rate (steps per second): time-outs and short moves
  float returnRate;     // return step rate
  float accel[3];       // acceleration per table entry for step modes 1, 2 and 4
  int longestTable;     // longest speed table
};

// The served model's row: 800, 4500, 9/12/10, 510 entries.
const MotorRow& ServedMotorRow();

// round(resolution × mm ÷ 25.4)
int32_t MmToSteps(uint32_t resolution, double mm);

// round(res × length in inches rounded to 0.01) + round(res × edge y ÷ 25.4) + round(res ÷ 2).
int32_t FullTravelSteps(uint32_t resolution, float fullLengthMm, float edgeYmm);

// truncate(full travel × 1000 ÷ base step rate) milliseconds.
uint32_t MotorStopTimeoutMs(int32_t fullTravel, float baseRate);

struct SpeedTableResult {
  int count;            // entries used (min(count, half))
  bool tableTooShort;   // the longest table filled before the top rate: warning 27
};

// Fills `table` (kSpeedTableEntries floats) for step mode m, distance d (full steps), top rate v.
SpeedTableResult BuildSpeedTable(float* table, int stepMode, int32_t distance, float topRate,
                                 bool accelerate, const MotorRow& row);

}  // namespace motor
