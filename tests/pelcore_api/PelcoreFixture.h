// A controller per test with a scriptable ASIC module in place of the built-in one.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AsicModule.h"
#include "ScanController.h"

// Records selected calls in order as text and takes some answers from the public fields, so a test
// sets fields, runs the controller and compares the log. The remaining methods give fixed answers
// whatever they are passed.
class FakeModule : public AsicModule {
public:
    std::vector<std::string> calls;
    // Shared by both NVRAM word methods, so a test can preset words for the controller to read or
    // look at what it wrote.
    uint16_t nvram[64] = {};
    uint8_t accessoryPresent = 1;
    uint8_t lampState = 0;
    uint16_t buttonCode = 0, buttonBits = 0;
    uint8_t setLampOk = 1, lampTimerOk = 1, pwmOk = 1;
    uint8_t readScanDataResult = 1;  // 0: the lines are read
    uint32_t linesRead = 0;
    int instantWarmupAnswer = -1;  // -1 leaves the output untouched
    std::vector<uint8_t> writtenBlock;

    void Log(const std::string& s) { calls.push_back(s); }
    static std::string Args(int a) { return "(" + std::to_string(a) + ")"; }
    // Builds the bracketed part of a log entry: SetLamp called with 1 and 0 is recorded as
    // SetLamp(1,0), without a space, so expected strings must have exactly that form.
    static std::string Args(int a, int b) { return "(" + std::to_string(a) + "," + std::to_string(b) + ")"; }

