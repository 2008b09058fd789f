// The calibration report, the shading statistics and quality figures, and the diagnostic files
// written into the working folder with the diagnostic switch on.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "AfeCalibration.h"
#include "CalibrationReport.h"
#include "CalibrationStatistics.h"
#include "CalibrationTables.h"
#include "ConsoleText.h"
#include "DiagnosticFiles.h"
#include "ModelTables.h"
#include "ScanController.h"
#include "ShadingProfiles.h"

namespace {
constexpr size_t kVerifySamples = kExtraBufferBytes / 2;  // 16-bit samples of the scratch buffer

// Adding a half and truncating rounds to nearest only for values of zero and above, so 849.6 gives
// 850; callers must not pass negative values.
int RoundPos(double x) { return int(x + 0.5); }

// Working-folder path of a diagnostic file; false when the folder is unknown.
bool DiagnosticPath(const char* folder, const char* name, char* out, size_t size) {
    // An empty folder means no diagnostic file. The folder and name are joined without a
    // separator, so the folder must already end in one.
    if (!folder[0]) return false;
    // The result is ignored because the call also fails when the folder already exists, which is
    // the usual case.
    CreateDirectoryA(folder, nullptr);
    // snprintf returns the length it needed, so a result of size or more means the path was cut
    // short, and a cut path is reported as unusable.
    return std::snprintf(out, size, "%s%s", folder, name) < int(size);
}
}  // namespace

void ScanController::WriteToneMapFile() {
    char path[MAX_PATH];
    if (!DiagnosticPath(workingFolder, "ToneMap.txt", path, sizeof path)) return;
    diag::WriteToneMapFile(path, report::kVersionText, modelName, toneTables, toneTables + 65536,
                           toneTables + 2 * 65536);
}

void ScanController::WriteRefMarkBitmap(uint32_t width, uint32_t lines, const uint8_t* data) {
    console::Print("Saving Ref.Mark File...");
    // The path starts empty and is filled by DiagnosticPath in the condition below, so the writer
    // runs only with a complete path.
    diag::BitmapRequest r{1, 8, 1, ModelRowOf(modelIndex).opticalResolution, width, lines, data, ""};
    if (DiagnosticPath(workingFolder, "RefMark.bmp", r.path, sizeof r.path)) diag::WriteBitmapFile(r);
}

void ScanController::WriteRawProfileBitmap(int kind, uint32_t width, uint32_t lines, const uint8_t* data) {
    console::Print("Saving Raw Data File...");
    // A ratio of zero counts as one, which keeps the division below from failing.
    const int ratio = pixelRatio ? pixelRatio : 1;
    // Dark data gets mode 0 whatever the scan mode is; other data gets mode 0 only when the scan
    // itself runs in mode 0.
    const uint8_t mode = kind == 0 ? 0 : (setup.mode == 0 ? 0 : 1);
    diag::BitmapRequest r{mode, 0x80, 1, uint16_t(ModelRowOf(modelIndex).opticalResolution / ratio), width, lines,
                          data, ""};
    if (DiagnosticPath(workingFolder, kind == 0 ? "RawDark.bmp" : "RawData.bmp", r.path, sizeof r.path))
        diag::WriteBitmapFile(r);
}

void ScanController::WriteCalibratedBitmap(int kind, uint32_t width, uint32_t lines, const uint8_t* data) {
    const int ratio = pixelRatio ? pixelRatio : 1;
    // The mode is fixed at 0 here, unlike in the raw bitmap, because VerifyShading always passes
    // lines shaded as three planes.
    diag::BitmapRequest r{0, 0x80, 1, uint16_t(ModelRowOf(modelIndex).opticalResolution / ratio), width, lines,
                          data, ""};
    if (DiagnosticPath(workingFolder, kind == 0 ? "CalDark.bmp" : "CalData.bmp", r.path, sizeof r.path))
        diag::WriteBitmapFile(r);
}

