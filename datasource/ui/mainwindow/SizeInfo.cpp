/*
 * Computes the strip's figures: ComputeSizeInfo picks the area, scales it by the dpi and rounds
 * the pixels by mode, then MemoryText turns the rounded size into B, KB or MB.
 */
#include "SizeInfo.h"

#include <cstdio>

#include "ScanTables.h"

namespace z58ui {
namespace {

std::string Format(const char* format, double a) {
    char text[64];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

bool InModeTable(int mode, bool eightBitHost) { return mode >= 0 && mode <= (eightBitHost ? 2 : 4); }

std::string MemoryText(const SizeInfo& s, const SizeInfoInput& in) {
    const double px = s.widthPixels, py = s.heightPixels;
    if (in.mode == 0) {
        // One bit per pixel: 4960 x 7008 gives 4243.125 KB, shown as "4.14MB".
        double v = py * (px / 8) / 1024;
        if (v > 1024) return Format("%.2f", v / 1024) + "MB";
        if (!in.hasPreview || v >= 0.01) return Format("%.2f", v) + "KB";
        return Format("%.2f", v * 1024) + "B";
    }
    double v = px * py * BytesPerPixel(in.mode, in.eightBitHost) / 1024 / 1024;
    // Without a preview, or for a mode outside the table, the unit stays MB however small the
    // value.
    if (!in.hasPreview || !InModeTable(in.mode, in.eightBitHost) || v >= 0.01) return Format("%.2f", v) + "MB";
    v *= 1024;
    if (v >= 0.01) return Format("%.2f", v) + "KB";
    return Format("%.2f", v * 1024) + "B";
}

}  // namespace

SizeInfo ComputeSizeInfo(const SizeInfoInput& in) {
    double left = 0, top = 0, width = in.paperWidth, height = in.paperHeight;
    if (in.hasPreview) {
        left = in.left;
        top = in.top;
        width = in.width;
        height = in.height;
    }
    SizeInfo s;
    s.originX = static_cast<int>(in.dpi * left);
    s.originY = static_cast<int>(in.dpi * top);
    double px = in.dpi * width, py = in.dpi * height;
    const int m = in.mode;
    if (m == 0) {
        // Integer division rounds down to a multiple of 32: 4962 gives 620, then 155, then 4960.
        px = static_cast<int>(px / 8) / 4 * 32;
        py = static_cast<int>(py / 8) / 4 * 32;
    } else if (m >= 1 && m <= 4) {
        px = static_cast<int>(px / 4) * 4;
        py = static_cast<int>(py / 4) * 4;
    }
    if (in.dpi > 1200) {
        // Width drops to a multiple of 8, height to an even number: a width of 19844 gives 9922,
        // 2480, 9920, then 19840.
        px = static_cast<int>(px) / 2 / 4 * 4 * 2;
        py = static_cast<int>(py) / 2 * 2;
    }
    s.widthPixels = px;
    s.heightPixels = py;
    char text[64];
    std::snprintf(text, sizeof text, "%d * %d", s.originX, s.originY);
    s.originText = text;
    std::snprintf(text, sizeof text, "%.0f * %.0f", px, py);
    s.sizeText = text;
    s.memoryText = MemoryText(s, in);
    return s;
}

}  // namespace z58ui
