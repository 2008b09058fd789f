/*
 * Writes bitmaps and a tone map through the diag functions, reads the files back as raw bytes and
 * compares header fields, row order and text with worked values; the report test does the same on
 * text formatted in memory. A test gets its path from Tmp, calls the writer, then loads the result
 * with ReadAll and picks header numbers out with U32. Tmp gives the same path for the same name
 * within a process, which is how the write and the read meet in one file.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "CalibrationReport.h"
#include "DiagnosticFiles.h"

using namespace diag;

namespace {
std::vector<uint8_t> ReadAll(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}
// A path in the test's temporary folder.
const char* Tmp(const char* name) {
  // Eight strings are used in turn, so a returned pointer stays good until the eighth later call
  // reuses its slot.
  static std::string buf[8];
  static int k = 0;
  std::string& s = buf[k++ % 8];
  // Per process: runs of the suite beside each other share the temporary folder.
#ifdef _WIN32
  s = ::testing::TempDir() + std::to_string(_getpid()) + "_" + name;
#else
  s = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
#endif
  return s.c_str();
}
// Little-endian read without a bounds check, so the tests assert the size first. The top byte is
// widened before its shift because 0x80 or more would reach the sign bit of an int.
uint32_t U32(const std::vector<uint8_t>& b, size_t o) { return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24; }
}  // namespace

TEST(DiagnosticFiles, BitmapLayouts) {
  // 16-bit planar colour, width 1 (one padding byte per row), 2 lines.
  const uint16_t planar[] = {0x1100, 0x2200, 0x3300, 0x4400, 0x5500, 0x6600};
  // The samples come line by line, with red, green, blue inside a line: 0x1100, 0x2200, 0x3300 is
  // the first line. Only the high bytes are kept, and 3 bytes per row are padded to 4, so two rows
  // after the 54-byte header make 62 bytes.
  BitmapRequest r{0, 0x80, 1, 300, 1, 2, planar, ""};
  std::snprintf(r.path, sizeof r.path, "%s", Tmp("calib_colour.bmp"));
  ASSERT_TRUE(WriteBitmapFile(r));
  auto b = ReadAll(Tmp("calib_colour.bmp"));
  ASSERT_EQ(b.size(), 54u + 2 * 4);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(U32(b, 2), b.size());
  EXPECT_EQ(U32(b, 10), 54u);
  EXPECT_EQ(U32(b, 18), 1u);
  EXPECT_EQ(U32(b, 22), 2u);
  EXPECT_EQ(b[28], 24);
  EXPECT_EQ(U32(b, 38), 11811u);  // 300 dpi in pixels per metre
  // bottom-up: the last line first, bytes blue, green, red
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 54, b.end())),
            (std::vector<uint8_t>{0x66, 0x55, 0x44, 0, 0x33, 0x22, 0x11, 0}));

  // 8-bit interleaved colour, width 4: 12 bytes per row, no padding.
  std::vector<uint8_t> px(12);
  for (int i = 0; i < 12; ++i) px[i] = uint8_t(i);
  BitmapRequest ri{0, 8, 0, 1200, 4, 1, px.data(), ""};
  std::snprintf(ri.path, sizeof ri.path, "%s", Tmp("calib_inter.bmp"));
  ASSERT_TRUE(WriteBitmapFile(ri));
  b = ReadAll(Tmp("calib_inter.bmp"));
  ASSERT_EQ(b.size(), 54u + 12);
  // Pixel 0 holds 0, 1, 2 as red, green, blue and is stored reversed, so blue 2 comes first; pixel
  // 1 starts at byte 57 with its blue, 5.
  EXPECT_EQ(b[54], 2);
  EXPECT_EQ(b[56], 0);
  EXPECT_EQ(b[57], 5);

  // 16-bit grey: 8-bit grey with the palette, data at 1078; one-bit: expanded to 0/255.
  const uint16_t grey[] = {0x0100, 0xFF00, 0x8000};
  BitmapRequest rg{1, 0x80, 1, 300, 3, 1, grey, ""};
  std::snprintf(rg.path, sizeof rg.path, "%s", Tmp("calib_grey.bmp"));
  ASSERT_TRUE(WriteBitmapFile(rg));
  b = ReadAll(Tmp("calib_grey.bmp"));
  // 54 header bytes plus 256 palette entries of 4 bytes make 1078, and the 3 grey bytes of the row
  // are padded to 4.
  ASSERT_EQ(b.size(), 1078u + 4);
  EXPECT_EQ(U32(b, 10), 1078u);
  EXPECT_EQ(b[28], 8);
  EXPECT_EQ(U32(b, 54 + 4 * 200), 0x00C8C8C8u);
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 1078, b.end())), (std::vector<uint8_t>{1, 0xFF, 0x80, 0}));
  const uint8_t bits[] = {0xA0};
  BitmapRequest rb{2, 8, 0, 300, 8, 1, bits, ""};
  std::snprintf(rb.path, sizeof rb.path, "%s", Tmp("calib_bits.bmp"));
  ASSERT_TRUE(WriteBitmapFile(rb));
  // The writer changes the request it is given: a one-bit image goes in as mode 2 and comes back
  // as mode 1.
  EXPECT_EQ(rb.colourMode, 1);
  b = ReadAll(Tmp("calib_bits.bmp"));
  // 0xA0 is 1010 0000, taken from the highest bit down, and a set bit becomes 255.
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 1078, b.end())), (std::vector<uint8_t>{255, 0, 255, 0, 0, 0, 0, 0}));

  BitmapRequest bad{1, 8, 0, 300, 3, 1, grey, "no_such_folder/x.bmp"};
  EXPECT_FALSE(WriteBitmapFile(bad));  // skipped, no crash
}

TEST(DiagnosticFiles, ToneMapAndCrlfText) {
  std::vector<uint16_t> t(65536);
  // A falling ramp: entry 256 holds 65279, whose high byte is the 254 expected in row 001.
  for (int i = 0; i < 65536; ++i) t[i] = uint16_t(65535 - i);
  ASSERT_TRUE(WriteToneMapFile(Tmp("calib_tonemap.txt"), "PL-3.12.20X", "Yarrick", t.data(), t.data(), t.data()));
  auto b = ReadAll(Tmp("calib_tonemap.txt"));
  std::string s(b.begin(), b.end());
  EXPECT_EQ(s.rfind("***<< PL-3.12.20X >>***<< Yarrick >>***\r\n<Index>----< R >-< G >-< B >", 0), 0u);
  EXPECT_NE(s.find("\r\n [001] --> [254],[254],[254]"), std::string::npos);
  EXPECT_EQ(s.substr(s.size() - 30), "\r\n [255] --> [000],[000],[000]");  // no final line feed
  size_t lf = 0, cr = 0;
  for (char c : s) { lf += c == '\n'; cr += c == '\r'; }
  EXPECT_EQ(lf, 257u);
  EXPECT_EQ(cr, lf);
}

TEST(CalibrationReport, LinesValuesAndBound) {
  report::ReportValues v;
  v.date = "12/18/26";
  v.time = "23:59:01";
  v.modelName = "Yarrick";
  v.stripOffsetMm = 0.57;
  v.stripLengthMm = 6.096;
  v.profileYdpi = 200;
  v.edgePixel = 354;
  v.edgeLine = 591;
  v.lumenCode = 255;
  v.resolution = 300;
  v.pixelRatio = 4;
  v.dummyLines = 0;
  v.motorSpeed = 941;
  v.maxClamp = 15; v.maxOffset = 255; v.maxGain = 255;
  v.clamp[0] = v.clamp[1] = v.clamp[2] = 2;
  v.offsetSign = -1;
  v.offset[0] = 102;
  v.gain[0] = 164;
  v.gainValue[0] = 1.75f;
  v.exposure = 4.25f;
  v.target[0] = 69888;
  char text[2048];
  size_t n = report::FormatCalibrationReport(text, sizeof text, v);
  ASSERT_EQ(n, std::strlen(text));
  std::vector<std::string> lines;
  std::stringstream ss(text);
  for (std::string l; std::getline(ss, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 30u);
  // A line shorter than 13 characters would make substr throw, because the unsigned start position
  // wraps.
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].substr(lines[i].size() - 13), std::string(13, ' ')) << i;
  EXPECT_EQ(lines[29], "***< End of Record >***");
  EXPECT_EQ(lines[1].rfind(" (PL-3.12.20X)                      [12/18/26-23:59:01]", 0), 0u);
  EXPECT_NE(lines[2].find("Interface: USB-2.X"), std::string::npos);
  EXPECT_NE(lines[4].find("( 0.6 mm + 6.1 mm; 200 ppi)"), std::string::npos);
  EXPECT_NE(lines[5].find("(  354P;  591S) > < Lamp PWM Code:(FFh)"), std::string::npos);
  EXPECT_NE(lines[10].find("(0,255)*(-1):  102,"), std::string::npos);
  // The target is shown divided by 256: 69888 / 256 = 273.00.
  EXPECT_NE(lines[18].find("273.00,"), std::string::npos);
  char small[100];
  // The returned count leaves out the terminator, so a 100-byte buffer yields 99.
  EXPECT_EQ(report::FormatCalibrationReport(small, sizeof small, v), 99u);  // cut, terminated
  EXPECT_EQ(small[99], '\0');
}
