/*
 * Hosts the four adjustment pages as child dialogs behind tab buttons and turns their values into
 * the preview's adjustment and a scan's lookup tables. m_tab marks the open tab, and the combo's
 * selection is the channel number given to the pages; SelectTab and OnChannelChange load that
 * channel into the open page. The pages are created in OnInitDialog and deleted in OnDestroy, so
 * their pointers and window handles have to be checked before use. For a scan, BuildJobTables and
 * BuildCurveTables read the job records in multi-job mode and the pages otherwise.
 */
#include "ImageAdjustDlg.h"

#include <new>

#include "../ResourceIds.h"
#include "CoreGlobals.h"
#include "CurvesDlg.h"
#include "DataSource.h"
#include "GeneralAdjustDlg.h"
#include "HsbDlg.h"
#include "JobRecord.h"
#include "LevelDlg.h"
#include "MainDlg.h"
#include "OffscreenBitmap.h"
#include "PrescanView.h"
#include "ScanSettings.h"
#include "SkinnedWindow.h"
#include "AdjustGeometry.h"
#include "WideText.h"

namespace {
struct TabFace {
    int id;
    UINT tip, normal, pressed, hover;
    int x;
};
// The position in this array is the tab index. m_tab, kPageSize, GetTabPage and the template list
// in OnInitDialog use the same order, so a change to one has to be made in all.
const TabFace kTabs[4] = {
    {IDC_IA_GENERAL_ADJUST_TAB, IDS_GENERAL_ADJUST, IDB_IA_GENERAL_ADJUST_N, IDB_IA_GENERAL_ADJUST_P,
     IDB_IA_GENERAL_ADJUST_H, 7},
    {IDC_IA_CURVES_TAB, IDS_CURVES, IDB_IA_CURVES_N, IDB_IA_CURVES_P, IDB_IA_CURVES_H, 50},
    {IDC_IA_LEVEL_TAB, IDS_LEVEL, IDB_IA_LEVEL_N, IDB_IA_LEVEL_P, IDB_IA_LEVEL_H, 91},
    {IDC_IA_HSB_TAB, IDS_HSB, IDB_IA_HSB_N, IDB_IA_HSB_P, IDB_IA_HSB_H, 131},
};
// Page sizes by tab: General Adjust 255 x 170, the others 260 x 186.
const SIZE kPageSize[4] = {{255, 170}, {260, 186}, {260, 186}, {260, 186}};

// Forces a channel into 0..3, so that it can index the four-channel arrays: CB_ERR (-1) becomes 0
// and 5 becomes 3.
int Clamp3(int c) { return c < 0 ? 0 : c > 3 ? 3 : c; }
}  // namespace

BEGIN_MESSAGE_MAP(CImageAdjustDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_ERASEBKGND()
    ON_BN_CLICKED(IDC_IA_GENERAL_ADJUST_TAB, OnGeneralAdjustTab)
    ON_BN_CLICKED(IDC_IA_CURVES_TAB, OnCurvesTab)
    ON_BN_CLICKED(IDC_IA_LEVEL_TAB, OnLevelTab)
    ON_BN_CLICKED(IDC_IA_HSB_TAB, OnHsbTab)
    ON_CBN_SELCHANGE(IDC_IA_CHANNEL, OnChannelChange)
    ON_CBN_SETFOCUS(IDC_IA_CHANNEL, OnChannelFocus)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CImageAdjustDlg::CImageAdjustDlg() : CDialog(IDD_IMAGE_ADJUST, nullptr) {}

CImageAdjustDlg::~CImageAdjustDlg() {
    delete m_generalAdjust;
    delete m_curves;
    delete m_level;
    delete m_hsb;
    delete m_surface;
}

CWnd* CImageAdjustDlg::GetTabPage(int t) const {
    switch (t) {
    case 0: return m_generalAdjust;
    case 1: return m_curves;
    case 2: return m_level;
    case 3: return m_hsb;
    default: return nullptr;
    }
}

// Null until the dialog has a window. FromHandle may return a temporary MFC wrapper, so the result
// must be used at once and not stored.
CWnd* CImageAdjustDlg::Combo() const {
    HWND combo = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_IA_CHANNEL) : nullptr;
    return combo ? CWnd::FromHandle(combo) : nullptr;
}

