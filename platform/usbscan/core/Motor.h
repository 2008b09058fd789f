// The carriage: position in full steps from the home switch, moves at a rate, the home sensor and
// the end stop, and the lock and stuck-busy faults.
#pragma once

namespace usbsim {

class Motor {
public:
    static constexpr double kEndStop = 15267 + 200;
    static constexpr double kHomeZone = 8;

    void Reset(double y) {
        y_ = startY_ = targetY_ = y;
        moving_ = false;
    }
    void SetFaults(bool locked, bool stuckBusy, int homeSensor) {
        locked_ = locked;
        stuckBusy_ = stuckBusy;
        homeSensor_ = homeSensor;
    }
    // distance in full steps, signed (negative toward home); rate in steps/s; instant: no duration.
    // Returns the distance actually travelled (clamped at home and the end stop).
    double Start(double distance, double rate, double nowMs, bool instant);
    void Stop(double nowMs);
    double Position(double nowMs);
    bool Busy(double nowMs);
    bool AtHome(double nowMs);
    void Place(double y) { Reset(y); }  // the scan engine moves the carriage with the scan

private:
    double y_ = 0, startY_ = 0, targetY_ = 0, startMs_ = 0, endMs_ = 0;
    bool moving_ = false, locked_ = false, stuckBusy_ = false;
    int homeSensor_ = 0;
};

}  // namespace usbsim
