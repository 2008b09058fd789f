// Pel_GetImage: raw lines from the module's reader, the software line processing and the end of
// the scan after the last line; the tone tables; the line-conversion object's operations.
#include <string.h>

#include <algorithm>

#include "LineProcessing.h"
#include "ModelTables.h"
#include "PelcoreApi.h"
#include "ScanController.h"
#include "ScanStart.h"

namespace {
constexpr DWORD kPieceWaitMs = 2000;
constexpr uint32_t kReadFailureWaitMs = 1000;
// ReadLines is given its line count as a 16-bit value, so a larger piece would be cut by the cast.
constexpr uint32_t kMostLinesPerRead = 65535;

lineproc::LineLayout LayoutOf(const ScanController& c) {
    lineproc::LineLayout l;
    l.pixels = c.setup.pixelsPerLine;
    l.colour = c.setup.mode == 0;
    l.planar = c.setup.planar != 0;
    const int32_t mono = c.settings.Mono_Scan_Channel;
    // A channel setting outside 0 to 2 falls back to channel 1.
    l.monoChannel = uint8_t(mono >= 0 && mono <= 2 ? mono : 1);
    return l;
}

bool Wide(const ScanController& c) { return c.setup.sixteenBit != 0; }
}  // namespace

// ---- line-conversion object ----

void LineConverter::PlanarToPixel(uint8_t sampleBits, uint32_t pixels, uint32_t lines, uint8_t* buffer) {
    // The staging area limits the line width; a wider line is left unconverted and no error is
    // reported. PixelToPlanar keeps the same limit.
    if (pixels > kPlanePixels) return;
    lineproc::PlanarToPixel(sampleBits, pixels, lines, buffer, reinterpret_cast<uint8_t*>(staging16));
}

void LineConverter::PixelToPlanar(uint8_t sampleBits, uint32_t pixels, uint32_t lines, uint8_t* buffer) {
    if (pixels > kPlanePixels) return;
    lineproc::PixelToPlanar(sampleBits, pixels, lines, buffer, reinterpret_cast<uint8_t*>(staging16));
}

void LineConverter::HighBytes(bool singleChannel, uint32_t pixels, uint32_t lines, const uint16_t* source,
                              uint8_t* destination) {
    lineproc::HighBytes(singleChannel, pixels, lines, source, destination);
}

void LineConverter::ToBitonal(uint32_t pixels, uint32_t lines, const uint8_t* source, uint8_t* destination) {
    lineproc::ToBitonal(pixels, lines, source, destination);
}

void LineConverter::BitsToBytes(uint32_t pixels, uint32_t lines, const uint8_t* source, uint8_t* destination) {
    lineproc::BitsToBytes(pixels, lines, source, destination);
}

void LineConverter::SwapOrder(bool planar, uint8_t sampleBits, uint32_t pixels, uint32_t lines, uint8_t* buffer) {
    lineproc::SwapOrder(planar, sampleBits, pixels, lines, buffer);
}

// ---- tone tables ----

void ScanController::BuildPowerTable16(float gamma, uint16_t* table) { lineproc::BuildPowerTable16(gamma, table); }

void ScanController::BuildToneTables() {
    for (int k = 0; k < 3; ++k) {
        uint16_t* table = toneTables + size_t(k) * 65536;
        BuildPowerTable16(settings.Gamma_Curve_Index[k], table);
        // The piecewise curve is built second on the same table, so with this setting its result
        // is the one that stays.
        if (settings.Gamma_Correct_True)
            lineproc::BuildPiecewiseTable16(lineproc::kTrueGammaInput[k], lineproc::kTrueGammaOutput[k],
                                            lineproc::kTrueGammaPoints, table);
    }
}

// A null pointer leaves that channel's current table unchanged, so a caller can replace a single
// colour.
void ScanController::CopyToneTables(const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
    const uint16_t* from[3] = {red, green, blue};
    for (int k = 0; k < 3; ++k)
        if (from[k]) memcpy(toneTables + size_t(k) * 65536, from[k], kToneTableBytes);
}

// The three tables lie back to back, so one call over 3 * 65536 entries covers them all.
void ScanController::InvertToneTables() { lineproc::InvertTable16(toneTables, 3 * 65536); }

// ---- line operations ----

void ScanController::ApplySoftShading(uint32_t pixels, uint32_t lines, uint8_t* buffer) {
    lineproc::LineLayout l = LayoutOf(*this);
    // The width comes from the caller, while colour, plane order and mono channel come from the
    // scan setup.
    l.pixels = pixels;
    if (Wide(*this))
        lineproc::ApplySoftShading16(l, lines, reinterpret_cast<uint16_t*>(buffer), darkProfile, gainRows);
    else
        lineproc::ApplySoftShading8(l, lines, buffer, darkProfile, gainRows);
}

