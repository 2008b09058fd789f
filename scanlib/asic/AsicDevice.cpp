/*
 * Drives the scanner chip by turning requests such as direction, scan mode, line period or gain
 * into register, memory and front-end writes through port_. Most setters change some bits of a
 * register and take the others from Copy, so settings that share a register do not disturb each
 * other. Initialise must run first: it writes the register lists and then derives from them the
 * resolution, table addresses, pixel offset and timing that later calls use. Setters return false
 * when a write fails, and the status calls pass their answer through a pointer, separate from
 * success.
 */
#include "AsicDevice.h"

#include <algorithm>

AsicDevice::AsicDevice(const UsbDriverTable* table) : port_(table), pump_(&port_) {}

AsicDevice::~AsicDevice() {
    // The reader is stopped before the buffers are freed, so that it cannot still be using them.
    pump_.StopReader(0);
    pump_.FreeLineBuffers();
    pump_.FreeRing();
}

// Sets or clears all the bits of mask together and keeps the others as Copy reports them.
bool AsicDevice::Bits(uint8_t reg, uint8_t mask, bool on) {
    const uint8_t v = on ? uint8_t(Copy(reg) | mask) : uint8_t(Copy(reg) & ~mask);
    return port_.WriteRegister(reg, v);
}

// value must already be shifted into place under mask; bits outside the mask are dropped.
bool AsicDevice::Field(uint8_t reg, uint8_t mask, uint8_t value) {
    return port_.WriteRegister(reg, uint8_t((Copy(reg) & ~mask) | (value & mask)));
}

// ---- motor ----

bool AsicDevice::SetFeedLength(uint32_t steps) { return port_.WriteRegister24(0x3D, steps & 0x3FFFF); }

bool AsicDevice::SetDirection(bool forward) { return Bits(0x02, 0x04, !forward); }

// Starting does not set bit 0x10: it writes register 0x02 as it stands, so SetMotorPower,
// direction and feed flags have to be set before. Stopping clears the same bit that SetMotorPower
// controls.
bool AsicDevice::SetMotorRun(bool on) {
    if (!on) return Bits(0x02, 0x10, false);
    return port_.WriteRegister(0x02, Copy(0x02)) && port_.WriteRegister(0x0F, 0xFF);
}

bool AsicDevice::SetLinePeriod(uint16_t period) {
    linePeriod_ = period;
    return port_.WriteRegister16(0x38, period);
}

// ---- control group ----

bool AsicDevice::SetScanEnable(bool on) {
    if (on) return port_.WriteRegister(0x0D, 1) && Bits(0x01, 0x01, true);
    // Clears the watchdog enable (0x40) along with the scan bit, so SetWatchdog has to be called
    // again for the next scan.
    return Bits(0x01, 0x41, false);
}

// The count field has four bits, and a doubling bit in register 0x1C extends it to 30. For
// example, 20 is stored as 10 doubled, 25 as 12 doubled (an effective 24), and anything above 30
// as 15 doubled. 0 switches the watchdog off.
bool AsicDevice::SetWatchdog(uint32_t count) {
    if (count == 0) return Bits(0x01, 0x40, false);
    uint32_t n;
    bool doubled;
    if (count <= 15) {
        n = count;
        doubled = false;
    } else if (count <= 30) {
        n = count / 2;
        doubled = true;
    } else {
        n = 15;
        doubled = true;
    }
    // The doubling bit is written only if it changes, and before the count and the enable bit, so
    // the watchdog is not enabled with the wrong scale.
    if (((Copy(0x1C) & 0x08) != 0) != doubled && !Bits(0x1C, 0x08, doubled)) return false;
    return Field(0x1E, 0xF0, uint8_t(n << 4)) && Bits(0x01, 0x40, true);
}

bool AsicDevice::SetBackScan(bool on) {
    backScan_ = on;
    pump_.SetSensorFlags(cis_, on);
    return Bits(0x09, 0x08, on);
}

bool AsicDevice::SetGammaFlags(uint8_t value) { return port_.WriteRegister(0x08, value); }
bool AsicDevice::SetGammaEnable(bool on) { return Bits(0x05, 0x08, on); }

