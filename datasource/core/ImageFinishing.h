// Finishing a scanned frame: the frame's sharpening, tone tables and hue/saturation/brightness on
// the whole image, mirroring and rotation, the device-independent bitmap handed to the host, and
// the row-by-row settings with descreen smoothing of the file transfer. Window-free.
#pragma once
#include <stdint.h>

#include "CheckedSize.h"
#include "platform/win32/winshim.h"

class CScanImage;
class CLookupTable;

namespace xfer {

// One frame's tables: red, green, blue and master (any may be null).
struct FrameTables {
    const CLookupTable* red = nullptr;
    const CLookupTable* green = nullptr;
    const CLookupTable* blue = nullptr;
    const CLookupTable* master = nullptr;
};

struct FinishSettings {
    int sharpness = 0;        // 0 none, 1 sharpen, 2 sharpen more
    int descreen = 0;         // 0 none, 1 to 3
    bool adjustTables = false;
    bool curveTables = false;
    FrameTables adjust;       // General Adjust and Level results
    FrameTables curve;        // Curves results
    bool colourAdjust = false;  // hue/saturation/brightness applies
    int hue = 0, saturation = 0, brightness = 128;
};

// Steps before the bitmap: sharpening, tone tables, hue/saturation/brightness, in place.
void FinishForBitmap(CScanImage& image, const FinishSettings& s);

// Mirror codes: 1 left-right, 2 top-bottom, 3 both; applied to the samples in place.
void MirrorInPlace(CScanImage& image, int mirror);

// Output size after a rotation code (0..3). For depth 1 the width is cut to whole bytes.
void OrientedSize(const CScanImage& image, int rotation, uint32_t* width, uint32_t* height);
// Writes output row y (top-down) of the image turned by the rotation code, outWidth pixels, in the
// image's own sample order (depth 1: packed most significant bit first, outWidth a multiple of 8).
void OrientedRow(const CScanImage& image, int rotation, uint32_t y, uint32_t outWidth, uint8_t* out);

// Bitmap rows: depth 8 and 24 rounded up to 4 bytes; depth 1 the whole 32-pixel groups.
uint64_t DibRowLength(int depth, uint32_t width);
// Bytes of the header and colour table before the rows (48, 1064 or 40), 0 for other depths.
uint32_t DibHeaderBytes(int depth);
// Largest bitmap the data source builds (what a 32-bit process can allocate as one block).
constexpr uint64_t kMaxDibBytes = z58size::kMaxBlockBytes;
// Total bytes of the bitmap of the image after the rotation: 0 for depths without a bitmap and for
// a bitmap above kMaxDibBytes.
uint64_t DibSize(const CScanImage& image, int rotation);
// Fills a bitmap block of DibSize bytes (zeroed by the caller): header, colour table from the
// image palette, rows bottom-up (24-bit as blue, green, red), with the mirror already applied.
void FillDib(const CScanImage& image, int rotation, BYTE* block);
// Whether the image's own block can become its bitmap: 24-bit rows that need no padding, upright or
// turned half way, with room for the header before the samples.
bool DibFitsInPlace(const CScanImage& image, int rotation);
// Turns the image's block into the bitmap FillDib would fill (where DibFitsInPlace holds): the
// header in the room before the samples, the rows converted in place. The image's samples are the
// bitmap's rows afterwards; the caller takes the block (CScanImage::ReleaseBlock).
void MakeDibInPlace(CScanImage& image, int rotation);

// The file transfer's settings row by row: tables and hue/saturation/brightness; with a descreen
// level every row is replaced by its smoothing with its neighbours. Depths 8 and 24 only.
// 0 when the ring cannot be had.
int FinishForFile(CScanImage& image, const FinishSettings& s);

}  // namespace xfer
