// The header line printed above each page: field substitution and rendering into fax rows
// with the built-in 5 x 7 font (ASCII; anything else prints as '?').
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

// Header rows as wide as the fax: each glyph doubled in width, and in height at high
// resolution; text beyond the width is cut. An empty text gives no rows.
BilevelImage RenderHeader(const std::string& text, uint32_t faxWidth, bool highResolution);

// The current local date and time in the header's formats.
void HeaderNow(std::string& date, std::string& time);

}  // namespace fxl
