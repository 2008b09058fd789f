// The controller's open and close, the model geometry, the scan-block and line services and the
// home-sensor checks, with the built-in module on the simulated scanner.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <vector>

#include "PelcoreApi.h"
#include "ScanController.h"
#include "SimProtocol.h"
#include "UsbScanSimControl.h"

namespace {

struct SimControl {
    PFN_SimLoadScenario load = nullptr;
    PFN_SimGetState state = nullptr;
    PFN_SimReadMemory readMemory = nullptr;
    PFN_SimSetFault fault = nullptr;
};

SimControl& Sim() {
    static SimControl s = [] {
        char path[MAX_PATH];
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        strcpy(strrchr(path, '\\') + 1, "UsbScanSim.dll");
        HMODULE dll = LoadLibraryA(path);
        SimControl r;
        if (!dll) return r;
        r.load = reinterpret_cast<PFN_SimLoadScenario>(GetProcAddress(dll, "SimLoadScenario"));
        r.state = reinterpret_cast<PFN_SimGetState>(GetProcAddress(dll, "SimGetState"));
        r.readMemory = reinterpret_cast<PFN_SimReadMemory>(GetProcAddress(dll, "SimReadMemory"));
        r.fault = reinterpret_cast<PFN_SimSetFault>(GetProcAddress(dll, "SimSetFault"));
        return r;
    }();
    return s;
}

std::string State() {
    char buf[4096] = {};
    Sim().state(buf, sizeof buf);
    return buf;
}

class OpenCloseTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableA("Z58_SIMULATOR", "default");
        ASSERT_TRUE(Sim().load) << "UsbScanSim.dll beside the test";
        ASSERT_TRUE(PelcoreAttach());
        c = g_controller;
    }
    void TearDown() override {
        Pel_CloseDevice();
        PelcoreDetach();
        DeleteFileA(scenario_.c_str());
        const std::string s = State();
        EXPECT_EQ(z58test::SimWarningCount(s), 0) << "protocol warnings: " << s;
    }
    void Scenario(const char* ini) {
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        scenario_ = std::string(tmp) + "pel2open" + std::to_string(GetCurrentProcessId()) + ".ini";
        FILE* f = fopen(scenario_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs(ini, f);
        fclose(f);
        ASSERT_TRUE(Sim().load(scenario_.c_str())) << ini;
        ASSERT_TRUE(Sim().fault("timing=paced"));
    }
    ScanController* c = nullptr;
    std::string scenario_;
};

TEST_F(OpenCloseTest, OpenFillsTheModelGeometry) {
    Scenario("[device]\nrecord=blank\n");
    ASSERT_EQ(Pel_OpenDevice(), 0);
    EXPECT_EQ(c->opened, 1);
    EXPECT_EQ(c->moduleOpen, 1);
    EXPECT_EQ(c->recordValid, 0u) << "a blank record is rebuilt";
    EXPECT_EQ(c->modelIndex, 8);
    EXPECT_EQ(c->interfaceKind, 2);
    EXPECT_EQ(c->settings.Motor_FStep_Resolution, 1200);
    EXPECT_FLOAT_EQ(c->settings.Scan_Window_Full_Width, 218.0f);
    EXPECT_FLOAT_EQ(c->settings.Scan_Window_Full_Lenth, 298.0f);
    EXPECT_EQ(c->glassEdgePixel, 354);
    EXPECT_EQ(c->glassEdgeLine, 591);
    EXPECT_EQ(c->stripOffset, 94);
    EXPECT_EQ(c->filmEdgePixel, 354);
    EXPECT_EQ(c->filmEdgeLine, 591);
    EXPECT_EQ(c->filmStripOffset, 591);
    EXPECT_EQ(c->lightBoxPosition, 354);
    EXPECT_FLOAT_EQ(c->stripLength, float(int(6.1f / 25.4f * 100.0f + 0.5f)) * 0.01f);
    EXPECT_FLOAT_EQ(c->settings.ReferMark_EdgeX_Offset, 1.6f);
    EXPECT_FLOAT_EQ(c->settings.ReferMark_EdgeY_Offset, 6.9f);
    EXPECT_EQ(c->markFound, 0);
    EXPECT_EQ(c->scanCounter, 0u);
    EXPECT_EQ(strlen(c->creationText), 19u);
    EXPECT_EQ(c->creationText[0], '[');
    EXPECT_EQ(c->lastError, 0);

    ASSERT_EQ(Pel_CloseDevice(), 0);
    EXPECT_EQ(c->opened, 0);
    EXPECT_EQ(c->moduleOpen, 0);
    ASSERT_EQ(Pel_OpenDevice(), 0);
    EXPECT_EQ(c->recordValid, 1u) << "reopened: the record is intact";
}

TEST_F(OpenCloseTest, OpenWaitsThreeSecondsAfterAScan) {
    Scenario("[device]\nrecord=valid\n");
    // The gap is counted on the driver's clock from the end of the last scan.
    DWORD took[3] = {};
    const DWORD endedAgo[3] = {0, 1000, 100000};
    for (int i = 0; i < 3; ++i) {
        c->lastScanEndTime = c->CalTick() - endedAgo[i];
        const DWORD end = c->lastScanEndTime;
        const DWORD start = c->CalTick();
        ASSERT_EQ(Pel_OpenDevice(), 0);
        took[i] = c->CalTick() - start;
        if (endedAgo[i] < 3000) {
            EXPECT_GE(c->CalTick() - end, 3000u) << endedAgo[i];
        }
        ASSERT_EQ(Pel_CloseDevice(), 0);
    }
    EXPECT_GE(took[0], took[2] + 2500) << "a scan just ended: the open waits about 3 s more";
    EXPECT_GE(took[0], took[1] + 500);
}

