// Scan blocks of every pass, the dark and white profile passes, the shading rows built from them
// and the in-memory profile cache.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "CalibrationTables.h"
#include "ConsoleText.h"
#include "ModelTables.h"
#include "ScanController.h"
#include "ShadingProfiles.h"

namespace {
// The upper half of the flags survives from one block to the next, while each full Prepare method
// rebuilds the lower half. Flags of 0x00010005 enter the next block as 0x00010000.
constexpr uint32_t kKeptFlags = 0xFFFF0000u;

int RoundPos(double x) { return int(x + 0.5); }
float Seconds(DWORD ticks) { return ticks * 0.001f; }

// Stamp text of the record as a bounded, terminated key.
void CopyKey(char* dst, const char* src) {
    // At most 19 characters are taken and the rest of the 20 bytes is zeroed, so the key is
    // terminated even when the source is longer. Texts that differ only after the 19th character
    // therefore give equal keys.
    size_t n = 0;
    while (n < 19 && src[n]) ++n;
    std::memcpy(dst, src, n);
    std::memset(dst + n, 0, 20 - n);
}
// Two empty keys compare equal, which is why RestoreProfileCache rejects an empty key before it
// comes here.
bool SameKey(const char* a, const char* b) { return std::strncmp(a, b, 20) == 0; }
}  // namespace

void ScanController::FillMotionRecords(float rate) {
    const int count = BuildSpeedTable(2, FullTravel(), rate, true);
    MotionProfile p = {};
    p.motorSelector = 1;
    p.stepMode = 2;
    p.speedTable = speedTable;
    // The count can be negative, and the field is unsigned: -1 would be stored as 65535 entries,
    // so it becomes 0.
    p.entries = uint16_t(count < 0 ? 0 : count);
    p.topRate = rate;
    scanBlock.motion1 = p;
    scanBlock.motion2 = p;
}

// Turns the current setup, timing and start position into the block of the real scan; zero means
// it was accepted. It computes no timing and does not fill the motion records, so the caller must
// have xStart, yStart and the line times ready. By then yStart is the feed still to go in
// StartScan, no longer a position on the bed.
uint8_t ScanController::PrepareScanBlock() {
    ScanBlock& b = scanBlock;
    b.startPixel = uint16_t(xStart);
    b.pixels = setup.pixelsPerLine;
    b.startLine = yStart;
    b.lines = setup.linesToScan;
    b.xDpi = setup.xResolution;
    b.yDpi = setup.yResolution;
    b.colorMode = setup.mode;
    b.monoChannel = uint8_t(settings.Mono_Scan_Channel);
    b.lineTime = scanLinePeriod;
    for (int c = 0; c < 3; ++c) {
        b.channelTimesA[c] = channelTimesA[c];
        b.channelTimesB[c] = channelTimesB[c];
    }
    b.pixelRatio = pixelRatio;
    b.dummyLines = settings.Dummy_Line_Default ? scanDummyLines : settings.Dummy_Scan_Cycles;
    uint32_t f = (b.flags & kKeptFlags) | SBF_SCAN_OR_MARK | SBF_PASS | SBF_REAL_SCAN | SBF_READER_THREAD;
    if (settings.Scan_Motor_ShutOff) f |= SBF_MOTOR_OFF;
    // The flag is left out for a reverse scan, where EndScan brings the carriage back, and for a
    // smart scan without smartOption, which must leave the carriage where it stops.
    if (settings.Auto_GoHome_Enable && !settings.Scan_Motor_Reverse && !(smartScan && !setup.smartOption))
        f |= SBF_AUTO_HOME;
    if (fastMotion && settings.Motor_Rover_Enable) f |= SBF_FAST_MOTION;
    if (!testMode) f |= SBF_NO_RAW_DUMP;
    if (settings.Motor_Curve_Enable) f |= SBF_ACCEL_CURVE;
    if (settings.Scan_Motor_Reverse) f |= SBF_MOTOR_REVERSE;
    if (setup.transparency && kAccessoryDefaults[0].slideResolution && !settings.Scan_Slide_ShutOff)
        f |= SBF_SLIDE_MOTOR;
    if (setup.accessory4) f |= SBF_ACCESSORY4;
    // Both shading bits go together, and only if shading is neither switched off nor done in
    // software.
    if (!settings.Shading_Treat_None && !settings.Shading_Treat_Soft) f |= SBF_HW_SHADING_12 | SBF_HW_SHADING_13;
    // StartScan loads the tone tables into the module under this same condition; the two must stay
    // in step, or the block would ask for tables that were not sent.
    if (!settings.Gamma_Correct_None && !settings.Gamma_Correct_Soft) f |= SBF_HW_GAMMA;
    b.flags = f;
    return SubmitScanBlock(setup.bitCode, setup.planar);
}

