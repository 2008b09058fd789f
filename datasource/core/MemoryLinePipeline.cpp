// The scanner device's line reader for memory transfers: the steps of ReadScan plus the frame's
// tone tables, colour adjustment and sharpening, line by line, straight into the host's strip.
#include <string.h>

#include <vector>

#include "ColorManagement.h"
#include "CoreGlobals.h"
#include "LinePipeline.h"
#include "LineScaling.h"
#include "ScanState.h"
#include "ScannerDevice.h"

xfer::FinishSettings CurrentFinishSettings();

namespace {
xfer::SharpenRing s_ring;
bool s_sharpening = false;
std::vector<uint8_t> s_scaled;
}  // namespace

// Called by the memory transfer when it starts: the sharpening look-ahead for this scan.
bool ResetLinePipeline(int sharpness, uint32_t width, int bytesPerPixel) {
    s_sharpening = sharpness != 0 && bytesPerPixel > 0;
    if (!s_sharpening) return true;
    return s_ring.Reset(width, bytesPerPixel, sharpness);
}

int CScannerDevice::ReadData(BYTE* buffer, DWORD size, DWORD* written, int* lastLine) {
    if (written) *written = 0;
    m_totalLines = m_param.block.lld.lines;
    const LldScanParameter& p = m_param.block.lld;
    const int B = p.bitsPerPixel / 8;
    const int P = p.pixelsPerLine;
    const int W = g_ImageWidth;
    const uint64_t rawBytes = linescale::LineBytes(P, B);
    const uint64_t readBytes = g_FilmDoubleDepth ? rawBytes * 2 : rawBytes;
    const uint64_t outBytes = linescale::LineBytes(W, B);
    const bool sharpen = s_sharpening && B > 0;
    if (m_linesDone >= m_totalLines && (!sharpen || s_ring.LinesIn() == 0)) {
        if (lastLine) *lastLine = 1;
        return 0;
    }
    if (!buffer || !g_RawLineBuffer || rawBytes == 0 || outBytes == 0 || readBytes > kRawLineBufferSize) {
        if (lastLine) *lastLine = 0;
        return 1;
    }
    xfer::FinishSettings settings = CurrentFinishSettings();
    const bool tables = B != 0 && (settings.adjustTables || settings.curveTables);
    const bool managed = (p.source != 2 || !m_param.block.negativeFilm) && (B == 1 || B == 2 || B == 3 || B == 6);
    linescale::ScaleInput scale{P, W, B, g_ScannedResolution, g_RequestedYResolution, g_ColumnDropPeriod};
    if (sharpen && s_scaled.size() < outBytes) s_scaled.resize(static_cast<size_t>(outBytes));

    // Never more raw lines than the size holds, never more output than fits the buffer.
    uint64_t n = size / rawBytes;
    if (n > size / outBytes) n = size / outBytes;
    if (n > uint64_t(m_totalLines - m_linesDone)) n = uint64_t(m_totalLines - m_linesDone);
    BYTE* out = buffer;
    DWORD count = 0;
    auto finishLine = [&](BYTE* line) {
        if (tables) xfer::ApplyLineTables(line, static_cast<size_t>(outBytes), B, settings);
        xfer::AdjustLineColour(line, static_cast<size_t>(W), B, settings);
    };
    auto cancelled = [&]() {
        if (!PumpDuringRead()) return false;
        CloseProgress();
        if (written) *written = count;
        if (lastLine) *lastLine = 0;
        return true;
    };
    // Lines kept as they come are read straight into the host's strip (finished there).
    const bool straight = !sharpen && !g_FilmDoubleDepth && linescale::KeepsLines(scale);
    for (uint64_t i = 0; i < n;) {
        const uint32_t batch = RawBatch(readBytes, n - i);
        if (!ReadRawLines(static_cast<DWORD>(readBytes), batch, managed, count, written, lastLine,
                          straight ? out : nullptr))
            return 1;
        for (uint32_t j = 0; j < batch; ++j, ++i) {
            const BYTE* raw = g_RawLineBuffer + j * readBytes;
            ++m_linesDone;
            UpdateProgress(m_progress);
            if (m_linesDone + 1 >= m_totalLines) CloseProgress();
            if (cancelled()) return 1;
            if (!sharpen) {
                if (!straight) linescale::ScaleLine(out, raw, scale, g_WorkBuffer[0], g_WorkBuffer[1], kWorkBufferSize);
                finishLine(out);
                out += outBytes;
                count += static_cast<DWORD>(outBytes);
            } else {
                linescale::ScaleLine(s_scaled.data(), raw, scale, g_WorkBuffer[0], g_WorkBuffer[1], kWorkBufferSize);
                finishLine(s_scaled.data());
                if (s_ring.Push(s_scaled.data(), out)) {
                    out += outBytes;
                    count += static_cast<DWORD>(outBytes);
                }
            }
            if (written) *written = count;
            if (cancelled()) return 1;
        }
    }
    // The last line comes out once all lines are in, when it still fits.
    int last = m_linesDone >= m_totalLines ? 1 : 0;
    if (sharpen && last) {
        if (uint64_t(count) + outBytes <= size) {
            if (s_ring.Flush(out)) count += static_cast<DWORD>(outBytes);
            s_ring.Reset(0, 0, 0);
        } else {
            last = 0;  // the next call delivers it
        }
    }
    if (written) *written = count;
    if (lastLine) *lastLine = last;
    return 0;
}
