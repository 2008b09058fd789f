/*
 * Keeps brightness, contrast and gamma for each of four channels, plus one threshold and one
 * sharpening choice, and shows them in paired edits and sliders. A slider move writes its edit
 * and, at the end of the scroll, leaves that edit's timer to run. OnTimer then reads the edit,
 * limits the value, stores it for the current channel and in the per-job tables, and re-renders.
 * The single members such as m_gamma are what the edits show for the current channel, while the
 * arrays such as m_gammaOf hold every channel, so both have to agree before RefreshPreview.
 * Threshold and sharpening rebuild the work image from the original themselves.
 */
#include "GeneralAdjustDlg.h"

#include <cstdio>
#include <new>

#include "AdjustGeometry.h"
#include "CoreGlobals.h"
#include "DataSource.h"
#include "HsbDlg.h"
#include "ImageAdjustDlg.h"
#include "JobAdjustments.h"
#include "LevelDlg.h"
#include "MainDlg.h"
#include "PreviewAdjust.h"
#include "PreviewImageWnd.h"
#include "SliderValueMap.h"
#include "WideText.h"

using namespace AdjustGeometry;

namespace {
// The ids must stay consecutive from 1: OnTimer checks them as a range and uses them as an index
// into its table of edits.
enum { kBrightnessTimer = 1, kContrastTimer = 2, kGammaTimer = 3, kThresholdTimer = 4 };
}  // namespace

BEGIN_MESSAGE_MAP(CGeneralAdjustDlg, CAdjustPage)
    ON_WM_DESTROY()
    ON_WM_HSCROLL()
    ON_EN_CHANGE(IDC_GA_BRIGHTNESS, OnBrightnessChange)
    ON_EN_CHANGE(IDC_GA_CONTRAST, OnContrastChange)
    ON_EN_CHANGE(IDC_GA_GAMMA, OnGammaChange)
    ON_WM_TIMER()
    ON_EN_CHANGE(IDC_GA_THRESHOLD, OnThresholdChange)
    ON_CBN_SELCHANGE(IDC_GA_SHARPNESS, OnSharpnessChange)
END_MESSAGE_MAP()

CGeneralAdjustDlg::CGeneralAdjustDlg() : CAdjustPage(IDD_GENERAL_ADJUST) {}

// OnDestroy sets these pointers to null after freeing them, so the deletes here do nothing when
// the window went first.
CGeneralAdjustDlg::~CGeneralAdjustDlg() {
    delete m_brightnessMap;
    delete m_contrastMap;
    delete m_gammaMap;
    delete m_thresholdMap;
}

// The text and index entries run in both directions with UpdateData. The sharpness entry exchanges
// the combo index itself, so m_sharpness and the order of the combo's entries belong together.
void CGeneralAdjustDlg::DoDataExchange(CDataExchange* pDX) {
    CAdjustPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GA_THRESHOLD_LABEL, m_thresholdLabel);
    DDX_Control(pDX, IDC_GA_SHARPNESS_LABEL, m_sharpnessLabel);
    DDX_Control(pDX, IDC_GA_GAMMA, m_gammaEdit);
    DDX_Control(pDX, IDC_GA_THRESHOLD_SLIDER, m_thresholdSlider);
    DDX_Control(pDX, IDC_GA_GAMMA_SLIDER, m_gammaSlider);
    DDX_Control(pDX, IDC_GA_CONTRAST_SLIDER, m_contrastSlider);
    DDX_Control(pDX, IDC_GA_BRIGHTNESS_SLIDER, m_brightnessSlider);
    DDX_Text(pDX, IDC_GA_BRIGHTNESS, m_brightness);
    DDX_Text(pDX, IDC_GA_CONTRAST, m_contrast);
    DDX_Text(pDX, IDC_GA_THRESHOLD, m_threshold);
    DDX_Text(pDX, IDC_GA_GAMMA, m_gamma);
    DDX_CBIndex(pDX, IDC_GA_SHARPNESS, m_sharpness);
}