bool ScanController::PrepareProfileBlock(bool white, uint32_t lines) {
    ScanBlock& b = scanBlock;
    // The ratio is a divisor, so an unset 0 counts as 1. An optical resolution of 1200 with ratio
    // 2 samples at 600.
    const int ratio = pixelRatio ? pixelRatio : 1;
    const uint16_t fstep = settings.Motor_FStep_Resolution;
    b.startPixel = 0;
    b.pixels = profilePixels;
    b.startLine = white ? 8 : 0;
    b.lines = lines;
    b.xDpi = uint16_t(ModelRowOf(modelIndex).opticalResolution / ratio);
    b.yDpi = white ? profileYDpi : fstep;
    b.colorMode = white ? setup.mode : 0;
    b.monoChannel = uint8_t(settings.Mono_Scan_Channel);
    b.lineTime = baseExposure;
    for (int c = 0; c < 3; ++c) {
        b.channelTimesA[c] = white ? channelTimesA[c] : 0.0f;
        b.channelTimesB[c] = 0;
    }
    b.pixelRatio = uint8_t(ratio);
    b.dummyLines = white ? profileDummyLines : 0;
    // Each line lasts (dummyLines + 1) * lineTime milliseconds and advances fstep / yDpi steps.
    // With fstep 1200, yDpi 300, one dummy line and 5 ms, the period is 3000 and the rate 400
    // steps a second: 4 steps every 10 ms. A zero period gives rate 0 instead of a division by
    // zero.
    const double period = (b.dummyLines + 1.0) * b.yDpi * b.lineTime;
    FillMotionRecords(period > 0 ? float(fstep * 1000.0 / period) : 0.0f);
    b.flags = (b.flags & kKeptFlags) | SBF_PASS | (white ? 0u : uint32_t(SBF_MOTOR_OFF));
    return SubmitScanBlock(0x80, 1) != 0;
}

bool ScanController::PrepareRefMarkBlock(uint16_t startPixel, uint16_t pixels, uint16_t startLine, uint16_t lines) {
    const caltab::CalibrationRow& row = caltab::CalibrationRowOf(modelIndex);
    ScanBlock& b = scanBlock;
    // A nonzero upper half of the type code selects 300, otherwise 400: 0x12 gives 300 and 0x02
    // gives 400. Both axes use the same value, so the pixels are square.
    const uint16_t dpi = (row.typeCode & 0xF0) ? 300 : 400;
    b.startPixel = startPixel;
    b.pixels = pixels;
    b.startLine = startLine;
    b.lines = lines;
    b.xDpi = dpi;
    b.yDpi = dpi;
    b.colorMode = 1;
    b.monoChannel = 1;
    b.lineTime = row.refMarkExposureMs;
    for (int c = 0; c < 3; ++c) {
        b.channelTimesA[c] = row.perChannelExposure ? row.refMarkExposureMs : 0.0f;
        b.channelTimesB[c] = 0;
    }
    b.pixelRatio = pixelRatio ? pixelRatio : 1;
    b.dummyLines = 0;
    // The same rate as for a profile pass without dummy lines: fstep 1200 at 300 dpi and 4 ms
    // gives 1000 steps a second. The line time is a divisor, so the calibration row must hold one
    // above zero.
    FillMotionRecords(float(settings.Motor_FStep_Resolution * 1000.0 / (dpi * double(b.lineTime))));
    b.flags = (b.flags & kKeptFlags) | SBF_SCAN_OR_MARK | SBF_PASS | SBF_FAST_MOTION;
    return SubmitScanBlock(8, 1) != 0;
}

bool ScanController::PrepareLampSampleBlock(bool repeat, uint8_t colorMode, uint16_t xDpi, uint16_t pixels,
                                            uint16_t lines, float exposure, const float times[3]) {
    ScanBlock& b = scanBlock;
    // A repeat ignores all the other arguments and submits the block as it stands, so a full call
    // must have come first, with no other Prepare method in between.
    if (repeat) {
        b.flags |= SBF_REPEAT;
        return SubmitScanBlock(0x80, 1) != 0;
    }
    b.startPixel = 0;
    b.pixels = pixels;
    b.startLine = 0;
    b.lines = lines;
    b.xDpi = xDpi;
    b.yDpi = settings.Motor_FStep_Resolution;
    b.colorMode = colorMode;
    b.monoChannel = 1;
    b.lineTime = exposure;
    for (int c = 0; c < 3; ++c) {
        const float t = times ? times[c] : 0.0f;
        // A channel cannot be lit longer than the line lasts: with an exposure of 4, a time of 6
        // becomes 4. A null array gives 0 for all three channels.
        b.channelTimesA[c] = t < exposure ? t : exposure;
        b.channelTimesB[c] = 0;
    }
    b.pixelRatio = pixelRatio ? pixelRatio : 1;
    b.dummyLines = 0;
    FillMotionRecords(caltab::CalibrationRowOf(modelIndex).maxScanRate);
    b.flags = (b.flags & kKeptFlags) | SBF_PASS | SBF_MOTOR_OFF;
    return SubmitScanBlock(0x80, 1) != 0;
}

