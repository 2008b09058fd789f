/*
 * Paints the simulator's documents into RGB images by plain arithmetic, so equal calls give equal
 * pixels. Chart positions are in millimetres and pass through one rounding helper, which boxes and
 * caption cells share. The chart is built up on white: patches, ramp, square, caption, then the
 * photograph area pixel by pixel. Line pairs and film strip are separate images with their own
 * rasters.
 */
#include "TestChart.h"

#include <cmath>

namespace usbsim {
namespace {
// Rounds to the nearest pixel, so two boxes given the same millimetre edge get the same pixel
// edge. At 200 dpi, 10 mm is 78.74 and gives 79.
int Px(double mm, double dpi) { return int(std::lround(mm * dpi / 25.4)); }

// A 5 x 7 font for the chart's caption (rows top first, bit 4 = left column).
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}}, {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
};

// Writes text with font pixels of cell mm, top-left at (x, y) mm.
void Text(RgbImage& im, double dpi, double x, double y, double cell, const char* text) {
    // Each character advances six cells, five for the glyph and one as a gap, so cells of 1.5 mm
    // put the letters 9 mm apart.
    for (const char* t = text; *t; ++t, x += 6 * cell) {
        for (const auto& g : kFont) {
            // A character without a glyph, such as the space, draws nothing but still advances.
            if (g.c != *t) continue;
            // The mask 0x10 >> c goes from the left column to the right: row 0x10 of the L sets
            // column 0 only.
            for (int r = 0; r < 7; ++r)
                for (int c = 0; c < 5; ++c)
                    if (g.rows[r] & (0x10 >> c))
                        im.Fill(Px(x + c * cell, dpi), Px(y + r * cell, dpi), Px(x + (c + 1) * cell, dpi),
                                Px(y + (r + 1) * cell, dpi), 0, 0, 0);
        }
    }
}
}

RgbImage MakeTestChart() {
    using namespace chart;
    RgbImage im;
    im.Resize(Px(kWidthMm, kDpi), Px(kHeightMm, kDpi), 255);
    auto box = [&](double x0, double y0, double x1, double y1, uint8_t r, uint8_t g, uint8_t b) {
        im.Fill(Px(x0, kDpi), Px(y0, kDpi), Px(x1, kDpi), Px(y1, kDpi), r, g, b);
    };
    static const uint8_t patches[8][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255}, {0, 255, 255},
                                          {255, 0, 255}, {255, 255, 0}, {0, 0, 0},   {255, 255, 255}};
    for (int i = 0; i < 8; ++i)
        box(kPatchX0 + i * kPatchW, kPatchY0, kPatchX0 + (i + 1) * kPatchW, kPatchY1, patches[i][0],
            patches[i][1], patches[i][2]);
    for (int i = 0; i <= 10; ++i) {
        uint8_t v = uint8_t(std::lround(255.0 * i / 10));
        box(kRampX0 + i * kRampW, kRampY0, kRampX0 + (i + 1) * kRampW, kRampY1, v, v, v);
        double c = kRampX0 + (i + 0.5) * kRampW;
        box(c - 0.5, 35, c + 0.5, 38, 0, 0, 0);
    }
    box(kSquareX0, kSquareY0, kSquareX1, kSquareY1, 0, 0, 0);
    // A caption that shows a mirrored or rotated image at once, large and small.
    Text(im, kDpi, kTextX, kTextY, 1.5, "KOVALTE Z58");
    Text(im, kDpi, kTextX, kTextY + 14, 0.5, "TEST CHART");
    // Photograph-like: hue across, brightness down, a warm disc and a soft shadow.
    int x0 = Px(kPhotoX0, kDpi), x1 = Px(kPhotoX1, kDpi), y0 = Px(kPhotoY0, kDpi), y1 = Px(kPhotoY1, kDpi);
    double cx = (x0 + x1) * 0.5, cy = (y0 + y1) * 0.5, rad = (y1 - y0) * 0.3;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            double u = double(x - x0) / (x1 - x0), v = double(y - y0) / (y1 - y0);
            // u stays below 1, so h stays below 6. Its whole part picks the hue sector and f is
            // the place within it: u = 0.25 gives h = 1.5, sector 1, colour (0.5, 1, 0).
            double h = u * 6.0, f = h - std::floor(h);
            double r, g, b;
            switch (int(h) % 6) {
                case 0: r = 1, g = f, b = 0; break;
                case 1: r = 1 - f, g = 1, b = 0; break;
                case 2: r = 0, g = 1, b = f; break;
                case 3: r = 0, g = 1 - f, b = 1; break;
                case 4: r = f, g = 0, b = 1; break;
                default: r = 1, g = 0, b = 1 - f; break;
            }
            double light = 0.25 + 0.75 * (1 - v), sat = 0.35 + 0.65 * v;
            // Mixes the hue with white by saturation, then dims it. The result stays within 0..1,
            // which the conversion to bytes below relies on.
            r = light * (1 - sat + sat * r);
            g = light * (1 - sat + sat * g);
            b = light * (1 - sat + sat * b);
            double d = std::hypot(x - cx, y - cy) / rad;
            if (d < 1) {
                // A raised cosine: 1 at the centre, 0.5 at half the radius and 0 at the rim, so
                // the disc has no hard edge.
                double s = 0.5 + 0.5 * std::cos(d * 3.14159265);
                r = r * (1 - s) + s * 0.93;
                g = g * (1 - s) + s * 0.72;
                b = b * (1 - s) + s * 0.58;
            }
            uint8_t* p = im.At(x, y);
            p[0] = uint8_t(std::lround(255 * r));
            p[1] = uint8_t(std::lround(255 * g));
            p[2] = uint8_t(std::lround(255 * b));
        }
    return im;
}

RgbImage MakeLinePairs() {
    using namespace chart;
    RgbImage im;
    int n = Px(kPairsMm, kPairsDpi);
    im.Resize(n, n, 255);
    // Four groups each half: periods of 2, 4, 8 and 16 pixels at 1200 dpi; vertical lines in the
    // upper half, horizontal lines in the lower half.
    int group = n / 4;
    // 20 mm at 1200 dpi is 945 pixels and a group is 236 wide, so the last column belongs to no
    // group and stays white.
    for (int gi = 0; gi < 4; ++gi) {
        int period = 2 << gi;
        for (int y = 0; y < n; ++y)
            for (int x = gi * group; x < (gi + 1) * group; ++x) {
                // Counting starts at the group's left edge or at the middle row, so each group
                // begins with a black line. With period 4, counts 0 and 1 are black, 2 and 3
                // white.
                int along = y < n / 2 ? x - gi * group : y - n / 2;
                if ((along % period) < period / 2) {
                    uint8_t* p = im.At(x, y);
                    p[0] = p[1] = p[2] = 0;
                }
            }
    }
    return im;
}

RgbImage MakeFilmStrip(int dpi) {
    RgbImage im;
    int w = int(0.9 * dpi), h = int(1.4 * dpi);
    im.Resize(w, h, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double u = double(x) / w, v = double(y) / h;
            uint8_t* p = im.At(x, y);
            p[0] = uint8_t(40 + 200 * u);
            p[1] = uint8_t(40 + 200 * v);
            p[2] = uint8_t(40 + 200 * (1 - u));
            // v is stretched by about the height to width ratio, 1.4 / 0.9, so the disc comes out
            // round with a radius of a quarter of the width.
            if (std::hypot(u - 0.5, (v - 0.5) * 1.55) < 0.25) p[0] = p[1] = p[2] = 230;
        }
    return im;
}

}  // namespace usbsim