bool AsicDevice::SetShadingEnable(bool on) {
    // Bit 0x02 is cleared in both cases; only bit 0x20 follows the argument.
    const uint8_t v = on ? uint8_t((Copy(0x01) | 0x20) & ~0x02) : uint8_t(Copy(0x01) & ~0x22);
    return port_.WriteRegister(0x01, v);
}

// Shares bits 0x0C of register 0x04 with SetScanMode, which overwrites them in every listed mode
// but 48, so a channel chosen here has to be set after the mode.
bool AsicDevice::SetMonoChannel(uint32_t code) { return Field(0x04, 0x0C, uint8_t((code & 3) << 2)); }

// Works out both register values first, then writes them in an order that depends on the mode, and
// updates the stored pixel size only when both writes succeed. For mode 16 with register 0x04 at
// 0x93, the mask 0x33 leaves 0x13 and adding 0x4C gives 0x5F.
bool AsicDevice::SetScanMode(uint32_t n) {
    const uint8_t r04 = uint8_t(Copy(0x04) & ~0x40);
    const uint8_t r01 = Copy(0x01);
    const uint8_t set4 = uint8_t(r01 | 0x10);
    // With a CIS sensor, bit 0x10 of register 0x01 is left as it is instead of being cleared.
    const uint8_t off4 = cis_ ? r01 : uint8_t(r01 & ~0x10);
    uint8_t v04, v01;
    bool regs04First;
    uint32_t bits;
    float bytes;
    switch (n) {
    case 1: v04 = uint8_t((r04 & ~0x04) | 0x88); v01 = set4; regs04First = true; bits = 1; bytes = 0.125f; break;
    // One bit per pixel, so eight pixels share a byte: 1 / 8 = 0.125.
    case 8:
    case 10: v04 = uint8_t((r04 & 0x73) | 0x0C); v01 = off4; regs04First = false; bits = 8; bytes = 1; break;
    case 9: v04 = uint8_t((r04 & 0x73) | 0x08); v01 = set4; regs04First = true; bits = 8; bytes = 1; break;
    case 11: v04 = uint8_t((r04 & 0x33) | 0x48); v01 = set4; regs04First = true; bits = 16; bytes = 1; break;
    case 16: v04 = uint8_t((r04 & 0x33) | 0x4C); v01 = off4; regs04First = false; bits = 16; bytes = 2; break;
    case 24: v04 = uint8_t(r04 & 0x73); v01 = off4; regs04First = false; bits = 24; bytes = 3; break;
    case 48: v04 = uint8_t(r04 | 0x40); v01 = off4; regs04First = false; bits = 48; bytes = 6; break;
    default: return true;  // nothing written, stored values unchanged
    }
    bool ok = regs04First ? port_.WriteRegister(0x04, v04) && port_.WriteRegister(0x01, v01)
                          : port_.WriteRegister(0x01, v01) && port_.WriteRegister(0x04, v04);
    if (!ok) return false;
    bitsPerPixel_ = bits;
    bytesPerPixel_ = bytes;
    return true;
}

bool AsicDevice::SetCisColour(bool on) { return Bits(0x87, 0x10, on); }
bool AsicDevice::SetDummyLines(uint32_t n) { return Field(0x1E, 0x0F, uint8_t(n)); }

bool AsicDevice::SetStepCounts(uint32_t n) {
    return port_.WriteRegister(0x22, uint8_t(n)) && port_.WriteRegister(0x23, uint8_t(n));
}

bool AsicDevice::SetStepTiming(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Packs four two-bit values with a on top: 3, 2, 1, 0 gives 192 + 32 + 4 + 0 = 228.
    return port_.WriteRegister(0x80, uint8_t((a & 3) * 64 + (b & 3) * 16 + (c & 3) * 4 + (d & 3)));
}

bool AsicDevice::SetLineCount(uint32_t n) {
    // The register takes 20 bits; the stored count is cut the same way, so both agree for values
    // above 1048575.
    lineCount_ = n & 0xFFFFF;
    return port_.WriteRegister24(0x25, n & 0xFFFFF);
}

