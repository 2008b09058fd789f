// What lies in front of the sensor: the calibration strip and reference mark under the frame,
// the frame, the lid backing, document layers, the film holder and the transparency unit's light
// box. Coordinates are optical pixels across (1200 per inch) and carriage steps down (1200 per
// inch); reflectances are linear per channel.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Image.h"
#include "Scenario.h"

namespace usbsim {

namespace geometry {
constexpr double kGlassX = 354;        // optical px of the glass's left edge
constexpr double kGlassY = 591;        // step of the glass's top edge
constexpr double kGlassWidth = 10296;  // px (218 mm)
constexpr double kGlassLength = 14079; // steps (298 mm)
constexpr double kTravel = 15267;      // steps from home to the far end
constexpr double kStripEnd = 497;      // the strip ends 2 mm before the glass
constexpr double kMarkX = 278;         // the mark covers optical px < this
constexpr double kMarkY = 265;         // and steps < this
constexpr double kStripWhite = 1.0, kMarkBlack = 0.03, kFrame = 0.08, kHolderFrame = 0.04;
// Film holder opening, inches from the glass origin.
constexpr double kFilmX0 = 3.945, kFilmX1 = 4.845, kFilmY0 = 0.52, kFilmY1 = 1.92;
}  // namespace geometry

class Scene {
public:
    // Builds the layers; false with a message when a document cannot be read.
    bool Build(const ScenarioConfig& cfg, std::string& error);

    double GlassX() const { return glassX_; }
    double GlassY() const { return glassY_; }
    bool InGlass(double x, double y) const {
        return y >= glassY_ && y < glassY_ + glassLen_ && x >= glassX_ && x < glassX_ + geometry::kGlassWidth;
    }

    // Prepares the column maps for one scan: xs are the optical x positions of the samples.
    void Prepare(const std::vector<float>& xs);
    // Reflectance (or, with the transparency lamp, transmitted light) of channel c along row y, at
    // the prepared samples first, first + step, ... (step 1 or 2; the others are left as they are).
    void Row(double y, int c, bool transparencyLamp, float* out, size_t first = 0, size_t step = 1) const;

private:
    struct Layer {
        std::shared_ptr<const RgbImage> image;
        double x0 = 0, y0 = 0, pxPerUnit = 1;  // image px per optical px / step
        bool film = false;
        std::vector<int> col;     // per prepared sample: left image column, or -1 outside
        std::vector<float> frac;  // bilinear weight of the right column
        size_t first = 0, end = 0;  // the prepared samples it covers
        // Rows resampled across, per channel: a few kept while a scan moves down the layer.
        static constexpr int kKeptRows = 4;
        mutable std::vector<float> across[3][kKeptRows];
        mutable int acrossRow[3][kKeptRows];  // the image row held, -1 for none
    };
    // A layer's two image rows around row y, resampled across to the prepared samples for one
    // channel, and the weight of the lower one.
    struct RowTaps {
        const Layer* layer;
        const float* upper;
        const float* lower;
        float fy;
    };
    RowTaps Taps(const Layer& l, double y, int c) const;
    // Image row r of channel c across the prepared samples the layer covers (the horizontal half
    // of the bilinear sample), from the layer's few rows kept.
    const float* Across(const Layer& l, int c, int r) const;
    // Bilinear sample at prepared sample i (the layer covers it).
    static float Sample(const RowTaps& t, size_t i) { return t.upper[i] + (t.lower[i] - t.upper[i]) * t.fy; }
    // Film layers' transmission at sample i (1 where none covers it).
    static float Transmission(const RowTaps* film, size_t count, size_t i) {
        float t = 1;
        for (size_t k = 0; k < count; ++k)
            if (film[k].layer->col[i] >= 0) t = Sample(film[k], i);
        return t;
    }
    struct Speck {
        double x, y, r;
    };
    std::vector<Layer> layers_;
    std::vector<Speck> dust_;  // on the calibration strip
    std::vector<float> xs_;
    size_t glassFirst_ = 0, glassEnd_ = 0;  // the prepared samples inside the glass
    mutable std::vector<RowTaps> filmTaps_;  // scratch of Row
    float lin_[256];
    double glassX_ = geometry::kGlassX, glassY_ = geometry::kGlassY, glassLen_ = 0;
    double markX_ = geometry::kMarkX, markY_ = geometry::kMarkY, stripEnd_ = geometry::kStripEnd;
    bool mark_ = true, holder_ = false, tpu_ = false;
    double background_ = 0.88, reflector_ = 0.9, tpuBrightness_ = 1;
    double filmX0_ = 0, filmX1_ = 0, filmY0_ = 0, filmY1_ = 0;
};

}  // namespace usbsim
