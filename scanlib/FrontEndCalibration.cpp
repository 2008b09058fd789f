// Analogue front-end calibration: the quick preparation at every start and the full
// calibration with the clamp, offset and gain searches.
#include <windows.h>

#include <cstdio>

#include "AfeCalibration.h"
#include "CalibrationTables.h"
#include "ConsoleText.h"
#include "ScanController.h"

namespace {
// The searches' view of the chip: programming through the module, levels through the
// measurements at the scan's base exposure.
class ControllerAfeIo : public afe::AfeDeviceIo {
public:
    // Keeps a reference to the controller and the bare times pointer, so both must outlive the
    // object. RunSearch meets this by creating it on the stack for a single search.
    ControllerAfeIo(ScanController& c, float exposure, const float* times) : c_(c), exposure_(exposure), times_(times) {}
    // The module's setters return non-zero on success, so true means success in these three
    // overrides.
    bool SetClamp(const uint8_t codes[3]) override { return c_.module->SetAfeClamp(codes) != 0; }
    bool SetOffsets(const uint16_t codes[3]) override { return c_.module->SetAfeOffset(codes) != 0; }
    bool SetGains(const uint8_t codes[3]) override { return c_.module->SetAfeGain(codes) != 0; }
    // The measurement result passes through unchanged, and there true means failure, the opposite
    // of the setters above.
    bool MeasureDark(bool repeat, float levels[3]) override {
        return c_.MeasureDarkLevels(repeat, exposure_, times_, levels);
    }
    bool MeasureBright(float levels[3]) override { return c_.MeasureBrightLevels(false, exposure_, times_, levels); }
    uint32_t TickMs() override { return c_.CalTick(); }
    void RecordWarning(int code) override { c_.Warn(uint8_t(code)); }

private:
    ScanController& c_;
    float exposure_;
    const float* times_;
};

// Runs one search on a copy of the controller's codes and stores them back.
template <class Search>
bool RunSearch(ScanController& c, Search search) {
    afe::AfeCodes codes{};
    for (int i = 0; i < 3; ++i) {
        codes.clamp[i] = c.clampCodes[i];
        codes.offset[i] = c.offsetCodes[i];
        codes.gain[i] = c.gainCodes[i];
    }
    codes.sign = c.offsetSign;
    // The io object and the codes are locals that the search uses while it runs, so they are
    // declared ahead of it and live until its results have been copied back.
    ControllerAfeIo io(c, c.ScanBaseExposure(), c.channelTimesA);
    afe::AfeSearch s(io, c.afeIndex, codes);
    const bool failed = search(s);
    // The codes are stored back even when the search failed, so the controller keeps the last
    // codes the search arrived at. The gain values are recomputed with them to stay in step.
    for (int i = 0; i < 3; ++i) {
        c.clampCodes[i] = codes.clamp[i];
        c.offsetCodes[i] = codes.offset[i];
        c.gainCodes[i] = codes.gain[i];
        c.gainValues[i] = c.GainValueFromCode(codes.gain[i]);
    }
    c.offsetSign = codes.sign;
    return failed;
}
}  // namespace

float ScanController::GainValueFromCode(uint16_t code) { return afe::GainValueFromCode(afeIndex, code); }
uint16_t ScanController::GainCodeFromValue(float gain) { return afe::GainCodeFromValue(afeIndex, gain); }

float ScanController::ScanBaseExposure() { return BaseExposureAt(resolutionIndex); }

// The user's exposure table comes first, then the film tables, then the reflective one. An index
// outside 0 to 13 uses entry 0, so -1 and 14 both read the first exposure.
float ScanController::BaseExposureAt(int index) {
    const caltab::CalibrationRow& row = caltab::CalibrationRowOf(modelIndex);
    const int i = index >= 0 && index < 14 ? index : 0;
    if (settings.Open_Exposure_Time) return settings.ExposureTime[i];
    if (setup.transparency) return setup.filmType ? row.negativeExposure[i] : row.positiveExposure[i];
    return row.reflectiveExposure[i];
}

const float* ScanController::FirstTargets() {
    const caltab::CalibrationRow& row = caltab::CalibrationRowOf(modelIndex);
    return setup.transparency ? row.accessoryTargets : row.targets1;
}

// Levels are on the 16-bit scale, where one 8-bit step is 256. A pedestal of 4 therefore gives a
// target of 1024, and one of zero or less gives 0. The first pedestal entry serves all three
// channels.
float ScanController::AfeDarkTarget() {
    if (setup.negativeFilm && pedestalEnabled) {
        const int16_t p = caltab::CalibrationRowOf(modelIndex).negativePedestal[0];
        return p > 0 ? p * 256.0f : 0.0f;
    }
    return 256.0f;
}

// Returns true on failure, like the calibration steps below. The first refused setting stops the
// chain, so later ones are then not sent.
bool ScanController::ProgramAfeCodes() {
    return !module->SetAfeClamp(clampCodes) || !module->SetAfeOffset(offsetCodes) || !module->SetAfeGain(gainCodes);
}

