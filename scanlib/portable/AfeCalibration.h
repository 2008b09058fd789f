// Analogue front-end arithmetic and searches: the AFE type table, gain code/value conversions,
// the clamp, offset and gain searches (successive approximation and one-shot), and the
// L*a*b* -> RGB conversion of test mode. The searches reach the device through AfeDeviceIo so
// that they run against the chip or a model alike.
#pragma once
#include <cstdint>

namespace afe {

struct AfeTypeRow {
  const char* name;
  int fullScaleMv;
  int offsetRangeMv;
  int clampBits, offsetBits, gainBits;
};
constexpr int kAfeTypeCount = 7;
constexpr int kRv8199 = 6;
constexpr int kEs8160p = 3;
const AfeTypeRow& AfeType(int index);  // an index outside the table gives the RV8199 row

inline int MaxCode(int bits) { return (1 << bits) - 1; }

float GainValueFromCode(int afeType, uint16_t code);
uint16_t GainCodeFromValue(int afeType, float gain);

// Levels the gain searches aim at: (target × 256 + 512) × 0.96.
inline float GainAim(float target) { return (target * 256.0f + 512.0f) * 0.96f; }

// The AFE codes kept by the controller.
struct AfeCodes {
  uint8_t clamp[3];
  int8_t sign;        // +1: a larger offset code raises the dark level; -1 lowers it; 0 undecided
  uint16_t offset[3];
  uint8_t gain[3];
};

// What the searches need of the device.
class AfeDeviceIo {
 public:
  virtual ~AfeDeviceIo() = default;
  virtual bool SetClamp(const uint8_t codes[3]) = 0;
  virtual bool SetOffsets(const uint16_t codes[3]) = 0;
  virtual bool SetGains(const uint8_t codes[3]) = 0;
  // Dark levels (16-bit scale) of the three channels; repeat = submit the previous sample block.
  virtual bool MeasureDark(bool repeat, float levels[3]) = 0;
  virtual bool MeasureBright(float levels[3]) = 0;
  virtual uint32_t TickMs() = 0;
  virtual void RecordWarning(int code) = 0;  // 25 or 26
};

constexpr int kWarnOffset = 25;
constexpr int kWarnGain = 26;

// The searches; each returns false on success, true when a device call failed.
class AfeSearch {
 public:
  AfeSearch(AfeDeviceIo& io, int afeType, AfeCodes& codes) : io_(io), type_(AfeType(afeType)), afeIndex_(afeType), c_(codes) {}

  bool DecideOffsetSign();
  bool AdjustClampLevel();
  // darkTarget: 256, or the negative-film pedestal × 256.
  bool AdjustDarkOffset(float darkTarget);
  bool DecideDarkOffset(float darkTarget);
  // target: the first target triple (not yet × 256).
  bool AdjustAnalogGain(const float target[3]);
  bool DecideAnalogGain(const float target[3]);

 private:
  AfeDeviceIo& io_;
  const AfeTypeRow& type_;
  int afeIndex_;
  AfeCodes& c_;
};

// One-shot offset of one channel from its dark level at the start code (DecideDarkOffset step 3).
uint16_t OneShotOffset(const AfeTypeRow& type, float dark, float darkTarget, float gainValue, int sign);

struct LabRecord {
  double L, a, b;
  double X, Y, Z;
  double R, G, B;
};
void LabToRgb(LabRecord& r, int bits);

}  // namespace afe
