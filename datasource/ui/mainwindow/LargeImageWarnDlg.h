// The large-image warning (modal dialog 10176), asked before a scan whose image would exceed
// 100 MiB: OK continues, Cancel refuses; the toggle turns the warning off for later scans.
#pragma once
#include <afxwin.h>

#include "OffscreenBitmap.h"
#include "SkinButton.h"
#include "SkinnedPopupDlg.h"

class CLargeImageWarnDlg : public CSkinnedPopupDlg {
public:
    CLargeImageWarnDlg();

    // 1 warn before a large scan, 0 never again.
    void SetWarnState(int state) { m_warnState = state; }
    int GetWarnState() const { return m_warnState; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    COffscreenBitmap* PopupSurface() override { return &m_surface; }
    const RECT* PopupDragStrip() const override { return &m_dragStrip; }
    afx_msg void OnToggle();
    DECLARE_MESSAGE_MAP()

private:
    int m_warnState = 1;
    CSkinButton m_toggle;
    CSkinButton m_ok;
    CSkinButton m_cancel;
    COffscreenBitmap m_surface;
    CRect m_dragStrip;
};