// Every wait on the device is bounded: a motor that never stops fails the open with its error
// code (last error 11) instead of holding the caller.
TEST_F(OpenCloseTest, StuckMotorFailsTheOpen) {
    Scenario("[device]\nrecord=valid\n[faults]\nmotor_stuck_busy=1\n");
    EXPECT_EQ(Pel_OpenDevice(), 1);
    EXPECT_EQ(c->lastError, 11);
    EXPECT_EQ(c->opened, 0);
    EXPECT_EQ(Pel_CloseDevice(), 0);
}

// A motor that sticks after the open: the start times out, and the library leaves the motor
// switched off (the simulator flags a device let go with its motor enabled and running).
TEST_F(OpenCloseTest, MotorStuckAfterTheOpenTimesOutWithTheMotorOff) {
    Scenario("[device]\nrecord=valid\n");
    ASSERT_EQ(Pel_OpenDevice(), 0);
    ScanSetup s = {};
    s.top = s.left = 0.5f;
    s.bottom = s.right = 1.0f;
    s.xResolution = s.yResolution = 300;
    s.colorMode = 1;
    s.bitCode = 0x08;
    ASSERT_EQ(Pel_SetupScan(sizeof s, &s), 0);
    ASSERT_TRUE(Sim().fault("motor_stuck_busy=1"));
    EXPECT_NE(Pel_StartScan(), 0);
    const std::string st = State();
    EXPECT_NE(st.find("\"motor_enabled\":false"), std::string::npos) << st;
    Pel_CloseDevice();
}

TEST_F(OpenCloseTest, CloseWithoutOpenChangesNothing) {
    Scenario("[device]\nrecord=valid\n");
    c->lastError = 7;
    EXPECT_EQ(Pel_CloseDevice(), 0);
    EXPECT_EQ(c->opened, 0);
    EXPECT_EQ(c->lastError, 0);
}

// A scan block through the module, lines read (and converted to the planar layout asked for),
// then a close in the middle of the scan: the reader is stopped before the module closes.
TEST_F(OpenCloseTest, ScanBlockLinesAndCloseMidScan) {
    Scenario("[device]\nrecord=valid\n[scene]\npattern=1\n");
    ASSERT_EQ(Pel_OpenDevice(), 0);
    ScanBlock& b = c->scanBlock;
    b = {};
    b.startPixel = 2000;  // optical pixels, inside the glass
    b.pixels = 64;
    b.startLine = 700;
    b.lines = 500;
    b.xDpi = 300;
    b.yDpi = 300;
    b.colorMode = 0;
    b.lineTime = 4.25f;
    for (float& t : b.channelTimesA) t = 4.25f;
    b.pixelRatio = 4;
    b.flags = SBF_SCAN_OR_MARK | SBF_PASS | SBF_REAL_SCAN | SBF_ACCEL_CURVE | SBF_READER_THREAD | (1u << 7);
    ASSERT_EQ(c->SubmitScanBlock(16, 1), 0);
    EXPECT_EQ(b.depthCode, 0x80);
    EXPECT_EQ(b.planarLayout, 0) << "the module delivers interleaved pixels";
    // The pattern scene: after realignment red, green and blue carry the same code, which
    // changes along the line; in three planes each plane repeats the first.
    std::vector<uint16_t> planar(64 * 3 * 4);
    ASSERT_EQ(c->ReadLines(0, 64, 4, reinterpret_cast<uint8_t*>(planar.data())), 0);
    for (int l = 0; l < 4; ++l) {
        const uint16_t* line = planar.data() + l * 192;
        EXPECT_NE(line[0], line[63]);
        for (int p = 0; p < 64; ++p)
            for (int ch = 1; ch < 3; ++ch) ASSERT_EQ(line[ch * 64 + p], line[p]) << "line " << l << " px " << p;
    }
    c->scanning = 1;
    EXPECT_EQ(Pel_CloseDevice(), 0);
    EXPECT_EQ(c->scanning, 0);
    EXPECT_EQ(c->opened, 0);
    const std::string s = State();
    EXPECT_NE(s.find("\"pending_reads\":0"), std::string::npos) << s;
    EXPECT_NE(s.find("\"handles\":0"), std::string::npos) << s;
}

TEST_F(OpenCloseTest, HomeSensorChecks) {
    const struct {
        const char* ini;
        uint8_t cache, home;
        int32_t lastError;
    } cases[] = {
        {"[device]\nrecord=valid\n", 0, 0, 0},
        {"[device]\nrecord=valid\n[faults]\nhome_sensor=stuck\n", 1, 12, 12},  // home while 4 mm out
        {"[device]\nrecord=valid\n[faults]\ncarriage_lock=1\n", 1, 12, 12},
    };
    for (const auto& k : cases) {
        Scenario(k.ini);
        ASSERT_EQ(Pel_OpenDevice(), 0) << k.ini;
        c->lastError = 0;
        EXPECT_EQ(c->CheckDataCache(), k.cache) << k.ini;
        EXPECT_EQ(c->lastError, k.lastError) << k.ini;
        EXPECT_EQ(c->CheckCarriageHome(), k.home) << k.ini;
        ASSERT_EQ(Pel_CloseDevice(), 0);
        const std::string s = State();
        EXPECT_EQ(z58test::SimWarningCount(s), 0) << k.ini << " protocol warnings: " << s;
    }
}

}  // namespace
