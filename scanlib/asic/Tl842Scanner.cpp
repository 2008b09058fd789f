/*
 * Turns scan, move, lamp and table requests into register writes and memory uploads on the device,
 * and delivers the image lines through the device's data pump. ChooseConfiguration comes first,
 * then AttachDevice and Open, which loads the motor curve, sensor geometry and resolutions that
 * later scans and moves rely on. SetupScan programs the chip and starts the reader, ReadLines
 * takes lines out, and EndScan stops the reader before it touches registers again. The adjusted
 * request and the bytes per line are kept between these calls, so reading follows the setup as the
 * chip got it.
 */
#include "Tl842Scanner.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "AsicModule.h"
#include "GammaConversion.h"
#include "MotorTable.h"
#include "RegistryHardwareConfig.h"

namespace {
const char kAsicName[] = "Default";
const char kSensorName[] = "Default";
const char kMotorName[] = "Flatbed";
const char kMapName[] = "Yarrick";

// Rounds halves up, for values that are not negative: 12.5 gives 13.
inline uint32_t Round(float x) { return uint32_t(x + 0.5f); }

// Lengths come in bytes with two bytes to a pair: 6 bytes give 3 pairs, and an odd length is
// rounded up. A null list gives an empty one.
std::vector<RegisterPair> ToList(const RegisterPair* list, uint32_t bytes) {
    if (!list) return {};
    return std::vector<RegisterPair>(list, list + (bytes + 1) / 2);
}
}  // namespace

Tl842Scanner::Tl842Scanner() = default;

Tl842Scanner::~Tl842Scanner() { Close(); }

// Returns 0 on success. Once the built-in configuration has been chosen it stays chosen for this
// object, and later paths are ignored.
uint32_t Tl842Scanner::ChooseConfiguration(const char* registryPath) {
    if (!registryPath || !*registryPath) builtinChosen_ = true;
    if (builtinChosen_) {
        reader_.reset();
        return 0;
    }
    std::unique_ptr<HardwareConfig> reader(new (std::nothrow) RegistryHardwareConfig());
    if (!reader) return 0x80000002u;
    // Loading goes into a local object first, so a failed load leaves the previous configuration
    // in place.
    if (reader->Load(registryPath) != 0) return 0x80000001u;
    reader_ = std::move(reader);
    return 0;
}

bool Tl842Scanner::AttachDevice(HANDLE device) {
    const bool identified = device_.Port().Identify(device);
    // Register writes go straight to the chip from here on; only a scan setup holds them back.
    device_.Port().SetRegisterMode(UsbScanPort::kImmediate);
    return identified;
}

