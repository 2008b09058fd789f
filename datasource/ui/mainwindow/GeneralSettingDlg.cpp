#include "GeneralSettingDlg.h"

#include <new>

#include "../ResourceIds.h"
#include "CoreGlobals.h"
#include "CustomResDlg.h"
#include "DataSource.h"
#include "MainDlg.h"
#include "PrescanView.h"
#include "SkinnedWindow.h"
#include "WideText.h"

namespace {
constexpr int kCustomEntry = 10;
constexpr int kMaxCustomResolution = 25600;

// Colour modes of the lists: the platen list leads with black-and-white, the film list lacks it.
const UINT kFiveModes[] = {IDS_MODE_BW, IDS_MODE_GRAY8, IDS_MODE_GRAY16, IDS_MODE_COLOR24, IDS_MODE_COLOR48};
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
    // The choices of a start without MainSettings.dat.
    m_colorMode = g_EightBitHost ? 2 : 3;
    for (ScanPreset& job : m_jobs)
        job = ScanPreset{static_cast<uint8_t>(m_colorMode), m_resolution, static_cast<uint8_t>(m_descreen), m_scanSize};
    m_checkOn.LoadBitmap(IDB_CHECK_ON);
    m_checkOff.LoadBitmap(IDB_CHECK_OFF);
    m_autoAdjust = 0;
}

void CGeneralSettingDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GS_AUTO_ADJUST, m_autoAdjustCheck);
    DDX_Control(pDX, IDC_GS_AUTO_CUT, m_autoCutCheck);
    DDX_CBIndex(pDX, IDC_GS_COLOR_MODE, m_colorMode);
    DDX_CBIndex(pDX, IDC_GS_DESCREEN, m_descreen);
    DDX_CBIndex(pDX, IDC_GS_SCAN_SIZE, m_scanSize);
    DDX_CBIndex(pDX, IDC_GS_RESOLUTION, m_resolution);
    DDX_CBIndex(pDX, IDC_GS_SOURCE, m_source);
}

BOOL CGeneralSettingDlg::OnInitDialog() {
    CDialog::OnInitDialog();  // the resolution combo's ten entries come from the template
    SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(SharedDialogFont), FALSE);
    const bool film = m_source > 0;

    AddComboText(Combo(IDC_GS_SOURCE), UiText(IDS_PLATEN));
    Combo(IDC_GS_SOURCE).SetCurSel(m_source);

    AddComboText(Combo(IDC_GS_RESOLUTION), UiText(IDS_RESOLUTION_CUSTOM));
    if (m_resolution == kCustomEntry && m_customResolution != 0) ShowCustomEntry();
    if (m_resolution != kCustomEntry) m_customResolution = 50;
    Combo(IDC_GS_RESOLUTION).SetCurSel(m_resolution);

    FillColorModes();
    if (g_EightBitHost) {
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
        c.combo.SetItemHeight(-1, 18);
    }
    if (film) Combo(IDC_GS_SCAN_SIZE).EnableWindow(FALSE);

    m_surface = new (std::nothrow) COffscreenBitmap;
    if (m_surface) LoadSurface(*m_surface, IDB_GENERAL_SETTING_BACKGROUND, &m_backgroundSize);

    UpdateDescreenState();
    if (film) {
        Combo(IDC_GS_DESCREEN).SetCurSel(0);
        Combo(IDC_GS_DESCREEN).EnableWindow(FALSE);
        m_descreen = 0;
    }
    return TRUE;
}

void CGeneralSettingDlg::FillColorModes() {
    Combo(IDC_GS_COLOR_MODE).ResetContent();
    const bool film = m_source > 0;
    const UINT* modes = g_EightBitHost ? kThreeModes : kFiveModes;
    const int count = g_EightBitHost ? 3 : 5;
    for (int i = film ? 1 : 0; i < count; ++i) AddComboText(Combo(IDC_GS_COLOR_MODE), UiText(modes[i]));
}

