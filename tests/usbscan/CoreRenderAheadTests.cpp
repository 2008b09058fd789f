// The scan engine's lines rendered ahead by worker threads: the same bytes as on one thread, and
// the threads end with the scan (read to its end, dropped, replaced, idle or destroyed).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <dirent.h>
#endif

#include "GlassScan.h"
#include "ScanEngine.h"

using namespace usbsim;

namespace {

// Threads of this process (-1 where the system does not say).
int ProcessThreads() {
#if defined(__linux__)
    DIR* d = opendir("/proc/self/task");
    if (!d) return -1;
    int n = 0;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
#else
    return -1;
#endif
}

// Every line made on the caller's thread, in order.
std::vector<uint8_t> OneThread(GlassScan& s) {
    ScanEngine e;
    e.SetWorkers(0);
    e.Begin(s.in, s.optics, s.scene);
    std::vector<uint8_t> all(size_t(s.in.p.bytesPerLine) * s.in.p.lines);
    for (uint32_t k = 0; k < s.in.p.lines; ++k) e.MakeLine(k, all.data() + size_t(k) * s.in.p.bytesPerLine);
    return all;
}

// Reads n bytes in pieces of alternating sizes (none a whole number of lines).
std::vector<uint8_t> ReadAll(ScanEngine& e, size_t n, size_t at = 0, std::vector<uint8_t> all = {}) {
    all.resize(n);
    for (int i = 0; at < n; ++i) {
        size_t want = std::min<size_t>(i % 2 ? 61440 : 1000, n - at);
        size_t got = e.Read(all.data() + at, want);
        EXPECT_EQ(got, want);
        if (got == 0) break;
        at += got;
    }
    return all;
}

// A scan begun with three workers and its first 1000 bytes read into a buffer of the whole scan.
std::vector<uint8_t> Begun(ScanEngine& e, GlassScan& s) {
    e.SetWorkers(3);
    e.Begin(s.in, s.optics, s.scene);
    std::vector<uint8_t> all(size_t(s.in.p.bytesPerLine) * s.in.p.lines);
    EXPECT_EQ(e.Read(all.data(), 1000), 1000u);
    return all;
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Each is over 1 MiB and longer than the ring of three workers, so that they render ahead and then
// wait for room (for 4000 colour pixels the ring holds 126 lines: a scan that fits in it is done,
// and its workers gone, before a check that the reader's thread reaches late on a busy machine).
const GlassCase kColour1200{"1200 dpi colour 8-bit", 3, 8, 1, 1200, 4000, 300, false, 0};

}  // namespace

TEST(RenderAhead, ThreadedReadsMatchOneThread) {
    const GlassCase cases[] = {
        kColour1200,
        {"300 dpi colour 16-bit", 3, 16, 4, 1200, 2550, 120, false, 0},
        {"600 dpi grey 8-bit", 1, 8, 2, 1200, 5100, 260, false, 0},
        {"1200 dpi line art", 1, 1, 1, 1200, 10200, 900, false, 0},
        {"1200 dpi film colour 8-bit", 3, 8, 1, 1200, 4000, 300, true, 0},
    };
    for (const auto& g : cases) {
        GlassScan s(g);
        ASSERT_EQ(s.error, "");
        const auto want = OneThread(s);
        ScanEngine e;
        std::vector<uint8_t> got = Begun(e, s);
        // Ahead of the reader, waiting for room (a busy machine may give fewer than three).
        EXPECT_GT(e.Rendering(), 0) << g.name;
        got = ReadAll(e, want.size(), 1000, std::move(got));
        EXPECT_TRUE(got == want) << g.name;
        EXPECT_EQ(e.Rendering(), 0) << g.name;
        EXPECT_FALSE(e.Active()) << g.name;
    }
}

TEST(RenderAhead, WorkersEndWithTheScan) {
    GlassScan s(kColour1200);
    const size_t bpl = s.in.p.bytesPerLine;
    const int before = ProcessThreads();
    auto started = [&](ScanEngine& e) {
        std::vector<uint8_t> piece(bpl);
        ASSERT_EQ(e.Read(piece.data(), bpl), bpl);
        ASSERT_GT(e.Rendering(), 0);
    };
    {
        ScanEngine e;
        e.SetWorkers(3);
        // Dropped in the middle.
        e.Begin(s.in, s.optics, s.scene);
        started(e);
        e.Drop();
        EXPECT_EQ(e.Rendering(), 0);
        if (before > 0) EXPECT_EQ(ProcessThreads(), before);
        // A new scan over one in progress: the new scan's lines from its first.
        e.Begin(s.in, s.optics, s.scene);
        started(e);
        e.Begin(s.in, s.optics, s.scene);
        EXPECT_TRUE(ReadAll(e, bpl * s.in.p.lines) == OneThread(s));
        if (before > 0) EXPECT_EQ(ProcessThreads(), before);
        // Gone with the engine in the middle of a scan.
        e.Begin(s.in, s.optics, s.scene);
        started(e);
    }
    if (before > 0) EXPECT_EQ(ProcessThreads(), before);
}

TEST(RenderAhead, IdleWorkersEndAndTheRestStillArrives) {
    GlassScan s(kColour1200);
    ScanEngine e;
    std::vector<uint8_t> all = Begun(e, s);
    const size_t n = all.size();
    ASSERT_GT(e.Rendering(), 0);
    // Nobody reads: the workers end by themselves.
    EXPECT_TRUE(WaitUntil([&] { return e.Rendering() == 0; }, 10 * int(LinesAhead::kIdleMs)));
    EXPECT_TRUE(ReadAll(e, n, 1000, std::move(all)) == OneThread(s));
    EXPECT_EQ(e.Rendering(), 0);
}

TEST(RenderAhead, NoisyScanStaysOnTheReadersThread) {
    GlassCase g = kColour1200;
    g.noise = 2.0;
    GlassScan s(g);
    ScanEngine e;
    std::vector<uint8_t> all = Begun(e, s);
    const size_t n = all.size();
    EXPECT_EQ(e.Rendering(), 0);
    // The noise continues from line to line as on one thread.
    EXPECT_TRUE(ReadAll(e, n, 1000, std::move(all)) == OneThread(s));
}
