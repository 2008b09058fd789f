/*
 * Builds each colour's light and dark tables from the scenario's seed, so equal settings give
 * equal tables. The random draws happen in pixel order, and adding or moving one changes the
 * values after it.
 */
#include "Optics.h"

namespace usbsim {

void Optics::Build(const ScenarioConfig& cfg) {
    using namespace sensor;
    SimRandom rnd(cfg.seed);
    double scale = cfg.brightness / 200.0;
    double centre = kActive0 + kActive / 2.0, half = kActive / 2.0;
    for (int c = 0; c < 3; ++c) {
        light_[c].assign(kPixels, 0.f);
        dark_[c].assign(kPixels, 0.f);
        for (int x = 0; x < kPixels; ++x) {
            double parity = (x & 1) ? -1.0 : 1.0;
            dark_[c][x] = float(kDarkMv + cfg.dsnu * rnd.Gauss() + 0.5 * parity);
            if (x < kActive0) continue;
            // u runs from -1 to about 1 across the active pixels, so the edges lose the full
            // falloff.
            double u = (x - centre) / half;
            double illum = 1.0 - cfg.falloff * u * u;
            double prnu = 1.0 + cfg.prnu * rnd.Gauss() + 0.005 * parity * (cfg.prnu > 0 ? 1 : 0);
            light_[c][x] = float(kSignalMv[c] * scale * illum * prnu);
        }
    }
    noise_ = cfg.noise;
}

}  // namespace usbsim