BOOL CGeneralAdjustDlg::OnInitDialog() {
    BeginInitDialog();
    HWND combo = ::GetDlgItem(m_hWnd, IDC_GA_SHARPNESS);
    // The order fixes the meaning of the combo index in the rest of the page: 0 none, 1 sharpen, 2
    // sharpen more.
    for (UINT id : {IDS_SHARPNESS_NONE, IDS_SHARPEN, IDS_SHARPEN_MORE}) AddComboText(combo, UiText(id));
    m_channel = ContainerChannel();

    PlaceEdit(IDC_GA_BRIGHTNESS, 194, 22);
    PlaceEdit(IDC_GA_CONTRAST, 194, 62);
    PlaceEdit(IDC_GA_GAMMA, 194, 106);
    PlaceEdit(IDC_GA_THRESHOLD, 194, 151);
    struct {
        CSkinSlider& slider;
        int y;
    } sliders[] = {{m_brightnessSlider, 22}, {m_contrastSlider, 62}, {m_gammaSlider, 106}, {m_thresholdSlider, 151}};
    // The threshold slider at y 151 and the sharpness combo at y 145 start at the same x and
    // overlap, so only one of them may be visible; ShowThresholdControls sees to that. The combo's
    // height of 85 includes its dropped list.
    for (const auto& s : sliders) s.slider.MoveWindow(50, s.y, 121, 27);
    ::MoveWindow(combo, 50, 145, 187, 85, TRUE);

    // The member is set along with the combo, because the next exchange to the controls would
    // otherwise select the entry for the old m_sharpness.
    m_sharpness = 1;
    ::SendMessageA(combo, CB_SETCURSEL, 1, 0);
    EnableForMode(LiveColourMode());

    CMainDlg* main = Main();
    ResetChannels();
    // Negative film starts at gamma 2.2 on channel 0, the RGB one, and the colour channels stay at
    // 1.0. This has to follow ResetChannels, which fills every channel with 1.0.
    if (main && main->IsFilmMode() && main->IsNegativeFilm()) m_gammaOf[0] = 2.2f;

    LoadBackground(IDB_GENERAL_ADJUST_BACKGROUND);
    m_thresholdBitmap.LoadBitmap(IDB_THRESHOLD_LABEL);
    m_sharpnessBitmap.Attach(::LoadBitmapA(AfxGetResourceHandle(), IDB_SHARPENESS_NAME));
    m_thresholdLabel.SetBitmap(m_thresholdBitmap);
    m_sharpnessLabel.SetBitmap(m_sharpnessBitmap);

    // The gamma slider counts in tenths, as OnHScroll divides its position by 10: 1 to 99 stands
    // for 0.1 to 9.9, and the start position 10 for 1.0. The other sliders carry their value
    // unscaled.
    struct {
        CSkinSlider& slider;
        int low, high, page, pos;
    } ranges[] = {{m_brightnessSlider, -127, 127, 20, 0},
                  {m_contrastSlider, -127, 127, 20, 0},
                  {m_gammaSlider, 1, 99, 10, 10},
                  {m_thresholdSlider, 0, 255, 20, 128}};
    for (const auto& r : ranges) {
        r.slider.SetBitmaps(IDB_SLIDER_CHANNEL, IDB_SLIDER_THUMB);
        r.slider.SetRange(r.low, r.high);
        r.slider.SetPageSize(r.page);
        r.slider.SetPos(r.pos);
    }
    // Each map ties an edit to its slider. An allocation that fails leaves a null pointer, so
    // OnTimer tests a map before it uses it.
    m_brightnessMap = new (std::nothrow) CSliderValueMap(GetDlgItem(IDC_GA_BRIGHTNESS), &m_brightnessSlider);
    m_contrastMap = new (std::nothrow) CSliderValueMap(GetDlgItem(IDC_GA_CONTRAST), &m_contrastSlider);
    m_gammaMap = new (std::nothrow) CSliderValueMap(&m_gammaEdit, &m_gammaSlider);
    m_thresholdMap = new (std::nothrow) CSliderValueMap(GetDlgItem(IDC_GA_THRESHOLD), &m_thresholdSlider);
    ShowValues();
    // Cleared only at the end, once the ranges, positions and first edit texts are in place.
    m_initialising = false;
    return TRUE;
}

