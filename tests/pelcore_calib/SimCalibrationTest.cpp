// The calibration against the simulated scanner (default scenario and its faults): the steps of a
// start of scan up to the calibration, in the library's order, on the simulator's virtual clock.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "MessageBoxWatcher.h"
#include "PelcoreApi.h"
#include "ScanController.h"
#include "SetupValues.h"
#include "SimProtocol.h"
#include "UsbScanSimControl.h"

namespace {

struct Sim {
    HMODULE dll = nullptr;
    PFN_SimLoadScenario load = nullptr;
    PFN_SimSetFault fault = nullptr;
    PFN_SimGetAfe afe = nullptr;
    PFN_SimGetState state = nullptr;
};
Sim g_sim;

// A number of the simulator's state record ("key":value).
double StateValue(const char* key) {
    char buf[2048] = "";
    g_sim.state(buf, sizeof buf);
    const std::string text(buf), tag = std::string("\"") + key + "\":";
    const size_t at = text.find(tag);
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + tag.size());
}

class SimCalibrationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SetEnvironmentVariableA("Z58_SIMULATOR", "default");
        g_sim.dll = LoadLibraryA("UsbScanSim.dll");
        ASSERT_NE(g_sim.dll, nullptr);
        g_sim.load = reinterpret_cast<PFN_SimLoadScenario>(GetProcAddress(g_sim.dll, "SimLoadScenario"));
        g_sim.fault = reinterpret_cast<PFN_SimSetFault>(GetProcAddress(g_sim.dll, "SimSetFault"));
        g_sim.afe = reinterpret_cast<PFN_SimGetAfe>(GetProcAddress(g_sim.dll, "SimGetAfe"));
        g_sim.state = reinterpret_cast<PFN_SimGetState>(GetProcAddress(g_sim.dll, "SimGetState"));
        ASSERT_TRUE(g_sim.load && g_sim.fault && g_sim.afe && g_sim.state);
    }

    ScanController* c = nullptr;

    // Loads the default scenario with the faults and opens; the open's code.
    uint8_t OpenWith(std::initializer_list<const char*> faults) {
        if (!g_sim.load("default")) return 0xFF;
        // Moves take their time on the virtual clock: a missing wait shows as a warning.
        if (!g_sim.fault("timing=paced")) return 0xFE;
        for (const char* f : faults)
            if (!g_sim.fault(f)) return 0xFE;
        if (!PelcoreAttach()) return 0xFD;
        c = g_controller;
        return Pel_OpenDevice();
    }
    void Open() { ASSERT_EQ(OpenWith({}), 0); }
    void TearDown() override {
        if (c) Pel_CloseDevice();
        PelcoreDetach();
        char buf[4096] = "";
        g_sim.state(buf, sizeof buf);
        EXPECT_EQ(z58test::SimWarningCount(buf), 0) << "protocol warnings: " << buf;
    }

    uint8_t Setup(uint8_t source = 0, uint8_t bits = 0x08, float top = 0, float bottom = 1, float right = 1) {
        ScanSetup s = {};
        s.top = top;
        s.bottom = bottom;
        s.left = 0;
        s.right = right;
        s.xResolution = s.yResolution = 300;
        s.colorMode = 0;
        s.bitCode = bits;
        s.source = source;
        const uint8_t r = Pel_SetupScan(sizeof s, &s);
        c->xStart = c->glassEdgePixel + c->setup.left;
        c->yStart = c->glassEdgeLine + c->setup.top;
        return r;
    }

    // The start of scan's steps up to the calibration; the code the start would answer.
    uint8_t StartUpToCalibration() {
        c->pixelRatio = 4;
        c->resolutionIndex = 5;
        c->carriagePosition = 0;
        c->SwitchLampOn();
        c->motorSelector = 1;
        if (c->WaitMotorStop()) return c->Fail(PEL_WARN_ASIC_CORRUPTED), uint8_t(1);
        const uint8_t home = c->CheckCarriageHome();
        if (home == PEL_ERR_DATA_CACHE) return c->Fail(PEL_ERR_DATA_CACHE);
        if (home) return 1;
        if (c->PrepareAfeForScan()) return 1;
        c->resolutionIndex = ResolutionIndex(c->setup.xResolution);
        if (!c->setup.transparency) {
            if (const uint8_t r = c->FindReferenceMark(false)) return r == PEL_ERR_MOTOR_HOME ? r : uint8_t(1);
            if (c->HomeWithProfile(0, 800, false, true)) return c->Fail(PEL_ERR_HOME_SENSOR), uint8_t(1);
        }
        if (c->MoveTo(c->setup.transparency ? c->filmStripOffset : c->stripOffset, c->DefaultStepPeriod())) return 1;
        if (c->setup.transparency && c->CheckTransparencyKit()) return c->Fail(PEL_ERR_TRANSPARENCY_KIT);
        if (const uint8_t r = c->CheckLampStability()) return r == PEL_ERR_CARRIAGE_LOCK ? c->Fail(r) : r;
        const float none[3] = {0, 0, 0};
        if (c->MeasureDarkLevels(false, c->ScanBaseExposure(), none, c->darkLevels)) return 1;
        return c->RunCalibration() ? 1 : 0;
    }
};