// The combo wins over m_channel. Without a window or a selection the value is CB_ERR (-1), and the
// clamped m_channel is returned instead.
int CImageAdjustDlg::GetChannelSelection() const {
    CWnd* combo = Combo();
    const int sel = combo ? static_cast<int>(combo->SendMessage(CB_GETCURSEL)) : CB_ERR;
    return sel < 0 || sel > 3 ? Clamp3(m_channel) : sel;
}

// CB_SETCURSEL sends no CBN_SELCHANGE, so OnChannelChange does not run and the pages are not
// reloaded by this call.
void CImageAdjustDlg::SetChannel(int channel) {
    m_channel = Clamp3(channel);
    if (CWnd* combo = Combo()) combo->SendMessage(CB_SETCURSEL, m_channel);
}

void CImageAdjustDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_IA_CHANNEL, m_channel);
}

BOOL CImageAdjustDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(SharedDialogFont), FALSE);
    for (int t = 0; t < 4; ++t) {
        const TabFace& f = kTabs[t];
        m_tabButton[t].SubclassDlgItem(f.id, this);
        m_tabButton[t].SetTooltipText(f.tip);
        m_tabButton[t].SetBitmaps(f.normal, f.pressed, f.hover, 0);
        m_tabButton[t].MoveWindow(f.x, 12, 42, 40);
    }
    HWND combo = ::GetDlgItem(m_hWnd, IDC_IA_CHANNEL);
    // Added in channel order, because the index of the selected name is read back as the channel
    // number.
    for (UINT id : {IDS_CHANNEL_RGB, IDS_CHANNEL_RED, IDS_CHANNEL_GREEN, IDS_CHANNEL_BLUE})
        AddComboText(combo, UiText(id));
    ::SendMessageA(combo, CB_SETCURSEL, Clamp3(m_channel), 0);
    ::SendMessageA(combo, WM_CLEAR, 0, 0);
    ::MoveWindow(combo, 172, 20, 68, 23 + 80, TRUE);

    // The surface holds no image: it is filled with the pages' background colour (the General
    // Adjust background's pixel beside its signature), so the band above the page matches it.
    delete m_surface;
    m_surface = new (std::nothrow) COffscreenBitmap;
    // Large enough for the place the main dialog gives the page and the tallest panel below the tabs.
    CRect client(0, 0, 260, 55 + 186);
    CDC* memory = nullptr;
    if (m_surface && m_surface->Create(client.Size()) && m_surface->GetMemDC(&memory)) {
        CBitmap page;
        COLORREF colour = RGB(240, 240, 240);
        if (page.LoadBitmap(IDB_GENERAL_ADJUST_BACKGROUND)) {
            CDC pageDC;
            pageDC.CreateCompatibleDC(memory);
            CBitmap* old = pageDC.SelectObject(&page);
            colour = pageDC.GetPixel(8, 8);
            pageDC.SelectObject(old);
        }
        CBrush fill(colour);
        memory->FillRect(&client, &fill);
    }

    m_generalAdjust = new (std::nothrow) CGeneralAdjustDlg;
    m_curves = new (std::nothrow) CCurvesDlg;
    m_level = new (std::nothrow) CLevelDlg;
    m_hsb = new (std::nothrow) CHsbDlg;
    const UINT templates[4] = {IDD_GENERAL_ADJUST, IDD_CURVES, IDD_LEVEL, IDD_HSB};
    for (int t = 0; t < 4; ++t) {
        CDialog* page = static_cast<CDialog*>(GetTabPage(t));
        // A page whose window cannot be created is skipped but its object stays, which is why
        // other methods check GetSafeHwnd as well as the pointer.
        if (!page || !page->Create(templates[t], this)) continue;
        page->SetDlgCtrlID(templates[t]);
        if (t == 0) {
            page->MoveWindow(0, 55, kPageSize[0].cx, kPageSize[0].cy);
            page->ShowWindow(SW_SHOW);
        } else {
            page->EnableWindow(FALSE);
            page->ShowWindow(SW_HIDE);
        }
    }
    PressTabButtons();

    CMainDlg* main = CMainDlg::Current();
    // Film mode shifts the selected colour mode up by one: selection 0 gives 1 on film and 0
    // otherwise. Without a main dialog m is 3. Mode 0 hides the combo; a grey mode (1 on an 8-bit
    // host, 1 or 2 elsewhere) shows it disabled.
    const int m = main ? main->GetGeneralSettingDlg()->GetColorModeSelection() + (main->IsFilmMode() ? 1 : 0) : 3;
    const bool grey = g_EightBitHost ? m == 1 : (m == 1 || m == 2);
    ::EnableWindow(combo, m != 0 && !grey);
    ::ShowWindow(combo, m == 0 ? SW_HIDE : SW_SHOW);
    return TRUE;
}

