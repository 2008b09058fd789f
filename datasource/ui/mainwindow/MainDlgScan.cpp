// The scan command of the main dialog: the Scan button (Advanced mode) and the five task buttons
// (Primary mode) check the scanner, gather the jobs (the selection, a one-touch preset or the job
// frames) into the two arrays of settings, refuse jobs that are too small, too large or do not fit
// on the disk, and hand the arrays to the data source, which announces the transfer to the host.
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "../ResourceIds.h"
#include "CoreGlobals.h"
#include "GeneralAdjustDlg.h"
#include "MainDlg.h"
#include "ModulePath.h"
#include "PrescanView.h"
#include "ScanJobChecks.h"
#include "ScanState.h"
#include "ScanTables.h"
#include "ToolbarButtons.h"
#include "WideText.h"

namespace {

// The repeat guards: the tick count at which the Scan button and each task button last started a
// scan.
DWORD g_ScanClickTick = 0;
// Each task has its own entry, so starting one task does not hold back a click on another.
DWORD g_TaskClickTick[5] = {};

bool RepeatedClick(DWORD last) {
    // The subtraction wraps along with the tick counter. A click 100 ms before the counter returns
    // to zero and one at tick 400 differ by 500, which still counts as a repeat; a difference of
    // 1000 does not.
    const LONG diff = static_cast<LONG>(GetTickCount() - last);
    return labs(diff) < 1000;
}

const char kPresetFile[] = "Settings.dat";

}  // namespace

// Both scan paths call this after the busy, repeat and scanner checks and before any job is
// prepared, so each request starts again from job index 0 and frame 0.
void CMainDlg::BeginScanRequest() {
    g_ScanJobIndex = 0;
    g_ScanRequested = 1;
    g_FrameCounter = 0;
    g_PendingRearm = 1;
}

BOOL CMainDlg::CheckScannerForScan() {
    if (IsScannerPresent()) return TRUE;
    ShowUiMessage(IDS_NOT_CONNECTED, MB_OK);
    if (m_sink) RequestClose(0);
    return FALSE;
}

void CMainDlg::OnScan() {
    if (!m_sink) return;
    // Tested before the repeat guard, so that a scan can be cancelled within a second of being
    // started.
    if (g_ScanBusy) {
        // A scan request while a scan runs cancels that scan.
        g_ScanCancelled = 1;
        return;
    }
    if (RepeatedClick(g_ScanClickTick)) return;
    if (!CheckScannerForScan()) return;
    if (IsFilmMode() && m_autoCut && m_prescanView) {
        // The checked film frames are the jobs.
        if (!AddFilmFrameJobs()) {
            ShowUiMessage(IDS_SELECT_FILM, MB_OK);
            return;
        }
    }
    BeginScanRequest();
    if (IsFilmStripView() && m_prescanView) m_prescanView->PrepareJobsForScan();
    if (m_prescanView) m_prescanView->UpdateCurrentJob();
    ApplyJobsBeforeScan();
    // The time is taken before the jobs are checked, so a refused job also starts the one-second
    // pause.
    g_ScanClickTick = GetTickCount();
    // Scan is reached only with complete settings and tables. After a refusal the controls are
    // enabled again, so the user can change the settings and retry.
    if (PrepareScanJobs(0, m_scanSettings, 0, m_curveSettings)) {
        Scan(m_scanSettings, m_curveSettings);
    } else {
        g_btnPreviewAdvanced.EnableWindow(TRUE);
        EnableWindow(TRUE);
    }
}

