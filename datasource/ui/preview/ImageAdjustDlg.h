// The Image Adjust page (child dialog 10080 of the main dialog in Advanced mode): the four
// adjustment pages behind four tab buttons and the channel combo. The tab buttons, the channel
// combo, the pages and the tone-table builders come with the image adjustments; until then the page
// is empty and holds its tab flags (General Adjust first).
#pragma once
#include <afxwin.h>

#include "SkinButton.h"

class CGeneralAdjustDlg;
class CCurvesDlg;
class CLevelDlg;
class CHsbDlg;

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
    void SetGeneralAdjustTab(int flag) { m_tab[0] = flag; }
    void SetCurvesTab(int flag) { m_tab[1] = flag; }
    void SetLevelTab(int flag) { m_tab[2] = flag; }
    void SetHsbTab(int flag) { m_tab[3] = flag; }

    // Tab t (0 General Adjust, 1 Curves, 2 Level, 3 HSB): its flag, its button and its page (null
    // while the page does not exist).
    int GetTabFlag(int t) const { return t >= 0 && t < 4 ? m_tab[t] : 0; }
    CSkinButton& GetTabButton(int t) { return m_tabButton[t < 0 ? 0 : t > 3 ? 3 : t]; }
    CWnd* GetTabPage(int t) const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    int m_channel = 0;
    CGeneralAdjustDlg* m_generalAdjust = nullptr;
    CCurvesDlg* m_curves = nullptr;
    CLevelDlg* m_level = nullptr;
    CHsbDlg* m_hsb = nullptr;
    int m_tab[4] = {1, 0, 0, 0};
    CSkinButton m_tabButton[4];
};
