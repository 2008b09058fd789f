/*
 * Edits five stored presets through four shared combos, one preset at a time. The constructor
 * loads the file into the fields; OnInitDialog sets up the controls, takes a copy for Cancel and
 * shows the current preset. From then on a combo change goes straight into m_presets at m_current,
 * and picking another button moves that index and refills the combos. OnOK reads the combos once
 * more and writes the file, while OnCancel puts the copy back. The object can outlive its window,
 * so OnDestroy frees the surface and a later opening builds it anew.
 */
#include "PresetDlg.h"

#include <stdio.h>

#include <new>

#include "../ResourceIds.h"
#include "CoreGlobals.h"
#include "DataSource.h"
#include "MainDlg.h"
#include "ModulePath.h"
#include "ScanJobChecks.h"
#include "SkinnedWindow.h"
#include "WideText.h"

namespace {
const char kPresetFile[] = "Settings.dat";

struct PresetButton {
    int id;
    UINT normal, pressed, hover, tip;
    int x, y, width, height;
};
// Row n is preset n, and OnPreset gets n by subtracting the first id, so the ids must run
// consecutively in this order.
const PresetButton kPresetButtons[CPresetDlg::kPresets] = {
    {IDC_PS_PHOTOGRAPH, IDB_TASK_PHOTOGRAPH_N, IDB_TASK_PHOTOGRAPH_P, IDB_TASK_PHOTOGRAPH_H, IDS_TASK_PHOTOGRAPH, 340, 42, 229, 52},
    {IDC_PS_MAGAZINE, IDB_TASK_MAGAZINE_N, IDB_TASK_MAGAZINE_P, IDB_TASK_MAGAZINE_H, IDS_TASK_MAGAZINE, 340, 92, 229, 52},
    {IDC_PS_OCR, IDB_TASK_OCR_N, IDB_TASK_OCR_P, IDB_TASK_OCR_H, IDS_TASK_OCR, 340, 142, 229, 52},
    {IDC_PS_WEB, IDB_TASK_WEB_N, IDB_TASK_WEB_P, IDB_TASK_WEB_H, IDS_TASK_WEB, 340, 192, 229, 52},
    {IDC_PS_CUSTOM, IDB_TASK_CUSTOM_N, IDB_TASK_CUSTOM_P, IDB_TASK_CUSTOM_H, IDS_TASK_CUSTOM, 340, 242, 229, 52},
};
constexpr int kWidth = 600, kHeight = 376;
// A drop-down list's window height includes its list; the closed box is 24 pixels high.
constexpr int kComboListHeight = 160;
}  // namespace

BEGIN_MESSAGE_MAP(CPresetDlg, CSkinnedPopupDlg)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_PS_PHOTOGRAPH, IDC_PS_CUSTOM, OnPreset)
    ON_BN_CLICKED(IDC_PS_CLOSE, OnCancel)
    ON_CBN_SELCHANGE(IDC_PS_COLOR_MODE, OnColorModeChange)
    ON_CBN_SELCHANGE(IDC_PS_RESOLUTION, OnResolutionChange)
    ON_CBN_SELCHANGE(IDC_PS_DESCREEN, OnDescreenChange)
    ON_CBN_SELCHANGE(IDC_PS_SCAN_SIZE, OnScanSizeChange)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CPresetDlg::CPresetDlg(CWnd* parent) : CSkinnedPopupDlg(IDD_PRESETS) {
    m_pParentWnd = parent;
    ReadFile();
}

CPresetDlg::~CPresetDlg() { delete m_surface; }

void CPresetDlg::ReadFile() {
    // The defaults stand unless the file parses as a whole; passing on the byte count read lets
    // ParsePresetFile refuse a short file.
    z58ui::PresetFile file = z58ui::DefaultPresetFile(g_EightBitHost != 0);
    if (FILE* f = fopen((DsModuleFolder() + kPresetFile).c_str(), "rb")) {
        uint8_t bytes[z58ui::kPresetFileBytes];
        const size_t got = fread(bytes, 1, sizeof bytes, f);
        fclose(f);
        z58ui::PresetFile stored = {};
        if (z58ui::ParsePresetFile(bytes, got, stored)) file = stored;
    }
    m_colorMode = file.mode;
    m_descreen = file.descreen;
    m_scanSize = file.scanSize;
    m_resolution = file.resolution;
    m_current = file.current;
    for (int n = 0; n < kPresets; ++n) m_presets[n] = file.presets[n];
}