// The preset number serves both as index into the tick array and as the preset to load, so values
// outside 0 to 4 are turned away first.
void CMainDlg::RunTask(int preset) {
    if (!m_sink || preset < 0 || preset > 4) return;
    if (g_ScanBusy) {
        g_ScanCancelled = 1;
        return;
    }
    if (RepeatedClick(g_TaskClickTick[preset])) return;
    if (!CheckScannerForScan()) return;
    BeginScanRequest();
    SaveSettings();
    if (m_prescanView) m_prescanView->UpdateCurrentJob();
    g_TaskClickTick[preset] = GetTickCount();
    if (PrepareScanJobs(0, m_scanSettings, static_cast<BYTE>(preset), m_curveSettings))
        Scan(m_scanSettings, m_curveSettings);
    else EnableWindow(TRUE);
}

void CMainDlg::OnTaskPhotograph() { RunTask(0); }
void CMainDlg::OnTaskMagazine() { RunTask(1); }
void CMainDlg::OnTaskOcr() { RunTask(2); }
void CMainDlg::OnTaskWeb() { RunTask(3); }
void CMainDlg::OnTaskCustom() { RunTask(4); }

// --- The builders ---------------------------------------------------------------------------------

int CMainDlg::PrepareScanJobs(int job, CScanSettings* S, BYTE preset, CScanSettings* T) {
    int ok = 0;
    // Job frames take precedence in both modes: as long as the list holds any, the selection and
    // the one-touch preset are not used.
    if (m_prescanView && m_prescanView->IsMultiJobMode() && m_prescanView->GetJobCount() > 0) {
        ok = PrepareMultiJobs(job, S);
        // When the jobs are refused and the multi-scan panel is hidden, the list is cleared, so
        // the next attempt uses a single job. With the panel visible the jobs are kept for the
        // user to correct.
        if (!ok && !m_multiScan.IsWindowVisible()) {
            m_prescanView->RemoveAllJobs();
            m_prescanView->SetMultiJobFlag(0);
        }
    } else {
        ok = m_primaryMode ? PreparePresetJob(job, S, preset) : PrepareAdvancedJob(job, S);
    }
    if (!ok) return 0;
    return BuildScanTables(job, S, T);
}

// The tone tables of every job: the Image Adjust page's adjustment and curve tables.
int CMainDlg::BuildScanTables(int job, CScanSettings* S, CScanSettings* T) {
    // Called only after the job settings have been filled in and have passed the checks. The first
    // two calls receive the job number, and the curve tables are built last, from both arrays.
    m_imageAdjust.BuildJobTables(job, S);
    m_imageAdjust.PrepareJobs(job, S, T);
    m_imageAdjust.BuildCurveTables(S, T);
    return 1;
}

CRect CMainDlg::ScanSelection() {
    CRect page;
    GetPageRect(page);
    // Without a preview there is nothing to select on, so the whole page is scanned, starting at
    // 0,0.
    if (!(HasPreview() || HasFilmPreview()) || !m_prescanView) return CRect(0, 0, page.Width(), page.Height());
    CRect sel;
    m_prescanView->GetSourceSelectionRect(sel);
    const float z = m_prescanView->GetZoomFactor();
    // The selection is in zoomed pixels while the page is not. At zoom 2 the edges 100 and 300
    // become 50 and 150; fractions are cut off. A zoom of zero is skipped to avoid dividing by it.
    if (z > 0.0f && z != 1.0f)
        sel.SetRect(static_cast<int>(sel.left / z), static_cast<int>(sel.top / z), static_cast<int>(sel.right / z),
                    static_cast<int>(sel.bottom / z));
    return sel;
}

// Selection and page are passed in the same unzoomed units along with the paper's size, and the
// area comes back in inches. The last argument tells the helper whether a preset asks.
void CMainDlg::SetSingleJobArea(CScanSettings& s, int paper, bool preset) {
    CRect page;
    GetPageRect(page);
    const CRect sel = ScanSelection();
    const z58ui::AreaInches a = z58ui::SingleJobArea({sel.left, sel.top, sel.right, sel.bottom}, page.Width(),
                                                     page.Height(), static_cast<float>(m_document.GetPaperWidth(paper)),
                                                     static_cast<float>(m_document.GetPaperHeight(paper)), preset);
    s.SetAreaLeft(a.left);
    s.SetAreaTop(a.top);
    s.SetAreaRight(a.right);
    s.SetAreaBottom(a.bottom);
}

