// The image triplets of state 6: what the next image will look like, the native transfer of one
// finished bitmap in global memory, its colour table, and the reader that fills the assistor's
// image with the whole scanned frame.
#include <string.h>

#include <vector>

#include "CapabilityTable.h"
#include "ColorManagement.h"
#include "CoreGlobals.h"
#include "DsAssistor.h"
#include "FrameValues.h"
#include "ImageFinishing.h"
#include "MainDlg.h"
#include "ScanImage.h"
#include "ScanParam.h"
#include "ScanState.h"
#include "Scanner.h"
#include "ScannerDevice.h"
#include "TransferGeometry.h"
#include "TransferWindow.h"
#include "TripletHandlers.h"
#include "UiStrings.h"
#include "XferState.h"

namespace {

TW_FIX32 Fix(float v) {
    xfer::Fix32Parts p = xfer::ToFix32(v);
    TW_FIX32 f;
    f.Whole = p.whole;
    f.Frac = p.frac;
    return f;
}

// Hosts whose native transfers move on to the next frame themselves.
bool AdvancesFrameCounter() {
    const char* n = g_HostProgramName;
    if (g_EightBitHost && strcmp(n, "ACDSee.exe") != 0 && strcmp(n, "ACDSEE.EXE") != 0) return true;
    static const char* const kHosts[] = {"qvr8.exe", "QVR8.EXE", "LumenAtelierX.exe", "KODAKIMG.EXE", "kodakimg.exe"};
    for (const char* h : kHosts)
        if (strcmp(n, h) == 0) return true;
    return false;
}

int DepthOf(const CScanParam& p) {
    switch (p.block.lld.bitsPerPixel) {
    case 1: return 1;
    case 8: return 8;
    case 16: return 16;
    case 24: return 24;
    case 48: return 48;
    default: return 0;
    }
}

}  // namespace

// Whether the frame of this record is colour-managed around the transfer.
bool ColourManagedFrame(const CScanParam& p) {
    return p.block.lld.source == 0 || (p.block.lld.source == 2 && !p.block.negativeFilm);
}

// Sizes of a frame's image and bitmap; false when they cannot be held (refused before scanning).
bool FrameFits(const CScanParam& p, uint32_t width, uint32_t height) {
    const int depth = DepthOf(p);
    if (depth == 0 || width == 0 || height == 0) return false;
    return CScanImage::BlockSize(depth, width, height, "FrameFits") != 0;  // 0 above the block cap
}

TW_UINT16 CImageInfoHandler::Execute(TwainTriplet* t) {
    CDsAssistor* a = Assistor();
    if (a->GetState() != kState6) return Fail(TWCC_SEQERROR);
    if (t->MSG != MSG_GET) return Fail(TWCC_BADPROTOCOL);
    auto* info = static_cast<TW_IMAGEINFO*>(t->pData);
    if (!info) return Fail(TWCC_BADVALUE);

    int f = 0;
    const bool frames = WindowHoldsFrames();
    if (frames) {
        const int count = g_JobCount > 8 ? 8 : g_JobCount;
        if (g_FrameCounter < count) {
            f = g_FrameCounter;
            ++g_FrameCounter;
        } else {
            f = count - 1;  // past the last frame: answered for the last one
        }
    }
    const CDsAssistor::InfoGeometry g = a->AnswerImageGeometry(f);
    const float xr = g.xResolution, yr = g.yResolution;
    const int type = g.pixelType, bits = g.bits;

    memset(info, 0, sizeof *info);
    info->XResolution = Fix(xr);
    info->YResolution = Fix(yr);
    info->PixelType = static_cast<TW_INT16>(type);
    info->BitsPerPixel = static_cast<TW_INT16>(bits);
    info->Planar = FALSE;
    info->Compression = TWCP_NONE;
    if (bits < 24) {
        info->SamplesPerPixel = 1;
        info->BitsPerSample[0] = static_cast<TW_INT16>(bits);
    } else {
        info->SamplesPerPixel = 3;
        for (int i = 0; i < 4; ++i) info->BitsPerSample[i] = static_cast<TW_INT16>(bits / 3);
    }
    const bool oneBit = bits == 1;
    uint32_t W = g.width, L = g.length;
    FetchOrientation();
    if (g_RotationCode == 1 || g_RotationCode == 3) {
        uint32_t w2 = L;
        L = W;
        W = oneBit ? w2 / 8 * 8 : w2;
    }
    info->ImageWidth = static_cast<TW_INT32>(W);
    info->ImageLength = static_cast<TW_INT32>(L);
    CMainDlg* main = g_NoUiMode ? nullptr : CMainDlg::Current();
    if (g_FrameRewind && ((main && main->IsFilmMode()) || frames) && g_FrameCounter > 0) --g_FrameCounter;
    return TWRC_SUCCESS;
}

