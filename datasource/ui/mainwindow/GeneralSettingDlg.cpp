/*
 * Holds the choices of the General Setting page and passes changes on to the main dialog, the
 * adjustment pages, the preview and the per-job presets. The constructor reads the stored choices
 * before a window exists; OnInitDialog fills the combos to match and corrects choices that do not
 * fit the host or the source. The resolution, colour mode and descreen handlers refresh what
 * depends on the new entry and then copy it to the jobs. Source and scan size changes must first
 * pass ConfirmPreviewDiscard, and a refusal selects the old entry again.
 */
#include "GeneralSettingDlg.h"

#include <new>

#include "../ResourceIds.h"
#include "CoreGlobals.h"
#include "CustomResDlg.h"
#include "DataSource.h"
#include "CurvesDlg.h"
#include "GeneralAdjustDlg.h"
#include "HsbDlg.h"
#include "LevelDlg.h"
#include "MainDlg.h"
#include "ModulePath.h"
#include "PrescanView.h"
#include "PreviewImageWnd.h"
#include "SkinnedWindow.h"
#include "ToolbarButtons.h"
#include "WideText.h"

namespace {
// List index of the custom entry, behind the template's ten entries 0 to 9.
constexpr int kCustomEntry = 10;
constexpr int kMaxCustomResolution = 25600;

// Colour modes of the lists: the platen list leads with black-and-white, the film list lacks it.
const UINT kFiveModes[] = {IDS_MODE_BW, IDS_MODE_GRAY8, IDS_MODE_GRAY16, IDS_MODE_COLOR24, IDS_MODE_COLOR48};
// Without the 16-bit modes the indexes shift: 24-bit colour is entry 3 of the five modes but entry
// 2 here, and one less again in the film lists.
const UINT kThreeModes[] = {IDS_MODE_BW, IDS_MODE_GRAY8, IDS_MODE_COLOR24};
}  // namespace

BEGIN_MESSAGE_MAP(CGeneralSettingDlg, CDialog)
    ON_CBN_SELCHANGE(IDC_GS_SOURCE, OnSourceChange)
    ON_CBN_SELCHANGE(IDC_GS_COLOR_MODE, OnColorModeChange)
    ON_CBN_SELCHANGE(IDC_GS_RESOLUTION, OnResolutionChange)
    ON_CBN_SELCHANGE(IDC_GS_DESCREEN, OnDescreenChange)
    ON_CBN_SELCHANGE(IDC_GS_SCAN_SIZE, OnScanSizeChange)
    ON_STN_CLICKED(IDC_GS_AUTO_ADJUST, OnAutoAdjustClick)
    ON_STN_CLICKED(IDC_GS_AUTO_CUT, OnAutoCutClick)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CGeneralSettingDlg::CGeneralSettingDlg(CWnd* parent) : CDialog(IDD_GENERAL_SETTING, parent) {
    // The stored choices must be read first, since they seed the preset of each job.
    ReadMainSettings();
    for (ScanPreset& job : m_jobs)
        job = ScanPreset{static_cast<uint8_t>(m_colorMode), m_resolution, static_cast<uint8_t>(m_descreen), m_scanSize};
    m_checkOn.LoadBitmap(IDB_CHECK_ON);
    m_checkOff.LoadBitmap(IDB_CHECK_OFF);
    // Replaces the value just read: the page starts with automatic adjustment off, and
    // OnInitDialog turns it on for film.
    m_autoAdjust = 0;
}

