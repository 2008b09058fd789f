/*
 * Runs the main window: builds its pages, preview windows and surfaces, restores the last preview,
 * paints the background and answers closing and power messages while a scan runs. The constructor
 * reads the settings, CreateUI makes the window, OnInitDialog does the long ordered start-up and
 * OnDestroy gives back what it allocated. The other parts of the window ask the small getters at
 * the end for the current picture, paper size, rotation and film state. Those getters choose
 * between the picture store and the selected film frame, so callers need not know the mode.
 */
#include "MainDlg.h"

#include <new>

#include "../ResourceIds.h"
#include "CoreGlobals.h"
#include "DataSource.h"
#include "GeneralAdjustDlg.h"
#include "ImageFile.h"
#include "ImageStream.h"
#include "JobAdjustments.h"
#include "ModulePath.h"
#include "OffscreenBitmap.h"
#include "PrescanView.h"
#include "PreviewImageWnd.h"
#include "ScanImage.h"
#include "ScanState.h"
#include "SkinnedWindow.h"
#include "ToolbarButtons.h"
#include "WideText.h"

namespace {
// Places a window of the main dialog's size at the centre of the screen.
void PlaceAtScreenCentre(HWND window) {
    const z58ui::Point at = z58ui::CentredOrigin(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                                                 z58ui::kMainWidth, z58ui::kMainHeight);
    ::SetWindowPos(window, nullptr, at.x, at.y, z58ui::kMainWidth, z58ui::kMainHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

BEGIN_MESSAGE_MAP(CMainDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_WM_NCHITTEST()
    ON_WM_CTLCOLOR()
    ON_WM_ENABLE()
    ON_WM_MOUSEWHEEL()
    ON_MESSAGE(WM_USER + 200, OnUpdateResolution)
    ON_BN_CLICKED(IDC_QUIT, OnQuit)
    ON_BN_CLICKED(IDC_MODE, OnModeSwitch)
    ON_BN_CLICKED(IDC_GENERAL_SETTING_TAB, OnGeneralSettingTab)
    ON_BN_CLICKED(IDC_IMAGE_ADJUST_TAB, OnImageAdjustTab)
    ON_BN_CLICKED(IDC_ABOUT_TAB, OnAbout)
    ON_BN_CLICKED(IDC_SELECT_TOOL, OnSelectTool)
    ON_BN_CLICKED(IDC_DRAG_TOOL, OnDragTool)
    ON_BN_CLICKED(IDC_ZOOM_TOOL, OnZoomTool)
    ON_BN_CLICKED(IDC_BATCH_SCAN, OnBatchScan)
    ON_BN_CLICKED(IDC_PRESETS, OnPresets)
    ON_BN_CLICKED(IDC_HELP_BUTTON, OnHelp)
    ON_BN_CLICKED(IDC_UNIT, OnUnitToggle)
    ON_BN_CLICKED(IDC_TASK_PHOTOGRAPH, OnTaskPhotograph)
    ON_BN_CLICKED(IDC_TASK_MAGAZINE, OnTaskMagazine)
    ON_BN_CLICKED(IDC_TASK_OCR, OnTaskOcr)
    ON_BN_CLICKED(IDC_TASK_WEB, OnTaskWeb)
    ON_BN_CLICKED(IDC_TASK_CUSTOM, OnTaskCustom)
    ON_BN_CLICKED(IDC_SCAN, OnScan)
    ON_BN_CLICKED(IDC_PREVIEW_ADVANCED, OnPreviewAdvanced)
    ON_BN_CLICKED(IDC_PREVIEW_PRIMARY, OnPreviewPrimary)
    ON_BN_CLICKED(IDC_LOAD_SETTINGS, OnLoadScanSetting)
    ON_BN_CLICKED(IDC_SAVE_SETTINGS, OnSaveScanSetting)
    ON_BN_CLICKED(IDC_RESET_SETTINGS, OnResetScanSetting)
    ON_BN_CLICKED(IDC_SCAN_FILM, OnScanFilm)
    ON_BN_CLICKED(IDC_FLIP, OnFlip)
    ON_BN_CLICKED(IDC_ROTATE_CCW, OnRotateCcw)
    ON_BN_CLICKED(IDC_ROTATE_CW, OnRotateCw)
    ON_CBN_SELCHANGE(IDC_FILM_TYPE, OnFilmTypeChange)
    ON_STN_CLICKED(IDC_BEAUTIFUL_MARK, OnBeautifulMark)
    ON_STN_CLICKED(IDC_COMMON_MARK, OnCommonMark)
    ON_BN_CLICKED(IDC_BEAUTIFUL, OnBeautiful)
    ON_BN_CLICKED(IDC_COMMON, OnCommon)
END_MESSAGE_MAP()

// --- Construction ------------------------------------------------------------------------------

CMainDlg::CMainDlg(CWnd* parent) : CDialog(IDD_MAIN, parent), m_generalSetting(nullptr) {
    m_filmType = 0;
    ReadSimpleSettings();
    // Starts empty on purpose: OnInitDialog computes the strip only while the rectangle is empty.
    m_dragStrip = new CRect(0, 0, 0, 0);
    // The job tables are global and outlive the dialog, so a second dialog in the same process
    // must not start with the values of the first.
    ResetJobAdjustments();
    AfxGetApp()->m_pMainWnd = this;
    m_previewArea.SetRect(27, 104, 294, 504);
}

// Destroying the window runs OnDestroy, which frees the drag strip and sets its pointer to null.
// The delete here therefore does work only for a dialog whose window was never created.
CMainDlg::~CMainDlg() {
    if (GetSafeHwnd()) DestroyWindow();
    delete m_dragStrip;
    if (AfxGetApp()->m_pMainWnd == this) AfxGetApp()->m_pMainWnd = nullptr;
}

// Relies on the constructor and CreateUI having registered this object as the application's main
// window. The result is null when there is no main window or when it is of another class, so
// callers must test it.
CMainDlg* CMainDlg::Current() { return dynamic_cast<CMainDlg*>(AfxGetMainWnd()); }

// Returns 1 once the window exists and has its shape, and 0 after a message box if either step
// fails. The two int pointers are not used.
int CMainDlg::CreateUI(IDsSink* sink, CWnd* parent, int*, int*) {
    m_sink = sink;
    const BOOL created = Create(IDD_MAIN, parent);
    // The parent object is a temporary of the caller; keep no pointer to it.
    m_pParentWnd = nullptr;
    if (!created || !GetSafeHwnd()) {
        ShowUiMessage(IDS_CREATE_UI_FAIL, MB_OK);
        return 0;
    }
    if (!ApplyWindowShape(m_hWnd, z58ui::MainDialogShape(WindowBoxInClient(m_hWnd)), FALSE)) {
        ShowUiMessage(IDS_CREATE_UI_FAIL, MB_OK);
        return 0;
    }
    AfxGetApp()->m_pMainWnd = this;
    return 1;
}

BOOL CMainDlg::PreCreateWindow(CREATESTRUCTA& cs) {
    if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
    return CDialog::PreCreateWindow(cs);
}

void CMainDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BEAUTIFUL_MARK, m_beautifulMark);
    DDX_Control(pDX, IDC_COMMON_MARK, m_commonMark);
}

// --- Start-up ----------------------------------------------------------------------------------

BOOL CMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Stays 1 during the whole start-up. Both ways out of this method, the early one without a
    // window and the normal one, have to set it back to 0.
    m_initialising = 1;
    SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(SharedDialogFont), FALSE);
    PlaceAtScreenCentre(m_hWnd);