void CImageAdjustDlg::PressTabButtons() {
    for (int t = 0; t < 4; ++t)
        if (m_tabButton[t].GetSafeHwnd()) m_tabButton[t].SetPressed(m_tab[t]);
}

void CImageAdjustDlg::LoadGeneralAdjust(int c) {
    CGeneralAdjustDlg* g = m_generalAdjust;
    if (!g || !g->GetSafeHwnd()) return;
    const int brightness = g->GetBrightness(c), contrast = g->GetContrast(c);
    // Gamma is rounded to one decimal: 2.26 gives 22.6 + 0.5 = 23.1, cut to 23, so 2.3. The
    // rounded value is written back to the channel, so that the stored gamma, the edit and the
    // slider agree.
    const int n = static_cast<int>(g->GetGamma(c) * 10 + 0.5);
    g->SetGamma(c, static_cast<float>(n) / 10);
    g->SetEditValues(brightness, contrast, g->GetGamma(c));
    g->ShowValues();
    g->MoveBrightnessSlider(brightness);
    g->MoveContrastSlider(contrast);
    g->MoveGammaSlider(AdjustGeometry::GammaToSlider(g->GetGamma(c)));
}

// Covers the output side only; the input edits are filled by LoadInputValues, which
// OnChannelChange calls.
void CImageAdjustDlg::LoadLevelOutputs(int c) {
    CLevelDlg* l = m_level;
    if (!l || !l->GetSafeHwnd()) return;
    l->SetOutputEditValues(c);
    l->ShowValues();
    l->SetOutBlackMarkerX(CLevelDlg::ValueToBarX(l->GetOutputBlack(c)));
    l->SetOutWhiteMarkerX(CLevelDlg::ValueToBarX(l->GetOutputWhite(c)));
    CDC* dc = nullptr;
    // Drawn into the page's background bitmap over what is there; the page's next WM_PAINT clears
    // the area and draws the histogram afresh.
    if (l->GetBackgroundBitmap() && l->GetBackgroundBitmap()->GetMemDC(&dc)) l->DrawHistogram(dc, c);
}