// These are the neutral values that IsModified compares against, so the two must change together.
void CGeneralAdjustDlg::ResetChannels() {
    m_brightnessOf.Fill(0);
    m_contrastOf.Fill(0);
    m_gammaOf.Fill(1.0f);
}

// Mode 0 is black and white, where only the threshold applies; every other mode gets the tone
// controls and the sharpening choice instead.
void CGeneralAdjustDlg::EnableForMode(int m) {
    const bool bw = m == 0;
    for (int id : {IDC_GA_BRIGHTNESS_SLIDER, IDC_GA_BRIGHTNESS, IDC_GA_CONTRAST_SLIDER, IDC_GA_CONTRAST,
                   IDC_GA_GAMMA_SLIDER, IDC_GA_GAMMA})
        EnableItem(id, !bw);
    for (int id : {IDC_GA_THRESHOLD_SLIDER, IDC_GA_THRESHOLD}) EnableItem(id, bw);
    ShowThresholdControls(bw ? 1 : 0);
}

// The threshold and sharpening controls share one place on the page. Everything on one side is
// shown exactly when the other side is hidden, or the two would overlap.
void CGeneralAdjustDlg::ShowThresholdControls(int show) {
    for (int id : {IDC_GA_THRESHOLD_SLIDER, IDC_GA_THRESHOLD}) {
        EnableItem(id, show != 0);
        ShowItem(id, show != 0);
    }
    ShowItem(IDC_GA_SHARPNESS, show == 0);
    // Both labels get the same rectangle; the calls below decide which of the two is seen.
    for (int id : {IDC_GA_THRESHOLD_LABEL, IDC_GA_SHARPNESS_LABEL})
        if (HWND label = ::GetDlgItem(m_hWnd, id)) ::MoveWindow(label, 21, 122, 86, 23, TRUE);
    EnableItem(IDC_GA_THRESHOLD_LABEL, show != 0);
    ShowItem(IDC_GA_THRESHOLD_LABEL, show != 0);
    EnableItem(IDC_GA_SHARPNESS_LABEL, show == 0);
    ShowItem(IDC_GA_SHARPNESS_LABEL, show == 0);
}

// Contrast can be edited only while a preview exists and the stored mode is not black and white.
// The slider is moved to m_contrast even when it ends up disabled.
void CGeneralAdjustDlg::UpdateContrastControls() {
    if (!GetSafeHwnd()) return;
    const bool enable = HasAnyPreview() && StoredColourMode() > 0;
    EnableItem(IDC_GA_CONTRAST_SLIDER, enable);
    EnableItem(IDC_GA_CONTRAST, enable);
    m_contrastSlider.SetPos(m_contrast);
}

// The flag is worked out anew from the channel values, so whatever SetModified stored is
// overwritten here. Threshold and sharpening do not count, while the 2.2 that negative film starts
// with does.
int CGeneralAdjustDlg::IsModified() {
    m_modified = 0;
    // Comparing the float exactly works for the neutral value, since slider position 10 divided by
    // 10 gives exactly 1.0f.
    for (int c = 0; c < 4; ++c)
        if (m_brightnessOf[c] != 0 || m_contrastOf[c] != 0 || m_gammaOf[c] != 1.0f) {
            m_modified = 1;
            break;
        }
    return m_modified;
}

// --- Sliders -----------------------------------------------------------------------------------

