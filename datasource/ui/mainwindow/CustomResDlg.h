// The custom resolution dialog (modal dialog 10152): a resolution from 50 to 24000 dpi with a
// slider and an edit box. A typed value is checked late: 800 ms after the last change while the
// text is shorter than 6 characters, at once from 6 characters on; a drag of the slider is checked
// when it ends. Out-of-range values are reported and replaced by the nearest bound.
#pragma once
#include <afxwin.h>

#include <string>

#include "OffscreenBitmap.h"
#include "SkinButton.h"
#include "SkinSlider.h"
#include "SkinnedPopupDlg.h"

class CCustomResDlg : public CSkinnedPopupDlg {
public:
    static constexpr int kMinimum = 50;
    static constexpr int kMaximum = 24000;
    static constexpr UINT_PTR kCheckTimer = 111;

    CCustomResDlg();
    ~CCustomResDlg() override;

    // The resolution in dpi: the General Setting page's custom resolution when the dialog opens,
    // the edit box's value after OK (not range-checked).
    int m_value = 200;

    // "Please input an integer from 50 to 24000." from strings 25, 26 and 27.
    static void FormatRangeMessage(std::wstring& out, int low, int high);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnEditChange();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    COffscreenBitmap* PopupSurface() override { return m_surface; }
    const RECT* PopupDragStrip() const override { return m_dragStrip; }
    DECLARE_MESSAGE_MAP()

private:
    // The edit box shows the value (left alone when it already does, so that no new check is armed).
    void ShowValue();
    void Check();

    CSkinSlider m_slider;
    CEdit m_edit;
    CSize m_backgroundSize;
    COffscreenBitmap* m_surface = nullptr;
    CSkinButton m_ok;
    CRect* m_dragStrip = nullptr;
};
