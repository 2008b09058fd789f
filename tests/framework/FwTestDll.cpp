// A DLL built on the framework, as the data source is: its application object, resources and a
// modeless dialog that only its host's message loop drives.
#include <afxwin.h>
#include <stdlib.h>
#include "FwTestIds.h"

namespace {

// Points to a variable of the host, which must stay valid until the DLL is unloaded.
int* g_exitFlag = nullptr;
int g_initCount = 0;

class CFwDllApp : public CWinApp {
public:
    BOOL InitInstance() override {
        ++g_initCount;
        // With no buffer the call returns the size needed, or 0 if the variable is not set. A
        // value of "1" gives 2, so InitInstance returns FALSE and the load fails.
        return GetEnvironmentVariableA("Z58_FW_FAIL_INIT", nullptr, 0) == 0;
    }
    int ExitInstance() override {
        if (g_exitFlag) *g_exitFlag = 1;
        return 0;
    }
};
// The framework finds the application through this global object, which is constructed while the
// DLL loads.
CFwDllApp theApp;

class CEnterButton : public CButton {
public:
    void DrawItem(LPDRAWITEMSTRUCT dis) override { ::FillRect(dis->hDC, &dis->rcItem, (HBRUSH)GetStockObject(BLACK_BRUSH)); }
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
            // A bare control id leaves the high word at 0, which is BN_CLICKED, so the message map
            // runs OnButton as for a mouse click.
            GetParent()->SendMessage(WM_COMMAND, GetDlgCtrlID(), 0);
            return TRUE;
        }
        return FALSE;
    }
};

struct DllState {
    int commands;
    int cancels;
};
// Kept outside the dialog so that the host can still read the counts after the dialog has deleted
// itself.
DllState g_state{};

class CDllDlg : public CDialog {
public:
    CDllDlg() : CDialog(IDD_FW_DLL) {}
    CEnterButton m_button;
    // Attaches m_button to the control's window, so that the class's own drawing and key handling
    // take effect.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_FW_DLL_BUTTON, m_button); }
    void OnCancel() override {
        ++g_state.cancels;
        // A modeless dialog is ended by destroying its window; EndDialog is for modal ones.
        DestroyWindow();
    }
    // Runs after the window's last message, so the object may go here. It therefore has to be
    // created with new.
    void PostNcDestroy() override { delete this; }

protected:
    afx_msg void OnButton() { ++g_state.commands; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDllDlg, CDialog)
    ON_BN_CLICKED(IDC_FW_DLL_BUTTON, OnButton)
END_MESSAGE_MAP()

}  // namespace

extern "C" {
__declspec(dllexport) int FwDllInitCount() { return g_initCount; }
__declspec(dllexport) void FwDllSetExitFlag(int* flag) { g_exitFlag = flag; }
__declspec(dllexport) const char* FwDllAppName() { return AfxGetAppName(); }
__declspec(dllexport) HINSTANCE FwDllResourceHandle() { return AfxGetResourceHandle(); }
__declspec(dllexport) int FwDllLoadString(UINT id, char* out, int size) {
    CString s;
    if (!s.LoadString(id)) return 0;
    // Copies at most size - 1 characters and adds the terminator, so a longer text is cut.
    lstrcpynA(out, s, size);
    return 1;
}
__declspec(dllexport) HWND FwDllShowDialog() {
    CDllDlg* dlg = new CDllDlg;  // deletes itself when its window is destroyed
    if (!dlg->Create(IDD_FW_DLL, nullptr)) return nullptr;
    // Makes the dialog the application's main window, which is what FwDllMainWindow reports.
    AfxGetApp()->m_pMainWnd = dlg;
    return dlg->m_hWnd;
}
__declspec(dllexport) HWND FwDllMainWindow() { return AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr; }
__declspec(dllexport) BOOL FwDllProcessEvent(MSG* msg) { return AfxGetApp()->PreTranslateMessage(msg); }
__declspec(dllexport) void FwDllState(int* commands, int* cancels) {
    *commands = g_state.commands;
    *cancels = g_state.cancels;
}
}
