// The memory transfer: the frame in strips of whole rows (or pieces of a row) in the host's
// buffers while the scanner is still reading; a rotated or mirrored frame is collected whole
// first and handed out turned.
#include <string.h>

#include <vector>

#include "CapabilityTable.h"
#include "ColorManagement.h"
#include "CoreGlobals.h"
#include "DsAssistor.h"
#include "ImageFinishing.h"
#include "ScanImage.h"
#include "ScanParam.h"
#include "ScanState.h"
#include "Scanner.h"
#include "TransferGeometry.h"
#include "TransferWindow.h"
#include "TripletHandlers.h"
#include "UiStrings.h"
#include "XferState.h"

// Hands a frame to the host one strip per call, with all progress between calls kept in the single
// static s_mem. A call in state 6 works out the geometry, prepares the scanner, moves to state 7
// and then falls through to deliver the first strip; calls in state 7 carry on from there. Rows
// come through NextRow, either from the scanner with lines dropped or repeated, or from the image
// that CollectWholeImage filled when the frame is rotated or mirrored. The last strip and a failed
// scan both end colour matching and clear s_mem, in that order.
bool ColourManagedFrame(const CScanParam& p);
bool ResetLinePipeline(int sharpness, uint32_t width, int bytesPerPixel);

namespace {

constexpr uint32_t kMinBuf = 16384;
// Announced to the host as the largest buffer and also applied as a cap in Execute, so a larger
// buffer is filled only this far.
constexpr uint32_t kMaxStrip = 65535;
constexpr uint32_t kOneBitPiece = 4096;

// The transfer in progress.
struct MemTransfer {
    bool active = false;
    bool managed = false;
    bool oneBit = false;
    uint32_t B = 1;            // bytes per pixel (1 for 1-bit frames)
    uint32_t width = 0;        // image width W (pixels)
    uint32_t rowBytes = 0;     // R
    uint32_t rows = 0;         // rows the host receives
    uint32_t lineBytes = 0;    // one line as the line reader writes it, or the raw line if larger
    int scanLines = 0;         // N
    // Scanned rows: line dropping, repetition above 4800 dpi.
    std::vector<uint8_t> line;
    // Copy of the row being repeated, needed because the host's buffer may be a different one at
    // the next call.
    std::vector<uint8_t> lastRow;
    int linesRead = 0;
    int kept = 0;
    float dropCounter = 0.0f;
    float dropPeriod = 0.0f;
    int fixedCopies = 0;
    // Set when the requested resolution above 4800 is no multiple of it, so the number of extra
    // copies varies from row to row.
    bool fractional = false;
    float q = 0.0f, prev = 0.0f;
    int repeatsLeft = 0;
    bool scanEnded = false;
    bool repeating = false;    // one-row strips
    // Output geometry (after rotation).
    bool oriented = false;
    uint32_t outWidth = 0, outRows = 0, outRowBytes = 0;
    // Strip state.
    uint32_t delivered = 0;
    // Bytes of pieceRow already handed out; 0 means that the next call must fetch a new row.
    uint32_t pieceOffset = 0;
    std::vector<uint8_t> pieceRow;
};
MemTransfer s_mem;

void ResetStrips() {
    s_mem = MemTransfer();
}

// The next row of the scanned frame, W pixels; rows past the end of the scan are blank.
bool NextScanRow(CFakeScanner* scanner, uint8_t* dst) {
    MemTransfer& m = s_mem;
    // Pending copies go out before the scanner is read again, so a repeated row costs no read.
    if (m.repeatsLeft > 0) {
        --m.repeatsLeft;
        memcpy(dst, m.lastRow.data(), m.rowBytes);
        return true;
    }
    int idle = 0;
    for (;;) {
        if (m.scanEnded) {
            memset(dst, 0, m.rowBytes);
            return true;
        }
        DWORD written = 0;
        int last = 0;
        if (scanner->ReadData(m.line.data(), m.lineBytes, &written, &last) != 0) return false;
        if (last) m.scanEnded = true;
        // A read may succeed without a full row, for instance while the sharpening ring waits for
        // its second line. Four such reads are tolerated for one row and the fifth fails it, which
        // keeps a silent reader from looping forever.
        if (written < m.rowBytes) {
            if (!last && ++idle > 4) return false;  // the reader delivers nothing more
            continue;
        }
        ++m.linesRead;
        if (m.dropCounter != 0.0f && m.linesRead != m.scanLines &&
            m.linesRead == static_cast<int>(m.dropCounter * m.dropPeriod)) {
            m.dropCounter += 1.0f;
            continue;
        }
        ++m.kept;
        memcpy(dst, m.line.data(), m.rowBytes);
        int copies = m.fixedCopies;
        if (m.fractional) {
            // The copies are extra rows after this one. With q = 1.5 and prev starting at q, the
            // first row gets none and rows 2 to 6 get one each; at row 7, 11 rows are out against
            // v = 10.5, so the comparison with delivered cancels its copy.
            const float v = static_cast<float>(m.kept) * m.q;
            copies = static_cast<int>(v - m.prev);
            if (copies < 0 || static_cast<float>(m.delivered) > v) copies = 0;
            m.prev = v;
        }
        if (copies > 0) {
            memcpy(m.lastRow.data(), dst, m.rowBytes);
            m.repeatsLeft = copies;
        }
        return true;
    }
}

// Output row y: the scanned row, or the row of the turned image.
bool NextRow(CFakeScanner* scanner, uint8_t* dst) {
    // The turned image is addressed by delivered, so that must be the index of the row wanted.
    if (s_mem.oriented) {
        xfer::OrientedRow(TransferImage(), g_RotationCode, s_mem.delivered, s_mem.outWidth, dst);
        return true;
    }
    return NextScanRow(scanner, dst);
}

// Collects the whole frame into the assistor's image, mirrors it, and turns the output round.
// Returns 0, or the condition code of the failure (no memory for the image, or the scanner's).
TW_UINT16 CollectWholeImage(CFakeScanner* scanner) {
    MemTransfer& m = s_mem;
    CScanImage& image = TransferImage();
    const WORD channels = (m.B == 3 || m.B == 6) ? 3 : 1;
    const WORD bits = m.oneBit ? 1 : (m.B == 2 || m.B == 6) ? 16 : 8;
    BOOL ok = FALSE;
    try {
        ok = image.Create(channels, bits, static_cast<LONG>(m.width), static_cast<LONG>(m.rows),
                          static_cast<LONG>(caps::CurrentFloat(ICAP_XRESOLUTION)),
                          static_cast<LONG>(caps::CurrentFloat(ICAP_YRESOLUTION)));
    } catch (...) {
        ok = FALSE;
    }
    if (!ok) {
        BrandMessageBox(IDS_MEMORY_NOT_ENOUGH, MB_OK);
        return TWCC_LOWMEMORY;
    }
    for (uint32_t y = 0; y < m.rows; ++y) {
        // NextScanRow compares delivered with its running sum when repeating fractionally, so the
        // count has to advance with each row here as well.
        m.delivered = y;
        if (!NextScanRow(scanner, image.GetBits() + uint64_t(y) * m.rowBytes)) return TWCC_OPERATIONERROR;
    }
    // From here on delivered counts rows of the turned image, so it starts again at 0.
    m.delivered = 0;
    if (g_MirrorCode) xfer::MirrorInPlace(image, g_MirrorCode);
    xfer::OrientedSize(image, g_RotationCode, &m.outWidth, &m.outRows);
    m.outRowBytes = static_cast<uint32_t>(xfer::RowBytes(m.outWidth, image.GetDepth()));
    // Set only once the image is complete, since it makes NextRow read from the image instead of
    // the scanner.
    m.oriented = true;
    return TWCC_SUCCESS;
}

}  // namespace

