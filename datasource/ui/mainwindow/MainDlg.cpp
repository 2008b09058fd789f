#include "MainDlg.h"

#include "../ResourceIds.h"
#include "../preview/PrescanView.h"
#include "CoreGlobals.h"
#include "ModulePath.h"
#include "ToolbarButtons.h"

namespace {
CMainDlg* s_current = nullptr;

// A module-wide button still attached to a control of an earlier dialog lets go of it first.
void AttachSkinButton(CSkinButton& button, int id, CWnd* dialog) {
    if (button.GetSafeHwnd()) button.UnsubclassWindow();
    button.SubclassDlgItem(id, dialog);
}
}  // namespace

CMainDlg::CMainDlg(CWnd* parent) : CDialog(IDD_MAIN, parent) {
    m_prescanView = new CPrescanView();
    s_current = this;
    AfxGetApp()->m_pMainWnd = this;
}

CMainDlg::~CMainDlg() {
    if (GetSafeHwnd()) DestroyWindow();
    delete m_prescanView;
    if (s_current == this) s_current = nullptr;
    if (AfxGetApp()->m_pMainWnd == this) AfxGetApp()->m_pMainWnd = nullptr;
}

CMainDlg* CMainDlg::Current() { return s_current; }

int CMainDlg::CreateUI(IDsSink* sink, CWnd* parent, int*, int*) {
    m_sink = sink;
    BOOL created = Create(IDD_MAIN, parent);
    // The parent object is a temporary of the caller; keep no pointer to it.
    m_pParentWnd = nullptr;
    if (!created) return 0;
    // The newest dialog is the one the core reaches.
    s_current = this;
    AfxGetApp()->m_pMainWnd = this;
    return GetSafeHwnd() != nullptr ? 1 : 0;
}

void CMainDlg::SaveSettings() {
    if (g_NoWindow) return;
}

BOOL CMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    InitSkinButtons();
    return TRUE;
}

void CMainDlg::InitSkinButtons() {
    // Bitmaps normal, pressed, hover (disabled); tooltip string.
    AttachSkinButton(g_btnQuit, IDC_QUIT, this);
    g_btnQuit.SetTooltipText(44);
    g_btnQuit.SetBitmaps(10011, 10012, 10013, 0);
    AttachSkinButton(g_btnScan, IDC_SCAN, this);
    g_btnScan.SetTooltipText(62);
    g_btnScan.SetBitmaps(10053, 10054, 10055, 10136);
}

BOOL CMainDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_QUIT:
            OnQuit();
            return TRUE;
        case IDC_SCAN:
            OnScan();
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CMainDlg::OnQuit() {
    if (m_sink) RequestClose(0);
}

CString CMainDlg::GetIcmFolder() const { return CString(DsModuleFolder().c_str()) + "ColorICM\\"; }

void CMainDlg::OnOneTouchScan(int) { OnScan(); }

void CMainDlg::OnScan() {
    if (!m_sink) return;
    g_FrameCounter = 0;
    g_PendingRearm = 1;
    Scan(nullptr, nullptr);
}
