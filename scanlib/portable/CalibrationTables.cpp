/*
 * Serves fixed calibration constants from one row built in code and a few small lookup tables,
 * with fallbacks in place of errors for unknown indexes.
 */
#include "CalibrationTables.h"

namespace caltab {
namespace {

CalibrationRow Served() {
  // Value initialisation zeroes the fields not set below, such as targets2, where 0 means no
  // second triple.
  CalibrationRow r{};
  r.sensor = {14, 48, 66, 66, 10800, 2};
  r.lampSampleExposureMs = 5.8f;
  r.refMarkExposureMs = 12.8f;
  r.typeCode = 20;
  r.perChannelExposure = false;
  r.targets1[0] = 273;
  r.targets1[1] = 271;
  r.targets1[2] = 266;
  r.offsetSign = -1;
  r.clampCode = 2;
  r.gainCode = 160;
  r.lumenByte = 255;
  r.maxLumenByte = 255;
  r.positionedStepPeriodMs = 1.5f;
  r.returnPeriodMs = 1.5f;
  r.maxProfileRate = 800;
  r.maxScanRate = 4500;
  r.readoutMultiplier = 16;
  static const float exposure[14] = {5.76f, 0, 4.25f, 4.8f, 6.0f, 4.25f, 7.0f, 8.5f, 0, 8.5f, 0, 0, 0, 0};
  for (int i = 0; i < 14; ++i) r.reflectiveExposure[i] = exposure[i];
  r.baseFactorIndex = 3;
  return r;
}

}  // namespace

// The row is built on the first call and lives until the program ends, so callers may keep the
// reference.
const CalibrationRow& CalibrationRowOf(uint8_t) {
  static const CalibrationRow served = Served();
  return served;
}

int DarkProfileLines(int i) {
  static const int t[14] = {12, 12, 16, 16, 16, 20, 20, 24, 24, 32, 32, 32, 32, 32};
  // An index outside 0 to 13 gets the first entry, here 12 lines.
  return (i >= 0 && i < 14) ? t[i] : t[0];
}

int WhiteProfileLines(int i) {
  static const int t[14] = {24, 24, 36, 36, 36, 48, 48, 48, 48, 48, 48, 48, 48, 48};
  return (i >= 0 && i < 14) ? t[i] : t[0];
}

double InterfaceBandwidth(uint8_t kind) {
  switch (kind) {
    case 0: return 9216000;
    case 1: return 716800;
    default: return 7372800;
  }
}

}  // namespace caltab
