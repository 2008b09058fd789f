// The worker parts of the big image operations, with and without a worker scope's team.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>
#include "ImageProcessor.h"
#include "ImageWorkers.h"
#include "tests/support/ProcessThreads.h"

namespace {
// 64 items split as PartCount gives; part 1 throws: every other part ends before the call rethrows.
void ExpectThrowingPartRethrownAfterTheOthers() {
    const uint64_t n = z58img::PartCount(64, 1.0);
    std::atomic<uint64_t> ended{0};
    EXPECT_THROW(z58img::ParallelParts(64, 1.0,
                                       [&](uint64_t k, uint64_t, uint64_t) {
                                           if (k == 1) throw std::runtime_error("part");
                                           ++ended;
                                       }),
                 std::runtime_error);
    EXPECT_EQ(ended.load(), n - 1);
}
}  // namespace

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
    ASSERT_GT(z58img::PartCount(64, 1.0), 1u);
    ExpectThrowingPartRethrownAfterTheOthers();
    EXPECT_EQ(z58img::SetThreadStartNs(old), 1e-6);  // a fixed cost is not replaced by the splits' measures
    // By default small work stays on the calling thread.
    EXPECT_EQ(z58img::PartCount(1000, 1.0), 1u);
}

namespace {

unsigned TeamSize() { return std::max(1u, std::thread::hardware_concurrency()) - 1; }

// Runs f once for each way the team's threads may wait: on addresses (where the system has such
// waits; Wine has) and on events, the way of systems without them. Natively both runs wait on a
// condition variable.
template <class F>
void ForEachWaitWay(F f) {
    for (bool events : {false, true}) {
        SCOPED_TRACE(events ? "waits on events" : "waits on addresses");
        const bool old = z58img::SetEventWaits(events);
#ifdef _WIN32
        EXPECT_EQ(z58img::AddressWaitsInUse(), !events);
#else
        EXPECT_FALSE(z58img::AddressWaitsInUse());
#endif
        f();
        z58img::SetEventWaits(old);
    }
}

// Polls (bounded) until the scope's team has started all its threads.
bool TeamFull() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (z58img::TeamThreads() < TeamSize())
        if (std::chrono::steady_clock::now() > end) return false;
        else std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

}  // namespace

TEST(Workers, ScopeTeamTakesThePartsAndEndsWithTheLastScope) {
    const double old = z58img::SetThreadStartNs(1e-6);
    const unsigned before = z58test::ProcessThreads();
    ASSERT_GT(before, 0u);
    // Waiting team threads never look again by themselves within the test: only wakes bring them.
    const unsigned oldIdle = z58img::SetIdleWaitMs(120000);
    ForEachWaitWay([&] {
        {
            z58img::WorkerScope scope;
            EXPECT_EQ(z58img::TeamThreads(), 0u);  // started by the first split
            z58img::ParallelFor(1000, 1.0, [](uint64_t, uint64_t) {});
            ASSERT_TRUE(TeamFull());
            EXPECT_EQ(z58test::ProcessThreads(), before + TeamSize());
            {
                z58img::WorkerScope inner;  // a nested scope shares the team, and its close keeps it
            }
            EXPECT_EQ(z58img::TeamThreads(), TeamSize());
            // Parts go to several threads, each item once (a part waits, bounded, until a second
            // thread has taken one: a team thread that the split woke, as the team has waited since
            // it was full, or the caller when a team thread came first); a throwing part is
            // rethrown after all ended.
            const uint64_t count = 1000;
            std::vector<std::atomic<int>> seen(count);
            std::mutex m;
            std::set<std::thread::id> threads;
            z58img::ParallelParts(count, 1.0, [&](uint64_t, uint64_t b, uint64_t e) {
                for (uint64_t i = b; i < e; ++i) ++seen[i];
                {
                    std::lock_guard<std::mutex> g(m);
                    threads.insert(std::this_thread::get_id());
                }
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (TeamSize() > 0 && std::chrono::steady_clock::now() < end) {
                    {
                        std::lock_guard<std::mutex> g(m);
                        if (threads.size() > 1) break;
                    }
                    std::this_thread::yield();
                }
            });
            for (auto& s : seen) EXPECT_EQ(s.load(), 1);
            if (TeamSize() > 0) {
                EXPECT_GT(threads.size(), 1u) << "no team thread took a part";
            }
            ExpectThrowingPartRethrownAfterTheOthers();
        }
        EXPECT_EQ(z58img::TeamThreads(), 0u);
        EXPECT_EQ(z58test::ProcessThreads(), before);
        // Closed right after the first split (the team's first thread may still be starting the
        // others): nothing stays.
        for (int i = 0; i < 3; ++i) {
            z58img::WorkerScope brief;
            z58img::ParallelFor(1000, 1.0, [](uint64_t, uint64_t) {});
        }
        EXPECT_EQ(z58img::TeamThreads(), 0u);
        EXPECT_EQ(z58test::ProcessThreads(), before);
    });
    z58img::SetIdleWaitMs(oldIdle);
    z58img::SetThreadStartNs(old);
}

namespace {

std::unique_ptr<CScanImage> Noise(WORD bits, LONG w, LONG h, unsigned seed) {
    auto img = std::make_unique<CScanImage>();
    EXPECT_TRUE(img->Create(3, bits, w, h, 0, 0));
    std::mt19937 rng(seed);
    BYTE* p = img->GetBits();
    for (uint64_t i = 0; i < img->GetBlockSize(); ++i) p[i] = static_cast<BYTE>(rng());
    return img;
}

}  // namespace

