// The start of a scan (lamp, carriage, front end, scan edges, calibration, tone tables, scan block),
// the smart scan that continues a previous one without calibrating, and the end of a scan.
#include <stdio.h>

#include "CalibrationTables.h"
#include "ConsoleText.h"
#include "ModelTables.h"
#include "MotorMath.h"
#include "PelcoreApi.h"
#include "ScanController.h"
#include "ScanStart.h"

namespace {
constexpr DWORD kPwmSettleMs = 30;
constexpr uint32_t kStartWaitMs = 5000;  // the end of scan's wait for the reader thread

// Carriage memory of the smart scan: the scan's end line and the module's carriage position.
uint16_t g_smartEndLine = 0;
uint16_t g_smartCarriage = 0;

inline int32_t Round(double x) { return int32_t(x + 0.5); }

// A snapshot: sensorMode and pixelRatio must already hold the values of this scan when it is
// taken.
scanstart::StartInput StartInputOf(ScanController& c) {
    scanstart::StartInput in;
    in.sensorClass = c.sensorClass;
    in.sensorIndex = c.sensorIndex;
    in.sensorMode = c.sensorMode;
    in.pixelRatio = c.pixelRatio;
    in.opticalDpi = ModelRowOf(c.modelIndex).opticalResolution;
    in.motorDpi = c.settings.Motor_FStep_Resolution;
    in.xDpi = c.setup.xResolution;
    in.colour = c.setup.mode == 0;
    return in;
}

uint8_t PixelRatioOf(ScanController& c) {
    static const uint8_t kFactors[9] = {1, 2, 3, 4, 6, 8, 12, 16, 24};
    // A nonzero timing setting replaces the table. Otherwise factorIndex 4 gives 6, and an index
    // past the table gives 1.
    if (c.settings.Scan_Timing_Speed) return c.settings.Scan_Timing_Speed;
    return kFactors[c.factorIndex < 9 ? c.factorIndex : 0];
}
}  // namespace

uint8_t ScanController::ScanSensorMode(bool withRatio) {
    const scanstart::SensorRow& s = scanstart::SensorRowOf(sensorIndex);
    // With secondRatio 4, staggerRatio 2 and pixelRatio 2, the answer is 1 without the ratio test
    // and 0 with it. StartScan asks without it while preparing the front end, and with it once the
    // ratio of the scan is known.
    const bool mode1 = sensorClass == 0 && s.secondRatio > s.staggerRatio && (!withRatio || pixelRatio >= s.secondRatio);
    return mode1 ? 1 : 0;
}

int32_t ScanController::SourceStartPixel() {
    // Transparency takes precedence if both sources are set.
    if (setup.transparency) return filmEdgePixel;
    if (setup.accessory8) return source8EdgePixel;
    return glassEdgePixel;
}