// Both ends move by pixelOffset_, so the width is unchanged: with an offset of 18, the window 100
// to 200 is written as 118 to 218. The offset comes from DeriveTiming, so a window set before a
// sensor mode change has to be set again.
bool AsicDevice::SetPixelWindow(uint32_t start, uint32_t end) {
    return port_.WriteRegister16(0x30, uint16_t(start + pixelOffset_)) &&
           port_.WriteRegister16(0x32, uint16_t(end + pixelOffset_));
}

bool AsicDevice::SetDpi(uint32_t dpi, uint32_t ratio) {
    ratio_ = ratio;
    // The product is capped at the sensor resolution: 600 dpi at ratio 4 on a 1200 dpi sensor
    // writes 1200.
    return port_.WriteRegister16(0x2C, uint16_t(std::min(dpi * ratio, hwDpi_)));
}

bool AsicDevice::SetMaxWords(uint32_t n) {
    maxWords_ = n;
    return port_.WriteRegister24(0x35, n);
}

bool AsicDevice::SetMotorPower(bool on) { return Bits(0x02, 0x10, on); }
bool AsicDevice::SetFastFeed(bool on) { return Bits(0x02, 0x08, on); }
bool AsicDevice::SetAutoHome(bool on) { return Bits(0x02, 0x20, on); }
bool AsicDevice::SetRegister02Bit6(bool on) { return Bits(0x02, 0x40, on); }
bool AsicDevice::SetRegister06Bit3(bool on) { return Bits(0x06, 0x08, on); }

// The register holds the power of two, so 8 becomes code 3; other factors are refused without a
// write. GetStepMultiplier reverses this with a shift.
bool AsicDevice::SetStepMultiplier(uint32_t m) {
    uint8_t code;
    switch (m) {
    case 1: code = 0; break;
    case 2: code = 1; break;
    case 4: code = 2; break;
    case 8: code = 3; break;
    default: return false;
    }
    return Field(0x1C, 0x03, code);
}

uint32_t AsicDevice::GetStepMultiplier() const { return 1u << (Copy(0x1C) & 3); }

// Types 0 and 1 share code 0x00, type 2 has 0x40, and 3 and above have 0x80 and are stored as 4.
// which selects the scan motion (0) or the fast motion (any other value).
bool AsicDevice::SetStepType(uint32_t which, uint32_t type) {
    if (type > 4) type = 4;
    const uint8_t code = type <= 1 ? 0x00 : type == 2 ? 0x40 : 0x80;
    const uint32_t stored = type <= 1 ? 1 : type == 2 ? 2 : 4;
    if (which == 0) {
        if (!Field(0x67, 0xC0, code)) return false;
        scanStepType_ = stored;
        // While the fast feed bit is off, the fast type follows the scan type, so SetFastFeed has
        // to come before this call if the two should differ.
        if ((Copy(0x02) & 0x08) == 0) fastStepType_ = stored;
        return true;
    }
    if (!Field(0x68, 0xC0, code)) return false;
    fastStepType_ = stored;
    return true;
}

bool AsicDevice::SelectLamp(bool transparency) { return Bits(0x03, 0x20, transparency); }
bool AsicDevice::SetLampPower(bool on) { return Bits(0x03, 0x10, on); }

// ---- status ----

bool AsicDevice::IsMotorBusy(bool* busy) {
    BYTE r40 = 0, r41 = 0;
    if (!port_.ReadRegister(0x40, &r40) || !port_.ReadRegister(0x41, &r41)) return false;
    *busy = (r40 & 0x06) || (r41 & 0x01);
    return true;
}

bool AsicDevice::IsAtHome(bool* home) {
    BYTE r41 = 0;
    if (!port_.ReadRegister(0x41, &r41)) return false;
    *home = (r41 & 0x08) != 0;
    return true;
}

bool AsicDevice::IsPowered(bool* powered) {
    BYTE r41 = 0;
    if (!port_.ReadRegister(0x41, &r41)) return false;
    *powered = (r41 & 0x80) != 0;
    return true;
}

