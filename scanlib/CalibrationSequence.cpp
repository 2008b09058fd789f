// The calibration step of a start of scan: decide what to redo, calibrate the front end, sample
// or restore the shading profiles, build and upload the shading data, and the scan timing.
#include <windows.h>

#include <cstdio>

#include "CalibrationTables.h"
#include "ModelTables.h"
#include "ScanController.h"
#include "ScanTiming.h"

namespace {
// Adds a half and truncates, which rounds correctly only for values of zero or more.
int RoundPos(double x) { return int(x + 0.5); }
}

// Collects the model row, settings and scan setup into one input, and copies the computed timing
// back into the controller. It reads profilePixels and profileYDpi, so RunCalibration has to set
// the profile geometry first.
void ScanController::ComputeScanTiming() {
    const caltab::CalibrationRow& row = caltab::CalibrationRowOf(modelIndex);
    // An index outside the 14 resolutions uses entry 0.
    const int i = resolutionIndex < 14 ? resolutionIndex : 0;
    timing::ScanTimingInput in;
    in.perChannelExposure = row.perChannelExposure;
    in.reflective = !setup.transparency;
    for (int c = 0; c < 3; ++c) {
        in.modelChannelTimes[c] = row.channelTimes[c];
        in.filmShutterGain[c] = settings.Film_Shutter_Gain[c];
    }
    in.negativeFilm = setup.transparency && setup.filmType;
    in.accessoryShutterGain = row.accessoryShutterGain;
    in.negativeExposure = row.negativeExposure[i];
    in.activeStart = ActiveStart();
    in.activeCount = row.sensor.activeCount;
    // A pixel ratio of 0 counts as 1, here and in RunCalibration.
    in.ratio = pixelRatio ? pixelRatio : 1;
    in.multiplier = row.readoutMultiplier;
    in.clockValue = row.readoutClock[factorIndex < 9 ? factorIndex : 0];
    in.openExposure = settings.Open_Exposure_Time != 0;
    in.exposureSetting = settings.ExposureTime[i];
    in.transparency = setup.transparency != 0;
    // Any nonzero film type takes the negative exposure, otherwise the positive one.
    in.filmExposure = setup.filmType ? row.negativeExposure[i] : row.positiveExposure[i];
    in.reflectiveExposure = row.reflectiveExposure[i];
    in.sensorClass = sensorClass;
    in.colour = setup.mode == 0;
    in.bytesPerScanLine = setup.bytesPerLine;
    in.bandwidth = caltab::InterfaceBandwidth(interfaceKind);
    in.fstep = settings.Motor_FStep_Resolution;
    in.yDpi = setup.yResolution;
    in.maxScanRate = row.maxScanRate;
    in.dummyLineDefault = settings.Dummy_Line_Default != 0;
    in.dummyScanCycles = settings.Dummy_Scan_Cycles;
    in.profilePixels = profilePixels;
    in.channels = setup.mode == 0 ? 3 : 1;
    in.profileYdpi = profileYDpi;
    in.maxProfileRate = row.maxProfileRate;
    const timing::ScanTiming t = timing::ComputeScanTiming(in);
    for (int c = 0; c < 3; ++c) {
        channelTimesA[c] = t.timesA[c];
        channelTimesB[c] = t.timesB[c];
    }
    scanLinePeriod = t.linePeriod;
    baseExposure = t.baseExposure;
    fastMotion = t.fastMotion ? 1 : 0;
    scanDummyLines = t.scanDummyLines;
    scanStepRate = t.scanStepRate;
    profileDummyLines = t.profileDummyLines;
    profileStepRate = t.profileStepRate;
    // RunCalibration checks this flag before it starts the profile passes.
    scanTimingValid = t.valid ? 1 : 0;
}

