/*
 * Does the arithmetic of scan jobs and converts the preset file's bytes, keeping no state between
 * calls. Selections in page pixels become inches, inches and resolution become pixel counts and
 * byte totals, and these are held against limits. The preset functions turn a PresetFile into
 * bytes and back, and reading refuses an index outside its list.
 */
#include "ScanJobChecks.h"

#include "ScanTables.h"

namespace z58ui {

int BitsForMode(int mode, bool eightBitHost, bool multiJob) {
    static const int kFive[] = {1, 8, 16, 24, 48};
    static const int kThree[] = {1, 8, 24};
    // A mode outside the list falls back to 24 bits, except for a multi job on an eight-bit host,
    // which gets 1.
    if (eightBitHost) return mode >= 0 && mode < 3 ? kThree[mode] : multiJob ? 1 : 24;
    return mode >= 0 && mode < 5 ? kFive[mode] : 24;
}

AreaInches SingleJobArea(const Box& sel, int pageWidth, int pageHeight, float paperWidth, float paperHeight,
                         bool preset) {
    const bool allZero = sel.left == 0 && sel.top == 0 && sel.right == 0 && sel.bottom == 0;
    if (!preset && allZero) return {0.0f, 0.0f, paperWidth, paperHeight};
    AreaInches a = {0.0f, 0.0f, paperWidth, paperHeight};
    const int sw = sel.right - sel.left, sh = sel.bottom - sel.top;
    // A preset with a zero-width selection keeps the full paper width, and height is treated alike
    // on its own. Otherwise 50 to 150 on a page 425 wide, with 8.5-inch paper, gives left 1.0 and
    // right 3.0.
    if (pageWidth > 0 && !(preset && sw == 0)) {
        const float left = sel.left * paperWidth / pageWidth, width = sw * paperWidth / pageWidth;
        a.left = left;
        a.right = left + width;
    }
    if (pageHeight > 0 && !(preset && sh == 0)) {
        const float top = sel.top * paperHeight / pageHeight, height = sh * paperHeight / pageHeight;
        a.top = top;
        a.bottom = top + height;
    }
    return a;
}

AreaInches JobFrameArea(const Box& r, int pageWidth, int pageHeight, float paperWidth, float paperHeight,
                        float divisor) {
    AreaInches a = {0.0f, 0.0f, 0.0f, 0.0f};
    // An unusable page size or divisor gives an empty area, not the whole paper as in
    // SingleJobArea.
    if (pageWidth <= 0 || pageHeight <= 0 || divisor == 0.0f) return a;
    const float left = r.left * paperWidth / pageWidth / divisor;
    const float width = (r.right - r.left) * paperWidth / pageWidth / divisor;
    const float top = r.top * paperHeight / pageHeight / divisor;
    const float height = (r.bottom - r.top) * paperHeight / pageHeight / divisor;
    return {left, top, left + width, top + height};
}

JobSize CheckJobPixels(double xDpi, double yDpi, double widthInches, double heightInches, int mode) {
    long long px = static_cast<long long>(xDpi * widthInches), py = static_cast<long long>(yDpi * heightInches);
    // Counts are cut down to a multiple of the step before the test. 120 dpi over 0.25 inch is 30
    // pixels: mode 0 cuts it to 0, too small, and mode 1 to 28, which fits.
    const long long step = mode == 0 ? 32 : (mode >= 1 && mode <= 4) ? 4 : 1;
    px -= px % step;
    py -= py % step;
    if (px < 24) return JobSize::WidthTooSmall;
    if (py < 24) return JobSize::HeightTooSmall;
    return JobSize::Fits;
}

double JobBytes(double xDpi, double yDpi, double widthInches, double heightInches, int mode, bool eightBitHost) {
    return xDpi * widthInches * yDpi * heightInches * BytesPerPixel(mode, eightBitHost);
}

bool IsLargeImage(double bytes) { return bytes > 104857600.0; }

uint64_t DiskBytesNeeded(double bytes) {
    if (bytes <= 0) return 0;
    // The cap avoids an out-of-range conversion, and the 50 held back keeps the addition below
    // from wrapping. 100 stays 100, 101 becomes 151.
    uint64_t n = bytes >= 1.8e19 ? UINT64_MAX - 50 : static_cast<uint64_t>(bytes);
    return n > 100 ? n + 50 : n;
}

bool IsImageTooLarge(double bytes) { return bytes / 1024 / 1024 / 1024 > 1.7; }

namespace {
int32_t I32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }
}  // namespace

bool ParsePresetFile(const uint8_t* data, size_t size, PresetFile& out) {
    if (!data || size < kPresetFileBytes) return false;
    PresetFile f = {};
    f.mode = I32(data);
    f.descreen = I32(data + 4);
    f.scanSize = I32(data + 8);
    f.resolution = I32(data + 12);
    f.current = I32(data + 16);
    if (!In(f.current, 0, 4) || !In(f.mode, 0, 4) || !In(f.descreen, 0, 3) || !In(f.scanSize, 0, 2) ||
        !In(f.resolution, 0, 9))
        return false;
    for (int n = 0; n < 5; ++n) {
        // Ten-byte records follow the 20-byte header, each two single bytes and two 32-bit values,
        // so preset 2 starts at 40.
        const uint8_t* p = data + 20 + 10 * n;
        ScanPreset& s = f.presets[n];
        s.colourMode = p[0];
        s.descreen = p[1];
        s.paperSize = I32(p + 2);
        s.resolution = I32(p + 6);
        if (!In(s.colourMode, 0, 4) || !In(s.descreen, 0, 3) || !In(s.paperSize, 0, 2) || !In(s.resolution, 0, 9))
            return false;
    }
    // Assigned only once every index has passed, so a refused file leaves out untouched.
    out = f;
    return true;
}

// Writes the layout ParsePresetFile reads, lowest byte first. Indices must already be within their
// lists, or the whole file is refused on reading.
void FormatPresetFile(const PresetFile& file, uint8_t (&out)[kPresetFileBytes]) {
    auto put = [&out](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    };
    put(0, file.mode);
    put(4, file.descreen);
    put(8, file.scanSize);
    put(12, file.resolution);
    put(16, file.current);
    for (int n = 0; n < 5; ++n) {
        const size_t at = 20 + 10 * n;
        const ScanPreset& s = file.presets[n];
        out[at] = s.colourMode;
        out[at + 1] = s.descreen;
        put(at + 2, s.paperSize);
        put(at + 6, s.resolution);
    }
}

PresetFile DefaultPresetFile(bool eightBitHost) {
    const uint8_t colour = eightBitHost ? 2 : 3;
    PresetFile f = {colour, 0, 0, 6, 0, {{colour, 6, 0, 0}, {colour, 4, 2, 0}, {0, 4, 0, 0}, {colour, 1, 0, 0},
                                         {colour, 4, 0, 0}}};
    return f;
}

bool PresetDescreenAllowed(int mode, int resolution, bool eightBitHost) {
    // In the five-mode list the odd indices 1 and 3 are 8-bit gray and 24-bit colour; in the
    // three-mode list only 0 lacks 8 bits per channel. Resolution index 9 is refused in both.
    const bool eightBitsPerChannel = eightBitHost ? mode != 0 : mode % 2 != 0;
    return eightBitsPerChannel && resolution <= 8;
}

}  // namespace z58ui
