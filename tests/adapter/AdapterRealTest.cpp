// TOLMDRV.dll over the real Pelcore.dll and the simulated scanner, both installed where the adapter
// looks for the library: complete scans of the test chart through the adapter's exports.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AdapterHarness.h"
#include "LldInterface.h"
#include "MessageBoxWatcher.h"
#include "SimProtocol.h"

namespace {

using namespace adaptertest;

class AdapterRealTest : public ::testing::Test {
protected:
    // Members are built in declaration order: both files are in place first, then the comma
    // expression sets the variable before the pin is made from the simulator's path. Destruction
    // runs backwards, so the pin goes before the files.
    AdapterRealTest()
        : m_library(ExeDir() + "\\Pelcore.dll", "Pelcore.dll"), m_sim(ExeDir() + "\\UsbScanSim.dll", "UsbScanSim.dll"),
          m_pin((SetEnvironmentVariableA("Z58_SIMULATOR", "default"), m_sim.Path())) {}
    // A null value deletes the variable, so later tests in the process don't inherit it.
    ~AdapterRealTest() override { SetEnvironmentVariableA("Z58_SIMULATOR", nullptr); }
    void SetUp() override { ASSERT_TRUE(m_pin.Ready()); }
    void TearDown() override {
        const std::string state = m_pin.State();
        EXPECT_EQ(z58test::SimWarningCount(state), 0) << "protocol warnings: " << state;
    }
    InstalledFile m_library, m_sim;
    z58test::SimPin m_pin;
    z58test::MessageBoxWatcher m_boxes;
};

// The darkest and the brightest sample of the scanned lines (line art: 0 or 255 per pixel).
struct Extremes {
    // The range starts inverted so that the first sample sets both ends.
    int low = 255, high = 0;
};

TEST_F(AdapterRealTest, ScansTheChartInEveryPixelType) {
    ASSERT_TRUE(m_library.Installed() && m_sim.Installed());
    // Over the chart's black and white patches: 50 x 12 mm at 300 dpi.
    const struct {
        const char* what;
        uint8_t pixelType, bits;
    } cases[] = {
        {"colour 24-bit", 4, 24},
        {"grey 8-bit", 2, 8},
        {"line art", 0, 1},
    };
    std::vector<WORD> identity(65536);
    // Mapping every value to itself keeps tone correction from shifting the patch levels judged at
    // the end.
    for (int i = 0; i < 65536; ++i) identity[i] = WORD(i);
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        // A new adapter for each case, released at the end of the loop body, so no case relies on
        // the setup of the one before.
        Adapter a;
        ASSERT_TRUE(a.Loaded());
        ASSERT_EQ(a.Call1("FindScannerEx", nullptr), 1u);
        ASSERT_EQ(a.Call0("InitializeScanner"), 0u);
        LldTpuMode tpu{};
        EXPECT_EQ(a.Call1("SetTPUMode", &tpu), 1u);
        for (DWORD ch = 0; ch < 3; ++ch) EXPECT_EQ(a.Gamma("SetSecondGamma", identity.data(), ch, kToneTable16Bytes), 1u) << ch;
        LldScanParameter p{};
        p.xResolution = p.yResolution = 300;
        // Positions and sizes are in 1/1200 inch: a width of 2360 is about 50 mm and covers 590
        // pixels at 300 dpi.
        p.left = 5900;  // about 125 mm
        p.top = 850;    // about 18 mm
        p.width = 2360;
        p.height = 570;
        p.pixelType = tc.pixelType;
        p.bitsPerPixel = tc.bits;
        ASSERT_EQ(a.Call1("SetScanParameter", &p), 1u);
        EXPECT_GT(p.pixelsPerLine, 0);
        EXPECT_GT(p.lines, 0);
        EXPECT_EQ(p.pixelsPerLine % 4, 0);
        EXPECT_EQ(p.lines % 4, 0);
        ASSERT_EQ(a.Call0("StartScan"), 0u);
        // Line art packs eight pixels into a byte; for 584 pixels the strides are 73 bytes, 584 in
        // grey and 1752 in colour.
        const DWORD stride = tc.bits == 1 ? p.pixelsPerLine / 8u : DWORD(p.pixelsPerLine) * (tc.bits / 8u);
        std::vector<BYTE> line(stride);
        Extremes e;
        for (uint16_t y = 0; y < p.lines; ++y) {
            BYTE state = 0;
            ASSERT_EQ(a.ReadScan(&state, line.data(), stride), 0u) << "line " << y;
            for (BYTE b : line) {
                if (tc.bits == 1) {
                    // A clear bit is a black pixel, so a byte of mixed bits, such as 0xF0, counts
                    // for both ends.
                    if (b != 0xFF) e.low = 0;
                    if (b != 0x00) e.high = 255;
                } else {
                    e.low = std::min<int>(e.low, b);
                    e.high = std::max<int>(e.high, b);
                }
            }
        }
        EXPECT_EQ(a.Call0("StopScan"), 1u);
        EXPECT_LT(e.low, 60) << "the black patch is missing";
        EXPECT_GT(e.high, 190) << "the white patch is missing";
    }
    EXPECT_EQ(m_boxes.Count(), 0u) << "no message box";
}

}  // namespace