// Collects the configuration before it touches the chip, so a missing register list or motor curve
// fails early. The ring is allocated last.
bool Tl842Scanner::Open() {
    HardwareConfig* cfg = Config();
    // Configuration look-ups.
    topSpeed_ = float(cfg->GetQuickMoveSpeed(kMotorName));
    RegisterPair* asicList = nullptr;
    uint32_t asicBytes = 0;
    if (cfg->GetAsicRegisterList(kAsicName, &asicList, &asicBytes) != 0 || !asicList) return false;
    const RegisterPair* control = nullptr;
    const RegisterPair* afe = nullptr;
    uint32_t controlBytes = 0, afeBytes = 0;
    if (cfg->GetModeControlList(kSensorName, "Speed 1", &control, &controlBytes) != 0 ||
        cfg->GetModeAfeList(kSensorName, "Speed 1", &afe, &afeBytes) != 0)
        return false;
    // These values stand when a clock look-up supplies nothing, as its result is not checked.
    uint32_t controllerMHz = 30, systemMHz = 30;
    cfg->GetControllerClock(kAsicName, &controllerMHz);
    cfg->GetSystemClock(kAsicName, &systemMHz);
    openEntry_ = nullptr;
    cfg->GetAccelEntry(kMotorName, topSpeed_, &openEntry_);
    // The curve is required: it drives moves without a given rate and the fast feed of a scan.
    if (!openEntry_ || openEntry_->rates.empty()) return false;
    openVrefIndex_ = 0;
    cfg->GetVrefIndex(kMotorName, openEntry_->vrefSet.c_str(), topSpeed_, &openVrefIndex_);
    cfg->GetSensorGeometry(kSensorName, &lineDifference_, &bgrSequence_, &staggerLines_, &staggerAlignFirst_);
    cfg->GetSensorResolution(kSensorName, &sensorResolution_);
    // Both resolutions are divisors in ProgrammeScan, so zero must not remain.
    if (sensorResolution_ == 0) sensorResolution_ = 1200;
    motorResolution_ = cfg->GetMotorResolution(kMotorName);
    if (motorResolution_ == 0) motorResolution_ = 1200;

    // A pending device event, if any.
    BYTE event = 0;
    device_.Port().WaitDeviceEvent(&event, 1);

    bool powered = false, lamp = false;
    if (!device_.IsPowered(&powered)) return false;
    BYTE r03 = 0;
    if (powered && (!device_.Port().ReadRegister(0x03, &r03) || !device_.ReadLampStatus(&lamp))) return false;

    const std::vector<RegisterPair> controlList = ToList(control, controlBytes);
    const std::vector<RegisterPair> afeList = ToList(afe, afeBytes);
    openCurveLength_ = motortable::CopyCurve(openCurve_, kMaxCurve, topSpeed_, openEntry_->rates.data(),
                                             openEntry_->Count());

    if (!device_.Port().ReadRegister(0x03, &r03)) return false;
    const uint32_t asicPairs = (asicBytes + 1) / 2;
    if (powered) {
        // The lamp state survives the re-initialisation.
        for (uint32_t i = 0; i < asicPairs; ++i)
            if (asicList[i].reg == 0x03) asicList[i].value = r03;
    }
    // Copied after register 0x03 was patched, so that the device is initialised with the kept lamp
    // state.
    const std::vector<RegisterPair> asic(asicList, asicList + asicPairs);
    if (!device_.Initialise(asic, controlList, afeList, controllerMHz, systemMHz)) return false;
    if (!device_.SetRegister06Bit3(true)) return false;
    if (!device_.SetAfeGainValues(1.0f, 1.0f, 1.0f) || !device_.SetAfeOffsets(10, 10, 10)) return false;
    return device_.Pump().AllocateRing(device_.HardwareDpi());
}

// The destructor calls this as well, so it has to work on a scanner that is already closed: with
// scanning_ false, no stop sequence goes to the chip.
void Tl842Scanner::Close() {
    ScanDataPump& pump = device_.Pump();
    // The reader writes into the ring, so it must be gone before the buffers are freed. A wait of
    // 0 withdraws a pending read at once.
    pump.StopReader(0);
    // A scan closed in its middle is stopped on the chip too, so that the next open meets an idle chip.
    if (scanning_) StopChipScan();
    pump.FreeLineBuffers();
    pump.FreeRing();
    scanning_ = false;
    reader_.reset();
}

// Wraps ProgrammeScan so that its many early returns share one cleanup.
bool Tl842Scanner::SetupScan(const ScanRequest& requestIn) {
    if (ProgrammeScan(requestIn)) return true;
    // A refused or failed setup leaves no reader, no line buffers and no writes held back.
    device_.Pump().StopReader(0);
    device_.Pump().FreeLineBuffers();
    device_.Port().SetRegisterMode(UsbScanPort::kImmediate);
    return false;
}