void CGeneralAdjustDlg::OnHScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar) {
    // The sender is told apart by window handle, as all four sliders report to this one handler.
    const HWND from = pScrollBar ? pScrollBar->GetSafeHwnd() : nullptr;
    const bool finished = nSBCode == SB_ENDSCROLL;
    const int c = ContainerChannel();
    auto setText = [this](int id, int v) { SetControlText(::GetDlgItem(m_hWnd, id), std::to_wstring(v)); };
    if (from == m_gammaSlider.GetSafeHwnd()) {
        // Gamma ignores the thumb position notice; its refresh hangs on SB_ENDSCROLL alone.
        if (nSBCode == SB_THUMBPOSITION) return;
        const int position = m_gammaSlider.GetPos();  // the slider keeps its position within range
        const float gamma = static_cast<float>(position) / 10;
        m_gammaSlider.SetPos(position);
        // With a preview the gamma goes to the edit member, the channel and the Level page.
        // Without one, only the channel value and the edit's text change.
        if (HasAnyPreview()) {
            m_gamma = gamma;
            ShowValues();
            m_gammaOf[c] = gamma;
            if (CLevelDlg* level = Main() ? Main()->GetLevelDlg() : nullptr) {
                level->SetGamma(c, gamma);
                if (level->GetSafeHwnd()) level->ShowValues();
                // The Level page's middle value depends on black, white and gamma together, so a
                // new gamma means deriving it again from that page's own black and white for the
                // channel.
                level->SetMidValue(c, static_cast<float>(
                                          LevelMiddle(level->GetInputBlack(c), level->GetInputWhite(c), gamma)));
            }
            // The picture is re-rendered once, at the end of the scroll. While the thumb still
            // moves, the edit timer is stopped so that it cannot fire in the middle of a drag.
            if (finished) RefreshPreview();
            else KillTimer(kGammaTimer);
        } else {
            m_gammaOf[c] = gamma;
            char text[16];
            // One decimal is enough for a slider in tenths: position 22 gives 2.2 and the text
            // "2.2".
            std::snprintf(text, sizeof text, "%.1f", gamma);
            ::SetWindowTextA(m_gammaEdit.GetSafeHwnd(), text);
        }
        return;
    }
    const bool preview = HasAnyPreview();
    if (from == m_brightnessSlider.GetSafeHwnd()) {
        // The channel value is stored at once, but the job tables and the picture wait for the
        // edit timer. The text is written before KillTimer, so a timer restarted by the text
        // change is stopped as well; on the last notice it is left running and OnTimer finishes
        // the work.
        m_brightnessOf[c] = m_brightnessSlider.GetPos();
        setText(IDC_GA_BRIGHTNESS, m_brightnessOf[c]);
        if (preview && !finished) KillTimer(kBrightnessTimer);
    } else if (from == m_contrastSlider.GetSafeHwnd()) {
        m_contrastOf[c] = m_contrastSlider.GetPos();
        setText(IDC_GA_CONTRAST, m_contrastOf[c]);
        if (preview && !finished) KillTimer(kContrastTimer);
    } else if (from == m_thresholdSlider.GetSafeHwnd()) {
        // The threshold has no channel array; with a preview it goes straight to m_threshold.
        setText(IDC_GA_THRESHOLD, m_thresholdSlider.GetPos());
        if (preview) {
            m_threshold = m_thresholdSlider.GetPos();
            if (!finished) KillTimer(kThresholdTimer);
        }
    }
}

// --- Edits and their timers --------------------------------------------------------------------

