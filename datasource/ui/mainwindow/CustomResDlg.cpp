/*
 * Keeps one resolution in step between a slider and an edit box. Opening takes the General Setting
 * page's custom value into m_value and shows it in both controls. Typing arms a timer that runs
 * Check, which parses the text, bounds it and writes the result back to both; moving the slider
 * writes m_value and the edit text directly. The caller reads m_value once the modal loop has
 * ended.
 */
#include "CustomResDlg.h"

#include <new>

#include "../ResourceIds.h"
#include "DataSource.h"
#include "GeneralSettingDlg.h"
#include "MainDlg.h"
#include "SkinnedWindow.h"
#include "WideText.h"

BEGIN_MESSAGE_MAP(CCustomResDlg, CSkinnedPopupDlg)
    ON_WM_HSCROLL()
    ON_EN_CHANGE(IDC_CRES_VALUE, OnEditChange)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CCustomResDlg::CCustomResDlg() : CSkinnedPopupDlg(IDD_CUSTOM_RES) {}

CCustomResDlg::~CCustomResDlg() {
    delete m_surface;
    delete m_dragStrip;
}

void CCustomResDlg::DoDataExchange(CDataExchange* pDX) {
    CSkinnedPopupDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CRES_SLIDER, m_slider);
    DDX_Control(pDX, IDC_CRES_VALUE, m_edit);
    DDX_Text(pDX, IDC_CRES_VALUE, m_value);
}

void CCustomResDlg::FormatRangeMessage(std::wstring& out, int low, int high) {
    out = UiText(IDS_RANGE_INT_PREFIX) + L" " + std::to_wstring(low) + UiText(IDS_RANGE_TO) + L" " +
          std::to_wstring(high) + UiText(IDS_RANGE_END);
}

BOOL CCustomResDlg::OnInitDialog() {
    CSkinnedPopupDlg::OnInitDialog();
    if (CMainDlg* main = CMainDlg::FromApp())
        if (CGeneralSettingDlg* page = main->GetGeneralSettingDlg()) m_value = page->GetCustomResolution();
    SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(SharedDialogFont), FALSE);

    m_ok.SubclassDlgItem(IDOK, this);
    m_ok.SetBitmaps(IDB_DLG_OK_N, IDB_DLG_OK_P, IDB_DLG_OK_H, 0);
    m_ok.MoveWindow(135, 120, 118, 48);
    m_edit.MoveWindow(155, 38, 72, 20);
    // Laid out first: the slider fits itself to its channel within that place.
    m_slider.MoveWindow(90, 85, 190, 27);
    m_slider.SetBitmaps(IDB_CUSTOM_RES_CHANNEL, IDB_CUSTOM_RES_THUMB);

    delete m_surface;
    m_surface = new (std::nothrow) COffscreenBitmap;
    if (m_surface) LoadSurface(*m_surface, IDB_CUSTOM_RES_BACKGROUND, &m_backgroundSize);
    // The window takes its size from the bitmap, so the bitmap is loaded first; centring, the drag
    // strip and the window shape then build on the new size.
    SetWindowPos(nullptr, 0, 0, m_backgroundSize.cx, m_backgroundSize.cy, SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();
    CRect client;
    GetClientRect(&client);
    const z58ui::Box strip = z58ui::DragStrip(client.Width(), 23, 60);
    delete m_dragStrip;
    m_dragStrip = new (std::nothrow) CRect(strip.left, strip.top, strip.right, strip.bottom);

    m_slider.SetRange(kMinimum, kMaximum);
    m_slider.SetPos(m_value);
    // The base class's OnInitDialog has already filled the edit box with the default 200, so the
    // page's value is written again here.
    UpdateData(FALSE);

    const z58ui::WindowShape shape =
        z58ui::PopupShape(WindowBoxInClient(m_hWnd), m_backgroundSize.cx, m_backgroundSize.cy);
    if (!ApplyWindowShape(m_hWnd, shape, TRUE)) {
        ShowUiMessage(IDS_CREATE_UI_FAIL, MB_OK);
        return FALSE;
    }
    return TRUE;
}

void CCustomResDlg::OnHScroll(UINT nSBCode, UINT, CScrollBar*) {
    m_value = m_slider.GetPos();
    // Changing the text can raise EN_CHANGE, and OnEditChange then arms the timer; the kill below
    // therefore has to come after this line.
    SetControlText(m_edit.GetSafeHwnd(), std::to_wstring(m_value));
    // Only the end of a drag leads to a check.
    if (nSBCode != SB_ENDSCROLL) KillTimer(kCheckTimer);
}

void CCustomResDlg::OnEditChange() {
    // Setting the same timer id again restarts the countdown, so the 800 ms run from the last
    // keystroke. The longest value in range, 24000, has five characters, so a sixth needs no
    // further waiting.
    const UINT delay = m_edit.GetWindowTextLength() < 6 ? 800 : 0;
    if (!SetTimer(kCheckTimer, delay)) SetTimer(kCheckTimer, delay);
}

void CCustomResDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kCheckTimer) {
        CSkinnedPopupDlg::OnTimer(nIDEvent);
        return;
    }
    // A Windows timer repeats until killed, and Check can open a message box whose own message
    // loop would deliver it again.
    KillTimer(kCheckTimer);
    Check();
}

void CCustomResDlg::Check() {
    // An empty box gets the current value back without a message; a text that is not an integer
    // brings the framework's prompt and leaves the value as it was.
    if (m_edit.GetWindowTextLength() > 0 && UpdateData(TRUE)) {
        if (m_value < kMinimum || m_value > kMaximum) {
            std::wstring message;
            FormatRangeMessage(message, kMinimum, kMaximum);
            ShowUiText(message, MB_OK);
            // 30 becomes 50 and 30000 becomes 24000.
            m_value = m_value < kMinimum ? kMinimum : kMaximum;
        }
    }
    ShowValue();
    m_slider.SetPos(m_value);
}

void CCustomResDlg::ShowValue() {
    CString shown;
    m_edit.GetWindowText(shown);
    const std::string value = std::to_string(m_value);
    // The comparison is by text: 0300 parses to 300 yet is rewritten as 300, and the check this
    // arms then finds equal text and stops.
    if (value != static_cast<LPCSTR>(shown)) m_edit.SetWindowText(value.c_str());
}

// The null pointers make the destructor's deletes do nothing after the window has gone.
void CCustomResDlg::OnDestroy() {
    CSkinnedPopupDlg::OnDestroy();
    delete m_surface;
    m_surface = nullptr;
    delete m_dragStrip;
    m_dragStrip = nullptr;
}
