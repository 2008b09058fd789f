// The header line printed above each page: field substitution and rendering into fax rows
// in the built-in 8 x 16 font (ASCII; anything else prints as '?').
#pragma once
#include <string>

#include "BmpImage.h"

namespace fxl {

struct HeaderFields {
    std::string recipient;  // $R
    std::string stationId;  // $I
    std::string date;       // $D, "YYYY-MM-DD"
    std::string time;       // $T, "HH:MM"
    int page = 1;           // $P
    int pages = 1;          // $N
};

// Replaces $R, $I, $D, $T, $P and $N; any other "$x" stays as written.
std::string ExpandHeader(const std::string& line, const HeaderFields& fields);

// Header rows as wide as the fax: 8-pixel cells, 16 glyph rows at high resolution and 8 (each
// pair of rows merged) at standard resolution, with a margin above and below; text beyond the
// width is cut. An empty text gives no rows.
BilevelImage RenderHeader(const std::string& text, uint32_t faxWidth, bool highResolution);

// The current local date and time in the header's formats.
void HeaderNow(std::string& date, std::string& time);

}  // namespace fxl
