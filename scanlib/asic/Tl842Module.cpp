/*
 * Serves the ASIC module interface by checking arguments, converting units and packed flags, and
 * handing the work to one scanner object; a number of calls just answer with a constant. A scan
 * runs from SetScanParameters, which packs the caller's block into a ScanRequest, through repeated
 * ReadScanData calls to EndScan. SetScanTimer has to come before SetScanParameters, because its
 * count travels inside that request. Many calls also leave a result code for GetLastCode, which
 * tells a true zero from a failed query.
 */
#include "Tl842Module.h"

#include <math.h>
#include <string.h>

#include <new>

#if Z58_HAVE_TL842_SCANNER
#include "Tl842Scanner.h"
// A null scanner_ yields false without evaluating expr, so a module whose scanner could not be
// allocated still answers its calls.
#define SCANNER_CALL(expr) (scanner_ ? (expr) : false)
#else
// Until the scanner object is part of the build, every operation that reaches the chip fails.
class Tl842Scanner {};
// The preprocessor drops expr here, so the scanner methods and constants it names need no
// declaration in this build.
#define SCANNER_CALL(expr) false
#endif

namespace {
// Milliseconds, shared by all modules: SetWaitTime writes it, and the scanner reads it when it
// stops the reader in EndScan or before a new setup.
uint32_t g_readerWaitTime = 5000;
}

uint32_t GetReaderWaitTime() { return g_readerWaitTime; }

// Null when memory for the module runs out.
AsicModule* CreateAsicModule() { return new (std::nothrow) Tl842Module; }

// The destructor is virtual, so deleting through the base pointer also releases the dump file and
// the scanner.
void DeleteAsicModule(AsicModule* module) { delete module; }

Tl842Module::Tl842Module() {
#if Z58_HAVE_TL842_SCANNER
    // A failed allocation leaves scanner_ null and the module usable; HasScanner tells the two
    // cases apart.
    scanner_ = new (std::nothrow) Tl842Scanner;
#endif
}

Tl842Module::~Tl842Module() {
    // Covers a dump left open by a scan that never reached EndScan.
    if (dumpOpen_ && dumpFile_) CloseHandle(dumpFile_);
    // The scanner's destructor runs its Close, which stops the reader thread and a scan still in
    // progress.
    delete scanner_;
}

// Turns seconds into units of 30 seconds, rounding a started unit up, with a ceiling of 30. So 0
// gives 0, 1 to 30 give 1, 31 gives 2, and 2000 is cut to 30.
uint16_t Tl842Module::WatchdogCount(uint16_t seconds) {
    double count = floor(double(seconds) * double(0.033333335f) + 0.999999);
    return count > 30.0 ? 30 : uint16_t(count);
}

// The codes are single bits, not bit counts: 16 means 10 bits and 0x80 means 16. Code 8, zero and
// unknown codes all fall to 8 bits.
uint32_t Tl842Module::BitsPerSample(uint8_t depthCode) {
    switch (depthCode) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 4;
    case 16: return 10;
    case 32: return 12;
    case 64: return 14;
    case 0x80: return 16;
    default: return 8;
    }
}

// Repacks the flag bits of the block into the three flag words that the scanner's ProgrammeScan
// tests; a changed bit position here must be changed there too.
ScanRequest Tl842Module::BuildRequest(const ScanBlock& b, uint16_t watchdogCount) {
    auto flag = [&](int bit) { return (b.flags >> bit) & 1u; };
    ScanRequest r = {};
    r.startPixel = b.startPixel;
    r.pixelsPerLine = b.pixels;
    r.startLine = b.startLine;
    r.lineCount = b.lines;
    r.bitsPerSample = BitsPerSample(b.depthCode);
    r.channels = b.colorMode == 0 ? 3 : 1;
    r.monoChannel = b.monoChannel;
    r.lineTime = b.lineTime;
    for (int i = 0; i < 3; ++i) r.channelTimes[i] = b.channelTimesA[i];
    r.dummyLines = b.dummyLines;
    // Flags 8 and 9 arrive inverted: a clear flag sets bit 4 or 5. A block with no flags at all
    // therefore gives 0x30.
    r.motionFlags = flag(3) | flag(5) << 1 | flag(6) << 2 | (flag(8) ^ 1u) << 4 | (flag(9) ^ 1u) << 5;
    // Bits 0 and 1 enable shading only together, as bits 2 and 3 do gamma; bit 3 also asks for row
    // realignment. The ratio takes bits 4 to 6: 2 gives 0x20, while 8 wraps to 0, which the
    // scanner resolves from the mode's own merge.
    r.processingFlags = flag(13) | flag(12) << 1 | flag(14) << 2 | flag(7) << 3 | (uint32_t(b.pixelRatio % 8) << 4);
    // Bit 0 repeats the previous setup, bit 1 runs the reader thread.
    r.runFlags = flag(0) | flag(15) << 1;
    r.xDpi = b.xDpi;
    r.yDpi = b.yDpi;
    r.watchdogCount = watchdogCount;
    return r;
}

