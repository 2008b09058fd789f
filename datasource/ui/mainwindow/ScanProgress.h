// The scan progress window (dialog 10004), its percentage bar, and its owner, which the scanner
// device keeps for its whole life. The only path back to the device is g_ScanCancelled.
#pragma once
#include <afxcmn.h>
#include <afxwin.h>

#include "SkinButton.h"

class COffscreenBitmap;

// Flicker-free drawing: paints into a memory bitmap of the target's clip box and copies it to the
// target when destroyed (straight into a printing target).
class CProgressMemDC : public CDC {
public:
    explicit CProgressMemDC(CDC* target);
    ~CProgressMemDC() override;

private:
    CBitmap m_bitmap;
    CBitmap* m_oldBitmap = nullptr;
    CDC* m_target;
    CRect m_rect;
    BOOL m_memory;
};

// Progress bar that draws the percentage (or its text) centred, in two colours split at the edge
// of the filled part.
class CTextProgressCtrl : public CProgressCtrl {
public:
    CTextProgressCtrl();

    void SetRange(int lower, int upper) {
        m_lower = lower;
        m_upper = upper;
    }
    // Previous position; -1 (position reset to 0) without a window.
    int SetPos(int position);
    int SetStep(int step) {
        int old = m_step;
        m_step = step;
        return old;
    }
    int GetPos() const { return m_position; }
    int GetDrawnWidth() const { return m_drawnWidth; }
    int GetPaintCount() const { return m_paints; }
    // The text drawn on the bar now ("50%", or the stored text).
    CString BarText() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();
    double Fraction() const;

    int m_position = 0;
    int m_step = 1;
    int m_upper = 100;
    int m_lower = 0;
    CString m_text;
    int m_showText = 1;
    int m_drawnWidth = -1;
    COLORREF m_barColour;
    COLORREF m_backColour;
    COLORREF m_textOverEmpty;
    COLORREF m_textOverFilled;
    int m_paints = 0;
};

class CScanProgressDlg : public CDialog {
public:
    CScanProgressDlg() : CDialog(10004, nullptr) {}
    ~CScanProgressDlg() override;

    // Cancel: sets g_ScanCancelled; the window stays open.
    void OnCancelScan();
    // Right after Show, before the scanner starts: Cancel hidden and disabled, dialog repainted.
    void BeginStartFace();
    // The scan proper: the labels for a final scan (hidden for a preview), the bar, Cancel usable.
    void ShowScanningFace(int preview);

    CSkinButton m_cancel;
    CTextProgressCtrl m_bar;
    CRect* m_dragStrip = nullptr;
    // The background plate (bitmap 10003) the window paints.
    COffscreenBitmap* m_surface = nullptr;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void PlaceAtCentre();
    bool m_cancelTipSet = false;
    bool m_surfaceLoaded = false;
    void SetLabel(int id, const char* text, int x, int y, int width, int height);
};

class CScanProgress {
public:
    CScanProgress();
    virtual ~CScanProgress();

    // warmUp nonzero: the warm-up label alone; 0: bar, labels and Cancel.
    void Show(int warmUp);
    void Close();
    void SetPercent(BYTE percent) { m_percent = percent > 100 ? 100 : percent; }
    BYTE GetPercent() const { return m_percent; }
    void UpdateBar();
    CScanProgressDlg* GetDialog() const { return m_dialog; }
    CTextProgressCtrl* GetBar() const { return m_bar; }

private:
    CScanProgressDlg* m_dialog = nullptr;
    CTextProgressCtrl* m_bar = nullptr;
    BYTE m_percent = 0;
};

// The face the progress window shows (1 warm-up), read by the main window.
extern BYTE g_ProgressWarmUpFace;
