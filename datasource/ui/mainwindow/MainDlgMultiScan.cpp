// The main dialog's side of the multi-scan panel: the panel placed beside the dialog, shown for a
// restored multi-job setting, and its items cleared.
#include "MainDlg.h"
#include "MultiScanLayout.h"
#include "MultiScanView.h"
#include "PrescanView.h"
#include "CoreGlobals.h"

// The helper is given the dialog's screen rectangle and answers with places for both windows, so
// the dialog itself may move too. Only the panel's corner comes from that answer; its size is
// fixed at 200 by 505.
void CMainDlg::PlaceMultiScanPanel() {
    CRect dialog;
    GetWindowRect(&dialog);
    const z58ui::SidePanelPlace place = z58ui::PlaceSidePanel({dialog.left, dialog.top, dialog.right, dialog.bottom});
    m_multiScan.MoveWindow(place.panel.left, place.panel.top, 200, 505);
    MoveWindow(place.dialog.left, place.dialog.top, place.dialog.right - place.dialog.left,
               place.dialog.bottom - place.dialog.top);
}

void CMainDlg::ShowMultiScanPanel() {
    if (!m_multiScan.GetSafeHwnd()) return;
    if (g_NoUiMode) {
        m_multiScan.ShowWindow(SW_HIDE);
        return;
    }
    // A visible panel is left alone: going on would centre the dialog again and undo a place the
    // user had dragged it to.
    if (m_multiScan.IsWindowVisible()) return;
    CRect dialog;
    GetWindowRect(&dialog);
    const z58ui::Point at = z58ui::CentredOrigin(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                                                 dialog.Width(), dialog.Height());
    MoveWindow(at.x, at.y, dialog.Width(), dialog.Height());
    // Runs after the centring, because it reads the dialog's position back from the window.
    PlaceMultiScanPanel();
    m_multiScan.ShowWindow(SW_SHOW);
    if (m_prescanView) m_prescanView->Invalidate(TRUE);
}

void CMainDlg::ResetMultiScanItems() {
    if (CMultiScanView* list = m_multiScan.GetMultiScanView())
        for (int i = 0; i < 8; ++i) list->ClearItem(i);
    if (m_prescanView) {
        m_prescanView->SetMultiJobMode(1);
        m_prescanView->Invalidate(TRUE);
    }
}