void CGeneralSettingDlg::ShowCustomEntry() {
    ReplaceComboText(Combo(IDC_GS_RESOLUTION), kCustomEntry,
                     UiText(IDS_CUSTOM_RES) + std::to_wstring(m_customResolution) + UiText(IDS_DPI));
}

CComboBox& CGeneralSettingDlg::Combo(int id) const {
    return *static_cast<CComboBox*>(CWnd::FromHandle(::GetDlgItem(m_hWnd, id)));
}

int CGeneralSettingDlg::GetColorModeSelection() const {
    HWND combo = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_GS_COLOR_MODE) : nullptr;
    return combo ? static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0)) : m_colorMode;
}

void CGeneralSettingDlg::SetAutoAdjust(int flag) {
    m_autoAdjust = flag;
    if (m_autoAdjustCheck.GetSafeHwnd()) m_autoAdjustCheck.SetBitmap(flag ? m_checkOn : m_checkOff);
}

void CGeneralSettingDlg::UpdateDescreenState() {
    const int mode = GetEffectiveColorMode();
    if (!m_hWnd) return;
    const int resolution = Combo(IDC_GS_RESOLUTION).GetCurSel();
    const bool eightBitsPerChannel = g_EightBitHost ? mode != 0 : mode % 2 != 0;
    const bool allowed = eightBitsPerChannel && resolution != 9 &&
                         !(resolution == kCustomEntry && m_customResolution > 3200);
    if (!allowed) {
        Combo(IDC_GS_DESCREEN).SetCurSel(0);
        m_descreen = 0;
    }
    Combo(IDC_GS_DESCREEN).EnableWindow(allowed ? TRUE : FALSE);
}

void CGeneralSettingDlg::OnResolutionChange() {
    m_previousResolution = m_resolution;
    m_scanSize = Combo(IDC_GS_SCAN_SIZE).GetCurSel();
    m_resolution = Combo(IDC_GS_RESOLUTION).GetCurSel();
    if (m_resolution == kCustomEntry) {
        CCustomResDlg dialog;
        if (dialog.DoModal() == IDOK) {
            int dpi = dialog.m_value;
            dpi = dpi < 50 ? 50 : dpi > kMaxCustomResolution ? kMaxCustomResolution : dpi;
            m_customResolution = dpi;
            ShowCustomEntry();
        } else {
            m_resolution = m_previousResolution;
            Combo(IDC_GS_RESOLUTION).SetCurSel(m_resolution);
        }
    }
    UpdateDescreenState();
    if (m_source > 0) {
        Combo(IDC_GS_DESCREEN).SetCurSel(0);
        Combo(IDC_GS_DESCREEN).EnableWindow(FALSE);
    }
    UpdateData(TRUE);
    PropagateResolution();
    if (CMainDlg* main = CMainDlg::FromApp()) {
        CRect info;
        main->InvalidateRect(&main->GetInfoRect(info), FALSE);
    }
}

void CGeneralSettingDlg::PropagateResolution() {
    CMainDlg* main = CMainDlg::FromApp();
    CPrescanView* view = main ? main->GetPrescanView() : nullptr;
    if (view && view->IsMultiJobMode() && view->GetJobCount() > 0) {
        const int job = view->GetCurrentJob();
        m_jobs[job < 0 || job > 7 ? 0 : job].resolution = m_resolution;
    } else {
        for (ScanPreset& job : m_jobs) job.resolution = m_resolution;
    }
}

void CGeneralSettingDlg::OnPaint() { PaintSurface(*this, m_surface); }

HBRUSH CGeneralSettingDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    return EditPartColour(pDC, nCtlColor, CDialog::OnCtlColor(pDC, pWnd, nCtlColor));
}

void CGeneralSettingDlg::OnDestroy() {
    CDialog::OnDestroy();
    delete m_surface;
    m_surface = nullptr;
}