    // The allocations in this method use nothrow, so a lack of memory leaves a null pointer
    // instead of an exception. Code that uses these members therefore tests them first.
    m_grayScratch = new (std::nothrow) CScanImage();
    const std::string folder = DsModuleFolder();
    m_icmFolder = CString(folder.c_str()) + (m_colorChoice ? "ColorICM\\" : "OriginalICM\\");

    // A film type above 0 from the settings puts the window in film mode, which also works with
    // several jobs.
    if (m_filmType > 0) {
        m_filmMode = 1;
        g_MultiJobFlag = 1;
    } else {
        m_filmMode = 0;
    }
    const int source = m_generalSetting.m_source;
    // Sources 1 and 3 are negative film, 2 and 4 are not: source 3 gives m_negativeFilm 1 and film
    // type 1, source 4 gives 0 and 2. Source 0 leaves the film type as it was.
    if (source == 1 || source == 3) {
        m_negativeFilm = 1;
        FilmTypeCombo().SetCurSel(1);
        m_filmType = 1;
    } else if (source == 2 || source == 4) {
        m_negativeFilm = 0;
        FilmTypeCombo().SetCurSel(2);
        m_filmType = 2;
    }

    m_info.Create(IDD_INFO, nullptr);

    ResetPresets();
    m_currentPreset = 0;

