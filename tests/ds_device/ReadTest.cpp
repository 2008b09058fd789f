// Reading lines from the fake adapter's coded pixels: narrowing, colour correction only where it
// belongs (the stand-in library's log), horizontal scaling, the last line, errors and Cancel.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "ColorManagement.h"
#include "FakePattern.h"
#include "FrameValues.h"
#include "ResourceIds.h"
#include "ScanProgress.h"

namespace devtest {
namespace {

class Read : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        device = new CScannerDevice();
    }
    // EndScan runs here even after a test has already called it, so it must bear being called
    // twice. It also ends a scan that a failed assertion left open.
    void TearDown() override {
        device->EndScan();
        delete device;
        DeviceTest::TearDown();
    }
    // Prepares the record and reads every line, one call per line; returns the lines.
    std::vector<std::vector<uint8_t>> ReadAll(CScanParam record, int width, int requested, size_t* calls = nullptr) {
        // Requested resolution and output width are globals that the device reads; the record
        // describes only the scan itself. They have to be in place before the preparation.
        g_RequestedXResolution = g_RequestedYResolution = requested;
        g_ImageWidth = width;
        ClearLogs();
        // The record is a by-value parameter of this function, so its address stays good until the
        // last line has been read.
        device->SetParams(&record);
        int out = 0, ppl = 0, lines = 0;
        EXPECT_EQ(device->PrepareScan(&out, &ppl, &lines), 0);
        P = ppl;
        // One-bit scans give 0 here, which selects the packed sizes below: 64 pixels are 8 bytes.
        const int B = record.block.lld.bitsPerPixel / 8;
        const size_t outBytes = B ? size_t(width) * B : size_t(width) / 8;
        const size_t rawBytes = B ? size_t(ppl) * B : size_t(ppl) / 8;
        std::vector<std::vector<uint8_t>> result;
        // Takes the larger of the two line sizes. Repeating 16 pixels to 128 needs 384 bytes for
        // 48 raw ones, while dropping from 120 to 100 needs 300 for 360 raw ones. In both cases
        // there is room for one output line only, hence one line per call.
        std::vector<uint8_t> buffer(std::max(outBytes, rawBytes));
        int last = 0;
        size_t n = 0;
        // The limit keeps a last flag that is never raised from hanging the test.
        while (!last && n < 100000) {
            DWORD written = 0;
            if (device->ReadScan(buffer.data(), DWORD(buffer.size()), &written, &last, 1) != 0) break;
            ++n;
            // The count is that of the scaled line, which may be less than the buffer holds.
            EXPECT_EQ(written, outBytes);
            result.emplace_back(buffer.begin(), buffer.begin() + written);
        }
        if (calls) *calls = n;
        EXPECT_EQ(int(result.size()), lines);
        return result;
    }
    CScannerDevice* device = nullptr;
    int P = 0;
};

TEST_F(Read, SameResolutionDeliversTheCodedLines) {
    // 256 and 64 units of 1/1200 inch at 300 dpi are 64 pixels and 16 lines.
    const auto lines = ReadAll(Record(300, 300, 256, 64, 4, 0, 24), 64, 300);
    ASSERT_EQ(lines.size(), 16u);
    std::vector<uint8_t> expect(64 * 3);
    for (uint32_t y = 0; y < lines.size(); ++y) {
        fakelld::FillLine(expect.data(), 64, 24, y);
        EXPECT_EQ(lines[y], expect) << "line " << y;
    }
    // The flag reported the end; a further call fails and keeps the flag down.
    DWORD written = 7;
    // The odd starting values of written and last show that the failing call really sets both to
    // 0.
    int last = 5;
    BYTE byte[192];
    EXPECT_EQ(device->ReadScan(byte, sizeof byte, &written, &last, 1), 1);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(written, 0u);
}

TEST_F(Read, FilmAtDoubleDepthIsNarrowedToEightBits) {
    const auto lines = ReadAll(Record(300, 300, 256, 32, 4, 2, 24), 64, 300);
    ASSERT_FALSE(lines.empty());
    // The driver was asked for 2 x P x 3 bytes per line.
    int reads = 0;
    // 64 pixels of three samples at two bytes are 384 bytes. The space after the number keeps
    // longer counts from matching.
    for (const Call& c : Calls())
        if (c.entry == "ReadScan") reads += c.line.find("bytes=384 ") != std::string::npos;
    EXPECT_EQ(reads, int(lines.size()));
    std::vector<uint8_t> expect(64 * 3);
    for (uint32_t y = 0; y < lines.size(); ++y) {
        for (uint32_t x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c) expect[x * 3 + c] = fakelld::Sample8(x, y, c, 3);
        EXPECT_EQ(lines[y], expect) << "line " << y;
    }
}