// Runs the whole start in a fixed order, since each stage uses what the one before left: lamp,
// carriage position, scan edges, calibration, gains, tone tables, and last the scan block. Some
// failures return a code through Fail, others a plain 1. The scan counts as running only once the
// block has been accepted.
uint8_t ScanController::StartScan() {
    // 1. Every start needs its own setup (on a device still open).
    if (!setUp || !opened) {
        setUp = 0;
        return Fail(PEL_ERR_STATE);
    }
    // Used up before anything can fail, so a failed start needs a new setup before the next try.
    setUp = 0;
    const ModelDefaults& model = ModelRowOf(modelIndex);
    const caltab::CalibrationRow& cal = caltab::CalibrationRowOf(modelIndex);
    const motor::MotorRow& motorRow = motor::ServedMotorRow();
    const uint16_t optical = model.opticalResolution;
    const uint16_t motorRes = settings.Motor_FStep_Resolution;
    const float period = DefaultStepPeriod();

    // 2 - 8. Reader wait, lamp and timers.
    module->SetWaitTime(kStartWaitMs);
    warmupProgress = 0;
    // Positions are counted from here on, and the feed to the scan window is later computed from
    // carriagePosition.
    carriagePosition = 0;
    slidePosition = 0;
    module->SetBulbState(2, 1);
    if (WaitLampReady() != 0) return Fail(PEL_ERR_LIGHT_WEAK);
    if (idleMode) {
        module->SetIdleMode(0);
        idleMode = 0;
    }
    if (instantWarmup) {
        module->SetInstantWarmup(0);
        instantWarmup = 0;
    }
    SwitchLampOn();
    module->SetScanTimer(scanTimeoutSeconds);

    // 9. The motor must be at rest.
    motorSelector = 1;
    if (WaitMotorStop() != 0) {
        Warn(PEL_WARN_ASIC_CORRUPTED);
        return 1;
    }
    // 10.
    if (accessory8ScanCount == 0) module->SetScanActive(1);

    // 11. Carriage check: the home-sensor checks at the first start, else a return home.
    if (scanCounter != 0 && !settings.Lock_Detect_Always && !firstStart) {
        if (!setup.smartOption) HomeForScan(false);
    } else {
        if (CheckDataCache() != 0) return Fail(PEL_WARN_ASIC_CORRUPTED);
        const uint8_t home = CheckCarriageHome();
        if (home == PEL_ERR_DATA_CACHE) return Fail(PEL_ERR_DATA_CACHE);
        if (home != 0) return 1;
        // Cleared only after both checks have passed, so a start that fails in them repeats them
        // next time.
        firstStart = 0;
    }

    // 12 - 13. The front end is prepared at the base timing.
    sensorMode = ScanSensorMode(false);
    // Each value feeds the next: the factor gives the ratio, and the ratio the resolution, for
    // example 1200 / 2 = 600. These are temporary values for PrepareAfeForScan and are replaced
    // below by those of the scan.
    factorIndex = cal.baseFactorIndex;
    pixelRatio = PixelRatioOf(*this);
    resolutionIndex = ResolutionIndex(uint16_t(optical / (pixelRatio ? pixelRatio : 1)));
    if (PrepareAfeForScan()) return 1;

    // 14 - 15. Scan edges.
    resolutionIndex = ResolutionIndex(setup.xResolution);
    if (!setup.transparency) {
        // An edge once found is kept, and the search runs again only with Bound_Check_Always. The
        // search moves the carriage, so it is sent home before the next move.
        if (settings.Scan_Bound_Default && (!markFound || settings.Bound_Check_Always)) {
            if (FindReferenceMark(false) != 0) return 1;
            if (HomeWithProfile(0, motorRow.baseRate, false, true) != 0) {
                Fail(PEL_ERR_HOME_SENSOR);
                return 1;
            }
        }
    } else if (settings.Scan_Bound_Default && (!boxFound || settings.Bound_Check_Always)) {
        FindLightBox(false);
        if (HomeWithProfile(0, 2000, true, true) != 0) {
            Fail(PEL_ERR_HOME_SENSOR);
            return 1;
        }
    }

    // 16 - 18. Calibration strip, transparency kit, carriage lock.
    motorSelector = 1;
    if (MoveTo(setup.transparency ? int32_t(filmStripOffset) : int32_t(stripOffset), period) != 0) return 1;
    if (setup.transparency && CheckTransparencyKit()) {
        // Forgetting the light box makes the next start search for it again. The carriage is sent
        // home first, and the kit error is reported whatever comes of that.
        boxFound = 0;
        HomeWithProfile(0, 0.75f * motorRow.returnRate, true, false);
        return Fail(PEL_ERR_TRANSPARENCY_KIT);
    }
    if (accessory8ScanCount == 0 && settings.Check_Light_Status) {
        const uint8_t lamp = CheckLampStability();
        if (lamp == PEL_ERR_CARRIAGE_LOCK) return Fail(PEL_ERR_CARRIAGE_LOCK);
        if (lamp != 0) return 1;  // a failed measurement is a device error, not a carriage lock
    }

    // 19 - 21. Timing of the scan's resolution, stored calibration, lamp PWM.
    factorIndex = FactorIndex(scanstart::ModelFactor(modelIndex, resolutionIndex));
    pixelRatio = PixelRatioOf(*this);
    // Must follow the new pixel ratio, which this test compares with the sensor row.
    sensorMode = ScanSensorMode(true);
    LoadCachedCalibration();
    if (!module->SetLampPwm(lumenCode)) return 1;
    // The lamp gets time to settle only if a nonzero PWM code was set.
    if (lumenCode) CalWait(kPwmSettleMs);

    // 22 - 24. Source-8 edges and the scan window's start.
    source8EdgePixel = uint16_t(Round(optical * 53 / 25.4) + glassEdgePixel);
    // The source-8 area begins 50 mm below and 53 mm beside the glass edge: at 1200 steps per
    // inch, 2362 lines after glassEdgeLine.
    source8EdgeLine = uint16_t(Round(motorRes * 50 / 25.4) + glassEdgeLine);
    const scanstart::StartInput in = StartInputOf(*this);
    xStart = scanstart::HorizontalStart(in, setup.left, uint32_t(SourceStartPixel()));
    int32_t base = glassEdgeLine;
    if (setup.transparency) base = settings.XPA_ScanBound_Zero ? glassEdgeLine : filmEdgeLine;
    else if (setup.accessory8) base = source8EdgeLine;
    // A reverse scan overrides the base of whichever source was chosen with half an inch, 600
    // lines at 1200.
    if (settings.Scan_Motor_Reverse) base = Round(motorRes / 2.0);
    yStart = scanstart::VerticalStart(in, setup.top, base);

    // 25. Sensor corrections and the dark levels at the scan's exposure.
    if (sensorMode == 0) {
        const scanstart::SensorRow& s = scanstart::SensorRowOf(sensorIndex);
        // The sum is done in signed numbers because a correction may be negative.
        xStart = uint32_t(int32_t(xStart) + s.xCorrection);
        yStart = uint32_t(int32_t(yStart) + s.yCorrection);
        // Taken before the calibration and at the scan's own exposure; sensor mode 1 skips both
        // this and the corrections.
        if (MeasureDarkLevels(false, ScanBaseExposure(), channelTimesA, darkLevels)) return 1;
    }

    // 26 - 28. Calibration, its record, the scan's gains.
    if (RunCalibration()) return 1;
    StoreCalibrationRecord();
    // Calibration leaves gains as values, and the front end takes codes. The calibration record is
    // stored before gainCodes is overwritten here.
    for (int ch = 0; ch < 3; ++ch) gainCodes[ch] = uint8_t(GainCodeFromValue(scanGainValues[ch]));
    if (!module->SetAfeGain(gainCodes)) return 1;

    // 29 - 30. Tone tables.
    if (!setup.toneTablesGiven) BuildToneTables();
    // Tables supplied by the caller are inverted as well, and it has to happen before they are
    // sent to the module.
    if (setup.transparency && setup.filmType && settings.Film_Output_Invert) InvertToneTables();
    if (!settings.Gamma_Correct_None && !settings.Gamma_Correct_Soft && !module->SetGammaTables(toneTables)) return 1;
    if (diagnosticSwitch) WriteToneMapFile();

    // 31 - 35. Carriage to the window.
    if (!fastForward) {
        if (HomeWithProfile(0, 2000, true, true) != 0) {
            Fail(PEL_ERR_HOME_SENSOR);
            return 1;
        }
        motorSelector = 1;
        if (setup.transparency && !settings.Scan_Slide_ShutOff && MoveTo(filmStripOffset, period) != 0) return 1;
    }
    motorSelector = 1;
    if (settings.Scan_Motor_Reverse) {
        // A reverse scan starts from the far end. The length is rounded to hundredths of an inch:
        // 297 mm becomes 11.69 inches, or 14028 lines at 1200, to which half an inch and the glass
        // edge are added.
        const float inches = float(Round(settings.Scan_Window_Full_Lenth / 25.4 * 100)) * 0.01f;
        if (MoveTo(Round(inches * motorRes) + Round(motorRes / 2.0) + glassEdgeLine, period) != 0) return 1;
    }
    if (setup.accessory4 && MoveTo(Round(motorRes * 10 / 25.4), period) != 0) return 1;
    if (settings.Scan_Light_TurnOff && !module->SetLamp(LampOfSource(), 0)) return 1;
    // With the motor off during the scan, the carriage has to be brought to the start line
    // beforehand.
    if (settings.Scan_Motor_ShutOff && MoveTo(int32_t(yStart), period) != 0) return 1;

    // 36 - 38. The remaining feed from where the carriage stands, and the scan block.
    const int32_t feed = int32_t(yStart) - carriagePosition;
    yStart = feed < 0 ? 0u : uint32_t(feed);
    setup.remainingLines = setup.linesToReport;
    if (PrepareScanBlock() != 0) return 1;
    // The position is moved to the end of the scan in advance; EndScan takes back the part that
    // was not scanned.
    carriagePosition += int32_t(yStart) + setup.height;
    slidePosition += int32_t(yStart) + setup.height;
    getImageCalls = 0;
    scanning = 1;
    return Succeed();
}