void CPresetDlg::WriteFile() const {
    z58ui::PresetFile file = {m_colorMode, m_descreen, m_scanSize, m_resolution, m_current, {}};
    for (int n = 0; n < kPresets; ++n) file.presets[n] = m_presets[n];
    uint8_t bytes[z58ui::kPresetFileBytes];
    z58ui::FormatPresetFile(file, bytes);
    // A file that cannot be created is passed over.
    CFile out;
    if (!out.Open((DsModuleFolder() + kPresetFile).c_str(), CFile::modeCreate | CFile::modeWrite)) return;
    out.Write(bytes, sizeof bytes);
    out.Close();
}

// UpdateData(TRUE) in OnOK uses this to bring the four selections into the header fields; the
// presets are not part of the exchange.
void CPresetDlg::DoDataExchange(CDataExchange* pDX) {
    CSkinnedPopupDlg::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_PS_COLOR_MODE, m_colorMode);
    DDX_CBIndex(pDX, IDC_PS_DESCREEN, m_descreen);
    DDX_CBIndex(pDX, IDC_PS_SCAN_SIZE, m_scanSize);
    DDX_CBIndex(pDX, IDC_PS_RESOLUTION, m_resolution);
}

// FromHandle may hand out a temporary MFC object, which idle processing deletes, so use the
// reference at once and do not store it. The window and the control must exist, as the pointer is
// dereferenced here.
CComboBox& CPresetDlg::Combo(int id) const {
    return *static_cast<CComboBox*>(CWnd::FromHandle(::GetDlgItem(m_hWnd, id)));
}

int CPresetDlg::Selection(int id) const {
    // GetCurSel gives -1 when nothing is selected; 0 replaces it so that the result can be stored
    // as an unsigned index.
    const int sel = Combo(id).GetCurSel();
    return sel < 0 ? 0 : sel;
}

