// TOLMDRV.dll against a recording Pelcore.dll installed where the adapter looks for it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "AdapterHarness.h"
#include "LldInterface.h"
#include "MessageBoxWatcher.h"

namespace {

using namespace adaptertest;

// Handle of the recording library, held by the test itself. Windows maps a DLL path once per
// process, so the adapter, when it loads the same file, works on the same instance, and the
// settings and log reached here are the ones it uses.
class Fake {
public:
    explicit Fake(const std::string& path) : m_module(LoadLibraryA(path.c_str())) {
        EXPECT_NE(m_module, nullptr);
        Call<void (*)()>("Fake_Reset")();
    }
    ~Fake() {
        if (m_module) FreeLibrary(m_module);
    }
    // F must match the export's real signature, since the cast checks nothing.
    template <typename F>
    F Call(const char* name) const {
        return reinterpret_cast<F>(GetProcAddress(m_module, name));
    }
    std::string Log() const { return Call<const char* (*)()>("Fake_Log")(); }
    void ClearLog() const { Call<void (*)()>("Fake_ClearLog")(); }
    void SetSetup(uint8_t status, uint16_t ppl, uint16_t lines) const {
        Call<void (*)(uint8_t, uint16_t, uint16_t)>("Fake_SetSetup")(status, ppl, lines);
    }
    const uint8_t* LastSetup() const { return static_cast<const uint8_t*>(Call<const void* (*)()>("Fake_LastSetup")()); }

private:
    HMODULE m_module;
};

// Edges and sizes are in 1/1200 inch, so a width of 10200 means 8.5 inches; fields not named here
// stay zero.
LldScanParameter Param(uint8_t pixelType, uint8_t bits, uint16_t xres, uint16_t yres, uint16_t left,
                       uint16_t top, uint16_t width, uint16_t height, uint8_t source = 0) {
    LldScanParameter p{};
    p.pixelType = pixelType;
    p.bitsPerPixel = bits;
    p.xResolution = xres;
    p.yResolution = yres;
    p.left = left;
    p.top = top;
    p.width = width;
    p.height = height;
    p.source = source;
    return p;
}

class AdapterTest : public ::testing::Test {
protected:
    // The file is installed before the fake loads it from the installed path, and the reverse
    // order of destruction frees the module before the file object goes. Both depend on the order
    // of the member declarations.
    AdapterTest() : m_installed(ExeDir() + "\\fakes\\adapter\\Pelcore.dll", "Pelcore.dll"), m_fake(m_installed.Path()) {}
    InstalledFile m_installed;
    Fake m_fake;
    z58test::MessageBoxWatcher m_boxes;
};

// One request, the sizes the fake library answers with, and what must come out on both sides: the
// record sent down and the sizes reported up.
struct SetupCase {
    LldScanParameter in;
    uint16_t libraryPixels, libraryLines;
    // Expected setup record fields and the adapter's answers.
    float top, bottom, left, right;
    uint8_t mode, bitCode;
    uint16_t reportedPixels, reportedLines;
};

TEST_F(AdapterTest, TranslatesParametersIntoTheSetupRecord) {
    // Edges are inches: left 600 and width 6000 give 0.5 and 5.5. Pixel types 4, 2 and 0 become
    // modes 0, 1 and 2. Reported sizes are the library's rounded down to multiples of 4, as 2550
    // to 2548, except line-art pixels, which go to a multiple of 32: 2552 becomes 2528.
    const SetupCase cases[] = {
        {Param(4, 24, 300, 300, 0, 0, 10200, 14040), 2550, 3510, 0.0f, 11.7f, 0.0f, 8.5f, 0, 0x08, 2548, 3508},
        {Param(0, 1, 300, 300, 600, 1200, 6000, 2400), 2552, 1001, 1.0f, 3.0f, 0.5f, 5.5f, 2, 0x01, 2528, 1000},
        {Param(2, 16, 600, 600, 0, 0, 1200, 1200), 601, 600, 0.0f, 1.0f, 0.0f, 1.0f, 1, 0x80, 600, 600},
        {Param(2, 8, 150, 150, 0, 0, 1200, 1200), 150, 150, 0.0f, 1.0f, 0.0f, 1.0f, 1, 0x08, 148, 148},
        {Param(4, 48, 1200, 1200, 120, 240, 2400, 3600, 2), 2400, 3600, 0.2f, 3.2f, 0.1f, 2.1f, 0, 0x80, 2400, 3600},
    };
    Adapter a;
    ASSERT_EQ(a.Call1("FindScannerEx", (void*)"Corvex Brisonvale"), 1u);
    for (const SetupCase& c : cases) {
        m_fake.SetSetup(0, c.libraryPixels, c.libraryLines);
        LldScanParameter p = c.in;
        EXPECT_EQ(a.Call1("SetScanParameter", &p), 1u);
        EXPECT_EQ(p.pixelsPerLine, c.reportedPixels);
        EXPECT_EQ(p.lines, c.reportedLines);

        // The exact 36 bytes the library received.
        uint8_t want[36] = {};
        float edges[4] = {c.top, c.bottom, c.left, c.right};
        // The record begins with the edges as floats in the order top, bottom, left, right. The
        // comparison is by byte, without tolerance, so 240 / 1200 must arrive with the very bits
        // of 0.2f.
        std::memcpy(want, edges, 16);
        std::memcpy(want + 16, &c.in.xResolution, 2);
        std::memcpy(want + 18, &c.in.yResolution, 2);
        want[20] = c.mode;
        want[21] = c.bitCode;
        // Bytes 22..35 stay 0: no options, flatbed source (film too), no tables, no results yet.
        for (int i = 0; i < 36; ++i)
            EXPECT_EQ(m_fake.LastSetup()[i], want[i]) << "byte " << i << " of the setup for " << int(c.in.xResolution) << " dpi";

        LldScanParameter back{};
        EXPECT_EQ(a.Call1("GetScanParameter", &back), 1u);
        EXPECT_EQ(back.xResolution, c.in.xResolution);
        // The adapter hands back its translated mode, not the pixel type asked for: a request of 4
        // reads back as 0.
        EXPECT_EQ(back.pixelType, c.mode);
        EXPECT_EQ(back.source, c.in.source / 2);  // film requests report source code 1
        EXPECT_EQ(back.pixelsPerLine, c.reportedPixels);
    }
}

TEST_F(AdapterTest, ToneTablesTravelWithTheSetupUntilStopScan) {
    Adapter a;
    a.Call1("FindScannerEx", nullptr);
    std::vector<WORD> tables[3];
    for (int c = 0; c < 3; ++c) {
        tables[c].resize(65536);
        // Each channel gets a different slope, cut to 16 bits, so that exchanged tables would
        // show: entry 1000 holds 1000, 2000 and 3000.
        for (int i = 0; i < 65536; ++i) tables[c][i] = WORD(i * (c + 1));
        EXPECT_EQ(a.Gamma(c == 2 ? "SetGammaTable" : "SetSecondGamma", tables[c].data(), c, 131072), 1u);
    }
    // Channels past blue and counts past one table are refused, nothing copied.
    EXPECT_EQ(a.Gamma("SetSecondGamma", tables[0].data(), 3, 131072), 0u);
    // 131072 bytes are the 65536 entries of one table; 131074 is one entry more.
    EXPECT_EQ(a.Gamma("SetSecondGamma", tables[0].data(), 0, 131074), 0u);
    LldScanParameter p = Param(4, 24, 300, 300, 0, 0, 1200, 1200);
    a.Call1("SetScanParameter", &p);
    auto entry = m_fake.Call<int (*)(int, int)>("Fake_TableEntry");
    // Index 0 of the fake's query is table entry 1000.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(entry(c, 0), WORD(1000 * (c + 1)));
    a.Call0("StopScan");
    a.Call1("SetScanParameter", &p);
    EXPECT_EQ(entry(0, 0), -1) << "tables are forgotten at the end of a scan";
}

TEST_F(AdapterTest, ReadsOneLibraryCallPerLineAndNeverPastTheBuffer) {
    Adapter a;
    a.Call1("FindScannerEx", nullptr);
    EXPECT_EQ(a.Call0("InitializeScanner"), 0u);
    // Line art: the library's 2552 pixels are 319 bytes, the reported 2528 only 316.
    m_fake.SetSetup(0, 2552, 8);
    // A height of 32 is 8 lines at 300 dpi, matching the library's answer.
    LldScanParameter p = Param(0, 1, 300, 300, 0, 0, 10200, 32);
    a.Call1("SetScanParameter", &p);
    ASSERT_EQ(p.pixelsPerLine, 2528);
    EXPECT_EQ(a.Call0("StartScan"), 0u);
    m_fake.ClearLog();
    const DWORD stride = 316;
    // The filler shows bytes written too far; the buffer is larger than the request so that such a
    // write lands inside it.
    std::vector<BYTE> buf(stride * 4 + 16, 0xCC);
    BYTE state = 7;
    // 1106 bytes hold three lines of 316 and a half line, which is dropped.
    EXPECT_EQ(a.ReadScan(&state, buf.data(), stride * 3 + stride / 2), 0u);  // three and a half lines
    EXPECT_EQ(state, 7) << "the state byte is written only for a count of 0";
    EXPECT_EQ(m_fake.Log(), "GetImage 1\nGetImage 1\nGetImage 1\n");
    // The fake fills each line with its running number, so these bytes also show that lines are
    // 316 bytes apart, not the library's 319.
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[stride], 2);
    EXPECT_EQ(buf[stride * 3 - 1], 3);
    EXPECT_EQ(buf[stride * 3], 0xCC) << "nothing written past the lines read";
    EXPECT_EQ(a.ReadScan(&state, buf.data(), 0), 1u);
    EXPECT_EQ(state, 0);
    // A failing read ends the call with the library's status, earlier lines kept.
    m_fake.Call<void (*)(int)>("Fake_SetImageFailAt")(4);
    // Three lines were read above, so the failure at the fourth hits the first line of this
    // request.
    EXPECT_EQ(a.ReadScan(&state, buf.data(), stride * 2), 18u);
}

