/*
 * Routes a dialog's painting, hit testing and part colours to the shared skin helpers, with the
 * derived class supplying the surface and the drag strip.
 */
#include "SkinnedPopupDlg.h"

#include "SkinnedWindow.h"

BEGIN_MESSAGE_MAP(CSkinnedPopupDlg, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_NCHITTEST()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

void CSkinnedPopupDlg::OnPaint() { PaintSurface(*this, PopupSurface()); }

LRESULT CSkinnedPopupDlg::OnNcHitTest(CPoint point) {
    return DragStripHitTest(*this, CDialog::OnNcHitTest(point), point, PopupDragStrip());
}

HBRUSH CSkinnedPopupDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    return EditPartColour(pDC, nCtlColor, CDialog::OnCtlColor(pDC, pWnd, nCtlColor));
}
