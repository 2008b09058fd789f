// Lamp switching, light check, stability and warm-up, lumen searches, the reference-mark and
// light-box searches and the transparency-kit check.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "AfeCalibration.h"
#include "CalibrationTables.h"
#include "ConsoleText.h"
#include "LampWarmUp.h"
#include "MessageCenter.h"
#include "ModelTables.h"
#include "MotorMath.h"
#include "ReferenceMark.h"
#include "ScanController.h"

namespace {
constexpr DWORD kPwmSettleMs = 30;
constexpr DWORD kLightDeadlineMs = 20000;
constexpr DWORD kSampleSpacingMs = 250;
const float kNoTimes[3] = {0, 0, 0};

// Adds a half and truncates, which rounds correctly for values from zero up: 11.81 gives 12 and
// 2.5 gives 3.
int RoundPos(double x) { return int(x + 0.5); }
float Seconds(DWORD ticks) { return ticks * 0.001f; }
// Luminance is stored in hundredths, so 200.5 becomes 20050; CheckLampStability divides by 100
// when it reads the value back. The clamp comes before the cast because converting an out-of-range
// double to uint16_t is undefined.
uint16_t Luminance100(double L) {
    const double v = L * 100;
    return uint16_t(v < 0 ? 0 : v > 65535 ? 65535 : v);
}
}  // namespace

uint8_t ScanController::LampOfSource() { return setup.transparency ? 1 : 0; }

// A fixed code from the settings wins over both tables. Without one, the accessory row supplies
// the code for transparencies and the model's calibration row for everything else.
uint8_t ScanController::LumenDefault() {
    if (settings.Fixed_Lamp_PWMCode) return settings.Lamp_PWM_Code_Setting;
    return setup.transparency ? kAccessoryDefaults[0].lumenCode : caltab::CalibrationRowOf(modelIndex).lumenByte;
}

// Restores the lamp after a measurement taken in the dark: on, full PWM for a moment, then back to
// the working lumenCode. Like the other bool methods here it returns true on failure.
bool ScanController::RelightLamp() {
    if (!module->SetLamp(LampOfSource(), 1) || !module->SetLampPwm(255)) return true;
    CalWait(kPwmSettleMs);
    if (!module->SetLampPwm(lumenCode)) return true;
    if (lumenCode) CalWait(kPwmSettleMs);
    return false;
}

// Selects the lamp for the current source, cycles it off and on, and drives it at full PWM before
// the working code. Returns true as soon as a module call fails, so lampWasOn and the two verdict
// flags change only when the whole sequence has succeeded.
bool ScanController::SwitchLampOn() {
    const uint8_t lamp = LampOfSource();
    bool wasOn = module->GetLampState(lamp) != 0;
    // The state read above counts only if the last code is zero. One particular code is tolerated
    // and handled as a lamp that was off; any other ends the switch-on.
    if (module->GetLastCode()) {
        // The lamp is not the selected one (or its state cannot be read): select it and count it
        // as off, so that the transparency lamp is lit too.
        if (module->GetLastCode() != kAsicCodeLampState || !module->SetLamp(lamp, 1)) return true;
        wasOn = false;
    }
    if (!wasOn && !module->SetLamp(lamp, 0)) return true;
    if (!module->SetLamp(lamp, 0) || !module->SetLamp(lamp, 1)) return true;
    if (!module->SetLampPwm(255)) return true;
    CalWait(kPwmSettleMs);
    if (!module->SetLampPwm(lumenCode)) return true;
    if (lumenCode) CalWait(kPwmSettleMs);
    lumenCode = LumenDefault();
    lampWasOn = wasOn ? 1 : 0;
    // Both flags start out as good; CheckLampStability replaces them with measured verdicts.
    lampStable = 1;
    lampSteady = 1;
    return false;
}

