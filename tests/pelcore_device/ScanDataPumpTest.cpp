// Reader thread and ring buffer against a scripted bulk stream.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "ScanDataPump.h"

namespace {

// Stream byte k of the scan.
inline uint8_t StreamByte(uint64_t k) { return uint8_t(k * 7 + (k >> 8)); }

class ScriptedLink : public BulkLink {
public:
    bool ReadData(void* buffer, uint32_t len) override {
        if (blockUntilAbort) {
            inRead = true;
            while (!aborted.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return false;
        }
        std::lock_guard<std::mutex> lk(mutex);
        sizes.push_back(len);
        if (failAt != UINT64_MAX && offset + len > failAt) return false;
        auto* p = static_cast<uint8_t*>(buffer);
        for (uint32_t i = 0; i < len; ++i) p[i] = lineStream ? uint8_t((offset + i) / lineBytes) : StreamByte(offset + i);
        offset += len;
        return true;
    }
    bool ReadRegister24(uint8_t reg, uint32_t* value) override {
        exitReads += reg == 0x4B;
        *value = 0;
        return true;
    }
    void Sleep(uint32_t) override { std::this_thread::sleep_for(std::chrono::microseconds(200)); }
    uint32_t TickCount() override { return 0; }
    void AbortBulk() override {
        aborted = true;
        ++aborts;
    }
    void ResumeBulk() override { aborted = false; }

    std::vector<uint32_t> Sizes() {
        std::lock_guard<std::mutex> lk(mutex);
        return sizes;
    }

    std::mutex mutex;
    std::vector<uint32_t> sizes;
    uint64_t offset = 0;
    uint64_t failAt = UINT64_MAX;
    bool lineStream = false;  // every byte of line k reads k
    uint32_t lineBytes = 1;
    bool blockUntilAbort = false;
    std::atomic<bool> aborted{false};
    std::atomic<bool> inRead{false};
    std::atomic<int> aborts{0};
    std::atomic<int> exitReads{0};
};

TEST(ScanDataPump, RingSizeFollowsTheHardwareResolution) {
    const struct {
        uint32_t dpi, bytes;
    } cases[] = {{600, 16500000}, {1200, 33000000}, {2400, 66000000}, {4800, 132000000}};
    for (const auto& c : cases) EXPECT_EQ(ScanDataPump::RingBytesFor(c.dpi), c.bytes) << c.dpi;
}

// Pieces of 24 lines go into the ring at the write position; one that would pass the end is
// split there, and the position returns to the start only when a piece reaches the end.
TEST(ScanDataPump, PiecesSplitAtTheRingEnd) {
    const struct {
        uint32_t ring, bytesPerLine, lines;
        std::vector<uint32_t> reads;
    } cases[] = {
        {100, 4, 72, {96, 4, 92, 8, 88}},  // split 4 + 92, then 8 + 88
        {97, 4, 48, {96, 1, 95}},          // ends one byte short: that byte comes first next time
        {96, 4, 48, {96, 96}},             // ends exactly at the end: no split
        {1000, 10, 30, {240, 60}},         // the last piece is what remains
    };
    for (const auto& c : cases) {
        ScriptedLink link;
        ScanDataPump pump(&link);
        ASSERT_TRUE(pump.AllocateRingBytes(c.ring, 24 * c.bytesPerLine));
        ASSERT_TRUE(pump.StartReader(c.bytesPerLine, c.lines, true));
        std::vector<uint8_t> out(c.bytesPerLine);
        uint64_t k = 0;
        for (uint32_t l = 0; l < c.lines; ++l) {
            ASSERT_TRUE(pump.TakeLine(out.data(), c.bytesPerLine)) << "line " << l;
            for (uint32_t i = 0; i < c.bytesPerLine; ++i, ++k) ASSERT_EQ(out[i], StreamByte(k)) << "byte " << k;
        }
        pump.StopReader(1000);
        EXPECT_EQ(link.Sizes(), c.reads) << "ring " << c.ring;
        EXPECT_EQ(link.exitReads.load(), 1);
        EXPECT_EQ(pump.Remaining(), 0u);
    }
}

TEST(ScanDataPump, TakeAfterTheLastByteGivesZeros) {
    ScriptedLink link;
    ScanDataPump pump(&link);
    ASSERT_TRUE(pump.AllocateRingBytes(4096, 240));
    ASSERT_TRUE(pump.StartReader(10, 3, true));  // 30 bytes in all
    std::vector<uint8_t> out(25, 0xAA);
    ASSERT_TRUE(pump.Take(out.data(), 25));
    for (uint32_t i = 0; i < 25; ++i) EXPECT_EQ(out[i], StreamByte(i));
    // 5 bytes remain: asking for 10 gives them and zeros, then only zeros.
    std::fill(out.begin(), out.end(), 0xAA);
    ASSERT_TRUE(pump.Take(out.data(), 10));
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(out[i], StreamByte(25 + i));
    for (uint32_t i = 5; i < 10; ++i) EXPECT_EQ(out[i], 0);
    std::fill(out.begin(), out.end(), 0xAA);
    ASSERT_TRUE(pump.Take(out.data(), 10));
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(out[i], 0);
    EXPECT_TRUE(pump.StopReader(1000));
}

TEST(ScanDataPump, RequestsLargerThanTheRingAreRefused) {
    ScriptedLink link;
    ScanDataPump pump(&link);
    ASSERT_TRUE(pump.AllocateRingBytes(1000, 240));
    std::vector<uint8_t> out(1001);
    EXPECT_FALSE(pump.Take(out.data(), 1001));
    EXPECT_FALSE(pump.FillDirect(1001));
    EXPECT_FALSE(pump.StartReader(50, 10, true)) << "a 24-line piece of 1200 bytes cannot fit";
    ASSERT_TRUE(pump.FillDirect(1000));
    ASSERT_TRUE(pump.Take(out.data(), 1000));
    EXPECT_EQ(out[999], StreamByte(999));
}

TEST(ScanDataPump, ReadErrorStopsTheReaderAndFailsTheConsumer) {
    ScriptedLink link;
    link.failAt = 500;
    ScanDataPump pump(&link);
    ASSERT_TRUE(pump.AllocateRingBytes(100000, 2400));
    ASSERT_TRUE(pump.StartReader(10, 1000, true));
    std::vector<uint8_t> out(10);
    bool failed = false;
    for (int l = 0; l < 1000 && !failed; ++l) failed = !pump.TakeLine(out.data(), 10);
    EXPECT_TRUE(failed);
    EXPECT_EQ(pump.ErrorStatus(), -1);
    EXPECT_TRUE(pump.StopReader(1000));
    EXPECT_FALSE(pump.ReaderRunning());
}

TEST(ScanDataPump, StopWithdrawsAReadPendingInTheDriver) {
    ScriptedLink link;
    link.blockUntilAbort = true;
    ScanDataPump pump(&link);
    ASSERT_TRUE(pump.AllocateRingBytes(100000, 2400));
    ASSERT_TRUE(pump.StartReader(10, 1000, true));
    while (!link.inRead.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(pump.StopReader(50)) << "the reader was still in its read";
    EXPECT_EQ(link.aborts.load(), 1);
    EXPECT_FALSE(link.aborted.load()) << "withdrawn, then the link serves again";
    EXPECT_FALSE(pump.ReaderRunning());
    pump.FreeRing();  // nothing touches the ring any more
}

// Line k of the stream reads k in every byte; output line j shows which lines fed each colour.
struct RealignCase {
    uint32_t dc, bgr, ds, align;
    bool backScan, sixteen;
    // Source line offsets of red, green, blue for even and odd pixels.
    uint32_t even[3], odd[3];
};

TEST(ScanDataPump, LineBuffersRealignColourAndStaggerRows) {
    const RealignCase cases[] = {
        {12, 0, 0, 0, false, false, {0, 12, 24}, {0, 12, 24}},  // n = 25: red 1st, green 13th, blue 25th
        {12, 1, 0, 0, false, false, {24, 12, 0}, {24, 12, 0}},
        {12, 0, 0, 0, true, false, {24, 12, 0}, {24, 12, 0}},   // back scan inverts the sequence
        {3, 0, 0, 0, false, true, {0, 3, 6}, {0, 3, 6}},
        {12, 0, 2, 0, false, false, {0, 12, 24}, {2, 14, 26}},  // n = 29
        {12, 0, 2, 1, false, false, {2, 14, 26}, {0, 12, 24}},
        {4, 0, 2, 0, false, true, {0, 4, 8}, {2, 6, 10}},
    };
    for (const auto& c : cases) {
        const uint32_t sample = c.sixteen ? 2 : 1;
        const uint32_t pixels = 4, b = pixels * 3 * sample;
        const uint32_t n = 2 * (c.dc + c.ds) + 1;
        const uint32_t lines = 6;
        ScriptedLink link;
        link.lineStream = true;
        link.lineBytes = b;
        ScanDataPump pump(&link);
        ASSERT_TRUE(pump.AllocateRingBytes(100000, 24 * b));
        pump.SetSensorFlags(false, c.backScan);
        pump.SetRealignment(c.dc, c.bgr, c.ds, c.align, 3 * sample);
        ASSERT_TRUE(pump.SetLineBuffers(n, b));
        ASSERT_TRUE(pump.StartReader(b, lines, true));
        std::vector<uint8_t> out(b);
        for (uint32_t j = 0; j < lines; ++j) {
            bool ok = c.ds ? (c.sixteen ? pump.TakeStaggerLine16(out.data(), b) : pump.TakeStaggerLine8(out.data(), b))
                           : (c.sixteen ? pump.TakeColourLine16(out.data(), b) : pump.TakeColourLine8(out.data(), b));
            ASSERT_TRUE(ok);
            for (uint32_t px = 0; px < pixels; ++px)
                for (uint32_t ch = 0; ch < 3; ++ch) {
                    const uint32_t want = j + ((px & 1) ? c.odd[ch] : c.even[ch]);
                    const uint8_t* s = out.data() + (px * 3 + ch) * sample;
                    ASSERT_EQ(s[0], want) << "dc " << c.dc << " ds " << c.ds << " line " << j << " px " << px
                                          << " ch " << ch;
                    if (c.sixteen) {
                        ASSERT_EQ(s[1], want);
                    }
                }
        }
        EXPECT_TRUE(pump.StopReader(1000));
    }
}

TEST(ScanDataPump, RealignedRowsKeepEverySampleInPlace) {
    // Every stream byte is coded by its place, so a sample taken from the wrong line or the wrong
    // place shows. Five and 61 pixels (odd counts; 61 colour pixels span several 48-byte blocks
    // and a tail) and the bytes of a part pixel at the end of each line, which the output keeps as
    // they were. Colour rows Dc = 2 lines apart; with stagger, partner rows Ds = 1 line later.
    struct Case {
        uint32_t sample, samples, ds, align;
    };
    const Case cases[] = {{1, 3, 1, 0}, {1, 3, 1, 1}, {2, 3, 1, 0}, {2, 3, 1, 1}, {1, 1, 1, 0},
                          {1, 1, 1, 1}, {2, 1, 1, 0}, {2, 1, 1, 1}, {1, 3, 0, 0}, {2, 3, 0, 0}};
    const uint32_t dc = 2, lines = 4;
    for (const uint32_t pixels : {5u, 61u})
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << pixels << " pixels, " << c.sample * 8 << "-bit, " << c.samples
                                        << " samples, stagger " << c.ds << ", align " << c.align);
        const uint32_t pixelBytes = c.samples * c.sample, b = pixels * pixelBytes + pixelBytes - 1;
        const uint32_t n = 2 * (dc + c.ds) + 1;
        ScriptedLink link;
        ScanDataPump pump(&link);
        ASSERT_TRUE(pump.AllocateRingBytes(100000, 24 * b));
        pump.SetRealignment(dc, 0, c.ds, c.align, pixelBytes);
        ASSERT_TRUE(pump.SetLineBuffers(n, b));
        ASSERT_TRUE(pump.StartReader(b, lines, true));
        const uint32_t sources[3] = {0, c.samples == 3 ? dc : 0, c.samples == 3 ? 2 * dc : 0};
        for (uint32_t j = 0; j < lines; ++j) {
            std::vector<uint8_t> out(b, 0xEE);
            const bool ok = c.ds ? (c.sample == 2 ? pump.TakeStaggerLine16(out.data(), b)
                                                  : pump.TakeStaggerLine8(out.data(), b))
                                 : (c.sample == 2 ? pump.TakeColourLine16(out.data(), b)
                                                  : pump.TakeColourLine8(out.data(), b));
            ASSERT_TRUE(ok);
            for (uint32_t px = 0; px < pixels; ++px)
                for (uint32_t ch = 0; ch < c.samples; ++ch) {
                    // align 0: even pixels from the colour's own line, odd ones from its partner.
                    const bool partner = c.ds && ((px & 1) != 0) != (c.align == 1);
                    const uint64_t line = j + sources[ch] + (partner ? c.ds : 0);
                    for (uint32_t t = 0; t < c.sample; ++t) {
                        const uint32_t at = px * pixelBytes + ch * c.sample + t;
                        ASSERT_EQ(out[at], StreamByte(line * b + at)) << "line " << j << " px " << px << " ch " << ch;
                    }
                }
            for (uint32_t at = pixels * pixelBytes; at < b; ++at) EXPECT_EQ(out[at], 0xEE);
        }
        EXPECT_TRUE(pump.StopReader(1000));
    }
}

TEST(ScanDataPump, NotThreadedReadsStraightIntoTheRing) {
    ScriptedLink link;
    ScanDataPump pump(&link);
    ASSERT_TRUE(pump.AllocateRingBytes(10000, 240));
    ASSERT_TRUE(pump.StartReader(10, 5, false));
    EXPECT_FALSE(pump.ReaderRunning());
    ASSERT_TRUE(pump.FillDirect(50));
    std::vector<uint8_t> out(50);
    ASSERT_TRUE(pump.Take(out.data(), 50));
    for (uint32_t i = 0; i < 50; ++i) EXPECT_EQ(out[i], StreamByte(i));
    EXPECT_EQ(link.Sizes(), std::vector<uint32_t>{50});
}

// Many short scans, ended normally, by a read error and in the middle: no thread outlives its
// scan and nothing leaks (the sanitizers watch).
// A short scan comes in one piece, often while the first take is looking at the counts: it must
// read the stream, never an empty one.
TEST(ScanDataPump, AScanInOnePieceIsReadWhileItArrives) {
    const uint32_t b = 12, n = 5, lines = 3;
    for (int cycle = 0; cycle < 2000; ++cycle) {
        ScriptedLink link;
        ScanDataPump pump(&link);
        ASSERT_TRUE(pump.AllocateRingBytes(4000, 24 * b));
        pump.SetRealignment(cycle & 1 ? 2 : 0, 0, 0, 0, 3);
        ASSERT_TRUE(pump.SetLineBuffers(cycle & 1 ? n : 0, b));
        ASSERT_TRUE(pump.StartReader(b, lines, true));
        std::vector<uint8_t> out(b);
        if (cycle & 1) {
            // Colour rows two lines apart: red from line j, green from j + 2, blue from j + 4.
            ASSERT_TRUE(pump.TakeColourLine8(out.data(), b));
            for (uint32_t at = 0; at < b; ++at)
                ASSERT_EQ(out[at], StreamByte((at % 3) * 2 * b + at)) << "cycle " << cycle << " byte " << at;
        } else {
            ASSERT_TRUE(pump.TakeLine(out.data(), b));
            for (uint32_t at = 0; at < b; ++at) ASSERT_EQ(out[at], StreamByte(at)) << "cycle " << cycle << " byte " << at;
        }
        EXPECT_TRUE(pump.StopReader(1000));
    }
}

TEST(ScanDataPump, SoakOfShortScans) {
    ScriptedLink link;
    ScanDataPump pump(&link);
    for (int cycle = 0; cycle < 300; ++cycle) {
        ASSERT_TRUE(pump.AllocateRingBytes(4000 + cycle, 24 * 16));
        link.offset = 0;
        link.failAt = (cycle % 7 == 3) ? 200 : UINT64_MAX;
        pump.SetRealignment(cycle % 3, cycle & 1, 0, 0, 3);
        const uint32_t n = cycle % 3 ? 2 * (cycle % 3) + 1 : 0;
        ASSERT_TRUE(pump.SetLineBuffers(n, 12));
        const bool started = pump.StartReader(12, 40, true);
        if (link.failAt == UINT64_MAX) {
            ASSERT_TRUE(started);
        }
        std::vector<uint8_t> out(12);
        const int take = cycle % 5 == 0 ? 40 : cycle % 40;  // all, or stop mid-scan
        for (int l = 0; started && l < take; ++l)
            if (!pump.TakeColourLine8(out.data(), 12)) break;
        pump.StopReader(cycle % 2 ? 0 : 1000);
        ASSERT_FALSE(pump.ReaderRunning());
        pump.FreeLineBuffers();
        if (cycle % 10 == 9) pump.FreeRing();
    }
}

}  // namespace
