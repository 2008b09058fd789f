/*
 * Computes where a scan window starts, in optical pixels across and motor steps down. Sensor rows
 * supply the stagger and colour gap in optical lines, which are scaled by motor over optical
 * resolution. VerticalStart combines the results of StaggerSteps and ColourGapSteps, and
 * HorizontalStart adds the pixel shift. The functions keep no state and can be called in any
 * order.
 */
#include "ScanStart.h"

namespace scanstart {
namespace {
constexpr int kSensors = 3;
// The served sensor (MC8872) and its siblings share one row.
constexpr SensorRow kSensorRows[kSensors] = {
    {2, 2, {24, 0}, 4, 0, 0, 0, 0},
    {2, 2, {24, 0}, 4, 0, 0, 0, 0},
    {2, 2, {24, 0}, 4, 0, 0, 0, 0},
};
// Per sensor and sensor mode two values whose difference is the stagger pixel shift.
constexpr uint16_t kShiftRows[kSensors][2][2] = {
    {{66, 66}, {66, 66}},
    {{66, 66}, {66, 66}},
    {{66, 66}, {66, 66}},
};
// Indexed by resolution slot, not by dpi: slot 5 (300 dpi) gives 4 and slot 7 (600 dpi) gives 2.
constexpr uint8_t kServedFactors[14] = {4, 4, 4, 4, 4, 4, 2, 2, 1, 1, 1, 1, 1, 1};

// Halves go away from zero; negatives are mirrored because the cast truncates toward zero.
inline int32_t Round(double x) { return x < 0 ? -int32_t(-x + 0.5) : int32_t(x + 0.5); }
}  // namespace

// An unknown sensor falls back to row 0, so the reference is valid for any index.
const SensorRow& SensorRowOf(uint8_t sensorIndex) { return kSensorRows[sensorIndex < kSensors ? sensorIndex : 0]; }

int StaggerPixelShift(uint8_t sensorIndex, uint8_t sensorMode) {
    const uint16_t* r = kShiftRows[sensorIndex < kSensors ? sensorIndex : 0][sensorMode ? 1 : 0];
    return int(r[1]) - int(r[0]);
}

uint8_t ModelFactor(uint8_t, uint8_t resolutionIndex) { return kServedFactors[resolutionIndex < 14 ? resolutionIndex : 0]; }

bool StaggerShows(uint8_t sensorClass, uint8_t s0, uint16_t opticalDpi, uint16_t xDpi) {
    // With s0 = 2 and 1200 optical dpi, 1200 dpi shows the stagger (2 > 1), but 600 does not (2 >
    // 2 fails).
    return sensorClass == 0 && xDpi != 0 && float(s0) > float(opticalDpi) / float(xDpi);
}

uint32_t HorizontalStart(const StartInput& in, uint32_t left, uint32_t sourceStartPixel) {
    const SensorRow& s = SensorRowOf(in.sensorIndex);
    const bool f = in.sensorClass != 0 || in.pixelRatio >= s.staggerRatio;
    // Summed in 64 bits so that a negative shift can be clamped below instead of wrapping around.
    int64_t x = int64_t(left) + sourceStartPixel + (f ? StaggerPixelShift(in.sensorIndex, in.sensorMode) : 0);
    if (x < 0) x = 0;
    return uint32_t(x) & ~1u;
}

int32_t ColourGapSteps(const StartInput& in) {
    if (!in.colour || in.opticalDpi == 0) return 0;
    const double k = double(in.motorDpi) / double(in.opticalDpi);
    return Round(SensorRowOf(in.sensorIndex).colourGap[in.sensorMode ? 1 : 0] * k);
}

int32_t StaggerSteps(const StartInput& in) {
    const SensorRow& s = SensorRowOf(in.sensorIndex);
    if (in.opticalDpi == 0 || !StaggerShows(in.sensorClass, s.staggerRatio, in.opticalDpi, in.xDpi)) return 0;
    return Round(s.staggerLines * (double(in.motorDpi) / double(in.opticalDpi)));
}

uint32_t VerticalStart(const StartInput& in, uint32_t top, int32_t base) {
    // At 1200 dpi throughout, colour mode 0 and top 100 with base 0 give 100 + 4 - 24 = 80. A top
    // of 10 would give -10 and is raised to 0.
    const int64_t y = int64_t(top) + base + StaggerSteps(in) - ColourGapSteps(in);
    return y < 0 ? 0u : uint32_t(y);
}

}  // namespace scanstart