TEST_F(AdapterTest, CallOrderOfAScanAndTheStatusesPassedOn) {
    Adapter a;
    EXPECT_EQ(a.Call0("InitializeScanner"), 0xE0u) << "no scanner object yet";
    EXPECT_EQ(a.Call0("TerminateDriver"), 1u);
    a.Call1("FindScannerEx", nullptr);
    EXPECT_EQ(a.Call0("InitializeDriver"), 1u);
    LldButtonInfo info{};
    a.Call1("InitialButton", &info);
    // Bit 0 of the flags appears once InitializeScanner has opened the device, turning 2 into 3.
    EXPECT_EQ(info.flags, 2u);
    EXPECT_EQ(a.Call0("InitializeScanner"), 0u);
    a.Call1("InitialButton", &info);
    EXPECT_EQ(info.flags, 3u);
    EXPECT_EQ(info.buttonCount, 4);
    LldTpuMode tpu;
    std::memset(&tpu, 0x55, sizeof tpu);
    EXPECT_EQ(a.Call1("GetTPUMode", &tpu), 1u);
    for (size_t i = 0; i < sizeof tpu; ++i) EXPECT_EQ(reinterpret_cast<BYTE*>(&tpu)[i], 0);
    EXPECT_EQ(a.Call1("SetTPUMode", &tpu), 1u);  // already open: no second open
    LldScanParameter p = Param(4, 24, 300, 300, 0, 0, 1200, 1200);
    EXPECT_EQ(a.Call1("SetScanParameter", &p), 1u);
    EXPECT_EQ(a.Call0("StartScan"), 0u);
    std::vector<BYTE> line(p.pixelsPerLine * 3);
    BYTE state;
    EXPECT_EQ(a.ReadScan(&state, line.data(), DWORD(line.size())), 0u);
    EXPECT_EQ(a.Call0("StopScan"), 1u);
    EXPECT_EQ(a.Call1("SetTPUMode", &tpu), 1u);  // reopens after StopScan
    EXPECT_EQ(a.Call0("HomeCarriage"), 0u);
    BYTE st = 9;
    a.Call1("GetCalibrationStatus", &st);
    EXPECT_EQ(st, 0);
    // The log proves what the answers can't: SetTPUMode on an open device adds no second
    // OpenDevice, StopScan aborts before it closes, and the later SetTPUMode opens again.
    EXPECT_EQ(m_fake.Log(),
              "OpenDevice\nSetupScan 36 top=0.0000 bottom=1.0000 left=0.0000 right=1.0000 x=300 y=300 mode=0 "
              "bits=0x08 src=0 film=0 opts=0000 tables=0\nStartScan\nGetImage 1\nAbortScan\nCloseDevice\n"
              "OpenDevice\nHomeCarriage\n");

    // Library failures are not reported as success.
    m_fake.SetSetup(8, 0, 0);
    EXPECT_EQ(a.Call1("SetScanParameter", &p), 0u);
    EXPECT_EQ(p.pixelsPerLine, 0);
    EXPECT_EQ(a.ReadScan(&state, line.data(), DWORD(line.size())), 5u) << "no line stride after a rejected setup";
    // StopScan closes the device, so the next SetTPUMode has to open it and meets the failing
    // status; on an open device it would answer 1.
    a.Call0("StopScan");
    m_fake.Call<void (*)(uint8_t)>("Fake_SetOpenStatus")(9);
    EXPECT_EQ(a.Call1("SetTPUMode", &tpu), 0u);

    LldDataStatus ds{};
    LldScanParameter big = Param(4, 24, 1200, 1200, 0, 0, 10200, 14040);
    a.Call1("SetScanParameter", &big);
    a.Call1("GetDataStatus", &ds);
    // The library still rejects setups and reports no sizes, so these figures come from the
    // request: 8.5 inches at 1200 dpi are 10200 pixels of 3 bytes.
    EXPECT_EQ(ds.bytesPerLine, 30600u);
    EXPECT_EQ(ds.lines, 14040u);
    EXPECT_EQ(ds.totalBytes, 30600u * 14040u);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(AdapterTest, StopScanAnswersZeroWhenTheLibraryFailsToEndOrClose) {
    // The library's setup of 8 lines: reading all of them ends the scan in the library, so that its
    // abort then answers 1 (no scan) without a failure.
    const struct {
        const char* what;
        bool start;
        int linesRead;
        uint8_t abort, close;
        DWORD answer;
    } cases[] = {
        {"scan running, ended and closed", true, 1, 0, 0, 1},
        {"scan running, cannot be ended", true, 1, 1, 0, 0},
        {"scan running, device cannot be closed", true, 1, 0, 2, 0},
        {"last line read: the library ended the scan", true, 8, 1, 0, 1},
        {"last line read, device cannot be closed", true, 8, 1, 2, 0},
        {"no scan started", false, 0, 1, 0, 1},
        {"no scan started, device cannot be closed", false, 0, 1, 2, 0},
    };
    // An abort status of 1 counts as failure only while lines remain, here after 1 of 8; with all
    // lines read or no scan started it is accepted. A close failure gives 0 in each case.
    for (const auto& c : cases) {
        Adapter a;
        a.Call1("FindScannerEx", nullptr);
        ASSERT_EQ(a.Call0("InitializeScanner"), 0u);
        // The fake outlives each adapter, so the previous case's stop statuses and line count must
        // be cleared.
        m_fake.Call<void (*)()>("Fake_Reset")();
        m_fake.SetSetup(0, 64, 8);
        LldScanParameter p = Param(2, 8, 300, 300, 0, 0, 256, 32);
        ASSERT_EQ(a.Call1("SetScanParameter", &p), 1u);
        std::vector<BYTE> line(64);
        BYTE state = 0;
        if (c.start) ASSERT_EQ(a.Call0("StartScan"), 0u);
        for (int i = 0; i < c.linesRead; ++i) ASSERT_EQ(a.ReadScan(&state, line.data(), 64), 0u);
        m_fake.Call<void (*)(uint8_t, uint8_t)>("Fake_SetStopStatus")(c.abort, c.close);
        EXPECT_EQ(a.Call0("StopScan"), c.answer) << c.what;
    }
}

TEST_F(AdapterTest, ToneTableBlockStartsZeroFilled) {
    // A first scanner object fills its tables; its successor (likely in the same heap block) is
    // given only the first entry of each table: the rest reaches the library as zeros.
    Adapter a;
    a.Call1("FindScannerEx", nullptr);
    std::vector<WORD> full(65536, 0xA5A5), one(1, 7);
    for (int c = 0; c < 3; ++c) ASSERT_EQ(a.Gamma("SetSecondGamma", full.data(), c, 131072), 1u);
    // A second search replaces the scanner object and, with it, the tables filled above.
    a.Call1("FindScannerEx", nullptr);
    for (int c = 0; c < 3; ++c) ASSERT_EQ(a.Gamma("SetSecondGamma", one.data(), c, 2), 1u);
    LldScanParameter p = Param(4, 24, 300, 300, 0, 0, 1200, 1200);
    a.Call1("SetScanParameter", &p);
    auto entry = m_fake.Call<int (*)(int, int)>("Fake_TableEntry");
    // Entries 1000 to 1003 lie far beyond the single entry given; leftovers would read 0xA5A5.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(entry(c, i), 0) << "channel " << c << " entry " << 1000 + i;
}

TEST_F(AdapterTest, ButtonsReportBitsZeroToFourOnly) {
    Adapter a;
    a.Call1("FindScannerEx", nullptr);
    auto set = m_fake.Call<void (*)(uint16_t, uint8_t)>("Fake_SetButtons");
    LldPushButtonState s;
    set(0x0024, 0);
    a.Call1("ReadPushButton", &s);
    // 0x0024 has bits 2 and 5 set; bit 5 is dropped, which leaves 0x04.
    EXPECT_EQ(s.anyPressed, 0x80);
    EXPECT_EQ(s.bits, 0x04);
    set(0x0001, 5);  // device closed: no button
    a.Call1("ReadPushButton", &s);
    EXPECT_EQ(s.anyPressed, 0);
    EXPECT_EQ(s.bits, 0);
}

TEST_F(AdapterTest, EveryButtonBitAloneAndTheBitsAboveThem) {
    Adapter a;
    a.Call1("FindScannerEx", nullptr);
    auto set = m_fake.Call<void (*)(uint16_t, uint8_t)>("Fake_SetButtons");
    // Bits above the lowest five must not raise anyPressed on their own, as 0x0020 and 0xFFE0
    // check; 0xFFFF keeps only 0x1F.
    const struct { uint16_t library; uint8_t any, bits; } cases[] = {
        {0x0001, 0x80, 0x01}, {0x0002, 0x80, 0x02}, {0x0004, 0x80, 0x04}, {0x0008, 0x80, 0x08},
        {0x0010, 0x80, 0x10}, {0x001F, 0x80, 0x1F}, {0x0020, 0, 0}, {0xFFE0, 0, 0}, {0xFFFF, 0x80, 0x1F},
        {0x0000, 0, 0},
    };
    for (const auto& c : cases) {
        set(c.library, 0);
        LldPushButtonState s;
        std::memset(&s, 0x55, sizeof s);
        EXPECT_EQ(a.Call1("ReadPushButton", &s), 1u);
        EXPECT_EQ(s.anyPressed, c.any) << std::hex << c.library;
        EXPECT_EQ(s.bits, c.bits) << std::hex << c.library;
        const BYTE* raw = reinterpret_cast<const BYTE*>(&s);
        // The rest of the structure must be cleared too, over the pattern filled in above.
        for (int i = 2; i < 6; ++i) EXPECT_EQ(raw[i], 0) << "byte " << i;
    }
}

TEST_F(AdapterTest, ReadScanTakesWholeLinesOnly) {
    Adapter a;
    a.Call1("FindScannerEx", nullptr);
    ASSERT_EQ(a.Call0("InitializeScanner"), 0u);
    m_fake.SetSetup(0, 64, 16);
    LldScanParameter p = Param(2, 8, 300, 300, 0, 0, 256, 64);  // grey: 64-byte lines
    ASSERT_EQ(a.Call1("SetScanParameter", &p), 1u);
    ASSERT_EQ(a.Call0("StartScan"), 0u);
    std::vector<BYTE> buf(256, 0xCC);
    BYTE state = 7;
    // The byte count is divided by the 64-byte line and the remainder ignored; a quotient of 0 is
    // refused with 5.
    const struct { DWORD bytes; DWORD answer; const char* log; } cases[] = {
        {63, 5, ""},                                    // less than a line: nothing read
        {64, 0, "GetImage 1\n"},                         // exactly one
        {127, 0, "GetImage 1\n"},                        // one and a byte short of two
        {128, 0, "GetImage 1\nGetImage 1\n"},
    };
    for (const auto& c : cases) {
        m_fake.ClearLog();
        EXPECT_EQ(a.ReadScan(&state, buf.data(), c.bytes), c.answer) << c.bytes;
        EXPECT_EQ(m_fake.Log(), c.log) << c.bytes;
    }
    EXPECT_EQ(state, 7);
}

TEST(AdapterBinding, MissingLibraryIsReportedOnceAndEveryCallFailsCleanly) {
    InstalledFile none("", "Pelcore.dll");
    z58test::MessageBoxWatcher boxes;
    Adapter a;
    // The search still answers 1 without a library; the loss shows in the calls after it, each
    // with its own failure value.
    EXPECT_EQ(a.Call1("FindScannerEx", nullptr), 1u);
    ASSERT_TRUE(boxes.WaitFor(1));
    EXPECT_EQ(boxes.Seen()[0].caption, "TOLMDRV");
    EXPECT_EQ(boxes.Seen()[0].text, "Can't find \"Pelcore.dll\"");
    EXPECT_EQ(a.Call0("InitializeScanner"), 0xE0u);
    LldScanParameter p = Param(4, 24, 300, 300, 0, 0, 1200, 1200);
    EXPECT_EQ(a.Call1("SetScanParameter", &p), 0u);
    EXPECT_EQ(a.Call0("StartScan"), 5u);
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST(AdapterBinding, MissingEntryPointLeavesTheEarlierOnesBound) {
    InstalledFile lib(ExeDir() + "\\fakes\\adapter-nobuttons\\Pelcore.dll", "Pelcore.dll");
    Fake fake(lib.Path());
    z58test::MessageBoxWatcher boxes;
    Adapter a;
    a.Call1("FindScannerEx", nullptr);
    ASSERT_TRUE(boxes.WaitFor(1));
    EXPECT_EQ(boxes.Seen()[0].text, "Pel_GetButtonState fail");
    EXPECT_EQ(a.Call0("InitializeScanner"), 0u);
    // Names are bound in a fixed order that stops at the first one missing, so OpenDevice works
    // while HomeCarriage stays unbound.
    EXPECT_EQ(a.Call0("HomeCarriage"), 5u) << "unbound after the missing name";
    LldPushButtonState s;
    EXPECT_EQ(a.Call1("ReadPushButton", &s), 1u);
    EXPECT_EQ(s.bits, 0);
    // HomeCarriage never reached the library.
    EXPECT_EQ(fake.Log(), "OpenDevice\n");
    EXPECT_EQ(boxes.Count(), 1u);
}

}  // namespace
