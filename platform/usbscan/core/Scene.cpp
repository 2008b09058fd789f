#include "Scene.h"

#include <algorithm>
#include <cmath>

#include "Optics.h"
#include "TestChart.h"

namespace usbsim {

bool Scene::Build(const ScenarioConfig& cfg, std::string& error) {
    using namespace geometry;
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
    filmX0_ = glassX_ + kFilmX0 * 1200;
    filmX1_ = glassX_ + kFilmX1 * 1200;
    filmY0_ = glassY_ + kFilmY0 * 1200;
    filmY1_ = glassY_ + kFilmY1 * 1200;
    layers_.clear();
    dust_.clear();
    SimRandom rnd(cfg.seed ^ 0xD057);
    for (int i = 0; i < cfg.dust; ++i)
        dust_.push_back({66 + rnd.Uniform() * 10800, rnd.Uniform() * (stripEnd_ - 20), 2 + rnd.Uniform() * 4});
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
        l.pxPerUnit = l.image->width / (filmX1_ - filmX0_);
        l.film = true;
        layers_.push_back(std::move(l));
    }
    return true;
}

void Scene::Prepare(const std::vector<float>& xs) {
    xs_ = xs;
    for (auto& l : layers_) {
        l.col.assign(xs.size(), -1);
        l.frac.assign(xs.size(), 0.f);
        for (size_t i = 0; i < xs.size(); ++i) {
            double u = (xs[i] - l.x0) * l.pxPerUnit - 0.5;
            if (u < -0.5 || u > l.image->width - 0.5) continue;
            if (u < 0) u = 0;
            int c = int(u);
            if (c >= l.image->width - 1) {
                l.col[i] = l.image->width - 1;
                l.frac[i] = 0;
            } else {
                l.col[i] = c;
                l.frac[i] = float(u - c);
            }
        }
    }
}

float Scene::Sample(const Layer& l, size_t i, double y, int c) const {
    int c0 = l.col[i];
    double v = (y - l.y0) * l.pxPerUnit - 0.5;
    if (v < 0) v = 0;
    int r0 = int(v);
    float fy = float(v - r0);
    if (r0 >= l.image->height - 1) r0 = l.image->height - 1, fy = 0;
    int r1 = r0 + (fy > 0 ? 1 : 0);
    int c1 = c0 + (l.frac[i] > 0 ? 1 : 0);
    const uint8_t* a = l.image->At(c0, r0);
    const uint8_t* b = l.image->At(c1, r0);
    const uint8_t* d = l.image->At(c0, r1);
    const uint8_t* e = l.image->At(c1, r1);
    float fx = l.frac[i];
    float top = lin_[a[c]] + (lin_[b[c]] - lin_[a[c]]) * fx;
    float bot = lin_[d[c]] + (lin_[e[c]] - lin_[d[c]]) * fx;
    return top + (bot - top) * fy;
}

void Scene::Row(double y, int c, bool transparencyLamp, float* out) const {
    using namespace geometry;
    size_t n = xs_.size();
    if (transparencyLamp) {
        // Only the light box shines; without the kit there is no light at all.
        for (size_t i = 0; i < n; ++i) out[i] = 0;
        if (!tpu_ || y < filmY0_ || y >= filmY1_) return;
        for (size_t i = 0; i < n; ++i) {
            if (xs_[i] < filmX0_ || xs_[i] >= filmX1_) continue;
            float t = 1;
            for (const auto& l : layers_)
                if (l.film && l.col[i] >= 0) t = Sample(l, i, y, c);
            out[i] = float(t * tpuBrightness_);
        }
        return;
    }
    if (y < glassY_) {
        bool strip = y < stripEnd_;
        bool markRow = mark_ && y < markY_;
        for (size_t i = 0; i < n; ++i)
            out[i] = float(!strip ? kFrame : (markRow && xs_[i] < markX_) ? kMarkBlack : kStripWhite);
        if (strip)
            for (const auto& d : dust_) {
                if (std::fabs(y - d.y) >= d.r) continue;
                for (size_t i = 0; i < n; ++i)
                    if (std::fabs(xs_[i] - d.x) < d.r) out[i] = std::min(out[i], 0.3f);
            }
        return;
    }
    if (y >= glassY_ + glassLen_) {
        for (size_t i = 0; i < n; ++i) out[i] = float(kFrame);
        return;
    }
    bool holderRow = holder_ && y >= filmY0_ - 300 && y < filmY1_ + 300;
    bool filmRow = holder_ && y >= filmY0_ && y < filmY1_;
    for (size_t i = 0; i < n; ++i) {
        double x = xs_[i];
        if (x < glassX_ || x >= glassX_ + kGlassWidth) {
            out[i] = float(kFrame);
            continue;
        }
        float r = float(background_);
        for (const auto& l : layers_) {
            if (l.film || l.col[i] < 0) continue;
            if (y < l.y0 || y >= l.y0 + l.image->height / l.pxPerUnit) continue;
            r = Sample(l, i, y, c);
        }
        if (holderRow && x >= filmX0_ - 300 && x < filmX1_ + 300) {
            r = float(kHolderFrame);
            if (filmRow && x >= filmX0_ && x < filmX1_) {
                float t = 1;
                for (const auto& l : layers_)
                    if (l.film && l.col[i] >= 0) t = Sample(l, i, y, c);
                r = float(reflector_ * t);
            }
        }
        out[i] = r;
    }
}

}  // namespace usbsim