uint8_t Tl842Module::IsLampReady() { return 1; }

uint8_t Tl842Module::Open() {
    bool ok = SCANNER_CALL(scanner_->Open());
    lastCode_ = ok ? kAsicCodeOk : kAsicCodeOpenFailed;
    return ok;
}

uint8_t Tl842Module::Close() {
#if Z58_HAVE_TL842_SCANNER
    if (scanner_) scanner_->Close();
#endif
    return 1;
}

// Size and name are filled in before the chip is asked, so they are set even when the descriptor
// query fails and the result is 0.
uint8_t Tl842Module::GetIdentity(uint8_t* size, AsicIdentity* identity) {
    if (!scanner_ || !size || !identity) return 0;
    *size = sizeof(AsicIdentity);
    memset(identity->asicName, 0, sizeof identity->asicName);
    strcpy(identity->asicName, "TL842U2");
#if Z58_HAVE_TL842_SCANNER
    uint32_t kind = 0;
    scanner_->Query(Tl842Scanner::kQueryInterfaceKind, &kind);
    // Any kind other than 1 is reported as 2.
    identity->interfaceKind = kind == 1 ? 1 : 2;
    uint32_t unused = 0;
    return scanner_->Query(Tl842Scanner::kQueryDescriptor, &unused);
#else
    return 0;
#endif
}

// Picks the configuration source first and attaches the device last; when the source cannot be
// loaded, the device stays unattached.
uint8_t Tl842Module::Configure(uint8_t* size, const AsicConfigure* config) {
    if (!scanner_ || !size || !config) return 0;
    lastCode_ = kAsicCodeOk;
    *size = sizeof(AsicConfigure);
    memcpy(&config_, config, sizeof config_);
    // An empty path is the sign for the built-in configuration and reaches the scanner as null.
    registryPath_[0] = '\0';
    // At most 16 characters of the model name enter the path, which keeps it well inside the
    // buffer.
    if (!config_.useBuiltinDefaults && config_.modelName)
        snprintf(registryPath_, sizeof registryPath_, "Software\\Tessaly Logic\\ScanDriver\\%.16s", config_.modelName);
#if Z58_HAVE_TL842_SCANNER
    if (scanner_->ChooseConfiguration(registryPath_[0] ? registryPath_ : nullptr) != 0) {
        lastCode_ = kAsicCodeOpenFailed;
        return 0;
    }
    scanner_->AttachDevice(reinterpret_cast<HANDLE>(uintptr_t(config_.deviceHandle)));
    return 1;
#else
    return 0;
#endif
}

uint8_t Tl842Module::HasAccessory(uint8_t) { return 1; }

uint16_t Tl842Module::GetButtonCode() {
    uint32_t value = 0;
    bool ok = SCANNER_CALL(scanner_->Query(Tl842Scanner::kQueryButtonEvent, &value));
    // An event whose low byte is 0 counts as no button, so it gives the same code as a failed
    // query. GetButtonBits differs: there 0 is a valid reading.
    if (!ok || (value & 0xFF) == 0) {
        lastCode_ = kAsicCodeButton;
        return 0;
    }
    lastCode_ = kAsicCodeOk;
    return uint16_t(value & 0xFF);
}

uint16_t Tl842Module::GetButtonBits() {
    uint32_t value = 0;
    bool ok = SCANNER_CALL(scanner_->Query(Tl842Scanner::kQueryGeneralInput, &value));
    if (!ok) {
        lastCode_ = kAsicCodeButton;
        return 0;
    }
    lastCode_ = kAsicCodeOk;
    return uint16_t(value & 0xFF);
}

uint8_t Tl842Module::GetLampState(uint8_t lamp) {
#if Z58_HAVE_TL842_SCANNER
    // Only the selected lamp can be read; asking for another one ends in the lamp state code with
    // 0.
    if (scanner_ && lamp == scanner_->SelectedLamp()) {
        int32_t status = scanner_->LampStatus();
        if (status != Tl842Scanner::kLampStatusFailed) {
            lastCode_ = kAsicCodeOk;
            // The scanner reports a lit lamp as -1, passed on as 0xFF.
            return status ? 0xFF : 0;
        }
    }
#endif
    lastCode_ = kAsicCodeLampState;
    return 0;
}

uint8_t Tl842Module::IsMotorBusy(uint8_t) {
    uint32_t value = 0;
    bool ok = SCANNER_CALL(scanner_->Query(Tl842Scanner::kQueryMotorBusy, &value));
    lastCode_ = ok ? kAsicCodeOk : kAsicCodeMotorStatus;
    // 0 means idle or not known; the code set above separates the two.
    return ok && value;
}