// Returns true when the start of scan has to stop and false when calibration is complete.
// Everything is redone unless stored results can be used.
bool ScanController::RunCalibration() {
    // Holds the start tick until the last step turns it into the elapsed time.
    calibrationTime = CalTick();
    const caltab::CalibrationRow& row = caltab::CalibrationRowOf(modelIndex);
    const unsigned kind = setup.lightPath < 3 ? setup.lightPath : 0;
    SystemRecord& rec = Record();

    // A resolution without an exposure cannot be calibrated or timed.
    if (!(ScanBaseExposure() > 0)) {
        Fail(PEL_ERR_PARAMETER);
        return true;
    }

    // What must be redone.
    bool afe = true, dark = true, white = true, upload = true;
    // One mask per light path, one bit per resolution: mask 0x08 has only index 3 stored.
    const bool stored = (rec.storedMask[kind] >> resolutionIndex) & 1;
    const bool usable = stored && lampSteady && !settings.Calibration_Always && !settings.Fixed_Lamp_PWMCode &&
                        !settings.Fixed_AFE_GainCode && !settings.Open_Exposure_Time && !testMode;
    if (usable) {
        afe = false;
        // A false result means that the cached profiles can be used, so the dark pass is skipped;
        // the white pass is skipped only with smartOption.
        if (!RestoreProfileCache()) {
            dark = false;
            if (setup.smartOption) {
                white = false;
                // With both profiles reused, the upload is needed only if the resolution or light
                // path differs from the recorded calibration.
                upload = resolutionIndex != rec.calibrationResIndex || kind != rec.calibrationMode;
            }
        }
    }

    // Profile geometry and the split of the sample area.
    const int whiteLines = settings.Profile_ScanLines ? settings.Profile_ScanLines : caltab::WhiteProfileLines(resolutionIndex);
    const int darkLines = settings.Profile_ScanLines ? settings.Profile_ScanLines : caltab::DarkProfileLines(resolutionIndex);
    // Millimetres become inches, rounded to hundredths: 12.7 mm gives 0.50.
    const float strip = setup.transparency ? int(row.accessoryStripLengthMm / 25.4 * 100 + 0.5) * 0.01f : stripLength;
    if (!(strip > 0)) {  // no calibration strip: no profile density
        Fail(PEL_ERR_INTERNAL);
        return true;
    }
    // Spreads the white lines over the strip: 60 lines on 0.5 inch give 120 dpi. The check above
    // keeps the divisor positive.
    profileYDpi = uint16_t(RoundPos(whiteLines / strip));
    const int ratio = pixelRatio ? pixelRatio : 1;
    // Clearing the lowest bit makes the count even: 5141 becomes 5140.
    profilePixels = uint16_t(((ActiveStart() + row.sensor.activeCount) / ratio) & ~1);
    profileLines[0] = uint32_t(darkLines);
    profileLines[1] = uint32_t(whiteLines);
    const size_t lineBytes = size_t(profilePixels) * 6;
    whiteSampleArea = imageBuffer;
    // The dark samples follow directly behind the white ones in the image buffer, so the size
    // check below covers both passes together.
    darkSampleArea = imageBuffer + size_t(whiteLines) * lineBytes;
    if (size_t(darkLines + whiteLines) * lineBytes > kImageBufferBytes) {
        Fail(PEL_ERR_INTERNAL);  // the passes would not fit the sample area
        return true;
    }

    if (afe && settings.Calibration_Enable && !settings.ASP_Adjust_Disable && CalibrateAfe()) return true;
    // The codes are programmed even when front-end calibration was skipped.
    if (ProgramAfeCodes()) return true;
    ComputeScanTiming();
    if (!scanTimingValid) {
        Fail(PEL_ERR_PARAMETER);
        return true;
    }

    if ((!settings.Shading_Treat_None && settings.Calibration_Enable) || testMode) {
        if (white) {
            if (SampleWhiteProfile()) return true;
            // Accounts for the travel of the white pass: 1200 steps per inch over 0.5 inch adds
            // 612.
            carriagePosition += RoundPos(settings.Motor_FStep_Resolution * strip + 12);
        }
        if (dark && SampleDarkProfile()) return true;
        // Stored once both passes are done, so that the slot never pairs a new key with an old
        // dark profile.
        if (white) StoreProfileCache();
    }

    // With more than 600 steps still to go, the carriage goes on from where it is: position 612
    // and yStart 2000 select fast forward. Otherwise a carriage that has moved is sent back and
    // its position reset to 0.
    if (carriagePosition + 600 < int32_t(yStart) && !settings.Quick_Move_Disable) {
        fastForward = 1;
    } else {
        fastForward = 0;
        if (carriagePosition > 0) {
            motorSelector = 1;
            WaitMotorStop();
            if (!module->MoveAtSpeed(row.returnPeriodMs)) return true;
            carriagePosition = 0;
        }
    }

    // The order matters: the dark profile is filtered, for sensor class 0 only, before the
    // pedestal is subtracted, and the gains are computed after both.
    CollectShadingStatistics();
    if (sensorClass == 0) FilterDarkProfile();
    SubtractDarkPedestal();
    ComputeShadingGains();
    if (testMode) VerifyShading();

    if (upload && !settings.Shading_Treat_None && !settings.Shading_Treat_Soft && !testMode) {
        motorSelector = 1;
        // A true result means that the motor did not stop as expected, so the shading data is not
        // sent.
        if (WaitMotorStop()) {
            Warn(PEL_WARN_ASIC_CORRUPTED);
            return true;
        }
        if (!module->SetShadingData(profilePixels, darkProfile, gainRows)) return true;
    }

    WriteCalibrationReport();
    // Early returns skip this, so the elapsed time is valid only after a false result.
    calibrationTime = CalTick() - calibrationTime;
    return false;
}