// Computes all settings for a scan, gathers them in shadow mode, writes them out together and then
// starts the motor and the reader. A repeat skips nearly all of this and keeps the settings on the
// chip.
bool Tl842Scanner::ProgrammeScan(const ScanRequest& requestIn) {
    AsicDevice& d = device_;
    UsbScanPort& port = d.Port();
    ScanDataPump& pump = d.Pump();
    HardwareConfig* cfg = Config();
    // Never two readers, and no register traffic while one runs.
    pump.StopReader(GetReaderWaitTime());

    // The motor must stand still before its tables and step settings are replaced.
    if (!d.WaitMotorIdle() || !port.SetRegisterMode(UsbScanPort::kShadow)) return false;
    // The copy is adjusted below and kept, since ReadLine and ReadLines choose their path by it.
    request_ = requestIn;
    ScanRequest& r = request_;
    if (r.channels == 0 || r.bitsPerSample == 0 || r.pixelsPerLine == 0) return false;
    if (r.channels == 1 && r.monoChannel > 2) return false;  // 3 would program the colour encoding
    // A CIS sensor delivers each colour as a line of its own: 100 colour lines become 300. Dummy
    // lines are folded into the exposure instead: 5 ms with 2 dummy lines becomes 15 ms.
    if (d.Cis()) {
        if (r.dummyLines) {
            r.lineTime *= float(r.dummyLines + 1);
            r.dummyLines = 0;
        }
        r.lineCount *= r.channels;
    }
    // Calculated in 64 bits so that large widths cannot wrap: 3 channels of 8 bits and 2550 pixels
    // give 7650 bytes. A line of less than one byte is refused.
    const uint64_t lineBytes = uint64_t(r.channels) * r.bitsPerSample * r.pixelsPerLine / 8;
    if (lineBytes == 0 || lineBytes > 0x7FFFFFFF) return false;
    const bool threaded = (r.runFlags & 2) != 0;
    uint32_t lineBuffers = 0;

    if (r.runFlags & 1) {
        // Repeat of the previous block: only the line count and the start.
        if (!port.SetRegisterMode(UsbScanPort::kImmediate)) return false;
        bytesPerLine_ = uint32_t(lineBytes);
        if (!d.SetLineCount(r.lineCount)) return false;
        pump.FreeLineBuffers();
        // Zero distances: a repeated block is read without realignment.
        pump.SetRealignment(0, bgrSequence_, 0, staggerAlignFirst_, 0);
    } else {
        if (!port.SetRegisterMode(UsbScanPort::kShadow)) return false;
        // The ratio also names the sensor mode, so a ratio of 2 looks up "Speed 2".
        uint32_t q = (r.processingFlags >> 4) & 7;
        char mode[16];
        snprintf(mode, sizeof mode, "Speed %u", unsigned(q));
        const RegisterPair* control = nullptr;
        const RegisterPair* afe = nullptr;
        uint32_t controlBytes = 0, afeBytes = 0;
        if (cfg->GetModeControlList(kSensorName, mode, &control, &controlBytes) != 0 ||
            cfg->GetModeAfeList(kSensorName, mode, &afe, &afeBytes) != 0) {
            port.SetRegisterMode(UsbScanPort::kImmediate);
            return false;
        }
        if (!d.SensorMode(ToList(control, controlBytes), ToList(afe, afeBytes))) return false;
        if (!port.SetRegisterMode(UsbScanPort::kShadow)) return false;
        if (q == 0) {
            // Speed code 0 stands for a ratio of 8, which no mode merges: take the mode's own merge.
            uint32_t speed = 0, merge = 1;
            cfg->GetModeSpeed(kSensorName, mode, &speed, &merge);
            q = merge ? merge : 1;
        }
        // More than 15 dummy lines are cut to 15, and the period below uses the cut value to stay
        // in step with the chip.
        const uint32_t dummy = std::min<uint32_t>(r.dummyLines, 15);
        // Seconds per image line: 5 ms with one dummy line gives 0.01. For CIS all colour
        // exposures are added up.
        float period = float(dummy + 1) * r.lineTime * 0.001f;
        if (d.Cis()) period *= float(r.channels);
        uint32_t y = r.xDpi;
        // Here 0 means that no mapping was found, unlike the look-ups above, and the requested
        // resolution is used as it is.
        if (cfg->MapResolution(kAsicName, kMapName, r.xDpi, &y) == 0) y = r.xDpi;
        // Written as a negation so that a NaN period is refused too.
        if (y == 0 || !(period > 0.0f)) {
            port.SetRegisterMode(UsbScanPort::kImmediate);
            return false;
        }
        scanHardwareDpi_ = y;
        const uint32_t s = uint32_t(float(r.startPixel) / float(q));
        // Converts the width from scan pixels to sensor pixels after merging. With hardware 1200,
        // merge 2, resolution 600 and 2550 pixels the factor is 1, so the end lies 2550 past the
        // start.
        const uint32_t e = uint32_t(float(d.HardwareDpi()) / float(q) / float(y) * float(r.pixelsPerLine) +
                                    float(s & 0xFFFF));

        // Motion.
        float rate;
        uint32_t countA, countB, scanStep, fastStep, vref, rollback, u = 0;
        bool fastFeed = false, fastMotion = false;
        // Scan without carriage movement: motor power stays off further down, and the short flat
        // curve only gives the chip valid tables.
        if (r.motionFlags & 1) {
            rate = 1.0f / period;
            for (int i = 0; i < 4; ++i) scanRates_[i] = 1000.0f / r.lineTime;
            countA = countB = 4;
            scanStep = 1;
            fastStep = 2;
            vref = 2;
            rollback = 1;
        } else {
            if (r.yDpi == 0) {
                port.SetRegisterMode(UsbScanPort::kImmediate);
                return false;
            }
            // Motor steps per line divided by the time per line: 1200 / 300 is 4 steps, and at
            // 0.005 s a line that makes 800 steps per second.
            rate = (float(motorResolution_) / float(r.yDpi)) / period;
            std::string vrefSet = "default", rollbackSet = "default";
            const AccelEntry* entry = nullptr;
            // Slow rates start without a ramp, and so do scans that ask for it or have no curve.
            // The comma expression looks the curve up only when the first two tests fail.
            if (rate < float(cfg->GetSelfStartSpeed(kMotorName)) || (r.motionFlags & 0x10) ||
                (cfg->GetAccelEntry(kMotorName, rate, &entry), !entry || entry->rates.empty())) {
                // Four equal rates form a table without acceleration.
                for (int i = 0; i < 4; ++i) scanRates_[i] = rate;
                countA = countB = 4;
                scanStep = 2;
            } else {
                countA = countB = motortable::CopyCurve(scanRates_, kMaxCurve, rate, entry->rates.data(), entry->Count());
                scanStep = entry->phaseStyle ? entry->phaseStyle : 2;
                vrefSet = entry->vrefSet;
                rollbackSet = entry->rollbackSet;
            }
            vref = 0;
            rollback = 0;
            cfg->GetVrefIndex(kMotorName, vrefSet.c_str(), rate, &vref);
            cfg->GetRollbackSteps(kMotorName, rollbackSet.c_str(), rate, &rollback);
            const uint32_t openStyle = openEntry_ && openEntry_->phaseStyle ? openEntry_->phaseStyle : 2;
            // A fast feed has to speed up and slow down again, so it is used only when the
            // distance exceeds both ramps. With 512 entries and style 2, the start must lie beyond
            // 512.
            fastFeed = r.startLine > 2 * openCurveLength_ / openStyle;
            if (fastFeed) {
                fastStep = openStyle;
                u = port.Copy(0x1F);
            } else {
                fastStep = scanStep;
            }
            fastMotion = (r.motionFlags & 4) && rollback != 0;
        }
        const uint32_t fastLength = openCurveLength_;
        // One multiplier serves the tables and the line period, so both must be built from the
        // same value.
        const uint32_t z = motortable::StepMultiplier(r.lineTime * 0.001f, rate, d.LongestLineTime(),
                                                      d.LowestStepRate());
        const float clocks = r.lineTime * 0.001f / d.PixelPeriod();
        bool ok = true;
        if (d.Cis()) {
            for (int c = 0; c < 3 && ok; ++c)
                ok = port.WriteRegister16(uint8_t(0x10 + 2 * c),
                                          uint16_t(Round(r.channelTimes[c] * 0.001f / d.PixelPeriod())));
        }
        // Each step runs only if the ones before it succeeded, and a single check after the flush
        // handles the failure.
        ok = ok && d.SetStepMultiplier(z);
        d.SetTableDivisor(2);
        // The period is counted in multiplied clocks: 50000 clocks with a multiplier of 2 give
        // 25000. The cap keeps it within 16 bits.
        ok = ok && d.SetLinePeriod(uint16_t(std::min((clocks + 0.5f) / float(z), 65535.0f)));
        ok = ok && d.SetAutoHome((r.motionFlags & 2) != 0);
        // Both bits are needed; one alone leaves the function off. Shading follows the same rule
        // with its own pair.
        ok = ok && d.SetGammaEnable((r.processingFlags & 0x0C) == 0x0C);
        ok = ok && d.SetShadingEnable((r.processingFlags & 0x03) == 0x03);
        ok = ok && d.SetFastFeed(fastFeed);
        ok = ok && d.SetDummyLines(dummy);
        ok = ok && d.SetRegister02Bit6(!fastMotion);
        ok = ok && d.SetStepTiming(openVrefIndex_, openVrefIndex_, vref, vref);
        ok = ok && d.SetStepCounts(rollback);
        if (ok) {
            const motortable::Table a =
                motortable::Build(scanRates_, countA, scanStep, z, 2, 1, d.PixelPeriod());
            const motortable::Table b = motortable::BuildScaled(scanRates_, countB, scanStep, z, d.PixelPeriod());
            const motortable::Table c = motortable::Build(openCurve_, fastLength, fastStep, z, 2, fastStep,
                                                          d.PixelPeriod());
            // The tables are local, so the uploads happen inside this block.
            ok = d.UploadScanTables(a.words.data(), a.Count()) && d.UploadDecelTable(b.words.data(), b.Count()) &&
                 d.UploadFastTables(c.words.data(), c.Count());
        }
        ok = ok && d.SetStepType(0, scanStep) && d.SetStepType(1, fastStep);
        // The distance covered by the ramps is taken off, and the rest is scaled to the step type.
        // A start of 100 with 4 table entries, step type 2 and no fast feed gives (100 - 2) * 2 =
        // 196. A start too close for the ramps would turn negative and is raised to 1.
        float feed = (float(r.startLine) - float(countA + u) / float(scanStep) -
                      (fastFeed ? 2.0f * float(openCurveLength_) / float(fastStep) : 0.0f)) *
                     float(fastFeed ? fastStep : scanStep);
        if (feed < 1.0f) feed = 1.0f;
        bytesPerLine_ = uint32_t(lineBytes);

        // Line distance of the colour rows and the stagger rows.
        uint32_t dc = 0, ds = 0;
        if ((r.processingFlags & 0x08) && !d.Cis()) {
            // The row distance shrinks with the vertical resolution: 24 rows at a motor resolution
            // of 1200 are 12 lines at 600 dpi. One channel has no colour rows to align.
            if (r.channels > 1) dc = Round(float(r.yDpi) / float(motorResolution_) * float(lineDifference_));
            // Stagger matters only at full hardware resolution; ReadLine applies the same test.
            if (staggerLines_ != 0 && y == d.HardwareDpi())
                ds = Round(float(r.yDpi) / float(sensorResolution_) * float(staggerLines_));
        }
        // Room to look back and ahead by the full distance plus the current line: 12 gives 25
        // buffers, and no distance gives none.
        lineBuffers = dc + ds > 0 ? 2 * (dc + ds) + 1 : 0;
        const uint32_t bytesPerPixel = uint32_t(uint64_t(r.channels) * r.bitsPerSample / 8);
        pump.SetRealignment(dc, bgrSequence_, ds, staggerAlignFirst_, bytesPerPixel);
        ok = ok && pump.SetLineBuffers(lineBuffers, bytesPerLine_);

        const uint32_t mono = r.channels == 1 ? (r.monoChannel + 1) & 3 : 0;
        // The chip must scan the extra lines that fill the line buffers, or the last lines of the
        // image would lack their data.
        ok = ok && d.SetFeedLength(uint32_t(feed)) && d.SetPixelWindow(s, e) && d.SetDpi(y, q) &&
             d.SetLineCount(r.lineCount + lineBuffers) && d.SetScanMode(r.channels * r.bitsPerSample) &&
             d.SetMonoChannel(mono);
        // For CIS with this AFE mode, the colour setting and the AFE channel have to match the
        // single channel or the colour cycle.
        if (ok && d.Cis() && d.AfeMode0()) {
            ok = d.SetCisColour(r.channels != 1) &&
                 (r.channels == 1 ? d.SetAfeMode(r.monoChannel, false) : d.SetAfeMode(0, true));
        }
        // Motor power follows the same flag as the scan without movement above.
        ok = ok && d.SetDirection(true) && d.SetMotorPower((r.motionFlags & 1) == 0) &&
             d.SetMaxWords(d.TransferBase() + bytesPerLine_);
        d.SetTableDivisor(2);
        // The writes held back go out with this switch, so its result counts as much as theirs.
        const bool flushed = port.SetRegisterMode(UsbScanPort::kImmediate);
        if (!ok || !flushed) {
            pump.FreeLineBuffers();
            return false;
        }
    }

    bool data = false;
    // The scan is enabled before the motor runs, and data must have arrived before the reader
    // starts, because register access has to end by then.
    if (!d.SetBackScan((r.motionFlags & 0x20) == 0) || !d.SetWatchdog(r.watchdogCount) || !d.SetScanEnable(true) ||
        !d.SetMotorRun(true) || !d.WaitForData(&data) || !data)
        return false;
    // The pump adds the line buffers to the count itself, so the plain count is passed here,
    // unlike in SetLineCount.
    if (!pump.StartReader(bytesPerLine_, r.lineCount, threaded)) return false;
    // From here on Close also has to stop the chip.
    scanning_ = true;
    return true;
}

