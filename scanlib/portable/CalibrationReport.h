// The calibration and qualification report text.
#pragma once
#include <cstddef>
#include <cstdint>

namespace report {

constexpr const char* kVersionText = "PL-3.12.20X";

struct ReportValues {
  const char* date = "";           // "MM/DD/YY"
  const char* time = "";           // "HH:MM:SS"
  const char* modelName = "";
  uint8_t interfaceKind = 2;       // 0 IEEE1394, 1 USB-1.X, 2 USB-2.X
  double stripOffsetMm = 0;
  double stripLengthMm = 0;
  int profileYdpi = 0;
  int edgePixel = 0, edgeLine = 0;
  int lumenCode = 0;
  int resolution = 0;
  int pixelRatio = 0;
  int dummyLines = 0;
  const char* source = "Reflective FB";
  int motorSpeed = 0;
  int maxClamp = 0, maxOffset = 0, maxGain = 0;
  int clamp[3] = {}, offsetSign = 0, offset[3] = {}, gain[3] = {};
  float gainValue[3] = {};
  float exposure = 0;
  float shutter[3] = {}, lightOn[3] = {};
  float target[3] = {}, peak[3] = {}, mean[3] = {}, dark[3] = {};   // 16-bit scale
  float darkNU[3] = {}, pixelNU[3] = {}, brightNU[3] = {}, dsnuCal[3] = {}, prnuCal[3] = {};
};

const char* InterfaceText(uint8_t kind);

// Formats the report into text (at most size - 1 characters and a NUL); returns the length.
size_t FormatCalibrationReport(char* text, size_t size, const ReportValues& v);

}  // namespace report
