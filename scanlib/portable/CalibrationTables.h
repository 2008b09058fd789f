// Per-model rows of the calibration: sensor geometry, lamp and mark exposures, front-end
// defaults, targets, exposure and profile-line tables, motion limits and read-out constants.
// Only the served model ("Yarrick", MC8872 sensor, RV8199 front end) is reachable; every model
// index answers with its rows.
#pragma once
#include <cstdint>

namespace caltab {

struct SensorGeometry {
  int blackStart, blackCount;
  int activeStartNormal, activeStartFast;
  int activeCount;
  int speedThreshold;
};

struct CalibrationRow {
  SensorGeometry sensor;          // readout mode 0
  float lampSampleExposureMs;     // luminance samples
  float refMarkExposureMs;
  uint8_t typeCode;               // bits 4-7 set: mark scanned at 300 dpi, else 400
  bool perChannelExposure;
  float channelTimes[3];
  float targets1[3];              // first target triple (× 256 gives the 16-bit level)
  float targets2[3];              // second target triple; 0 = none
  int8_t offsetSign;              // front-end defaults
  uint8_t clampCode;
  uint8_t gainCode;
  uint8_t lumenByte, maxLumenByte;  // 255: no lumen search
  float positionedStepPeriodMs;   // default step period of positioned moves
  float returnPeriodMs;           // MoveAtSpeed return speed, ms per step
  float maxProfileRate, maxScanRate;  // full steps per second
  uint8_t readoutMultiplier;
  float readoutClock[9];          // by timing index (negative film only)
  float reflectiveExposure[14];   // ms by resolution index
  uint8_t baseFactorIndex;
  int16_t negativePedestal[3];    // negative film, by channel (signed, × 256)
  float accessoryStripLengthMm;   // film unit (0 for the served accessory)
  float accessoryWindowWidthMm, accessoryFrameWidthMm;
  float positiveExposure[14], negativeExposure[14];
  float accessoryShutterGain;
  // Light-box row of the film unit (mm): strip offset, box scan length, strip length, edge-X and
  // edge-Y offsets; zero for the served accessory.
  float lightBoxRow[5];
  float accessoryTargets[3];
};

const CalibrationRow& CalibrationRowOf(uint8_t modelIndex);

// Profile line counts by resolution index.
int DarkProfileLines(int resolutionIndex);
int WhiteProfileLines(int resolutionIndex);

// Interface bandwidth in bytes per second by interface kind.
double InterfaceBandwidth(uint8_t kind);

}  // namespace caltab
