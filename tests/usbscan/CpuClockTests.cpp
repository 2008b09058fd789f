// The simulator's processor clocks, which the benchmarks charge the device by.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CpuClock.h"

namespace {

// A sleeping thread uses no processor time: a clock of the time that passes would count it all.
TEST(CpuClock, ASleepCostsNoProcessorTime) {
    const int64_t thread0 = usbsim::ThreadCpuNs(), process0 = usbsim::ProcessCpuNs();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LT(usbsim::ThreadCpuNs() - thread0, 50000000);
    EXPECT_GE(usbsim::ProcessCpuNs(), process0);
}

// Work moves the clock in small steps (the system's thread times under Wine move by 10 ms ticks,
// which cannot tell one request's time from nothing).
TEST(CpuClock, WorkMovesTheClockInSmallSteps) {
    const int64_t start = usbsim::ThreadCpuNs();
    int64_t last = start, steps = 0;
    volatile uint32_t sink = 0;
    for (uint64_t i = 0; i < 2000000000u && last - start < 30000000; ++i) {
        sink = sink + uint32_t(i);
        if (i % 256) continue;
        const int64_t now = usbsim::ThreadCpuNs();
        ASSERT_GE(now, last);
        if (now != last) ++steps;
        last = now;
    }
    EXPECT_GE(last - start, 30000000) << "the clock did not move with the work";
    EXPECT_GT(steps, 100);  // 10 ms ticks would make three
}

}  // namespace