bool AsicDevice::ReadLampStatus(bool* on) {
    BYTE r41 = 0;
    if (!port_.ReadRegister(0x41, &r41)) return false;
    *on = (r41 & 0x04) != 0;
    return true;
}

// Polls without sleeping until both motor flags are clear. False means either a failed read or
// that the time limit passed, and the caller cannot tell which.
bool AsicDevice::WaitMotorIdle() {
    const uint32_t start = port_.TickCount();
    for (;;) {
        BYTE r41 = 0, r40 = 0;
        if (!port_.ReadRegister(0x41, &r41)) return false;
        if ((r41 & 0x01) == 0) {
            if (!port_.ReadRegister(0x40, &r40)) return false;
            if ((r40 & 0x06) == 0) return true;
        }
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (port_.TickCount() - start > kMotorWaitLimitMs) return false;
    }
}

// Works in two stages: first waits for the capture bit in register 0x41, then for a non-zero word
// count. False means a failed read only; a timeout returns true with the flag still false, so
// callers must check both.
bool AsicDevice::WaitForData(bool* flag) {
    *flag = false;
    uint32_t polls = 0;
    uint32_t count = 0;
    for (;;) {
        BYTE r40 = 0, r41 = 0;
        if (!port_.ReadRegister(0x40, &r40) || !port_.ReadRegister(0x41, &r41)) return false;
        if (r41 & 0x10) break;
        if (++polls > kDataPolls) {
            if (!port_.ReadRegister24(0x42, &count)) return false;
            return true;  // flag 0: the chip never began capturing
        }
        // The pause depends on a status bit, so the poll limit bounds the number of reads and not
        // a fixed time.
        if (r41 & 0x40) port_.Sleep(5);
    }
    // Capture runs: wait for the first words. After kZeroCountReads empty counts the reading goes
    // on with short sleeps, bounded like a motor wait; an empty FIFO at that bound answers flag 0.
    const uint32_t start = port_.TickCount();
    for (uint32_t zeros = 0;; ++zeros) {
        if (!port_.ReadRegister24(0x42, &count)) return false;
        // Only the low 19 bits count as the number of words.
        if (count & 0x7FFFF) {
            *flag = true;
            return true;
        }
        if (zeros >= kZeroCountReads) {
            if (port_.TickCount() - start > kMotorWaitLimitMs) return true;
            port_.Sleep(5);
        }
    }
}

// ---- lamp timer ----

bool AsicDevice::ActualLampStatus(bool* on) {
    const uint8_t stored = Copy(0x29);
    if (!port_.WriteRegisterNow(0x29, 0xFF)) return false;
    BYTE r41 = 0;
    const bool read = port_.ReadRegister(0x41, &r41);
    const bool restored = port_.WriteRegisterNow(0x29, stored);
    if (!read || !restored) return false;
    *on = (r41 & 0x04) != 0;
    return true;
}

// Starts from the register as read from the device, not from Copy. With the transparency lamp
// selected the upper four bits are kept; otherwise the lamp bit is set from the lamp's actual
// state and the timer enable bit 0x80 is dropped, so SetLampTimerEnable has to follow this call.
bool AsicDevice::SetLampTime(uint32_t n) {
    BYTE r03 = 0;
    if (!port_.ReadRegister(0x03, &r03)) return false;
    uint8_t v;
    if (r03 & 0x20) {
        v = uint8_t(r03 & 0xF0);
    } else {
        bool on = false;
        if (!ActualLampStatus(&on)) return false;
        v = uint8_t((r03 & 0x60) | (on ? 0x10 : 0));
    }
    // A time of 0 is raised to 1, and the value occupies the low four bits.
    v = uint8_t(v | ((n == 0 ? 1 : n) & 0x0F));
    return port_.WriteRegister(0x03, v);
}

bool AsicDevice::SetLampTimerEnable(bool on) {
    uint8_t v;
    if (Copy(0x03) & 0x20) {
        v = uint8_t(Copy(0x03) & ~0x80);
    } else {
        bool lamp = false;
        // The status is taken twice and the second reading decides; a failure of either one ends
        // the call before register 0x03 is touched.
        if (!ActualLampStatus(&lamp) || !ActualLampStatus(&lamp)) return false;
        v = uint8_t((Copy(0x03) & ~0x90) | (lamp ? 0x10 : 0));
    }
    // The first write always has bit 0x80 off, so enabling gives a fresh change from 0 to 1 even
    // if the timer was already running.
    return port_.WriteRegister(0x03, v) && port_.WriteRegister(0x03, uint8_t(v | (on ? 0x80 : 0)));
}

