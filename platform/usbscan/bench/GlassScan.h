// A scan of the default scenario's glass (or the film holder under the transparency lamp) for the
// scan engine alone: its optics, scene and inputs, as the benchmark and the tests use them.
#pragma once
#include <string>

#include "ScanEngine.h"

namespace usbsim {

struct GlassCase {
    const char* name;
    int channels, bits, q, dpiReg;
    uint32_t pixels, lines;
    bool film;
    double noise = 0;  // read noise, mV rms
};

struct GlassScan {
    Optics optics;
    Scene scene;
    ScanInputs in;
    std::string error;  // the scene could not be built
    explicit GlassScan(const GlassCase& g) {
        ScenarioConfig cfg;
        cfg.filmHolder = cfg.tpuAttached = g.film;
        cfg.noise = g.noise;
        optics.Build(cfg);
        scene.Build(cfg, error);
        ScanParams& p = in.p;
        p.channels = g.channels;
        p.bits = g.bits;
        p.q = g.q;
        p.dpiReg = g.dpiReg;
        p.start = 354 / g.q;
        p.end = p.start + int(g.pixels * 1200 / g.dpiReg);
        p.pixels = g.pixels;
        p.bytesPerLine = g.bits == 1 ? (g.pixels * g.channels + 7) / 8 : g.pixels * g.channels * (g.bits / 8);
        p.lines = g.lines;
        p.pitch = double(g.q) * 1200 / g.dpiReg;
        p.yFirst = g.film ? geometry::kGlassY + geometry::kFilmY0 * 1200 + 60 : geometry::kGlassY + 300;
        in.transparency = g.film;
        in.light = 1.6;
    }
};

}  // namespace usbsim