void CGeneralAdjustDlg::PressOwnTab() {
    // Button 0 is this page's tab. When it is already checked nothing is touched; otherwise it is
    // pressed and buttons 1 to 3 are released.
    CImageAdjustDlg* container = Container();
    if (!container || !container->GetTabButton(0).GetSafeHwnd()) return;
    if (::SendMessageA(container->GetTabButton(0).GetSafeHwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED) return;
    container->GetTabButton(0).SetPressed(TRUE);
    for (int t = 1; t < 4; ++t) container->GetTabButton(t).SetPressed(FALSE);
}

void CGeneralAdjustDlg::OnBrightnessChange() {
    if (RestartIntEditTimer(kBrightnessTimer, IDC_GA_BRIGHTNESS, 500)) PressOwnTab();
}

void CGeneralAdjustDlg::OnContrastChange() {
    if (RestartIntEditTimer(kContrastTimer, IDC_GA_CONTRAST, 500)) PressOwnTab();
}

// A threshold edit means black and white work, where hue, saturation and brightness have no use,
// so the HSB page is disabled too.
void CGeneralAdjustDlg::OnThresholdChange() {
    if (!RestartIntEditTimer(kThresholdTimer, IDC_GA_THRESHOLD, 500)) return;
    PressOwnTab();
    if (CMainDlg* main = Main())
        if (CHsbDlg* hsb = main->GetHsbDlg())
            if (hsb->GetSafeHwnd()) hsb->EnableWindow(FALSE);
}

void CGeneralAdjustDlg::OnGammaChange() {
    if (RestartGammaEditTimer(kGammaTimer, IDC_GA_GAMMA, 1000)) PressOwnTab();
}

// Carries one confirmed gamma to every place that holds it: the channel, the edit, the slider, the
// Level page and the table of each target job. The Level page's values are set even when it has no
// window; only its display needs one.
void CGeneralAdjustDlg::StoreGamma(float gamma, int c) {
    m_gammaOf[c] = gamma;
    m_gamma = gamma;
    ShowValues();
    m_gammaSlider.SetPos(GammaToSlider(gamma));
    if (CLevelDlg* level = Main() ? Main()->GetLevelDlg() : nullptr) {
        level->SetGamma(c, gamma);
        if (level->GetSafeHwnd()) level->ShowValues();
    }
    int jobs[8];
    const int n = TargetJobs(jobs, true);
    for (int i = 0; i < n; ++i) g_JobGamma[jobs[i]][c] = gamma;
}

void CGeneralAdjustDlg::OnTimer(UINT_PTR nIDEvent) {
    // Slot 0 is a filler, because the timer ids start at 1. The range test below has to come
    // before the array is indexed.
    const int editOf[5] = {0, IDC_GA_BRIGHTNESS, IDC_GA_CONTRAST, IDC_GA_GAMMA, IDC_GA_THRESHOLD};
    if (nIDEvent < kBrightnessTimer || nIDEvent > kThresholdTimer) {
        CAdjustPage::OnTimer(nIDEvent);
        return;
    }
    // The cases below limit and store the members, so the edit has to be read into them first.
    TakeEditValues(nIDEvent, editOf[nIDEvent]);
    const int c = ContainerChannel();
    int jobs[8];
    const int n = TargetJobs(jobs, true);
    switch (nIDEvent) {
    case kBrightnessTimer:
    case kContrastTimer: {
        int& value = nIDEvent == kBrightnessTimer ? m_brightness : m_contrast;
        // Values outside the range are brought to its nearest end: 200 typed for brightness
        // becomes 127. ShowValues then puts the accepted number back into the edit.
        value = Confirm(ClampToRange(value, -127, 127));
        ShowValues();
        if (nIDEvent == kBrightnessTimer) {
            if (m_brightnessMap) m_brightnessMap->SetValue(value);
            m_brightnessOf[c] = value;
            for (int i = 0; i < n; ++i) g_JobBrightness[jobs[i]][c] = value;
        } else {
            if (m_contrastMap) m_contrastMap->SetValue(value);
            m_contrastOf[c] = value;
            for (int i = 0; i < n; ++i) g_JobContrast[jobs[i]][c] = value;
        }
        // Runs after the channel and job values are stored, so the picture is made from the
        // confirmed value.
        RefreshPreview();
        break;
    }
    case kGammaTimer: {
        StoreGamma(ConfirmGamma(m_gamma), c);
        RefreshPreview();
        break;
    }
    case kThresholdTimer: {
        m_threshold = Confirm(ClampToRange(m_threshold, 0, 255));
        ShowValues();
        if (m_thresholdMap) m_thresholdMap->SetValue(m_threshold);
        // A job has one threshold for the whole picture, so this table has no channel index. The
        // picture goes through ThresholdRefresh, not the tone refresh.
        for (int i = 0; i < n; ++i) g_JobThreshold[jobs[i]] = m_threshold;
        ThresholdRefresh();
        break;
    }
    default: break;
    }
}

// --- Preview -----------------------------------------------------------------------------------

void CGeneralAdjustDlg::RefreshPreview() {
    // All three edit values are written to the current channel, not just the one that changed.
    // After a change of channel the LoadChannel functions must therefore have run first, or the
    // previous channel's numbers would land in the new one.
    const int c = ContainerChannel();
    m_brightnessOf[c] = m_brightness;
    m_contrastOf[c] = m_contrast;
    m_gammaOf[c] = m_gamma;
    RunPreviewRefresh();
}

// The threshold is applied to a fresh copy of the original each time, because a picture already
// turned black and white has no grey levels left for another threshold. If the copy fails, nothing
// is drawn.
void CGeneralAdjustDlg::ThresholdRefresh() {
    CMainDlg* main = Main();
    if (!main || !HasAnyPreview()) return;
    const int paper = main->GetPaperSizeIndex();
    CScanImage* work = main->GetWorkImage(paper);
    if (!CopyImageSamples(work, main->GetOriginalImage(paper))) return;
    CImageProcessor().ApplyContrast(work, m_threshold);
    main->DrawPreview();
}

// Builds the preview again from the original in a fixed order: film tables, tone adjustment, mode
// step, sharpening, drawing. Starting from the original keeps a second choice from sharpening an
// already sharpened picture.
void CGeneralAdjustDlg::OnSharpnessChange() {
    CMainDlg* main = Main();
    CImageAdjustDlg* container = Container();
    if (main && container && HasAnyPreview()) {
        const int paper = main->GetPaperSizeIndex();
        CScanImage* work = main->GetWorkImage(paper);
        const CScanImage* original = main->GetOriginalImage(paper);
        if (CopyImageSamples(work, original)) {
            main->ApplyFilmLuts(work);
            const int m = LiveColourMode();
            const PreviewAdjustment a = container->GetPreviewAdjustment();
            // Matching is left out for negative film only. It is handed over as a callback, so the
            // adjustment function decides at which point it runs.
            const bool matched = !(main->IsFilmMode() && main->IsNegativeFilm());
            const PreviewMatch match = [main, matched](CScanImage* image) {
                if (matched) main->MatchImage(image);
            };
            const ToneKind kind = ToneKindOf(m, g_EightBitHost != 0);
            if (kind == ToneKind::Grey) AdjustGrayPreview(work, a, original, match);
            else if (kind == ToneKind::Colour) AdjustColorPreview(work, a, original, match);
            // The mode step: black and white about the threshold; grey then the HSB values in
            // their grey form; colour the HSB values (the General Setting page's HSB step).
            CImageProcessor p;
            if (m == 0) {
                p.ApplyContrast(work, m_threshold);
            } else if (kind != ToneKind::None) {
                if (kind == ToneKind::Grey) p.GreenToGray(work);
                // HSB brightness is kept as 0 to 255 with 128 as neutral, while this step wants it
                // around zero: 128 gives 0 and 255 gives 127.
                p.AdjustHsl(work, a.hue, a.saturation, a.hsbBrightness - 128, kind == ToneKind::Grey ? 1 : 0);
            }
            // The combo is asked directly, because m_sharpness still holds the previous choice
            // until UpdateData at the end. With no selection the answer is -1, and sharpening is
            // skipped.
            const int choice = static_cast<int>(::SendMessageA(::GetDlgItem(m_hWnd, IDC_GA_SHARPNESS), CB_GETCURSEL, 0, 0));
            if (choice == 1 || choice == 2) ApplySharpen(work);
            if (CPreviewImageWnd* store = main->GetPreviewImageWnd()) store->SetHasPreview(1);
            main->DrawPreview();
        }
    }
    // Runs without a preview too, so that m_sharpness follows the combo in every case.
    UpdateData(TRUE);
}

// Uses the combo while the window exists and m_sharpness otherwise, so it can also serve a page
// that was never opened. The index is limited to 0 to 2: -1 for no selection becomes 0. A failure
// is reported by the message box; the result is 1 either way.
int CGeneralAdjustDlg::ApplySharpen(CScanImage* image) {
    HWND combo = GetSafeHwnd() ? ::GetDlgItem(m_hWnd, IDC_GA_SHARPNESS) : nullptr;
    const int choice = combo ? static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0)) : m_sharpness;
    if (!SharpenPreview(image, choice < 0 ? 0 : choice == 0 ? 0 : choice == 1 ? 1 : 2)) ShowUiMessage(IDS_DESCREEN_FAIL, MB_OK);
    return 1;
}

