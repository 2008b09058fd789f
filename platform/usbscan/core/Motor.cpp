/*
 * Models carriage travel as a straight line in time between a start and a target. Nothing runs in
 * the background: each Position query works out the place for the given time and ends the move
 * once its end time has passed.
 */
#include "Motor.h"

#include <algorithm>
#include <cmath>

namespace usbsim {

double Motor::Start(double distance, double rate, double nowMs, bool instant) {
    double from = Position(nowMs);
    if (locked_) {
        moving_ = false;
        return 0;
    }
    double to = std::clamp(from + distance, 0.0, kEndStop);
    startY_ = from;
    targetY_ = to;
    startMs_ = nowMs;
    // 300 steps at 600 steps/s last 500 ms; a zero duration completes the move at once below.
    double ms = (instant || rate <= 0) ? 0 : std::fabs(to - from) / rate * 1000.0;
    endMs_ = nowMs + ms;
    moving_ = true;
    if (ms == 0) {
        y_ = to;
        moving_ = false;
    }
    return to - from;
}

void Motor::Stop(double nowMs) {
    y_ = Position(nowMs);
    moving_ = false;
}

double Motor::Position(double nowMs) {
    if (moving_) {
        if (nowMs >= endMs_) {
            y_ = targetY_;
            moving_ = false;
        } else {
            double f = (nowMs - startMs_) / (endMs_ - startMs_);
            y_ = startY_ + (targetY_ - startY_) * f;
        }
    }
    return y_;
}

bool Motor::Busy(double nowMs) {
    if (stuckBusy_) return true;
    // Called for its effect of clearing moving_ when the move is over.
    Position(nowMs);
    return moving_;
}

bool Motor::AtHome(double nowMs) {
    if (homeSensor_ == 1) return false;
    if (homeSensor_ == 2) return true;
    return Position(nowMs) <= kHomeZone;
}

}  // namespace usbsim