// Averages several lines taken with the lamp off into darkProfile and returns true on failure. The
// profile is written only after the pass and the relighting have both succeeded, so a failure
// there leaves the old one in place.
bool ScanController::SampleDarkProfile() {
    const DWORD start = CalTick();
    console::Print("\n Sampling DSNU Profile...");
    const int n = settings.Profile_ScanLines ? settings.Profile_ScanLines : caltab::DarkProfileLines(resolutionIndex);
    const uint8_t lamp = LampOfSource();
    if (!module->SetLamp(lamp, 0)) return true;
    // The lines are read only if the block was accepted. A nonzero Profile_ScanLines overrides the
    // table's line count.
    bool failed = PrepareProfileBlock(false, uint32_t(n)) || ReadLines(1, profilePixels, uint16_t(n), darkSampleArea);
    if (RelightLamp()) failed = true;  // the lamp is lit again whatever the pass did
    if (failed) return true;
    // Three planes whatever the scan mode, because the dark block is set up with colour mode 0.
    shading::MeanProfile(reinterpret_cast<const uint16_t*>(darkSampleArea), 3, profilePixels, n, darkProfile);
    console::Print("Over!\n ==>> Samplers:(%3i line x %5i pixel); Time:(%3.1f sec)", n, profilePixels,
                Seconds(CalTick() - start));
    if (diagnosticSwitch) WriteRawProfileBitmap(0, profilePixels, uint32_t(n), darkSampleArea);
    return false;
}

bool ScanController::SampleWhiteProfile() {
    const DWORD start = CalTick();
    console::Print("\n Sampling PRNU Profile...");
    const caltab::CalibrationRow& row = caltab::CalibrationRowOf(modelIndex);
    const int n = settings.Profile_ScanLines ? settings.Profile_ScanLines : caltab::WhiteProfileLines(resolutionIndex);
    const int ratio = pixelRatio ? pixelRatio : 1;
    const int opt = ModelRowOf(modelIndex).opticalResolution;
    int W, first;
    if (setup.transparency) {
        // The measuring window is the middle 82 percent of the light box. With 1200 dpi and a
        // width of 25.4 mm, W is 1200, the window 984 and the margin on each side 108 pixels.
        W = RoundPos(opt * row.accessoryWindowWidthMm / 25.4);
        first = lightBoxPosition + (W - RoundPos(0.82 * W)) / 2;
    } else {
        // The width is first rounded to hundredths of an inch: 216 mm becomes 8.50 inches, or
        // 10200 pixels at 1200 dpi. The window of 82 percent, 8364 pixels, is then centred on the
        // active part of the sensor.
        W = RoundPos(opt * RoundPos(settings.Scan_Window_Full_Width * 100.0 / 25.4) / 100.0);
        first = ActiveStart() + (row.sensor.activeCount - RoundPos(0.82 * W)) / 2;
    }
    // Up to here positions count optical pixels; the sampled lines are shorter by the pixel ratio.
    const int wStart = first / ratio;
    const int wLength = RoundPos(0.82 * W) / ratio;
    if (PrepareProfileBlock(true, uint32_t(n)) || ReadLines(1, profilePixels, uint16_t(n), whiteSampleArea)) return true;
    const bool colour = setup.mode == 0;
    const int planes = colour ? 3 : 1;
    int mono = settings.Mono_Scan_Channel;
    // The channel selects a row of whiteProfile, so a setting outside 0 to 2 falls back to 1.
    if (mono < 0 || mono > 2) mono = 1;
    const uint16_t* lines = reinterpret_cast<const uint16_t*>(whiteSampleArea);
    for (int p = 0; p < planes; ++p) {
        // A mono pass has one plane but stores it in the row of its own channel; the other two
        // rows keep their earlier contents.
        const int channel = colour ? p : mono;
        // The limits come from the same samples that the profile is then built from, so they must
        // be computed first for each plane.
        shading::WhiteLimits lim = shading::WhiteWindowLimits(lines, planes, p, profilePixels, n, wStart, wLength,
                                                              setup.transparency != 0, maxRatioRow, minRatioRow);
        shading::WhiteProfilePlane(lines, planes, p, profilePixels, n, lim, whiteProfile + size_t(channel) * kLinePixels);
    }
    console::Print("Over!\n ==>> Samplers:(%3i line x %5i pixel); Time:(%3.1f sec)", n, profilePixels,
                Seconds(CalTick() - start));
    if (diagnosticSwitch) WriteRawProfileBitmap(1, profilePixels, uint32_t(n), whiteSampleArea);
    return false;
}