// The defaults go in before the file is opened and the ten numbers are read into a local array, so
// an early return leaves the defaults whole and never a half-loaded mixture.
void CGeneralSettingDlg::ReadMainSettings() {
    // The choices of a start without MainSettings.dat. A file cut short or holding a value out of
    // its range counts as missing.
    m_colorMode = g_EightBitHost ? 2 : 3;
    m_resolution = m_descreen = m_scanSize = 0;
    m_autoAdjust = 1;
    m_customResolution = 50;
    CFile file;
    if (!file.Open((DsModuleFolder() + "MainSettings.dat").c_str(), CFile::modeRead | CFile::shareDenyNone)) return;
    int v[10] = {};
    try {
        CArchive ar(&file, CArchive::load);
        for (int& value : v) ar >> value;
    } catch (CException* e) {
        e->Delete();
        return;
    }
    const bool film = v[0] > 0;
    // v[1] is an index into the list of its own source: 0 to 4 for the platen, 0 to 3 for film,
    // which has one mode fewer. The custom dpi in v[7] is tested only when entry 10 is chosen;
    // with another entry, OnInitDialog puts it back to 50.
    const bool sound = v[0] >= 0 && v[0] <= 4 && v[1] >= 0 && v[1] <= (film ? 3 : 4) && v[2] >= 0 && v[2] <= 10 &&
                       v[3] >= 0 && v[3] <= 3 && v[4] >= 0 && v[4] <= 2 && (v[5] == 0 || v[5] == 1) &&
                       (v[6] == 0 || v[6] == 1) && (v[2] != kCustomEntry || (v[7] >= 50 && v[7] <= kMaxCustomResolution)) &&
                       (v[8] == 0 || v[8] == 1) && (v[9] == 0 || v[9] == 1);
    if (!sound) return;
    m_source = v[0];
    m_colorMode = v[1];
    m_resolution = v[2];
    m_descreen = v[3];
    m_scanSize = v[4];
    m_autoAdjust = v[5];
    m_autoCut = v[6];
    m_customResolution = v[7];
    m_storedEightBitHost = v[8];
    m_warnState = v[9];
}

void CGeneralSettingDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GS_AUTO_ADJUST, m_autoAdjustCheck);
    DDX_Control(pDX, IDC_GS_AUTO_CUT, m_autoCutCheck);
    // The five indexes move together: UpdateData(TRUE) in one handler also picks up the selections
    // of the other combos, and a combo with nothing selected yields -1.
    DDX_CBIndex(pDX, IDC_GS_COLOR_MODE, m_colorMode);
    DDX_CBIndex(pDX, IDC_GS_DESCREEN, m_descreen);
    DDX_CBIndex(pDX, IDC_GS_SCAN_SIZE, m_scanSize);
    DDX_CBIndex(pDX, IDC_GS_RESOLUTION, m_resolution);
    DDX_CBIndex(pDX, IDC_GS_SOURCE, m_source);
}

