// Reading the lines of a prepared scan: narrowing double-depth film lines, colour correction and
// horizontal scaling into the caller's buffer.
#include "ColorManagement.h"
#include "CoreGlobals.h"
#include "LineScaling.h"
#include "ScanProgress.h"
#include "ScanState.h"
#include "ScannerDevice.h"

int CScannerDevice::ReadScan(BYTE* buffer, DWORD size, DWORD* written, int* lastLine, int) {
    if (written) *written = 0;
    m_totalLines = m_param.block.lld.lines;
    if (m_linesDone >= m_totalLines || !buffer || !g_RawLineBuffer) {
        if (lastLine) *lastLine = 0;
        return 1;
    }
    const LldScanParameter& p = m_param.block.lld;
    const int B = p.bitsPerPixel / 8;
    const int P = p.pixelsPerLine;
    const int W = g_ImageWidth;
    const uint64_t rawBytes = linescale::LineBytes(P, B);
    const uint64_t readBytes = g_FilmDoubleDepth ? rawBytes * 2 : rawBytes;
    const uint64_t outBytes = linescale::LineBytes(W, B);
    // The raw line must fit the line buffer, the output line the work buffers' limits of the
    // 1-bit paths and the caller's buffer.
    if (rawBytes == 0 || outBytes == 0 || readBytes > kRawLineBufferSize) {
        if (lastLine) *lastLine = 0;
        return 1;
    }
    uint64_t n = size / rawBytes;
    if (n > size / outBytes) n = size / outBytes;  // never more output than the buffer holds
    if (n > uint64_t(m_totalLines - m_linesDone)) n = uint64_t(m_totalLines - m_linesDone);
    if (n == 0) {
        if (lastLine) *lastLine = 0;
        return 1;
    }
    const bool colourManaged = !g_IsPreviewScan && (p.source != 2 || !m_param.block.negativeFilm) &&
                               (B == 1 || B == 3 || B == 6);
    linescale::ScaleInput scale{P, W, B, g_ScannedResolution, g_RequestedYResolution, g_ColumnDropPeriod};
    // Lines kept as they come are read straight into the caller's buffer.
    const bool straight = !g_FilmDoubleDepth && linescale::KeepsLines(scale);
    BYTE* out = buffer;
    DWORD count = 0;
    for (uint64_t i = 0; i < n;) {
        const uint32_t batch = RawBatch(readBytes, n - i);
        if (!ReadRawLines(static_cast<DWORD>(readBytes), batch, colourManaged, count, written, lastLine,
                          straight ? out : nullptr))
            return 1;
        for (uint32_t j = 0; j < batch; ++j, ++i) {
            if (!straight)
                linescale::ScaleLine(out, g_RawLineBuffer + j * readBytes, scale, g_WorkBuffer[0], g_WorkBuffer[1],
                                     kWorkBufferSize);
            out += outBytes;
            count += static_cast<DWORD>(outBytes);
            if (written) *written = count;
            ++m_linesDone;
            if (PumpDuringRead()) {
                CloseProgress();
                if (lastLine) *lastLine = 0;
                return 1;
            }
            if (m_linesDone + 1 >= m_totalLines) CloseProgress();
            else UpdateProgress(m_progress);
        }
    }
    if (lastLine) *lastLine = m_linesDone >= m_totalLines ? 1 : 0;
    return 0;
}

uint32_t CScannerDevice::RawBatch(uint64_t readBytes, uint64_t wanted) {
    // The callers' lines fit the raw-line buffer, which holds the whole piece.
    static_assert(kRawBatchBytes <= kRawLineBufferSize, "a piece fits the raw-line buffer");
    uint64_t lines = kRawBatchBytes / readBytes;
    if (lines == 0) lines = 1;
    return static_cast<uint32_t>(lines < wanted ? lines : wanted);
}

bool CScannerDevice::ReadRawLines(DWORD readBytes, uint32_t lines, bool colourManaged, DWORD count, DWORD* written,
                                  int* lastLine, BYTE* into) {
    if (!into) into = g_RawLineBuffer;
    BYTE state = 0;
    const BYTE status = static_cast<BYTE>(m_ReadScan(&state, into, readBytes * lines));
    if (status != 0) {
        // A scanner that stopped answering holds the read until the library gives up on it; when
        // the user pressed Cancel meanwhile, the scan ends as cancelled, without a message.
        const bool cancelled = PumpMessages() != 0;
        CloseProgress();
        if (!cancelled) ShowStatusMessage(status);
        if (written) *written = count;
        if (lastLine) *lastLine = 0;
        return false;
    }
    for (uint32_t j = 0; j < lines; ++j) {
        BYTE* line = into + uint64_t(j) * readBytes;
        if (g_FilmDoubleDepth) linescale::NarrowTo8Bits(line, readBytes);
        if (colourManaged) ColorMatchLine(line, m_linesDone + static_cast<int>(j));
    }
    return true;
}

int CScannerDevice::PumpDuringRead() {
    const DWORD now = GetTickCount();
    if (!g_ScanCancelled && now - m_lastPump < kPumpIntervalMs) return 0;
    m_lastPump = now;
    return PumpMessages();
}
