// The sensor (MC8872 row, CCD): per optical pixel and colour the light response and the dark
// level in millivolts, with the illumination fall-off, PRNU and DSNU of the scenario; the rows'
// geometry; and the RV8199 front end's conversion of a voltage to a 16-bit level.
#pragma once
#include <cstdint>
#include <vector>

#include "Scenario.h"

namespace usbsim {

namespace sensor {
constexpr int kPixels = 10866;     // optical px 0..10865
constexpr int kBlack0 = 14;        // optical black 14..61
constexpr int kActive0 = 66;       // active 66..10865
constexpr int kActive = 10800;
constexpr int kRowOffset[3] = {24, 0, -24};  // red leads, blue trails (steps at 1200)
constexpr int kStagger = 4;        // odd pixels see this many steps behind even ones
constexpr double kSignalMv[3] = {1396.5, 1386.0, 1361.0};  // reflectance 1, warm lamp, 5.8 ms
constexpr double kBaseExposureMs = 5.8;
constexpr double kDarkMv = 215.0;
constexpr double kSaturationMv = 3000.0;
}  // namespace sensor

namespace afe {
constexpr int kOffsetR = 0x20, kGainR = 0x28, kClamp = 0x03;
inline double Gain(int code) { return 208.0 / (283.0 - code); }
constexpr double kOffsetMvPerCode = 520.0 / 255.0;
constexpr double kCountsPerMv = 65535.0 / 3000.0;
// Level16 = clip(round(g * (V - o * 520/255) * 65535/3000), 0, 65535): the offset acts before the
// gain, and a larger code lowers the level.
inline uint16_t Level(double mv, double gain, int offsetCode) {
    double v = gain * (mv - offsetCode * kOffsetMvPerCode) * kCountsPerMv;
    if (!(v > 0)) return 0;
    if (v >= 65534.5) return 65535;
    return uint16_t(v + 0.5);
}
}  // namespace afe

class Optics {
public:
    void Build(const ScenarioConfig& cfg);
    // mV at reflectance 1 for a warm lamp at the base exposure (0 for unlit pixels).
    float Light(int x, int c) const { return x >= 0 && x < sensor::kPixels ? light_[c][x] : 0.f; }
    float Dark(int x, int c) const { return x >= 0 && x < sensor::kPixels ? dark_[c][x] : float(sensor::kDarkMv); }
    double Noise() const { return noise_; }

private:
    std::vector<float> light_[3], dark_[3];
    double noise_ = 0;
};

// A small deterministic generator (xorshift) for the non-uniformity tables and the noise.
struct SimRandom {
    uint64_t s;
    explicit SimRandom(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    double Uniform() { return double(Next() >> 11) / 9007199254740992.0; }
    double Gauss() {  // sum of four uniforms, unit variance
        return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * 1.7320508;
    }
};

}  // namespace usbsim
