// The scan progress window (dialog 10004) and its owner, which the scanner device keeps for its
// whole life.
#pragma once
#include <afxwin.h>

class CScanProgressDlg : public CDialog {
public:
    CScanProgressDlg() : CDialog(10004, nullptr) {}

    void OnCancelScan();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CScanProgress {
public:
    CScanProgress();
    ~CScanProgress();

    // warmUpFace nonzero: the warm-up label alone; 0: bar, labels and Cancel.
    void Show(int warmUpFace);
    void Close();
    void SetPercent(int percent) { m_percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent); }
    void UpdateBar();
    CScanProgressDlg* GetDialog() const { return m_dialog; }

private:
    CScanProgressDlg* m_dialog = nullptr;
    int m_percent = 0;
};

// The face the progress window shows (1 warm-up), read by the main window.
extern BYTE g_ProgressWarmUpFace;