CDsAssistor::InfoGeometry CDsAssistor::AnswerImageGeometry(int f) {
    InfoGeometry g;
    g.xResolution = GetFrameXResolution(f);
    g.yResolution = GetFrameYResolution(f);
    g.pixelType = GetFramePixelType(f);
    g.bits = GetFrameBits(g.pixelType, f);
    float rect[4];
    GetFrameRect(f, rect);
    const bool oneBit = g.bits == 1;
    g.width = xfer::InfoImageWidth(g.xResolution, g.yResolution, rect[2] - rect[1], oneBit);
    g.length = xfer::InfoImageLength(g.yResolution, rect[3] - rect[0], oneBit);
    g_ImageWidth = static_cast<int>(g.width);
    g_ImageHeight = static_cast<int>(g.length);
    g_InfoAnswered = 1;
    return g;
}

int CDsAssistor::ReadWholeImage(CScanParam* p, uint32_t headroom) {
    const LldScanParameter& lld = p->block.lld;
    const WORD channels = lld.pixelType == 4 ? 3 : 1;
    WORD bits;
    switch (lld.bitsPerPixel) {
    case 1: bits = 1; break;
    case 8: case 24: bits = 8; break;
    case 16: case 48: bits = 16; break;
    default: return 0;
    }
    LONG width = g_ImageWidth;
    if (lld.pixelType != 0) width = width / 4 * 4;
    const LONG lines = static_cast<LONG>(GetImageHeight());
    // The host receives the size its image information announced.
    LONG height = (g_InfoAnswered || g_RequestedYResolution != lld.yResolution) ? g_ImageHeight : lines;
    const LONG xres = static_cast<LONG>(caps::CurrentFloat(ICAP_XRESOLUTION));
    const LONG yres = static_cast<LONG>(caps::CurrentFloat(ICAP_YRESOLUTION));
    CScanImage& image = TransferImage();
    BOOL created = FALSE;
    try {
        // Whole-byte rows fill the block exactly: every row is written below (the rows the scanner
        // does not deliver are cleared), so the block needs no zero fill first.
        created = bits == 1 ? image.Create(channels, bits, width, height, xres, yres)
                            : image.CreateForOverwrite(channels, bits, width, height, xres, yres, headroom);
    } catch (...) {
        created = FALSE;
    }
    if (!created) {
        BrandMessageBox(IDS_MEMORY_NOT_ENOUGH, MB_OK);
        return 0;
    }
    if (BYTE* pal = image.GetPalette()) {
        if (image.GetDepth() == 1) {
            memset(pal, 0, 3);
            memset(pal + 3, 255, 3);
        } else if (image.GetDepth() == 8) {
            for (int i = 0; i < 256; ++i) pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = static_cast<BYTE>(i);
        }
    }
    const int depth = image.GetDepth();
    const uint64_t rowBytes = xfer::RowBytes(static_cast<uint32_t>(width), depth);
    const uint64_t rawBytes = xfer::RowBytes(static_cast<uint32_t>(GetImageWidth()), depth);
    // The reader's output lines (of the frame's full width) follow one another in the buffer; it
    // holds a piece of them, and at least one line whichever of the raw, the output and the row is
    // the longest.
    const uint64_t stride = xfer::RowBytes(static_cast<uint32_t>(g_ImageWidth), depth);
    uint64_t lineBytes = rowBytes > rawBytes ? rowBytes : rawBytes;
    if (stride > lineBytes) lineBytes = stride;
    if (rowBytes == 0 || stride < rowBytes || lineBytes > 0x7FFFFFFF) return 0;
    uint64_t pieceLines = kRawBatchBytes / lineBytes;
    if (pieceLines == 0) pieceLines = 1;
    if (pieceLines > uint64_t(lines > 0 ? lines : 1)) pieceLines = uint64_t(lines > 0 ? lines : 1);
    std::vector<BYTE> piece;
    try {
        piece.resize(static_cast<size_t>(pieceLines * lineBytes));
    } catch (...) {
        BrandMessageBox(IDS_MEMORY_NOT_ENOUGH, MB_OK);
        return 0;
    }

    // Rows above 4800 dpi are repeated; below the scanned resolution lines are dropped.
    const int R = g_RequestedYResolution;
    const bool upscale = R > 4800;
    const bool fractional = upscale && R % 4800 != 0;
    const int fixedCopies = upscale ? R / 4800 - 1 : 0;
    const float q = lines > 0 ? static_cast<float>(height) / static_cast<float>(lines) : 0.0f;
    float prev = q;
    float c = g_ColumnDropFlag;
    const float period = g_ColumnDropPeriod;
    BYTE* bitsOut = image.GetBits();
    LONG filled = 0;
    int count = 0, kept = 0;
    int last = 0;
    int emptyReads = 0;
    // Lines that are kept as they come (no dropped or repeated lines, rows as long as the lines)
    // are read straight into the image's rows while a whole piece of them still fits.
    const bool asRead = c == 0.0f && !upscale && stride == rowBytes;
    auto clearRest = [&] {
        if (bits != 1 && filled < height)
            memset(bitsOut + uint64_t(filled) * rowBytes, 0, uint64_t(height - filled) * rowBytes);
    };
    while (!last) {
        DWORD written = 0;
        const bool straight = asRead && uint64_t(height - filled) * rowBytes >= piece.size();
        BYTE* into = straight ? bitsOut + uint64_t(filled) * rowBytes : piece.data();
        if (m_scanner->ReadScan(into, static_cast<DWORD>(piece.size()), &written, &last, 1) != 0) {
            clearRest();
            return 0;
        }
        const uint64_t got = written / stride;
        if (got == 0) {
            if (++emptyReads > 16) {  // the scanner delivers nothing more
                clearRest();
                return 0;
            }
            continue;
        }
        emptyReads = 0;
        if (straight) {
            count += static_cast<int>(got);
            kept += static_cast<int>(got);
            filled += static_cast<LONG>(got);
            continue;
        }
        for (uint64_t k = 0; k < got; ++k) {
            const BYTE* line = piece.data() + k * stride;
            ++count;
            if (c != 0.0f && count != lines && count == static_cast<int>(c * period)) {
                c += 1.0f;
                continue;
            }
            ++kept;
            if (filled < height) memcpy(bitsOut + uint64_t(filled++) * rowBytes, line, rowBytes);
            int copies = fixedCopies;
            if (fractional) {
                const float v = static_cast<float>(kept) * q;
                copies = static_cast<int>(v - prev);
                if (copies < 0 || static_cast<float>(filled) > v) copies = 0;
                prev = v;
            }
            for (int i = 0; i < copies && filled < height; ++i, ++count)
                memcpy(bitsOut + uint64_t(filled++) * rowBytes, line, rowBytes);
        }
    }
    clearRest();
    return 1;
}