BOOL CPresetDlg::OnInitDialog() {
    CSkinnedPopupDlg::OnInitDialog();  // the resolution combo's ten entries come from the template
    SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(SharedDialogFont), FALSE);
    const z58ui::Point at =
        z58ui::CentredOrigin(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), kWidth, kHeight);
    MoveWindow(at.x, at.y, kWidth, kHeight);

    for (int n = 0; n < kPresets; ++n) {
        const PresetButton& b = kPresetButtons[n];
        m_presetButtons[n].SubclassDlgItem(b.id, this);
        m_presetButtons[n].SetBitmaps(b.normal, b.pressed, b.hover, 0);
        m_presetButtons[n].SetTooltipText(b.tip);
        m_presetButtons[n].MoveWindow(b.x, b.y, b.width, b.height);
    }
    const struct {
        CSkinButton& button;
        int id;
        UINT normal, pressed, hover, tip;
        int x, y, width, height;
    } others[] = {{m_close, IDC_PS_CLOSE, IDB_QUIT_N, IDB_QUIT_P, IDB_QUIT_H, IDS_CLOSE, 577, 4, 70, 23},
                  {m_ok, IDOK, IDB_OK_N, IDB_OK_P, IDB_OK_H, IDS_OK, 323, 333, 118, 49},
                  {m_cancel, IDCANCEL, IDB_CANCEL_N, IDB_CANCEL_P, IDB_CANCEL_H, IDS_CANCEL, 458, 333, 118, 49}};
    for (const auto& b : others) {
        b.button.SubclassDlgItem(b.id, this);
        b.button.SetBitmaps(b.normal, b.pressed, b.hover, 0);
        b.button.SetTooltipText(b.tip);
        b.button.MoveWindow(b.x, b.y, b.width, b.height);
    }

    // A list position is the index kept in the presets and in the file, so the order of these
    // texts matters. 24-bit colour is 3 in the five-mode list and 2 in the three-mode list.
    for (UINT id : {IDS_DESCREEN_NONE, IDS_DESCREEN_175, IDS_DESCREEN_135, IDS_DESCREEN_85})
        AddComboText(Combo(IDC_PS_DESCREEN), UiText(id));
    if (g_EightBitHost) {
        for (UINT id : {IDS_MODE_BW, IDS_MODE_GRAY8, IDS_MODE_COLOR24}) AddComboText(Combo(IDC_PS_COLOR_MODE), UiText(id));
    } else {
        for (UINT id : {IDS_MODE_BW, IDS_MODE_GRAY8, IDS_MODE_GRAY16, IDS_MODE_COLOR24, IDS_MODE_COLOR48})
            AddComboText(Combo(IDC_PS_COLOR_MODE), UiText(id));
    }
    for (UINT id : {IDS_SIZE_A4, IDS_SIZE_B5, IDS_SIZE_LETTER}) AddComboText(Combo(IDC_PS_SCAN_SIZE), UiText(id));
    const struct {
        int id, y;
    } combos[] = {{IDC_PS_COLOR_MODE, 98}, {IDC_PS_RESOLUTION, 143}, {IDC_PS_DESCREEN, 188}, {IDC_PS_SCAN_SIZE, 233}};
    for (const auto& c : combos) {
        // The height passed is 184, closed box plus list. Item -1 in SetItemHeight means the
        // closed box's own field, not a list entry.
        Combo(c.id).MoveWindow(70, c.y, 176, 24 + kComboListHeight);
        Combo(c.id).SetItemHeight(-1, 18);
    }

    delete m_surface;
    m_surface = new (std::nothrow) COffscreenBitmap;
    if (m_surface) LoadSurface(*m_surface, IDB_PRESETS_BACKGROUND, &m_backgroundSize);
    CRect client;
    GetClientRect(&client);
    // The strip is computed from the client width, so the window must already have its final size.
    const z58ui::Box strip = z58ui::DragStrip(client.Width(), 23, 30);
    m_dragStrip.SetRect(strip.left, strip.top, strip.right, strip.bottom);

    ApplyDescreenRule(m_colorMode, m_resolution);
    PressButton(m_current);
    // The three-mode list ends at index 2, so a stored 3 or 4 becomes 2. This comes before the
    // copy into m_undo, so Cancel keeps the lowered value.
    if (g_EightBitHost)
        for (ScanPreset& p : m_presets)
            if (p.colourMode > 2) p.colourMode = 2;
    // Taken before paperSize is set to 0 below, so Cancel also returns the current preset's
    // earlier scan size.
    for (int n = 0; n < kPresets; ++n) m_undo[n] = m_presets[n];

    // The current preset: its descreen (also in a combo the rule disabled), colour mode, always A4
    // (the scan size is not chosen here) and its resolution.
    ScanPreset& p = m_presets[m_current];
    Combo(IDC_PS_DESCREEN).SetCurSel(p.descreen);
    Combo(IDC_PS_COLOR_MODE).SetCurSel(p.colourMode);
    p.paperSize = 0;
    Combo(IDC_PS_SCAN_SIZE).SetCurSel(0);
    Combo(IDC_PS_SCAN_SIZE).EnableWindow(FALSE);
    Combo(IDC_PS_RESOLUTION).SetCurSel(p.resolution);

    // That other dialog, if it has a window, stays disabled until OnDestroy enables it.
    if (CMainDlg* main = CMainDlg::FromApp())
        if (main->GetMultiScanDlg()->GetSafeHwnd()) main->GetMultiScanDlg()->EnableWindow(FALSE);

    const z58ui::WindowShape shape = z58ui::PopupShape(WindowBoxInClient(m_hWnd), kWidth, kHeight);
    if (!ApplyWindowShape(m_hWnd, shape, TRUE)) {
        ShowUiMessage(IDS_CREATE_UI_FAIL, MB_OK);
        return FALSE;
    }
    return TRUE;
}