// The same bytes whether an operation runs on one thread or in parts on a scope's team.
TEST(Workers, TeamResultsEqualUnsplitResults) {
    CImageProcessor p;
    CLookupTable t8(8), t16(16);
    p.LutGamma(1.8f, &t8);
    p.LutGamma(0.6f, &t16);
    float k[9], f = 0;
    p.GetSharpenKernel(1, k, &f);
    struct Case {
        const char* name;
        WORD bits;
        std::function<void(CScanImage&, std::vector<BYTE>&)> op;  // changes the image, may add bytes
    };
    const Case cases[] = {
        {"ApplyLutToChannel 8", 8, [&](CScanImage& i, auto&) { p.ApplyLutToChannel(&i, 1, &t8); }},
        {"ApplyLutRgb 16", 16, [&](CScanImage& i, auto&) { p.ApplyLutRgb(&i, &t16, &t16, &t16); }},
        {"ThresholdRgb 8", 8, [&](CScanImage& i, auto&) { p.ThresholdRgb(&i, 100); }},
        {"AdjustHsl 16", 16, [&](CScanImage& i, auto&) { p.AdjustHsl(&i, 40, -20, 15, 0); }},
        {"ConvolveImage 8", 8, [&](CScanImage& i, auto&) { p.ConvolveImage(&i, k, f); }},
        {"Rotate 90 16", 16, [&](CScanImage& i, auto&) { p.Rotate(&i, 90.0f); }},
        {"BuildHistogram 8", 8,
         [&](CScanImage& i, std::vector<BYTE>& extra) {
             auto rec = std::make_unique<HistogramRecord>();
             p.BuildHistogram(&i, rec.get());
             const BYTE* b = reinterpret_cast<const BYTE*>(rec.get());
             extra.assign(b, b + sizeof(HistogramRecord));
         }},
        {"ScaleImage 150 % 8", 8,
         [&](CScanImage& i, std::vector<BYTE>& extra) {
             CScanImage out;
             ASSERT_TRUE(p.ScaleImage(&out, &i, i.GetWidth() * 3 / 2, i.GetHeight() * 3 / 2));
             extra.assign(out.GetBits(), out.GetBits() + out.GetBlockSize());
         }},
    };
    auto run = [](const Case& c, bool team) {
        auto img = Noise(c.bits, 173, 211, 7);
        std::vector<BYTE> extra;
        std::optional<z58img::WorkerScope> scope;
        // Unsplit: a thread start too dear for any part; on the team: one part per processor.
        const double old = z58img::SetThreadStartNs(team ? 1e-6 : 1e12);
        if (team) {
            scope.emplace();
            z58img::ParallelFor(1000, 1.0, [](uint64_t, uint64_t) {});
            EXPECT_TRUE(TeamFull());
        }
        c.op(*img, extra);
        z58img::SetThreadStartNs(old);
        std::vector<BYTE> bytes(img->GetBits(), img->GetBits() + img->GetBlockSize());
        bytes.insert(bytes.end(), extra.begin(), extra.end());
        return bytes;
    };
    for (const Case& c : cases) {
        const auto unsplit = run(c, false);
        ForEachWaitWay([&] { EXPECT_TRUE(unsplit == run(c, true)) << c.name; });
    }
}

namespace {
// Overwrites the stack below the caller's frame.
[[gnu::noinline]] void ScribbleStack() {
    volatile unsigned char junk[4096];
    for (auto& c : junk) c = 0xFF;
}
}  // namespace

// Splits in quick succession (team threads still watching for the next) and after pauses longer
// than the watch (the team waits and a split wakes it; waits of a millisecond so that timeouts
// meet wakes), from two threads at once (one of them finds the team busy and starts threads of
// its own): every split covers each item exactly once and has ended all its parts when it
// returns. Once with each way of waiting, and once with the way switched between splits, so that
// waits of both ways are woken.
TEST(Workers, BackToBackSplitsFromTwoThreadsCoverEachItemOnce) {
    const double old = z58img::SetThreadStartNs(1e-6);
    const unsigned oldIdle = z58img::SetIdleWaitMs(1);
    const bool oldWay = z58img::SetEventWaits(false);
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass == 0 ? "waits on addresses" : pass == 1 ? "waits on events" : "both ways");
        z58img::SetEventWaits(pass == 1);
        z58img::WorkerScope scope;
        auto splits = [pass](unsigned seed, bool switcher, std::atomic<int>& faults) {
            std::mt19937 rng(seed);
            for (int i = 0; i < 150; ++i) {
                if (switcher && pass == 2) z58img::SetEventWaits(i % 2 != 0);
                const uint64_t count = 1 + rng() % 3000;
                std::vector<std::atomic<int>> seen(count);
                z58img::ParallelFor(count, 1.0, [&](uint64_t b, uint64_t e) {
                    for (uint64_t j = b; j < e; ++j) ++seen[j];
                });
                for (auto& s : seen)
                    if (s.load() != 1) ++faults;
                ScribbleStack();  // where the ended split's record was: a late thread must not read it
                // Now and then a pause past the team's watch, so that its threads wait.
                if (rng() % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200 + rng() % 1800));
            }
        };
        std::atomic<int> faults{0};
        std::thread other(splits, 2u + pass, false, std::ref(faults));
        splits(1u + pass, true, faults);
        other.join();
        EXPECT_EQ(faults.load(), 0);
    }
    EXPECT_EQ(z58img::TeamThreads(), 0u);
    z58img::SetEventWaits(oldWay);
    z58img::SetIdleWaitMs(oldIdle);
    z58img::SetThreadStartNs(old);
}