TW_UINT16 CImageNativeXferHandler::Execute(TwainTriplet* t) {
    CDsAssistor* a = Assistor();
    if (AdvancesFrameCounter()) ++g_FrameCounter;
    const int f = ServedFrame();
    // A transfer asked for while a scan runs changes nothing.
    if (g_ScanBusy && !g_ScanBetweenCalls) return Fail(TWCC_SEQERROR);
    ScanCallScope scope;
    TW_UINT16 result;
    if (a->GetState() != kState6) {
        result = Fail(TWCC_SEQERROR);
    } else if (t->MSG != MSG_GET) {
        result = Fail(TWCC_BADPROTOCOL);
    } else if (!t->pData) {
        return Fail(TWCC_BADVALUE);
    } else {
        auto* handle = static_cast<TW_MEMREF*>(t->pData);
        *handle = nullptr;
        DisableWindowForTransfer();
        g_EndOfScanDone = 0;
        int ppl = static_cast<int>(a->GetImageWidth());
        int lines = static_cast<int>(a->GetImageHeight());
        CScanParam& rec = ScanParamAt(f);
        a->BuildScanParam(&rec, f);
        // Without an image information the sizes come from the record's own frame.
        if (!g_InfoAnswered) {
            float rect[4];
            caps::GetCurrentFrame(rect);
            const float xr = caps::CurrentFloat(ICAP_XRESOLUTION), yr = caps::CurrentFloat(ICAP_YRESOLUTION);
            const bool oneBit = rec.block.lld.bitsPerPixel == 1;
            g_ImageWidth = static_cast<int>(xfer::FallbackImageWidth(xr, yr, rect[2] - rect[1], oneBit));
            g_ImageHeight = static_cast<int>(xfer::FallbackImageLength(yr, rect[3] - rect[0]));
        }
        const int depth = rec.block.lld.bitsPerPixel;
        bool ok = true, managed = false;
        // 16- and 48-bit frames have no bitmap form, and an image that cannot be held is refused
        // before the scanner starts.
        if (depth == 16 || depth == 48) {
            ok = false;
        } else if (!FrameFits(rec, static_cast<uint32_t>(g_ImageWidth), static_cast<uint32_t>(g_ImageHeight))) {
            BrandMessageBox(IDS_MEMORY_NOT_ENOUGH, MB_OK);
            ok = false;
        } else {
            int bytes = 0;
            ok = a->PrepareScanner(&bytes, &ppl, &lines) != 0;
        }
        if (ok) {
            a->BuildScanParam(&rec, f);
            FetchOrientation();
            a->SetImageWidth(static_cast<DWORD>(ppl));
            a->SetImageHeight(static_cast<DWORD>(lines));
            if (ColourManagedFrame(rec)) {
                ColorMatchBegin(ppl);
                managed = true;
            }
            // Colour images are read with room for the bitmap's header, so that their block can
            // become the bitmap.
            ok = a->ReadWholeImage(&rec, depth == 24 ? xfer::DibHeaderBytes(24) : 0) != 0;
            if (ok) {
                HGLOBAL dib = a->BuildDib();
                if (dib) *handle = dib;
                else ok = false;
            }
            if (managed) ColorMatchEnd();
        }
        if (ok) {
            result = TWRC_XFERDONE;
        } else {
            *handle = nullptr;
            a->SetState(kState5);
            result = TWRC_CANCEL;
            a->ScanDone();
            g_EndOfScanDone = 1;
        }
    }
    if (result != TWRC_FAILURE) a->SetState(kState7);
    if (result == TWRC_XFERDONE) ApplyWindowRule(true, f);
    else a->RequestClose(0);
    return result;
}