void CMainDlg::ResetPresets() {
    const z58ui::PresetFile defaults = z58ui::DefaultPresetFile(g_EightBitHost != 0);
    for (int i = 0; i < 5; ++i) m_presets[i] = defaults.presets[i];
}

void CMainDlg::ReadPresetFile() {
    z58ui::PresetFile file = {};
    bool ok = false;
    if (FILE* f = fopen((DsModuleFolder() + kPresetFile).c_str(), "rb")) {
        uint8_t bytes[z58ui::kPresetFileBytes];
        // The number of bytes actually read goes to the parser, which is how a short file is
        // noticed. The members are filled only after parsing succeeds, so a rejected file leaves
        // no partial values in them.
        const size_t got = fread(bytes, 1, sizeof bytes, f);
        fclose(f);
        ok = z58ui::ParsePresetFile(bytes, got, file);
    }
    if (!ok) {
        // No file, a short one or one with indices outside their lists: the defaults.
        ResetPresets();
        m_currentPreset = 0;
        return;
    }
    for (int i = 0; i < 5; ++i) m_presets[i] = file.presets[i];
    m_currentPreset = file.current;
    // The 8-bit host mode's list ends at colour (2): 48-bit colour has no place in it either.
    if (g_EightBitHost)
        for (ScanPreset& p : m_presets)
            if (p.colourMode > 2) p.colourMode = 2;
}

int CMainDlg::PreparePresetJob(int, CScanSettings* S, BYTE preset) {
    // The file is read again for every task, so presets changed on disk apply from the next click.
    ReadPresetFile();
    const ScanPreset& p = m_presets[preset < 5 ? preset : 0];
    CScanSettings& s = S[0];
    const int dpi = z58ui::ResolutionDpi(p.resolution);
    s.SetXResolution(static_cast<uint16_t>(dpi));
    s.SetYResolution(static_cast<uint16_t>(dpi));
    s.SetMode(p.colourMode);
    s.SetBitsPerPixel(static_cast<uint8_t>(z58ui::BitsForMode(p.colourMode, g_EightBitHost != 0)));
    // Descreening is switched off from 1200 dpi upwards, whatever the preset says; at 600 dpi the
    // preset's own value is used.
    s.SetDescreen(dpi >= 1200 ? 0 : p.descreen);
    s.SetSharpness(0);
    SetSingleJobArea(s, p.paperSize, true);
    bool asked = false;
    // The size check comes first and ends the test when it fails, so a job that is too small never
    // leads to a question about size or disk space.
    return CheckJobSize(s.GetXResolution(), s.GetYResolution(), s.GetAreaRight() - s.GetAreaLeft(),
                        s.GetAreaBottom() - s.GetAreaTop(), p.colourMode, asked) && CheckJobBytes(
                        s.GetXResolution(), s.GetYResolution(), s.GetAreaRight() - s.GetAreaLeft(),
                        s.GetAreaBottom() - s.GetAreaTop(), p.colourMode, asked);
}

int CMainDlg::PrepareAdvancedJob(int, CScanSettings* S) {
    CGeneralSettingDlg& g = m_generalSetting;
    const int mode = g.GetColorModeSelection(), paper = g.m_scanSize;
    CScanSettings& s = S[0];
    SetSingleJobArea(s, paper, false);
    s.SetMode(static_cast<uint8_t>(mode));
    s.SetBitsPerPixel(static_cast<uint8_t>(z58ui::BitsForMode(mode, g_EightBitHost != 0)));
    s.SetDescreen(g.m_descreen);
    const CGeneralAdjustDlg* adjust = GetGeneralAdjustDlg();
    s.SetSharpness(adjust ? adjust->GetSharpness() : 0);
    int dpi = z58ui::ResolutionDpi(g.m_resolution);
    // The mark stands for a resolution the user typed, so the real number is fetched separately.
    // Descreening is cleared here and must therefore be set before this point, not after.
    if (dpi == z58ui::kCustomResolutionMark) {
        dpi = g.GetCustomResolution();
        s.SetDescreen(0);
    }
    s.SetXResolution(static_cast<uint16_t>(dpi));
    s.SetYResolution(static_cast<uint16_t>(dpi));
    const double w = s.GetAreaRight() - s.GetAreaLeft(), h = s.GetAreaBottom() - s.GetAreaTop();
    bool asked = false;
    return CheckJobSize(dpi, dpi, w, h, mode, asked) && CheckJobBytes(dpi, dpi, w, h, mode, asked);
}

