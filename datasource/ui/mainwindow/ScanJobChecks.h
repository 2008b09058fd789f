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

}  // namespace z58ui