// Opens tab t for the current channel. The flags change first, then General Adjust and Level load
// their values while still hidden, and then the page is shown and the others are hidden. A click
// on the open tab skips all this and only renews its button state and, for Curves, the channel.
void CImageAdjustDlg::SelectTab(int t) {
    const int c = GetChannelSelection();
    m_tabButton[t].SetPressed(m_tab[t]);
    CMainDlg* main = CMainDlg::Current();
    const int stored = main ? main->GetGeneralSettingDlg()->m_colorMode + (main->IsFilmMode() ? 1 : 0) : 3;
    if (!m_tab[t]) {
        for (int k = 0; k < 4; ++k) m_tab[k] = k == t ? 1 : 0;
        PressTabButtons();
        if (t == 0) LoadGeneralAdjust(c);
        if (t == 2) {
            LoadLevelOutputs(c);
            if (main && main->GetGeneralSettingDlg()->GetColorModeSelection() != 0 && m_level) m_level->UpdateMarkers();
        }
        for (int k = 0; k < 4; ++k) {
            CWnd* page = GetTabPage(k);
            if (!page || !page->GetSafeHwnd()) continue;
            if (k == t) {
                // Pages are disabled as well as hidden when they are left, so this one has to be
                // enabled again or its controls would take no input.
                page->EnableWindow(TRUE);
                page->MoveWindow(0, 55, kPageSize[k].cx, kPageSize[k].cy);
                page->ShowWindow(SW_SHOW);
            } else {
                page->EnableWindow(FALSE);
                page->ShowWindow(SW_HIDE);
            }
        }
        if (t == 2 && m_level) m_level->ShowChannel(c);
        if (t == 3 && m_hsb && m_hsb->GetSafeHwnd()) {
            m_hsb->UpdateForMode(c);
            const int live = main ? main->GetGeneralSettingDlg()->GetColorModeSelection() : 3;
            const bool film = main && main->IsFilmMode();
            // Mode 0 outside film disables brightness; a grey mode leaves brightness as the one
            // usable edit of the three.
            if (!film && live == 0) {
                ::EnableWindow(::GetDlgItem(m_hsb->m_hWnd, IDC_HSB_BRIGHTNESS), FALSE);
            } else if (CAdjustPage::IsGreyMode(live + (film ? 1 : 0))) {
                ::EnableWindow(::GetDlgItem(m_hsb->m_hWnd, IDC_HSB_BRIGHTNESS), TRUE);
                ::EnableWindow(::GetDlgItem(m_hsb->m_hWnd, IDC_HSB_HUE), FALSE);
                ::EnableWindow(::GetDlgItem(m_hsb->m_hWnd, IDC_HSB_SATURATION), FALSE);
            }
        }
        Invalidate(TRUE);
    }
    // Stands outside the block above, so a click on the open Curves tab selects the channel too.
    // Stored mode 0 skips it.
    if (t == 1 && stored > 0 && m_curves) m_curves->SelectChannel(c);
}

void CImageAdjustDlg::OnGeneralAdjustTab() { SelectTab(0); }
void CImageAdjustDlg::OnCurvesTab() { SelectTab(1); }
void CImageAdjustDlg::OnLevelTab() { SelectTab(2); }
void CImageAdjustDlg::OnHsbTab() { SelectTab(3); }

// Curves, General Adjust and Level are told of the channel whichever tab is open. The HSB page is
// updated only while it is open; otherwise SelectTab passes it the channel when its tab is opened.
void CImageAdjustDlg::OnChannelChange() {
    const int c = GetChannelSelection();
    m_channel = c;
    if (m_curves && m_curves->GetSafeHwnd()) m_curves->SelectChannel(c);
    if (m_generalAdjust) m_generalAdjust->SetChannel(c);
    if (m_level) {
        m_level->SetChannel(c);
        if (m_level->GetSafeHwnd()) m_level->LoadInputValues(c);
    }
    if (m_tab[0]) {
        LoadGeneralAdjust(c);
    } else if (m_tab[2] && m_level && m_level->GetSafeHwnd()) {
        LoadLevelOutputs(c);
        const CRect histogram = m_level->GetHistogramRect();
        m_level->InvalidateRect(&histogram, FALSE);
        m_level->UpdateMarkers();
    } else if (m_tab[3] && m_hsb && m_hsb->GetSafeHwnd()) {
        m_hsb->SetEditValues(c);
        m_hsb->ShowValues();
        m_hsb->SetBarMarkerX(CHsbDlg::BrightnessToBarX(m_hsb->GetBrightness(c)));
        CPoint wheel;
        CHsbDlg::HueSatToWheelPoint(&wheel, m_hsb->GetHue(c), m_hsb->GetSaturation(c));
        m_hsb->SetWheelMarker(wheel.x, wheel.y);
        CDC* dc = nullptr;
        if (m_hsb->GetBarBitmap() && m_hsb->GetBarBitmap()->GetMemDC(&dc)) {
            const CRect bar = m_hsb->GetBarRect();
            CBrush fill(RGB(239, 235, 239));
            // The bitmap has its own origin, so the fill starts at (0, 0) and covers 201 - 56 =
            // 145 by 133 - 124 = 9 pixels. It wipes out the old marker and so has to come before
            // the new one is drawn.
            dc->FillRect(CRect(0, 0, bar.Width(), bar.Height()), &fill);
            m_hsb->DrawBarMarker(dc, m_hsb->GetBarMarkerX());
        }
        const CRect wheelRect = m_hsb->GetWheelRect(), barRect = m_hsb->GetBarRect();
        m_hsb->InvalidateRect(&wheelRect, FALSE);
        m_hsb->InvalidateRect(&barRect, FALSE);
    }
}