// Picks the pump call by the stored request: a plain copy, or realignment of colour or stagger
// rows. Depths above 8 bits use the 16-bit variants.
bool Tl842Scanner::ReadLine(uint8_t* destination) {
    ScanDataPump& pump = device_.Pump();
    const ScanRequest& r = request_;
    const bool wide = r.bitsPerSample > 8;
    if (!(r.processingFlags & 0x08) && !device_.Cis()) return pump.TakeLine(destination, bytesPerLine_);
    if (staggerLines_ != 0 && scanHardwareDpi_ == device_.HardwareDpi())
        return wide ? pump.TakeStaggerLine16(destination, bytesPerLine_)
                    : pump.TakeStaggerLine8(destination, bytesPerLine_);
    return wide ? pump.TakeColourLine16(destination, bytesPerLine_) : pump.TakeColourLine8(destination, bytesPerLine_);
}

// Reads whole lines only, so a remainder of bytes below one line is left unfilled. A failure may
// leave earlier lines in the buffer.
bool Tl842Scanner::ReadLines(uint8_t* buffer, uint32_t bytes) {
    ScanDataPump& pump = device_.Pump();
    if (bytesPerLine_ == 0 || !buffer) return false;
    // With a reader thread, data is already on its way and only its error needs checking; without
    // one, the ring is filled here before lines are taken out.
    if (request_.runFlags & 2) {
        if (pump.ErrorStatus() != 0) return false;
    } else if (!pump.FillDirect(bytes)) {
        return false;
    }
    const uint32_t lines = bytes / bytesPerLine_;
    for (uint32_t i = 0; i < lines; ++i)
        if (!ReadLine(buffer + size_t(i) * bytesPerLine_)) return false;
    return true;
}