// Ends a finished scan as well as an aborted one, and returns 1 if none is running. It switches
// the lamp over, corrects the positions, brings the carriage back where the device does not, and
// resets what belongs to this scan only.
uint8_t ScanController::EndScan() {
    if (!scanning) return 1;
    scanning = 0;
    // Read now because remainingLines is cleared further down; a fully delivered smart scan may
    // leave the carriage where it is.
    const bool allDelivered = setup.remainingLines == 0;
    if (!module->EndScan()) return 1;
    if (!module->SetLampTimer(settings.Lamp_AutoOff_Time)) return 1;
    const uint8_t lamp = LampOfSource();
    if (settings.Lamp_AutoOff_Quick) {
        if (!module->SetLamp(lamp, 0)) return 1;
    } else {
        // The lamp goes to full PWM first and only then to its idle level, with time to settle
        // after each step.
        if (!module->SetLamp(lamp, 1) || !module->SetLampPwm(255)) return 1;
        CalWait(kPwmSettleMs);
        const uint8_t idle = LumenDefault();
        if (!module->SetLampPwm(idle)) return 1;
        if (idle) CalWait(kPwmSettleMs);
    }
    const DWORD now = CalTick();
    // What remains after lamp and calibration: an end at 60000, setup at 10000, lamp 8000 and
    // calibration 12000 give 30000 ms.
    scanTime = now - lastSetupTime - lampCheckTime - calibrationTime;

    // Positions less the lines not scanned.
    const uint16_t motorRes = settings.Motor_FStep_Resolution;
    // Lines are converted to motor steps: 300 lines left at 300 dpi with 1200 steps per inch are
    // 1200 steps. A zero resolution counts as nothing left.
    const int32_t unscanned =
        setup.yResolution ? Round(double(setup.remainingLines) * motorRes / setup.yResolution) : 0;
    // StartScan added the full height in advance, so a forward scan subtracts the rest; a reverse
    // one had it subtracted by Pel_SmartScan and gets it added back.
    const int32_t sign = settings.Scan_Motor_Reverse ? 1 : -1;
    carriagePosition += sign * unscanned;
    slidePosition += sign * unscanned;

    if (settings.Scan_Motor_Reverse || (!settings.Auto_GoHome_Enable && !(smartScan && allDelivered))) {
        const int32_t margin = Round(motorRes * 5 / 25.4);
        // The margin is 5 mm, 236 steps at 1200. It is taken off only when the position is larger,
        // so the unsigned casts below see no negative value from it.
        if (carriagePosition > margin) carriagePosition -= margin;
        if (slidePosition > margin) slidePosition -= margin;
        const uint8_t keepPosition = 0;  // the model row's keep-position value
        // keepPosition is fixed at 0, so Safe_GoHome_Enable alone decides: without it both
        // positions become 0 and the margin has no effect.
        if (keepPosition == 0 && !settings.Safe_GoHome_Enable) carriagePosition = slidePosition = 0;
        const float returnRate = motor::ServedMotorRow().returnRate;
        const bool lightBox = setup.transparency && kAccessoryDefaults[0].slideResolution != 0;
        // The light box returns by the slide position and at three quarters of the normal rate.
        if (lightBox) ReturnCarriage(uint16_t(slidePosition), 0.75f * returnRate, true);
        else ReturnCarriage(uint16_t(carriagePosition), returnRate, false);
    }

    if (!setup.accessory8) {
        WriteScanCounter();
        if (!instantWarmup && Record().instantWarmup == 1) {
            module->SetInstantWarmup(1);
            instantWarmup = 1;
        }
    } else {
        // Once this count is above zero, StartScan skips both SetScanActive and the lamp stability
        // check.
        ++accessory8ScanCount;
        uint8_t first = 0, second = 0;
        if (module->QueryScanStatus(&first, &second)) statusQueryFlag = 1;
    }

    setup.remainingLines = 0;
    // Cleared only now, because the position and return steps above depend on both flags; the next
    // ordinary scan must run forward.
    settings.Scan_Motor_Reverse = 0;
    smartScan = 0;
    module->SetBulbState(2, 0);

    endOfScanTime = CalTick();
    lastScanEndTime = endOfScanTime ? endOfScanTime : 1;
    totalTime = CalTick() - intervalStart;
    if (settings.Show_Progress_Time) ShowTimingReport();
    // Zero marks the interval as finished, so the next setup or property call starts a new one.
    // The total has to be taken before this.
    intervalStart = 0;
    return 0;
}