void CGeneralAdjustDlg::Reset() {
    CMainDlg* main = Main();
    const bool film = main && main->IsFilmMode();
    const bool negative = film && main->IsNegativeFilm();
    m_modified = 0;
    m_channel = 0;
    ResetChannels();
    m_threshold = 128;
    m_brightness = 0;
    m_contrast = 0;
    m_gamma = 1.0f;
    // Both the channel value and the edit value take 2.2, since channel 0 becomes the current one
    // here.
    if (negative) m_gammaOf[0] = m_gamma = 2.2f;
    m_sharpness = film ? 0 : 1;
    // The values above are reset even without a window; everything below touches controls.
    if (!GetSafeHwnd()) return;
    ShowValues();
    const bool preview = HasAnyPreview();
    // Contrast depends on a preview, whereas brightness and gamma are enabled regardless.
    EnableItem(IDC_GA_CONTRAST_SLIDER, preview);
    EnableItem(IDC_GA_CONTRAST, preview);
    for (int id : {IDC_GA_BRIGHTNESS_SLIDER, IDC_GA_BRIGHTNESS, IDC_GA_GAMMA_SLIDER, IDC_GA_GAMMA}) EnableItem(id, TRUE);
    for (int id : {IDC_GA_THRESHOLD_SLIDER, IDC_GA_THRESHOLD}) EnableItem(id, FALSE);
    m_brightnessSlider.SetPos(m_brightness);
    m_contrastSlider.SetPos(m_contrast);
    m_gammaSlider.SetPos(GammaToSlider(m_gamma));
    m_thresholdSlider.SetPos(m_threshold);
    ShowThresholdControls(0);
}

// The maps refer to controls of this window, so they end with it. Setting them to null keeps the
// destructor from freeing them twice.
void CGeneralAdjustDlg::OnDestroy() {
    CAdjustPage::OnDestroy();
    delete m_brightnessMap;
    delete m_contrastMap;
    delete m_gammaMap;
    delete m_thresholdMap;
    m_brightnessMap = m_contrastMap = m_gammaMap = m_thresholdMap = nullptr;
}

// Without a window only the member changes. CB_SETCURSEL sends no CBN_SELCHANGE, so
// OnSharpnessChange does not run and the preview stays as it is.
void CGeneralAdjustDlg::SetSharpnessChoice(int v) {
    m_sharpness = v;
    if (HWND combo = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_GA_SHARPNESS) : nullptr) ::SendMessageA(combo, CB_SETCURSEL, v, 0);
}