bool Tl842Scanner::EndScan() {
    ScanDataPump& pump = device_.Pump();
    // The reader must have stopped before the register writes below, and before the line buffers
    // go.
    pump.StopReader(GetReaderWaitTime());
    pump.FreeLineBuffers();
    return StopChipScan();
}

// Only the last write decides the result; the earlier ones are all attempted even if one fails.
bool Tl842Scanner::StopChipScan() {
    scanning_ = false;
    device_.Port().SetRegisterMode(UsbScanPort::kImmediate);
    device_.SetScanEnable(false);
    device_.SetWatchdog(0);
    device_.SetScanEnable(false);
    device_.SetBackScan(false);
    return device_.Port().WriteRegister(0x0D, 1);
}

// Builds an acceleration table of k steps and lets the feed length cover the rest. It returns as
// soon as the motor has started, without waiting for the end of the move.
bool Tl842Scanner::Move(float rate, uint32_t steps, bool forward) {
    AsicDevice& d = device_;
    if (steps == 0) return true;
    if (steps < 2) return false;  // no table is short enough for a single step
    // Uses the multiplier now set on the chip, so the table fits the current clocking.
    const uint32_t m = d.GetStepMultiplier();
    if (!d.SetDirection(forward) || !d.SetMotorPower(true) || !d.SetFastFeed(true)) return false;
    motortable::Table table;
    if (rate != 0.0f) {
        // Four steps of ramp: a rate of 1000 starts at 670, then 800, 900 and 1000.
        const float rates[4] = {0.67f * rate, 0.8f * rate, 0.9f * rate, rate};
        // A move no longer than the table uses a shorter table, never a negative feed.
        const uint32_t count = std::min<uint32_t>(4, steps & ~1u);
        // Short moves use the fast end of the ramp: 3 steps give a count of 2 with the rates 900
        // and 1000 for a rate of 1000.
        table = motortable::Build(rates + (4 - count), count, 2, m, 2, 1, d.PixelPeriod());
    } else {
        // The curve is loaded by Open, so a move at rate 0 fails before that.
        if (openCurveLength_ == 0) return false;
        uint32_t h = openCurveLength_;
        // A move shorter than the curve gets less than half of its steps as ramp: 101 steps give
        // 50.
        if (steps <= h) h = (steps - 1) / 2;
        const uint32_t j = 1 + motortable::Log2(h / 256);
        const uint32_t q = 1u << j;
        // Rounds the length down to a whole block; the next two lines keep it above zero and
        // within the steps.
        h &= ~((1u << q) - 1);
        if (h == 0) h = 1u << q;
        if (h > steps) h = steps & ~1u;
        table = motortable::Build(openCurve_, std::min(h, openCurveLength_), 2, m, 1, h, d.PixelPeriod());
    }
    const uint32_t k = table.Count();
    // Guards the subtraction below, which would wrap if the table were longer than the move.
    if (k == 0 || k > steps) return false;
    // The feed counts half steps: 100 steps with a table of 4 give 192.
    const uint32_t feed = (steps - k) * 2;
    // The motor starts last, after table, step type and feed are in place.
    return d.UploadFastTables(table.words.data(), k) && d.SetStepType(1, 2) && d.SetFeedLength(feed) &&
           d.Port().WriteRegister(0x80, 0) && d.Port().WriteRegister(0x60, 0) && d.Port().WriteRegister(0x61, 0) &&
           d.Port().WriteRegister(0x62, 0) && d.Port().WriteRegister(0x5F, 2) && d.SetMotorRun(true);
}

