// The data source's main dialog (resource 10008): the application's main window while it exists
// and the hub through which the core reaches the pages, views and panels.
#pragma once
#include <afxwin.h>

#include "DsSink.h"

class CPrescanView;

class CMainDlg : public CDialog, public CDsSinkLink {
public:
    explicit CMainDlg(CWnd* parent = nullptr);
    ~CMainDlg() override;

    // The main dialog while one exists, else null.
    static CMainDlg* Current();

    int CreateUI(IDsSink* sink, CWnd* parent, int* reserved1, int* reserved2) override;
    void SaveSettings();

    int IsFilmMode() const { return 0; }
    int IsNegativeFilm() const { return 0; }
    int IsAutoCut() const { return 0; }
    int IsAutoAdjust() const { return 0; }
    int IsSimpleMode() const { return 1; }
    CPrescanView* GetPrescanView() const { return m_prescanView; }
    int GetRotation() const { return 0; }
    int GetHorzMirror() const { return 0; }
    int GetVertMirror() const { return 0; }
    // The colour-profile folder beside the module, with its trailing backslash.
    CString GetIcmFolder() const;
    void SetFrameCount(int count) { m_frameCount = count < 0 ? 0 : (count > 5 ? 5 : count); }
    int GetFrameCount() const { return m_frameCount; }
    void SetStatusShown(int flag) { m_statusShown = flag; }
    int GetStatusShown() const { return m_statusShown; }

    void OnScan();
    void OnOneTouchScan(int task);
    void OnQuit();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Subclasses the toolbar buttons of the template onto the module-wide objects.
    void InitSkinButtons();

private:
    CPrescanView* m_prescanView = nullptr;
    int m_statusShown = 0;
    int m_frameCount = 0;
};