// Returns true when there is no light, and also when the measurement itself fails. Without wait a
// single look decides; with wait the looks go on until the level reaches 40 on the 8-bit scale or
// the 20 second deadline passes.
bool ScanController::CheckLightPresent(bool wait) {
    const float exposure = caltab::CalibrationRowOf(modelIndex).lampSampleExposureMs;
    const DWORD deadline = CalTick() + kLightDeadlineMs;
    bool repeat = false;
    for (;;) {
        double L = 0;
        if (MeasureLuminance(repeat, exposure, kNoTimes, &L)) return true;
        // The first look sets up the sample block, and later looks repeat it.
        repeat = true;
        if (L >= 40) return false;
        if (!wait) return true;
        // The signed difference keeps working when the tick counter wraps. With a deadline of
        // 0x00000100 and a present tick of 0xFFFFFF00 the result is -512, so the wait goes on,
        // where a plain comparison would end it at once.
        if (int32_t(CalTick() - deadline) > 0) return true;
        CalWait(kSampleSpacingMs);  // the next look after a pause, not a flood of sample passes
    }
}

// Compares a fresh reading with the stored stable level, warms the lamp if that reading calls for
// it, then compares the final level with the one stored for this light path and resolution. The
// result is an error code, while the two verdicts are left in lampStable and lampSteady.
uint8_t ScanController::CheckLampStability() {
    const DWORD start = CalTick();
    const float exposure = caltab::CalibrationRowOf(modelIndex).lampSampleExposureMs;
    const uint8_t lamp = LampOfSource();
    // Each light path owns 14 consecutive slots, one per resolution: path 2 with resolution index
    // 3 gives 31. Slots from 42 up have no record entry, so they compare against 0 and are never
    // written.
    const unsigned slot = unsigned(setup.lightPath) * 14 + resolutionIndex;
    SystemRecord& rec = Record();
    const double Ls = rec.stableLuminance[lamp] / 100.0;
    const double Lk = (slot < 42 ? rec.calibrationLuminance[slot] : 0) / 100.0;
    double L = 0;
    // Passing false sets up the sample block anew. WarmUpLampChecked only repeats the previous
    // block, so this reading has to come before any warm-up below.
    if (MeasureLuminance(false, exposure, kNoTimes, &L)) return PEL_ERR_OPEN_DEVICE;
    const double stableDelta = lamp::DeltaPercent(L, Ls);
    const bool stable = lamp::IsStable(stableDelta);
    console::Print("\n Lamp Luminance:(%6.2f); Stable Delta:(%+5.2f%%)", L, stableDelta);
    bool warm = true;
    // From 120 up, a stable lamp skips the warm-up unless test mode is on. Below 120 warm stays
    // true whatever the stable verdict says.
    if (L >= 120) {
        warm = !(stable && !testMode);
    } else if (LumenDefault() != 255 && !testMode) {
        if (!module->SetLampPwm(255)) return PEL_ERR_OPEN_DEVICE;
        CalWait(kPwmSettleMs);
        double ignored = 0;
        if (WarmUpLampChecked(true, &ignored)) return PEL_ERR_OPEN_DEVICE;
        const uint8_t code = LumenDefault();
        if (!module->SetLampPwm(code)) return PEL_ERR_OPEN_DEVICE;
        if (code) CalWait(kPwmSettleMs);
    }
    if (warm) {
        // A failed measurement ends the check as a device failure and stores nothing.
        if (WarmUpLampChecked(false, &L)) return PEL_ERR_OPEN_DEVICE;
        if (!testMode) rec.stableLuminance[lamp] = Luminance100(L);
    }
    // The stable verdict still rests on the first reading, while the steady delta below uses L as
    // it stands after any warm-up.
    lampStable = stable ? 1 : 0;
    const double steadyDelta = lamp::DeltaPercent(L, Lk);
    const bool steady = lamp::IsSteady(steadyDelta);
    lampSteady = steady ? 1 : 0;
    // The reference for this slot is replaced only when the lamp has moved away from it; a steady
    // lamp leaves the older value in place. Test mode never alters the record.
    if (!steady && !testMode && slot < 42) rec.calibrationLuminance[slot] = Luminance100(L);
    console::Print("\n Lamp Luminance:(%6.2f); Steady Delta:(%+5.2f%%)", L, steadyDelta);
    warmupProgress = 100;
    lampCheckTime = CalTick() - start;
    return L < 80 ? PEL_ERR_CARRIAGE_LOCK : PEL_OK;
}

// Folds a device failure into the value 1.0, for callers that want only a number;
// WarmUpLampChecked reports the failure separately.
double ScanController::WarmUpLamp(bool fast) {
    double L = 1.0;
    return WarmUpLampChecked(fast, &L) ? 1.0 : L;
}

