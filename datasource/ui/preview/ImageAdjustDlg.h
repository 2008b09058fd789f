// The Image Adjust page (child dialog 10080 of the main dialog in Advanced mode): the four
// adjustment pages behind four tab buttons, the channel combo that selects the channel they all
// edit, and the builders of the per-job tone and curve tables for a scan.
#pragma once
#include <afxwin.h>

#include "PreviewAdjust.h"
#include "SkinButton.h"

class CGeneralAdjustDlg;
class CCurvesDlg;
class CLevelDlg;
class CHsbDlg;
class COffscreenBitmap;
class CScanSettings;
struct JobRecord;

class CImageAdjustDlg : public CDialog {
public:
    CImageAdjustDlg();
    ~CImageAdjustDlg() override;

    CGeneralAdjustDlg* GetGeneralAdjustDlg() const { return m_generalAdjust; }
    CCurvesDlg* GetCurvesDlg() const { return m_curves; }
    CLevelDlg* GetLevelDlg() const { return m_level; }
    CHsbDlg* GetHsbDlg() const { return m_hsb; }

    int IsGeneralAdjustTab() const { return m_tab[0]; }
    int IsCurvesTab() const { return m_tab[1]; }
    int IsLevelTab() const { return m_tab[2]; }
    int IsHsbTab() const { return m_tab[3]; }
    // Store the flag only; nothing is shown or hidden.
    void SetGeneralAdjustTab(int flag) { m_tab[0] = flag; }
    void SetCurvesTab(int flag) { m_tab[1] = flag; }
    void SetLevelTab(int flag) { m_tab[2] = flag; }
    void SetHsbTab(int flag) { m_tab[3] = flag; }

    // Tab t (0 General Adjust, 1 Curves, 2 Level, 3 HSB): its flag, its button and its page (null
    // while the page does not exist).
    int GetTabFlag(int t) const { return t >= 0 && t < 4 ? m_tab[t] : 0; }
    CSkinButton& GetTabButton(int t) { return m_tabButton[t < 0 ? 0 : t > 3 ? 3 : t]; }
    CWnd* GetTabPage(int t) const;

    // The channel the pages edit: the combo's current selection (0 RGB .. 3 blue), or the bound
    // index while the combo has none.
    int GetChannelSelection() const;
    int GetChannel() const { return m_channel; }
    // The bound index (the settings load sets it with the combo).
    void SetChannel(int channel);

    // Back to RGB and the General Adjust tab (the main dialog's Reset and the film handling).
    void Reset();
    // The combo shown, enabled or hidden for the stored colour mode; a grey mode keeps it on RGB.
    void UpdateChannelCombo(int channel);

    // The adjustment tables of every job of the scan into the adjustment array (8 elements);
    // always 1.
    int BuildJobTables(int unused, CScanSettings* adjust);
    int PrepareJobs(int unused, CScanSettings* adjust, CScanSettings* curve) { return 1; }
    // The curve tables of every job into the curve array; colour mode and depth from the
    // adjustment array.
    void BuildCurveTables(CScanSettings* adjust, CScanSettings* curve);

    // Every page's values as the preview's adjustment chain takes them (channel values, curves,
    // the Auto adjust check, HSB of the RGB channel, threshold, sharpening).
    PreviewAdjustment GetPreviewAdjustment() const;

    // The General Adjust page's values of the channel into its edits and sliders.
    void LoadGeneralAdjust(int c);
    // The Level page's output values, markers and histogram of the channel.
    void LoadLevelOutputs(int c);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnDestroy();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnGeneralAdjustTab();
    afx_msg void OnCurvesTab();
    afx_msg void OnLevelTab();
    afx_msg void OnHsbTab();
    afx_msg void OnChannelChange();
    afx_msg void OnChannelFocus();
    DECLARE_MESSAGE_MAP()

private:
    // The family of the four tab handlers.
    void SelectTab(int t);
    void PressTabButtons();
    CWnd* Combo() const;
    // The values of job j for the builders: from its record in multi-job mode, else the pages.
    void JobValues(bool multi, int j, const JobRecord* record, ToneJob& job) const;

    int m_channel = 0;
    COffscreenBitmap* m_surface = nullptr;
    CGeneralAdjustDlg* m_generalAdjust = nullptr;
    CCurvesDlg* m_curves = nullptr;
    CLevelDlg* m_level = nullptr;
    CHsbDlg* m_hsb = nullptr;
    int m_tab[4] = {1, 0, 0, 0};
    CSkinButton m_tabButton[4];
};