void CImageAdjustDlg::OnChannelFocus() { PressTabButtons(); }

// Goes back to RGB and General Adjust without SelectTab, so the pages' values are neither changed
// nor reloaded here. The combo ends up shown and enabled whatever the colour mode;
// UpdateChannelCombo is what adapts it to the mode.
void CImageAdjustDlg::Reset() {
    m_channel = 0;
    if (CWnd* combo = Combo()) {
        combo->EnableWindow(TRUE);
        combo->ShowWindow(SW_SHOW);
        combo->SendMessage(CB_SETCURSEL, 0);
    }
    if (m_level && m_level->GetSafeHwnd())
        for (int id : {IDC_LV_OUTPUT_BLACK, IDC_LV_OUTPUT_WHITE}) ::EnableWindow(::GetDlgItem(m_level->m_hWnd, id), TRUE);
    m_tab[0] = 1;
    m_tab[1] = m_tab[2] = m_tab[3] = 0;
    for (int t = 0; t < 4; ++t) {
        CWnd* page = GetTabPage(t);
        if (!page || !page->GetSafeHwnd()) continue;
        if (t == 0) page->EnableWindow(TRUE);
        page->ShowWindow(t == 0 ? SW_SHOW : SW_HIDE);
    }
    PressTabButtons();
}

// Sets the selection in the combo and leaves m_channel alone. GetChannelSelection reads the combo
// first, so in a grey mode it returns 0 even when channel 2 was passed in. Mode 0 hides the combo
// with its selection unchanged.
void CImageAdjustDlg::UpdateChannelCombo(int channel) {
    CWnd* combo = Combo();
    if (!combo) return;
    CMainDlg* main = CMainDlg::Current();
    const int m = main ? main->GetGeneralSettingDlg()->m_colorMode + (main->IsFilmMode() ? 1 : 0) : 3;
    if (m == 0) {
        combo->ShowWindow(SW_HIDE);
        return;
    }
    combo->ShowWindow(SW_SHOW);
    combo->EnableWindow(TRUE);
    if (CAdjustPage::IsGreyMode(m)) {
        combo->SendMessage(CB_SETCURSEL, 0);
        combo->EnableWindow(FALSE);
    } else {
        combo->SendMessage(CB_SETCURSEL, Clamp3(channel));
    }
}

void CImageAdjustDlg::OnPaint() {
    // Has to be constructed before the early return: CPaintDC validates the update region, and
    // without that Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    CDC* memory = nullptr;
    if (!m_surface || !m_surface->GetMemDC(&memory)) return;
    CRect client;
    GetClientRect(&client);
    dc.BitBlt(0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
}

HBRUSH CImageAdjustDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    return EditPartColour(pDC, nCtlColor, CDialog::OnCtlColor(pDC, pWnd, nCtlColor));
}

void CImageAdjustDlg::OnDestroy() {
    CDialog::OnDestroy();
    delete m_surface;
    m_surface = nullptr;
    // A parent gets WM_DESTROY before its child windows are destroyed, so the pages' windows still
    // exist here. They are destroyed while the page objects are whole, so that each page's own
    // message handlers still run, and the objects are deleted afterwards.
    for (int t = 0; t < 4; ++t)
        if (CWnd* page = GetTabPage(t))
            if (page->GetSafeHwnd()) page->DestroyWindow();
    delete m_generalAdjust;
    delete m_curves;
    delete m_level;
    delete m_hsb;
    // With null pointers the deletes in the destructor do nothing and the page getters return
    // null.
    m_generalAdjust = nullptr;
    m_curves = nullptr;
    m_level = nullptr;
    m_hsb = nullptr;
}

// --- The values of the pages -------------------------------------------------------------------

