// Timing values of a scan and of the profile passes: per-channel time sets, line period, base
// exposure, dummy lines and step rates.
#pragma once
#include <cstdint>

namespace timing {

struct ScanTimingInput {
  // time set A
  bool perChannelExposure = false;
  bool reflective = true;
  float modelChannelTimes[3] = {0, 0, 0};
  // negative film (time set B and the line period)
  bool negativeFilm = false;
  float filmShutterGain[3] = {0, 0, 0};  // settings; 0 = the accessory's default
  float accessoryShutterGain = 0;
  float negativeExposure = 0;            // the accessory's negative-film exposure at the resolution
  int activeStart = 0, activeCount = 0, ratio = 1;
  int multiplier = 0;                    // per-model read-out multiplier
  float clockValue = 0;                  // per-model clock for the timing index
  // base exposure
  bool openExposure = false;
  float exposureSetting = 0;             // ExposureTime_%04i_dpi of the resolution index
  bool transparency = false;
  float filmExposure = 0;                // the accessory's positive or negative film exposure
  float reflectiveExposure = 0;          // the model's reflective exposure
  int sensorClass = 0;
  bool colour = true;
  // dummy lines and step rates
  double bytesPerScanLine = 0;
  double bandwidth = 7372800;
  int fstep = 1200;
  int yDpi = 300;
  float maxScanRate = 4500;
  bool dummyLineDefault = true;
  int dummyScanCycles = 0;
  int profilePixels = 0;
  int channels = 3;
  int profileYdpi = 0;
  float maxProfileRate = 800;
};

struct ScanTiming {
  float timesA[3] = {0, 0, 0};
  float timesB[3] = {0, 0, 0};
  float linePeriod = 0;     // T, ms
  float baseExposure = 0;   // E, ms
  bool fastMotion = false;
  uint8_t scanDummyLines = 0;
  uint16_t scanStepRate = 0;
  uint8_t profileDummyLines = 0;
  uint16_t profileStepRate = 0;
  bool valid = false;       // false when the line period or exposure is 0 (no exposure for the resolution)
};

ScanTiming ComputeScanTiming(const ScanTimingInput& in);

// Reflective exposure of the served model by resolution index (ms).
float ServedReflectiveExposure(int resolutionIndex);

}  // namespace timing
