// The worker parts of the big image operations.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ImageWorkers.h"

TEST(Workers, PartsCoverEveryItemOnceAndRethrowAfterAllEnded) {
    const double old = z58img::SetThreadStartNs(1e-6);
    for (uint64_t count : {1u, 2u, 7u, 1000u}) {
        std::vector<std::atomic<int>> seen(count);
        std::atomic<uint64_t> parts{0};
        z58img::ParallelParts(count, 1.0, [&](uint64_t k, uint64_t b, uint64_t e) {
            EXPECT_LT(b, e);
            EXPECT_EQ(b, z58img::PartBegin(count, z58img::PartCount(count, 1.0), k));
            for (uint64_t i = b; i < e; ++i) ++seen[i];
            ++parts;
        });
        for (auto& s : seen) EXPECT_EQ(s.load(), 1) << count;
        EXPECT_EQ(parts.load(), z58img::PartCount(count, 1.0));
        EXPECT_LE(parts.load(), std::max<uint64_t>(1, std::thread::hardware_concurrency()));
    }
    // A part that throws: the other parts still run to their end before the call rethrows.
    const uint64_t n = z58img::PartCount(64, 1.0);
    ASSERT_GT(n, 1u);
    std::atomic<uint64_t> ended{0};
    EXPECT_THROW(z58img::ParallelParts(64, 1.0,
                                       [&](uint64_t k, uint64_t, uint64_t) {
                                           if (k == 1) throw std::runtime_error("part");
                                           ++ended;
                                       }),
                 std::runtime_error);
    EXPECT_EQ(ended.load(), n - 1);
    EXPECT_EQ(z58img::SetThreadStartNs(old), 1e-6);  // a fixed cost is not replaced by the splits' measures
    // By default small work stays on the calling thread.
    EXPECT_EQ(z58img::PartCount(1000, 1.0), 1u);
}