PreviewAdjustment CImageAdjustDlg::GetPreviewAdjustment() const {
    // A page that does not exist leaves its fields at the defaults of PreviewAdjustment.
    PreviewAdjustment a;
    for (int c = 0; c < 4; ++c) {
        if (m_generalAdjust) {
            a.tone.gamma[c] = m_generalAdjust->GetGamma(c);
            a.tone.brightness[c] = m_generalAdjust->GetBrightness(c);
            a.tone.contrast[c] = m_generalAdjust->GetContrast(c);
        }
        if (m_level) {
            a.tone.inputBlack[c] = m_level->GetInputBlack(c);
            a.tone.inputWhite[c] = m_level->GetInputWhite(c);
            a.tone.outputBlack[c] = m_level->GetOutputBlack(c);
            a.tone.outputWhite[c] = m_level->GetOutputWhite(c);
        }
        if (m_curves) m_curves->GetLut(c, a.curves[c]);
    }
    if (CMainDlg* main = CMainDlg::Current()) a.autoAdjust = main->IsAutoAdjust() != 0;
    if (m_hsb) {
        // Channel 0 is enough, since the HSB page gives every change to all four channels.
        a.hue = m_hsb->GetHue(0);
        a.saturation = m_hsb->GetSaturation(0);
        a.hsbBrightness = m_hsb->GetBrightness(0);
    }
    if (m_generalAdjust) {
        a.threshold = m_generalAdjust->GetThreshold();
        HWND combo = m_generalAdjust->GetSafeHwnd() ? ::GetDlgItem(m_generalAdjust->m_hWnd, IDC_GA_SHARPNESS) : nullptr;
        a.sharpness = combo ? static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0)) : m_generalAdjust->GetSharpness();
    }
    return a;
}

// --- Tone tables for a scan --------------------------------------------------------------------

void CImageAdjustDlg::JobValues(bool multi, int j, const JobRecord* record, ToneJob& job) const {
    (void)j;
    // The caller has already set mode and bits; this adds the tone values and the auto adjust
    // state. A multi-mode job without a record falls through to the values on the pages.
    if (multi && record) {
        for (int c = 0; c < 4; ++c) {
            job.values.gamma[c] = record->gamma[c];
            job.values.brightness[c] = record->brightness[c];
            job.values.contrast[c] = record->contrast[c];
            job.values.inputBlack[c] = record->levelInBlack[c];
            job.values.inputWhite[c] = record->levelInWhite[c];
            job.values.outputBlack[c] = record->levelOutBlack[c];
            job.values.outputWhite[c] = record->levelOutWhite[c];
        }
        job.autoAdjust = record->autoAdjust != 0;
        return;
    }
    const PreviewAdjustment a = GetPreviewAdjustment();
    job.values = a.tone;
    job.autoAdjust = a.autoAdjust;
}

namespace {
// The jobs of a build: the preview view's frames in multi-job mode (count above 0), else one.
int JobsOfBuild(CMainDlg* main, bool* multi) {
    CPrescanView* view = main ? main->GetPrescanView() : nullptr;
    // Multi-job mode with a count of 0 is treated as a single build: *multi becomes false and the
    // result is 1.
    const int count = view ? view->GetJobCount() : 0;
    *multi = view && view->IsMultiJobMode() && count > 0;
    return *multi ? (count > CScanSettings::kFrames ? CScanSettings::kFrames : count) : 1;
}
}  // namespace

