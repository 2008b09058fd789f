#include "TransferWindow.h"

#include "CoreGlobals.h"
#include "MainDlg.h"
#include "PrescanView.h"
#include "XferState.h"

namespace {
constexpr int kPreviewButton = 10014;
constexpr int kPrimaryPreviewButton = 10016;
constexpr int kScanButton = 10015;

void EnableItem(CMainDlg* main, int id, BOOL enable) {
    if (CWnd* item = main->GetDlgItem(id)) {
        item->EnableWindow(enable);
        item->Invalidate(TRUE);
    }
}
}  // namespace

bool WindowHoldsFrames() {
    CMainDlg* main = g_NoWindow ? nullptr : CMainDlg::Current();
    CPrescanView* view = main ? main->GetPrescanView() : nullptr;
    return view && view->IsMultiJobMode() && view->GetJobCount() > 0;
}

void DisableWindowForTransfer() {
    CMainDlg* main = CMainDlg::Current();
    if (!main || !main->GetSafeHwnd()) return;
    main->EnableWindow(FALSE);
    EnableItem(main, kPreviewButton, FALSE);
    EnableItem(main, kScanButton, FALSE);
}

void ApplyWindowRule(bool done, int frame) {
    CMainDlg* main = CMainDlg::Current();
    if (!main || !main->GetSafeHwnd()) return;
    const bool more = done && WindowHoldsFrames() && frame != g_JobCount - 1;
    main->EnableWindow(more ? FALSE : TRUE);
}

void RestoreToolbarButtons() {
    CMainDlg* main = CMainDlg::Current();
    if (!main || !main->GetSafeHwnd()) return;
    EnableItem(main, kPrimaryPreviewButton, TRUE);
    EnableItem(main, kPreviewButton, TRUE);
    EnableItem(main, kScanButton, TRUE);
}

void FetchOrientation() {
    CMainDlg* main = g_NoWindow ? nullptr : CMainDlg::Current();
    if (!main) {
        g_RotationCode = g_MirrorCode = 0;
        return;
    }
    // The film frames' own orientation needs their job records; this window offers no film mode.
    g_RotationCode = static_cast<uint8_t>(main->GetRotation() & 3);
    g_MirrorCode = static_cast<uint8_t>((main->GetHorzMirror() ? 1 : 0) | (main->GetVertMirror() ? 2 : 0));
}