TW_UINT16 CPalette8Handler::Execute(TwainTriplet* t) {
    CDsAssistor* a = Assistor();
    const TW_UINT16 s = a->GetState();
    if (s != kState4 && s != kState5 && s != kState6) return Fail(TWCC_SEQERROR);
    switch (t->MSG) {
    case MSG_GET: {
        auto* pal = static_cast<TW_PALETTE8*>(t->pData);
        if (!pal) return Fail(TWCC_BADVALUE);
        memset(pal, 0, sizeof *pal);
        pal->PaletteType = TWPA_RGB;
        const int depth = TransferImage().GetDepth();
        HGLOBAL dib = TransferImage().GetBits() ? a->BuildDib() : nullptr;
        if (dib) {
            const BYTE* block = static_cast<const BYTE*>(GlobalLock(dib));
            const int n = depth == 1 ? 2 : depth == 8 ? 256 : 0;
            pal->NumColors = static_cast<TW_UINT16>(n);
            for (int i = 0; i < n && block; ++i) {
                const BYTE* q = block + 40 + 4 * i;
                pal->Colors[i].Index = static_cast<TW_UINT8>(i);
                pal->Colors[i].Channel1 = q[2];
                pal->Colors[i].Channel2 = q[1];
                pal->Colors[i].Channel3 = q[0];
            }
            GlobalUnlock(dib);
            GlobalFree(dib);
        }
        return TWRC_SUCCESS;
    }
    case MSG_GETDEFAULT:
    case MSG_SET:
    case MSG_RESET:
        return TWRC_SUCCESS;
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}