uint8_t Tl842Module::Reserved10() { return 0; }
uint8_t Tl842Module::Reserved11() { return 0; }

uint8_t Tl842Module::IsAtHome(uint8_t) {
    uint32_t value = 0;
    bool ok = SCANNER_CALL(scanner_->Query(Tl842Scanner::kQueryAtHome, &value));
    lastCode_ = ok ? kAsicCodeOk : kAsicCodeHomeSensor;
    return ok && value;
}

uint8_t Tl842Module::CheckPaperFeed() { return 0; }
uint16_t Tl842Module::GetCarriagePosition() { return 252; }

uint8_t Tl842Module::SetScanTimer(uint16_t seconds) {
    // Takes effect with the next SetScanParameters, not in a running scan.
    watchdog_ = WatchdogCount(seconds);
    return 1;
}

uint8_t Tl842Module::SetLampTimer(uint16_t minutes) { return SCANNER_CALL(scanner_->SetLampTimer(minutes)); }
uint8_t Tl842Module::SetLampPwm(uint8_t) { return 1; }

uint8_t Tl842Module::SetAfeClamp(const uint8_t codes[3]) {
    // One clamp serves all channels: only the low four bits of the first code are used.
    return codes && SCANNER_CALL(scanner_->SetAfeClamp(uint8_t(codes[0] & 0x0F)));
}

uint8_t Tl842Module::SetAfeOffset(const uint16_t codes[3]) {
    // Offsets are cut to their low byte, so 0x105 is sent as 5.
    return codes && SCANNER_CALL(scanner_->SetAfeOffsets(codes[0] & 0xFF, codes[1] & 0xFF, codes[2] & 0xFF));
}

uint8_t Tl842Module::SetAfeGain(const uint8_t codes[3]) {
    return codes && SCANNER_CALL(scanner_->SetAfeGains(codes[0], codes[1], codes[2]));
}

uint8_t Tl842Module::Reserved21(uint32_t) { return 1; }
uint8_t Tl842Module::SetBulbState(uint8_t, uint8_t) { return 1; }

uint8_t Tl842Module::SetLamp(uint8_t lamp, uint8_t on) {
    // Records the request, whether or not the chip follows it.
    lampOn_ = on;
#if Z58_HAVE_TL842_SCANNER
    if (!scanner_) return 0;
    if (on) {
        // The lamp is selected before power is applied, so the power goes to the requested one.
        if (!scanner_->SelectLamp(lamp)) return 0;
        return scanner_->SetLampPower(true);
    }
    // Switching off a lamp that is not selected is refused, as the power call acts on the selected
    // one.
    if (lamp != scanner_->SelectedLamp()) return 0;
    return scanner_->SetLampPower(false);
#else
    return 0;
#endif
}

uint8_t Tl842Module::EnableMotor(uint8_t, uint8_t on) { return SCANNER_CALL(scanner_->SetMotorPower(on != 0)); }
uint8_t Tl842Module::SetHomingMode(uint8_t, uint8_t) { return 1; }
uint8_t Tl842Module::SetMotionMode(uint8_t, uint8_t) { return 1; }

namespace {
// Milliseconds per step to steps per second: 2 ms gives 500. A period of 0 gives rate 0, which
// Move takes as a request for the stored opening curve.
float RateOfPeriod(float periodMs) { return periodMs == 0.0f ? 0.0f : 1000.0f / periodMs; }
// Negating as unsigned keeps the lowest int32_t value defined: it gives 2147483648.
uint32_t Magnitude(int32_t steps) { return steps < 0 ? uint32_t(0) - uint32_t(steps) : uint32_t(steps); }
}  // namespace

uint8_t Tl842Module::MoveAtSpeed(float periodMs) {
    // Runs backward for up to 65535 steps.
    return SCANNER_CALL(scanner_->Move(RateOfPeriod(periodMs), 65535, false));
}

uint8_t Tl842Module::MoveSteps(float periodMs, int32_t steps) {
    // The sign carries the direction: -200 is 200 steps backward. Zero steps succeed without
    // movement.
    return SCANNER_CALL(scanner_->Move(RateOfPeriod(periodMs), Magnitude(steps), steps > 0));
}

uint8_t Tl842Module::MoveWithProfile(int32_t steps, const MotionProfile* profile) {
    // Only the top rate of the profile is used; Move builds its own ramp up to it.
    return profile && SCANNER_CALL(scanner_->Move(profile->topRate, Magnitude(steps), steps > 0));
}

// Moves like MoveWithProfile (a profile move that did nothing would leave the carriage away from
// home while reporting success).
uint8_t Tl842Module::MoveWithProfileEx(int32_t steps, const MotionProfile* profile) {
    return MoveWithProfile(steps, profile);
}