// Takes a baseline, then feeds rounds of averaged samples to the judge until it says stop, or
// until the time-out in test mode. Every sample repeats the existing block, so a MeasureLuminance
// call with repeat false must have come first. The output is written only on success; true means a
// measurement failed.
bool ScanController::WarmUpLampChecked(bool fast, double* luminance) {
    const DWORD start = CalTick();
    const float exposure = caltab::CalibrationRowOf(modelIndex).lampSampleExposureMs;
    if (!testMode) console::Print("\n Warming Up Lamp...");
    lamp::WarmUpSettings s{settings.Lamp_WarmUp_Delta, settings.Lamp_WarmUp_Level, settings.Lamp_WarmUp_Timer};
    lamp::WarmUpJudge judge(fast, resolutionIndex, s);
    // Mean of k samples 250 ms apart; each sample repeats the previous lamp-sample block.
    auto sampleMean = [&](int k, double* mean) {
        double sum = 0;
        for (int i = 0; i < k; ++i) {
            const DWORD t0 = CalTick();
            double L = 0;
            if (MeasureLuminance(true, exposure, kNoTimes, &L)) return true;
            sum += L;
            // The pause counts from the start of the sample, so measuring time is part of it: a
            // pass of 100 ms is followed by 150 ms of waiting, and a pass longer than 250 ms by
            // none.
            CalWaitSince(t0, kSampleSpacingMs);
        }
        *mean = sum / k;
        return false;
    };
    double u = 0;
    // Four samples at 250 ms spacing make the baseline take at least one second, and that second
    // already counts in the elapsed time given to the judge.
    if (sampleMean(4, &u)) return true;
    judge.SetBaseline(u);
    for (int r = 0;; ++r) {
        double m = 0;
        if (sampleMean(lamp::WarmUpJudge::SamplesOf(r), &m)) return true;
        const DWORD elapsed = CalTick() - start;
        lamp::WarmUpJudge::Step st = judge.Feed(r, m, elapsed);
        warmupProgress = st.progress;
        if (testMode) {
            char t[32];
            MessageCenter::FormatElapsed(elapsed, t, sizeof t);
            console::Print("\r ===[  %s  ]===[  %6.2f(8-bit)  ]===[  %12.8f%%  ]===", t, m, st.delta);
            // Test mode watches the lamp until its time-out rather than an Esc key at a console.
            if (elapsed >= judge.timeoutMs()) {
                *luminance = m;
                return false;
            }
            continue;
        }
        console::Print("\r Warming Up Lamp...(%6.2f/%5.1f%%)", m, st.progress);
        if (st.stop) {
            console::Print("...Over!");
            *luminance = m;
            return false;
        }
    }
}

// Finds the lumen code by successive approximation on bits 7 to 2, measuring once per bit. A bit
// stays set only if no channel rises above 96% of its gain aim. With the two lowest bits left at
// zero, the search ends on a multiple of 4, at most 252, before the cap is applied.
bool ScanController::AdjustLumenCode() {
    const DWORD start = CalTick();
    console::Print("\n Adjusting Lamp Luminance...");
    const float* target = FirstTargets();
    const float exposure = ScanBaseExposure();
    float bright[3] = {};
    lumenCode = 0;
    for (int bit = 7; bit >= 2; --bit) {
        // The first trial is 128. If it is kept the next is 192, if it is dropped the next is 64.
        lumenCode |= uint8_t(1u << bit);
        if (!module->SetLampPwm(lumenCode)) return true;
        if (lumenCode) CalWait(kPwmSettleMs);
        if (MeasureBrightLevels(false, exposure, channelTimesA, bright)) return true;
        for (int c = 0; c < 3; ++c) {
            // One channel over the limit is enough to drop the bit, so the brightest channel,
            // measured against its own target, sets the code.
            if (bright[c] > afe::GainAim(target[c]) * 0.96f) {
                lumenCode &= uint8_t(~(1u << bit));
                break;
            }
        }
    }
    const uint8_t top = setup.transparency ? kAccessoryDefaults[0].lumenCode : caltab::CalibrationRowOf(modelIndex).maxLumenByte;
    if (lumenCode > top) lumenCode = top;
    // This write is needed even when the cap changes nothing: if the last trial bit was dropped,
    // the lamp is still running with that bit set.
    if (!module->SetLampPwm(lumenCode)) return true;
    if (lumenCode) CalWait(kPwmSettleMs);
    // Only test mode measures again, so its printed level belongs to the final code. Otherwise the
    // level comes from the last trial.
    if (testMode && MeasureBrightLevels(false, exposure, channelTimesA, bright)) return true;
    float level = bright[0] > bright[1] ? bright[0] : bright[1];
    if (bright[2] > level) level = bright[2];
    console::Print("Over!\n ==>> Lumen Code:(%02Xh); Level:(%4.1f); Time:(%3.1f sec)", lumenCode, level / 256,
                Seconds(CalTick() - start));
    return false;
}

