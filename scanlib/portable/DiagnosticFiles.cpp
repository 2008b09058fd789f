/*
 * Writes calibration pictures as BMP files and text listings with CR LF line ends. The bitmap
 * writer first brings its input down to 8-bit samples, then writes header, optional grey palette
 * and rows from the bottom up. The tone-table listing is built in memory and handed to the text
 * writer, which does the line-end conversion.
 */
#include "DiagnosticFiles.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace diag {
namespace {

void Put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { Put16(p, v & 0xFFFF); Put16(p + 2, v >> 16); }

}  // namespace

bool WriteBitmapFile(BitmapRequest& r) {
  if (!r.data || r.width == 0 || r.height == 0) return false;
  const uint32_t b = r.colourMode == 0 ? 3 : 1;
  const uint64_t rowBytes64 = static_cast<uint64_t>(r.width) * b;
  // BMP rows are padded to a multiple of 4 bytes: 5 colour pixels take 15 bytes and 1 of padding.
  const uint32_t pad = static_cast<uint32_t>((4 - rowBytes64 % 4) % 4);
  const uint64_t imageBytes = (rowBytes64 + pad) * r.height;
  // The two headers take 14 + 40 = 54 bytes; grey adds a palette of 256 * 4 = 1024, giving 1078.
  const uint32_t dataOffset = r.colourMode == 0 ? 54 : 1078;
  // The file size is stored in a 32-bit header field.
  if (imageBytes + dataOffset > 0xFFFFFFFFull) return false;
  const uint64_t samples = rowBytes64 * r.height;

  std::unique_ptr<uint8_t[]> temp;
  if (r.sampleSize == 0x80) {  // keep the high byte of every 16-bit sample
    temp.reset(new (std::nothrow) uint8_t[samples]);
    if (!temp) return false;
    const uint16_t* s = static_cast<const uint16_t*>(r.data);
    for (uint64_t i = 0; i < samples; ++i) temp[i] = static_cast<uint8_t>(s[i] >> 8);
    // The buffer is freed on return, so a caller must set data again before using the request a
    // second time.
    r.data = temp.get();
  }
  std::unique_ptr<uint8_t[]> bits;
  if (r.colourMode == 2) {  // one bit per pixel, most significant first, to 0/255 bytes
    bits.reset(new (std::nothrow) uint8_t[samples]);
    if (!bits) return false;
    const uint8_t* s = static_cast<const uint8_t*>(r.data);
    // Input rows start on a byte boundary. At width 10 a row takes 2 bytes, and pixel 9 is bit
    // 0x40 of the second.
    const uint32_t inRow = (r.width + 7) / 8;
    for (uint32_t y = 0; y < r.height; ++y)
      for (uint32_t x = 0; x < r.width; ++x)
        bits[static_cast<uint64_t>(y) * r.width + x] = (s[static_cast<uint64_t>(y) * inRow + x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    r.data = bits.get();
    // From here on the expanded picture is treated as 8-bit grey, with the same palette and row
    // copy.
    r.colourMode = 1;
  }

  FILE* f = std::fopen(r.path, "wb");
  if (!f) return false;
  uint8_t h[54] = {};
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, static_cast<uint32_t>(dataOffset + imageBytes));
  Put32(h + 10, dataOffset);
  Put32(h + 14, 40);
  Put32(h + 18, r.width);
  Put32(h + 22, r.height);
  Put16(h + 26, 1);
  Put16(h + 28, r.colourMode == 0 ? 24 : 8);
  // Converts dots per inch to rounded pixels per metre: 300 gives 11811.
  const uint32_t ppm = static_cast<uint32_t>(r.resolution * 39.37007874015748 + 0.5);
  Put32(h + 38, ppm);
  Put32(h + 42, ppm);
  bool ok = std::fwrite(h, 1, sizeof h, f) == sizeof h;
  if (r.colourMode != 0) {
    uint8_t pal[1024];
    for (int i = 0; i < 256; ++i) {
      pal[4 * i] = pal[4 * i + 1] = pal[4 * i + 2] = static_cast<uint8_t>(i);
      pal[4 * i + 3] = 0;
    }
    ok = ok && std::fwrite(pal, 1, sizeof pal, f) == sizeof pal;
  }
  // The loops below overwrite only the pixel bytes, so the padding stays zero.
  std::string row(rowBytes64 + pad, '\0');
  const uint8_t* d = static_cast<const uint8_t*>(r.data);
  // The positive height in the header means bottom-up storage, so the last input line is written
  // first.
  for (uint32_t y = r.height; ok && y-- > 0;) {
    const uint8_t* line = d + static_cast<uint64_t>(y) * rowBytes64;
    if (r.colourMode == 0 && r.layout == 1) {  // planes red, green, blue -> B, G, R bytes
      for (uint32_t k = 0; k < r.width; ++k) {
        // At width 4, pixel 1 has its red at line[1], green at line[5] and blue at line[9].
        row[3 * k] = static_cast<char>(line[2 * r.width + k]);
        row[3 * k + 1] = static_cast<char>(line[r.width + k]);
        row[3 * k + 2] = static_cast<char>(line[k]);
      }
    } else if (r.colourMode == 0) {
      for (uint32_t k = 0; k < r.width; ++k) {
        row[3 * k] = static_cast<char>(line[3 * k + 2]);
        row[3 * k + 1] = static_cast<char>(line[3 * k + 1]);
        row[3 * k + 2] = static_cast<char>(line[3 * k]);
      }
    } else {
      std::memcpy(&row[0], line, r.width);
    }
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  // fclose stands first so that the file is closed even after a failed write, and an error while
  // flushing also counts.
  return std::fclose(f) == 0 && ok;
}

bool WriteCrlfText(const char* path, const char* text) {
  // Binary mode keeps the runtime from adding a second carriage return on Windows.
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = true;
  for (const char* p = text; *p && ok; ++p) {
    if (*p == '\n') ok = std::fputc('\r', f) != EOF;
    ok = ok && std::fputc(*p, f) != EOF;
  }
  return std::fclose(f) == 0 && ok;
}

bool WriteToneMapFile(const char* path, const char* version, const char* modelName, const uint16_t* red,
                      const uint16_t* green, const uint16_t* blue) {
  std::string text;
  char line[96];
  std::snprintf(line, sizeof line, "***<< %s >>***<< %s >>***\n<Index>----< R >-< G >-< B >", version, modelName);
  text += line;
  for (int i = 0; i < 256; ++i) {
    // The last index read is 255 * 256 = 65280, so each table needs at least 65281 entries. The
    // shift leaves 0 to 255, which fits three digits.
    std::snprintf(line, sizeof line, "\n [%03i] --> [%03i],[%03i],[%03i]", i, red[i * 256] >> 8, green[i * 256] >> 8,
                  blue[i * 256] >> 8);
    text += line;
  }
  return WriteCrlfText(path, text.c_str());
}

}  // namespace diag