// SetCurSel sends no CBN_SELCHANGE, so choosing the first entry here leaves the preset's stored
// descreen as it was. OnOK later reads the combo and stores 0 for the current preset.
void CPresetDlg::ApplyDescreenRule(int mode, int resolution) {
    CComboBox& combo = Combo(IDC_PS_DESCREEN);
    if (z58ui::PresetDescreenAllowed(mode, resolution, g_EightBitHost != 0)) {
        combo.EnableWindow(TRUE);
    } else {
        combo.SetCurSel(0);
        combo.EnableWindow(FALSE);
    }
}

void CPresetDlg::PressButton(int n) {
    for (int i = 0; i < kPresets; ++i) {
        m_presetButtons[i].SetPressed(i == n ? TRUE : FALSE);
        m_presetButtons[i].Invalidate(FALSE);
    }
}

void CPresetDlg::ShowPreset(int n) {
    const ScanPreset& p = m_presets[n];
    Combo(IDC_PS_COLOR_MODE).SetCurSel(p.colourMode);
    Combo(IDC_PS_RESOLUTION).SetCurSel(p.resolution);
    Combo(IDC_PS_DESCREEN).SetCurSel(p.descreen);
    Combo(IDC_PS_SCAN_SIZE).SetCurSel(p.paperSize);
}

void CPresetDlg::OnPreset(UINT id) {
    const int n = static_cast<int>(id) - IDC_PS_PHOTOGRAPH;
    if (n < 0 || n >= kPresets) return;
    PressButton(n);
    m_current = n;
    ShowPreset(n);
    // Must follow ShowPreset: the rule reads the new selections and may replace the descreen that
    // ShowPreset has just set.
    ApplyDescreenRule(Selection(IDC_PS_COLOR_MODE), Selection(IDC_PS_RESOLUTION));
}

void CPresetDlg::OnColorModeChange() {
    m_presets[m_current].colourMode = static_cast<uint8_t>(Selection(IDC_PS_COLOR_MODE));
    ApplyDescreenRule(Selection(IDC_PS_COLOR_MODE), Selection(IDC_PS_RESOLUTION));
}

void CPresetDlg::OnResolutionChange() {
    m_presets[m_current].resolution = Selection(IDC_PS_RESOLUTION);
    ApplyDescreenRule(Selection(IDC_PS_COLOR_MODE), Selection(IDC_PS_RESOLUTION));
}

void CPresetDlg::OnDescreenChange() { m_presets[m_current].descreen = static_cast<uint8_t>(Selection(IDC_PS_DESCREEN)); }

void CPresetDlg::OnScanSizeChange() { m_presets[m_current].paperSize = Selection(IDC_PS_SCAN_SIZE); }

void CPresetDlg::OnOK() {
    // The combos are read again because the descreen rule can change a selection without a
    // notification.
    ScanPreset& p = m_presets[m_current];
    p.colourMode = static_cast<uint8_t>(Selection(IDC_PS_COLOR_MODE));
    p.descreen = static_cast<uint8_t>(Selection(IDC_PS_DESCREEN));
    p.paperSize = Selection(IDC_PS_SCAN_SIZE);
    p.resolution = Selection(IDC_PS_RESOLUTION);
    // WriteFile takes its header from the member fields, so they must be refreshed from the combos
    // first.
    UpdateData(TRUE);
    WriteFile();
    EndDialog(IDOK);
}

void CPresetDlg::OnCancel() {
    // All five are put back, since edits may have touched several presets as the user moved
    // between them.
    for (int n = 0; n < kPresets; ++n) m_presets[n] = m_undo[n];
    EndDialog(IDCANCEL);
}

void CPresetDlg::OnDestroy() {
    CSkinnedPopupDlg::OnDestroy();
    if (CMainDlg* main = CMainDlg::FromApp())
        if (main->GetMultiScanDlg()->GetSafeHwnd()) main->GetMultiScanDlg()->EnableWindow(TRUE);
    delete m_surface;
    // Null keeps the destructor, or the next OnInitDialog, from deleting the surface twice.
    m_surface = nullptr;
}
