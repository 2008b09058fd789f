/*
 * Renders the calibration results as one fixed-layout text page in a buffer supplied by the
 * caller. FormatCalibrationReport fills a single format string from ReportValues, using
 * InterfaceText for the connection name, and keeps no state between calls.
 */
#include "CalibrationReport.h"

#include <cstdio>

namespace report {

// Every kind other than 0 and 1, including unknown values, reads as USB-2.X.
const char* InterfaceText(uint8_t kind) {
  switch (kind) {
    case 0: return "IEEE1394";
    case 1: return "USB-1.X";
    default: return "USB-2.X";
  }
}

// Returns the number of characters stored, without the terminator. A null buffer or zero size
// returns 0 and nothing is written.
size_t FormatCalibrationReport(char* text, size_t size, const ReportValues& v) {
  if (!text || size == 0) return 0;
  const char* sp = "             \n";  // 13 spaces end every line but the last
  // Column heading that separates the blocks of per-channel values; its R, G and B marks stand
  // over the three columns.
  const char* rule = "==============================(R)=======(G)=======(B)===";
  const char* line = "========================================================";
  // The arguments must follow the format exactly in order and type, since a slip shifts every
  // later field. Most %s marks at line ends take sp, and each "%s%s" takes rule or line and then
  // sp. Exposure is one value printed in all three columns. Target, peak, mean and dark levels are
  // divided by 256 to reach the 8-bit scale, so 51200 prints as 200.00.
  int n = std::snprintf(
      text, size,
      "*****{ Pelcore Calibration & Qualification Report }*****%s"
      " (%s)                      [%s-%s]%s"
      " Device Model: %s             Interface: %s%s"
      "%s%s"
      "<< PRNU Scan Area/Density:(%4.1f mm + %3.1f mm; %3i ppi) >>%s"
      "<< Scan Bound:(%5iP;%5iS) > < Lamp PWM Code:(%02Xh) >>%s"
      "<< Mode:%4i ppi >< Timing-Speed:%2iX >< Dummy-Line:%2i >>%s"
      "<< Source: %s >    < Motor Speed:%5i pps >>%s"
      "%s%s"
      " AFE RLC Clamp (0,%03i):       %03i,      %03i,      %03i,%s"
      " AFE DAC Offset(0,%03i)*(%+1i):  %03i,      %03i,      %03i,%s"
      " AFE PGA Gain  (0,%03i):       %03i,      %03i,      %03i,%s"
      "%s%s"
      " Analog Gain Value :         %5.2f,    %5.2f,    %5.2f,%s"
      " Exposure Time (ms):        %6.2f,   %6.2f,   %6.2f,%s"
      " Shutter  Time (ms):        %6.2f,   %6.2f,   %6.2f,%s"
      " Light-On Time (ms):        %6.2f,   %6.2f,   %6.2f,%s"
      "%s%s"
      " Target White Level(8bit):  %6.2f,   %6.2f,   %6.2f,%s"
      " RawData Peak Level(8bit):  %6.2f,   %6.2f,   %6.2f,%s"
      " RawData Mean Level(8bit):  %6.2f,   %6.2f,   %6.2f,%s"
      " RawData Dark Level(8bit):  %6.2f,   %6.2f,   %6.2f,%s"
      "%s%s"
      " Dark   N-Uniformity (%%):   %6.2f,   %6.2f,   %6.2f,%s"
      " Pixel  N-Uniformity (%%):   %6.2f,   %6.2f,   %6.2f,%s"
      " Bright N-Uniformity (%%):   %6.2f,   %6.2f,   %6.2f,%s"
      " DSNU Cal Uniformity (%%):  %7.2f,  %7.2f,  %7.2f,%s"
      " PRNU Cal Uniformity (%%):  %7.2f,  %7.2f,  %7.2f,%s"
      "%s%s"
      "***< End of Record >***\n",
      sp, kVersionText, v.date, v.time, sp, v.modelName, InterfaceText(v.interfaceKind), sp, line, sp,
      v.stripOffsetMm, v.stripLengthMm, v.profileYdpi, sp, v.edgePixel, v.edgeLine, v.lumenCode, sp, v.resolution,
      v.pixelRatio, v.dummyLines, sp, v.source, v.motorSpeed, sp, rule, sp, v.maxClamp, v.clamp[0], v.clamp[1],
      v.clamp[2], sp, v.maxOffset, v.offsetSign, v.offset[0], v.offset[1], v.offset[2], sp, v.maxGain, v.gain[0],
      v.gain[1], v.gain[2], sp, rule, sp, v.gainValue[0], v.gainValue[1], v.gainValue[2], sp, v.exposure,
      v.exposure, v.exposure, sp, v.shutter[0], v.shutter[1], v.shutter[2], sp, v.lightOn[0], v.lightOn[1],
      v.lightOn[2], sp, rule, sp, v.target[0] / 256, v.target[1] / 256, v.target[2] / 256, sp, v.peak[0] / 256,
      v.peak[1] / 256, v.peak[2] / 256, sp, v.mean[0] / 256, v.mean[1] / 256, v.mean[2] / 256, sp, v.dark[0] / 256,
      v.dark[1] / 256, v.dark[2] / 256, sp, rule, sp, v.darkNU[0], v.darkNU[1], v.darkNU[2], sp, v.pixelNU[0],
      v.pixelNU[1], v.pixelNU[2], sp, v.brightNU[0], v.brightNU[1], v.brightNU[2], sp, v.dsnuCal[0], v.dsnuCal[1],
      v.dsnuCal[2], sp, v.prnuCal[0], v.prnuCal[1], v.prnuCal[2], sp, line, sp);
  // A negative result is a formatting error, after which the buffer contents cannot be relied on,
  // so the caller gets an empty string.
  if (n < 0) {
    text[0] = '\0';
    return 0;
  }
  // snprintf returns the length the whole text needs, even when it was cut. With size 1000 and a
  // need of 1000 or more, 999 characters were stored, and that is what is returned.
  return static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
}

}  // namespace report