void ScanController::ApplyToneTables(uint32_t pixels, uint32_t lines, uint8_t* buffer) {
    lineproc::LineLayout l = LayoutOf(*this);
    l.pixels = pixels;
    if (Wide(*this)) lineproc::ApplyToneTables16(l, lines, reinterpret_cast<uint16_t*>(buffer), toneTables);
    else lineproc::ApplyToneTables8(l, lines, buffer, toneTables);
}

void ScanController::RepairSensorGap(uint32_t pixels, uint32_t lines, uint8_t* buffer) {
    if (Wide(*this)) return;  // 8-bit lines only
    const scanstart::SensorRow& s = scanstart::SensorRowOf(sensorIndex);
    lineproc::LineLayout l = LayoutOf(*this);
    l.pixels = pixels;
    if (l.colour && l.planar) {
        // Each plane is a line of its own.
        l.colour = false;
        // With the colour flag cleared, 10 planar lines are repaired as 30 single-channel lines.
        lineproc::RepairSensorGap8(l, lines * 3, buffer, s.segmentLength, s.firstGap, xStart, lineConverter.staging8);
        return;
    }
    lineproc::RepairSensorGap8(l, lines, buffer, s.segmentLength, s.firstGap, xStart, lineConverter.staging8);
}

void ScanController::SmoothLines(uint32_t pixels, uint32_t lines, const uint8_t* source, uint8_t* destination) {
    lineproc::LineLayout l = LayoutOf(*this);
    l.pixels = pixels;
    // Whether the sensor's stagger is visible depends on the requested resolution as well as on
    // the sensor, so it is worked out for each call.
    const bool stagger = scanstart::StaggerShows(sensorClass, scanstart::SensorRowOf(sensorIndex).staggerRatio,
                                                 ModelRowOf(modelIndex).opticalResolution, setup.xResolution);
    if (Wide(*this))
        lineproc::SmoothLines16(l, stagger, lines, reinterpret_cast<const uint16_t*>(source),
                                reinterpret_cast<uint16_t*>(destination));
    else
        lineproc::SmoothLines8(l, stagger, lines, source, destination);
}

// Smoothing needs lines beyond the page, so fewer than two extra lines switch it off. GetImage
// relies on this when its first read asks for two lines more than it delivers.
bool ScanController::NeighbourhoodMode() {
    if (settings.Shading_Treat_None || setup.extraLines < 2) return false;
    const bool stagger = settings.Image_Mask_Stagger &&
                         scanstart::StaggerShows(sensorClass, scanstart::SensorRowOf(sensorIndex).staggerRatio,
                                                 ModelRowOf(modelIndex).opticalResolution, setup.xResolution);
    return setup.lineArtFlag || settings.Image_Fuzzy_Smooth || stagger;
}

// ---- delivery ----

