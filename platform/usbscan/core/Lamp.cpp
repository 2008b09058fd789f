/*
 * Advances the lamp's warmth by the elapsed time, exponentially toward 1 while on and toward 0
 * while off.
 */
#include "Lamp.h"

#include <cmath>

namespace usbsim {

void Lamp::Update(double nowMs) {
    double dt = (nowMs - lastMs_) / 1000.0;
    lastMs_ = nowMs;
    if (dt <= 0) return;
    if (on_)
        theta_ = tauOn_ > 0 ? 1 - (1 - theta_) * std::exp(-dt / tauOn_) : 1;
    else
        theta_ = tauOff_ > 0 ? theta_ * std::exp(-dt / tauOff_) : 0;
}

}  // namespace usbsim
