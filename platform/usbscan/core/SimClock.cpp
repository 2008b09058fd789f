#include "SimClock.h"

namespace usbsim {

// The virtual clock starts well away from 0 so that tick differences never wrap in a test.
SimClock::SimClock() : virtualUs_(int64_t(1000000) * 1000), start_(std::chrono::steady_clock::now()) {}

void SimClock::SetVirtual(bool on) { virtual_ = on; }

double SimClock::NowMs() const {
    if (virtual_) return double(virtualUs_.load()) / 1000.0;
    auto d = std::chrono::steady_clock::now() - start_;
    return 1000000.0 + std::chrono::duration<double, std::milli>(d).count();
}

void SimClock::Advance(double ms) {
    if (virtual_ && ms > 0) virtualUs_ += int64_t(ms * 1000.0 + 0.5);
}

uint32_t SimClock::TickCount() {
    if (virtual_) virtualUs_ += 1000;
    return uint32_t(int64_t(NowMs()));
}

void SimClock::OnRequest() {
    if (virtual_) virtualUs_ += 125;
}

void SimClock::Sleep(uint32_t ms) { Advance(double(ms)); }

}  // namespace usbsim