void ScanController::ShowTimingReport() {
    char text[512];
    snprintf(text, sizeof text,
             "Lamp Warming-Up Time = %7.2f Seconds                     \n"
             "Smart Calibration Time = %7.2f Seconds                     \n"
             "Scan Procession Time = %7.2f Seconds                     \n"
             "Total Acquisition Time = %7.2f Seconds",
             lampCheckTime * 0.001, calibrationTime * 0.001, scanTime * 0.001, totalTime * 0.001);
    messages.ShowDebugMessage("Pelcore", text);
}

extern "C" {

uint8_t PELAPI Pel_StartScan(void) {
    ScanController* c = g_controller;
    if (!c) return PEL_ERR_INTERNAL;
    const uint8_t r = c->StartScan();
    console::Flush();  // the start's report, whatever its end
    return r;
}

// Completion and cancellation use the same path; EndScan works out from the remaining lines how
// far the scan got.
uint8_t PELAPI Pel_AbortScan(void) {
    ScanController* c = g_controller;
    if (!c) return 1;
    const uint8_t r = c->EndScan();
    console::Flush();
    return r;
}

// The record's smartScan field chooses the way: nonzero runs a full start and remembers where it
// ends, zero scans backwards from there using the calibration already in place.
uint8_t PELAPI Pel_SmartScan(uint8_t size, ScanSetup* record) {
    ScanController* c = g_controller;
    if (!c) return PEL_ERR_INTERNAL;
    // A smart scan that does not start leaves no smart state behind for later scans.
    auto failed = [c](uint8_t code) {
        c->smartScan = 0;
        c->settings.Scan_Motor_Reverse = 0;
        return code;
    };
    c->smartScan = 1;
    // This also rejects a null record, so the record can be read below without another test.
    if (const uint8_t r = Pel_SetupScan(size, record)) return failed(r);
    struct FlushAtEnd {
        // The destructor flushes the console on each return after this point, the failing ones
        // included.
        ~FlushAtEnd() { console::Flush(); }
    } flushAtEnd;

    if (record->smartScan) {
        if (const uint8_t r = Pel_StartScan()) return failed(r);
        // Remembered only after a successful start, so a failed one leaves the earlier values in
        // place.
        g_smartEndLine = uint16_t(c->setup.bottom);
        g_smartCarriage = c->module->GetCarriagePosition();
        return c->Succeed();
    }

    // Continuation from the remembered carriage, without calibrating.
    c->setUp = 0;
    c->settings.Scan_Motor_Reverse = 1;
    if (!c->module->SetLampTimer(0)) return failed(1);
    const scanstart::StartInput in = StartInputOf(*c);
    c->xStart = scanstart::HorizontalStart(in, c->setup.left, uint32_t(c->SourceStartPixel()));
    // If the new area ends on the remembered line, the base is simply the carriage position. With
    // carriage 5000, new end 2500 and remembered end 3000 it is 5500. The sum is signed because
    // the first difference can be negative.
    const int32_t base = (int32_t(g_smartCarriage) - int32_t(c->setup.bottom)) + g_smartEndLine;
    // The top is passed as 0 because the base already contains the whole offset.
    c->yStart = scanstart::VerticalStart(in, 0, base);
    // PrepareScanBlock copies the line period and channel times, so the timing for the new setup
    // has to be computed before it.
    c->ComputeScanTiming();
    c->setup.remainingLines = c->setup.linesToReport;
    // A continuation that cannot be timed or programmed fails instead of reporting a running scan.
    if (!c->scanTimingValid || c->PrepareScanBlock() != 0) return failed(1);
    // The carriage travels backwards here, so the height is subtracted, where StartScan adds it.
    c->carriagePosition -= c->setup.height;
    c->slidePosition -= c->setup.height;
    c->scanning = 1;
    c->getImageCalls = 0;
    return c->Succeed();
}

}  // extern "C"