// Reaches the same kind of target as AdjustLumenCode, but by proportion and in three measurements
// instead of six. Each pass scales the channel values by wanted level over measured level and runs
// the lamp at the smallest of them.
bool ScanController::DecideLumenCode() {
    const DWORD start = CalTick();
    console::Print("\n Deciding Lamp Luminance...");
    const float* target = FirstTargets();
    const float exposure = ScanBaseExposure();
    const uint8_t top = setup.transparency ? kAccessoryDefaults[0].lumenCode : caltab::CalibrationRowOf(modelIndex).maxLumenByte;
    lumenCode = 128;
    if (!module->SetLampPwm(lumenCode)) return true;
    CalWait(kPwmSettleMs);
    double v[3] = {128, 128, 128};
    float bright[3] = {};
    for (int pass = 0; pass < 3; ++pass) {
        if (MeasureBrightLevels(false, exposure, channelTimesA, bright)) return true;
        double smallest = 255;
        for (int c = 0; c < 3; ++c) {
            // With a wanted level of 40000, a measured level of 50000 and a channel value of 128
            // this gives 102.4, which is stored as 102.
            double x = afe::GainAim(target[c]) * 0.96 / bright[c] * v[c];
            // The negated test also catches what a zero brightness produces: infinity, or NaN for
            // 0 divided by 0, both become 255. With x >= 255 a NaN would slip through to the int
            // conversion.
            if (!(x < 255)) x = 255;
            v[c] = int(x + 0.5);
            if (v[c] < smallest) smallest = v[c];
        }
        lumenCode = uint8_t(smallest);
        // The cap applies only to the final code; the first two passes may run the lamp above it.
        if (pass == 2 && lumenCode > top) lumenCode = top;
        if (!module->SetLampPwm(lumenCode)) return true;
        if (lumenCode) CalWait(kPwmSettleMs);
    }
    if (testMode && MeasureBrightLevels(false, exposure, channelTimesA, bright)) return true;
    float level = bright[0] > bright[1] ? bright[0] : bright[1];
    if (bright[2] > level) level = bright[2];
    console::Print("Over!\n ==>> Lumen Code:(%02Xh); Level:(%4.1f); Time:(%3.1f sec)", lumenCode, level / 256,
                Seconds(CalTick() - start));
    return false;
}

