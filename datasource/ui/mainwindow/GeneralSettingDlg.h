// The General Setting page (child dialog 10074 of the main dialog in Advanced mode): source, colour
// mode, resolution (with a custom value), descreen and scan size, the Auto adjust and Auto cut
// checks, and the same choices per scan job. The main dialog, the scan command, the preview, the
// settings files and the adjustment pages read its values directly.
//
// The constructor reads the page's part of MainSettings.dat (the main dialog writes it).
#pragma once
#include <afxwin.h>

#include "OffscreenBitmap.h"
#include "ScanPreset.h"

class CGeneralSettingDlg : public CDialog {
public:
    explicit CGeneralSettingDlg(CWnd* parent = nullptr);

    int GetAutoCut() const { return m_autoCut; }
    void SetAutoCut(int flag) { m_autoCut = flag; }
    int GetAutoAdjust() const { return m_autoAdjust; }
    // Stores the flag and shows it in check 10029.
    void SetAutoAdjust(int flag);
    int GetCustomResolution() const { return m_customResolution; }
    void SetCustomResolution(int dpi) { m_customResolution = dpi; }
    // The colour-mode combo's current selection (the combo index, without the film offset).
    int GetColorModeSelection() const;
    // Colour-mode index plus 1 while a film source is chosen: 0 black-and-white ... 4 colour 48-bit
    // (three modes in the 8-bit host mode).
    int GetEffectiveColorMode() const { return m_colorMode + (m_source > 0 ? 1 : 0); }

    // Descreening only for 8-bit grey and colour at up to 2400 dpi and custom resolutions up to
    // 3200 dpi; otherwise the combo shows "None", disabled.
    void UpdateDescreenState();
    // The resolution combo's entry 10 as "Custom" + the custom dpi + "dpi", selected.
    void ShowCustomEntry();
    // The descreen combo shows "None", disabled (film sources have no descreening).
    void DisableDescreen();
    // The combos show the five selection indices and the checks their flags.
    void ShowChoices();
    // Asks before the preview is thrown away (kind 1 source, 2 scan size, 3 descreen); 1 to go on.
    int ConfirmPreviewDiscard(int kind);
    // The page's choices back to their defaults (the Reset Scan Setting button).
    void ResetSettings();
    // The colour-mode list of the platen (Color(24bit) chosen, scan size enabled, source 0) or of
    // a film source (Color(24bit) chosen, scan size disabled, Auto cut on); then the main dialog
    // leaves or enters film mode.
    void SwitchToPlaten();
    void SwitchToFilm();
    // The General Adjust page's threshold controls in black-and-white, its brightness, contrast
    // and gamma controls in every other mode.
    void EnableToneControls();

    // The five selection indices exchanged with the combos (combo indices).
    int m_colorMode = 3;
    int m_descreen = 0;
    int m_scanSize = 0;
    int m_resolution = 0;
    int m_source = 0;
    // The choices of scan jobs 0 to 7.
    ScanPreset m_jobs[8] = {};
    // The large-image warning state handed to the warning dialog when the page opens.
    int m_warnState = 1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnResolutionChange();
    afx_msg void OnSourceChange();
    afx_msg void OnColorModeChange();
    afx_msg void OnDescreenChange();
    afx_msg void OnScanSizeChange();
    afx_msg void OnAutoAdjustClick();
    afx_msg void OnAutoCutClick();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC) { return TRUE; }
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void FillColorModes();
    void ReadMainSettings();
    // A choice goes to the current job (multi-job mode with jobs) or to all eight.
    template <typename Assign>
    void PropagateToJobs(Assign assign);
    // The preview of the current scan size drawn again with the page's mode (after a colour-mode
    // change also through the film tables).
    void RerenderPreview(bool withFilmTables);

    // The combos stay the system's own windows (not subclassed), so that their items keep the
    // module's language whatever the code page.
    CComboBox& Combo(int id) const;

    CStatic m_autoAdjustCheck;
    CStatic m_autoCutCheck;
    CBitmap m_checkOn;
    CBitmap m_checkOff;
    CSize m_backgroundSize;
    COffscreenBitmap* m_surface = nullptr;
    int m_autoAdjust = 0;
    int m_autoCut = 0;
    int m_customResolution = 50;
    int m_previousResolution = 0;
    int m_storedEightBitHost = -1;
};