// Lamp numbers above 1 are accepted without any change. The selection is recorded only after the
// chip took it.
bool Tl842Scanner::SelectLamp(uint8_t lamp) {
    if (lamp > 1) return true;
    if (!device_.SelectLamp(lamp == 1)) return false;
    selectedLamp_ = lamp;
    return true;
}

// Three results: -1 for on, 0 for off, and kLampStatusFailed when the read failed.
int32_t Tl842Scanner::LampStatus() {
    bool on = false;
    if (!device_.ReadLampStatus(&on)) return kLampStatusFailed;
    return on ? -1 : 0;
}

// Zero minutes turns the timer off. Otherwise the time is split into a multiplier of 1, 2 or 4 and
// a count: 20 minutes give multiplier 2 and count 10, while 100 minutes end at 4 times 15.
bool Tl842Scanner::SetLampTimer(uint16_t minutes) {
    if (minutes == 0) return device_.SetLampTimerEnable(false);
    const uint32_t multiplier = minutes <= 16 ? 1 : minutes <= 32 ? 2 : 4;
    const uint8_t code = multiplier == 1 ? 0 : multiplier == 2 ? 1 : 2;
    // The timer field holds 4 bits: longer times run at the longest the chip can count.
    const uint32_t n = std::min<uint32_t>(minutes / multiplier, 15);
    UsbScanPort& port = device_.Port();
    // Only bits 4 and 5 of register 0x05 change; the others come from the port's copy. The timer
    // is enabled after its time is set.
    return device_.SetLampTime(n) && port.WriteRegister(0x05, uint8_t((port.Copy(0x05) & ~0x30) | (code << 4))) &&
           device_.SetLampTimerEnable(true);
}