// Scans a small strip at low resolution, finds the mark's two edges in it and turns them into
// device positions, kept both in the controller and in the record. A mark that is not found gives
// only a warning and returns 0 with the earlier positions untouched, so callers must look at
// markFound to know whether the search succeeded.
uint8_t ScanController::FindReferenceMark(bool returnFirst) {
    const DWORD start = CalTick();
    console::Print("\n Detecting Reference Mark...");
    const caltab::CalibrationRow& row = caltab::CalibrationRowOf(modelIndex);
    const ModelDefaults& model = ModelRowOf(modelIndex);
    const int opt = model.opticalResolution;
    const int fstep = settings.Motor_FStep_Resolution;
    const int d = (row.typeCode & 0xF0) ? 300 : 400;
    // Device units per image pixel: an optical resolution of 1200 gives 4 at 300 dpi and 3 at 400
    // dpi.
    const int rx = opt / d, ry = fstep / d;
    // As many pixels as dots per inch, so the strip is one inch wide at either resolution.
    const int P = d;
    // Strip height in lines: 12.7 mm at 300 dpi would give 150.
    const int n = RoundPos(model.refMark[2] * d / 25.4);
    // Image pixels per millimetre: 12 at 300 dpi and 16 at 400 dpi.
    const int k = RoundPos(d / 25.4);
    const float edgeXMm = settings.ReferMark_EdgeX_Offset != 0 ? settings.ReferMark_EdgeX_Offset : model.refMark[4];
    const float edgeYMm = settings.ReferMark_EdgeY_Offset != 0 ? settings.ReferMark_EdgeY_Offset : model.refMark[5];
    // The offsets become device units like the rest of the geometry: rounded.
    const int offX = RoundPos(opt * edgeXMm / 25.4);
    const int offY = RoundPos(fstep * edgeYMm / 25.4);
    int edgeX = 0, edgeY = 0;
    // A model without mark geometry, or a strip larger than the image buffer, skips the search;
    // the method then prints zero edges and returns 0.
    if (n > 0 && k > 0 && size_t(n) * P <= kImageBufferBytes) {
        if (returnFirst && ReturnHome(DefaultStepPeriod())) return 1;
        if (CheckLightPresent(true)) return Fail(PEL_ERR_MOTOR_HOME);
        uint8_t gains[3] = {gainCodes[0], uint8_t(afe::GainCodeFromValue(afeIndex, 3.0f)), gainCodes[2]};
        if (!module->SetAfeGain(gains)) return 1;
        bool failed = PrepareRefMarkBlock(uint16_t(row.sensor.activeStartNormal), uint16_t(P), 8, uint16_t(n)) ||
                      ReadLines(1, uint16_t(P), uint16_t(n), imageBuffer);
        if (!module->SetAfeGain(gainCodes) || failed) return 1;  // the green gain is restored in any case
        motorSelector = 1;
        WaitMotorStop();
        if (!module->MoveAtSpeed(row.returnPeriodMs)) return 1;
        carriagePosition = 0;
        const refmark::Edge h = refmark::FindHorizontalEdge(imageBuffer, P, n, k);
        // The vertical search starts from the horizontal position, so it runs only once that one
        // is known.
        const refmark::Edge v = h.found ? refmark::FindVerticalEdge(imageBuffer, P, n, h.position) : refmark::Edge{};
        if (!h.found || !v.found) {
            Warn(PEL_WARN_REFERENCE_MARK);  // defaults kept
        } else {
            edgeX = h.position;
            edgeY = v.position;
            glassEdgePixel = uint16_t(edgeX * rx + row.sensor.activeStartNormal + offX);
            glassEdgeLine = uint16_t(edgeY * ry + offY + 8);
            const double stripSteps = fstep * model.refMark[1] / 25.4;
            int offset = int(stripSteps + edgeY * ry + 8);
            // Converts millimetres to inches, rounded to hundredths: 10 mm is 0.3937 inch and
            // becomes 0.39.
            float length = int(model.refMark[3] / 25.4 * 100 + 0.5) * 0.01f;
            // A strip that would begin before position 0 loses the part in front of it. An offset
            // of -120 at 1200 steps per inch takes 0.1 inch off the length and starts at 0. A rest
            // under 0.12 inch raises an error, yet the values are still stored.
            if (offset < 0) {
                length -= float(-offset) / fstep;
                offset = 0;
                if (length < 0.12f) Fail(PEL_ERR_HOME_TOO_CLOSE);
            }
            stripOffset = int16_t(offset);
            stripLength = length;
            markFound = 1;
            // The record copy follows at once: the record may still say found from an earlier
            // search (the controller's flag is cleared on its own, e.g. by a missing transparency
            // kit), and the start's cached-calibration step would then load its older edges.
            SystemRecord& rec = Record();
            rec.glassEdgePixel = glassEdgePixel;
            rec.glassEdgeLine = glassEdgeLine;
            rec.stripOffset = stripOffset;
            rec.stripLength = stripLength;
            rec.markFound = 1;
        }
        if (diagnosticSwitch) WriteRefMarkBitmap(uint32_t(P), uint32_t(n), imageBuffer);
    }
    console::Print("Over!\n ==>> Mark Edge:(X:%04i; Y:%04i); Time:(%3.1f sec)", edgeX, edgeY, Seconds(CalTick() - start));
    return 0;
}