TEST_F(SimCalibrationTest, DefaultScenarioConverges) {
    Open();
    ASSERT_EQ(Setup(), 0);
    ASSERT_EQ(StartUpToCalibration(), 0) << "last error " << c->lastError;
    // The reference mark where the scenario puts it (the glass origin at optical 354, step 591).
    EXPECT_EQ(c->markFound, 1);
    EXPECT_NEAR(c->glassEdgePixel, 354, 8);
    EXPECT_NEAR(c->glassEdgeLine, 591, 8);
    // The chip holds the decided codes; the dark level sits on its aim and the strip white on full scale.
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(g_sim.afe(uint8_t(0x20 + ch)) & 0xFF, c->offsetCodes[ch] & 0xFF) << ch;
        EXPECT_EQ(g_sim.afe(uint8_t(0x28 + ch)) & 0xFF, c->gainCodes[ch]) << ch;
        EXPECT_GT(c->gainCodes[ch], 75);
        EXPECT_LT(c->gainCodes[ch], 255);
    }
    float dark[3], bright[3];
    const float none[3] = {0, 0, 0};
    ASSERT_FALSE(c->MeasureDarkLevels(false, c->ScanBaseExposure(), none, dark));
    ASSERT_FALSE(c->MeasureBrightLevels(false, c->ScanBaseExposure(), none, bright));
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_NEAR(dark[ch], 768, 45 * 3.0) << ch;
        EXPECT_GT(bright[ch], 0.97 * 65535) << ch;
    }
    EXPECT_EQ(c->profilePixels, 2716);
    EXPECT_GT(std::strlen(c->reportText), 1500u);
    // No protocol warning from the device, and the carriage back home for the scan's own feed.
    EXPECT_EQ(StateValue("warnings"), 0);
    EXPECT_LT(StateValue("carriage"), 40);
}

TEST_F(SimCalibrationTest, ShadingFlattensTheStrip) {
    Open();
    ASSERT_EQ(Setup(0, 0x80, 0, 0.05f, 8.5f), 0);
    ASSERT_EQ(StartUpToCalibration(), 0) << "last error " << c->lastError;
    // Scan the strip (from step 100) with the chip's shading, the gains lowered by 15 % so that the
    // corrected white stays below full scale.
    uint8_t gains[3];
    for (int ch = 0; ch < 3; ++ch) gains[ch] = uint8_t(c->GainCodeFromValue(c->scanGainValues[ch] * 0.85f));
    ASSERT_TRUE(c->module->SetAfeGain(gains));
    ASSERT_EQ(c->HomeWithProfile(0, 2000, true, true), 0);
    c->carriagePosition = 0;
    c->yStart = 100;
    ASSERT_EQ(c->PrepareScanBlock(), 0);
    const uint32_t px = c->setup.pixelsPerLine, lines = c->setup.linesToScan;
    std::vector<uint16_t> buf(size_t(px) * 3 * lines);
    ASSERT_EQ(c->ReadLines(1, uint16_t(px), uint16_t(lines), reinterpret_cast<uint8_t*>(buf.data())), 0);
    const int ratio = c->pixelRatio;
    for (int ch = 0; ch < 3; ++ch) {
        std::vector<double> v;
        for (uint32_t x = 8; x + 8 < px; ++x) {
            const uint32_t j = (c->xStart + x * 4) / ratio;  // profile pixel
            if (c->whiteProfile[size_t(ch) * kLinePixels + j] >= 65535 - 256) continue;  // clipped while calibrating
            v.push_back(buf[(size_t(lines / 2) * px + x) * 3 + ch]);
        }
        ASSERT_GT(v.size(), 100u) << ch;
        std::sort(v.begin(), v.end());
        const double lo = v[v.size() / 100], hi = v[v.size() - 1 - v.size() / 100];
        EXPECT_LT((hi - lo) / 256, 4.0) << "channel " << ch << ": " << lo << " .. " << hi;
    }
}

TEST_F(SimCalibrationTest, WithTheDiagnosticSwitchTheCodeShowsItsMessage) {
    z58test::MessageBoxWatcher watcher;
    ASSERT_EQ(OpenWith({"lamp=dead"}), 0);
    c->diagnosticSwitch = 1;
    ASSERT_EQ(Setup(), 0);
    EXPECT_EQ(StartUpToCalibration(), PEL_ERR_MOTOR_HOME);
    bool seen = false;
    for (const auto& box : watcher.Seen())
        seen = seen || (box.caption == "Pelcore Error Message! (Code:0Fh)" &&
                        box.text == "The motor/home-sensor may being malfunction.");
    EXPECT_TRUE(seen);
}

