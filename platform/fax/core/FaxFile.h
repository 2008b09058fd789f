// The fax file: a bilevel page laid out on the fax width, written as a single-strip TIFF Class F
// file (MH, EOL-aligned rows, first bit in the LSB), read back for sending, and turned into the
// phase C data of a transmission.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "BmpImage.h"

namespace fxl {

enum FaxConvertOption : uint32_t {
    coCenterImage = 1u << 0,
    coDoubleWidth = 1u << 1,
    coHalfHeight = 1u << 2,  // halves the rows at standard resolution only (even rows kept)
    coYieldOften = 1u << 3,  // accepted; the conversion is quick and never pumps messages
};

constexpr uint32_t kFaxWidthNormal = 1728;
constexpr uint32_t kFaxWidthWide = 2048;
constexpr uint32_t kLinesPerInchNormal = 98;
constexpr uint32_t kLinesPerInchHigh = 196;

struct FaxLayout {
    uint32_t faxWidth = kFaxWidthNormal;  // 1728 or 2048
    bool highResolution = false;
    uint32_t options = 0;                 // FaxConvertOption bits
};

// Places the image on the fax width: doubled with coDoubleWidth, the right part cropped when it is
// wider than the fax, centred with coCenterImage (else left-justified), white fill; rows halved
// with coHalfHeight at standard resolution.
BilevelImage LayoutPage(const BilevelImage& image, const FaxLayout& layout);

// MH strip of the laid-out page: each row is a byte-aligned EOL followed by its runs.
std::vector<uint8_t> EncodeMhStrip(const BilevelImage& page);

// The complete TIFF Class F file.
std::vector<uint8_t> BuildFaxTiff(const BilevelImage& page, bool highResolution);

struct FaxFileInfo {
    uint32_t width = 0;
    uint32_t rows = 0;
    bool highResolution = false;
    std::vector<uint8_t> strip;  // MH data, FillOrder 2
};

// Accepts a TIFF Class F file as BuildFaxTiff writes it (also split into several strips).
bool ParseFaxTiff(const std::vector<uint8_t>& file, FaxFileInfo& info, std::string& error);

// Phase C data for the wire: the strip with every row padded with zero bits before its EOL to at
// least minLineBits bits, then RTC (six EOLs). Not yet DLE-stuffed.
std::vector<uint8_t> BuildPhaseC(const std::vector<uint8_t>& strip, size_t minLineBits);

// Doubles every DLE (0x10) and appends DLE ETX.
std::vector<uint8_t> DleStuff(const std::vector<uint8_t>& data);

}  // namespace fxl