bool ScanController::DecideOffsetSign() {
    return RunSearch(*this, [](afe::AfeSearch& s) { return s.DecideOffsetSign(); });
}
bool ScanController::AdjustClampLevel() {
    return RunSearch(*this, [](afe::AfeSearch& s) { return s.AdjustClampLevel(); });
}
bool ScanController::AdjustDarkOffset() {
    // The target is computed before the search starts and captured by value, so it stays fixed
    // throughout the search.
    const float t = AfeDarkTarget();
    return RunSearch(*this, [t](afe::AfeSearch& s) { return s.AdjustDarkOffset(t); });
}
bool ScanController::DecideDarkOffset() {
    const float t = AfeDarkTarget();
    return RunSearch(*this, [t](afe::AfeSearch& s) { return s.DecideDarkOffset(t); });
}
bool ScanController::AdjustAnalogGain() {
    const float* t = FirstTargets();
    return RunSearch(*this, [t](afe::AfeSearch& s) { return s.AdjustAnalogGain(t); });
}
bool ScanController::DecideAnalogGain() {
    const float* t = FirstTargets();
    return RunSearch(*this, [t](afe::AfeSearch& s) { return s.DecideAnalogGain(t); });
}

bool ScanController::PrepareAfeForScan() {
    const caltab::CalibrationRow& row = caltab::CalibrationRowOf(modelIndex);
    SystemRecord& rec = Record();
    for (int c = 0; c < 3; ++c) {
        clampCodes[c] = row.clampCode;
        gainCodes[c] = row.gainCode;
        // Offsets come from the stored record, which lets a quick start skip the offset search
        // when an earlier one has succeeded.
        offsetCodes[c] = rec.darkOffsetDecided[c];
        gainValues[c] = GainValueFromCode(gainCodes[c]);
    }
    if (ProgramAfeCodes()) return true;
    offsetSign = row.offsetSign;
    // A sign of 0 in the table means it has to be measured. The outcome is not treated as fatal,
    // so preparation goes on with the sign the search left.
    if (offsetSign == 0) DecideOffsetSign();
    // 0xFF in the first channel marks a record without decided offsets; any other value ends the
    // preparation here.
    if (rec.darkOffsetDecided[0] != 0xFF) return false;
    const uint8_t pedestal = pedestalEnabled;
    // With the pedestal off, AfeDarkTarget gives 256 even for negative film, so the stored offsets
    // do not depend on the film type of the scan that happened to trigger the search.
    pedestalEnabled = 0;
    const bool failed = DecideDarkOffset();
    pedestalEnabled = pedestal;  // restored on every path
    if (failed) return true;
    // The record is written only after a successful search; a failed one leaves the 0xFF marker in
    // place.
    for (int c = 0; c < 3; ++c) rec.darkOffsetDecided[c] = uint8_t(offsetCodes[c]);
    return false;
}

bool ScanController::CalibrateAfe() {
    const caltab::CalibrationRow& row = caltab::CalibrationRowOf(modelIndex);
    const afe::AfeTypeRow& type = afe::AfeType(afeIndex);
    for (int c = 0; c < 3; ++c) {
        channelTimesA[c] = (row.perChannelExposure && !setup.transparency) ? row.channelTimes[c] : 0.0f;
        clampCodes[c] = row.clampCode;
        // The searches start from the middle of the offset range: 8 bits give 128 and 9 bits give
        // 256.
        offsetCodes[c] = uint16_t(1u << (type.offsetBits - 1));
        gainCodes[c] = settings.Fixed_AFE_GainCode ? settings.AFE_Gain_Code_Setting[c] : row.gainCode;
        gainValues[c] = GainValueFromCode(gainCodes[c]);
    }
    if (ProgramAfeCodes()) return true;
    // The clamp comes first because it sets the level on which the later offset and gain searches
    // build. Its result is not checked, so a failed clamp search does not end the calibration.
    if (!settings.Fixed_AFE_Clamping && sensorClass == 1) AdjustClampLevel();
    // The quick setting selects the Decide variant of each search and otherwise the Adjust variant
    // is used; a failed offset search ends the calibration with true.
    if (settings.ASP_Finetune_Quick ? DecideDarkOffset() : AdjustDarkOffset()) return true;
    // The lamp is set before the gain, because the gain search measures bright levels that depend
    // on the light. A default of 255 skips this step.
    if (!settings.Fixed_Lamp_PWMCode && LumenDefault() != 255) {
        if (settings.ASP_Finetune_Quick) DecideLumenCode(); else AdjustLumenCode();
    }
    if (!settings.Fixed_AFE_GainCode) {
        if (settings.ASP_Finetune_Quick) {
            // The offset is searched again after the gain, since a new gain also changes the
            // amplified dark level. The second search runs only when the first succeeded.
            if (DecideAnalogGain() || DecideDarkOffset()) return true;
        } else {
            if (AdjustAnalogGain() || AdjustDarkOffset()) return true;
        }
    }
    if (testMode) {
        float dark[3], bright[3];
        const float e = ScanBaseExposure();
        // A failed measurement fails the whole calibration here, although the codes have already
        // been found by this point.
        if (MeasureDarkLevels(false, e, channelTimesA, dark) || MeasureBrightLevels(false, e, channelTimesA, bright))
            return true;
        console::Print("\n ==>> Minimum Dark   Level: (R:%5.f; G:%5.f; B:%5.f)", dark[0], dark[1], dark[2]);
        console::Print("\n ==>> Maximum Bright Level: (R:%5.f; G:%5.f; B:%5.f)", bright[0], bright[1], bright[2]);
    }
    return false;
}
