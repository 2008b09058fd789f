// The About page (child dialog 10146, the third page of Advanced mode): one bitmap, no controls.
#pragma once
#include <afxwin.h>

#include "OffscreenBitmap.h"

class CBlankPageDlg : public CDialog {
public:
    CBlankPageDlg();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    CSize m_size;
    COffscreenBitmap m_surface;
};
