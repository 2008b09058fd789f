/*
 * Finds the clamp, offset and gain codes of an analogue front end by programming trial codes
 * through AfeDeviceIo, measuring the result and updating the caller's AfeCodes in place. The
 * Adjust searches settle one bit at a time from the highest down, while DecideDarkOffset and
 * DecideAnalogGain compute codes from measured levels. Both offset searches read the sign stored
 * by DecideOffsetSign, and DecideDarkOffset also reads the gain codes, so those must be set first.
 * Set calls return true on success but measure calls return true on failure, hence the mixed
 * tests.
 */
#include "AfeCalibration.h"

#include <cmath>
#include <cstdio>

#include "ConsoleText.h"

namespace afe {
namespace {

// Row order matters: kEs8160p (3) and kRv8199 (6) select the gain formulas by index.
const AfeTypeRow kTypes[kAfeTypeCount] = {
    {"AD9826", 3000, 204, 4, 8, 6},  {"BL8531H", 3000, 204, 4, 8, 5}, {"ES8140Q", 2400, 200, 2, 7, 4},
    {"ES8160P", 2400, 200, 2, 7, 4}, {"LM983X", 3000, 204, 4, 5, 5},  {"RTS8822", 3000, 204, 4, 8, 8},
    {"RV8199", 3000, 520, 4, 8, 8},
};

// Unsigned subtraction keeps the difference right when the tick counter wraps between the two
// readings.
float Seconds(AfeDeviceIo& io, uint32_t start) { return (io.TickMs() - start) * 0.001f; }

}  // namespace

const AfeTypeRow& AfeType(int index) {
  return kTypes[(index >= 0 && index < kAfeTypeCount) ? index : kRv8199];
}

// Types without a formula count as gain 1. For the RV8199, code 75 gives 208 / 208 = 1.0 and code
// 255 gives 208 / 28 = 7.43; for the ES8160P, code 2 gives 1.0.
float GainValueFromCode(int afeType, uint16_t code) {
  if (afeType != kEs8160p && afeType != kRv8199) return 1.0f;
  const uint16_t top = static_cast<uint16_t>(MaxCode(AfeType(afeType).gainBits));
  if (code > top) code = top;  // a code past the register's width (the divisor never reaches 0)
  if (afeType == kEs8160p) return code * 0.25f + 0.5f;
  return 208.0f / (283.0f - code);
}

uint16_t GainCodeFromValue(int afeType, float gain) {
  // The 0.002 keeps truncation from losing a code when a value from GainValueFromCode is converted
  // back: RV8199 gain 1.0 becomes 283 - 208 / 1.002 = 75.4, hence 75.
  const float g = gain + 0.002f;
  float code = 0.0f;
  if (afeType == kEs8160p) code = (g - 0.5f) * 4.0f;
  else if (afeType == kRv8199) code = g > 0.0f ? 283.0f - 208.0f / g : 0.0f;  // no gain at or below 0
  const float top = static_cast<float>(MaxCode(AfeType(afeType).gainBits));
  if (!(code >= 0.0f)) code = 0.0f;  // also NaN
  if (code > top) code = top;
  return static_cast<uint16_t>(code);
}

// Starts from the code with the highest dark level and steps down by the excess over the aim.
// RV8199, dark 5000, target 256, gain 1: the excess is 4232, one code is worth 44.5 counts, so t =
// 95 and the offset is 160 for sign +1 or 95 for sign -1.
uint16_t OneShotOffset(const AfeTypeRow& type, float dark, float darkTarget, float gainValue, int sign) {
  const int M = MaxCode(type.offsetBits);
  const int s = sign == 1 ? M : 0;
  // Counts of the 16-bit scale that one offset code moves the level at gain 1: millivolts per code
  // over millivolts per count.
  const double perCode = (static_cast<double>(type.offsetRangeMv) / M) / (type.fullScaleMv / 65535.0);
  const double x = ((dark - (darkTarget + 512.0)) / gainValue) / perCode;
  int t = static_cast<int>(x + 0.5);  // round as the calibration rounds: + 0.5, truncated
  if (t > M) t = M;
  int offset = s - t * sign;
  if (offset < 0) offset = 0;  // a dark level below the aim (film pedestal) cannot go past the range
  // With sign +1 a dark level below the aim makes t negative and overshoots the top code, so it is
  // caught here.
  if (offset > M) offset = M;
  return static_cast<uint16_t>(offset);
}

// Compares the dark level of the first channel at the highest and the lowest offset code; equal
// levels count as -1. The channel is left at code 0, and a failed call leaves the sign unchanged.
bool AfeSearch::DecideOffsetSign() {
  const uint32_t start = io_.TickMs();
  console::Print("\n Deciding DAC Offset Sign...");
  float high[3], low[3];
  c_.offset[0] = static_cast<uint16_t>(MaxCode(type_.offsetBits));
  if (!io_.SetOffsets(c_.offset) || io_.MeasureDark(false, high)) return true;
  c_.offset[0] = 0;
  if (!io_.SetOffsets(c_.offset) || io_.MeasureDark(true, low)) return true;
  c_.sign = high[0] > low[0] ? 1 : -1;
  console::Print("==>> Offset Sign:(%+1i); Time:(%3.1f sec)", c_.sign, Seconds(io_, start));
  return false;
}

// Keeps a bit while the channel's dark level stays at 256 or more. With 4 bits the first trial is
// 8, followed by 12 if it was kept or 4 if not. The three channels share each measurement.
bool AfeSearch::AdjustClampLevel() {
  const uint32_t start = io_.TickMs();
  console::Print("\n Adjusting Clamp Level...");
  for (auto& v : c_.clamp) v = 0;
  bool repeat = false;
  for (int bit = type_.clampBits - 1; bit >= 0; --bit) {
    for (auto& v : c_.clamp) v |= static_cast<uint8_t>(1u << bit);
    float dark[3];
    if (!io_.SetClamp(c_.clamp) || io_.MeasureDark(repeat, dark)) return true;
    repeat = true;
    for (int ch = 0; ch < 3; ++ch)
      if (dark[ch] < 256.0f) c_.clamp[ch] &= static_cast<uint8_t>(~(1u << bit));
  }
  // The last trial may have cleared bits in the codes alone, so the chip needs the final values.
  if (!io_.SetClamp(c_.clamp)) return true;
  console::Print("==>> Clamp Code:(R:%2i; G:%2i; B:%2i); Time:(%3.1f sec)", c_.clamp[0], c_.clamp[1], c_.clamp[2],
              Seconds(io_, start));
  return false;
}

bool AfeSearch::AdjustDarkOffset(float darkTarget) {
  const uint32_t start = io_.TickMs();
  console::Print("\n Adjusting Dark Offset...");
  for (auto& v : c_.offset) v = 0;
  if (!io_.SetOffsets(c_.offset)) return true;
  bool repeat = false;
  const float aim = darkTarget + 512.0f;
  for (int bit = type_.offsetBits - 1; bit >= 0; --bit) {
    for (auto& v : c_.offset) v |= static_cast<uint16_t>(1u << bit);
    float dark[3];
    if (!io_.SetOffsets(c_.offset) || io_.MeasureDark(repeat, dark)) return true;
    repeat = true;
    for (int ch = 0; ch < 3; ++ch) {
      // Either sign leads to the largest code that has not crossed the aim: from below for +1,
      // from above for -1. An undecided sign of 0 clears nothing and ends at the top code.
      const bool clear = (c_.sign == 1 && dark[ch] > aim) || (c_.sign == -1 && dark[ch] < aim);
      if (clear) c_.offset[ch] &= static_cast<uint16_t>(~(1u << bit));
    }
  }
  if (!io_.SetOffsets(c_.offset)) return true;
  console::Print("==>> Offset Code:(R:%3i; G:%3i; B:%3i); Time:(%3.1f sec)", c_.offset[0], c_.offset[1], c_.offset[2],
              Seconds(io_, start));
  return false;
}

bool AfeSearch::DecideDarkOffset(float darkTarget) {
  const uint32_t start = io_.TickMs();
  console::Print("\n Deciding Dark Offset...");
  const int M = MaxCode(type_.offsetBits);
  // The start is the end of the range with the highest dark level, so the correction only has to
  // lower it.
  const uint16_t s = static_cast<uint16_t>(c_.sign == 1 ? M : 0);
  const uint16_t e = static_cast<uint16_t>(c_.sign == -1 ? M : 0);
  for (auto& v : c_.offset) v = s;
  float dark[3];
  if (!io_.SetOffsets(c_.offset) || io_.MeasureDark(false, dark)) return true;
  for (int ch = 0; ch < 3; ++ch) {
    if (dark[ch] < 768.0f) break;  // this and the remaining channels keep the start code
    c_.offset[ch] = OneShotOffset(type_, dark[ch], darkTarget, GainValueFromCode(afeIndex_, c_.gain[ch]), c_.sign);
  }
  // Programmed in every case, so that the chip holds what the controller keeps.
  if (!io_.SetOffsets(c_.offset)) return true;
  // A code at either limit suggests the range ran out; that is recorded once and the search still
  // succeeds.
  for (int ch = 0; ch < 3; ++ch) {
    if (c_.offset[ch] == s || c_.offset[ch] == e) {
      io_.RecordWarning(kWarnOffset);
      break;
    }
  }
  console::Print("==>> Offset Code:(R:%3i; G:%3i; B:%3i); Time:(%3.1f sec)", c_.offset[0], c_.offset[1], c_.offset[2],
              Seconds(io_, start));
  return false;
}

// Keeps a bit unless the bright level exceeds the aim; a target of 200 aims at (51200 + 512) ×
// 0.96 = 49643.5.
bool AfeSearch::AdjustAnalogGain(const float target[3]) {
  const uint32_t start = io_.TickMs();
  console::Print("\n Adjusting Analog Gain...");
  for (auto& v : c_.gain) v = 0;
  for (int bit = type_.gainBits - 1; bit >= 0; --bit) {
    for (auto& v : c_.gain) v |= static_cast<uint8_t>(1u << bit);
    float bright[3];
    if (!io_.SetGains(c_.gain) || io_.MeasureBright(bright)) return true;
    for (int ch = 0; ch < 3; ++ch)
      if (bright[ch] > GainAim(target[ch])) c_.gain[ch] &= static_cast<uint8_t>(~(1u << bit));
  }
  if (!io_.SetGains(c_.gain)) return true;
  console::Print("==>> Gain Code:(R:%3i; G:%3i; B:%3i); Time:(%3.1f sec)", c_.gain[0], c_.gain[1], c_.gain[2],
              Seconds(io_, start));
  return false;
}

// Starts at gain 1 and rescales in three passes, each measuring the codes programmed before it.
// Types without a gain formula stay at code 0 and therefore record the warning.
bool AfeSearch::DecideAnalogGain(const float target[3]) {
  const uint32_t start = io_.TickMs();
  console::Print("\n Deciding Analog Gain...");
  float value[3];
  for (int ch = 0; ch < 3; ++ch) {
    value[ch] = 1.0f;
    c_.gain[ch] = static_cast<uint8_t>(GainCodeFromValue(afeIndex_, 1.0f));
  }
  if (!io_.SetGains(c_.gain)) return true;
  for (int pass = 0; pass < 3; ++pass) {
    float bright[3];
    if (io_.MeasureBright(bright)) return true;
    for (int ch = 0; ch < 3; ++ch) {
      // Half the aimed level at gain 1 asks for gain 2, which is RV8199 code 179. A zero bright
      // level gives infinity, which the conversion limits to the top code.
      const float u = GainAim(target[ch]) / bright[ch] * value[ch];
      c_.gain[ch] = static_cast<uint8_t>(GainCodeFromValue(afeIndex_, u));
      // Taken back from the code, so the next pass scales from the gain really programmed, after
      // truncation and limiting.
      value[ch] = GainValueFromCode(afeIndex_, c_.gain[ch]);
    }
    if (!io_.SetGains(c_.gain)) return true;
  }
  const int top = MaxCode(type_.gainBits);
  for (int ch = 0; ch < 3; ++ch) {
    if (c_.gain[ch] == 0 || c_.gain[ch] == top) {
      io_.RecordWarning(kWarnGain);
      break;
    }
  }
  console::Print("==>> Gain Code:(R:%3i; G:%3i; B:%3i); Time:(%3.1f sec)", c_.gain[0], c_.gain[1], c_.gain[2],
              Seconds(io_, start));
  return false;
}

// The results are linear, with no gamma, and are neither rounded nor limited: white (L 100, a and
// b 0) at 8 bits gives G = 255.1, so a caller storing integers must limit them.
void LabToRgb(LabRecord& r, int bits) {
  const double fy = (r.L + 16.0) / 116.0;
  const double fx = fy + r.a / 500.0;
  const double fz = fy - r.b / 200.0;
  r.X = 95.0 * fx * fx * fx;
  r.Y = 100.0 * fy * fy * fy;
  r.Z = 109.0 * fz * fz * fz;
  const double scale = ((1 << bits) - 1) * 0.01;
  r.R = (1.972 * r.X - 0.5497 * r.Y - 0.2975 * r.Z) * scale;
  r.G = (-0.9534 * r.X + 1.936 * r.Y - 0.0274 * r.Z) * scale;
  r.B = (0.0638 * r.X - 0.1295 * r.Y + 0.9821 * r.Z) * scale;
}

}  // namespace afe
