/*
 * Prepares the line above a page in two separate steps: ExpandHeader puts the field values into a
 * template, and RenderHeader draws the resulting text as pixel rows from a fixed font. HeaderNow
 * supplies date and time strings in the form that HeaderFields expects; the other two functions
 * never read the clock.
 */
#include "FaxHeader.h"

#include <cstdio>
#include <ctime>

namespace fxl {

namespace {

// One row of a glyph from its picture: bit 7 the leftmost pixel.
constexpr uint8_t G(const char (&row)[9]) {
    // The parameter type demands eight characters and the terminator, so a picture row of another
    // length does not compile. "#......#" gives 0x81.
    uint8_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = static_cast<uint8_t>(bits << 1 | (row[i] == '#'));
    return bits;
}

constexpr uint32_t kCellWidth = 8;
constexpr uint32_t kCellRows = 16;

constexpr uint8_t kFont[] = {
#include "HeaderFont.inc"
};
static_assert(sizeof kFont == 95 * kCellRows, "one cell for each of ASCII 0x20 to 0x7E");

constexpr uint32_t kMarginRows = 2;  // above and below the text, at standard resolution

}  // namespace

std::string ExpandHeader(const std::string& line, const HeaderFields& f) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '$' && i + 1 < line.size()) {
            const char c = line[i + 1];
            const std::string* value = nullptr;
            std::string number;
            switch (c) {
            case 'R': value = &f.recipient; break;
            case 'I': value = &f.stationId; break;
            case 'D': value = &f.date; break;
            case 'T': value = &f.time; break;
            case 'P': number = std::to_string(f.page); value = &number; break;
            case 'N': number = std::to_string(f.pages); value = &number; break;
            }
            // Inserted values are not scanned again, so a recipient containing "$P" prints as it
            // is. The extra step skips the letter. In "$$P" the first '$' matches nothing and is
            // copied, which gives "$3" on page 3.
            if (value) {
                out += *value;
                ++i;
                continue;
            }
        }
        out += line[i];
    }
    return out;
}

BilevelImage RenderHeader(const std::string& text, uint32_t faxWidth, bool high) {
    BilevelImage img;
    if (text.empty()) return img;
    // Fine resolution shows every glyph row; standard resolution, half as many lines per inch,
    // merges each pair of rows so that thin strokes stay.
    const uint32_t glyphRows = high ? kCellRows : kCellRows / 2;
    const uint32_t margin = high ? 2 * kMarginRows : kMarginRows;
    img.width = faxWidth;
    // 16 + 2 * 4 = 24 rows at high resolution and 8 + 2 * 2 = 12 at standard, which is the same
    // height on paper.
    img.height = glyphRows + 2 * margin;
    img.pixels.assign(static_cast<size_t>(img.width) * img.height, 0);
    const uint32_t maxChars = faxWidth / kCellWidth;
    // Counts cells, not bytes: a multi-byte character moves i several places but pos only one.
    uint32_t pos = 0;
    for (size_t i = 0; i < text.size() && pos < maxChars; ++i) {
        unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch >= 0x80) {
            // One '?' per UTF-8 sequence.
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
            ch = '?';
        } else if (ch < 0x20 || ch > 0x7E) {
            ch = '?';
        }
        // The tests above leave ch within 0x20 to 0x7E, which keeps the index inside the 95 cells.
        const uint8_t* glyph = &kFont[(ch - 0x20) * kCellRows];
        for (uint32_t row = 0; row < glyphRows; ++row) {
            const uint8_t bits = high ? glyph[row] : static_cast<uint8_t>(glyph[2 * row] | glyph[2 * row + 1]);
            uint8_t* dst = &img.pixels[static_cast<size_t>(margin + row) * img.width + pos * kCellWidth];
            for (uint32_t x = 0; x < kCellWidth; ++x) dst[x] = (bits >> (7 - x)) & 1;
        }
        ++pos;
    }
    return img;
}

void HeaderNow(std::string& date, std::string& time) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
#ifdef _WIN32
    // The two platform calls take their arguments in opposite order.
    localtime_s(&t, &now);
#else
    localtime_r(&now, &t);
#endif
    char d[16], h[8];
    std::snprintf(d, sizeof d, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    std::snprintf(h, sizeof h, "%02d:%02d", t.tm_hour, t.tm_min);
    date = d;
    time = h;
}

}  // namespace fxl