// The base call runs the data exchange before the lists are filled, so each selection is made
// again once its list is complete.
BOOL CGeneralSettingDlg::OnInitDialog() {
    CDialog::OnInitDialog();  // the resolution combo's ten entries come from the template
    SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(SharedDialogFont), FALSE);
    const bool film = m_source > 0;

    AddComboText(Combo(IDC_GS_SOURCE), UiText(IDS_PLATEN));
    Combo(IDC_GS_SOURCE).SetCurSel(m_source);

    AddComboText(Combo(IDC_GS_RESOLUTION), UiText(IDS_RESOLUTION_CUSTOM));
    // Entry 10 was added just above with its plain caption; this replaces it with one that shows
    // the stored dpi, so it has to follow the add.
    if (m_resolution == kCustomEntry && m_customResolution != 0) ShowCustomEntry();
    if (m_resolution != kCustomEntry) m_customResolution = 50;
    Combo(IDC_GS_RESOLUTION).SetCurSel(m_resolution);

    // A change of host lands on the colour 24-bit entry.
    if (m_storedEightBitHost == 0 && g_EightBitHost) m_colorMode = 2;
    if (m_storedEightBitHost == 1 && !g_EightBitHost) m_colorMode = 3;
    FillColorModes();
    if (g_EightBitHost) {
        // The last index is 2 for the platen and 1 for film. A film page that was given 2 by the
        // change of host above drops to 1, the colour entry of its two-entry list.
        const int top = film ? 1 : 2;
        if (m_colorMode > top) m_colorMode = top;
    }
    Combo(IDC_GS_COLOR_MODE).SetCurSel(m_colorMode);

    if (CMainDlg* main = CMainDlg::FromApp()) main->GetLargeImageWarnDlg().SetWarnState(m_warnState);

    for (UINT id : {IDS_DESCREEN_NONE, IDS_DESCREEN_175, IDS_DESCREEN_135, IDS_DESCREEN_85})
        AddComboText(Combo(IDC_GS_DESCREEN), UiText(id));
    Combo(IDC_GS_DESCREEN).SetCurSel(m_descreen);
    for (UINT id : {IDS_SIZE_A4, IDS_SIZE_B5, IDS_SIZE_LETTER}) AddComboText(Combo(IDC_GS_SCAN_SIZE), UiText(id));
    Combo(IDC_GS_SCAN_SIZE).SetCurSel(m_scanSize);

    // Film keeps automatic adjustment on, and OnAutoAdjustClick ignores clicks while a film source
    // is set.
    if (film) m_autoAdjust = 1;
    m_autoAdjustCheck.SetBitmap(m_autoAdjust ? m_checkOn : m_checkOff);
    m_autoCutCheck.SetBitmap(m_autoCut ? m_checkOn : m_checkOff);

    // A drop-down list's window height includes its list; the closed box is 24 pixels high.
    m_autoAdjustCheck.MoveWindow(15, 218, 16, 16);
    m_autoCutCheck.MoveWindow(155, 218, 16, 16);
    const struct {
        CComboBox& combo;
        int y;
    } combos[] = {{Combo(IDC_GS_SOURCE), 20},
                  {Combo(IDC_GS_COLOR_MODE), 59},
                  {Combo(IDC_GS_RESOLUTION), 102},
                  {Combo(IDC_GS_DESCREEN), 144},
                  {Combo(IDC_GS_SCAN_SIZE), 185}};
    for (const auto& c : combos) {
        c.combo.MoveWindow(55, c.y, 179, 24 + 160);
        // Index -1 addresses the selection field of the closed box instead of a list row.
        c.combo.SetItemHeight(-1, 18);
    }
    if (film) Combo(IDC_GS_SCAN_SIZE).EnableWindow(FALSE);

    m_surface = new (std::nothrow) COffscreenBitmap;
    if (m_surface) LoadSurface(*m_surface, IDB_GENERAL_SETTING_BACKGROUND, &m_backgroundSize);

    // Reads the resolution from its combo, so the selections above must already be made. The film
    // step comes second because this call can enable the descreen combo again.
    UpdateDescreenState();
    if (film) DisableDescreen();
    return TRUE;
}

// Clears the stored choice even before the window exists; only the combo needs one.
void CGeneralSettingDlg::DisableDescreen() {
    m_descreen = 0;
    if (!m_hWnd) return;
    Combo(IDC_GS_DESCREEN).SetCurSel(0);
    Combo(IDC_GS_DESCREEN).EnableWindow(FALSE);
}

// Writes the members to the controls, the reverse of UpdateData(TRUE). The two check pictures are
// not part of the value exchange, so their bitmaps are set by hand.
void CGeneralSettingDlg::ShowChoices() {
    if (!m_hWnd) return;
    if (m_resolution == kCustomEntry) ShowCustomEntry();
    UpdateData(FALSE);
    m_autoAdjustCheck.SetBitmap(m_autoAdjust ? m_checkOn : m_checkOff);
    m_autoCutCheck.SetBitmap(m_autoCut ? m_checkOn : m_checkOff);
}

// Depends on m_source, which callers must set first. Emptying the list also drops the selection,
// so callers select m_colorMode again afterwards.
void CGeneralSettingDlg::FillColorModes() {
    Combo(IDC_GS_COLOR_MODE).ResetContent();
    const bool film = m_source > 0;
    const UINT* modes = g_EightBitHost ? kThreeModes : kFiveModes;
    const int count = g_EightBitHost ? 3 : 5;
    // Film starts at the second mode, so its entry 0 is 8-bit grey. With five modes the film list
    // has entries 0 to 3, and with three it has 0 and 1.
    for (int i = film ? 1 : 0; i < count; ++i) AddComboText(Combo(IDC_GS_COLOR_MODE), UiText(modes[i]));
}