int CMainDlg::PrepareMultiJobs(int, CScanSettings* S) {
    CPrescanView* view = m_prescanView;
    if (!view) return 0;
    int n = view->GetJobCount();
    // The job count is limited to kFrames, because the loops below use it to index the settings
    // array.
    if (n > CScanSettings::kFrames) n = CScanSettings::kFrames;
    const int paper = m_generalSetting.m_scanSize;
    float pw = static_cast<float>(m_document.GetPaperWidth(paper)), ph = static_cast<float>(m_document.GetPaperHeight(paper));
    CRect page;
    GetPageRect(page);
    if (IsFilmStripView()) {
        // The strip measures 1.5 by 6 inches on a page of 90 by 360 units, so 60 units stand for
        // one inch in both directions.
        pw = 1.5f, ph = 6.0f;
        page.SetRect(0, 0, 90, 360);
    }
    const float d = IsFilmMode() && m_autoCut ? 1000.0f : 1.0f;
    const float z = view->GetZoomFactor() > 0.0f ? view->GetZoomFactor() : 1.0f;
    const bool eight = g_EightBitHost != 0;
    std::vector<int> modes(n);
    for (int i = 0; i < n; ++i) {
        CRect r;
        view->GetSourceJobRect(r, i);
        const z58ui::Box b = {static_cast<int>(r.left / z), static_cast<int>(r.top / z), static_cast<int>(r.right / z),
                              static_cast<int>(r.bottom / z)};
        const z58ui::AreaInches a = z58ui::JobFrameArea(b, page.Width(), page.Height(), pw, ph, d);
        // Job i is kept in slot i of the settings object i. Both indices have to stay equal, since
        // BuildJobFrame and the getters in the checks below read the values back the same way.
        S[i].SetJobArea(i, a.right - a.left, a.bottom - a.top, a.left, a.right, a.top, a.bottom);
    }
    for (int i = 0; i < n; ++i) {
        JobRecord record;
        view->GetJobRecord(&record, i);
        modes[i] = record.colourModeIndex;
        S[i].SetJobMode(i, static_cast<uint8_t>(record.colourModeIndex));
        S[i].SetJobDescreen(i, record.descreen);
        S[i].SetJobBitsPerPixel(i, static_cast<uint8_t>(z58ui::BitsForMode(record.colourModeIndex, eight, true)));
        S[i].SetJobSharpness(i, record.sharpness);
        // The first resolution index sets both directions. A custom resolution replaces it and
        // clears the descreen value that was stored a few lines above.
        const int dpi = z58ui::ResolutionDpi(record.resolutionIndex[0]);
        if (dpi == z58ui::kCustomResolutionMark) {
            S[i].SetJobXResolution(i, static_cast<uint16_t>(record.customResolution));
            S[i].SetJobYResolution(i, static_cast<uint16_t>(record.customResolution));
            S[i].SetJobDescreen(i, 0);
        } else {
            S[i].SetJobXResolution(i, static_cast<uint16_t>(dpi));
            S[i].SetJobYResolution(i, static_cast<uint16_t>(dpi));
        }
    }
    bool asked = false;
    // All sizes are checked before any byte count, so the user is not asked about a large image
    // when a later job is too small anyway. One refused job refuses the whole set.
    for (int i = 0; i < n; ++i) {
        CScanSettings::Frame f = S[i].BuildJobFrame(i);
        if (!CheckJobSize(S[i].GetJobXResolution(i), S[i].GetJobYResolution(i), f.right - f.left, f.bottom - f.top,
                          modes[i], asked))
            return 0;
    }
    // The same flag is passed for every job, so after one agreement the large-image question is
    // not repeated for the others.
    for (int i = 0; i < n; ++i) {
        CScanSettings::Frame f = S[i].BuildJobFrame(i);
        if (!CheckJobBytes(S[i].GetJobXResolution(i), S[i].GetJobYResolution(i), f.right - f.left, f.bottom - f.top,
                           modes[i], asked))
            return 0;
    }
    return 1;
}

