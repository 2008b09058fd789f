// Register-level model of the TL842: what the register bits mean, the values derived from the
// chip's configuration (clocks, hardware resolution, memory addresses, pixel offset), the register
// programme, motor and gamma tables and the analogue front end. Every register operation is a
// read-modify-write of the port's copy of the register unless it says otherwise.
#pragma once
#include <stdint.h>

#include <vector>

#include "HardwareConfig.h"
#include "ScanDataPump.h"
#include "UsbScanPort.h"

// Primary base: the motor operations of the register layout (slots 2-6 serve an older layout).
class AsicDeviceBase {
public:
    virtual ~AsicDeviceBase() = default;
    // These five defaults answer false, and AsicDevice overrides none of them, so a caller that
    // tries an old-layout operation on this chip sees a failure rather than a silent no-op.
    virtual bool UploadTablesOld(const uint16_t*, uint32_t) { return false; }
    virtual bool UploadTablesOld2(const uint16_t*, uint32_t) { return false; }
    virtual bool WriteTableWordOld(uint32_t, uint16_t) { return false; }
    virtual bool SetStepCountOld(uint32_t) { return false; }
    virtual bool SetStepCountOld2(uint32_t) { return false; }
    // The three pure operations are what a concrete register layout has to supply. The length is
    // unsigned, so direction has to be set separately through SetDirection.
    virtual bool SetFeedLength(uint32_t steps) = 0;
    virtual bool SetDirection(bool forward) = 0;
    virtual bool SetMotorRun(bool on) = 0;
};

// Second base, holding the line-timing operations. AsicDevice overrides just SetLinePeriod, so the
// other three answer false on it. A pointer to this base differs from the address of the whole
// device, so convert with normal C++ casts; a raw reinterpretation would call through the wrong
// virtual table.
class AsicTimingRegisters {
public:
    virtual ~AsicTimingRegisters() = default;
    virtual bool SetDummyPixels(uint32_t) { return false; }
    virtual bool SetLinePeriod(uint16_t period) = 0;
    virtual bool SetExposureTimes(const uint16_t*) { return false; }
    virtual bool SetLineArtThresholds(uint8_t, uint8_t) { return false; }
};

// Keeps the transport, the data pump and a cached set of values derived from the chip's
// configuration. The cache and the chip's registers describe the same state, so a change to
// clocks, resolution or addresses has to reach both.
class AsicDevice : public AsicDeviceBase, public AsicTimingRegisters {
public:
    static constexpr uint32_t kMotorWaitLimitMs = 19083;
    // This limit and the next are counts, not milliseconds, so the time they span depends on how
    // long each transfer takes.
    static constexpr uint32_t kDataPolls = 50000;
    static constexpr uint32_t kZeroCountReads = 5000;

    explicit AsicDevice(const UsbDriverTable* table = nullptr);
    ~AsicDevice() override;

    // Hands out the port itself. A register written directly through it does not update the
    // derived members here, such as the pixel period or the line count.
    UsbScanPort& Port() { return port_; }
    ScanDataPump& Pump() { return pump_; }

    // Motor (primary base).
    bool SetFeedLength(uint32_t steps) override;
    bool SetDirection(bool forward) override;
    bool SetMotorRun(bool on) override;
    bool SetLinePeriod(uint16_t period) override;

