// The scanner object that the built-in ASIC module drives: it owns the register-level device
// (with its USB port and reader), chooses the hardware configuration and turns the module's
// requests into register programmes.
#pragma once
#include <stdint.h>

#include <memory>

#include "AsicDevice.h"
#include "AsicRecords.h"
#include "HardwareConfig.h"

class Tl842Scanner {
public:
    static constexpr uint32_t kMaxCurve = 510;
    // Query codes of the module's status requests.
    enum QueryCode : uint32_t {
        kQueryInterfaceKind = 1,
        kQueryDescriptor = 2,
        kQueryMotorBusy = 3,
        kQueryAtHome = 4,
        kQuerySelectedLamp = 6,
        kQueryButtonEvent = 7,
        kQueryGeneralInput = 8,
    };
    static constexpr int32_t kLampStatusFailed = 0x8000;

    Tl842Scanner();
    ~Tl842Scanner();
    Tl842Scanner(const Tl842Scanner&) = delete;
    Tl842Scanner& operator=(const Tl842Scanner&) = delete;

    // No path: the built-in defaults (kept for the object's life once chosen). A path: a registry
    // reader loaded from it (0x80000002 when it cannot be made, 0x80000001 when loading fails).
    uint32_t ChooseConfiguration(const char* registryPath);
    bool AttachDevice(HANDLE device);
    bool Open();
    void Close();
    bool SetupScan(const ScanRequest& request);
    bool ReadLines(uint8_t* buffer, uint32_t bytes);
    bool EndScan();
    // Rate in steps per second (0: the open curve), steps, direction.
    bool Move(float rate, uint32_t steps, bool forward);

    bool SelectLamp(uint8_t lamp);
    uint8_t SelectedLamp() const { return selectedLamp_; }
    bool SetLampPower(bool on) { return device_.SetLampPower(on); }
    bool SetMotorPower(bool on) { return device_.SetMotorPower(on); }
    bool SetAfeGains(uint8_t r, uint8_t g, uint8_t b) { return device_.SetAfeGains(r, g, b); }
    bool SetAfeOffsets(uint16_t r, uint16_t g, uint16_t b) { return device_.SetAfeOffsets(r, g, b); }
    bool SetAfeClamp(uint8_t code) { return device_.SetAfeClamp(code); }
    // -1 when the lamp reads on, 0 when off, kLampStatusFailed when the read fails.
    int32_t LampStatus();
    bool SetLampTimer(uint16_t minutes);
    bool Query(uint32_t code, uint32_t* value);
    // Three consecutive 65536-entry tables (red, green, blue).
    bool SetGammaTables(const uint16_t* tables);
    // Dark rows: 3 planes of 43008 u16; gain rows: 3 planes of 43008 floats.
    bool SetShadingData(uint16_t pixels, const uint16_t* darkRows, const float* gainRows);
    bool UploadShading(const uint16_t* words, uint32_t bytes);
    void ShadingScale(float* scale, float* limit) const;
    bool ReadSystemBlock(uint8_t* buffer514);
    bool WriteSystemBlock(const uint8_t* block512);

    uint32_t BytesPerLine() const { return bytesPerLine_; }
    AsicDevice& Device() { return device_; }
    const ScanRequest& CurrentRequest() const { return request_; }

private:
    // Scan enable, watchdog and back scan off and the data path reset: the chip stops scanning.
    bool StopChipScan();
    bool ProgrammeScan(const ScanRequest& request);
    HardwareConfig* Config() { return reader_ ? reader_.get() : &BuiltinHardwareConfig(); }
    bool ReadLine(uint8_t* destination);

    bool builtinChosen_ = false;
    uint8_t selectedLamp_ = 0;
    uint32_t motorResolution_ = 1200;
    uint32_t openCurveLength_ = 0;
    uint32_t openVrefIndex_ = 0;
    uint32_t scanHardwareDpi_ = 0;
    uint32_t lineDifference_ = 0, bgrSequence_ = 0, staggerLines_ = 0, staggerAlignFirst_ = 0;
    uint32_t sensorResolution_ = 1200;
    float topSpeed_ = 9950.0f;
    float scanRates_[kMaxCurve] = {};
    float openCurve_[kMaxCurve] = {};
    std::unique_ptr<HardwareConfig> reader_;
    const AccelEntry* openEntry_ = nullptr;
    AsicDevice device_;
    ScanRequest request_ = {};
    uint32_t bytesPerLine_ = 0;
    bool scanning_ = false;
};