TEST_F(SimCalibrationTest, FaultsGiveTheirCodesWithoutHanging) {
    z58test::MessageBoxWatcher watcher;
    struct Case { const char* fault; uint8_t source; uint8_t open; uint8_t code; int32_t lastError; };
    const Case cases[] = {
        {"lamp=dead", 0, 0, PEL_ERR_MOTOR_HOME, PEL_ERR_MOTOR_HOME},
        {"lamp=weak", 0, 0, PEL_ERR_CARRIAGE_LOCK, PEL_ERR_CARRIAGE_LOCK},
        {"mark=0", 0, 0, 0, PEL_WARN_REFERENCE_MARK},  // defaults kept, the calibration goes on
        {"motor_stuck_busy=1", 0, 1, 0, PEL_WARN_ASIC_CORRUPTED},  // the open's motor wait times out
        {"carriage_lock=1", 0, 0, PEL_ERR_DATA_CACHE, PEL_ERR_DATA_CACHE},
        {"home_sensor=none", 0, 0, 1, PEL_ERR_HOME_SENSOR},
        {"tpu=0", 2, 0, PEL_ERR_TRANSPARENCY_KIT, PEL_ERR_TRANSPARENCY_KIT},
        {"tpu=1", 2, 0, PEL_ERR_TRANSPARENCY_KIT, PEL_ERR_TRANSPARENCY_KIT},  // the served accessory rows are empty
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.fault);
        const DWORD start = GetTickCount();
        const uint8_t open = OpenWith({k.fault});
        EXPECT_EQ(open, k.open);
        if (open == 0) {
            EXPECT_EQ(Setup(), 0);
            if (k.source == 2) {
                // The setup refuses the film unit's empty rows (no exposure, no window); the kit check
                // itself, as a transparency start meets it, finds no light either way.
                c->setup.transparency = 1;
                c->setup.lightPath = 1;
                EXPECT_FALSE(c->SwitchLampOn());
                EXPECT_TRUE(c->CheckTransparencyKit());
            } else {
                EXPECT_EQ(StartUpToCalibration(), k.code);
            }
        }
        EXPECT_EQ(c->lastError, k.lastError);
        if (std::string(k.fault) == "mark=0") {
            EXPECT_EQ(c->markFound, 0);
        }
        EXPECT_LT(GetTickCount() - start, 30000u);  // bounded waits on the virtual clock
        Pel_CloseDevice();
        PelcoreDetach();
        c = nullptr;
        char buf[4096] = "";
        g_sim.state(buf, sizeof buf);
        EXPECT_EQ(z58test::SimWarningCount(buf), 0) << "protocol warnings: " << buf;
    }
}

}  // namespace

namespace {
// A scene of plain lid backing (88 %) over the whole glass.
std::string FlatLidScenario() {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    const std::string path = std::string(dir) + "pel3_flat_lid.ini";
    FILE* f = std::fopen(path.c_str(), "w");
    if (f) {
        std::fputs("[scene]\nchart = 0\nbackground = 0.88\n", f);
        std::fclose(f);
    }
    return path;
}

TEST_F(SimCalibrationTest, ThroughTheStartOfScanAFlatFieldComesOutFlat) {
    ASSERT_TRUE(g_sim.load(FlatLidScenario().c_str()));
    ASSERT_TRUE(PelcoreAttach());
    c = g_controller;
    ASSERT_EQ(Pel_OpenDevice(), 0);
    ScanSetup s = {};
    s.top = 1.0f;
    s.bottom = 1.1f;
    s.right = 8.5f;
    s.xResolution = s.yResolution = 300;
    s.colorMode = 0;
    s.bitCode = 0x80;
    ASSERT_EQ(Pel_SetupScan(sizeof s, &s), 0);
    ASSERT_EQ(Pel_StartScan(), 0) << "last error " << c->lastError;
    EXPECT_EQ(c->markFound, 1);
    std::vector<uint16_t> line(size_t(s.pixelsPerLine) * 3);
    for (int l = 0; l < s.lines / 2; ++l) ASSERT_EQ(Pel_GetImage(1, reinterpret_cast<uint8_t*>(line.data())), 0);
    Pel_AbortScan();
    // Pixels whose strip white clipped while calibrating carry a gain too small for them (the
    // gain aim lies above full scale): they are set aside, the others must come out flat.
    const int ratio = c->pixelRatio ? c->pixelRatio : 1;
    for (int ch = 0; ch < 3; ++ch) {
        std::vector<double> v;
        for (uint32_t x = 0; x < s.pixelsPerLine; ++x) {
            const uint32_t j = (c->xStart + x * (1200 / s.xResolution)) / ratio;
            if (c->whiteProfile[size_t(ch) * kLinePixels + j] >= 65535 - 256 - 512) continue;
            v.push_back(line[3 * x + ch]);
        }
        ASSERT_GT(v.size(), s.pixelsPerLine / 4) << ch;
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        EXPECT_LT((*hi - *lo) / 256, 3.0) << "channel " << ch << ": " << *lo << " .. " << *hi;
        EXPECT_NEAR(*lo / c->shadingTargets[ch], 0.88, 0.02) << ch;  // 88 % of the strip's white
    }
}
}  // namespace
