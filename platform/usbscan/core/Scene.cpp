/*
 * Works out what one colour channel sees along a row of the flatbed. Build turns the scenario into
 * positions and image layers, Prepare maps one scan's sample positions to image columns, and Row
 * paints a line from the back to the front. Prepare has to follow every Build before Row is
 * called, since new layers have no column maps yet. Row is const but fills the layers' kept rows
 * and the film scratch without a lock, so calls on one Scene must not overlap.
 */
#include "Scene.h"

#include <algorithm>
#include <cmath>

#include "Optics.h"
#include "TestChart.h"

namespace usbsim {

bool Scene::Build(const ScenarioConfig& cfg, std::string& error) {
    using namespace geometry;
    // Image bytes become linear light before any interpolation, with a gamma of 2.2: byte 128
    // gives about 0.22, not 0.5.
    for (int i = 0; i < 256; ++i) lin_[i] = float(std::pow(i / 255.0, 2.2));
    glassX_ = kGlassX + cfg.dxPx;
    glassY_ = kGlassY + cfg.dySteps;
    glassLen_ = kGlassLength;
    markX_ = kMarkX + cfg.dxPx;
    markY_ = kMarkY + cfg.dySteps;
    stripEnd_ = kStripEnd + cfg.dySteps;
    mark_ = cfg.mark;
    holder_ = cfg.filmHolder;
    tpu_ = cfg.tpuAttached;
    background_ = cfg.background;
    reflector_ = cfg.reflector;
    tpuBrightness_ = cfg.tpuBrightness;
    // The opening is given in inches, so 1200 turns it into pixels and steps: with dxPx 0 its left
    // edge is 354 + 3.945 * 1200 = 5088.
    filmX0_ = glassX_ + kFilmX0 * 1200;
    filmX1_ = glassX_ + kFilmX1 * 1200;
    filmY0_ = glassY_ + kFilmY0 * 1200;
    filmY1_ = glassY_ + kFilmY1 * 1200;
    layers_.clear();
    dust_.clear();
    SimRandom rnd(cfg.seed ^ 0xD057);
    for (int i = 0; i < cfg.dust; ++i)
        dust_.push_back({66 + rnd.Uniform() * 10800, rnd.Uniform() * (stripEnd_ - 20), 2 + rnd.Uniform() * 4});
    // Millimetres become units of 1/1200 inch and the dpi becomes image pixels per unit: 25.4 mm
    // is 1200 units, and a 300 dpi image advances 0.25 pixel per unit.
    auto add = [&](std::shared_ptr<const RgbImage> im, double xMm, double yMm, double dpi, bool film) {
        Layer l;
        l.image = std::move(im);
        l.x0 = glassX_ + xMm * 1200 / 25.4;
        l.y0 = glassY_ + yMm * 1200 / 25.4;
        l.pxPerUnit = dpi / 1200.0;
        l.film = film;
        layers_.push_back(std::move(l));
    };
    if (cfg.docs.empty() && cfg.defaultChart) {
        // The built-in documents are made once per process and shared.
        static const auto testChart = std::make_shared<const RgbImage>(MakeTestChart());
        static const auto linePairs = std::make_shared<const RgbImage>(MakeLinePairs());
        add(testChart, chart::kXMm, chart::kYMm, chart::kDpi, false);
        add(linePairs, chart::kXMm + chart::kPairsXMm, chart::kYMm + chart::kPairsYMm, chart::kPairsDpi,
            false);
    }
    // Row paints the layers in this order, so a later document covers an earlier one. A failed
    // load returns with the new geometry and only the layers added so far.
    for (const auto& d : cfg.docs) {
        auto im = std::make_shared<RgbImage>();
        if (!LoadBmp24(d.file, *im, error)) return false;
        add(im, d.xMm, d.yMm, d.dpi, false);
    }
    if (holder_ || tpu_) {
        std::shared_ptr<const RgbImage> film;
        if (!cfg.filmImage.empty()) {
            auto im = std::make_shared<RgbImage>();
            if (!LoadBmp24(cfg.filmImage, *im, error)) return false;
            film = im;
        } else {
            static const auto strip = std::make_shared<const RgbImage>(MakeFilmStrip(600));
            film = strip;
        }
        // The strip is stretched over the opening.
        Layer l;
        l.image = std::move(film);
        l.x0 = filmX0_;
        l.y0 = filmY0_;
        // The width alone sets the scale for both axes; if the image is too short for the opening,
        // Taps repeats its last row.
        l.pxPerUnit = l.image->width / (filmX1_ - filmX0_);
        l.film = true;
        layers_.push_back(std::move(l));
    }
    return true;
}

void Scene::Prepare(const std::vector<float>& xs) {
    xs_ = xs;
    // Each covered stretch is one run for increasing positions; the loops still test every sample.
    auto span = [&](auto&& covers, size_t& first, size_t& end) {
        first = end = 0;
        for (size_t i = 0; i < xs.size(); ++i)
            if (covers(i)) {
                if (end == 0) first = i;
                end = i + 1;
            }
    };
    span([&](size_t i) { return xs[i] >= glassX_ && xs[i] < glassX_ + geometry::kGlassWidth; }, glassFirst_, glassEnd_);
    for (auto& l : layers_) {
        l.col.assign(xs.size(), -1);
        l.frac.assign(xs.size(), 0.f);
        for (size_t i = 0; i < xs.size(); ++i) {
            // Pixel centres lie half a pixel in, hence the - 0.5: at 0.25 pixel per unit, a sample
            // 11 units right of x0 gives 2.25, so column 2 with weight 0.25 for column 3.
            double u = (xs[i] - l.x0) * l.pxPerUnit - 0.5;
            if (u < -0.5 || u > l.image->width - 0.5) continue;
            if (u < 0) u = 0;
            int c = int(u);
            // The last column has no right neighbour; weight 0 keeps Across from reading past it.
            if (c >= l.image->width - 1) {
                l.col[i] = l.image->width - 1;
                l.frac[i] = 0;
            } else {
                l.col[i] = c;
                l.frac[i] = float(u - c);
            }
        }
        span([&](size_t i) { return l.col[i] >= 0; }, l.first, l.end);
        // Rows kept from the previous scan were resampled for other positions, so they are marked
        // empty.
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < Layer::kKeptRows; ++k) {
                l.across[c][k].assign(xs.size(), 0.f);
                l.acrossRow[c][k] = -1;
            }
    }
}