// ---- analogue front end ----

bool AsicDevice::WriteAfe(uint8_t reg, uint16_t value) {
    const BYTE pairs[6] = {0x51, reg, 0x3A, BYTE(value >> 8), 0x3B, BYTE(value)};
    if (!port_.WriteRegisterPairs(pairs, sizeof pairs)) return false;
    port_.SetAfeCopy(reg, value);
    return true;
}

bool AsicDevice::SetAfeGains(uint8_t r, uint8_t g, uint8_t b) {
    // If a later channel fails, the earlier ones are already changed in the device while afeGains_
    // keeps the old set.
    if (!WriteAfe(0x28, r) || !WriteAfe(0x29, g) || !WriteAfe(0x2A, b)) return false;
    afeGains_[0] = r;
    afeGains_[1] = g;
    afeGains_[2] = b;
    return true;
}

uint8_t AsicDevice::GainCode(float gain) {
    const float g = std::max(gain, 0.735f);
    return uint8_t(283.0f - std::min(208.0f / g, 283.0f));
}

bool AsicDevice::SetAfeGainValues(float r, float g, float b) {
    return SetAfeGains(GainCode(r), GainCode(g), GainCode(b));
}

bool AsicDevice::SetAfeOffsets(uint16_t r, uint16_t g, uint16_t b) {
    if (!WriteAfe(0x20, uint8_t(r)) || !WriteAfe(0x21, uint8_t(g)) || !WriteAfe(0x22, uint8_t(b))) return false;
    afeOffsets_[0] = r;
    afeOffsets_[1] = g;
    afeOffsets_[2] = b;
    return true;
}

bool AsicDevice::SetAfeClamp(uint8_t code) {
    return WriteAfe(0x03, uint16_t((port_.AfeCopy16(0x03) & 0xF0) | (code & 0x0F)));
}

bool AsicDevice::SetAfeMode(uint32_t code, bool flag) {
    // The mask 0xCD frees bits 0x30 for the code and 0x02 for the flag: code 2 with the flag set
    // adds 0x22.
    return WriteAfe(0x06, uint16_t((port_.AfeCopy16(0x06) & 0xCD) | ((code & 3) << 4) | (flag ? 2 : 0)));
}

// ---- clocks ----

uint8_t AsicDevice::ClockSetupByte(uint32_t controllerMHz, uint32_t systemMHz) {
    uint8_t c;
    bool dropSystem = false;
    switch (controllerMHz) {
    case 12: c = 0x00; break;
    case 24: c = 0x10; break;
    case 30: c = 0x20; break;
    case 40: c = 0x50; break;
    case 48: c = 0x30; break;
    case 60: c = 0x40; break;
    default: c = 0x20; dropSystem = true; break;
    }
    uint8_t s;
    switch (systemMHz) {
    case 12: s = 0; break;
    case 30: s = 4; break;
    case 48: s = 6; break;
    case 60: s = 8; break;
    default: s = 2; break;
    }
    return uint8_t(0x80 | c | (dropSystem ? 0 : s));
}

bool AsicDevice::SetClocks(uint32_t controllerMHz, uint32_t systemMHz) {
    controllerMHz_ = controllerMHz;
    return port_.WriteChipSetup(0x10, ClockSetupByte(controllerMHz, systemMHz)) && port_.WriteChipSetup(0x0F, 1);
}

bool AsicDevice::SetControllerClock(uint32_t controllerMHz) {
    if (!port_.WriteChipSetup(0x0F, 1)) return false;
    uint8_t code;
    switch (controllerMHz) {
    case 24: code = 0; break;
    case 30: code = 1; break;
    case 40: code = 2; break;
    case 48: code = 3; break;
    default: code = 1; break;
    }
    if (!Field(0x09, 0x30, uint8_t(code << 4))) return false;
    controllerMHz_ = controllerMHz;
    return true;
}

