// Opening and closing the scanner: discovery, the model's parts and geometry, the ASIC module's
// configuration and identity, the lamp and carriage checks, the scanner's own 512-byte record;
// and the small services of the start of a scan (scan block, lines, home-sensor checks).
#include <stdio.h>
#include <string.h>

#include "ConsoleText.h"
#include "ModelTables.h"
#include "MotorMath.h"
#include "PelcoreApi.h"
#include "ScanController.h"
#include "SystemRecordCodec.h"

namespace {
// Takes the scanner from closed to ready and back. Pel_OpenDevice releases leftovers;
// RunOpenSequence then picks the model, configures and identifies the ASIC module, waits for lamp
// and carriage, opens the module and works out the geometry, part of which LoadScannerRecord may
// replace from the scanner's record. The order matters because later steps use the model row, the
// settings filled from it and the accessory chosen. The shared ScanController holds all state,
// with moduleOpen, scanning and deviceHandle telling what has to be released. For the scan itself,
// SubmitScanBlock fixes the layouts that ReadLines converts between.
constexpr DWORD kOpenGapMs = 3000;
constexpr DWORD kLampReadyMs = 15000;
constexpr uint8_t kCarriage = 1;

// Both null and INVALID_HANDLE_VALUE count as "no handle", since Win32 calls use either to report
// failure.
bool HandleHeld(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// Round means adding 0.5 and truncating; lengths in millimetres become device units by 1/25.4.
inline int32_t RoundF(float x) { return int32_t(x + 0.5f); }
// Drops the fraction: 236.7 gives 236 where RoundF gives 237, so swapping the two can shift a
// position by one unit.
inline int32_t TruncF(float x) { return int32_t(x); }

// The library's table of controller pointers handed to the module: the controller in the fourth.
void* g_controllerTable[4] = {};

// An index outside the table falls back to row 0, the same row RunOpenSequence picks for accessory
// type 0.
const AccessoryDefaults& AccessoryRow(uint8_t index) {
    return kAccessoryDefaults[index < kAccessoryCount ? index : 0];
}

int32_t MmSteps(const ScanController& c, float mm) {
    return motor::MmToSteps(c.settings.Motor_FStep_Resolution, mm);
}

// Releases what an earlier open left held: a running scan first, then the module and the handle.
void ReleaseHeld(ScanController& c) {
    // The order runs from user to used: the scan needs the module, and the module was configured
    // with the device handle, so the handle goes last.
    if (c.scanning) {
        c.module->EndScan();
        c.scanning = 0;
    }
    if (c.moduleOpen) {
        c.module->SetBulbState(1, 0);
        c.module->Close();
        c.moduleOpen = 0;
    }
    if (HandleHeld(c.deviceHandle)) c.CloseDeviceHandle();
    c.opened = 0;
}
}  // namespace

// ---- exports ----

extern "C" uint8_t PELAPI Pel_OpenDevice(void) {
    ScanController& c = *g_controller;
    // A second open, or a retry after a late failure, starts from a released device: no handle,
    // module state or ring buffer is left behind.
    ReleaseHeld(c);
    c.intervalStart = c.CalTick();
    if (c.lastScanEndTime != 0) c.CalWaitSince(c.lastScanEndTime, kOpenGapMs);
    // ReadProjectRoot takes over the registry's model only while opened is 0, so the flag has to
    // be down before the open sequence runs.
    c.opened = 0;
    const uint8_t r = c.RunOpenSequence();
    if (r != 0) return r;
    // Needs the geometry from RunOpenSequence, because a missing or damaged record is rebuilt from
    // it. A failure from here on leaves moduleOpen set, and the next open or close releases the
    // module by that flag.
    if (c.LoadScannerRecord() != 0) return c.Fail(PEL_ERR_LIGHT_LOW);
    c.module->PrepareOpen();
    if (!c.module->SetLampTimer(c.settings.Lamp_AutoOff_Time)) return PEL_ERR_OPEN_DEVICE;
    c.module->SetBulbState(1, 1);
    // This is the tick taken on entry, before any wait for the gap after the last scan, not the
    // moment the device became ready.
    c.lastOpenTime = c.intervalStart;
    c.opened = 1;
    return c.Succeed();
}

extern "C" uint8_t PELAPI Pel_CloseDevice(void) {
    ScanController& c = *g_controller;
    if (c.scanning) {
        // The reader thread is stopped and joined before the module frees what it uses.
        c.module->EndScan();
        c.scanning = 0;
        c.setUp = 0;
    }
    if (c.moduleOpen) {
        c.module->SetBulbState(1, 0);
        c.module->Close();
    }
    c.moduleOpen = 0;
    console::Flush();
    if (!c.settings.builtinModule) c.UnloadAsicModule();
    if (!c.CloseDeviceHandle()) return c.Fail(PEL_ERR_CLOSE_DEVICE);
    // Reached only once the handle is closed; after a failed close opened keeps its value, while
    // moduleOpen is already 0, so a repeated close skips the module steps.
    c.opened = 0;
    return c.Succeed();
}

// ---- open sequence ----

uint8_t ScanController::RunOpenSequence() {
    if (testFolder[0]) SetCurrentDirectoryA(testFolder);
    if (settings.UseProjectConfiguration) {
        if (ReadProjectRoot() != 0) return Fail(PEL_ERR_PROJECT_REGISTRY);
        // An unknown model name comes back from ReadProjectRoot as kModelNone with a success
        // result, so it has to be caught here.
        if (targetModel >= kModelNone) return Fail(PEL_ERR_MODEL_UNSUPPORTED);
        ReadProjectSettings();
    }
    if (DiscoverDevice() != 0) return Fail(PEL_ERR_OPEN_DEVICE);

    const ModelDefaults& row = ModelRowOf(modelIndex);
    asicIndex = row.asicIndex;
    afeIndex = row.afeIndex;
    sensorIndex = row.sensorIndex;
    fourthValue = row.fourthValue;
    sensorClass = SensorClassOf(sensorIndex);
    // Zero means "take the model's value", and a nonzero setting wins. This must come before
    // ConfigureAsicModule and ApplyModelGeometry, which both work with the motor resolution.
    if (settings.Motor_FStep_Resolution == 0) settings.Motor_FStep_Resolution = row.motorResolution;
    if (settings.Scan_Window_Full_Width == 0) settings.Scan_Window_Full_Width = row.fullWidthMm;
    if (settings.Scan_Window_Full_Lenth == 0) settings.Scan_Window_Full_Lenth = row.fullLengthMm;

    if (!settings.builtinModule && LoadAsicModule() != 0) return Fail(PEL_ERR_LOAD_MODULE);
    if (uint8_t r = ConfigureAsicModule()) return r;
    if (uint8_t r = CheckAsicIdentity()) return r;
    if (WaitLampReady() != 0) return Fail(PEL_ERR_LIGHT_WEAK);

    motorSelector = kCarriage;
    const bool home = module->IsAtHome(kCarriage);
    const bool busy = module->IsMotorBusy(kCarriage);
    // One wait is enough when the carriage is home or idle; when it is away from home and still
    // moving, it must be seen to stop twice before the module is opened.
    const int waits = (home || !busy) ? 1 : 2;
    for (int i = 0; i < waits; ++i) {
        if (WaitMotorStop() != 0) {
            Warn(PEL_WARN_ASIC_CORRUPTED);
            return PEL_ERR_OPEN_DEVICE;
        }
    }
    if (!module->Open()) {
        moduleOpen = 0;
        return Fail(PEL_ERR_OPEN_DEVICE);
    }
    moduleOpen = 1;
    // With detection switched off, type 1 is assumed without asking the module. A reported type
    // above 3 is treated as 0, no accessory, because the model row is indexed by type - 1 with
    // types 1 to 3.
    uint8_t type = settings.accessoryDetection ? module->HasAccessory(2) : 1;
    if (type > 3) type = 0;
    accessoryType = type;
    accessoryIndex = type == 0 ? 0 : row.accessoryIndexByType[type - 1];
    g_controllerTable[3] = this;
    module->SetController(g_controllerTable);
    ApplyModelGeometry();
    return Succeed();
}

// Turns the model's and accessory's millimetres into pixels (optical resolution) and lines (motor
// resolution). It needs accessoryIndex and the filled motor resolution, and sets the glass edges
// first because the film positions are counted from them.
void ScanController::ApplyModelGeometry() {
    const ModelDefaults& row = ModelRowOf(modelIndex);
    const AccessoryDefaults& acc = AccessoryRow(accessoryIndex);
    xResolutionMask = row.xMask;
    yResolutionMask = row.yMask;
    if (settings.Slide_FStep_Resolution == 0) settings.Slide_FStep_Resolution = acc.slideResolution;
    const float optical = float(row.opticalResolution);
    const float motorRes = float(settings.Motor_FStep_Resolution);
    // Chooses the source of the glass edges and strip offset: the model row, or the user's own
    // settings, where the edges are already in pixels and full steps and only the strip location
    // is in millimetres.
    if (settings.Scan_Bound_Default) {
        glassEdgePixel = uint16_t(RoundF(optical * row.edgeXMm / 25.4f));
        glassEdgeLine = uint16_t(RoundF(motorRes * row.edgeYMm / 25.4f));
        stripOffset = int16_t(TruncF(motorRes * row.refMark[0] / 25.4f));
    } else {
        glassEdgePixel = settings.Scan_Edge_Start_Pixels;
        glassEdgeLine = settings.Scan_Edge_Start_FSteps;
        stripOffset = int16_t(RoundF(motorRes * settings.Template_Scan_Location / 25.4f));
    }
    // The light box distance is added to the glass edge: at 600 dpi, 25.4 mm is 600 pixels, so a
    // glass edge at 100 puts the film edge at 700.
    filmEdgePixel = uint16_t(RoundF(optical * acc.lightBoxXMm / 25.4f) + glassEdgePixel);
    filmEdgeLine = uint16_t(RoundF(motorRes * acc.lightBoxYMm / 25.4f) + glassEdgeLine);
    filmStripOffset = uint16_t(glassEdgeLine + TruncF(motorRes * acc.filmStripOffsetMm / 25.4f));
    // Kept in inches, rounded to hundredths: 20 mm is 0.7874 inch, 78.74 rounds to 79, and the
    // result is 0.79.
    stripLength = float(RoundF(row.refMark[3] / 25.4f * 100.0f)) * 0.01f;
    lightBoxPosition = uint16_t(filmEdgePixel - RoundF(optical * acc.lightBoxPosition / 25.4f));
    // A setting of 0 cannot ask for a zero offset; it is replaced by the model's value here.
    if (settings.ReferMark_EdgeX_Offset == 0) settings.ReferMark_EdgeX_Offset = row.refMark[4];
    if (settings.ReferMark_EdgeY_Offset == 0) settings.ReferMark_EdgeY_Offset = row.refMark[5];
}

// Hands the module its configuration. The model name and test folder go as pointers into this
// controller, not as copies made here.
uint8_t ScanController::ConfigureAsicModule() {
    const ModelDefaults& row = ModelRowOf(modelIndex);
    AsicConfigure config = {};
    config.deviceHandle = uint32_t(reinterpret_cast<uintptr_t>(deviceHandle));
    config.modelName = modelName;
    config.testFolder = testFolder;
    config.opticalResolution = row.opticalResolution;
    config.motorResolution = settings.Motor_FStep_Resolution;
    config.afeIndex = afeIndex;
    config.sensorIndex = sensorIndex;
    config.useBuiltinDefaults = settings.UseProjectConfiguration ? 0 : 1;
    config.builtinModule = settings.builtinModule;
    // The module reports the structure size it works with. Starting from 0 means a module that
    // leaves it unset fails the comparison, as does one built with another layout.
    // CheckAsicIdentity uses the same handshake.
    uint8_t size = 0;
    module->Configure(&size, &config);
    if (size != sizeof(AsicConfigure)) return Fail(PEL_ERR_STRUCT_SIZE);
    return PEL_OK;
}

uint8_t ScanController::CheckAsicIdentity() {
    AsicIdentity identity = {};
    uint8_t size = 0;
    module->GetIdentity(&size, &identity);
    if (size != sizeof(AsicIdentity)) return Fail(PEL_ERR_STRUCT_SIZE);
    // Forces an end on the name so that strcmp cannot run past the array if the module filled it
    // completely.
    identity.asicName[sizeof identity.asicName - 1] = '\0';
    const char* expected = kAsicNames[asicIndex < kAsicCount ? asicIndex : 0];
    if (strcmp(identity.asicName, expected) != 0) return Fail(PEL_ERR_ASIC_VERSION);
    // Taken over only after size and name have matched, so a rejected module leaves the earlier
    // values in place.
    interfaceKind = identity.interfaceKind;
    identityValue = identity.value;
    return PEL_OK;
}

// Polls without sleeping and asks at least once, so a lamp that is already warm passes at once.
// Returns 1 after more than 15000 ms.
uint8_t ScanController::WaitLampReady() {
    const DWORD start = CalTick();
    for (;;) {
        if (module->IsLampReady()) return 0;
        // Unsigned subtraction gives the right span across a wrap of the tick counter: from
        // 0xFFFFFF00 to 0x00000100 is 512 ms.
        if (CalTick() - start > kLampReadyMs) return 1;
    }
}

// ---- scanner record ----

uint8_t ScanController::ReadScannerRecord() {
    // Clears out the previous record, so a failed read cannot leave old contents that look
    // current.
    memset(systemRecord, 0xFF, sizeof systemRecord);
    if (!module->ReadSystemBlock(systemRecord)) return 1;
    return recordcodec::ChecksumMatches(systemRecord) ? 0 : 1;
}

uint8_t ScanController::SaveScannerRecord() {
    // The checksum must follow the last edit of the record; a byte changed after this would make
    // the next read reject the block.
    recordcodec::StoreChecksum(systemRecord);
    motorSelector = kCarriage;
    // The block is written only once the carriage motor has stopped; otherwise nothing is written
    // and 1 is returned.
    if (WaitMotorStop() != 0) {
        Warn(PEL_WARN_ASIC_CORRUPTED);
        return 1;
    }
    return module->WriteSystemBlock(systemRecord) ? 0 : 1;
}

// Uses the stored record if checksum and tag both fit, else builds a new one from the present
// geometry, saves it and reads it back. Either way the counters and flags then come from the
// record.
uint8_t ScanController::LoadScannerRecord() {
    const bool intact = ReadScannerRecord() == 0;
    if (intact && recordcodec::TagMatches(systemRecord)) {
        recordValid = 1;
    } else {
        SYSTEMTIME now = {};
        GetLocalTime(&now);
        recordcodec::Geometry g = {stripOffset, filmStripOffset, stripLength, lightBoxPosition};
        uint8_t warm = 0;
        NvramBytes(112, 1, &warm, false);
        // Anything but 1 counts as off, so a byte of 0xFF becomes 0, and the cleaned value is
        // written back to the same address.
        if (warm != 1) warm = 0;
        NvramBytes(112, 1, &warm, true);
        recordcodec::Rebuild(systemRecord, recordcodec::CreationText(now.wMonth, now.wDay, now.wYear, now.wHour,
                                                                     now.wMinute, now.wSecond)
                                               .c_str(),
                             g, warm);
        SaveScannerRecord();
        // The read-back decides whether the rebuild worked, which covers both the write and the
        // stored bytes.
        if (ReadScannerRecord() != 0) return 1;
        // Stays 0 although the new record is good: recordValid tells that the record was found
        // intact, not that one now exists.
        recordValid = 0;
    }
    const SystemRecord& rec = Record();
    recordcodec::CopyCreationText(systemRecord, creationText);
    scanCounter = rec.scanCounter;
    instantWarmup = rec.instantWarmup;
    markFound = rec.markFound;
    boxFound = rec.boxFound;
    // With the user's own bounds in force, the values from ApplyModelGeometry stay and the
    // record's are ignored.
    if (settings.Scan_Bound_Default) {
        stripOffset = rec.stripOffset;
        filmStripOffset = rec.filmStripOffset;
        stripLength = rec.stripLength;
        lightBoxPosition = rec.lightBoxPosition;
    }
    return 0;
}

// Restores edges and calibration codes for the current light path and resolution. Edges may be
// loaded even when no codes are stored for this combination.
void ScanController::LoadCachedCalibration() {
    const SystemRecord& rec = Record();
    // The record's own flags say whether its edges are worth loading: a record without found edges
    // holds 0xFFFF there, which must not replace edges this start has just found.
    if (settings.Scan_Bound_Default && !settings.Bound_Check_Always) {
        if (rec.markFound) {
            glassEdgePixel = rec.glassEdgePixel;
            glassEdgeLine = rec.glassEdgeLine;
        }
        if (rec.boxFound) {
            filmEdgePixel = rec.filmEdgePixel;
            filmEdgeLine = rec.filmEdgeLine;
        }
    }
    const uint32_t m = setup.lightPath, r = resolutionIndex;
    // The range tests come first so that neither the array index nor the shift can leave its
    // bounds. A clear bit means nothing was stored, and the present codes stay.
    if (m >= 3 || r >= kResolutionSlotCount || !((rec.storedMask[m] >> r) & 1)) return;
    // Slots run by light path, then resolution: with 14 resolutions, m = 1 and r = 4 give slot 18,
    // whose three channel codes sit at 54 to 56.
    const uint32_t slot = m * kResolutionSlotCount + r;
    if (!settings.Fixed_Lamp_PWMCode) lumenCode = rec.lumenCode[slot];
    for (int ch = 0; ch < 3; ++ch) {
        // Clamp codes are stored per channel, not per slot, so they come from whichever
        // calibration was stored last.
        clampCodes[ch] = rec.clampCode[ch];
        offsetCodes[ch] = rec.offsetCode[slot * 3 + ch];
        gainCodes[ch] = rec.gainCode[slot * 3 + ch];
    }
}

// Counterpart of LoadCachedCalibration, with the same slot numbering. It also counts the scan, so
// it should run once per scan.
void ScanController::StoreCalibrationRecord() {
    SystemRecord& rec = Record();
    const uint32_t m = setup.lightPath, r = resolutionIndex;
    rec.calibrationResIndex = r;
    rec.calibrationMode = uint8_t(m);
    if (rec.scanCounter == 0) ReadScanCounter();
    ++scanCounter;
    rec.scanCounter = scanCounter;
    rec.markFound = markFound;
    rec.boxFound = boxFound;
    if (settings.Scan_Bound_Default) {
        rec.glassEdgePixel = glassEdgePixel;
        rec.glassEdgeLine = glassEdgeLine;
        rec.filmEdgePixel = filmEdgePixel;
        rec.filmEdgeLine = filmEdgeLine;
        rec.stripOffset = stripOffset;
        rec.filmStripOffset = filmStripOffset;
        rec.stripLength = stripLength;
        rec.lightBoxPosition = lightBoxPosition;
    }
    // Outside the table no codes are stored, but the counter, flags and edges are still saved
    // below.
    if (m < 3 && r < kResolutionSlotCount) {
        const uint32_t slot = m * kResolutionSlotCount + r;
        // Adds this resolution's bit and keeps the others: 0x0005 with r = 4 becomes 0x0015, so
        // earlier calibrations stay usable.
        rec.storedMask[m] = uint16_t(rec.storedMask[m] | (1u << r));
        rec.lumenCode[slot] = lumenCode;
        for (int ch = 0; ch < 3; ++ch) {
            rec.clampCode[ch] = clampCodes[ch];
            rec.offsetCode[slot * 3 + ch] = uint8_t(offsetCodes[ch]);
            rec.gainCode[slot * 3 + ch] = gainCodes[ch];
        }
    }
    SaveScannerRecord();
}

// ---- scan block and lines ----

uint8_t ScanController::SubmitScanBlock(uint8_t sampleBits, uint8_t layout) {
    blockSampleBits = sampleBits;
    wantedLayout = layout;
    // Depths up to 8 bits are passed as they are; a 16-bit request is sent as 0x80.
    scanBlock.depthCode = sampleBits <= 8 ? sampleBits : 0x80;
    // The layout delivered follows from the sensor class, not from the caller's wish; ReadLines
    // makes up the difference.
    scanBlock.planarLayout = sensorClass == 1 ? 1 : 0;
    uint8_t size = 0;
    if (!module->SetScanParameters(&size, &scanBlock)) return 1;
    if (size != sizeof(ScanBlock)) lastError = PEL_ERR_STRUCT_SIZE;
    return 0;
}

uint8_t ScanController::ReadLines(uint8_t endAfterRead, uint16_t pixels, uint16_t lines, uint8_t* buffer) {
    // This call reports success as 0, unlike the module's calls that return true.
    if (module->ReadScanData(lines, buffer, 0) != 0) return 1;
    // The scan is ended before conversion, which needs nothing but the lines already in the
    // buffer.
    if (endAfterRead && !module->EndScan()) return 1;
    if (scanBlock.colorMode == 0 && wantedLayout != scanBlock.planarLayout) {
        // In place through the converter's staging area (one line at a time).
        if (pixels > LineConverter::kPlanePixels) return 1;
        if (wantedLayout == 1) lineConverter.PixelToPlanar(blockSampleBits, pixels, lines, buffer);
        else lineConverter.PlanarToPixel(blockSampleBits, pixels, lines, buffer);
    }
    return 0;
}

// ---- home-sensor checks ----

uint8_t ScanController::CheckDataCache() {
    motorSelector = kCarriage;
    const int32_t fourMm = MmSteps(*this, 4.0f);
    if (!module->SetMotionMode(kCarriage, 1)) return 1;
    const bool home = module->IsAtHome(kCarriage);
    if (module->GetLastCode() != 0) return 1;
    if (home) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Declares the present place as zero again, so the second attempt moves a further 4 mm
            // instead of finding itself already at the target.
            carriagePosition = 0;
            if (MoveTo(fourMm, DefaultStepPeriod()) != 0) return 1;
            const bool still = module->IsAtHome(kCarriage);
            if (module->GetLastCode() != 0) return 1;
            if (!still) return ReturnHome(DefaultStepPeriod());
            if (attempt == 0) Warn(PEL_ERR_DATA_CACHE);
        }
        return 1;
    }
    const bool busy = module->IsMotorBusy(kCarriage);
    if (module->GetLastCode() != 0) return 1;
    if (busy) return ReturnHome(DefaultStepPeriod());
    // The true position is unknown here, so it is declared to be 4 mm out; moving to 0 then means
    // 4 mm towards home.
    carriagePosition = fourMm;
    if (MoveTo(0, DefaultStepPeriod()) != 0) return 1;
    const bool nowHome = module->IsAtHome(kCarriage);
    if (module->GetLastCode() != 0) return 1;
    if (nowHome) {
        if (MoveTo(fourMm, DefaultStepPeriod()) != 0) return 1;
    } else {
        Warn(PEL_ERR_NOT_AT_HOME);
    }
    return ReturnHome(DefaultStepPeriod());
}

// Expects the carriage at home, since it takes the present place as zero. It goes out to 8 mm,
// back to 4 mm, and the sensor must be clear there; a sensor still reporting home gives
// PEL_ERR_DATA_CACHE, a failed move 1.
uint8_t ScanController::CheckCarriageHome() {
    motorSelector = kCarriage;
    carriagePosition = 0;
    if (MoveTo(MmSteps(*this, 8.0f), DefaultStepPeriod()) != 0 ||
        MoveTo(MmSteps(*this, 4.0f), DefaultStepPeriod()) != 0)
        return 1;
    if (module->IsAtHome(kCarriage)) return PEL_ERR_DATA_CACHE;
    ReturnHome(DefaultStepPeriod());
    return 0;
}