void CGeneralSettingDlg::ShowCustomEntry() {
    ReplaceComboText(Combo(IDC_GS_RESOLUTION), kCustomEntry,
                     UiText(IDS_CUSTOM_RES) + std::to_wstring(m_customResolution) + UiText(IDS_DPI));
}

// FromHandle may return a temporary wrapper that MFC deletes at idle time, so the reference must
// not be kept beyond the current message. The page's window and its controls have to exist.
CComboBox& CGeneralSettingDlg::Combo(int id) const {
    return *static_cast<CComboBox*>(CWnd::FromHandle(::GetDlgItem(m_hWnd, id)));
}

// While the page is open this is the live selection, -1 if nothing is selected; without a window
// it is the stored index.
int CGeneralSettingDlg::GetColorModeSelection() const {
    HWND combo = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_GS_COLOR_MODE) : nullptr;
    return combo ? static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0)) : m_colorMode;
}

// Can be called before the window exists; the flag is then kept and OnInitDialog chooses the
// picture.
void CGeneralSettingDlg::SetAutoAdjust(int flag) {
    m_autoAdjust = flag;
    if (m_autoAdjustCheck.GetSafeHwnd()) m_autoAdjustCheck.SetBitmap(flag ? m_checkOn : m_checkOff);
}

void CGeneralSettingDlg::UpdateDescreenState() {
    const int mode = GetEffectiveColorMode();
    if (!m_hWnd) return;
    const int resolution = Combo(IDC_GS_RESOLUTION).GetCurSel();
    // In the full list the odd modes, 1 and 3, are 8-bit grey and 24-bit colour, while 2 and 4
    // have 16 bits per channel. The 8-bit host has no 16-bit modes, so everything except
    // black-and-white qualifies.
    const bool eightBitsPerChannel = g_EightBitHost ? mode != 0 : mode % 2 != 0;
    // Preset entry 9 rules descreening out, and so does a custom value above 3200: 3200 itself is
    // still allowed, 3201 is not. When it is ruled out, the choice falls back to entry 0 before
    // the combo is disabled.
    const bool allowed = eightBitsPerChannel && resolution != 9 &&
                         !(resolution == kCustomEntry && m_customResolution > 3200);
    if (!allowed) {
        Combo(IDC_GS_DESCREEN).SetCurSel(0);
        m_descreen = 0;
    }
    Combo(IDC_GS_DESCREEN).EnableWindow(allowed ? TRUE : FALSE);
}

void CGeneralSettingDlg::OnResolutionChange() {
    // Kept so that cancelling the custom dialog can return to the entry chosen before.
    m_previousResolution = m_resolution;
    m_scanSize = Combo(IDC_GS_SCAN_SIZE).GetCurSel();
    m_resolution = Combo(IDC_GS_RESOLUTION).GetCurSel();
    if (m_resolution == kCustomEntry) {
        CCustomResDlg dialog;
        if (dialog.DoModal() == IDOK) {
            int dpi = dialog.m_value;
            // The dialog's value after OK is not range-checked, because OK can come before its
            // timer fires: 20 typed and confirmed at once arrives as 20 and becomes 50 here.
            dpi = dpi < 50 ? 50 : dpi > kMaxCustomResolution ? kMaxCustomResolution : dpi;
            m_customResolution = dpi;
            ShowCustomEntry();
        } else {
            // m_customResolution is untouched on cancel, so an earlier custom entry keeps its dpi
            // and caption.
            m_resolution = m_previousResolution;
            Combo(IDC_GS_RESOLUTION).SetCurSel(m_resolution);
        }
    }
    // Follows the custom dialog because the 3200 limit tests the new value. The film step then
    // overrules it, and UpdateData reads the settled selections back.
    UpdateDescreenState();
    if (m_source > 0) DisableDescreen();
    UpdateData(TRUE);
    PropagateToJobs([this](ScanPreset& job) { job.resolution = m_resolution; });
    if (CMainDlg* main = CMainDlg::FromApp()) {
        CRect info;
        main->InvalidateRect(&main->GetInfoRect(info), FALSE);
    }
}