bool EndMemoryTransfer() {
    if (!s_mem.active) return false;
    // Must come before ResetStrips, which clears the managed flag.
    if (s_mem.managed) ColorMatchEnd();
    ResetStrips();
    return true;
}

TW_UINT16 CSetupMemXferHandler::Execute(TwainTriplet* t) {
    CDsAssistor* a = Assistor();
    const TW_UINT16 s = a->GetState();
    TW_UINT16 result;
    if (s != kState4 && s != kState5 && s != kState6) {
        result = Fail(TWCC_SEQERROR);
    } else if (t->MSG != MSG_GET) {
        result = Fail(TWCC_BADPROTOCOL);
    } else if (!t->pData) {
        result = Fail(TWCC_BADVALUE);
    } else {
        auto* setup = static_cast<TW_SETUPMEMXFER*>(t->pData);
        setup->MinBufSize = kMinBuf;
        setup->MaxBufSize = kMaxStrip;
        setup->Preferred = kMaxStrip;
        result = TWRC_SUCCESS;
    }
    if (g_FrameRewind && !g_Version4) ++g_FrameCounter;
    return result;
}

TW_UINT16 CImageMemXferHandler::Execute(TwainTriplet* t) {
    CDsAssistor* a = Assistor();
    auto* mx = static_cast<TW_IMAGEMEMXFER*>(t->pData);
    const int f = ServedFrame();
    if (g_ScanBusy && !g_ScanBetweenCalls) return Fail(TWCC_SEQERROR);
    ScanCallScope scope;
    if (t->MSG != MSG_GET) {
        const TW_UINT16 r = Fail(TWCC_BADPROTOCOL);
        ApplyWindowRule(false, f);
        return r;
    }
    if (!mx) return Fail(TWCC_BADVALUE);
    // State 6 starts a frame unless g_MemoryXferEnded is set; state 7 continues one and needs an
    // active s_mem.
    const TW_UINT16 state = a->GetState();
    // After the host ended a transfer before its last strip, a further call is no continuation.
    if (state == kState6 ? g_MemoryXferEnded != 0 : (state != kState7 || !s_mem.active)) return Fail(TWCC_SEQERROR);

    // The host's buffer: its length bounds every strip; a handle is locked for the copy.
    const bool isHandle = (mx->Memory.Flags & TWMF_HANDLE) != 0;
    if (!mx->Memory.TheMem || mx->Memory.Length == 0) return Fail(TWCC_BADVALUE);

    // Every failure leaves its condition code for DAT_STATUS.
    auto fail = [&](TW_UINT16 result, TW_UINT16 cc) {
        // This path is for failures once a scan is being set up or running: it ends the scan and
        // returns to state 6. Plain Fail calls further down leave the scan alone.
        if (s_mem.managed) ColorMatchEnd();
        ResetStrips();
        a->SetConditionCode(cc);
        // The failed scan ends here, whatever message was shown.
        a->ScanDone();
        g_EndOfScanDone = 1;
        a->SetState(kState6);
        ApplyWindowRule(false, f);
        a->RequestClose(0);  // a failed or cancelled scan ends in a close request
        return result;
    };

    if (state == kState6) {
        DisableWindowForTransfer();
        g_EndOfScanDone = 0;
        ResetStrips();
        CScanParam& rec = ScanParamAt(f);
        a->BuildScanParam(&rec, f);
        const int bits = rec.block.lld.bitsPerPixel;
        // Without an earlier information answer the image size is derived here from the current
        // frame and resolutions.
        if (!g_InfoAnswered) {
            float rect[4];
            caps::GetCurrentFrame(rect);
            const float xr = caps::CurrentFloat(ICAP_XRESOLUTION), yr = caps::CurrentFloat(ICAP_YRESOLUTION);
            g_ImageWidth = static_cast<int>(xfer::FallbackImageWidth(xr, yr, rect[2] - rect[1], bits == 1));
            g_ImageHeight = static_cast<int>(xfer::FallbackImageLength(yr, rect[3] - rect[0]));
        }
        MemTransfer& m = s_mem;
        m.oneBit = bits == 1;
        m.B = m.oneBit ? 1 : static_cast<uint32_t>(bits / 8);
        m.width = static_cast<uint32_t>(g_ImageWidth);
        const int depth = m.oneBit ? 1 : static_cast<int>(m.B * 8);
        const uint64_t R = xfer::RowBytes(m.width, depth);
        FetchOrientation();
        const bool turned = g_RotationCode != 0 || g_MirrorCode != 0;
        // Only a turned frame has to fit in memory as a whole; an upright one is streamed row by
        // row, so this result is ignored for it.
        const bool wholeFits =
            z58size::CheckedBytes("MemoryTransfer", {R, uint64_t(g_ImageHeight > 0 ? g_ImageHeight : 0)}, nullptr);
        if (R == 0 || g_ImageHeight <= 0 || R > 0x7FFFFFFF || (turned && !wholeFits)) {
            if (turned && R != 0) {
                BrandMessageBox(IDS_MEMORY_NOT_ENOUGH, MB_OK);
                ResetStrips();
                ApplyWindowRule(false, f);
                return Fail(TWCC_LOWMEMORY);
            }
            ResetStrips();
            ApplyWindowRule(false, f);
            return Fail(TWCC_BADVALUE);
        }
        int ppl = static_cast<int>(a->GetImageWidth()), lines = static_cast<int>(a->GetImageHeight()), bytes = 0;
        // The values that ppl and lines hold after this call, not the ones passed in, size the raw
        // line and count the scan lines.
        if (!a->PrepareScanner(&bytes, &ppl, &lines)) return fail(TWRC_CANCEL, TWCC_OPERATIONERROR);
        a->SetState(kState7);
        a->SetImageWidth(static_cast<DWORD>(ppl));
        a->SetImageHeight(static_cast<DWORD>(lines));
        m.active = true;
        m.rowBytes = static_cast<uint32_t>(R);
        m.rows = static_cast<uint32_t>(g_ImageHeight);
        m.scanLines = lines;
        const uint64_t raw = xfer::RowBytes(static_cast<uint32_t>(ppl), depth);
        // The line buffer must hold the longer of raw line and output row, because
        // CScannerDevice::ReadData divides its size by both lengths and would read no line at all
        // if either did not fit.
        m.lineBytes = static_cast<uint32_t>(raw > R ? raw : R);
        m.line.assign(m.lineBytes, 0);
        m.lastRow.assign(m.rowBytes, 0);
        m.dropCounter = g_ColumnDropFlag;
        m.dropPeriod = g_ColumnDropPeriod;
        const int Y = g_RequestedYResolution;
        if (Y > 4800) {
            m.repeating = true;
            m.fractional = Y % 4800 != 0;
            // Counts copies beyond the row itself: 9600 gives 1, so each row appears twice, while
            // 7200 gives 0 and leaves the copies to q.
            m.fixedCopies = Y / 4800 - 1;
            m.q = lines > 0 ? static_cast<float>(m.rows) / static_cast<float>(lines) : 0.0f;
            m.prev = m.q;
        }
        if (m.oneBit) g_SharpnessChoice = 0;
        // One-bit frames pass 0 bytes per pixel, which also switches sharpening off in the line
        // pipeline.
        ResetLinePipeline(g_SharpnessChoice, m.width, m.oneBit ? 0 : static_cast<int>(m.B));
        if (ColourManagedFrame(rec)) {
            ColorMatchBegin(ppl);
            m.managed = true;
        }
        m.outWidth = m.width;
        m.outRows = m.rows;
        m.outRowBytes = m.rowBytes;
        if (turned) {
            const TW_UINT16 cc = CollectWholeImage(a->GetScanner());
            // Lack of memory, or a status already shown, is reported as a failure; other scan
            // errors count as a cancel.
            if (cc) return fail(cc == TWCC_LOWMEMORY || g_StatusShown ? TWRC_FAILURE : TWRC_CANCEL, cc);
        }
    }

    MemTransfer& m = s_mem;
    BYTE* dst = static_cast<BYTE*>(isHandle ? GlobalLock(static_cast<HGLOBAL>(mx->Memory.TheMem)) : mx->Memory.TheMem);
    if (!dst) return fail(TWRC_FAILURE, TWCC_LOWMEMORY);
    const uint32_t cap = mx->Memory.Length < kMaxStrip ? mx->Memory.Length : kMaxStrip;
    const uint32_t K = m.outRowBytes;
    // Pieces end on whole pixels: a buffer of 16384 bytes carries 16383 bytes of 3-byte pixels.
    // One-bit pieces stop at 4096 bytes, so a row of 10000 goes out as 4096, 4096 and 1808 if the
    // buffer holds that much.
    uint32_t pieceMax = m.oneBit ? (K > kOneBitPiece ? kOneBitPiece : K) : cap / m.B * m.B;
    if (m.oneBit && pieceMax > cap) pieceMax = cap;
    // A long one-bit row is split even when the buffer could take it whole.
    const bool pieces = K > cap || (m.oneBit && K > kOneBitPiece);
    if (pieces && pieceMax == 0) {
        if (isHandle) GlobalUnlock(static_cast<HGLOBAL>(mx->Memory.TheMem));
        return Fail(TWCC_BADVALUE);  // the buffer cannot hold a single pixel; the transfer goes on
    }

    mx->Compression = TWCP_NONE;
    mx->BytesPerRow = K;
    mx->Columns = m.outWidth;
    mx->XOffset = 0;
    mx->YOffset = m.delivered;
    bool ok = true;
    if (!pieces) {
        uint32_t n = cap / K;
        // One row per strip keeps delivered exact for the copy calculation in NextScanRow, since
        // it is updated only after the loop.
        if (m.repeating && !m.oriented) n = 1;
        if (n > m.outRows - m.delivered) n = m.outRows - m.delivered;
        uint32_t done = 0;
        for (; done < n && ok; ++done) ok = NextRow(a->GetScanner(), dst + uint64_t(done) * K);
        mx->Rows = done;
        mx->BytesWritten = done * K;
        m.delivered += done;
    } else {
        if (m.pieceRow.size() < K) m.pieceRow.assign(K, 0);
        // The row is fetched for its first piece only and then kept in pieceRow for the following
        // calls; fetching again would skip a row.
        if (m.pieceOffset == 0) ok = NextRow(a->GetScanner(), m.pieceRow.data());
        const uint32_t len = K - m.pieceOffset < pieceMax ? K - m.pieceOffset : pieceMax;
        memcpy(dst, m.pieceRow.data() + m.pieceOffset, len);
        mx->Rows = 1;
        mx->BytesPerRow = len;
        mx->BytesWritten = len;
        // Columns and offset are in pixels: a row of 100002 bytes at 3 bytes per pixel with a
        // 65535-byte cap goes out as 21845 columns at offset 0, then 11489 at offset 21845.
        mx->Columns = m.oneBit ? len * 8 : len / m.B;
        mx->XOffset = m.oneBit ? m.pieceOffset * 8 : m.pieceOffset / m.B;
        m.pieceOffset += len;
        // The row counts as delivered only after its last piece, so all its pieces carry the same
        // YOffset.
        if (m.pieceOffset >= K) {
            m.pieceOffset = 0;
            ++m.delivered;
        }
    }
    // Unlocked before the result is examined, so the failure path leaves no lock behind.
    if (isHandle) GlobalUnlock(static_cast<HGLOBAL>(mx->Memory.TheMem));
    if (!ok) {
        mx->Rows = mx->BytesWritten = 0;
        return fail(g_StatusShown ? TWRC_FAILURE : TWRC_CANCEL, TWCC_OPERATIONERROR);
    }
    if (m.delivered < m.outRows) return TWRC_SUCCESS;
    if (m.managed) ColorMatchEnd();
    // Clearing s_mem also clears active, so another call in state 7 is answered with a sequence
    // error.
    ResetStrips();
    ApplyWindowRule(true, f);
    return TWRC_XFERDONE;
}