namespace {
struct Span {
    int w0, wl;  // window over the active pixels
    int s0, G;   // the scan span
    int N;
};

// Converts the active window and the scan span from optical pixels to profile pixels and clamps
// both to the profile length, so that the statistics can index the profile rows without further
// checks.
Span StatisticsSpan(ScanController& c) {
    const caltab::CalibrationRow& row = caltab::CalibrationRowOf(c.modelIndex);
    const int ratio = c.pixelRatio ? c.pixelRatio : 1;
    const int opt = ModelRowOf(c.modelIndex).opticalResolution;
    Span s{};
    // The start moves in by 5 pixels and the length shrinks by 10, which leaves 5 pixels out at
    // each end. With an active start of 100, a count of 10000 and a ratio of 2, the window is 4990
    // pixels from 55, inside an active area of 50 to 5049.
    s.w0 = int(c.ActiveStart() / double(ratio) + 5);
    s.wl = int(row.sensor.activeCount / double(ratio) - 10);
    // The accessory8 edge takes precedence over the film edge, and the glass edge is what remains
    // when neither flag is set.
    const uint16_t edge = c.setup.accessory8 ? c.source8EdgePixel : c.setup.transparency ? c.filmEdgePixel : c.glassEdgePixel;
    s.s0 = edge / ratio;
    const float widthMm = c.setup.transparency ? row.accessoryFrameWidthMm : c.settings.Scan_Window_Full_Width;
    // The width is rounded to hundredths of an inch before it becomes pixels. A width of 215.9 mm
    // gives 850 hundredths, and at 1200 dpi that is 10200 pixels; with a ratio of 2, G becomes
    // 5100 and N becomes 141 / 2 = 70.
    const int Wpix = RoundPos(opt * (RoundPos(widthMm / 25.4 * 100) * 0.01));
    s.G = Wpix / ratio;
    s.N = (Wpix / 72) / ratio;
    if (s.N < 1) s.N = 1;  // the partial sorts need one value at least
    const int pp = c.profilePixels;
    // Each start is clamped before its length, because the length limit is the room left after the
    // start.
    if (s.w0 > pp) s.w0 = pp;
    if (s.wl > pp - s.w0) s.wl = pp - s.w0;
    // An active area of fewer than 10 profile pixels makes the length negative, and the callers
    // cast it to unsigned types, where it would turn into a huge count.
    if (s.wl < 0) s.wl = 0;
    if (s.s0 > pp) s.s0 = pp;
    if (s.G > pp - s.s0) s.G = pp - s.s0;
    return s;
}
}  // namespace