// --- The checks -----------------------------------------------------------------------------------

BOOL CMainDlg::CheckJobSize(double x, double y, double w, double h, int mode, bool&) {
    // Only a width or height that is too small is refused here; upper limits are left to
    // CheckJobBytes. The flag parameter is unused.
    switch (z58ui::CheckJobPixels(x, y, w, h, mode)) {
    case z58ui::JobSize::WidthTooSmall: ShowUiMessage(IDS_WIDTH_TOO_SMALL, MB_OK); return FALSE;
    case z58ui::JobSize::HeightTooSmall: ShowUiMessage(IDS_HEIGHT_TOO_SMALL, MB_OK); return FALSE;
    default: return TRUE;
    }
}

BOOL CMainDlg::CheckJobBytes(double x, double y, double w, double h, int mode, bool& asked) {
    const double bytes = z58ui::JobBytes(x, y, w, h, mode, g_EightBitHost != 0);
    // The question appears only while the warning is switched on. The flag is set after a yes; a
    // no refuses the job at once.
    if (z58ui::IsLargeImage(bytes) && !asked && m_largeImageWarn.GetWarnState()) {
        if (!ConfirmLargeImage()) return FALSE;
        asked = true;
    }
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    // The space is measured on the disk that holds the Windows directory, not on one chosen by the
    // user.
    if (!CheckDiskSpace(windows, z58ui::DiskBytesNeeded(bytes), 0)) {
        ShowUiMessage(IDS_DISK_TOO_LOW, MB_OK);
        return FALSE;
    }
    if (z58ui::IsImageTooLarge(bytes)) {
        ShowUiMessage(IDS_IMAGE_TOO_LARGE, MB_OK);
        return FALSE;
    }
    return TRUE;
}

// The function is looked up at run time. If it is missing or the call fails, the answer is FALSE,
// which the caller reports as too little space. The figure compared is the space available to the
// calling user, which a quota may keep below the total free space.
BOOL CMainDlg::CheckDiskSpace(const char* path, unsigned long long bytes, int) {
    typedef BOOL(WINAPI * FreeSpaceFn)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    HMODULE kernel = LoadLibraryA("kernel32.DLL");
    if (!kernel) return FALSE;
    auto call = reinterpret_cast<FreeSpaceFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetDiskFreeSpaceExA")));
    BOOL ok = FALSE;
    ULARGE_INTEGER available = {}, total = {}, free = {};
    if (call && call(path, &available, &total, &free)) ok = available.QuadPart >= bytes;
    FreeLibrary(kernel);
    return ok;
}

BOOL CMainDlg::ConfirmLargeImage() {
    const bool panel = m_multiScan.GetSafeHwnd() != nullptr;
    // The multi-scan panel is a window of its own, so it is disabled by hand while the question is
    // open and enabled again after either answer. Anything other than OK counts as a refusal.
    if (panel) m_multiScan.EnableWindow(FALSE);
    const INT_PTR answer = m_largeImageWarn.DoModal();
    if (panel) m_multiScan.EnableWindow(TRUE);
    return answer == IDOK;
}
