#include "Gamma.h"

namespace usbsim {

std::vector<uint8_t> BuildGammaLut(const uint16_t* e, bool lowClip, bool highClip, bool falling) {
    std::vector<uint8_t> lut(65536);
    int lo = 0, hi = 255;
    if (lowClip) lo = e[0] > 255 ? 255 : e[0];
    if (highClip) {
        // Entries above the highest output are padding: 0xFFFF when rising, 0 when falling.
        int v = 255;
        if (!falling)
            while (v > lo && e[v] == 0xFFFF) --v;
        else
            while (v > lo && e[v - 1] == 0) --v;
        hi = v;
    }
    if (hi < lo) hi = lo;
    if (!falling) {
        // Output = the largest v in [lo, hi] whose start is at or below the input.
        int v = lo;
        for (uint32_t x = 0; x < 65536; ++x) {
            while (v < hi && e[v + 1] <= x && e[v + 1] >= e[v]) ++v;
            lut[x] = uint8_t(v);
        }
    } else {
        // Output = the smallest v in [lo, hi] whose start is at or below the input.
        for (uint32_t x = 0; x < 65536; ++x) {
            int a = lo, b = hi;
            while (a < b) {
                int m = (a + b) / 2;
                if (e[m] <= x) b = m;
                else a = m + 1;
            }
            lut[x] = uint8_t(a);
        }
    }
    return lut;
}

}  // namespace usbsim
