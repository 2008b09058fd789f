// The multi-scan panel (pop-up dialog 10153, 200 x 505, beside the main dialog's left side): the
// preview view's scan jobs as thumbnails in a scrolling list, with Add, Quit and Close. The main
// dialog creates it hidden, shows it from the batch button and keeps its enabled state in step
// with its own.
#pragma once
#include <afxwin.h>

#include "JobInfoDlg.h"
#include "SkinButton.h"

class COffscreenBitmap;
class CMultiScanView;

class CMultiScanDlg : public CDialog {
public:
    CMultiScanDlg();
    ~CMultiScanDlg() override;

    // Null until the panel's window exists.
    CMultiScanView* GetMultiScanView() const { return m_view; }
    CJobInfoDlg* GetJobInfoDlg() { return &m_jobInfo; }
    // Leaves multi-job mode: the list and the jobs emptied, the panel hidden.
    void OnQuit();

protected:
    void DoDataExchange(CDataExchange* pDX) override { CDialog::DoDataExchange(pDX); }
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg BOOL OnEraseBkgnd(CDC* pDC) { return TRUE; }
    afx_msg void OnAdd();
    afx_msg void OnCloseButton() { OnQuit(); }
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    afx_msg LRESULT OnNcHitTest(CPoint point) { return HTCAPTION; }
    DECLARE_MESSAGE_MAP()

private:
    CSkinButton m_btnQuit;
    CSkinButton m_btnAdd;
    CSkinButton m_btnClose;
    COffscreenBitmap* m_surface = nullptr;
    CMultiScanView* m_view = nullptr;
    CJobInfoDlg m_jobInfo;
};
