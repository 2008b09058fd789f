// One lamp: powered or not, and its thermal state, which sets the brightness while it warms up.
#pragma once

namespace usbsim {

class Lamp {
public:
    void Reset(bool warm, double nowMs) {
        theta_ = warm ? 1.0 : 0.0;
        on_ = false;
        lastMs_ = nowMs;
    }
    void Configure(double b0, double tauOnS, double tauOffS) {
        b0_ = b0;
        tauOn_ = tauOnS;
        tauOff_ = tauOffS;
    }
    void Update(double nowMs);
    void SetOn(bool on, double nowMs) {
        Update(nowMs);
        on_ = on;
    }
    bool On() const { return on_; }
    double Theta() const { return theta_; }
    // Relative brightness: b0 + (1 - b0) * theta while on, 0 while off.
    double Brightness(double nowMs) {
        Update(nowMs);
        return on_ ? b0_ + (1 - b0_) * theta_ : 0.0;
    }

private:
    double theta_ = 0, lastMs_ = 0;
    bool on_ = false;
    double b0_ = 0.55, tauOn_ = 3, tauOff_ = 300;
};

}  // namespace usbsim