// False for a failed read or an unknown code. The value pointer must be valid, though the
// descriptor query and unknown codes leave the value as it was.
bool Tl842Scanner::Query(uint32_t code, uint32_t* value) {
    UsbScanPort& port = device_.Port();
    bool flag = false;
    switch (code) {
    case kQueryInterfaceKind: *value = port.InterfaceKind(); return true;
    case kQueryDescriptor: return port.ReadDescriptor(nullptr);
    case kQueryMotorBusy:
        if (!device_.IsMotorBusy(&flag)) return false;
        *value = flag;
        return true;
    case kQueryAtHome:
        if (!device_.IsAtHome(&flag)) return false;
        *value = flag;
        return true;
    case kQuerySelectedLamp: *value = selectedLamp_; return true;
    case kQueryButtonEvent: {
        BYTE b = 0;
        const bool ok = port.WaitDeviceEvent(&b, 1);
        *value = ok ? b : 0;
        return ok;
    }
    case kQueryGeneralInput: {
        BYTE b = 0;
        const bool ok = port.ReadGeneralInput(&b);
        *value = b;
        return ok;
    }
    default: return false;
    }
}

// Takes three tables of 65536 entries and keeps only the high byte of each: 0xABCD becomes 0xAB.
// Flags are collected during the uploads and written once at the end, so a failure midway leaves
// the flags register as it was.
bool Tl842Scanner::SetGammaTables(const uint16_t* tables) {
    if (!tables) return false;
    std::vector<uint8_t> high(65536);
    uint32_t flags[3] = {};
    for (uint32_t c = 0; c < 3; ++c) {
        const uint16_t* t = tables + size_t(c) * 65536;
        for (uint32_t i = 0; i < 65536; ++i) high[i] = uint8_t(t[i] >> 8);
        gamma842::Converted conv;
        if (!gamma842::Convert(high.data(), &conv)) return false;
        if (!device_.UploadGammaTable(c + 1, conv.words)) return false;
        flags[c] = conv.flags;
    }
    return device_.SetGammaFlags(gamma842::RegisterFlags(flags[0], flags[1], flags[2]));
}