// Keeps rows by the low two bits of r, so adjacent rows never share a slot and both pointers Taps
// takes stay valid together: rows 5 and 6 use slots 1 and 2, and row 9 later replaces row 5. The
// mask needs kKeptRows to be a power of two.
const float* Scene::Across(const Layer& l, int c, int r) const {
    const int slot = r & (Layer::kKeptRows - 1);
    float* h = l.across[c][slot].data();
    if (l.acrossRow[c][slot] == r) return h;
    const uint8_t* row = l.image->At(0, r);
    for (size_t i = l.first; i < l.end; ++i) {
        const int c0 = l.col[i];
        if (c0 < 0) continue;
        const float fx = l.frac[i];
        const int c1 = c0 + (fx > 0 ? 1 : 0);
        const float a = lin_[row[3 * c0 + c]], b = lin_[row[3 * c1 + c]];
        h[i] = a + (b - a) * fx;
    }
    l.acrossRow[c][slot] = r;
    return h;
}

Scene::RowTaps Scene::Taps(const Layer& l, double y, int c) const {
    double v = (y - l.y0) * l.pxPerUnit - 0.5;
    if (v < 0) v = 0;
    int r0 = int(v);
    float fy = float(v - r0);
    // From the last row on, both taps are that row with weight 0, so nothing below the image is
    // read.
    if (r0 >= l.image->height - 1) r0 = l.image->height - 1, fy = 0;
    const int r1 = r0 + (fy > 0 ? 1 : 0);
    return {&l, Across(l, c, r0), Across(l, c, r1), fy};
}

