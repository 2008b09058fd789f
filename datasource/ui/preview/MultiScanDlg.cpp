/*
 * Runs the multi-scan panel as a front for the preview view, which owns the jobs; the panel
 * reaches it through the current main dialog on each click. OnInitDialog skins the buttons, loads
 * the background, builds the thumbnail list and then shapes the window. OnAdd asks the view for
 * another job, and OnQuit empties list and jobs and hides the window. The list may be null when
 * its creation failed, so the handlers test it before use.
 */
#include "MultiScanDlg.h"

#include <new>

#include "../ResourceIds.h"
#include "MainDlg.h"
#include "MultiScanLayout.h"
#include "MultiScanView.h"
#include "OffscreenBitmap.h"
#include "PrescanView.h"
#include "SkinnedWindow.h"
#include "WideText.h"

BEGIN_MESSAGE_MAP(CMultiScanDlg, CDialog)
    ON_WM_ERASEBKGND()
    ON_BN_CLICKED(IDC_MS_QUIT, OnQuit)
    ON_BN_CLICKED(IDC_MS_ADD, OnAdd)
    ON_WM_CTLCOLOR()
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_NCHITTEST()
    ON_BN_CLICKED(IDC_MS_CLOSE, OnCloseButton)
END_MESSAGE_MAP()

CMultiScanDlg::CMultiScanDlg() : CDialog(IDD_MULTISCAN, nullptr) {}

CMultiScanDlg::~CMultiScanDlg() { delete m_surface; }

BOOL CMultiScanDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_btnQuit.SubclassDlgItem(IDC_MS_QUIT, this);
    m_btnQuit.SetBitmaps(IDB_MS_QUIT_N, IDB_MS_QUIT_P, IDB_MS_QUIT_H, 0);
    m_btnQuit.SetTooltipText(IDS_QUIT);
    m_btnQuit.MoveWindow(45, 460, 110, 33);
    m_btnAdd.SubclassDlgItem(IDC_MS_ADD, this);
    m_btnAdd.SetBitmaps(IDB_MS_ADD_N, IDB_MS_ADD_P, IDB_MS_ADD_H, 0);
    m_btnAdd.SetTooltipText(IDS_ADD);
    m_btnAdd.MoveWindow(45, 420, 110, 33);
    m_btnClose.SubclassDlgItem(IDC_MS_CLOSE, this);
    m_btnClose.SetBitmaps(IDB_SMALL_CLOSE_N, IDB_SMALL_CLOSE_P, IDB_SMALL_CLOSE_H, IDB_SMALL_CLOSE_D);
    m_btnClose.SetTooltipText(IDS_CLOSE);
    m_btnClose.MoveWindow(178, 3, 20, 20);

    delete m_surface;
    m_surface = new (std::nothrow) COffscreenBitmap;
    CSize size(200, 505);
    // The size passed here is also the one the window shape is computed from below, so background
    // and outline agree.
    if (m_surface) LoadSurface(*m_surface, IDB_MULTISCAN_BACKGROUND, &size);

    m_view = static_cast<CMultiScanView*>(RUNTIME_CLASS(CMultiScanView)->CreateObject());
    if (m_view && m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(6, 32, 194, 412), this, 0)) {
        m_view->SetScrollSizes(MM_TEXT, CSize(150, z58ui::kListVisible));
        m_view->MoveWindow(6, 32, 188, 380);
        for (int i = 0; i < 8; ++i) m_view->ClearItem(i);
        m_view->ShowWindow(SW_SHOW);
    } else {
        delete m_view;
        m_view = nullptr;
    }

    if (!ApplyWindowShape(m_hWnd, z58ui::PopupShape(WindowBoxInClient(m_hWnd), size.cx, size.cy), TRUE)) {
        ShowUiMessage(IDS_CREATE_UI_FAIL, MB_OK);
        return FALSE;
    }
    return TRUE;
}

void CMultiScanDlg::OnPaint() { PaintSurface(*this, m_surface); }

HBRUSH CMultiScanDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    return EditPartColour(pDC, nCtlColor, CDialog::OnCtlColor(pDC, pWnd, nCtlColor));
}

void CMultiScanDlg::OnDestroy() {
    delete m_surface;
    m_surface = nullptr;
    // The pointer is nulled after the delete, so a later OnQuit skips the list and
    // GetMultiScanView returns null.
    if (m_view) {
        m_view->DestroyWindow();
        delete m_view;
        m_view = nullptr;
    }
    CDialog::OnDestroy();
}

void CMultiScanDlg::OnAdd() {
    CMainDlg* main = CMainDlg::Current();
    CPrescanView* view = main ? main->GetPrescanView() : nullptr;
    if (!view) return;
    const bool film = main->IsFilmMode() != 0;
    // Film mode has its own job limit and its own message. A count equal to the limit already
    // refuses the new job.
    if (view->GetJobCount() < (film ? z58ui::kMaxFilmJobs : z58ui::kMaxJobs)) {
        view->AddDefaultJob();
        return;
    }
    // The main dialog takes no mouse or keyboard input while the message is up. Nothing between
    // the two calls returns early, so it is enabled again afterwards.
    main->EnableWindow(FALSE);
    ShowUiMessage(film ? IDS_SIX_TASKS : IDS_EIGHT_TASKS, MB_OK | MB_ICONEXCLAMATION);
    main->EnableWindow(TRUE);
}

void CMultiScanDlg::OnQuit() {
    // List and preview are reset independently, so a missing list does not keep the jobs from
    // being cleared.
    if (m_view) {
        m_view->ResetItems();
        m_view->SetScrollSizes(MM_TEXT, CSize(150, z58ui::kListVisible));
    }
    CMainDlg* main = CMainDlg::Current();
    if (CPrescanView* view = main ? main->GetPrescanView() : nullptr) {
        view->ClearJobs();
        view->SetMultiJobMode(0);
        view->Invalidate(TRUE);
    }
    // Hidden rather than destroyed, so the window, its buttons and its list remain for the next
    // showing.
    ShowWindow(SW_HIDE);
    if (main) {
        CRect info;
        main->InvalidateRect(&main->GetInfoRect(info), FALSE);
    }
}