// Applies one assignment to the presets. In multi-job mode with at least one job only the current
// job changes, so the others keep their own settings; in all other cases every preset follows the
// page.
template <typename Assign>
void CGeneralSettingDlg::PropagateToJobs(Assign assign) {
    CMainDlg* main = CMainDlg::FromApp();
    CPrescanView* view = main ? main->GetPrescanView() : nullptr;
    if (view && view->IsMultiJobMode() && view->GetJobCount() > 0) {
        // An index outside 0 to 7, such as -1 for no current job, falls back to the first preset.
        const int job = view->GetCurrentJob();
        assign(m_jobs[job < 0 || job > 7 ? 0 : job]);
    } else {
        for (ScanPreset& job : m_jobs) assign(job);
    }
}

namespace {

// Colour modes (3 and 4; 2 in the 8-bit host mode), as opposed to black-and-white and grey.
bool IsColourClass(int effectiveMode) { return effectiveMode > (g_EightBitHost ? 1 : 2); }

}  // namespace

// Carries a new colour mode through the page, the adjustment pages and the preview, and only then
// to the jobs. The pages are brought into line first, so that the preview is rendered after their
// values and locks have changed.
void CGeneralSettingDlg::OnColorModeChange() {
    CMainDlg* main = CMainDlg::FromApp();
    // Taken straight from the combo, because the steps below need the new mode long before
    // UpdateData(TRUE) runs near the end. No selection counts as entry 0.
    m_colorMode = Combo(IDC_GS_COLOR_MODE).GetCurSel();
    if (m_colorMode < 0) m_colorMode = 0;
    if (main) {
        CRect info;
        main->InvalidateRect(&main->GetInfoRect(info), FALSE);
    }
    UpdateDescreenState();
    if (main) {
        // The adjustment pages follow the mode's class (black-and-white, grey, colour).
        CImageAdjustDlg* adjust = main->GetImageAdjustDlg();
        const bool bw = GetEffectiveColorMode() == 0;
        adjust->UpdateChannelCombo(-1);
        if (CCurvesDlg* curves = adjust->GetCurvesDlg()) curves->SetLocked(bw ? 1 : 0);
        // Black-and-white and grey work on the RGB channel alone: its values come back into the pages.
        const bool rgbOnly = !IsColourClass(GetEffectiveColorMode());
        if (CGeneralAdjustDlg* general = adjust->GetGeneralAdjustDlg()) {
            general->ShowThresholdControls(bw ? 1 : 0);
            if (rgbOnly) {
                // The RGB channel's values into the edits and sliders, its gamma to one decimal.
                adjust->LoadGeneralAdjust(0);
                general->MoveThresholdSlider(general->GetThreshold());
            }
        }
        if (CLevelDlg* level = adjust->GetLevelDlg(); level && level->GetSafeHwnd()) {
            // Black-and-white has no levels: the edits, the bars and the page go off.
            if (bw) {
                level->LoadOutputValues(0);
                level->ShowValues();
            } else if (rgbOnly) {
                adjust->LoadLevelOutputs(0);
                level->LoadInputValues(0);
            }
            // Disabling a parent window stops input to its children but does not grey them, so the
            // edits are switched one by one as well as the page.
            for (int id : {IDC_LV_OUTPUT_BLACK, IDC_LV_OUTPUT_WHITE, IDC_LV_INPUT_BLACK, IDC_LV_GAMMA, IDC_LV_INPUT_WHITE})
                if (HWND edit = ::GetDlgItem(level->m_hWnd, id)) ::EnableWindow(edit, bw ? FALSE : TRUE);
            if (bw) level->ClearBars();
            else level->UpdateMarkers();
            level->EnableWindow(bw ? FALSE : TRUE);
        }
        if (CHsbDlg* hsb = adjust->GetHsbDlg(); hsb && hsb->GetSafeHwnd()) {
            hsb->UpdateForMode(adjust->GetChannel());
            hsb->EnableWindow(bw ? FALSE : TRUE);
        }
        // The colour choice only for the colour modes.
        main->EnableColorChoice(IsColourClass(GetEffectiveColorMode()) ? 1 : 0);
    }
    // UpdateDescreenState above may have enabled the combo for an 8-bit mode; film overrules that.
    if (m_source > 0) DisableDescreen();
    EnableToneControls();
    if (main && (main->HasPreview() || main->HasFilmPreview())) RerenderPreview(true);
    UpdateData(TRUE);
    PropagateToJobs([this](ScanPreset& job) { job.colourMode = static_cast<uint8_t>(m_colorMode); });
    if (main) main->UpdateContrastControls();
}