    // The store holds the work and original pictures that GetWorkImage and GetOriginalImage hand
    // out. It is created here, well before RestorePreview, which copies the stored preview into
    // those pictures.
    m_store = new (std::nothrow) CPreviewImageWnd;
    if (m_store && m_store->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(30, 89, 296, 453), this, IDC_PREVIEW_STORE))
        m_store->ShowWindow(SW_HIDE);
    m_lineBuffer = new (std::nothrow) BYTE[kLineBufferBytes];

    m_primarySurface = new (std::nothrow) COffscreenBitmap;
    m_advancedSurface = new (std::nothrow) COffscreenBitmap;
    m_primaryBackground.LoadBitmap(IDB_PRIMARY_BACKGROUND);
    m_advancedBackground.LoadBitmap(IDB_ADVANCED_BACKGROUND);
    m_emptyPreview.LoadBitmap(IDB_EMPTY_PREVIEW);
    m_infoStripBackground.LoadBitmap(IDB_INFO_STRIP);
    m_choiceChosen.LoadBitmap(IDB_CHOICE_CHOSEN);
    m_choiceOther.LoadBitmap(IDB_CHOICE_OTHER);
    ShowBackground();

    CRect client;
    GetClientRect(&client);
    if (m_dragStrip->IsRectEmpty()) {
        const z58ui::Box strip = z58ui::DragStrip(client.Width(), 45, 40);
        m_dragStrip->SetRect(strip.left, strip.top, strip.right, strip.bottom);
    }

    // The pages carry their template numbers as control ids.
    m_generalSetting.Create(IDD_GENERAL_SETTING, this);
    m_generalSetting.SetDlgCtrlID(IDD_GENERAL_SETTING);
    m_imageAdjust.Create(IDD_IMAGE_ADJUST, this);
    m_imageAdjust.SetDlgCtrlID(IDD_IMAGE_ADJUST);
    m_aboutPage.Create(IDD_ABOUT, this);
    m_aboutPage.SetDlgCtrlID(IDD_ABOUT);
    m_multiScan.Create(IDD_MULTISCAN, this);
    if (m_multiScan.GetSafeHwnd()) {
        m_multiScan.EnableWindow(TRUE);
        m_multiScan.MoveWindow(52, 146, 200, 474);
        m_multiScan.ShowWindow(SW_HIDE);
    }

    FilmTypeCombo().ResetContent();
    AddComboText(FilmTypeCombo(), UiText(IDS_PLATEN));
    FilmTypeCombo().ShowWindow(SW_HIDE);

    for (int i = 0; i < kFramePanels; ++i) {
        // The index is set before Create, so that the panel already has it while its own dialog is
        // being initialised.
        m_framePanels[i].SetFrameIndex(i);
        if (m_framePanels[i].Create(IDD_FILM_PANEL, this)) m_framePanels[i].ShowWindow(SW_HIDE);
    }
    // -1 means that no frame is chosen, which keeps the picture getters on the store. An index of
    // 0 would already choose the first panel.
    m_selectedFrame = -1;
    m_enlargedFrame = -1;

    InitSkinButtons();
    // In Advanced mode the page is opened by calling its tab's click handler directly. A page
    // number other than 1 or 2 opens the General Setting page.
    if (!m_primaryMode) {
        switch (m_page) {
        case 1: OnImageAdjustTab(); break;
        case 2: OnAbout(); break;
        default: OnGeneralSettingTab(); break;
        }
    }

    m_horzRuler.Create(this, IDC_HORZ_RULER);
    m_vertRuler.Create(this, IDC_VERT_RULER);

    m_document.InitLayoutRects();
    m_document.InitPaperSizes();
    CRect layout;
    m_document.GetLayoutRect(layout, GetPaperSizeIndex());

    m_prescanView = new (std::nothrow) CPrescanView;
    if (m_prescanView && m_prescanView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, layout, this, IDC_PRESCAN_VIEW)) {
        m_prescanView->Initialize();
        m_prescanView->SetScrollSizes(MM_TEXT, layout.Size());
        m_prescanView->ShowWindow(SW_HIDE);
        m_prescanView->SetSelection(&m_selection);
        m_prescanView->SetTrackerRect(m_selection.left, m_selection.top, m_selection.right, m_selection.bottom);
    }
    m_document.InitInfoTextPoints();

    m_previewPath = folder + "Preview.bmp";
    m_filmPreviewPath = folder + "FilmPreview.tif";
    // Needs the store and the grey scratch image made above, because it fills the one and sizes
    // the other.
    RestorePreview();

    if (m_restoredPreview) {
        ShowUnitButton();
        if (CScanImage* work = GetWorkImage(GetPaperSizeIndex())) {
            if (m_primaryMode) {
                AdjustColorImage(work);
            } else {
                const int mode = m_generalSetting.GetColorModeSelection();
                // The meaning of index 2 depends on the host mode: it is a colour mode in the
                // 8-bit list of three, but a grey one in the full list of five. Black-and-white,
                // index 0, gets neither adjustment and goes straight to the mode step.
                const bool grey = g_EightBitHost ? mode == 1 : (mode == 1 || mode == 2);
                if (grey) AdjustGrayImage(work);
                else if (mode != 0) AdjustColorImage(work);
                ApplyModeStep(work, mode, false);
            }
        }
    }

    // The preview has been loaded and adjusted by now, but nothing is drawn. The film state is
    // cleared because a scan without the window runs as a plain platen scan.
    if (g_NoUiMode) {
        // Enabled without the window: no film, settings file or mode switch.
        g_MultiJobFlag = 0;
        m_filmMode = 0;
        m_initialising = 0;
        return TRUE;
    }

    if (m_restoredPreview) {
        DrawPreview();
        EnableTools(TRUE);
        // (The faces of the drag tool, as the zoom allows, come with EnableAfterPreview.)
        EnableAfterPreview();
        if (m_prescanView) {
            CRect preview;
            GetPreviewRect(preview);
            const float zoom = m_prescanView->GetZoomFactor();
            const int bar = ::GetSystemMetrics(SM_CXVSCROLL);
            // When zoomed, the view gives up one scroll bar's width on both sides and the scroll
            // range grows by the zoom. With a preview 200 wide, a bar of 17 and zoom 2.0, the
            // window is 183 wide and scrolls over 366.
            if (zoom > 1.0f) {
                m_prescanView->SetScrollSizes(MM_TEXT, CSize(static_cast<int>((preview.Width() - bar) * zoom),
                                                             static_cast<int>((preview.Height() - bar) * zoom)));
                preview.right -= bar;
                preview.bottom -= bar;
            } else {
                m_prescanView->SetScrollSizes(MM_TEXT, preview.Size());
            }
            m_prescanView->MoveWindow(&preview);
            m_prescanView->ShowWindow(SW_SHOW);
            UpdateRulers();
            m_prescanView->Invalidate(FALSE);
        }
    } else {
        g_btnUnit.EnableWindow(FALSE);
        g_btnUnit.ShowWindow(SW_HIDE);
        if (m_prescanView) m_prescanView->ResetBackground();
    }

    EnableFilmScan(FALSE);
    g_btnScan.EnableWindow(TRUE);
    // Selected only now, because the list was emptied and filled again above, which loses any
    // earlier selection.
    FilmTypeCombo().SetCurSel(m_filmType);

    // Film with automatic cutting shows the frame panels and takes its values from the film
    // settings, so param.dat is not loaded for it further down.
    if (IsFilmMode() && m_autoCut) {
        m_btnScanFilm.EnableWindow(FALSE);
        m_btnFilmPicture.EnableWindow(FALSE);
        LoadFilmSettings();
        ShowFramePanels(1);
        EnableColorChoice(0);
    }

    // Batch scanning is offered only in Advanced mode with the platen.
    m_btnBatchScan.EnableWindow(!m_primaryMode && !IsFilmMode());
    g_btnHelp.EnableWindow(TRUE);
    m_btnFilmPicture.ShowWindow(SW_HIDE);
    // The dialog keeps its own copy of the page's flag. The film tests below, the picture getters
    // and GetPreviewRect read this copy, so it has to follow when the flag changes.
    m_autoCut = m_generalSetting.GetAutoCut();

    // Film without automatic cutting shows the whole strip in the prescan view instead of the
    // single frame panels.
    if (IsFilmMode() && !m_autoCut) {
        SetupFilmStripView();
        LoadFilmPreview();
        if (m_prescanView) m_prescanView->ShowWindow(SW_SHOW);
        m_btnFilmPicture.EnableWindow(TRUE);
        g_btnScan.EnableWindow(TRUE);
        EnableColorChoice(0);
    }

    if (!(IsFilmMode() && m_autoCut) && !m_primaryMode) {
        LoadSettingsFile((folder + "param.dat").c_str(), 1);
        // Loading the settings file comes after the strip view was set up, so the scroll range is
        // set and the strip drawn once more.
        if (IsFilmMode() && !m_autoCut && m_prescanView) {
            CRect preview;
            m_prescanView->SetScrollSizes(MM_TEXT, GetPreviewRect(preview).Size());
            RefreshPreview();
        }
    }

    if (m_primaryMode) {
        // The Advanced layout is built first; the switch brings the window into Primary mode.
        m_primaryMode = 0;
        OnModeSwitch();
    }

    if (!m_multiScan.GetSafeHwnd() || !m_multiScan.IsWindowVisible()) PlaceAtScreenCentre(m_hWnd);

    if (!m_restoredPreview) {
        m_horzRuler.ShowWindow(SW_HIDE);
        m_vertRuler.ShowWindow(SW_HIDE);
    }
    // Has to stay near the end: the scan button was enabled more than once above, and in film mode
    // it must end up disabled while there is no preview to choose from.
    if (IsFilmMode()) {
        EnableColorChoice(0);
        if (!m_restoredPreview) {
            g_btnScan.EnableWindow(FALSE);
            m_btnScanFilm.EnableWindow(FALSE);
        }
    }
    m_initialising = 0;
    return TRUE;
}

