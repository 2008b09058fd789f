// The simulator's clock: real time, or a virtual clock that moves only with the driver's tick-count
// and sleep calls and with every USB request, so that long waits cost no real time in tests.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>

namespace usbsim {

class SimClock {
public:
    SimClock();
    void SetVirtual(bool on);
    bool IsVirtual() const { return virtual_.load(); }
    double NowMs() const;
    void Advance(double ms);      // virtual only; real time ignores it
    uint32_t TickCount();         // virtual: +1 ms per call
    void OnRequest();             // virtual: +0.125 ms per USB request
    void Sleep(uint32_t ms);      // virtual: advances; real: nothing here (the caller sleeps)

private:
    std::atomic<bool> virtual_{true};
    std::atomic<int64_t> virtualUs_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace usbsim