// Two groups of controls exclude each other: the threshold works in black-and-white alone, while
// brightness, contrast and gamma work in the other modes. Nothing happens until the General Adjust
// page has a window.
void CGeneralSettingDlg::EnableToneControls() {
    CMainDlg* main = CMainDlg::FromApp();
    CGeneralAdjustDlg* general = main ? main->GetGeneralAdjustDlg() : nullptr;
    if (!general || !general->GetSafeHwnd()) return;
    const BOOL bw = GetEffectiveColorMode() == 0 ? TRUE : FALSE;
    for (int id : {IDC_GA_THRESHOLD, IDC_GA_THRESHOLD_SLIDER})
        if (HWND control = ::GetDlgItem(general->m_hWnd, id)) ::EnableWindow(control, bw);
    for (int id : {IDC_GA_BRIGHTNESS_SLIDER, IDC_GA_CONTRAST_SLIDER, IDC_GA_GAMMA_SLIDER, IDC_GA_BRIGHTNESS,
                   IDC_GA_CONTRAST, IDC_GA_GAMMA})
        if (HWND control = ::GetDlgItem(general->m_hWnd, id)) ::EnableWindow(control, !bw);
}

void CGeneralSettingDlg::OnDescreenChange() {
    CMainDlg* main = CMainDlg::FromApp();
    if (!main) return;
    const int descreen = Combo(IDC_GS_DESCREEN).GetCurSel();
    // Entry 0 is no descreening: choosing it sets the sharpness choice to 1, and a real descreen
    // entry sets it to 0.
    main->GetImageAdjustDlg()->GetGeneralAdjustDlg()->SetSharpnessChoice(descreen > 0 ? 0 : 1);
    if (main->HasPreview() || main->HasFilmPreview()) {
        RerenderPreview(false);
        if (CPreviewImageWnd* store = main->GetPreviewImageWnd()) store->SetHasPreview(1);
    }
    // m_descreen takes the new selection only here, so the copy to the jobs has to follow.
    UpdateData(TRUE);
    PropagateToJobs([this](ScanPreset& job) { job.descreen = static_cast<uint8_t>(m_descreen); });
}

void CGeneralSettingDlg::OnScanSizeChange() {
    // m_scanSize still holds the old entry, which serves both to ignore a repeated choice and to
    // restore the combo after a refusal. An accepted size is stored by the UpdateData call in
    // ConfirmPreviewDiscard.
    const int selected = Combo(IDC_GS_SCAN_SIZE).GetCurSel();
    if (selected == m_scanSize) return;
    if (!ConfirmPreviewDiscard(2)) {
        Combo(IDC_GS_SCAN_SIZE).SetCurSel(m_scanSize);
        return;
    }
    if (CMainDlg* main = CMainDlg::FromApp()) {
        main->ResetPreviewOrientation();
        main->Invalidate(TRUE);
    }
}

