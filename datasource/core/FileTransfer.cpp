// The file transfer: the host names a file, the frame is scanned, finished and written into it
// as a Windows BMP.
#include <string.h>

#include "CoreGlobals.h"
#include "DsAssistor.h"
#include "ScanParam.h"
#include "ScanState.h"
#include "TransferWindow.h"
#include "TripletHandlers.h"
#include "XferState.h"

bool FrameFits(const CScanParam& p, uint32_t width, uint32_t height);

namespace {

// The named file exists, or is created empty; false when it can be neither.
bool EnsureFile(const char* name) {
    if (!name || !*name) return false;
    if (GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES) return true;
    HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

}  // namespace

TW_UINT16 CSetupFileXferHandler::Execute(TwainTriplet* t) {
    CDsAssistor* a = Assistor();
    const TW_UINT16 s = a->GetState();
    if (s != kState4 && s != kState5 && s != kState6) return Fail(TWCC_SEQERROR);
    auto* setup = static_cast<TW_SETUPFILEXFER*>(t->pData);
    switch (t->MSG) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT: {
        if (!setup) return Fail(TWCC_BADVALUE);
        memset(setup->FileName, 0, sizeof setup->FileName);
        strncpy(setup->FileName, a->GetFileName(), sizeof setup->FileName - 1);
        setup->Format = TWFF_BMP;
        setup->VRefNum = 0;
        return TWRC_SUCCESS;
    }
    case MSG_SET: {
        if (!setup) return Fail(TWCC_BADVALUE);
        // The host's array need not hold a terminator.
        char name[sizeof setup->FileName];
        memcpy(name, setup->FileName, sizeof name - 1);
        name[sizeof name - 1] = 0;
        a->SetFileName(name);
        if (!EnsureFile(name)) return Fail(TWCC_BADVALUE);
        return TWRC_SUCCESS;
    }
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 CImageFileXferHandler::Execute(TwainTriplet* t) {
    CDsAssistor* a = Assistor();
    const int counted = g_FrameCounter - 1;
    if (g_ScanBusy && !g_ScanBetweenCalls) return Fail(TWCC_SEQERROR);
    ScanCallScope scope;
    TW_UINT16 result;
    if (a->GetState() != kState6) {
        result = Fail(TWCC_SEQERROR);
    } else if (t->MSG != MSG_GET) {
        result = Fail(TWCC_BADPROTOCOL);
    } else {
        DisableWindowForTransfer();
        g_EndOfScanDone = 0;
        int ppl = static_cast<int>(a->GetImageWidth());
        int lines = static_cast<int>(a->GetImageHeight());
        const int f = counted < 0 ? 0 : counted;
        CScanParam& rec = ScanParamAt(f);
        a->BuildScanParam(&rec, f);
        // Without DAT_IMAGEINFO for this image the frame is scanned at the size it would answer.
        if (!g_InfoAnswered) a->AnswerImageGeometry(f);
        int bytes = 0;
        const int depth = rec.block.lld.bitsPerPixel;
        const CString name = a->GetFileName();
        // Frames without a BMP form, images that cannot be held and a file that cannot be
        // written are refused before the scanner starts.
        bool ok = depth != 16 && depth != 48 && !name.IsEmpty() &&
                  FrameFits(rec, static_cast<uint32_t>(g_ImageWidth), static_cast<uint32_t>(g_ImageHeight));
        ok = ok && a->PrepareScanner(&bytes, &ppl, &lines) != 0;
        if (ok) {
            a->BuildScanParam(&rec, f);
            a->SetImageWidth(static_cast<DWORD>(ppl));
            a->SetImageHeight(static_cast<DWORD>(lines));
            ok = a->ReadWholeImage(&rec) != 0 && a->WriteTransferFile(name) != 0;
        }
        if (ok) {
            result = TWRC_XFERDONE;
            RestoreToolbarButtons();
        } else {
            a->SetState(kState5);
            result = TWRC_CANCEL;
            // The failed scan ends here, whatever message was shown.
            a->ScanDone();
            g_EndOfScanDone = 1;
        }
        if (!g_KeepOpen) a->PostCloseRequest();
    }
    if (result != TWRC_FAILURE) a->SetState(kState7);
    ApplyWindowRule(result == TWRC_XFERDONE, counted < 0 ? 0 : counted);
    return result;
}
