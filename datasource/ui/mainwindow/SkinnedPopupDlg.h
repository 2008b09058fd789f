// A skinned pop-up dialog (the large-image warning, the custom resolution dialog): no caption and
// no frame, painted from the background bitmap in its surface, dragged by the band along its top,
// edit and list-box parts on the shared dialog brush. The dialog says where its surface and strip are.
#pragma once
#include <afxwin.h>

class COffscreenBitmap;

class CSkinnedPopupDlg : public CDialog {
public:
    explicit CSkinnedPopupDlg(UINT templateId) : CDialog(templateId, nullptr) {}

protected:
    virtual COffscreenBitmap* PopupSurface() = 0;
    virtual const RECT* PopupDragStrip() const = 0;

    afx_msg BOOL OnEraseBkgnd(CDC* pDC) { return TRUE; }
    afx_msg void OnPaint();
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()
};
