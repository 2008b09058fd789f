// The large-image warning (modal dialog 10176), asked before a scan whose image would exceed
// 100 MiB: OK continues, Cancel refuses; the toggle turns the warning off for later scans.
#pragma once
#include <afxwin.h>

#include "OffscreenBitmap.h"
#include "SkinButton.h"

class CLargeImageWarnDlg : public CDialog {
public:
    CLargeImageWarnDlg();

    // 1 warn before a large scan, 0 never again.
    void SetWarnState(int state) { m_warnState = state; }
    int GetWarnState() const { return m_warnState; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    afx_msg void OnToggle();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC) { return TRUE; }
    afx_msg void OnPaint();
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    int m_warnState = 1;
    CSkinButton m_toggle;
    CSkinButton m_ok;
    CSkinButton m_cancel;
    COffscreenBitmap m_surface;
    CRect m_dragStrip;
};
