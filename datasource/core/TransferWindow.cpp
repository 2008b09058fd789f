/*
 * Locks the main window's controls while a transfer runs and gives them back afterwards.
 * DisableWindowForTransfer counts the job and greys the controls, ApplyWindowRule decides after a
 * frame whether the window stays locked, and RestoreToolbarAfterScan brings back the toolbar. The
 * functions keep no state of their own: they work on the dialog and on shared button and job
 * globals, and those that change controls do nothing while the dialog has no window.
 * FetchOrientation only sets the rotation and mirror codes.
 */
#include "TransferWindow.h"

#include "../ui/ResourceIds.h"
#include "CoreGlobals.h"
#include "DsAssistor.h"
#include "MainDlg.h"
#include "PrescanView.h"
#include "PreviewImageWnd.h"
#include "ScanState.h"
#include "ToolbarButtons.h"
#include "XferState.h"

namespace {

// The main dialog while its window exists (also without the user interface, where it is hidden).
CMainDlg* Window() {
    CMainDlg* main = CMainDlg::Current();
    return main && main->GetSafeHwnd() ? main : nullptr;
}

void EnableButton(CSkinButton& button, BOOL enable) {
    if (button.GetSafeHwnd()) button.EnableWindow(enable);
}

// Enabled with its bitmaps and repainted with its background erased.
void RestoreButton(CSkinButton& button, UINT normal, UINT pressed, UINT hover, UINT disabled) {
    if (!button.GetSafeHwnd()) return;
    button.EnableWindow(TRUE);
    button.SetBitmaps(normal, pressed, hover, disabled);
    button.Invalidate(TRUE);
}

void GreyButton(CSkinButton& button, UINT face) {
    if (!button.GetSafeHwnd()) return;
    button.EnableWindow(FALSE);
    // One face for all four states keeps the grey look whichever state the button draws.
    button.SetBitmaps(face, face, face, face);
    button.Invalidate(TRUE);
}

void EnableVisiblePanel(CMainDlg* main, BOOL enable) {
    CMultiScanDlg* panel = main->GetMultiScanDlg();
    if (panel->GetSafeHwnd() && panel->IsWindowVisible()) panel->EnableWindow(enable);
}

}  // namespace

bool WindowHoldsFrames() {
    CMainDlg* main = g_NoUiMode ? nullptr : CMainDlg::Current();
    CPrescanView* view = main ? main->GetPrescanView() : nullptr;
    return view && view->IsMultiJobMode() && view->GetJobCount() > 0;
}

void DisableWindowForTransfer() {
    CMainDlg* main = Window();
    if (!main) return;
    // The job being transferred, counted from 1 (the window sets 0 before every scan); the
    // progress window shows it.
    ++g_ScanJobIndex;
    main->EnableWindow(FALSE);
    EnableVisiblePanel(main, FALSE);
    GreyButton(g_btnPreviewAdvanced, IDB_PREVIEW_D);
    GreyButton(g_btnScan, IDB_SCAN_D);
}

void ApplyWindowRule(bool done, int frame) {
    CMainDlg* main = Window();
    if (!main) return;
    // With g_JobCount 3, finished frames 0 and 1 keep the window disabled and frame 2 enables it.
    // An unfinished transfer, or a window without held frames, enables it at once.
    const bool more = done && WindowHoldsFrames() && frame != g_JobCount - 1;
    main->EnableWindow(more ? FALSE : TRUE);
    EnableVisiblePanel(main, more ? FALSE : TRUE);
}

void RestoreToolbarButtons() {
    if (!Window()) return;
    RestoreButton(g_btnPreviewPrimary, IDB_PREVIEW_N, IDB_PREVIEW_P, IDB_PREVIEW_H, IDB_PREVIEW_D);
    RestoreButton(g_btnPreviewAdvanced, IDB_PREVIEW_N, IDB_PREVIEW_P, IDB_PREVIEW_H, IDB_PREVIEW_D);
    RestoreButton(g_btnScan, IDB_SCAN_N, IDB_SCAN_P, IDB_SCAN_H, IDB_SCAN_D);
}

void RestoreToolbarAfterScan() {
    CMainDlg* main = Window();
    if (!main) return;
    RestoreToolbarButtons();
    for (CSkinButton* b : {&g_btnTaskPhotograph, &g_btnTaskMagazine, &g_btnTaskOcr, &g_btnTaskWeb, &g_btnTaskCustom,
                           &g_btnLoadSettings, &g_btnSaveSettings, &g_btnResetSettings, &g_btnGeneralSettingTab,
                           &g_btnImageAdjustTab, &g_btnQuit, &g_btnMode, &g_btnPresets})
        EnableButton(*b, TRUE);
    const bool film = main->IsFilmMode() != 0;
    // The loop above has just enabled this button, so film mode has to take it back afterwards.
    if (film) EnableButton(g_btnPresets, FALSE);
    EnableButton(g_btnHelp, TRUE);
    if (g_PreviewScanned || g_CachedPreviewShown) {
        EnableButton(g_btnSelectTool, TRUE);
        EnableButton(g_btnZoomTool, TRUE);
        // Dragging is offered only for a magnified preview; at factor 1.0 the tool stays disabled.
        EnableButton(g_btnDragTool, g_ZoomFactor > 1.0f ? TRUE : FALSE);
        if (!film && g_btnUnit.GetSafeHwnd()) {
            g_btnUnit.EnableWindow(TRUE);
            g_btnUnit.ShowWindow(SW_SHOW);
        }
    } else {
        for (CSkinButton* b : {&g_btnSelectTool, &g_btnZoomTool, &g_btnDragTool}) EnableButton(*b, FALSE);
    }
    // Unlike EnableVisiblePanel, this also reaches a hidden panel, so one hidden since the scan
    // began does not stay disabled.
    if (main->GetMultiScanDlg()->GetSafeHwnd()) main->GetMultiScanDlg()->EnableWindow(TRUE);
}

void FetchOrientation() {
    CMainDlg* main = g_NoUiMode ? nullptr : CMainDlg::Current();
    if (!main) {
        g_RotationCode = g_MirrorCode = 0;
        return;
    }
    // Only auto-cut follows the frame counter, which runs one ahead: counter 3 reads job record 2.
    // Counter 0, and film mode without auto-cut, read record 0.
    if (main->IsFilmMode()) {
        // A film frame turns and mirrors as its own job record says.
        const int f = main->IsAutoCut() ? (g_FrameCounter > 0 ? g_FrameCounter - 1 : 0) : 0;
        g_RotationCode = static_cast<uint8_t>(CDsAssistor::GetJobRotation(f));
        g_MirrorCode = static_cast<uint8_t>(CDsAssistor::GetJobMirrorCode(f));
        return;
    }
    // The mask keeps the code within 0 to 3, so a rotation of 5 becomes 1.
    g_RotationCode = static_cast<uint8_t>(main->GetRotation() & 3);
    g_MirrorCode = static_cast<uint8_t>((main->GetHorzMirror() ? 1 : 0) | (main->GetVertMirror() ? 2 : 0));
}