    uint8_t IsLampReady() override { return 1; }
    uint8_t Open() override { return 1; }
    uint8_t Close() override { return 1; }
    uint8_t GetIdentity(uint8_t*, AsicIdentity*) override { return 0; }
    uint8_t Configure(uint8_t*, const AsicConfigure*) override { return 0; }
    uint8_t HasAccessory(uint8_t type) override { Log("HasAccessory" + Args(type)); return accessoryPresent; }
    uint16_t GetButtonCode() override { return buttonCode; }
    uint16_t GetButtonBits() override { return buttonBits; }
    uint8_t GetLampState(uint8_t lamp) override { Log("GetLampState" + Args(lamp)); return lampState; }
    uint8_t IsMotorBusy(uint8_t) override { return 0; }
    uint8_t Reserved10() override { return 0; }
    uint8_t Reserved11() override { return 0; }
    uint8_t IsAtHome(uint8_t) override { return 1; }
    uint8_t CheckPaperFeed() override { return 0; }
    uint16_t GetCarriagePosition() override { return 252; }
    uint8_t SetScanTimer(uint16_t) override { return 1; }
    uint8_t SetLampTimer(uint16_t m) override { Log("SetLampTimer" + Args(m)); return lampTimerOk; }
    uint8_t SetLampPwm(uint8_t c) override { Log("SetLampPwm" + Args(c)); return pwmOk; }
    uint8_t SetAfeClamp(const uint8_t*) override { return 1; }
    uint8_t SetAfeOffset(const uint16_t*) override { return 1; }
    uint8_t SetAfeGain(const uint8_t*) override { return 1; }
    uint8_t Reserved21(uint32_t) override { return 1; }
    uint8_t SetBulbState(uint8_t t, uint8_t on) override { Log("SetBulbState" + Args(t, on)); return 0; }
    uint8_t SetLamp(uint8_t lamp, uint8_t on) override {
        Log("SetLamp" + Args(lamp, on));
        // setLampOk decides only the result of switching on; the result of switching off is fixed
        // by the lamp number.
        return on ? setLampOk : (lamp == 0 ? 1 : 0);  // lamp 1 is not selected: switching it off fails
    }
    uint8_t EnableMotor(uint8_t, uint8_t) override { return 1; }
    uint8_t SetHomingMode(uint8_t, uint8_t) override { return 1; }
    uint8_t SetMotionMode(uint8_t, uint8_t) override { return 1; }
    uint8_t MoveAtSpeed(float) override { return 1; }
    uint8_t MoveSteps(float, int32_t) override { return 1; }
    uint8_t MoveWithProfile(int32_t, const MotionProfile*) override { return 1; }
    uint8_t MoveWithProfileEx(int32_t, const MotionProfile*) override { return 1; }
    uint8_t ReadSystemBlock(uint8_t*) override { return 1; }
    uint8_t WriteSystemBlock(const uint8_t* b) override {
        Log("WriteSystemBlock");
        // Copies a fixed 512 bytes, so the caller's block must be at least that long.
        writtenBlock.assign(b, b + 512);
        return 1;
    }
    uint8_t ReadNvramWords(uint8_t w, uint8_t n, uint16_t* words) override {
        Log("ReadNvramWords" + Args(w, n));
        // Words past index 63 are skipped, yet the call still returns 1. With w = 60 and n = 8,
        // words[0] to words[3] are filled and words[4] to words[7] keep what the caller had in
        // them.
        for (int i = 0; i < n && w + i < 64; ++i) words[i] = nvram[w + i];
        return 1;
    }
    uint8_t WriteNvramWords(uint8_t w, uint8_t n, const uint16_t* words) override {
        Log("WriteNvramWords" + Args(w, n));
        // The same bound drops words that would land beyond the array, while the log entry still
        // shows the full count asked for.
        for (int i = 0; i < n && w + i < 64; ++i) nvram[w + i] = words[i];
        return 1;
    }
    uint8_t SetGammaTables(const uint16_t*) override { return 1; }
    uint8_t SetShadingData(uint16_t, const uint16_t*, const float*) override { return 1; }
    uint8_t SetScanParameters(uint8_t* size, const ScanBlock*) override { *size = 104; return 1; }
    uint8_t ReadScanData(uint16_t lines, uint8_t*, uint32_t) override {
        // Lines are counted only on result 0, and the caller's buffer is never filled, so tests
        // can check amounts but not image content.
        if (!readScanDataResult) linesRead += lines;
        return readScanDataResult;
    }
    uint8_t EndScan() override { Log("EndScan"); return 1; }
    uint8_t SetController(void*) override { return 1; }
    uint8_t LockNvram(uint8_t f) override { Log("LockNvram" + Args(f)); return 1; }
    uint8_t SetIdleMode(uint8_t f) override { Log("SetIdleMode" + Args(f)); return 1; }
    uint8_t SetScanActive(uint8_t) override { return 1; }
    uint8_t GetInstantWarmup(uint8_t* s) override {
        if (instantWarmupAnswer >= 0) *s = uint8_t(instantWarmupAnswer);
        return 1;
    }
    uint8_t SetInstantWarmup(uint8_t f) override { Log("SetInstantWarmup" + Args(f)); return 1; }
    uint8_t PrepareOpen() override { return 1; }
    uint8_t Reserved47(uint32_t, uint32_t) override { return 0; }
    uint8_t Reserved48(uint32_t, uint32_t) override { return 0; }
    uint8_t Reserved49(uint32_t) override { return 1; }
    uint8_t QueryScanStatus(uint8_t*, uint8_t*) override { return 0; }
    uint8_t Reserved51(uint32_t) override { return 0; }
    uint8_t Reserved52() override { return 0; }
    uint8_t Reserved53() override { return 0; }
    uint32_t GetLastCode() override { return 0; }
    uint8_t SetWaitTime(uint32_t) override { return 1; }
};

// Base for tests that need an attached controller. A derived SetUp must call this one before using
// c, and a derived TearDown must call this one last, because it detaches the controller.
class PelcoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The state after a successful open of the served model.
    void MakeOpen();
    ScanController* c = nullptr;
    // Held by value in the fixture while the controller gets only a pointer to it, so that pointer
    // must be replaced before the fixture is destroyed.
    FakeModule fake;

private:
    // The controller's own module, kept only to be put back; the fixture does not delete it.
    AsicModule* real_ = nullptr;
};

// Deletes a registry key and everything under it (no error when it is missing).
void DeleteKeyTree(HKEY root, const char* path);
