/*
 * Centres the text control once when the dialog is created; each message then sets caption and
 * text, centres the box on the screen and shows it.
 */
#include "InfoDlg.h"

#include "../ResourceIds.h"
#include "WideText.h"
#include "WindowShape.h"

CInfoDlg::CInfoDlg() : CDialog(IDD_INFO, nullptr) {}

BOOL CInfoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The text control stays the system's own window (not subclassed), so that its text keeps the
    // module's language whatever the code page.
    if (HWND text = ::GetDlgItem(m_hWnd, IDC_INFO_TEXT)) {
        RECT client{}, box{};
        ::GetClientRect(m_hWnd, &client);
        ::GetWindowRect(text, &box);
        // Only the size of the screen rectangle is used, since MoveWindow wants parent client
        // coordinates: a 200-wide control in a 300-wide client goes to x = 50.
        const int w = box.right - box.left, h = box.bottom - box.top;
        ::MoveWindow(text, (client.right - w) / 2, (client.bottom - h) / 2, w, h, TRUE);
    }
    return TRUE;
}

void CInfoDlg::ShowMessage(const std::wstring& caption, const std::wstring& text) {
    // Before the window exists the message is dropped silently.
    if (!GetSafeHwnd()) return;
    SetWindowCaption(m_hWnd, caption);
    SetControlText(::GetDlgItem(m_hWnd, IDC_INFO_TEXT), text);
    CRect box;
    GetWindowRect(&box);
    const z58ui::Point at = z58ui::CentredOrigin(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                                                 box.Width(), box.Height());
    ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
}
