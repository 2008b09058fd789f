/*
 * Shows the modal warning with its three skinned controls and keeps the answer to "never again" as
 * a state that the caller sets before and reads after the dialog. OnToggle flips that state, and a
 * cancel puts it back to 1.
 */
#include "LargeImageWarnDlg.h"

#include "../ResourceIds.h"
#include "SkinnedWindow.h"

BEGIN_MESSAGE_MAP(CLargeImageWarnDlg, CSkinnedPopupDlg)
    ON_BN_CLICKED(IDC_WARN_NEVER_AGAIN, OnToggle)
END_MESSAGE_MAP()

CLargeImageWarnDlg::CLargeImageWarnDlg() : CSkinnedPopupDlg(IDD_LARGE_IMAGE_WARN) {}

BOOL CLargeImageWarnDlg::OnInitDialog() {
    CSkinnedPopupDlg::OnInitDialog();
    m_cancel.SubclassDlgItem(IDCANCEL, this);
    m_cancel.SetTooltipText(IDS_CLOSE);
    m_cancel.SetBitmaps(IDB_CANCEL_N, IDB_CANCEL_P, IDB_CANCEL_H, 0);
    m_cancel.MoveWindow(245, 179, 118, 49);
    m_ok.SubclassDlgItem(IDOK, this);
    m_ok.SetTooltipText(IDS_OK);
    m_ok.SetBitmaps(IDB_OK_N, IDB_OK_P, IDB_OK_H, 0);
    m_ok.MoveWindow(53, 179, 118, 49);
    m_toggle.SubclassDlgItem(IDC_WARN_NEVER_AGAIN, this);
    m_toggle.SetBitmaps(IDB_CHECK_OFF, IDB_CHECK_OFF, IDB_CHECK_OFF, 0);
    m_toggle.MoveWindow(79, 120, 16, 16);

    CSize size(0, 0);
    LoadSurface(m_surface, IDB_WARNING_BACKGROUND, &size);
    const z58ui::Point at = z58ui::CentredOrigin(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                                                 size.cx, size.cy);
    // The window takes the size of its background bitmap first, because the drag strip below is
    // computed from the resulting client width.
    MoveWindow(at.x, at.y, size.cx, size.cy);
    CRect client;
    GetClientRect(&client);
    const z58ui::Box strip = z58ui::DragStrip(client.Width(), 23, 30);
    m_dragStrip.SetRect(strip.left, strip.top, strip.right, strip.bottom);
    return TRUE;
}

void CLargeImageWarnDlg::OnToggle() {
    // The check reads the other way round from the state: a set check means state 0, no more
    // warnings. Starting from 1, one click gives 0 and the checked face, a second click gives 1
    // again.
    m_warnState = m_warnState ? 0 : 1;
    const UINT face = m_warnState == 0 ? IDB_CHECK_ON : IDB_CHECK_OFF;
    m_toggle.SetBitmaps(face, face, face, 0);
    m_toggle.Invalidate(TRUE);
}

void CLargeImageWarnDlg::OnCancel() {
    // A refused scan never turns the warning off.
    m_warnState = 1;
    CSkinnedPopupDlg::OnCancel();
}