TEST_F(Read, ABufferOfLinesComesFromOneAdapterCall) {
    // 300 lines in one call: the adapter is asked for all of them at once (flatbed: 192 bytes a
    // line; film at double depth: 384), and every line is narrowed, corrected and placed as if read
    // on its own.
    struct Case {
        // readBytes is the size of one line as it comes from the adapter, before narrowing; the
        // delivered line has 192 bytes in both cases.
        const char* name;
        int source;
        size_t readBytes;
    };
    for (const Case& c : {Case{"flatbed", 0, 192}, Case{"film at double depth", 2, 384}}) {
        SCOPED_TRACE(c.name);
        g_RequestedXResolution = g_RequestedYResolution = 300;
        g_ImageWidth = 64;
        ClearLogs();
        CScanParam record = Record(300, 300, 256, 1200, 4, c.source, 24);
        device->SetParams(&record);
        int out = 0, ppl = 0, lines = 0;
        ASSERT_EQ(device->PrepareScan(&out, &ppl, &lines), 0);
        ASSERT_EQ(lines, 300);
        // The 100 extra bytes are less than another line, so exactly 300 lines fit, and their fill
        // value shows whether anything was written after the last one.
        std::vector<uint8_t> buffer(size_t(lines) * 192 + 100, 0xEE);
        DWORD written = 0;
        int last = 0;
        ASSERT_EQ(device->ReadScan(buffer.data(), DWORD(buffer.size()), &written, &last, 1), 0);
        EXPECT_EQ(written, DWORD(lines * 192));
        EXPECT_EQ(last, 1);
        std::vector<std::string> reads;
        for (const Call& call : Calls())
            if (call.entry == "ReadScan") reads.push_back(call.line);
        ASSERT_EQ(reads.size(), 1u);
        // The flatbed asks for 192 * 300 = 57600 bytes. Film asks for 384 * 300 = 115200, more
        // than the caller's buffer of 57700, so its raw lines cannot be read straight into that
        // buffer.
        EXPECT_NE(reads[0].find("bytes=" + std::to_string(c.readBytes * 300) + " lines=0..299 -> 0"), std::string::npos)
            << reads[0];
        // Colour correction still runs once per line, although the adapter was called only once.
        EXPECT_EQ(ColourLines("line index="), lines);
        std::vector<uint8_t> expect(64 * 3);
        for (int y = 0; y < lines; ++y) {
            for (uint32_t x = 0; x < 64; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    expect[x * 3 + ch] = c.source ? fakelld::Sample8(x, uint32_t(y), ch, 3) : 0;
            // On the flatbed the coded line arrives unchanged, so the fake's own pattern is the
            // expectation; on film it is the eight-bit value of each sample.
            if (!c.source) fakelld::FillLine(expect.data(), 64, 24, uint32_t(y));
            ASSERT_TRUE(std::equal(expect.begin(), expect.end(), buffer.begin() + y * 192)) << "line " << y;
        }
        EXPECT_EQ(buffer[size_t(lines) * 192], 0xEE);
        device->EndScan();
    }
}

// Of the two deep flatbed scans only the colour one is corrected; 16-bit grey is not. Negative
// film, preview and line art must leave no line in the colour log at all.
TEST_F(Read, ColourCorrectionOnlyWhereItBelongs) {
    struct Case {
        const char* name;
        int type, source, negative, bits, preview;
        bool corrected;
    };
    const Case cases[] = {
        {"flatbed colour", 4, 0, 0, 24, 0, true},   {"flatbed grey 8", 2, 0, 0, 8, 0, true},
        {"flatbed colour 48", 4, 0, 0, 48, 0, true}, {"flatbed grey 16", 2, 0, 0, 16, 0, false},
        {"positive film", 4, 2, 0, 24, 0, true},    {"negative film", 4, 2, 1, 24, 0, false},
        {"preview", 4, 0, 0, 24, 1, false},         {"line art", 0, 0, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_IsPreviewScan = c.preview;
        // Line art gets 64 pixels, which pack into whole bytes and survive the rounding of one-bit
        // widths.
        const int width = c.bits == 1 ? 64 : 32;
        const auto lines = ReadAll(Record(300, 300, width * 4, 128, c.type, c.source, c.bits, c.negative), width, 300);
        EXPECT_EQ(ColourLines("line index="), c.corrected ? int(lines.size()) : 0);
        device->EndScan();
    }
    g_IsPreviewScan = 0;
}

// The colour run must be opened after PrepareScan, which supplies its pixel count, and closed
// after the last line. In the descreened rows the flags are larger by 512, and the pair holds 12
// at 600 dpi or 24 at 1200, followed by the frame's setting.
TEST_F(Read, ColourRunRecordFollowsTheFrame) {
    struct Case {
        const char* name;
        int source, bits, xres, descreen;
        const char* start;
    };
    const Case cases[] = {
        {"flatbed colour", 0, 24, 300, 0, "format=2 out=2 flags=18 kind=3 descreen=0/0"},
        {"flatbed grey, descreened", 0, 8, 600, 2, "format=1 out=1 flags=530 kind=3 descreen=12/2"},
        {"positive film 48", 2, 48, 1200, 3, "format=12 out=12 flags=530 kind=6 descreen=24/3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetColorMatchConfig();
        FrameAt(0).descreen = c.descreen;
        g_RequestedXResolution = g_RequestedYResolution = c.xres;
        g_ImageWidth = 32;
        ClearLogs();
        // Dividing by the resolution keeps every case at 32 pixels and 16 lines: at 600 dpi the
        // width is 64 units, and 64 * 600 / 1200 = 32.
        CScanParam record = Record(c.xres, c.xres, 32 * 1200 / c.xres, 16 * 1200 / c.xres, c.bits == 8 ? 2 : 4,
                                   c.source, c.bits);
        device->SetParams(&record);
        int out, ppl, lines;
        ASSERT_EQ(device->PrepareScan(&out, &ppl, &lines), 0);
        ColorMatchBegin(ppl);
        std::vector<uint8_t> buffer(32 * (c.bits / 8));  // one line per call
        DWORD written;
        int last = 0;
        ASSERT_EQ(device->ReadScan(buffer.data(), DWORD(buffer.size()), &written, &last, 1), 0);
        ColorMatchEnd();
        device->EndScan();
        std::vector<std::string> log;
        {
            // Read only after ColorMatchEnd, when the run's closing line is in the log.
            FILE* f = std::fopen((m_dir + "vexmura.log").c_str(), "r");
            ASSERT_NE(f, nullptr);
            char text[1024];
            while (std::fgets(text, sizeof text, f)) log.push_back(text);
            std::fclose(f);
        }
        ASSERT_EQ(log.size(), 3u);
        // rfind with position 0 can match only at the start, so this is a prefix test. The lines
        // keep their newline from fgets and are therefore not compared whole.
        EXPECT_EQ(log[0].rfind("start pixels=32 ", 0), 0u) << log[0];
        EXPECT_NE(log[0].find(c.start), std::string::npos) << log[0];
        EXPECT_NE(log[0].find("ColorICM"), std::string::npos) << "the default profile folder without the window";
        EXPECT_NE(log[1].find("line index=0 count=1 run=1 callback=same"), std::string::npos) << log[1];
        EXPECT_EQ(log[2].rfind("end", 0), 0u) << log[2];
    }
    // The frame settings outlive the fixture, so the descreen value is put back for later tests.
    FrameAt(0).descreen = 0;
}

TEST_F(Read, ColumnsAreDroppedBelow2400) {
    // 1200 dpi scanned, 1000 requested: period 6.0, source pixels 6, 13, 19, 25 ... dropped.
    const auto lines = ReadAll(Record(1200, 1200, 120, 8, 4, 0, 24), 100, 1000);
    ASSERT_EQ(lines.size(), 8u);
    std::vector<uint32_t> sources;
    for (uint32_t y = 0; y < lines.size(); ++y)
        for (uint32_t x = 0; x < 100; ++x) {
            // A coded 24-bit pixel holds its column in the first two bytes, low byte first, and
            // its line number in the third.
            const uint8_t* px = &lines[y][x * 3];
            EXPECT_EQ(px[2], uint8_t(y));
            if (y == 0) sources.push_back(px[0] | (px[1] << 8));
        }
    // Columns 0 to 27 without 6, 13, 19 and 25 leave these 24 values.
    const std::vector<uint32_t> head(sources.begin(), sources.begin() + 24);
    EXPECT_EQ(head, (std::vector<uint32_t>{0,  1,  2,  3,  4,  5,  7,  8,  9,  10, 11, 12,
                                           14, 15, 16, 17, 18, 20, 21, 22, 23, 24, 26, 27}));
}

TEST_F(Read, PixelsAreRepeatedFrom2400) {
    // 9600 dpi from a 1200 dpi line scanned at 4800 lines per inch: each pixel eight times.
    const auto lines = ReadAll(Record(1200, 4800, 16, 2, 4, 0, 24), 128, 9600);
    // Two units at 4800 lines per inch are 8 lines. They are all delivered: the request for 9600
    // dpi widens each line but adds no lines.
    ASSERT_EQ(lines.size(), 8u);
    for (uint32_t x = 0; x < 128; ++x) ASSERT_EQ(lines[3][x * 3], uint8_t(x / 8)) << "output pixel " << x;
}

TEST_F(Read, AdapterErrorShowsItsStatusAndEndsTheRead) {
    Script("ReadScanFailLine", 2);
    Script("ReadScanFailCode", 11);
    size_t calls = 0;
    g_RequestedXResolution = g_RequestedYResolution = 300;
    g_ImageWidth = 64;
    CScanParam record = Record(300, 300, 256, 64, 4, 0, 24);
    device->SetParams(&record);
    int out, ppl, lines;
    ASSERT_EQ(device->PrepareScan(&out, &ppl, &lines), 0);
    std::vector<uint8_t> buffer(64 * 3);
    DWORD written = 0;
    int last = 0, result = 0;
    // The bound ends the loop even if the scripted error never arrives.
    while ((result = device->ReadScan(buffer.data(), DWORD(buffer.size()), &written, &last, 1)) == 0 && calls < 100)
        ++calls;
    EXPECT_EQ(calls, 2u);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(last, 0);
    ASSERT_TRUE(watcher.WaitFor(1));
    EXPECT_EQ(watcher.Seen()[0].text, "Please unlock the protection lock!");
    EXPECT_EQ(device->GetProgress()->GetDialog()->GetSafeHwnd(), nullptr);
}

TEST_F(Read, CancelDuringReadingEndsTheRead) {
    g_RequestedXResolution = g_RequestedYResolution = 300;
    g_ImageWidth = 64;
    // 400 units at 300 dpi are 100 lines, so the scan is far from its end when the click comes.
    CScanParam record = Record(300, 300, 256, 400, 4, 0, 24);
    device->SetParams(&record);
    int out, ppl, lines;
    ASSERT_EQ(device->PrepareScan(&out, &ppl, &lines), 0);
    CScanProgressDlg* dialog = device->GetProgress()->GetDialog();
    int reads = 0;
    std::vector<uint8_t> buffer(64 * 3);
    DWORD written = 0;
    int last = 0, result = 0;
    for (; reads < 3; ++reads) ASSERT_EQ(device->ReadScan(buffer.data(), DWORD(buffer.size()), &written, &last, 1), 0);
    ASSERT_NE(dialog->GetSafeHwnd(), nullptr);
    HWND cancel = ::GetDlgItem(dialog->m_hWnd, IDC_PROGRESS_CANCEL);
    ASSERT_TRUE(IsWindowEnabled(cancel));
    // Posted so that the click waits in the queue until ReadScan itself pumps messages, as a real
    // one would.
    PostMessageA(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_CANCEL, BN_CLICKED), LPARAM(cancel));
    // Messages are dispatched once the pump interval has passed: the next line after it sees the click.
    Sleep(2 * kPumpIntervalMs);
    result = device->ReadScan(buffer.data(), DWORD(buffer.size()), &written, &last, 1);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(dialog->GetSafeHwnd(), nullptr);
    EXPECT_EQ(g_ScanCancelled, 1);
    // With 100 lines this is 5 percent, which shows that the percentage stays where the read ended
    // and is not reset when the window closes.
    EXPECT_EQ(device->GetProgress()->GetPercent(), 100 * (3 + 2) / lines) << "progress of the lines read";
}

TEST_F(Read, BufferSmallerThanAnOutputLineIsRefused) {
    // A destination that cannot hold one scaled line is never written past its end.
    g_RequestedXResolution = g_RequestedYResolution = 9600;
    g_ImageWidth = 128;
    CScanParam record = Record(1200, 4800, 16, 2, 4, 0, 24);
    device->SetParams(&record);
    int out, ppl, lines;
    ASSERT_EQ(device->PrepareScan(&out, &ppl, &lines), 0);
    // 48 bytes would hold one raw line of 16 pixels, but the output line of 128 pixels needs 384.
    // The last 8 bytes lie beyond the size passed to ReadScan.
    std::vector<uint8_t> buffer(16 * 3 + 8, 0xEE);
    DWORD written = 9;
    int last = 9;
    EXPECT_EQ(device->ReadScan(buffer.data(), 16 * 3, &written, &last, 1), 1);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(last, 0);
    // The whole buffer is checked, so not even part of a line may be delivered before the refusal.
    for (uint8_t b : buffer) EXPECT_EQ(b, 0xEE);
}

}  // namespace
}  // namespace devtest