void CGeneralSettingDlg::OnSourceChange() {
    const int selected = Combo(IDC_GS_SOURCE).GetCurSel();
    if (selected < 0 || selected == m_source) return;
    // A refusal returns before ConfirmPreviewDiscard exchanges any data, so m_source still names
    // the old source and can be selected again.
    if (!ConfirmPreviewDiscard(1)) {
        Combo(IDC_GS_SOURCE).SetCurSel(m_source);
        return;
    }
    if (selected == 0) {
        SwitchToPlaten();
    } else {
        SwitchToFilm();
        // The colour films land on the film list's Color(24bit) entry.
        if (selected == 1 || selected == 2) m_colorMode = g_EightBitHost ? 1 : 2;
    }
    m_source = selected;
    Combo(IDC_GS_COLOR_MODE).SetCurSel(m_colorMode);
}

void CGeneralSettingDlg::SwitchToPlaten() {
    // Set before FillColorModes, which picks the platen or film list from it.
    m_source = 0;
    FillColorModes();
    m_colorMode = g_EightBitHost ? 2 : 3;
    Combo(IDC_GS_COLOR_MODE).SetCurSel(m_colorMode);
    Combo(IDC_GS_SCAN_SIZE).EnableWindow(TRUE);
    if (CMainDlg* main = CMainDlg::FromApp()) main->LeaveFilmMode();
}

void CGeneralSettingDlg::SwitchToFilm() {
    const int source = Combo(IDC_GS_SOURCE).GetCurSel();
    // The combo's film entry wins, then a film source already stored, then entry 1; the page can
    // thus switch to film while the combo still shows the platen.
    m_source = source > 0 ? source : m_source > 0 ? m_source : 1;  // the film list
    FillColorModes();
    // 24-bit colour again, one lower than on the platen because the film list starts with grey: 2
    // instead of 3, or 1 instead of 2 on the 8-bit host.
    m_colorMode = g_EightBitHost ? 1 : 2;
    Combo(IDC_GS_COLOR_MODE).SetCurSel(m_colorMode);
    Combo(IDC_GS_SCAN_SIZE).EnableWindow(FALSE);
    // Film turns automatic cutting on, and OnAutoCutClick ignores clicks until the platen returns.
    m_autoCut = 1;
    m_autoCutCheck.SetBitmap(m_checkOn);
    m_autoCutCheck.Invalidate();
    if (CMainDlg* main = CMainDlg::FromApp()) main->EnterFilmMode();
}

void CGeneralSettingDlg::OnAutoAdjustClick() {
    if (m_source > 0) return;
    SetAutoAdjust(!m_autoAdjust);
    CMainDlg* main = CMainDlg::FromApp();
    if (main && (main->HasPreview() || main->HasFilmPreview())) {
        CWaitCursor wait;
        main->RematchPreview();
    }
}

void CGeneralSettingDlg::OnAutoCutClick() {
    if (m_source > 0) return;
    m_autoCut = !m_autoCut;
    if (CMainDlg* main = CMainDlg::FromApp()) main->SetAutoCut(m_autoCut);
    m_autoCutCheck.SetBitmap(m_autoCut ? m_checkOn : m_checkOff);
}