// Reads the saved preview file into memory and copies it into the current work and original
// pictures. With no file, a file that cannot be opened or one of the wrong format,
// m_restoredPreview stays 0 and the window starts with an empty preview.
void CMainDlg::RestorePreview() {
    m_restoredPreview = 0;
    if (::GetFileAttributesA(m_previewPath.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    CFile file;
    if (!file.Open(m_previewPath.c_str(), CFile::modeRead | CFile::shareDenyNone)) return;
    CHandleImageStream stream(file.m_hFile);
    CImageFile codec;
    CScanImage* image = nullptr;
    // A file that does not read as a colour bitmap (damaged, cut short, another depth) counts as
    // no preview.
    const bool read = codec.ReadBmp(&stream, &image) == 0 && image && image->GetBits() &&
                      image->GetChannels() == 3 && image->GetBitsPerChannel() == 8;
    // The stream works on the file's handle, so it lets go of its mapping before the file closes
    // that handle.
    stream.Unmap();
    file.Close();
    if (!read) {
        // The decoder may have made an image even though it was rejected; deleting a null pointer
        // does nothing.
        delete image;
        return;
    }
    delete m_restoredImage;
    // From here the dialog owns the image, and OnDestroy deletes it.
    m_restoredImage = image;
    m_restoredPreview = 1;
    if (m_grayScratch)
        m_grayScratch->Create(1, image->GetBitsPerChannel(), image->GetWidth(), image->GetHeight(),
                              image->GetXResolution(), image->GetYResolution());
    const uint64_t bytes = image->GetBlockSize();
    // Both pictures receive the same pixels, so adjustments to the work picture can start again
    // from the original. This is a plain byte copy without scaling.
    for (CScanImage* target : {GetWorkImage(GetPaperSizeIndex()), GetOriginalImage(GetPaperSizeIndex())}) {
        if (!target || !target->GetBits()) continue;
        const uint64_t room = target->GetBlockSize();
        // Copies the smaller of the two sizes: a file image of 1,200,000 bytes into a picture of
        // 900,000 copies 900,000.
        memcpy(target->GetBits(), image->GetBits(), static_cast<size_t>(bytes < room ? bytes : room));
    }
    g_CachedPreviewShown = 1;
}

// --- Painting ----------------------------------------------------------------------------------

void CMainDlg::ShowBackground() {
    COffscreenBitmap* surface = m_primaryMode ? m_primarySurface : m_advancedSurface;
    if (!surface) return;
    LoadSurface(*surface, m_primaryMode ? IDB_PRIMARY_BACKGROUND : IDB_ADVANCED_BACKGROUND);
    CDC* memory = nullptr;
    if (surface->GetMemDC(&memory)) memory->SetBkMode(TRANSPARENT);
}

void CMainDlg::OnPaint() {
    // Created before the early return below, because its constructor validates the window's update
    // region. Without it Windows would send WM_PAINT again and again.
    CPaintDC dc(this);
    COffscreenBitmap* surface = m_primaryMode ? m_primarySurface : m_advancedSurface;
    CDC* memory = nullptr;
    if (!surface || !surface->GetMemDC(&memory)) return;
    memory->SetBkMode(TRANSPARENT);
    CFont bold;
    bold.CreateFont(15, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, PROOF_QUALITY, 0, "Arial");
    CFont* oldFont = memory->SelectObject(&bold);
    // Without a preview, the view's own background is copied into the empty area. The
    // empty-preview bitmap only supplies the size, so source and target are equal and nothing is
    // really stretched.
    if (!HasPreview()) {
        if (m_prescanView && !m_restoredPreview) m_prescanView->ResetBackground();
        CDC* background = nullptr;
        if (m_prescanView && m_prescanView->GetBackgroundSurface() &&
            m_prescanView->GetBackgroundSurface()->GetMemDC(&background)) {
            BITMAP empty{};
            m_emptyPreview.GetBitmap(&empty);
            memory->SetStretchBltMode(COLORONCOLOR);
            memory->StretchBlt(27, 104, empty.bmWidth, empty.bmHeight, background, 0, 0, empty.bmWidth,
                               empty.bmHeight, SRCCOPY);
        }
    } else {
        memory->SetStretchBltMode(COLORONCOLOR);
    }
    DrawInfoStrip(memory);
    CRect client;
    GetClientRect(&client);
    // All drawing went to the memory surface, and this single copy brings it to the screen without
    // flicker.
    dc.BitBlt(0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
    // The bold font is a local object, so it must leave the device context before it is deleted at
    // the end of this method. The surface lives on and would otherwise keep a font that is about
    // to go.
    memory->SelectObject(oldFont);
}

// --- Destruction -------------------------------------------------------------------------------

void CMainDlg::OnDestroy() {
    CDialog::OnDestroy();
    // Set before the display request is given back, since WindowProc would renew that request with
    // the next message, such as those sent while the child windows are destroyed below.
    m_destroying = true;
    // The display request of the window procedure belongs to the host's thread: given back here,
    // on every way the window goes (also in the middle of a scan).
    ::SetThreadExecutionState(ES_CONTINUOUS);
    delete m_dragStrip;
    // The pointers freed here are set to null because messages can still arrive and the destructor
    // runs later; the getters and OnPaint test for null.
    m_dragStrip = nullptr;
    delete m_primarySurface;
    m_primarySurface = nullptr;
    delete m_advancedSurface;
    m_advancedSurface = nullptr;
    if (m_store) {
        m_store->DestroyWindow();
        delete m_store;
        m_store = nullptr;
    }
    if (m_prescanView) {
        m_prescanView->ReleaseResources();
        m_prescanView->DestroyWindow();
        delete m_prescanView;
        m_prescanView = nullptr;
    }
    delete[] m_lineBuffer;
    m_lineBuffer = nullptr;
    delete m_restoredImage;
    m_restoredImage = nullptr;
    delete m_grayScratch;
    m_grayScratch = nullptr;
    if (m_info.GetSafeHwnd()) m_info.DestroyWindow();
    CloseHelp();
}

// --- Quit, moving, colours, enabling -----------------------------------------------------------

void CMainDlg::OnQuit() {
    // A quit while a scan runs cancels that scan; the quit itself still goes on.
    if (g_ScanBusy) g_ScanCancelled = 1;
    // The settings are saved even when there is no sink to be told about the close.
    SaveSettings();
    if (m_sink) RequestClose(0);
}

LRESULT CMainDlg::OnNcHitTest(CPoint point) {
    return DragStripHitTest(*this, CDialog::OnNcHitTest(point), point, m_dragStrip);
}

HBRUSH CMainDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    return EditPartColour(pDC, nCtlColor, CDialog::OnCtlColor(pDC, pWnd, nCtlColor));
}

void CMainDlg::OnEnable(BOOL bEnable) {
    CDialog::OnEnable(bEnable);
    // When a modal box disables the main dialog, the multi-scan window is disabled with it, and
    // both come back together.
    if (m_multiScan.GetSafeHwnd()) m_multiScan.EnableWindow(bEnable);
}

// --- Window procedure --------------------------------------------------------------------------

LRESULT CMainDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The display stays on while the window exists.
    if (!m_destroying) ::SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
    // The quit runs first, and the message is not swallowed: it still goes on to the code below.
    if (message == WM_COMMAND && wParam == IDCANCEL) OnQuit();
    if (g_ScanBusy) {
        switch (message) {
        case WM_CLOSE:
            // Closing the window in the middle of a scan cancels the scan; the host lives on.
            g_ScanCancelled = 1;
            // Returning here keeps the message from the base class, so the window stays until the
            // scan has stopped.
            return 0;
        case WM_QUERYENDSESSION:
            ::AbortSystemShutdownA(nullptr);
            m_info.ShowMessage(UiText(IDS_INFO_CAPTION), UiText(IDS_NO_SHUTDOWN));
            // Zero is the answer that refuses the end of the session.
            return 0;
        case WM_POWERBROADCAST:
            // Only the question whether the system may be suspended is refused; other power events
            // go to the base class. A call with ES_CONTINUOUS replaces the thread's whole earlier
            // state, and the first line of this method makes such a call for each message. That is
            // why the system request must come after the box is shown.
            if (wParam != PBT_APMQUERYSUSPEND) break;
            // The box first: the messages of its showing would take the system request back.
            m_info.ShowMessage(UiText(IDS_INFO_CAPTION), UiText(IDS_NO_STANDBY));
            ::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
            return BROADCAST_QUERY_DENY;
        default:
            break;
        }
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// --- The hub -----------------------------------------------------------------------------------

CComboBox& CMainDlg::FilmTypeCombo() {
    // The window must exist. FromHandle may return a temporary object that MFC deletes when idle,
    // so use the reference at once and do not keep it.
    return *static_cast<CComboBox*>(CWnd::FromHandle(::GetDlgItem(m_hWnd, IDC_FILM_TYPE)));
}

COffscreenBitmap* CMainDlg::GetPreviewSurface() const {
    return m_prescanView ? m_prescanView->GetDrawSurface() : nullptr;
}

int CMainDlg::HasPreview() {
    // Asks the store each time and refreshes the member, so the member is only as fresh as the
    // last call.
    m_hasPreview = m_store ? m_store->HasPreview() : 0;
    return m_hasPreview;
}

int CMainDlg::GetPaperSizeIndex() {
    // Primary mode has no choice of scan size and uses index 0 whatever the page holds.
    m_paperSize = m_primaryMode ? 0 : m_generalSetting.m_scanSize;
    return m_paperSize;
}

CScanImage* CMainDlg::GetWorkImage(int paper) {
    // In film mode with automatic cutting and a chosen frame, the frame's own picture is returned
    // and the paper index is ignored. In every other case the store answers, and the result is
    // null without a store.
    if (IsFilmMode() && m_autoCut && m_selectedFrame >= 0 && m_selectedFrame < kFramePanels)
        return m_framePanels[m_selectedFrame].GetWorkImage();
    return m_store ? m_store->GetWorkImage(paper) : nullptr;
}

CScanImage* CMainDlg::GetOriginalImage(int paper) {
    if (IsFilmMode() && m_autoCut && m_selectedFrame >= 0 && m_selectedFrame < kFramePanels)
        return m_framePanels[m_selectedFrame].GetOriginalImage();
    return m_store ? m_store->GetOriginalImage(paper) : nullptr;
}

CScanImage* CMainDlg::GetFrameImage() {
    if (IsFilmMode() && m_autoCut && m_selectedFrame >= 0 && m_selectedFrame < kFramePanels)
        return m_framePanels[m_selectedFrame].GetOriginalImage();
    // Differs from GetOriginalImage only here: without a chosen frame it returns the store's film
    // picture, not the one of a paper size.
    return m_store ? m_store->GetFilmOriginalImage() : nullptr;
}

CScanImage* CMainDlg::GetFilmWorkImage() { return m_store ? m_store->GetFilmWorkImage() : nullptr; }

CRect& CMainDlg::GetPreviewRect(CRect& out) {
    const int rotation = GetRotation();
    // Rotations 1 and 3 are the quarter turns that swap width and height. The upright film strip
    // is 90 by 360, the turned one 261 by 69, each with its own fixed place in the window. The
    // rectangle is also returned, so that a caller can go on with .Size() directly.
    const bool turned = rotation == 1 || rotation == 3;
    if (IsFilmMode() && !m_autoCut) {
        if (turned) out.SetRect(30, 250, 291, 319);
        else out.SetRect(112, 106, 202, 466);
        return out;
    }
    m_document.InitLayoutRects();
    if (turned) out.SetRect(40, 197, 289, 378);
    else m_document.GetLayoutRect(out, GetPaperSizeIndex());
    return out;
}

CRect& CMainDlg::GetInfoRect(CRect& out) { return m_document.GetInfoRect(out); }

CRect& CMainDlg::GetLayoutRect(CRect& out) { return m_document.GetLayoutRect(out, GetPaperSizeIndex()); }

void CMainDlg::SetPreviewTool(UINT cursor, int tool) {
    m_previewTool = tool;
    // LoadCursor returns a shared cursor, so the previous one is not destroyed here.
    m_toolCursor = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(cursor));
}

void CMainDlg::UpdateContrastControls() {
    if (CGeneralAdjustDlg* page = GetGeneralAdjustDlg()) page->UpdateContrastControls();
}

// Without the window the answer is 0 whatever m_filmMode holds, so the branches that ask this
// method take the platen way.
int CMainDlg::IsFilmMode() const { return g_NoUiMode ? 0 : m_filmMode; }

// Film is never adjusted automatically, even if the page's check is set.
int CMainDlg::IsAutoAdjust() { return IsFilmMode() ? 0 : m_generalSetting.GetAutoAdjust(); }

// The rotation and the two mirror flags belong to the prescan view; without a view the picture
// counts as unturned and unmirrored.
int CMainDlg::GetRotation() const { return m_prescanView ? m_prescanView->GetRotation() : 0; }

int CMainDlg::GetHorzMirror() const { return m_prescanView ? m_prescanView->GetHorzMirror() : 0; }

int CMainDlg::GetVertMirror() const { return m_prescanView ? m_prescanView->GetVertMirror() : 0; }

CFilmPanelDlg* CMainDlg::GetFramePanel(int index) {
    // The "no frame" index -1 gives null, as does an index past the last panel.
    return index >= 0 && index < kFramePanels ? &m_framePanels[index] : nullptr;
}