    // Control group.
    bool SetScanEnable(bool on);
    bool SetWatchdog(uint32_t count);
    bool SetBackScan(bool on);
    bool SetGammaFlags(uint8_t value);
    bool SetGammaEnable(bool on);
    bool SetShadingEnable(bool on);
    bool SetMonoChannel(uint32_t code);
    // Takes the product of channels and bits per sample: three channels of 8 bits give 24, the
    // same figure as the initial bitsPerPixel_.
    bool SetScanMode(uint32_t channelsTimesBits);
    bool SetCisColour(bool on);
    bool SetDummyLines(uint32_t n);
    bool SetStepCounts(uint32_t n);
    bool SetStepTiming(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    bool SetLineCount(uint32_t n);
    bool SetPixelWindow(uint32_t start, uint32_t end);
    bool SetDpi(uint32_t dpi, uint32_t ratio);
    bool SetMaxWords(uint32_t n);
    bool SetMotorPower(bool on);
    bool SetFastFeed(bool on);
    bool SetAutoHome(bool on);
    bool SetRegister02Bit6(bool on);
    bool SetRegister06Bit3(bool on);
    bool SetStepMultiplier(uint32_t m);
    uint32_t GetStepMultiplier() const;
    bool SetStepType(uint32_t which, uint32_t type);
    bool SelectLamp(bool transparency);
    bool SetLampPower(bool on);

    // Status (straight from the chip).
    bool IsMotorBusy(bool* busy);
    // In these queries the return value tells whether the read worked and the answer comes through
    // the pointer. Check the return first: false does not mean "not at home".
    bool IsAtHome(bool* home);
    bool IsPowered(bool* powered);
    bool ReadLampStatus(bool* on);
    // Bounded: a motor still busy after kMotorWaitLimitMs fails.
    bool WaitMotorIdle();
    bool WaitForData(bool* flag);

    // Lamp timer.
    bool SetLampTime(uint32_t n);
    bool ActualLampStatus(bool* on);
    bool SetLampTimerEnable(bool on);

    // Analogue front end.
    bool WriteAfe(uint8_t reg, uint16_t value);
    bool SetAfeGains(uint8_t r, uint8_t g, uint8_t b);
    bool SetAfeGainValues(float r, float g, float b);
    // Static, as is ClockSetupByte: the result depends on the arguments alone, so a code can be
    // worked out without a device.
    static uint8_t GainCode(float gain);
    bool SetAfeOffsets(uint16_t r, uint16_t g, uint16_t b);
    bool SetAfeClamp(uint8_t code);
    bool SetAfeMode(uint32_t code, bool flag);
    // Tests bit 0 of the port's copy of front-end register 0x06, so it reflects the last value
    // held there rather than a fresh read from the chip.
    bool AfeMode0() const { return (port_.AfeCopy16(0x06) & 1) != 0; }

    // Clocks.
    static uint8_t ClockSetupByte(uint32_t controllerMHz, uint32_t systemMHz);
    bool SetClocks(uint32_t controllerMHz, uint32_t systemMHz);
    bool SetControllerClock(uint32_t controllerMHz);

    // Tables.
    bool UploadScanTables(const uint16_t* words, uint32_t count);
    bool UploadDecelTable(const uint16_t* words, uint32_t count);
    bool UploadFastTables(const uint16_t* words, uint32_t count);
    // The pointer must cover 256 words for the one channel, the size of the words array that
    // gamma842::Convert fills.
    bool UploadGammaTable(uint32_t channel, const uint16_t* words256);

    // Programme.
    bool Initialise(const std::vector<RegisterPair>& asicList, const std::vector<RegisterPair>& controlList,
                    const std::vector<RegisterPair>& afeList, uint32_t controllerMHz, uint32_t systemMHz);
    bool SensorMode(const std::vector<RegisterPair>& controlList, const std::vector<RegisterPair>& afeList);
    void DeriveAfterInitialise();
    void DeriveTiming();

    // Derived values.
    float ControllerPeriod() const { return controllerPeriod_; }
    // The getters from here on return cached members and cause no USB traffic; their values are as
    // recent as the last operation that updated them.
    uint32_t ControllerMHz() const { return controllerMHz_; }
    uint32_t PixelDivider() const { return pixelDivider_; }
    float PixelPeriod() const { return pixelPeriod_; }
    float LongestLineTime() const { return longestLineTime_; }
    float LowestStepRate() const { return lowestStepRate_; }
    uint32_t HardwareDpiCode() const { return hwDpiCode_; }
    uint32_t HardwareDpi() const { return hwDpi_; }
    bool Cis() const { return cis_; }
    uint8_t PixelOffset() const { return pixelOffset_; }
    uint32_t StepFactor() const { return stepFactor_; }
    bool ShadingHighRange() const { return shadingHighRange_; }
    // The index is not checked and must be 0 to 4, one for each entry of motorTables_.
    uint16_t MotorTableAddress(int i) const { return motorTables_[i]; }
    uint32_t TransferBase() const { return transferBase_; }
    uint16_t SystemBlockAddress() const { return systemBlockAddress_; }
    uint32_t SystemBlockLength() const { return systemBlockLength_; }
    bool BackScan() const { return backScan_; }
    uint32_t LineCount() const { return lineCount_; }
    uint16_t LinePeriodValue() const { return linePeriod_; }
    uint32_t ScanStepType() const { return scanStepType_; }
    uint32_t FastStepType() const { return fastStepType_; }
    uint32_t Ratio() const { return ratio_; }
    uint32_t MaxWords() const { return maxWords_; }
    uint32_t BitsPerPixel() const { return bitsPerPixel_; }
    float BytesPerPixel() const { return bytesPerPixel_; }
    void SetTableDivisor(uint32_t d) { tableDivisor_ = d; }
    // Points at the three codes inside this object, so the pointer is valid only while the device
    // exists and its contents change when the stored gains do.
    const uint8_t* AfeGainCodes() const { return afeGains_; }

private:
    bool Bits(uint8_t reg, uint8_t mask, bool on);
    bool Field(uint8_t reg, uint8_t mask, uint8_t value);
    bool WritePairs(const std::vector<RegisterPair>& list);
    bool WriteAfePairs(const std::vector<RegisterPair>& list);
    uint8_t Copy(uint8_t reg) const { return port_.Copy(reg); }

    // Declared ahead of pump_, so the port is constructed first and destroyed last. Keep this
    // order if the pump is to use the port during its own lifetime.
    UsbScanPort port_;
    ScanDataPump pump_;
    // The initial timing values form one chain and must agree: 30 MHz gives a 33.3 ns period, 12
    // of those make a 400 ns pixel, 65535 pixels make a longest line of about 26.2 ms, and its
    // reciprocal is a lowest step rate of about 38.1 per second.
    uint32_t controllerMHz_ = 30;
    float controllerPeriod_ = 1.0f / 30e6f;
    uint32_t pixelDivider_ = 12;
    float pixelPeriod_ = 12.0f / 30e6f;
    // 65535 is the largest value that the 16-bit line period can hold, which is why a longer line
    // needs a step multiplier.
    float longestLineTime_ = 12.0f / 30e6f * 65535.0f;
    float lowestStepRate_ = 1.0f / (12.0f / 30e6f * 65535.0f);
    uint32_t hwDpiCode_ = 1;
    uint32_t hwDpi_ = 1200;
    bool cis_ = false;
    uint8_t reg17_ = 0, reg1D_ = 0;
    uint8_t pixelOffset_ = 0;
    uint32_t stepFactor_ = 1;
    bool shadingHighRange_ = false;
    // Five start addresses spaced 32 apart, from 4096 to 4224. The initial system block address,
    // 4064, lies one such spacing below the first.
    uint16_t motorTables_[5] = {4096, 4128, 4160, 4192, 4224};
    uint32_t transferBase_ = 2000;
    uint16_t systemBlockAddress_ = 4064;
    uint32_t systemBlockLength_ = 512;
    std::vector<RegisterPair> asicList_, controlList_, afeList_;
    bool backScan_ = false;
    uint32_t lineCount_ = 0;
    uint16_t linePeriod_ = 0;
    uint32_t scanStepType_ = 2, fastStepType_ = 2;
    uint32_t tableDivisor_ = 2;
    uint32_t ratio_ = 1;
    uint32_t maxWords_ = 0;
    uint32_t bitsPerPixel_ = 24;
    // A float because depths below 8 bits give a fraction: 1 bit per pixel is 0.125 byte. It must
    // stay equal to bitsPerPixel_ / 8, as 24 and 3 are here.
    float bytesPerPixel_ = 3;
    uint8_t afeGains_[3] = {};
    uint16_t afeOffsets_[3] = {};
    // Room for the 512 bytes of a 256-word table plus two more.
    uint8_t gammaScratch_[514] = {};
};