// In multi-job mode job j uses element j of the array and also slot j within that element; a
// single build uses element 0 and slot 0. The result is 1 even when adjust is null.
int CImageAdjustDlg::BuildJobTables(int, CScanSettings* adjust) {
    if (!adjust) return 1;
    CMainDlg* main = CMainDlg::Current();
    const bool filmPreview = main && main->HasFilmPreview();
    bool multi = false;
    const int jobs = JobsOfBuild(main, &multi);
    ToneContext context;
    context.film = main && main->IsFilmMode();
    context.negative = context.film && main->IsNegativeFilm();
    context.hostMode8 = g_EightBitHost != 0;
    if (main && (filmPreview || main->HasPreview())) context.reference = main->GetOriginalImage(main->GetPaperSizeIndex());
    JobRecord record;
    for (int j = 0; j < jobs; ++j) {
        CScanSettings& element = adjust[multi ? j : 0];
        ToneJob job;
        job.mode = multi ? element.GetJobMode(j) : element.GetMode();
        job.bits = multi ? element.GetJobBitsPerPixel(j) : element.GetBitsPerPixel();
        // multi is true only when the main dialog and its preview view exist, so main needs no
        // check here. record is shared by all rounds, and haveRecord keeps a job from using the
        // values of the one before it.
        const bool haveRecord = multi && main->GetPrescanView()->GetJobRecord(&record, j);
        JobValues(multi, j, haveRecord ? &record : nullptr, job);
        CLookupTable tables[4];
        const ToneKind kind = BuildToneTables(context, job, tables);
        // A grey job gets just the master table, a colour job just the three channel tables; for
        // another kind nothing is stored.
        if (kind == ToneKind::Grey) {
            element.SetJobLutMaster(&tables[kToneMaster], j);
        } else if (kind == ToneKind::Colour) {
            element.SetJobLutR(&tables[kToneRed], j);
            element.SetJobLutG(&tables[kToneGreen], j);
            element.SetJobLutB(&tables[kToneBlue], j);
        }
    }
    // In multi-job mode every job gets the flag without a look at its values. A single job gets it
    // for changed General Adjust or Level values or for auto adjust; curves have their own flag,
    // set in BuildCurveTables.
    if (multi) {
        for (int j = 0; j < jobs; ++j) adjust[j].SetJobAdjustFlag(j, 1);
    } else {
        const int flag = (m_generalAdjust && m_generalAdjust->IsModified()) || (m_level && m_level->IsModified()) ||
                         (main && main->IsAutoAdjust());
        adjust[0].SetJobAdjustFlag(0, flag ? 1 : 0);
    }
    return 1;
}

// Mode and depth come from adjust, the tables go to curve. Unlike in BuildJobTables, a job without
// a record does not fall back to the pages; it gets no tables.
void CImageAdjustDlg::BuildCurveTables(CScanSettings* adjust, CScanSettings* curve) {
    if (!adjust || !curve) return;
    CMainDlg* main = CMainDlg::Current();
    bool multi = false;
    const int jobs = JobsOfBuild(main, &multi);
    JobRecord record;
    for (int j = 0; j < jobs; ++j) {
        const CScanSettings& element = adjust[multi ? j : 0];
        const int mode = multi ? element.GetJobMode(j) : element.GetMode();
        const int bits = multi ? element.GetJobBitsPerPixel(j) : element.GetBitsPerPixel();
        const int32_t(*curves)[256] = nullptr;
        if (multi) {
            // curves points into record, which the next round overwrites, so it is good for this
            // round only.
            if (main->GetPrescanView()->GetJobRecord(&record, j)) curves = record.curves;
        } else if (m_curves) {
            curves = m_curves->GetTables();
        }
        if (!curves) continue;
        CLookupTable tables[4];
        const ToneKind kind = ::BuildCurveTables(mode, bits, g_EightBitHost != 0, curves, tables);
        CScanSettings& target = curve[multi ? j : 0];
        if (kind == ToneKind::None) continue;
        // Both kinds store a master table here and colour adds its three channel tables, whereas
        // BuildJobTables stores no master for colour.
        target.SetJobLutMaster(&tables[kToneMaster], j);
        if (kind == ToneKind::Colour) {
            target.SetJobLutR(&tables[kToneRed], j);
            target.SetJobLutG(&tables[kToneGreen], j);
            target.SetJobLutB(&tables[kToneBlue], j);
        }
    }
    if (multi) {
        // A pass of its own, so that jobs skipped above get a flag too: the record's own value, or
        // 0 without a record.
        for (int j = 0; j < jobs; ++j)
            curve[j].SetCurvesFlag(main->GetPrescanView()->GetJobRecord(&record, j) ? record.curvesModified : 0);
    } else {
        curve[0].SetCurvesFlag(m_curves && m_curves->IsModified() ? 1 : 0);
    }
}
