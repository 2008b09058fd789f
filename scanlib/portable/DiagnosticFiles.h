// Diagnostic files: BMP pictures of calibration lines, the tone-table listing and text files
// stored with carriage return and line feed.
#pragma once
#include <cstdint>

namespace diag {

// Input of WriteBitmapFile.
struct BitmapRequest {
  uint8_t colourMode;    // 0 colour, 1 grey, 2 one bit per pixel
  uint8_t sampleSize;    // 8, or 0x80 for 16-bit samples
  uint8_t layout;        // colour: 1 = planes per line, else interleaved pixels
  uint16_t resolution;   // dots per inch
  uint32_t width;        // pixels per line
  uint32_t height;       // lines
  const void* data;      // lines, top first, unpadded
  char path[256];
};

// Writes one BMP file (bottom-up rows, 24-bit colour or 8-bit grey with a grey palette). May change
// the request's colour mode and data pointer while it works. False when the file could not be
// written (the caller skips it).
bool WriteBitmapFile(BitmapRequest& request);

// Writes text with every line feed stored as carriage return and line feed.
bool WriteCrlfText(const char* path, const char* text);

// The tone-table listing: header, then entry i × 256 (high byte) of the three tables per index.
bool WriteToneMapFile(const char* path, const char* version, const char* modelName, const uint16_t* red,
                      const uint16_t* green, const uint16_t* blue);

}  // namespace diag