// Follows the same steps as FindReferenceMark, but drives to the light box first, so every line
// position found has to be counted from where that scan began. Here too a failed edge search only
// warns and returns 0, leaving boxFound and the film positions as they were.
uint8_t ScanController::FindLightBox(bool returnFirst) {
    const DWORD start = CalTick();
    console::Print("\n Detecting LightBox Position...");
    const AccessoryDefaults& acc = kAccessoryDefaults[0];
    const caltab::CalibrationRow& row = caltab::CalibrationRowOf(modelIndex);
    const int opt = ModelRowOf(modelIndex).opticalResolution;
    const int fstep = settings.Motor_FStep_Resolution;
    const int d = (row.typeCode & 0xF0) ? 300 : 400;
    const int rx = opt / d, ry = fstep / d;
    const int P = d;
    const float* box = row.lightBoxRow;  // zero for the served accessory: the defaults stay
    const int n = RoundPos(box[1] * d / 25.4);
    const int k = RoundPos(d / 25.4);
    int edgeX = 0, edgeY = 0;
    if (n > 0 && k > 0 && size_t(n) * P <= kImageBufferBytes) {
        if (returnFirst && ReturnHome(DefaultStepPeriod())) return 1;
        if (MoveTo(RoundPos(fstep * acc.lightBoxYMm / 25.4), DefaultStepPeriod())) return 1;
        if (CheckLightPresent(true)) return Fail(PEL_ERR_MOTOR_HOME);
        uint8_t gains[3] = {gainCodes[0], uint8_t(afe::GainCodeFromValue(afeIndex, 3.0f)), gainCodes[2]};
        if (!module->SetAfeGain(gains)) return 1;
        bool failed = PrepareRefMarkBlock(uint16_t(row.sensor.activeStartNormal), uint16_t(P), 8, uint16_t(n)) ||
                      ReadLines(1, uint16_t(P), uint16_t(n), imageBuffer);
        if (!module->SetAfeGain(gainCodes) || failed) return 1;
        // This must be taken before the move below, which changes carriagePosition and would shift
        // the film positions by 5 mm.
        const int32_t boxAt = carriagePosition;  // where the box scan began
        if (MoveTo(carriagePosition - motor::MmToSteps(fstep, 5), 1000.0f / row.maxScanRate)) return 1;
        const refmark::Edge h = refmark::FindHorizontalEdge(imageBuffer, P, n, k);
        const refmark::Edge v = h.found ? refmark::FindVerticalEdge(imageBuffer, P, n, h.position) : refmark::Edge{};
        if (!h.found || !v.found) {
            Warn(PEL_WARN_REFERENCE_MARK);
        } else {
            edgeX = h.position;
            edgeY = v.position;
            // MeasureLuminance places its transparency window from this position, so a new value
            // also moves where lamp light is sampled.
            lightBoxPosition = uint16_t(edgeX * rx + row.sensor.activeStartNormal);
            filmEdgePixel = uint16_t(lightBoxPosition + RoundPos(opt * box[3] / 25.4));
            filmEdgeLine = uint16_t(boxAt + edgeY * ry + RoundPos(fstep * box[4] / 25.4) + 8);
            const int offset = int(fstep * box[0] / 25.4 + boxAt + edgeY * ry + 8);
            // Clamped before the cast, since a negative offset would wrap: -5 would turn into
            // 65531.
            filmStripOffset = uint16_t(offset < 0 ? 0 : offset);
            boxFound = 1;
            SystemRecord& rec = Record();
            rec.filmEdgePixel = filmEdgePixel;
            rec.filmEdgeLine = filmEdgeLine;
            rec.filmStripOffset = filmStripOffset;
            rec.lightBoxPosition = lightBoxPosition;
            rec.boxFound = 1;
        }
        if (diagnosticSwitch) WriteRefMarkBitmap(uint32_t(P), uint32_t(n), imageBuffer);
    }
    console::Print("Over!\n ==>> Mark Edge:(X:%04i; Y:%04i); Time:(%3.1f sec)", edgeX, edgeY, Seconds(CalTick() - start));
    return 0;
}

// Returns true when no light comes through. The error is raised after the first miss, and a second
// look follows, so a kit fitted in the meantime still passes. Each look can wait for the full
// light deadline.
bool ScanController::CheckTransparencyKit() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!CheckLightPresent(true)) return false;
        if (attempt == 0) Fail(PEL_ERR_TRANSPARENCY_KIT);
    }
    return true;
}