// ---- tables ----

bool AsicDevice::UploadScanTables(const uint16_t* words, uint32_t count) {
    const uint32_t bytes = count * 2;
    return port_.WriteMemory(motorTables_[0], words, bytes) && port_.WriteMemory(motorTables_[1], words, bytes) &&
           port_.WriteRegister(0x21, uint8_t(count / tableDivisor_)) &&
           port_.WriteRegister(0x24, uint8_t(count / tableDivisor_));
}

bool AsicDevice::UploadDecelTable(const uint16_t* words, uint32_t count) {
    return port_.WriteMemory(motorTables_[2], words, count * 2) &&
           port_.WriteRegister(0x69, uint8_t(count / tableDivisor_));
}

bool AsicDevice::UploadFastTables(const uint16_t* words, uint32_t count) {
    const uint32_t bytes = count * 2;
    return port_.WriteMemory(motorTables_[3], words, bytes) && port_.WriteMemory(motorTables_[4], words, bytes) &&
           port_.WriteRegister(0x6A, uint8_t(count / tableDivisor_));
}

// Channels 1 to 3 have their 256 words at 0, 256 and 512. The table is read back after the write,
// and the call succeeds only if that read does; gammaScratch_ must hold 514 bytes.
bool AsicDevice::UploadGammaTable(uint32_t channel, const uint16_t* words256) {
    if (channel < 1 || channel > 3) return false;
    const uint16_t address = uint16_t((channel - 1) * 256);
    return port_.WriteRegister(0x5B, uint8_t(address >> 8)) && port_.WriteRegister(0x5C, uint8_t(address)) &&
           port_.WriteTable(address, words256, 512) && port_.ReadTable(address, gammaScratch_, 514);
}

// ---- programme ----

bool AsicDevice::WritePairs(const std::vector<RegisterPair>& list) {
    for (const RegisterPair& p : list)
        if (!port_.WriteRegister(p.reg, p.value)) return false;
    return true;
}

bool AsicDevice::WriteAfePairs(const std::vector<RegisterPair>& list) {
    for (const RegisterPair& p : list)
        if (!WriteAfe(p.reg, p.value)) return false;
    return true;
}

// The order matters: clocks first, then the chip list in batch mode, then the derived values,
// which are read from the registers just written, and only then the pixel offset, the front end
// and the control list. The three lists are kept as members.
bool AsicDevice::Initialise(const std::vector<RegisterPair>& asicList, const std::vector<RegisterPair>& controlList,
                            const std::vector<RegisterPair>& afeList, uint32_t controllerMHz, uint32_t systemMHz) {
    asicList_ = asicList;
    controlList_ = controlList;
    afeList_ = afeList;
    SetClocks(controllerMHz, systemMHz);
    BYTE ignored = 0;
    port_.ReadRegister(0x41, &ignored);
    if (!port_.SetRegisterMode(UsbScanPort::kBatch)) return false;
    if (!WritePairs(asicList_)) {
        // Leaves batch mode on failure too, so that later writes are not caught in it.
        port_.SetRegisterMode(UsbScanPort::kImmediate);
        return false;
    }
    if (port_.SetRegisterMode(UsbScanPort::kImmediate) && !SetControllerClock(controllerMHz)) return false;
    DeriveAfterInitialise();
    DeriveTiming();
    if (!port_.WriteRegister(0x34, pixelOffset_)) return false;
    controllerPeriod_ = 1.0f / (float(controllerMHz_) * 1000000.0f);
    if (!WriteAfePairs(afeList_)) return false;
    if (!port_.SetRegisterMode(UsbScanPort::kShadow)) return false;
    if (!WritePairs(controlList_)) {
        port_.SetRegisterMode(UsbScanPort::kImmediate);
        return false;
    }
    return port_.SetRegisterMode(UsbScanPort::kImmediate);
}