void ScanController::CollectShadingStatistics() {
    const Span sp = StatisticsSpan(*this);
    for (int c = 0; c < 3; ++c) {
        const uint16_t* dark = darkProfile + size_t(c) * kLinePixels;
        const uint16_t* white = whiteProfile + size_t(c) * kLinePixels;
        // The figures are taken from copies, so the profiles stay in pixel order for the shading
        // even if the partial sorts rearrange their input.
        std::memcpy(scratchRow, dark, profilePixels * sizeof(uint16_t));
        std::memcpy(scratchRow2, white, profilePixels * sizeof(uint16_t));
        // The mean is taken before the peak, while the copy is still in pixel order. The two use
        // different ranges of the same row, so a rearranged peak window could move foreign pixels
        // into the scan span.
        shadingMean[c] = sp.G > 0 ? float(calstat::MeanWords(scratchRow2 + sp.s0, uint32_t(sp.G))) : 0.0f;
        shadingPeak[c] = float(calstat::MeanOfLargestWords(scratchRow2 + sp.w0, uint16_t(sp.wl), uint16_t(sp.N)));
        shadingDark[c] = float(calstat::MeanOfSmallestWords(scratchRow + sp.w0, uint16_t(sp.wl), uint16_t(sp.N)));
        // Outside the test mode, quality rows 0 to 2 keep their earlier contents, and
        // WriteCalibrationReport copies them all the same.
        if (!testMode) continue;
        std::memcpy(scratchRow, dark, profilePixels * sizeof(uint16_t));
        // The dark spread is a percentage of the 16-bit full scale: a minimum of 200 and a maximum
        // of 855 give 655 * 100 / 65535, about 1.0.
        quality[0][c] = (calstat::MaxWord(scratchRow + sp.w0, uint32_t(sp.wl)) -
                         calstat::MinWord(scratchRow + sp.w0, uint32_t(sp.wl))) * 100.0f / 65535;
        for (int x = 0; x < profilePixels; ++x) scratchRow2[x] = uint16_t(white[x] - dark[x]);
        const float mx = calstat::MaxWord(scratchRow2 + sp.s0, uint32_t(sp.G));
        const float mn = calstat::MinWord(scratchRow2 + sp.s0, uint32_t(sp.G));
        // The bright spread is relative to the signal and not to full scale: 44000 and 36000 give
        // 8000 / 80000 * 100 = 10.
        quality[1][c] = (mx - mn) / (mx + mn) * 100;
        float pixelNU = 0;
        // Finds the worst contrast between direct neighbours, such as 41000 and 39000 with 2000 /
        // 80000 * 100 = 2.5. The loop ends one pixel early because it reads k + 1, so a span of
        // fewer than two pixels leaves the result at 0.
        for (int k = sp.s0; k + 1 < sp.s0 + sp.G; ++k) {
            const float a = scratchRow2[k], b = scratchRow2[k + 1];
            const float hi = a > b ? a : b, lo = a > b ? b : a;
            const float v = (hi - lo) / (hi + lo) * 100;
            if (v > pixelNU) pixelNU = v;
        }
        quality[2][c] = pixelNU;
    }
}

// Applies the finished shading to the stored dark and white sample lines and measures how even
// they become. The shading works in place, so the raw samples are gone afterwards, and a second
// call on the same data would shade it twice.
void ScanController::VerifyShading() {
    const Span sp = StatisticsSpan(*this);
    for (int kind = 0; kind < 2; ++kind) {
        int n = settings.Profile_ScanLines ? settings.Profile_ScanLines
                                           : (kind == 0 ? caltab::DarkProfileLines(resolutionIndex)
                                                        : caltab::WhiteProfileLines(resolutionIndex));
        uint8_t* area = kind == 0 ? darkSampleArea : whiteSampleArea;
        shading::ShadePlanar16(reinterpret_cast<uint16_t*>(area), 3, 0, profilePixels, n, darkProfile, gainRows);
        // The bitmap receives the full number of lines; the limit on n that follows affects only
        // the figures.
        WriteCalibratedBitmap(kind, profilePixels, uint32_t(n), area);
        // The samples gathered are bounded by the scratch buffer.
        if (size_t(sp.G) * n > kVerifySamples) n = int(kVerifySamples / (sp.G ? sp.G : 1));
        uint16_t* gather = reinterpret_cast<uint16_t*>(extraBuffer);
        const uint16_t* lines = reinterpret_cast<const uint16_t*>(area);
        for (int c = 0; c < 3; ++c) {
            size_t count = 0;
            for (int l = 0; l < n; ++l) {
                std::memcpy(gather + count, lines + (size_t(l) * 3 + c) * profilePixels + sp.s0, sp.G * sizeof(uint16_t));
                count += size_t(sp.G);
            }
            const double m = calstat::MeanWords(gather, uint32_t(count));
            double sq = 0;
            for (size_t i = 0; i < count; ++i) sq += (gather[i] - m) * (gather[i] - m);
            // This is the sample deviation, divided by count - 1, so it needs at least two
            // gathered values.
            const double sd = std::sqrt(sq / (double(count) - 1));
            // Expresses uniformity so that higher is better: a deviation of 500 around a mean of
            // 40000 gives 98.75. Row 3 holds the dark result and row 4 the white one.
            quality[3 + kind][c] = float(100 - sd / m * 100);
        }
    }
}

