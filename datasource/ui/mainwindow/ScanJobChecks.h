// The scan command's arithmetic, free of window calls: the bits per pixel of a colour mode, a
// single job's area in inches from the selection, the size checks of a job and the one-touch
// presets of Settings.dat.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "ScanPreset.h"
#include "WindowShape.h"

namespace z58ui {

// Bits per pixel of a colour-mode index: 1, 8, 16, 24, 48 (8-bit host mode: 1, 8, 24); any other
// index 24, or 1 for a job of a multi-job scan in the 8-bit host mode.
int BitsForMode(int mode, bool eightBitHost, bool multiJob = false);

struct AreaInches {
    float left, top, right, bottom;
};
// A single job's area: the selection sel in page pixels (page pageWidth x pageHeight) on paper of
// paperWidth x paperHeight inches. A preset job takes the whole width (height) when sel has none;
// an advanced job the whole paper when sel is all zero.
AreaInches SingleJobArea(const Box& sel, int pageWidth, int pageHeight, float paperWidth, float paperHeight,
                         bool preset);
// A multi-job frame: r in page pixels, divided by d (1000 for the film frames' rectangles).
AreaInches JobFrameArea(const Box& r, int pageWidth, int pageHeight, float paperWidth, float paperHeight,
                        float divisor);

enum class JobSize { Fits, WidthTooSmall, HeightTooSmall };
// Pixels of the job (trunc(dpi x inches), rounded down to a multiple of 32 for black-and-white,
// of 4 for the other modes) against the minimum of 24.
JobSize CheckJobPixels(double xDpi, double yDpi, double widthInches, double heightInches, int mode);
// The job's byte count X x W x Y x H x bytes per pixel.
double JobBytes(double xDpi, double yDpi, double widthInches, double heightInches, int mode, bool eightBitHost);
// Above 100 MiB the large-image warning may be asked.
bool IsLargeImage(double bytes);
// The free disk space a job needs: its byte count, plus 50 above 100 bytes.
uint64_t DiskBytesNeeded(double bytes);
// Above 1.7 GiB a job is refused.
bool IsImageTooLarge(double bytes);

// Settings.dat: the presets dialog's current choices, the current preset and the five presets.
struct PresetFile {
    int mode, descreen, scanSize, resolution, current;
    ScanPreset presets[5];
};
constexpr size_t kPresetFileBytes = 70;
// Parses the 70 bytes; false for a short file or an index outside its list (the presets have no
// custom resolution), which count as no file.
bool ParsePresetFile(const uint8_t* data, size_t size, PresetFile& out);
// The 70 bytes of the file: the five header values, then per preset its colour mode and descreen
// (bytes), scan size and resolution (int32), little-endian.
void FormatPresetFile(const PresetFile& file, uint8_t (&out)[kPresetFileBytes]);
// A start without Settings.dat: Photograph, Magazine, OCR, Photo for Web and Custom, and the
// dialog's choices colour, no descreen, A4, 600 dpi on preset 0 (colour is 2 in the 8-bit host
// mode, 3 otherwise).
PresetFile DefaultPresetFile(bool eightBitHost);
// The presets dialog's descreen combo is offered for a mode with 8 bits per channel (8-bit host
// mode: any but index 0; otherwise an odd index) up to 2400 dpi (resolution index 8).
bool PresetDescreenAllowed(int mode, int resolution, bool eightBitHost);

}  // namespace z58ui