// Switches to another sensor set-up without repeating the clocks or the chip list. Unlike
// Initialise, it writes the pixel offset while shadow mode is still on.
bool AsicDevice::SensorMode(const std::vector<RegisterPair>& controlList, const std::vector<RegisterPair>& afeList) {
    controlList_ = controlList;
    afeList_ = afeList;
    if (!WriteAfePairs(afeList_)) return false;
    if (!port_.SetRegisterMode(UsbScanPort::kShadow)) return false;
    bool ok = WritePairs(controlList_);
    DeriveTiming();
    ok = ok && port_.WriteRegister(0x34, pixelOffset_);
    // Immediate mode is restored before ok is looked at, so a failed list does not leave the port
    // in shadow mode.
    return port_.SetRegisterMode(UsbScanPort::kImmediate) && ok;
}

void AsicDevice::DeriveAfterInitialise() {
    controllerPeriod_ = 1.0f / (float(controllerMHz_) * 1000000.0f);
    hwDpiCode_ = Copy(0x05) >> 6;
    static const uint32_t kDpi[4] = {600, 1200, 2400, 4800};
    hwDpi_ = kDpi[hwDpiCode_];
    static const uint32_t kBase[4][3] = {{900, 800, 500}, {2000, 2000, 2000}, {1000, 1000, 1000}, {1000, 1000, 1000}};
    // Counts how many of bits 0x04 and 0x08 are set. Only the 600 dpi sensor has different values
    // for the three cases: 900, 800 or 500.
    const uint32_t row = std::min<uint32_t>(((Copy(0x01) >> 2) & 1) + ((Copy(0x01) >> 3) & 1), 2);
    transferBase_ = kBase[hwDpiCode_][row];
    const uint16_t base = hwDpiCode_ == 0 ? 2048 : hwDpiCode_ == 1 ? 4096 : 8192;
    // The five motor tables lie 32 address units apart: at 1200 dpi they start at 4096, 4128,
    // 4160, 4192 and 4224.
    for (int i = 0; i < 5; ++i) motorTables_[i] = uint16_t(base + 32 * i);
    static const uint32_t kMemory[4] = {32768, 65536, 129024, 129024};
    // Points at the last 512 bytes of the memory size, in units of 16 bytes: (32768 - 512) / 16 =
    // 2016 at 600 dpi.
    systemBlockAddress_ = uint16_t((kMemory[hwDpiCode_] - 512) / 16);
    systemBlockLength_ = 512;
    cis_ = (Copy(0x01) & 0x80) != 0;
    pump_.SetSensorFlags(cis_, backScan_);
    stepFactor_ = 1u << (Copy(0x1C) & 3);
    reg17_ = Copy(0x17) & 0x3F;
    reg1D_ = Copy(0x1D) & 0x1F;
    shadingHighRange_ = (Copy(0x06) & 0x08) != 0;
}

// Recomputes what depends on the control list, so it must run after that list is written, with
// controllerMHz_ not zero. At 48 MHz with divider 12 a pixel takes 0.25 µs, the longest line
// (65535 pixels) about 16.4 ms, and the lowest step rate is about 61 per second.
void AsicDevice::DeriveTiming() {
    controllerPeriod_ = 1.0f / (float(controllerMHz_) * 1000000.0f);
    reg17_ = Copy(0x17) & 0x3F;
    reg1D_ = Copy(0x1D) & 0x1F;
    // At most 63 + 2 * 31 = 125, so the sum fits the byte.
    pixelOffset_ = uint8_t(reg17_ + 2 * reg1D_);
    stepFactor_ = 1u << (Copy(0x1C) & 3);
    static const uint32_t kDivider[8] = {12, 12, 8, 7, 6, 15, 18, 16};
    pixelDivider_ = kDivider[(Copy(0x06) >> 5) & 7];
    pixelPeriod_ = float(pixelDivider_) * controllerPeriod_;
    longestLineTime_ = pixelPeriod_ * 65535.0f;
    lowestStepRate_ = 1.0f / longestLineTime_;
    // Replaces any ratio that SetDpi stored, so SetDpi has to be called again after a sensor mode
    // change.
    ratio_ = (Copy(0x18) & 3) + 1;
    shadingHighRange_ = (Copy(0x06) & 0x08) != 0;
}