void ScanController::WriteCalibrationReport() {
    const caltab::CalibrationRow& row = caltab::CalibrationRowOf(modelIndex);
    const afe::AfeTypeRow& type = afe::AfeType(afeIndex);
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[16], time[16];
    std::snprintf(date, sizeof date, "%02u/%02u/%02u", now.wMonth, now.wDay, now.wYear % 100);
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);
    report::ReportValues v;
    v.date = date;
    v.time = time;
    v.modelName = modelName;
    v.interfaceKind = interfaceKind;
    // A resolution setting of zero becomes 1, so the step offsets can be divided by it. The double
    // type also keeps the fraction: 600 steps at 1200 steps per inch give 12.7 mm.
    const double fstep = settings.Motor_FStep_Resolution ? settings.Motor_FStep_Resolution : 1;
    if (setup.transparency) {
        v.stripOffsetMm = filmStripOffset / fstep * 25.4;
        // The length passes through hundredths of an inch, so the report shows the rounded value:
        // 100 mm becomes 394 hundredths and is shown as 100.076 mm.
        v.stripLengthMm = int(row.accessoryStripLengthMm / 25.4 * 100 + 0.5) * 0.01 * 25.4;
        v.edgePixel = filmEdgePixel;
        v.edgeLine = filmEdgeLine;
        v.source = setup.filmType ? "XPA(Negative)" : "XPA(Positive)";
    } else {
        v.stripOffsetMm = stripOffset / fstep * 25.4;
        v.stripLengthMm = stripLength * 25.4;
        v.edgePixel = glassEdgePixel;
        v.edgeLine = glassEdgeLine;
        v.source = "Reflective FB";
    }
    v.profileYdpi = profileYDpi;
    v.lumenCode = lumenCode;
    // An index beyond the table falls back to slot 0 instead of reading past the end.
    v.resolution = kResolutionSlots[resolutionIndex < kResolutionSlotCount ? resolutionIndex : 0];
    v.pixelRatio = pixelRatio;
    // The test mode decides first; outside it, the default flag selects the scan's own count and
    // otherwise the user's setting applies.
    v.dummyLines = testMode ? profileDummyLines : settings.Dummy_Line_Default ? scanDummyLines : settings.Dummy_Scan_Cycles;
    v.motorSpeed = int(testMode ? profileStepRate : scanStepRate);
    v.maxClamp = afe::MaxCode(type.clampBits);
    v.maxOffset = afe::MaxCode(type.offsetBits);
    v.maxGain = afe::MaxCode(type.gainBits);
    v.offsetSign = offsetSign;
    v.exposure = scanLinePeriod;
    for (int c = 0; c < 3; ++c) {
        v.clamp[c] = clampCodes[c];
        v.offset[c] = offsetCodes[c];
        v.gain[c] = gainCodes[c];
        v.gainValue[c] = scanGainValues[c];
        v.shutter[c] = channelTimesB[c];
        v.lightOn[c] = channelTimesA[c];
        v.target[c] = shadingTargets[c];
        v.peak[c] = shadingPeak[c];
        v.mean[c] = shadingMean[c];
        v.dark[c] = shadingDark[c];
        // Rows 0 to 2 come from CollectShadingStatistics in test mode and rows 3 and 4 from
        // VerifyShading, so both must have run before the report for these figures to describe the
        // current calibration.
        v.darkNU[c] = quality[0][c];
        v.brightNU[c] = quality[1][c];
        v.pixelNU[c] = quality[2][c];
        v.dsnuCal[c] = quality[3][c];
        v.prnuCal[c] = quality[4][c];
    }
    // The text is formatted even with the diagnostic switch off, because ShowCalibrationReport
    // displays this same buffer; only the log file depends on the switch.
    report::FormatCalibrationReport(reportText, sizeof reportText, v);
    char path[MAX_PATH];
    if (diagnosticSwitch && DiagnosticPath(workingFolder, "Pelcore.log", path, sizeof path))
        diag::WriteCrlfText(path, reportText);
}

// Shows whatever the last WriteCalibrationReport left in reportText and does not refresh it.
int ScanController::ShowCalibrationReport() {
    return messages.ShowDebugMessage("Pelcore Calibration Information", reportText);
}
