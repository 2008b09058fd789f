/*
 * Checks a scan request against the limits of the open device and converts it into the values the
 * scan runs on. Window edges arrive in inches and the device's limits in millimetres; both are
 * brought to whole device units before they are compared. ApplyScanSetup works in one pass and
 * returns at the first failed check, so the order of its steps matters: sizes are computed only
 * from a mode, window and resolutions already accepted. Values stored before a failure stay in
 * place, so they count as a setup only after PEL_OK.
 */
#include <math.h>

#include "SetupValues.h"

namespace {

// edge x units, + 0.5, truncated; false for a value outside 0..65535 (negative, NaN, huge).
bool ToDeviceUnits(float edge, uint16_t unitsPerInch, uint16_t& out) {
    float v = edge * float(unitsPerInch) + 0.5f;
    // Written as a negated test because NaN fails every comparison. The range check must precede
    // the cast, since converting an out-of-range float to an integer is undefined. An edge up to
    // half a unit below zero still becomes 0.
    if (!(v >= 0.0f) || v >= 65536.0f) return false;
    out = uint16_t(v);
    return true;
}

uint32_t LimitUnits(float mm, uint16_t unitsPerInch) {
    // Limits pass through inches rounded to hundredths: 216 mm becomes 8.50 inches, so 5100 units
    // at 600 per inch rather than the 5102 of a direct conversion.
    float v = MillimetresToInches(mm) * float(unitsPerInch) + 0.5f;
    if (!(v >= 0.0f)) return 0;
    if (v >= 4294967295.0f) return 0xFFFFFFFFu;
    return uint32_t(v);
}

bool InMask(uint16_t dpi, uint32_t mask) {
    for (int i = 0; i < kResolutionTableSize; ++i)
        if (kResolutionTable[i] == dpi) return (mask >> i) & 1u;
    return false;
}

}  // namespace

float MillimetresToInches(float mm) {
    float hundredths = mm / 25.4f * 100.0f + 0.5f;
    if (!(hundredths >= 0.0f)) return 0.0f;
    return float(uint32_t(hundredths)) * 0.01f;
}

uint16_t LowestResolution(uint32_t mask, bool transparency) {
    uint16_t value = 0;
    for (int i = 0; i < kResolutionTableSize; ++i) {
        if (!((mask >> i) & 1u)) continue;
        value = kResolutionTable[i];
        // With transparency and only entries below 100 dpi set, the loop runs out and the last of
        // them is returned, not 0.
        if (!transparency || value >= 100) return value;
        // Below 100 dpi with the transparency unit: keep looking for a later set bit.
    }
    return value;
}

uint8_t ResolutionIndex(uint16_t dpi) {
    for (int i = 0; i < kResolutionSlotCount; ++i)
        if (kResolutionSlots[i] == dpi) return uint8_t(i);
    return 0;
}

uint8_t FactorIndex(uint8_t factor) {
    static const uint8_t kFactors[9] = {1, 2, 3, 4, 6, 8, 12, 16, 24};
    for (int i = 0; i < 9; ++i)
        if (kFactors[i] == factor) return uint8_t(i);
    return 0;
}

