#include "ScanProgress.h"

#include <commctrl.h>

#include <new>

#include "../ResourceIds.h"
#include "CoreGlobals.h"
#include "UiStrings.h"

BYTE g_ProgressWarmUpFace = 0;

namespace {

void ShowControl(HWND dialog, int id, bool show) {
    if (HWND control = GetDlgItem(dialog, id)) ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

void PumpWaitingMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // the host's quit is not swallowed
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace

// --- CScanProgressDlg -------------------------------------------------------------------------

BOOL CScanProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    return TRUE;
}

BOOL CScanProgressDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_PROGRESS_CANCEL && HIWORD(wParam) == BN_CLICKED) {
        OnCancelScan();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CScanProgressDlg::OnCancelScan() {
    g_ScanCancelled = 1;
    ::SetFocus(m_hWnd);
    if (HWND bar = ::GetDlgItem(m_hWnd, IDC_PROGRESS_BAR)) ::SetFocus(bar);
    if (HWND button = ::GetDlgItem(m_hWnd, IDC_PROGRESS_CANCEL)) ::InvalidateRect(button, nullptr, TRUE);
}

// --- CScanProgress ----------------------------------------------------------------------------

CScanProgress::CScanProgress() { m_dialog = new (std::nothrow) CScanProgressDlg(); }

CScanProgress::~CScanProgress() {
    Close();
    delete m_dialog;
}

void CScanProgress::Show(int warmUpFace) {
    if (!m_dialog) {
        BrandMessageBox(IDS_MEMORY_NOT_ENOUGH, MB_OK);
        return;
    }
    if (!m_dialog->GetSafeHwnd()) {
        if (!m_dialog->Create(IDD_SCAN_PROGRESS, nullptr)) return;
        int x = (GetSystemMetrics(SM_CXSCREEN) - 400) / 2;
        int y = (GetSystemMetrics(SM_CYSCREEN) - 170) / 2;
        ::SetWindowPos(m_dialog->m_hWnd, HWND_TOP, x, y, 400, 170, SWP_NOACTIVATE);
    }
    HWND dialog = m_dialog->m_hWnd;
    const bool warm = warmUpFace != 0;
    ShowControl(dialog, IDC_WARMUP_LABEL, warm);
    ShowControl(dialog, IDC_PROGRESS_BAR, !warm);
    for (int id = IDC_JOB_LABEL; id <= IDC_DEST_LABEL; ++id) ShowControl(dialog, id, !warm);
    ShowControl(dialog, IDC_PROGRESS_CANCEL, !warm);
    if (HWND cancel = GetDlgItem(dialog, IDC_PROGRESS_CANCEL)) EnableWindow(cancel, warm ? FALSE : TRUE);
    ::ShowWindow(dialog, SW_SHOW);
    g_ProgressWarmUpFace = warm ? 1 : 0;
    PumpWaitingMessages();
    if (HWND bar = GetDlgItem(dialog, IDC_PROGRESS_BAR)) {
        SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        SendMessageA(bar, PBM_SETSTEP, 1, 0);
    }
    ::SetFocus(dialog);
}

void CScanProgress::Close() {
    if (m_dialog && m_dialog->GetSafeHwnd()) m_dialog->DestroyWindow();
}

void CScanProgress::UpdateBar() {
    if (!m_dialog || !m_dialog->GetSafeHwnd()) return;
    if (HWND bar = GetDlgItem(m_dialog->m_hWnd, IDC_PROGRESS_BAR)) SendMessageA(bar, PBM_SETPOS, m_percent, 0);
}