void Scene::Row(double y, int c, bool transparencyLamp, float* out, size_t first, size_t step) const {
    using namespace geometry;
    size_t n = xs_.size();
    // The first sample of the series at or after i.
    auto from = [first, step](size_t i) { return i <= first ? first : i + (step - (i - first) % step) % step; };
    auto filmTaps = [&] {
        filmTaps_.clear();
        for (const auto& l : layers_)
            if (l.film && l.image->height > 0) filmTaps_.push_back(Taps(l, y, c));
    };
    if (transparencyLamp) {
        // Only the light box shines; without the kit there is no light at all.
        for (size_t i = first; i < n; i += step) out[i] = 0;
        if (!tpu_ || y < filmY0_ || y >= filmY1_) return;
        filmTaps();
        for (size_t i = first; i < n; i += step) {
            if (xs_[i] < filmX0_ || xs_[i] >= filmX1_) continue;
            out[i] = float(Transmission(filmTaps_.data(), filmTaps_.size(), i) * tpuBrightness_);
        }
        return;
    }
    if (y < glassY_) {
        bool strip = y < stripEnd_;
        bool markRow = mark_ && y < markY_;
        for (size_t i = first; i < n; i += step)
            out[i] = float(!strip ? kFrame : (markRow && xs_[i] < markX_) ? kMarkBlack : kStripWhite);
        if (strip)
            for (const auto& d : dust_) {
                // Testing x and y apart makes a speck a square of side 2r. The minimum darkens the
                // white strip to 0.3 but leaves the mark at 0.03.
                if (std::fabs(y - d.y) >= d.r) continue;
                for (size_t i = first; i < n; i += step)
                    if (std::fabs(xs_[i] - d.x) < d.r) out[i] = std::min(out[i], 0.3f);
            }
        return;
    }
    if (y >= glassY_ + glassLen_) {
        for (size_t i = first; i < n; i += step) out[i] = float(kFrame);
        return;
    }
    // Frame outside the glass, the backing inside; each document over what lies below it, the
    // film holder over all.
    auto inGlass = [&](size_t i) {
        const double x = xs_[i];
        return x >= glassX_ && x < glassX_ + kGlassWidth;
    };
    const float frame = float(kFrame), backing = float(background_);
    for (size_t i = first; i < n; i += step) out[i] = inGlass(i) ? backing : frame;
    for (const auto& l : layers_) {
        if (l.film || y < l.y0 || y >= l.y0 + l.image->height / l.pxPerUnit) continue;
        const RowTaps t = Taps(l, y, c);
        // Only samples in both runs are painted, so a document overhanging the glass is cut off at
        // its edge. The start is moved onto the caller's series: with first 1 and step 2, a run
        // starting at 4 is entered at 5.
        const size_t end = std::min(l.end, glassEnd_);
        for (size_t i = from(std::max(l.first, glassFirst_)); i < end; i += step)
            if (l.col[i] >= 0 && inGlass(i)) out[i] = Sample(t, i);
    }
    if (!holder_ || y < filmY0_ - 300 || y >= filmY1_ + 300) return;
    const bool filmRow = y >= filmY0_ && y < filmY1_;
    if (filmRow) filmTaps();
    for (size_t i = from(glassFirst_); i < glassEnd_; i += step) {
        const double x = xs_[i];
        if (!inGlass(i) || x < filmX0_ - 300 || x >= filmX1_ + 300) continue;
        out[i] = float(kHolderFrame);
        // Replaces the holder's frame inside the opening: with reflector 0.9, film passing half
        // the light gives 0.45.
        if (filmRow && x >= filmX0_ && x < filmX1_)
            out[i] = float(reflector_ * Transmission(filmTaps_.data(), filmTaps_.size(), i));
    }
}

}  // namespace usbsim
