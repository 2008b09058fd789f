// The job information popup (modal dialog 10154) of the multi-scan panel: a job's number,
// resolution and descreen state, placed where the user clicked the item's information icon.
#pragma once
#include <afxwin.h>

#include <string>

#include "OffscreenBitmap.h"
#include "SkinButton.h"

class CJobInfoDlg : public CDialog {
public:
    CJobInfoDlg();
    ~CJobInfoDlg() override { delete m_surface; }

    // The text of job `job` (0..7) from the preview view's record; the popup goes to (x, y) from
    // the panel's top-left corner.
    void SetJob(int job, int x, int y);
    const std::wstring& GetText() const { return m_text; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override { CDialog::OnOK(); }
    void OnCancel() override { CDialog::OnOK(); }

    afx_msg BOOL OnEraseBkgnd(CDC* pDC) { return TRUE; }
    afx_msg void OnPaint();
    afx_msg void OnButton() { OnOK(); }
    afx_msg LRESULT OnNcHitTest(CPoint point) { return HTCAPTION; }
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    COffscreenBitmap* m_surface = nullptr;
    CSkinButton m_ok;
    CSkinButton m_quit;
    int m_x = 0;
    int m_y = 0;
    std::wstring m_text;
};
