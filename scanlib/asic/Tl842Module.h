// The built-in ASIC module for the TL842: a thin adapter over the scanner object with fixed
// answers for what this chip does not have.
#pragma once
#include <windows.h>
#include <stdio.h>

#include <memory>

#include "AsicModule.h"

class Tl842Scanner;

// Owns the scanner object and the optional raw dump file. Results are 1 for success and 0 for
// failure in most calls, but ReadScanData turns this round.
class Tl842Module : public AsicModule {
public:
    Tl842Module();
    ~Tl842Module() override;

    uint8_t IsLampReady() override;
    uint8_t Open() override;
    uint8_t Close() override;
    uint8_t GetIdentity(uint8_t* size, AsicIdentity* identity) override;
    uint8_t Configure(uint8_t* size, const AsicConfigure* config) override;
    uint8_t HasAccessory(uint8_t type) override;
    uint16_t GetButtonCode() override;
    uint16_t GetButtonBits() override;
    uint8_t GetLampState(uint8_t lamp) override;
    uint8_t IsMotorBusy(uint8_t motor) override;
    uint8_t Reserved10() override;
    uint8_t Reserved11() override;
    uint8_t IsAtHome(uint8_t motor) override;
    uint8_t CheckPaperFeed() override;
    uint16_t GetCarriagePosition() override;
    uint8_t SetScanTimer(uint16_t seconds) override;
    uint8_t SetLampTimer(uint16_t minutes) override;
    uint8_t SetLampPwm(uint8_t code) override;
    uint8_t SetAfeClamp(const uint8_t codes[3]) override;
    uint8_t SetAfeOffset(const uint16_t codes[3]) override;
    uint8_t SetAfeGain(const uint8_t codes[3]) override;
    uint8_t Reserved21(uint32_t value) override;
    uint8_t SetBulbState(uint8_t type, uint8_t on) override;
    uint8_t SetLamp(uint8_t lamp, uint8_t on) override;
    uint8_t EnableMotor(uint8_t motor, uint8_t on) override;
    uint8_t SetHomingMode(uint8_t motor, uint8_t on) override;
    uint8_t SetMotionMode(uint8_t motor, uint8_t mode) override;
    uint8_t MoveAtSpeed(float periodMs) override;
    uint8_t MoveSteps(float periodMs, int32_t steps) override;
    uint8_t MoveWithProfile(int32_t steps, const MotionProfile* profile) override;
    uint8_t MoveWithProfileEx(int32_t steps, const MotionProfile* profile) override;
    uint8_t ReadSystemBlock(uint8_t* block512) override;
    uint8_t WriteSystemBlock(const uint8_t* block512) override;
    uint8_t ReadNvramWords(uint8_t word, uint8_t count, uint16_t* words) override;
    uint8_t WriteNvramWords(uint8_t word, uint8_t count, const uint16_t* words) override;
    uint8_t SetGammaTables(const uint16_t* tables) override;
    uint8_t SetShadingData(uint16_t pixels, const uint16_t* darkRows, const float* gainRows) override;
    uint8_t SetScanParameters(uint8_t* size, const ScanBlock* block) override;
    // Returns 0 when the lines were delivered and 1 otherwise; the last argument is ignored.
    uint8_t ReadScanData(uint16_t lines, uint8_t* buffer, uint32_t unused) override;
    uint8_t EndScan() override;
    uint8_t SetController(void* controller) override;
    uint8_t LockNvram(uint8_t flag) override;
    uint8_t SetIdleMode(uint8_t flag) override;
    uint8_t SetScanActive(uint8_t flag) override;
    uint8_t GetInstantWarmup(uint8_t* state) override;
    uint8_t SetInstantWarmup(uint8_t flag) override;
    uint8_t PrepareOpen() override;
    uint8_t Reserved47(uint32_t a, uint32_t b) override;
    uint8_t Reserved48(uint32_t a, uint32_t b) override;
    uint8_t Reserved49(uint32_t a) override;
    uint8_t QueryScanStatus(uint8_t* first, uint8_t* second) override;
    uint8_t Reserved51(uint32_t a) override;
    uint8_t Reserved52() override;
    uint8_t Reserved53() override;
    // Valid for the latest call that records a code; many calls leave it untouched, so read it
    // directly after the call in question.
    uint32_t GetLastCode() override;
    uint8_t SetWaitTime(uint32_t ms) override;

    // Pure conversions, public for tests.
    static uint16_t WatchdogCount(uint16_t seconds);
    // Maps a one-bit depth code to bits per sample, with 8 for codes it does not know.
    static uint32_t BitsPerSample(uint8_t depthCode);
    // The count is the result of WatchdogCount, not seconds.
    static ScanRequest BuildRequest(const ScanBlock& block, uint16_t watchdogCount);

    // False when the scanner could not be allocated, or in a build without it.
    bool HasScanner() const { return scanner_ != nullptr; }
    uint16_t Watchdog() const { return watchdog_; }
    uint8_t LampOn() const { return lampOn_; }
    const char* RegistryPath() const { return registryPath_; }

private:
    AsicConfigure config_ = {};
    // Own copy of the caller's block, from which the request is built.
    ScanBlock block_ = {};
    // Empty stands for the built-in configuration.
    char registryPath_[261] = "";
    // Last value passed to SetLamp, kept even when that call failed.
    uint8_t lampOn_ = 0;
    // Low 16 bits of the block's line count; EndScan sets it back to 0.
    uint16_t lineCount_ = 0;
    // Units of 30 seconds. The initial 2 is what SetScanTimer(60) would store, and holds until
    // that call is made.
    uint16_t watchdog_ = 2;
    // Owned; created in the constructor, deleted in the destructor, and null if the allocation
    // failed.
    Tl842Scanner* scanner_ = nullptr;
    uint32_t lastCode_ = 0;
    bool rawDump_ = false;
    // The handle in dumpFile_ may be used only while this is true.
    bool dumpOpen_ = false;
    // Numbers the dump files, so successive dumps of one module get different names.
    unsigned dumpCounter_ = 0;
    HANDLE dumpFile_ = nullptr;
};
