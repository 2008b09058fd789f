// The one-touch presets dialog (modal dialog 10120): five preset buttons, one per task of the
// Primary mode, and four combos that edit the chosen preset's colour mode, resolution, descreen
// and scan size. OK keeps all five presets in Settings.dat beside the module; Cancel, Esc and the
// close button bring back the presets the dialog opened with and write nothing.
//
// The object lives with the main dialog and reads Settings.dat when it is constructed.
#pragma once
#include <afxwin.h>

#include "OffscreenBitmap.h"
#include "ScanPreset.h"
#include "SkinButton.h"
#include "SkinnedPopupDlg.h"

class CPresetDlg : public CSkinnedPopupDlg {
public:
    static constexpr int kPresets = 5;

    explicit CPresetDlg(CWnd* parent = nullptr);
    ~CPresetDlg() override;

    // Read by the main dialog: the presets (0 Photograph ... 4 Custom) and the current one.
    ScanPreset m_presets[kPresets] = {};
    int m_current = 0;
    // The combos' indices at the last OK (the file's header).
    int m_colorMode = 3;
    int m_descreen = 0;
    int m_scanSize = 0;
    int m_resolution = 6;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnPreset(UINT id);
    afx_msg void OnColorModeChange();
    afx_msg void OnResolutionChange();
    afx_msg void OnDescreenChange();
    afx_msg void OnScanSizeChange();
    afx_msg void OnDestroy();
    COffscreenBitmap* PopupSurface() override { return m_surface; }
    const RECT* PopupDragStrip() const override { return &m_dragStrip; }
    DECLARE_MESSAGE_MAP()

private:
    // Settings.dat, or the defaults when it is missing, short or holds an index outside its list.
    void ReadFile();
    void WriteFile() const;
    // The descreen combo shows "None", disabled, for a mode or resolution without descreening.
    void ApplyDescreenRule(int mode, int resolution);
    void ShowPreset(int n);
    void PressButton(int n);
    // The combos stay the system's own windows, so that their items keep the module's language.
    CComboBox& Combo(int id) const;
    int Selection(int id) const;

    CSkinButton m_presetButtons[kPresets];
    CSkinButton m_close;
    CSkinButton m_ok;
    CSkinButton m_cancel;
    ScanPreset m_undo[kPresets] = {};
    COffscreenBitmap* m_surface = nullptr;
    CSize m_backgroundSize;
    CRect m_dragStrip;
};
