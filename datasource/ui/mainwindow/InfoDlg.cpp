#include "InfoDlg.h"

#include "../ResourceIds.h"
#include "WideText.h"
#include "WindowShape.h"

CInfoDlg::CInfoDlg() : CDialog(IDD_INFO, nullptr) {}

void CInfoDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_INFO_TEXT, m_text);
}

BOOL CInfoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_text.GetSafeHwnd()) {
        CRect client, text;
        GetClientRect(&client);
        m_text.GetWindowRect(&text);
        const int x = (client.Width() - text.Width()) / 2, y = (client.Height() - text.Height()) / 2;
        m_text.MoveWindow(x, y, text.Width(), text.Height());
    }
    return TRUE;
}

void CInfoDlg::ShowMessage(const std::wstring& caption, const std::wstring& text) {
    if (!GetSafeHwnd()) return;
    SetControlText(m_hWnd, caption);
    SetControlText(m_text.GetSafeHwnd(), text);
    CRect box;
    GetWindowRect(&box);
    const z58ui::Point at = z58ui::CentredOrigin(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                                                 box.Width(), box.Height());
    ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
}
