// Level measurements of the calibration: dark levels from the optical-black pixels (or with the
// lamp off), bright levels of the active pixels and the lamp luminance, each from one stationary
// sample pass averaged over its lines.
#include <windows.h>

#include "CalibrationStatistics.h"
#include "CalibrationTables.h"
#include "ModelTables.h"
#include "ScanController.h"
#include "ShadingProfiles.h"

namespace {
int RoundPos(double x) { return int(x + 0.5); }

// Glass width in optical pixels: round(dpi × round(width × 100 / 25.4) / 100).
int GlassWindowPixels(int opticalDpi, float widthMm) {
    // For 216 mm at 1200 dpi, the width becomes 850 hundredths of an inch and then 10200 pixels.
    return RoundPos(opticalDpi * RoundPos(widthMm * 100.0 / 25.4) / 100.0);
}
}  // namespace

int ScanController::ActiveStart() {
    const caltab::SensorGeometry& g = caltab::CalibrationRowOf(modelIndex).sensor;
    // The fast start applies only to sensor class 0 with a pixel ratio below the row's threshold.
    return (sensorClass == 0 && pixelRatio < g.speedThreshold) ? g.activeStartFast : g.activeStartNormal;
}

// Shared sampling step of all the measurements here: it reads the lines into imageBuffer and
// leaves their average in averagedLine, overwriting the previous one. Any nonzero colorMode means
// one plane, zero means three. Returns true on failure.
bool ScanController::SampleAveragedLines(bool repeat, uint8_t colorMode, uint16_t xDpi, uint16_t pixels,
                                         uint16_t lines, float exposure, const float times[3]) {
    const int planes = colorMode ? 1 : 3;
    if (pixels == 0 || pixels > kLinePixels) return true;
    // Samples are 16 bits wide and one extra line is read, so one averaged line in three planes
    // needs 2 x 3 x 2 = 12 bytes per pixel.
    if (size_t(lines + 1) * planes * pixels * 2 > kImageBufferBytes) return true;
    if (PrepareLampSampleBlock(repeat, colorMode, xDpi, pixels, uint16_t(lines + 1), exposure, times)) return true;
    if (ReadLines(1, pixels, uint16_t(lines + 1), imageBuffer)) return true;
    shading::AverageSampleLines(reinterpret_cast<const uint16_t*>(imageBuffer), planes, pixels, lines, averagedLine);
    return false;
}

// Takes the dark level of each channel from the sensor's black pixels, or from a lamp-off pass
// over the active pixels when the sensor has none.
bool ScanController::MeasureDarkLevels(bool repeat, float exposure, const float times[3], float out[3]) {
    const caltab::SensorGeometry& g = caltab::CalibrationRowOf(modelIndex).sensor;
    if (g.blackCount == 0) return MeasureDarkLevelsLampOff(repeat, exposure, times, out);
    // A pixel ratio of zero counts as 1, which keeps the divisions below valid.
    const int ratio = pixelRatio ? pixelRatio : 1;
    const int start = ActiveStart();
    const int A = start / ratio;
    const int used = RoundPos(0.75 * g.blackCount);
    const int B = used / ratio;
    // Uses the middle three quarters of the black pixels. Of 48, 36 are used with 6 skipped at
    // each end; at ratio 2 that makes 18 samples, of which the smallest 6 are averaged.
    const int first = (g.blackStart + (g.blackCount - used) / 2) / ratio;
    int N = RoundPos(B / 3.0);
    if (N < 2) N = 2;
    const uint8_t lamp = LampOfSource();
    if (!settings.DAC_Adjust_LightOn && !module->SetLamp(lamp, 0)) return true;
    const uint16_t xDpi = uint16_t(ModelRowOf(modelIndex).opticalResolution / ratio);
    if (SampleAveragedLines(repeat, 0, xDpi, uint16_t(A > 16 ? A : 16), 4, exposure, times)) return true;
    if (!settings.DAC_Adjust_LightOn && RelightLamp()) return true;
    for (int c = 0; c < 3; ++c)
        out[c] = float(calstat::MeanOfSmallestWords(averagedLine + size_t(c) * kLinePixels + first, uint16_t(B),
                                                    uint16_t(N)));
    return false;
}