uint8_t ApplyScanSetup(ScanSetup& r, const SetupContext& c, SetupValues& v, SetupSwitches& sw) {
    // Quality and smart-scan options.
    if (r.quality) sw.qualitySpeed = 1;
    v.smartOption = r.smartScan != 0;
    if (v.smartOption) sw.gammaCorrectSoft = 1;

    // Source.
    v.accessory4 = r.source == 4;
    v.accessory8 = r.source == 8;
    v.transparency = r.source == 2;
    if (c.accessoryDetection && (v.accessory4 || v.accessory8 || v.transparency)) {
        uint8_t type = v.transparency ? 2 : 4;
        // An empty callback counts as a missing accessory; calling it would throw.
        if (!c.accessoryPresent || !c.accessoryPresent(type)) return PEL_ERR_ACCESSORY_MISSING;
    }
    v.filmWindow = v.transparency && c.accessoryRowLastNonzero;
    v.filmType = (r.filmType != 0 && v.transparency) ? 1 : 0;
    v.lightPath = uint8_t(v.transparency + v.filmType);
    v.negativeFilm = v.negativeFilmKept = (v.transparency && v.filmType == 1);

    // Mode and bit code.
    if (r.colorMode > 2) return PEL_ERR_PARAMETER;
    if (v.smartOption && r.colorMode != 0) return PEL_ERR_PARAMETER;
    v.colorFlag = r.colorMode == 0;
    v.lineArtFlag = r.colorMode == 2;
    if (r.bitCode != 0x01 && r.bitCode != 0x08 && r.bitCode != 0x80) return PEL_ERR_PARAMETER;
    if (v.lineArtFlag ? r.bitCode != 0x01 : r.bitCode == 0x01) return PEL_ERR_PARAMETER;
    v.mode = r.colorMode;
    v.bitCode = r.bitCode;
    if (v.lineArtFlag) {
        // Line art is scanned as 8-bit grey; lineArtFlag keeps the request for the rounding and
        // packing further down.
        v.mode = 1;
        v.bitCode = 0x08;
    }
    v.sixteenBit = v.bitCode > 8;
    if (v.sixteenBit) sw.gammaCorrectSoft = 1;
    v.colorOrder = r.colorOrder ? 6 : 36;
    v.planar = (r.planar != 0 || v.mode != 0) ? 1 : 0;

    // Window in device units.
    if (!ToDeviceUnits(r.left, c.opticalResolution, v.left) || !ToDeviceUnits(r.right, c.opticalResolution, v.right) ||
        !ToDeviceUnits(r.top, c.motorResolution, v.top) || !ToDeviceUnits(r.bottom, c.motorResolution, v.bottom))
        return PEL_ERR_PARAMETER;
    if (!(v.left < v.right) || !(v.top < v.bottom)) return PEL_ERR_PARAMETER;
    if (v.right > LimitUnits(c.fullWidthMm, c.opticalResolution) ||
        v.bottom > LimitUnits(c.fullLengthMm, c.motorResolution))
        return PEL_ERR_PARAMETER;
    if (v.transparency && (v.right > LimitUnits(c.filmWidthMm, c.opticalResolution) ||
                           v.bottom > LimitUnits(c.filmLengthMm, c.motorResolution)))
        return PEL_ERR_PARAMETER;
    v.width = uint16_t(v.right - v.left);
    v.height = uint16_t(v.bottom - v.top);

    // Resolutions.
    v.requestedXResolution = v.xResolution = r.xResolution;
    v.yResolution = r.yResolution;
    // The substitution comes before the mask check so that the resolution really used is the one
    // checked.
    if (c.smartScanRunning && v.smartOption) v.xResolution = v.yResolution;
    if (!InMask(v.xResolution, c.xMask) || !InMask(v.yResolution, c.yMask)) return PEL_ERR_PARAMETER;
    if (c.opticalResolution == 0 || c.motorResolution == 0) return PEL_ERR_PARAMETER;

    // Pixels per line and lines, written back at once.
    uint32_t ppl = uint32_t(float(v.xResolution) / float(c.opticalResolution) * float(v.width) + 0.5f);
    // Line art needs a multiple of 8 to pack into whole bytes: 2551 pixels become 2544, and 2548
    // in the other modes. The minimum of 16 set next satisfies both.
    ppl -= ppl % (v.lineArtFlag ? 8u : 4u);
    if (ppl <= 16) ppl = 16;
    if (ppl > kMaxPixelsPerLine) return PEL_ERR_PARAMETER;  // beyond every line buffer
    v.pixelsPerLine = uint16_t(ppl);
    r.pixelsPerLine = v.pixelsPerLine;
    float linesF = float(v.yResolution) / float(c.motorResolution) * float(v.height) + 0.5f;
    uint32_t lines = linesF >= 4294967295.0f ? 0xFFFFFFFFu : uint32_t(linesF);
    if (lines > 0xFFFFu) return PEL_ERR_PARAMETER;  // past the 16-bit line count
    v.linesToScan = v.linesToReport = lines;
    r.lines = uint16_t(lines);
    if (lines == 0) return PEL_ERR_PARAMETER;

    // Sizes.
    double samples = (v.sixteenBit ? 2.0 : 1.0) * double(ppl) * (v.mode == 0 ? 3.0 : 1.0);
    v.bytesPerLine = samples;
    v.deliveredBytesPerLine = v.lineArtFlag ? uint32_t(samples) / 8u : uint32_t(samples);
    v.totalBytes = double(lines) * samples;

    // Extra lines for the line filters.
    v.extraLines = 0;
    if (!c.shadingTreatNone) {
        bool stagger = c.imageMaskStagger && c.sensorClass == 0 &&
                       float(c.opticalResolution) / float(v.xResolution) < float(c.staggerRatio);
        if (v.lineArtFlag || c.imageFuzzySmooth || stagger) v.extraLines = 2;
    }
    v.linesToScan += v.extraLines;

    // Tone tables (copied by the caller).
    v.toneTablePointer = r.toneTables;
    v.toneTablesGiven = r.toneTables != nullptr;

    // Time-out.
    if (c.scanTimerDynamic) {
        // Time grows with size, reaching 600 seconds at 4293918720 bytes, and is held within 120
        // to 600: half that size gives 300 seconds.
        double t = 600.0 * v.totalBytes / 4293918720.0 + 0.5;
        uint32_t s = t >= 600.0 ? 600u : uint32_t(t);
        if (s >= 600) s = 600;
        if (s <= 120) s = 120;
        v.timeoutSeconds = uint16_t(s);
    }
    return PEL_OK;
}