void ScanController::FilterDarkProfile() {
    const caltab::SensorGeometry& g = caltab::CalibrationRowOf(modelIndex).sensor;
    for (int c = 0; c < 3; ++c)
        shading::FilterDarkProfile(darkProfile + size_t(c) * kLinePixels, scratchRow, profilePixels, ActiveStart(),
                                   pixelRatio ? pixelRatio : 1, g.speedThreshold);
}

void ScanController::SubtractDarkPedestal() {
    const caltab::CalibrationRow& row = caltab::CalibrationRowOf(modelIndex);
    for (int c = 0; c < 3; ++c) {
        // The level is in 16-bit units, where one 8-bit code equals 256. Negative film takes its
        // codes from the calibration row, so 3 becomes 768; everything else uses one code.
        const int32_t K = setup.negativeFilm ? int32_t(row.negativePedestal[c]) * 256 : 256;
        shading::SubtractDarkPedestal(darkProfile + size_t(c) * kLinePixels, whiteProfile + size_t(c) * kLinePixels,
                                      profilePixels, K);
    }
}

// Derives a target and a scan gain for each channel, then one gain per pixel from the dark and
// white rows. Both profiles must be current, and gainCodes must still be those the white pass was
// taken with. StartScan later turns scanGainValues into the new codes.
void ScanController::ComputeShadingGains() {
    const caltab::CalibrationRow& row = caltab::CalibrationRowOf(modelIndex);
    const float* first = FirstTargets();
    const int ratio = pixelRatio ? pixelRatio : 1;
    for (int c = 0; c < 3; ++c) {
        const float F = first[c] * 256.0f;
        float W = settings.Target_White_Code[c];
        // A white code of 0 means that none was set, and the row's second target stands in, scaled
        // to 16 bits: 240 becomes 61440. If that is 0 too, W stays 0.
        if (W == 0 && row.targets2[c] != 0) W = row.targets2[c] * 256.0f;
        shading::ShadingTarget t = shading::DecideShadingTarget(afeIndex, gainCodes[c], F, W,
                                                                settings.Hyper_Gain_Disable != 0);
        scanGainValues[c] = t.scanGain;
        shadingTargets[c] = t.target;
        uint16_t* dark = darkProfile + size_t(c) * kLinePixels;
        float* gain = gainRows + size_t(c) * kLinePixels;
        shading::ComputeGainRow(dark, whiteProfile + size_t(c) * kLinePixels, profilePixels, t.target, gain);
        // Software shading indexes from the first scanned pixel, so both rows are moved by the
        // start: xStart 1200 with ratio 2 shifts by 600. This changes darkProfile itself and needs
        // xStart to be final.
        if (settings.Shading_Treat_Soft) shading::ShiftRowLeft(dark, gain, profilePixels, int(xStart / ratio));
    }
}

// Keeps the dark profile in a slot for each resolution. The white profile is kept only for smart
// scans and in a single slot, so that slot also records which resolution it belongs to. An index
// beyond the slots is not cached.
void ScanController::StoreProfileCache() {
    if (resolutionIndex >= kProfileCacheSlots) return;
    ProfileCacheSlot& s = profileCache[resolutionIndex];
    CopyKey(s.key, creationText);
    s.sourceKind = setup.lightPath;
    std::memcpy(s.dark, darkProfile, sizeof s.dark);
    if (setup.smartOption) {
        CopyKey(smartProfile->key, creationText);
        smartProfile->sourceKind = setup.lightPath;
        smartProfile->resolutionIndex = resolutionIndex;
        std::memcpy(smartProfile->white, whiteProfile, sizeof smartProfile->white);
    }
}

// Returns true when nothing was restored and the profiles must be measured. All tests come before
// the first copy, so a miss leaves both profiles untouched.
bool ScanController::RestoreProfileCache() {
    if (resolutionIndex >= kProfileCacheSlots) return true;
    char key[20];
    CopyKey(key, creationText);
    const ProfileCacheSlot& s = profileCache[resolutionIndex];
    // The key and the light path must both match, since a profile taken through another source
    // does not apply.
    if (key[0] == 0 || !SameKey(s.key, key) || s.sourceKind != setup.lightPath) return true;
    if (setup.smartOption && (!SameKey(smartProfile->key, key) || smartProfile->sourceKind != setup.lightPath ||
                              smartProfile->resolutionIndex != resolutionIndex))
        return true;
    std::memcpy(darkProfile, s.dark, sizeof s.dark);
    // Without smartOption only the dark profile comes back, and the white one still has to be
    // sampled.
    if (setup.smartOption) std::memcpy(whiteProfile, smartProfile->white, sizeof smartProfile->white);
    return false;
}