// Averages the N lowest active pixels of each channel with the lamp off. The lamp is lit again
// through RelightLamp before the levels are worked out.
bool ScanController::MeasureDarkLevelsLampOff(bool repeat, float exposure, const float times[3], float out[3]) {
    const caltab::SensorGeometry& g = caltab::CalibrationRowOf(modelIndex).sensor;
    const int ratio = pixelRatio ? pixelRatio : 1;
    const int start = ActiveStart();
    const int opt = ModelRowOf(modelIndex).opticalResolution;
    const float width = settings.Scan_Window_Full_Width;
    const int q = GlassWindowPixels(opt, width) / 72;
    // N is 1/72 of the glass width in sampled pixels, but at least 4: 10200 pixels give 141, and
    // at ratio 4 this becomes 35.
    const int N = (q / ratio <= 4) ? 4 : q / ratio;
    const int first = int(start / double(ratio) + 5);
    // Together with the start above, this leaves out 5 pixels at each end of the active range.
    const int length = int(g.activeCount / double(ratio) - 10);
    const uint8_t lamp = LampOfSource();
    if (!module->SetLamp(lamp, 0)) return true;
    if (SampleAveragedLines(repeat, 0, uint16_t(opt / ratio), uint16_t((start + g.activeCount) / ratio), 1, exposure,
                            times))
        return true;
    if (RelightLamp()) return true;
    if (sensorClass == 0) CalWait(1000);
    for (int c = 0; c < 3; ++c)
        out[c] = float(calstat::MeanOfLowestWords(averagedLine + size_t(c) * kLinePixels + first,
                                                  uint32_t(length > 0 ? length : 0), uint32_t(N),
                                                  reinterpret_cast<uint32_t*>(messages.WorkArea())));
    return false;
}

// Averages the N highest active pixels of each channel. The lamp is not touched, so the caller
// sets its code and lets it settle first, as both lumen searches do.
bool ScanController::MeasureBrightLevels(bool repeat, float exposure, const float times[3], float out[3]) {
    const caltab::SensorGeometry& g = caltab::CalibrationRowOf(modelIndex).sensor;
    const caltab::CalibrationRow& row = caltab::CalibrationRowOf(modelIndex);
    const int ratio = pixelRatio ? pixelRatio : 1;
    const int start = ActiveStart();
    const int opt = ModelRowOf(modelIndex).opticalResolution;
    const float width = setup.transparency ? row.accessoryFrameWidthMm : settings.Scan_Window_Full_Width;
    const int q = GlassWindowPixels(opt, width) / 72;
    const int N = (q / ratio <= 4) ? 4 : q / ratio;
    if (SampleAveragedLines(repeat, 0, uint16_t(opt / ratio), uint16_t((start + g.activeCount) / ratio), 1, exposure,
                            times))
        return true;
    for (int c = 0; c < 3; ++c)
        out[c] = float(calstat::MeanOfHighestWords(averagedLine + size_t(c) * kLinePixels + start / ratio,
                                                   uint32_t(g.activeCount / ratio), uint32_t(N),
                                                   reinterpret_cast<uint32_t*>(messages.WorkArea())));
    return false;
}

// Measures a single plane at 50 dpi over the middle 82% of the window and scales the mean to 8
// bits, the scale on which the lamp checks compare.
bool ScanController::MeasureLuminance(bool repeat, float exposure, const float times[3], double* out) {
    const caltab::CalibrationRow& row = caltab::CalibrationRowOf(modelIndex);
    const caltab::SensorGeometry& g = row.sensor;
    const int opt = ModelRowOf(modelIndex).opticalResolution;
    // Converts optical pixels to 50 dpi samples. At 1200 dpi a glass window of 10200 pixels has a
    // middle part of 8364, which becomes 348 samples.
    const double s = 50.0 / opt;
    const int start = ActiveStart();
    const int pixels = int((start + g.activeCount) * s);
    int W, first;
    if (setup.transparency) {
        W = RoundPos(opt * row.accessoryWindowWidthMm / 25.4);
        first = lightBoxPosition + (W - RoundPos(0.82 * W)) / 2;
    } else {
        W = GlassWindowPixels(opt, settings.Scan_Window_Full_Width);
        first = start + (g.activeCount - RoundPos(0.82 * W)) / 2;
    }
    int wStart = int(first * s);
    int wLength = int(RoundPos(0.82 * W) * s);
    if (SampleAveragedLines(repeat, 1, 50, uint16_t(pixels), 1, exposure, times)) return true;
    // The window is kept inside the line just read, so the mean never runs past the sampled
    // pixels.
    if (wStart < 0) wStart = 0;
    if (wStart + wLength > pixels) wLength = pixels - wStart;
    // A window of no pixels (an accessory without a window row) measures no light.
    *out = wLength > 0 ? calstat::MeanWords(averagedLine + wStart, uint32_t(wLength)) / 256.0 : 0.0;
    return false;
}