uint8_t ScanController::GetImage(uint16_t requested, uint8_t* buffer) {
    if (!scanning) return Fail(PEL_ERR_STATE);
    if (requested == 0 || !buffer) return PEL_OK;

    // 2 - 3. Lines of this call and their raw size.
    uint32_t lines = requested;
    // Only a request beyond the remaining lines counts as short. With 30 lines left, asking for 50
    // delivers 30 and returns PEL_END_OF_PAGE, while asking for exactly 30 ends the scan with the
    // ordinary success result.
    const bool shortCall = lines > setup.remainingLines;
    if (shortCall) lines = setup.remainingLines;
    const uint32_t pixels = setup.pixelsPerLine;
    const size_t rawLine = size_t(setup.bytesPerLine);
    // The product is formed in double because it could overflow 32 bits before it is compared with
    // the limit. The check comes before any reading, so a refused call consumes no lines.
    const double rawBytes = double(lines) * setup.bytesPerLine;
    if (rawBytes > double(kImageBufferBytes)) return Fail(PEL_ERR_PARAMETER);

    // 4 - 5. Where the lines are read.
    const bool neighbour = NeighbourhoodMode();
    const bool first = getImageCalls == 0;
    const bool lineArt = setup.lineArtFlag != 0;
    // The work buffer holds the lines of the call and the two neighbour lines (a guard: it is sized
    // for the longest raw line).
    if (neighbour && double(lines + 2) * setup.bytesPerLine > double(kWorkBufferBytes)) return Fail(PEL_ERR_PARAMETER);
    // The first call reads two lines more than it delivers, and later calls reuse the two lines
    // kept from the call before. With 10 lines per call, the first reads 12 and each following one
    // reads 10.
    const uint32_t readCount = lines + (neighbour && first ? 2 : 0);
    // 16-bit lines are processed as 16-bit words: a caller buffer at an odd address is served
    // through the work buffer.
    const bool viaWork = neighbour || lineArt || (Wide(*this) && (reinterpret_cast<uintptr_t>(buffer) & 1));
    // After the first call, slots 0 and 1 of the work buffer hold the kept lines, so new lines go
    // in from slot 2. Without the work buffer the lines are read straight into the caller's
    // memory.
    uint8_t* target = viaWork ? imageBuffer + (neighbour && !first ? 2 * rawLine : 0) : buffer;

    // 6. Read, in pieces when asked; every piece is checked.
    const uint32_t pause = settings.Pause_Scan_Break_Lines;
    const uint32_t piece = pause ? std::min<uint32_t>(pause, kMostLinesPerRead) : kMostLinesPerRead;
    bool failed = false;
    // The loop stops at the first failed piece. With a pause setting the wait follows every piece,
    // including the last.
    for (uint32_t done = 0; done < readCount && !failed;) {
        const uint32_t n = std::min(piece, readCount - done);
        failed = ReadLines(0, uint16_t(pixels), uint16_t(n), target + size_t(done) * rawLine) != 0;
        done += n;
        if (pause) CalWait(kPieceWaitMs);
    }
    if (failed) {
        // A read failure ends the scan before the error is returned, and none of the lines from
        // this call are counted as delivered.
        module->SetWaitTime(kReadFailureWaitMs);
        EndScan();
        return Fail(PEL_ERR_SCAN_TERMINATED);
    }

    // 7. Processing of the lines just read.
    if (settings.Shading_Treat_Soft && !settings.Shading_Treat_None) ApplySoftShading(pixels, readCount, target);
    // Tone tables come after the shading, because shading gains apply to linear sensor values and
    // the tone curve is not linear. Only the readCount new lines are processed; the kept neighbour
    // lines went through these steps in the previous call and must not pass twice.
    if (settings.Gamma_Correct_Soft && !settings.Gamma_Correct_None) ApplyToneTables(pixels, readCount, target);
    // The segment and gap positions are counted in sensor pixels, so the repair applies only when
    // the scan runs at the full optical resolution.
    if (settings.Recover_Sensor_Gap && sensorClass == 1 && scanstart::SensorRowOf(sensorIndex).segmentLength != 0 &&
        setup.xResolution == ModelRowOf(modelIndex).opticalResolution)
        RepairSensorGap(pixels, readCount, target);
    // The swap follows the shading and tone steps, since both use per-channel data and need the
    // channels in their original order.
    if (setup.mode == 0 && setup.colorOrder == 6)
        lineConverter.SwapOrder(setup.planar != 0, setup.bitCode, pixels, readCount, target);
    if (neighbour) {
        if (lineArt) {
            // Each smoothed line goes through a staging line, so that no source line is
            // overwritten while it still serves as a neighbour.
            const uint32_t outBytes = pixels / 8;
            for (uint32_t i = 0; i < lines; ++i) {
                // One line at a time goes through the 8-bit staging line, and its bits are then
                // packed into the caller's buffer: 2480 pixels give 310 bytes per line.
                SmoothLines(pixels, 1, imageBuffer + size_t(i) * rawLine, lineConverter.staging8);
                lineConverter.ToBitonal(pixels, 1, lineConverter.staging8, buffer + size_t(i) * outBytes);
            }
        } else {
            // The source is the work buffer and the result goes to the caller's buffer, so no line
            // is overwritten while it is still needed.
            SmoothLines(pixels, lines, imageBuffer, buffer);
        }
        memmove(imageBuffer, imageBuffer + size_t(lines) * rawLine, 2 * rawLine);
    } else if (lineArt) {
        lineConverter.ToBitonal(pixels, lines, imageBuffer, buffer);
    } else if (viaWork) {
        // Reached only for 16-bit data with an odd caller address, where the work buffer served
        // just for alignment.
        memcpy(buffer, imageBuffer, size_t(lines) * rawLine);
    }

    // 8. Counts and the end of the scan.
    ++getImageCalls;
    // The count falls by the lines delivered and not by readCount, so the two extra neighbour
    // lines of the first call are not charged to the page.
    setup.remainingLines -= lines;
    if (setup.remainingLines == 0) EndScan();
    // The lines copied by a short call are valid; the code tells the caller that fewer arrived
    // than requested.
    if (shortCall) return PEL_END_OF_PAGE;
    return Succeed();
}

extern "C" uint8_t PELAPI Pel_GetImage(uint16_t lines, uint8_t* buffer) {
    ScanController* c = g_controller;
    if (!c) return PEL_ERR_INTERNAL;
    return c->GetImage(lines, buffer);
}