// Returns 0 only when the user cancels. With nothing to lose it asks nothing and just resets the
// view's background. Otherwise kind selects the question: 1 for the source, 2 for the scan size,
// any other value for descreening. Callers have to compare and save old selections before the
// call, since it can overwrite the members.
int CGeneralSettingDlg::ConfirmPreviewDiscard(int kind) {
    CMainDlg* main = CMainDlg::FromApp();
    if (!main) return 1;
    CPrescanView* view = main->GetPrescanView();
    const bool preview = main->HasPreview() || main->HasFilmPreview();
    const bool framePanels = main->IsFilmMode() && main->IsAutoCut();
    if (!preview && !framePanels) {
        if (view) view->ResetBackground();
    } else {
        CFilmPanelDlg* first = main->GetFramePanel(0);
        // Frame panels that are not on screen hold nothing to confirm, so the change is accepted
        // without a question.
        if (framePanels && !(first && first->GetSafeHwnd() && first->IsWindowVisible())) return 1;
        const UINT text = kind == 1 ? IDS_DISCARD_PREVIEW_SOURCE
                          : kind == 2 ? IDS_CONFIRM_DISCARD_SIZE
                                      : IDS_DISCARD_PREVIEW_DESCREEN;
        if (ShowUiText(UiText(text), MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) return 0;
        if (framePanels) {
            // The frame panels stay; only the select tool goes until the next film preview.
            g_btnSelectTool.EnableWindow(FALSE);
            g_btnSelectTool.SetBitmaps(IDB_SELECT_TOOL_D, IDB_SELECT_TOOL_D, IDB_SELECT_TOOL_D, IDB_SELECT_TOOL_D);
            g_btnSelectTool.Invalidate(FALSE);
            return 1;
        }
        main->DiscardPreviewForChoice();
    }
    main->PlacePrescanView(1);
    CRect info;
    main->InvalidateRect(&main->GetInfoRect(info), FALSE);
    // Stores the accepted selections in the members; done any earlier, a refusal would have no old
    // value to return to.
    UpdateData(TRUE);
    main->UpdateRulers();
    return 1;
}

void CGeneralSettingDlg::RerenderPreview(bool withFilmTables) {
    // The chain of the colour-mode change: the main dialog's refresh runs the working image
    // through the film tables, the tone tables, the HSB and the sharpening for the page's mode.
    (void)withFilmTables;
    if (CMainDlg* main = CMainDlg::FromApp()) main->RefreshPreview();
}

void CGeneralSettingDlg::OnPaint() { PaintSurface(*this, m_surface); }

HBRUSH CGeneralSettingDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    return EditPartColour(pDC, nCtlColor, CDialog::OnCtlColor(pDC, pWnd, nCtlColor));
}

// The surface is made in OnInitDialog, so it goes with the window and not with the page object.
void CGeneralSettingDlg::OnDestroy() {
    CDialog::OnDestroy();
    delete m_surface;
    m_surface = nullptr;
}

// Puts the choices back to their defaults but keeps the source, so film gets defaults of its own.
// Members are set first, and ShowChoices copies them to the controls near the end.
void CGeneralSettingDlg::ResetSettings() {
    CMainDlg* main = CMainDlg::FromApp();
    const bool film = m_source > 0;
    if (!film) SetAutoAdjust(0);
    if (m_autoAdjustCheck.GetSafeHwnd()) m_autoAdjustCheck.Invalidate();
    m_resolution = 0;
    // Tests the old scan size, so it must run before the size is reset below. A size already at
    // entry 0 does not change, and the preview may stay.
    if (m_scanSize != 0 && main && main->HasPreview()) {
        // The box has only an OK button: it announces the discard and offers no way to keep the
        // preview.
        if (ShowUiText(UiText(IDS_DISCARD_PREVIEW_SIZE), MB_OK | MB_ICONINFORMATION) == IDOK) {
            // Read before the discard, so that the discard cannot alter the answer.
            const bool restored = main->IsPreviewCached();
            main->DiscardPreviewForChoice();
            if (restored) main->SetHasFilmPreview(0);
        }
    }
    m_scanSize = 0;
    m_descreen = 0;
    m_colorMode = g_EightBitHost ? 2 : 3;
    // Enabled for the default mode and resolution; for film, DisableDescreen turns it off again
    // below.
    if (m_hWnd) Combo(IDC_GS_DESCREEN).EnableWindow(TRUE);
    if (film) {
        m_resolution = 4;
        // Turns the platen index into the film index of the same mode: 3 becomes 2, and 2 becomes
        // 1 on the 8-bit host.
        --m_colorMode;
        DisableDescreen();
    }
    if (main) main->EnableColorChoice(1);
    ShowChoices();
    if (main) main->UpdateRulers();
}