// Gain 1.0 is stored as the scale, and scale times limit is 65536 in both ranges, the first value
// that no longer fits 16 bits.
void Tl842Scanner::ShadingScale(float* scale, float* limit) const {
    if (device_.ShadingHighRange()) {
        *scale = 16384.0f;
        *limit = 4.0f;
    } else {
        *scale = 8192.0f;
        *limit = 8.0f;
    }
}

// Interleaves dark value and gain of each pixel, colour by colour, into one image for the chip.
// The input rows are planes with a fixed stride of 43008, whatever the number of pixels.
bool Tl842Scanner::SetShadingData(uint16_t pixels, const uint16_t* darkRows, const float* gainRows) {
    constexpr uint32_t kPlane = 43008;
    if (!darkRows || !gainRows || pixels > kPlane) return false;
    float scale = 0, limit = 0;
    ShadingScale(&scale, &limit);
    std::vector<uint16_t> image;
    image.reserve(12 + size_t(pixels) * 6 + (12 + size_t(pixels) * 6) / 255 + 4);
    auto put = [&image](uint16_t w) {
        // The last two words of each block of 512 stay zero. With 83 pixels, 12 + 498 words fill
        // the block to 510; the next word first adds two zeros and lands at 512. Words are put in
        // pairs, so a pair is never split.
        if (image.size() % 512 == 510) {
            image.push_back(0);
            image.push_back(0);
        }
        image.push_back(w);
    };
    for (int i = 0; i < 6; ++i) {
        put(0);
        put(0xFFFF);
    }
    for (uint32_t j = 0; j < pixels; ++j) {
        for (uint32_t c = 0; c < 3; ++c) {
            const float g = gainRows[c * kPlane + j];
            put(darkRows[c * kPlane + j]);
            // In the low range, 1.5 gives 12288, and gains from 8.0 up are held at the maximum
            // instead of wrapping.
            put(g >= limit ? uint16_t(0xFFFF) : uint16_t(g * scale));
        }
    }
    // The whole laid-out image goes to the chip, the leading pairs and skipped words included.
    return UploadShading(image.data(), uint32_t(image.size() * 2));
}

bool Tl842Scanner::UploadShading(const uint16_t* words, uint32_t bytes) {
    // Waits for the motor first, and writes nothing if that wait fails.
    return device_.WaitMotorIdle() && device_.Port().WriteMemory(0, words, bytes);
}

// The buffer must hold 514 bytes, two more than WriteSystemBlock sends.
bool Tl842Scanner::ReadSystemBlock(uint8_t* buffer514) {
    return device_.Port().ReadMemory(device_.SystemBlockAddress(), buffer514, 514);
}

bool Tl842Scanner::WriteSystemBlock(const uint8_t* block512) {
    return device_.Port().WriteMemory(device_.SystemBlockAddress(), block512, 512);
}