uint8_t Tl842Module::ReadSystemBlock(uint8_t* block512) {
    if (!block512) return 0;
    // The scanner delivers 514 bytes; the first two are dropped and the caller gets the 512 after
    // them.
    uint8_t raw[514] = {};
    if (!SCANNER_CALL(scanner_->ReadSystemBlock(raw))) return 0;
    memcpy(block512, raw + 2, 512);
    return 1;
}

uint8_t Tl842Module::WriteSystemBlock(const uint8_t* block512) {
    return block512 && SCANNER_CALL(scanner_->WriteSystemBlock(block512));
}

uint8_t Tl842Module::ReadNvramWords(uint8_t, uint8_t, uint16_t*) { return 1; }
uint8_t Tl842Module::WriteNvramWords(uint8_t, uint8_t, const uint16_t*) { return 1; }

uint8_t Tl842Module::SetGammaTables(const uint16_t* tables) {
    // Expects three tables of 65536 entries each, one after the other.
    return tables && SCANNER_CALL(scanner_->SetGammaTables(tables));
}

uint8_t Tl842Module::SetShadingData(uint16_t pixels, const uint16_t* darkRows, const float* gainRows) {
    return darkRows && gainRows && SCANNER_CALL(scanner_->SetShadingData(pixels, darkRows, gainRows));
}

uint8_t Tl842Module::SetScanParameters(uint8_t* size, const ScanBlock* block) {
    if (!size || !block) return 0;
    *size = sizeof(ScanBlock);
    memcpy(&block_, block, sizeof block_);
    lineCount_ = uint16_t(block_.lines & 0xFFFF);
    ScanRequest request = BuildRequest(block_, watchdog_);
    // This flag switches the dump off for later scans too, since nothing here switches it back on.
    if (block_.flags & SBF_NO_RAW_DUMP) rawDump_ = false;
    if (rawDump_) {
        char name[32];
        snprintf(name, sizeof name, "ScanImage%03u.RAW", dumpCounter_++);
        dumpFile_ = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // A dump file that cannot be created does not stop the scan; the invalid handle becomes
        // null so that it is never closed.
        dumpOpen_ = dumpFile_ != INVALID_HANDLE_VALUE;
        if (!dumpOpen_) dumpFile_ = nullptr;
    }
    (void)request;
    return SCANNER_CALL(scanner_->SetupScan(request));
}

// The result is reversed against the other calls: 0 is success and 1 is failure.
uint8_t Tl842Module::ReadScanData(uint16_t lines, uint8_t* buffer, uint32_t) {
    if (!buffer) return 1;
#if Z58_HAVE_TL842_SCANNER
    if (!scanner_) return 1;
    // The buffer must hold this many bytes; the length argument is not consulted.
    uint32_t bytes = uint32_t(lines) * scanner_->BytesPerLine();
    if (!scanner_->ReadLines(buffer, bytes)) return 1;
    if (dumpOpen_) {
        DWORD written = 0;
        WriteFile(dumpFile_, buffer, bytes, &written, nullptr);
    }
    return 0;
#else
    (void)lines;
    return 1;
#endif
}

uint8_t Tl842Module::EndScan() {
    if (dumpOpen_) {
        CloseHandle(dumpFile_);
        dumpFile_ = nullptr;
        dumpOpen_ = false;
        // A dump lasts for one scan.
        rawDump_ = false;
    }
    lineCount_ = 0;
    return SCANNER_CALL(scanner_->EndScan());
}

uint8_t Tl842Module::SetController(void*) { return 1; }
uint8_t Tl842Module::LockNvram(uint8_t) { return 1; }
uint8_t Tl842Module::SetIdleMode(uint8_t) { return 1; }
uint8_t Tl842Module::SetScanActive(uint8_t) { return 1; }
uint8_t Tl842Module::GetInstantWarmup(uint8_t*) { return 1; }
uint8_t Tl842Module::SetInstantWarmup(uint8_t) { return 1; }
uint8_t Tl842Module::PrepareOpen() { return 1; }
uint8_t Tl842Module::Reserved47(uint32_t, uint32_t) { return 0; }
uint8_t Tl842Module::Reserved48(uint32_t, uint32_t) { return 0; }
uint8_t Tl842Module::Reserved49(uint32_t) { return 1; }
uint8_t Tl842Module::QueryScanStatus(uint8_t*, uint8_t*) { return 0; }
uint8_t Tl842Module::Reserved51(uint32_t) { return 0; }
uint8_t Tl842Module::Reserved52() { return 0; }
uint8_t Tl842Module::Reserved53() { return 0; }
uint32_t Tl842Module::GetLastCode() { return lastCode_; }

uint8_t Tl842Module::SetWaitTime(uint32_t ms) {
    g_readerWaitTime = ms;
    return 1;
}
