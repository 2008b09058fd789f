/*
 * Shows one job's number, resolution and descreen state in a small modal popup over the multi-scan
 * panel. SetJob has to run before the dialog is opened, because OnInitDialog reads the text and
 * position it stored. The background answers hit tests as a caption, so the popup can be dragged
 * by it, and both buttons end in the same OnOK.
 */
#include "JobInfoDlg.h"

#include <new>

#include "../ResourceIds.h"
#include "JobRecord.h"
#include "MainDlg.h"
#include "MultiScanLayout.h"
#include "PrescanView.h"
#include "SkinnedWindow.h"
#include "WideText.h"

BEGIN_MESSAGE_MAP(CJobInfoDlg, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_BN_CLICKED(IDC_JI_OK, OnButton)
    ON_WM_NCHITTEST()
    ON_BN_CLICKED(IDC_JI_QUIT, OnButton)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CJobInfoDlg::CJobInfoDlg() : CDialog(IDD_JOB_INFO, nullptr) {}

void CJobInfoDlg::SetJob(int job, int x, int y) {
    JobRecord record;
    CMainDlg* main = CMainDlg::Current();
    CPrescanView* view = main ? main->GetPrescanView() : nullptr;
    const bool known = view && view->GetJobRecord(&record, job);
    const z58ui::JobInfoTexts texts = {UiText(IDS_JOB_INFO_TITLE), UiText(IDS_JOB), UiText(IDS_XDPI), UiText(IDS_YDPI),
                                       UiText(IDS_DESCREEN_LABEL), UiText(IDS_ON), UiText(IDS_OFF)};
    // Without a record the text is still built, with -1 as the resolution index and zeros for the
    // rest.
    m_text = known ? z58ui::JobInfoText(texts, job, record.resolutionIndex[0], record.customResolution, record.descreen)
                   : z58ui::JobInfoText(texts, job, -1, 0, 0);
    m_x = x;
    m_y = y;
}

void CJobInfoDlg::DoDataExchange(CDataExchange* pDX) {
    // The text edit stays the system's own window, so that its text keeps the module's language
    // whatever the code page; its text is set as a wide string.
    CDialog::DoDataExchange(pDX);
}

BOOL CJobInfoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_ok.SubclassDlgItem(IDC_JI_OK, this);
    m_ok.SetBitmaps(IDB_DLG_OK_N, IDB_DLG_OK_P, IDB_DLG_OK_H, 0);
    m_ok.MoveWindow(120, 6, 118, 48);
    m_ok.ShowWindow(SW_HIDE);
    m_quit.SubclassDlgItem(IDC_JI_QUIT, this);
    m_quit.SetTooltipText(IDS_QUIT);
    m_quit.SetBitmaps(IDB_SMALL_CLOSE_N, IDB_SMALL_CLOSE_P, IDB_SMALL_CLOSE_H, 0);
    m_quit.MoveWindow(180, 3, 20, 20);

    delete m_surface;
    m_surface = new (std::nothrow) COffscreenBitmap;
    CSize size(204, 241);
    if (m_surface) LoadSurface(*m_surface, IDB_JOB_INFO_BACKGROUND, &size);

    CMainDlg* main = CMainDlg::Current();
    CRect panel(0, 0, 0, 0);
    if (main && main->GetMultiScanDlg()->GetSafeHwnd()) {
        main->GetMultiScanDlg()->GetWindowRect(&panel);
        // The panel is disabled while the popup is open; OnDestroy enables it again.
        main->GetMultiScanDlg()->EnableWindow(FALSE);
    }
    // Without a panel window the rectangle stays at zero, and the position counts from the
    // screen's corner.
    MoveWindow(panel.left + m_x, panel.top + m_y, size.cx, size.cy);
    if (HWND text = ::GetDlgItem(m_hWnd, IDC_JI_TEXT)) {
        RECT box{};
        ::GetWindowRect(text, &box);
        // The edit keeps its size and is centred: a width of 180 in 204 starts at x = 12.
        const int w = box.right - box.left, h = box.bottom - box.top;
        ::MoveWindow(text, (size.cx - w) / 2, 45, w, h, TRUE);
        SetControlText(text, m_text);
    }
    return TRUE;
}

void CJobInfoDlg::OnPaint() { PaintSurface(*this, m_surface); }

void CJobInfoDlg::OnDestroy() {
    delete m_surface;
    m_surface = nullptr;
    if (CMainDlg* main = CMainDlg::Current())
        if (main->GetMultiScanDlg()->GetSafeHwnd()) main->GetMultiScanDlg()->EnableWindow(TRUE);
    CDialog::OnDestroy();
}
