// The settings files of the main dialog: SimpleSettings.dat (mode, film type and selection, read
// when the dialog is built), MainSettings.dat (the General Setting page's choices, read by the
// page), Param.dat and the ISD scan-setting files (written and read here), and the Load, Save and
// Reset Scan Setting commands. FilmSettings.dat's frame records come with the film handling.
#include <afxdlgs.h>

#include <vector>

#include "../ResourceIds.h"
#include "CoreGlobals.h"
#include "CurvesDlg.h"
#include "GeneralAdjustDlg.h"
#include "HsbDlg.h"
#include "JobAdjustments.h"
#include "JobBlock.h"
#include "LevelDlg.h"
#include "MainDlg.h"
#include "ModulePath.h"
#include "MultiScanView.h"
#include "PrescanView.h"
#include "ToolbarButtons.h"
#include "WideText.h"

namespace {
const char kSimpleSettings[] = "SimpleSettings.dat";
const char kMainSettings[] = "MainSettings.dat";
const char kFilmSettings[] = "FilmSettings.dat";
const char kParam[] = "Param.dat";
// The mode and the film type take 4 bytes each and the selection RECT takes 16, so a whole file
// has 4 + 4 + 16 = 24 bytes. Change this together with the fields that WriteSimpleSettings stores.
constexpr DWORD kSimpleSettingsBytes = 24;
const char kIsdName[] = "KOVALTE Z58";
const char kIsdVersion[] = "Ver1.0";
const char kIsdFilter[] = "ISD Files (*.ISD)|*.ISD||";
constexpr ULONGLONG kIsdMinimumBytes = 50;

// The search handle is closed before the delete. A missing file is passed over, and the result of
// the delete is not reported, so callers cannot count on the file being gone.
void DeleteIfFound(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    ::FindClose(search);
    ::DeleteFileA(path.c_str());
}

// The block a colour mode m stores: 0 black-and-white, 1 grey, 2 colour, -1 none.
int ModeBlock(int m) {
    // On an eight-bit host the mode number is already the block number. Otherwise two modes share
    // each of the grey and colour blocks: m = 3 gives block 2 here, but -1 on an eight-bit host.
    if (g_EightBitHost) return m >= 0 && m <= 2 ? m : -1;
    if (m == 0) return 0;
    if (m == 1 || m == 2) return 1;
    if (m == 3 || m == 4) return 2;
    return -1;
}

// A value read from a file that is out of its range ends the load as a damaged file.
struct BadSettingsFile {};
// Both bounds are allowed values. The value is handed back so that a check can stand inside an
// argument list, where a throw comes before the call is made.
int Checked(int v, int low, int high) {
    if (v < low || v > high) throw BadSettingsFile{};
    return v;
}
}  // namespace

// The defaults are set first, so every early return below leaves the dialog with mode 1, film type
// 0 and the default selection.
void CMainDlg::ReadSimpleSettings() {
    m_primaryMode = 1;
    m_filmType = 0;
    m_selection.SetRect(0, 0, 266, 364);
    CFile file;
    if (!file.Open((DsModuleFolder() + kSimpleSettings).c_str(), CFile::modeRead | CFile::shareDenyNone)) return;
    // A file cut short (a save that ended half-way) or with a mode or film type out of range
    // counts as missing.
    if (file.GetLength() < kSimpleSettingsBytes) return;
    // The values go into locals and reach the members only after the last check, so a bad file
    // cannot leave half of its values behind.
    int mode = 0, film = 0;
    RECT selection{};
    try {
        CArchive ar(&file, CArchive::load);
        ar >> mode >> film;
        // CArchive::Read reports a short file by its return value, while the >> operators throw,
        // so the count has to be compared here.
        if (ar.Read(&selection, sizeof selection) != sizeof selection) return;
    } catch (CException* e) {
        e->Delete();
        return;
    }
    if ((mode != 0 && mode != 1) || film < 0 || film > 2) return;
    m_primaryMode = mode;
    m_filmType = film;
    m_selection = selection;
}

// The order mode, film type, selection is the whole format, and ReadSimpleSettings must read it in
// the same order. modeCreate empties an existing file first.
void CMainDlg::WriteSimpleSettings(const std::string& folder) {
    CFile file;
    if (!file.Open((folder + kSimpleSettings).c_str(), CFile::modeCreate | CFile::modeWrite)) return;
    HWND combo = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_FILM_TYPE) : nullptr;
    const int selected = combo ? static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0)) : CB_ERR;
    // CB_ERR is -1, so a dialog without a window, a missing combo box or an empty choice all fall
    // back to the stored film type.
    const int film = selected >= 0 ? selected : m_filmType;
    try {
        CArchive ar(&file, CArchive::store);
        ar << m_primaryMode << film;
        ar.Write(static_cast<const RECT*>(&m_selection), sizeof(RECT));
        // Close writes out what the archive still buffers. Calling it inside the try lets a
        // failure such as a full disk be caught here instead of arising in the destructor.
        ar.Close();
    } catch (CException* e) {
        e->Delete();
    }
}

void CMainDlg::WriteMainSettings(const std::string& folder) {
    CFile file;
    if (!file.Open((folder + kMainSettings).c_str(), CFile::modeCreate | CFile::modeWrite)) return;
    CGeneralSettingDlg& page = m_generalSetting;
    // The combo box on the page wins over the stored member, since the user may have changed it
    // since the last UpdateData. Without a page window or a choice, the stored value is written.
    auto selection = [&page](int id, int stored) {
        HWND combo = page.GetSafeHwnd() ? ::GetDlgItem(page.m_hWnd, id) : nullptr;
        const int sel = combo ? static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0)) : CB_ERR;
        return sel >= 0 ? sel : stored;
    };
    try {
        CArchive ar(&file, CArchive::store);
        ar << selection(IDC_GS_SOURCE, page.m_source) << selection(IDC_GS_COLOR_MODE, page.m_colorMode)
           << selection(IDC_GS_RESOLUTION, page.m_resolution) << selection(IDC_GS_DESCREEN, page.m_descreen)
           << selection(IDC_GS_SCAN_SIZE, page.m_scanSize) << page.GetAutoAdjust() << page.GetAutoCut()
           << page.GetCustomResolution() << static_cast<int>(g_EightBitHost != 0)
           << m_largeImageWarn.GetWarnState();
        ar.Close();
    } catch (CException* e) {
        e->Delete();
    }
}

void CMainDlg::SaveSettings() {
    if (g_NoUiMode) return;
    // The controls are copied into the members before anything is written. Without a window there
    // is nothing to copy and the members are saved as they are.
    if (GetSafeHwnd()) UpdateData(TRUE);
    const std::string folder = DsModuleFolder();
    // This must come before WriteSimpleSettings, which writes m_selection.
    if (m_prescanView) m_prescanView->GetSelectionPreviewRect(m_selection);
    WriteMainSettings(folder);
    WriteSimpleSettings(folder);
    DeleteIfFound(folder + kFilmSettings);
    // WriteSettingsFile does not empty an existing file, so Param.dat is removed first to start
    // from nothing. In film mode with Auto cut it is not written again, and no old one is left to
    // be loaded.
    DeleteIfFound(folder + kParam);
    SaveFilmSettings(folder);
    if (!(IsFilmMode() && m_autoCut)) WriteSettingsFile((folder + kParam).c_str(), 1);
}

// param is 0 for an ISD file and 1 for Param.dat; only the ISD form carries the name and version.
// With modeNoTruncate an existing file keeps its bytes beyond the newly written end, and the
// loader stops at the last field it expects.
void CMainDlg::WriteSettingsFile(const char* path, int param) {
    CFile file;
    if (!path || !file.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite)) return;
    try {
        CArchive ar(&file, CArchive::store);
        WriteSettingsBody(ar, param);
        ar.Close();
    } catch (CException* e) {
        e->Delete();
    }
}

// The format has no field names or lengths: each value is known only by its place. Any change here
// needs the same change in LoadSettingsBody, LoadSingleSettingBody, LoadMultiJobBody and
// LoadModeBlock.
void CMainDlg::WriteSettingsBody(CArchive& ar, int param) {
    if (param == 0) ar << CString(kIsdName) << CString(kIsdVersion);
    const int film = IsFilmMode() ? 1 : 0;
    // The conditional covers the whole && chain, so multi is 1 only with a view in multi-job mode
    // and not in film mode with Auto cut.
    const int multi = m_prescanView && m_prescanView->IsMultiJobMode() && !(film && m_autoCut) ? 1 : 0;
    ar << static_cast<int>(g_EightBitHost != 0) << multi << film << GetRotation() << GetHorzMirror()
       << GetVertMirror();
    if (multi) {
        m_prescanView->UpdateCurrentJob();
        const int count = m_prescanView->GetJobCount();
        ar << count;
        // A count of 0 is followed by the single-setting body, and LoadSettingsBody takes the same
        // path when it reads 0. With jobs, the file ends after the last job block.
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                CRect rect;
                m_prescanView->GetJobPreviewRect(rect, i);
                JobRecord record;
                m_prescanView->GetJobRecord(&record, i);
                // The sides are stored as top, bottom, left, right, which is not the member order
                // of a RECT, so the rectangle cannot be read back as one block.
                ar << static_cast<int>(rect.top) << static_cast<int>(rect.bottom) << static_cast<int>(rect.left)
                   << static_cast<int>(rect.right);
                WriteJobBlock(ar, record, JobBlockForm::Short);
            }
            return;
        }
    }
    CGeneralSettingDlg& page = m_generalSetting;
    ar << page.m_source << page.m_resolution << page.m_scanSize << page.m_colorMode << page.m_descreen
       << page.GetAutoCut() << page.GetAutoAdjust() << page.GetCustomResolution()
       << m_imageAdjust.GetChannelSelection() << m_imageAdjust.IsGeneralAdjustTab() << m_imageAdjust.IsCurvesTab()
       << m_imageAdjust.IsLevelTab() << m_imageAdjust.IsHsbTab();
    // Film mode counts its colour modes one lower, so film is added back to get the common number.
    // In film mode m_colorMode 2 becomes 3, which is the colour block on a host that is not
    // eight-bit.
    const int block = ModeBlock(page.m_colorMode + film);
    if (block < 0) return;
    CGeneralAdjustDlg* general = m_imageAdjust.GetGeneralAdjustDlg();
    CCurvesDlg* curves = m_imageAdjust.GetCurvesDlg();
    CLevelDlg* level = m_imageAdjust.GetLevelDlg();
    CHsbDlg* hsb = m_imageAdjust.GetHsbDlg();
    // Black-and-white has no tone curves to keep: the block is just the threshold and m_page.
    if (block == 0) {
        ar << general->GetThreshold() << m_page;
        return;
    }
    // Grey stores one set of values and colour stores four. The count is not written; the loader
    // works it out again from the mode.
    const int channels = block == 1 ? 1 : 4;
    for (int c = 0; c < channels; ++c) ar << general->GetBrightness(c) << general->GetContrast(c) << general->GetGamma(c);
    ar << general->GetThreshold() << general->GetSharpness();
    for (int c = 0; c < channels; ++c) {
        ar << curves->GetPoint1X(c) << curves->GetPoint1Y(c) << curves->GetPoint2X(c) << curves->GetPoint2Y(c);
        int32_t lut[256];
        curves->GetLut(c, lut);
        // Each table is 256 values of 4 bytes, 1024 bytes per channel. The raw write gives the
        // same bytes as 256 single ints, which is how LoadModeBlock reads them.
        ar.Write(lut, sizeof lut);
    }
    for (int c = 0; c < channels; ++c)
        ar << level->GetOutputBlack(c) << level->GetOutputWhite(c) << level->GetInputBlack(c) << level->GetInputWhite(c)
           << level->GetMidValue(c);
    for (int c = 0; c < channels; ++c) ar << hsb->GetHue(c) << hsb->GetSaturation(c) << hsb->GetBrightness(c);
    ar << general->IsModified() << curves->IsModified() << level->IsModified() << m_page;
}

void CMainDlg::LoadSettingsFile(const char* path, int param) {
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return;
    // A file that fails a check, holds a value out of its range or ends early is refused: an ISD
    // file with the compatibility message, Param.dat silently. What was applied before stays.
    auto refuse = [param]() {
        if (param == 0) ShowUiText(UiText(IDS_FILE_NOT_COMPATIBLE), MB_OK);
    };
    // The length is tested before any field is read, and only for ISD files; a short Param.dat is
    // found out when reading runs past its end.
    if (param == 0 && file.GetLength() < kIsdMinimumBytes) return refuse();
    try {
        CArchive ar(&file, CArchive::load);
        if (!LoadSettingsBody(ar, param)) refuse();
    } catch (BadSettingsFile&) {
        refuse();
    } catch (CException* e) {
        e->Delete();
        refuse();
    }
}

// False makes the caller refuse the file. True means the load is finished, which includes the
// cases that stop early on purpose, so no second message appears.
bool CMainDlg::LoadSettingsBody(CArchive& ar, int param) {
    if (param == 0) {
        CString name, version;
        ar >> name >> version;
        if (name != kIsdName || version != kIsdVersion) return false;
    }
    int eightBit = 0, multi = 0, film = 0, turns = 0, horz = 0, vert = 0;
    ar >> eightBit >> multi >> film >> turns >> horz >> vert;
    // Colour mode numbers mean different blocks on the two kinds of host, so a file from the other
    // kind could not be read in step.
    if (eightBit != (g_EightBitHost != 0 ? 1 : 0)) return false;
    Checked(multi, 0, 1);
    Checked(film, 0, 1);
    // All three values are checked before the call starts, so one bad value leaves the preview's
    // orientation alone. Once applied, it stays even if the body after it is refused.
    ApplyOrientation(Checked(turns, 0, 3), Checked(horz, 0, 1), Checked(vert, 0, 1));
    if (multi) {
        // An ISD file with jobs needs a preview to place them on. The user gets a message of its
        // own here, and the true result keeps the compatibility message away. Param.dat skips this
        // test.
        if (param == 0 && !HasFilmPreview() && !HasPreview()) {
            ShowUiText(UiText(IDS_PREVIEW_BEFORE_MULTISCAN), MB_OK);
            return true;
        }
        if ((IsFilmMode() && m_autoCut) || film != IsFilmMode()) return false;
        int count = 0;
        ar >> count;
        // Film mode allows 6 jobs and the other modes 8, so a count of 7 loads outside film mode
        // and is refused within it. Zero or a negative count goes on to the single-setting body.
        if (count > 0) return LoadMultiJobBody(ar, Checked(count, 1, IsFilmMode() ? 6 : 8));
    }
    return LoadSingleSettingBody(ar);
}

// The multi-job body: every job is read and checked first, so that a damaged file leaves the
// jobs as they were; then the jobs' rectangles and records become the prescan view's jobs, job 0
// current, listed in the multi-scan panel.
bool CMainDlg::LoadMultiJobBody(CArchive& ar, int count) {
    struct StoredJob {
        CRect rect;
        JobRecord record;
    };
    std::vector<StoredJob> jobs(static_cast<size_t>(count));
    // Jobs take the paper size in use now, not the one in their stored record, and their auto
    // adjust is switched off below.
    const int paper = GetPaperSizeIndex();
    for (StoredJob& job : jobs) {
        int top = 0, bottom = 0, left = 0, right = 0;
        ar >> top >> bottom >> left >> right;
        job.rect.SetRect(left, top, right, bottom);

        ReadJobBlock(ar, job.record, JobBlockForm::Short);
        Checked(job.record.colourModeIndex, 0, 4);
        Checked(job.record.resolutionIndex[0], 0, 10);
        Checked(job.record.descreen, 0, 3);
        job.record.autoAdjust = 0;
        job.record.scanSizeIndex = paper;
    }
    CPrescanView* view = m_prescanView;
    // Without a view there is nowhere to put the jobs; the file counts as loaded and the jobs are
    // dropped without a message.
    if (!view) return true;
    // The view takes no input while its jobs are being replaced. Nothing before this point has
    // touched it, so a throw from the reading loop cannot leave it disabled.
    view->EnableWindow(FALSE);
    view->SetMultiJobMode(1);
    ResetMultiScanItems();
    view->RemoveAllJobs();
    // Zoom and scroll go back to the start before the pixel rectangles are worked out again and
    // the stored preview rectangles are added.
    view->SetZoomFactor(1.0f);
    view->SetZoomIndex(0);
    view->ScrollToPosition(CPoint(0, 0));
    PlacePrescanView(1);
    view->RecalcPixelRects();
    CMultiScanView* list = m_multiScan.GetMultiScanView();
    if (list) {
        for (int i = 0; i < 8; ++i) list->ClearItem(i);
        list->Invalidate(FALSE);
    }
    view->Invalidate(FALSE);
    UpdateRulers();
    for (int i = 0; i < count; ++i) {
        // A rectangle and its record are added in the same pass, so both lists share the index i
        // that ApplyJobRecord and LoadJobIntoPages use next.
        view->AddJobRect(jobs[i].rect);
        view->AddJobRecord(jobs[i].record);
        view->ApplyJobRecord(jobs[i].record, i);
        if (list) list->SetItemCount(i + 1);
        if (IsFilmStripView()) view->AddAutoLevelJob(&jobs[i].rect);
        view->LoadJobIntoPages(i, 0);
    }
    view->RecalcRelativeRects();
    if (HasPreview() || HasFilmPreview()) view->RebuildJobList();
    // The loop has loaded each job into the pages in turn, ending with the last, so job 0 has to
    // be selected after it.
    view->SelectJob(0);
    // The outline goes to the first item from the item that carries it.
    if (list && count > 1) {
        if (list->GetSelectedItem() >= 0) list->SetSelectedItem(list->GetSelectedItem());
        list->SetSelectedItem(0);
    }
    view->Invalidate(TRUE);
    view->EnableWindow(TRUE);
    if (IsFilmMode()) m_generalSetting.DisableDescreen();
    ShowMultiScanPanel();
    if (m_generalSetting.GetSafeHwnd()) m_generalSetting.UpdateData(TRUE);
    return true;
}

// Values are applied while they are read, so a bad field far into the file leaves the earlier ones
// in place. The reads must keep the order of WriteSettingsBody.
bool CMainDlg::LoadSingleSettingBody(CArchive& ar) {
    CGeneralSettingDlg& page = m_generalSetting;
    const int film = IsFilmMode() ? 1 : 0;
    const int paperBefore = page.m_scanSize;
    int source = 0, resolution = 0, scanSize = 0, mode = 0, descreen = 0, autoCut = 0, autoAdjust = 0, custom = 0;
    ar >> source >> resolution >> scanSize;
    // The stored source is checked but never put on the page. It only serves to translate the
    // colour mode below.
    Checked(source, 0, 4);
    page.m_resolution = Checked(resolution, 0, 10);
    page.m_scanSize = Checked(scanSize, 0, 2);
    if (scanSize != paperBefore) {
        if (HasFilmPreview() || HasPreview()) {
            page.ConfirmPreviewDiscard(2);
            // The file's size is set again after the call, so it stands whatever the call did to
            // the page's choice.
            page.m_scanSize = scanSize;
        }
        m_horzRuler.ShowWindow(SW_HIDE);
        m_vertRuler.ShowWindow(SW_HIDE);
        g_btnUnit.ShowWindow(SW_HIDE);
    }
    ar >> mode;
    // The list for source 0 has one more entry at its start than the list for the others. A file
    // with source 2 and mode 1 becomes mode 2 on a page with source 0; mode 0 from source 0
    // becomes -1 the other way round.
    if (source > 0 && page.m_source == 0) ++mode;
    else if (source == 0 && page.m_source > 0) --mode;
    if (mode < 0) return true;  // a black-and-white setting has no place in the film list
    // Taking film off the limit keeps mode + film within the known modes: without an eight-bit
    // host film allows up to 3, and 3 + 1 = 4 is the last one.
    page.m_colorMode = Checked(mode, 0, (g_EightBitHost ? 2 : 4) - film);
    ar >> descreen >> autoCut >> autoAdjust >> custom;
    page.m_descreen = Checked(descreen, 0, 3);
    page.SetAutoCut(Checked(autoCut, 0, 1));
    // Film mode has auto adjust on whatever the file says; the stored value is then not even
    // checked.
    page.SetAutoAdjust(film ? 1 : Checked(autoAdjust, 0, 1));
    // The custom resolution counts only with resolution choice 10. With another choice it is read
    // to keep the place in the file and then ignored.
    if (resolution == 10) page.SetCustomResolution(Checked(custom, 50, 25600));
    int channel = 0, tabs[4] = {};
    ar >> channel >> tabs[0] >> tabs[1] >> tabs[2] >> tabs[3];
    m_imageAdjust.SetChannel(Checked(channel, 0, 3));
    m_imageAdjust.SetGeneralAdjustTab(Checked(tabs[0], 0, 1));
    m_imageAdjust.SetCurvesTab(Checked(tabs[1], 0, 1));
    m_imageAdjust.SetLevelTab(Checked(tabs[2], 0, 1));
    m_imageAdjust.SetHsbTab(Checked(tabs[3], 0, 1));
    const int m = page.m_colorMode + film;
    // Each of the page's presets takes over the mode, resolution and descreen just loaded.
    for (ScanPreset& job : page.m_jobs) {
        job.colourMode = static_cast<uint8_t>(page.m_colorMode);
        job.resolution = page.m_resolution;
        job.descreen = static_cast<uint8_t>(page.m_descreen);
    }
    // This must give the block that was written, or the rest is read out of step. A film file with
    // mode 1 was saved as 1 + 1 = 2; raised to mode 2 outside film mode it gives 2 + 0 = 2 again.
    const int block = ModeBlock(m);
    if (block >= 0) LoadModeBlock(ar, block);
    page.ShowChoices();
    page.UpdateDescreenState();
    if (film) page.DisableDescreen();
    if (m_prescanView) m_prescanView->Invalidate();
    RefreshPreview();
    return true;
}

void CMainDlg::LoadModeBlock(CArchive& ar, int block) {
    CGeneralAdjustDlg* general = m_imageAdjust.GetGeneralAdjustDlg();
    CCurvesDlg* curves = m_imageAdjust.GetCurvesDlg();
    CLevelDlg* level = m_imageAdjust.GetLevelDlg();
    CHsbDlg* hsb = m_imageAdjust.GetHsbDlg();
    int threshold = 0, page = 0;
    if (block == 0) {
        ar >> threshold >> page;
        general->SetThreshold(Checked(threshold, 0, 255));
        m_page = Checked(page, 0, 2);
        return;
    }
    const int channels = block == 1 ? 1 : 4;
    for (int c = 0; c < channels; ++c) {
        int brightness = 0, contrast = 0;
        float gamma = 0;
        ar >> brightness >> contrast >> gamma;
        // Written as a negated range so that NaN, which fails every comparison, is refused too.
        if (!(gamma >= 0.1f && gamma <= 10.0f)) throw BadSettingsFile{};
        general->SetBrightness(c, Checked(brightness, -255, 255));
        general->SetContrast(c, Checked(contrast, -255, 255));
        general->SetGamma(c, gamma);
        // The file holds one gamma per channel, and the general and level pages both show it, so
        // both must be set.
        level->SetGamma(c, gamma);
    }
    int sharpness = 0;
    ar >> threshold >> sharpness;
    // Grey files hold a threshold as well. It is read there only to reach the sharpness, and the
    // page's threshold stays.
    if (block == 2) general->SetThreshold(Checked(threshold, 0, 255));
    general->SetSharpness(Checked(sharpness, 0, 3));
    for (int c = 0; c < channels; ++c) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        int32_t lut[256];
        ar >> x1 >> y1 >> x2 >> y2;
        for (int32_t& v : lut) ar >> v;
        // The whole table is checked before any of it reaches the page, so the curve is never
        // given a table with a bad entry.
        for (int32_t v : lut) Checked(v, 0, 255);
        curves->SetPoints(c, Checked(x1, 0, 255), Checked(y1, 0, 255), Checked(x2, 0, 255), Checked(y2, 0, 255));
        curves->SetLut(c, lut);
    }
    for (int c = 0; c < channels; ++c) {
        int outBlack = 0, outWhite = 0, inBlack = 0, inWhite = 0;
        float middle = 0;
        ar >> outBlack >> outWhite >> inBlack >> inWhite >> middle;
        Checked(outBlack, 0, 255);
        Checked(outWhite, 0, 255);
        // Input black stops at 254 to leave room for a white above it: with black 100, white must
        // be 101 to 255.
        Checked(inBlack, 0, 254);
        Checked(inWhite, inBlack + 1, 255);  // the tone tables divide by the input range
        if (!(middle >= 0.0f && middle <= 255.0f)) throw BadSettingsFile{};
        level->SetOutputBlack(c, outBlack);
        level->SetOutputWhite(c, outWhite);
        level->SetInputBlack(c, inBlack);
        level->SetInputWhite(c, inWhite);
        level->SetMidValue(c, middle);
    }
    for (int c = 0; c < channels; ++c) {
        int hue = 0, saturation = 0, brightness = 0;
        ar >> hue >> saturation >> brightness;
        hsb->SetHue(c, Checked(hue, -180, 360));
        hsb->SetSaturation(c, Checked(saturation, -255, 255));
        hsb->SetBrightness(c, Checked(brightness, 0, 255));
    }
    int modified[3] = {};
    ar >> modified[0] >> modified[1] >> modified[2] >> page;
    general->SetModified(Checked(modified[0], 0, 1));
    curves->SetModified(Checked(modified[1], 0, 1));
    level->SetModified(Checked(modified[2], 0, 1));
    m_page = Checked(page, 0, 2);
    // This comes after all pages are set, since it reads the values back from them. The
    // black-and-white path returns earlier and leaves the job's tone values alone.
    StorePageValuesInJob(channels);
    EnableColorChoice(block == 2 ? 1 : 0);
}

int CMainDlg::SettingsTargetJob() const {
    // (Film mode with Auto cut targets the selected frame: it comes with the film handling.)
    if (m_prescanView && m_prescanView->IsMultiJobMode()) {
        const int job = m_prescanView->GetCurrentJob();
        // The result is used directly as an index into the per-job tables, so a missing current
        // job (negative) or one beyond the slots becomes slot 0.
        return job < 0 || job >= kJobSlots ? 0 : job;
    }
    return 0;
}

// The per-job tone values of the target job follow the pages after a load.
void CMainDlg::StorePageValuesInJob(int channels) {
    CGeneralAdjustDlg* general = m_imageAdjust.GetGeneralAdjustDlg();
    CLevelDlg* level = m_imageAdjust.GetLevelDlg();
    CHsbDlg* hsb = m_imageAdjust.GetHsbDlg();
    const int j = SettingsTargetJob();
    // A grey load copies channel 0 only; channels 1 to 3 of the job keep their earlier values.
    for (int c = 0; c < channels; ++c) {
        g_JobBrightness[j][c] = general->GetBrightness(c);
        g_JobContrast[j][c] = general->GetContrast(c);
        g_JobGamma[j][c] = general->GetGamma(c);
        g_JobOutputBlack[j][c] = level->GetOutputBlack(c);
        g_JobOutputWhite[j][c] = level->GetOutputWhite(c);
        g_JobInputBlack[j][c] = level->GetInputBlack(c);
        g_JobInputWhite[j][c] = level->GetInputWhite(c);
        g_JobHue[j][c] = hsb->GetHue(c);
        g_JobSaturation[j][c] = hsb->GetSaturation(c);
        g_JobHsbBrightness[j][c] = hsb->GetBrightness(c);
    }
}

// Works in two halves: the present turns and mirrors are undone, then the wanted ones are made in
// the opposite order, mirrors first and turns last.
void CMainDlg::ApplyOrientation(int turns, int horz, int vert) {
    if (!m_prescanView) return;
    const int current = m_prescanView->GetRotation();
    // Clockwise turns complete the circle: from rotation 1, three more turns lead back to 0. From
    // 0, four turns end where they began. The rotation was read beforehand, so the turns cannot
    // change the loop's limit.
    for (int i = 0; i < (current == 0 ? 4 : 4 - current); ++i) RotatePreviewCw();
    if (m_prescanView->GetHorzMirror()) FlipPreview();
    // FlipPreview mirrors in one direction only. A quarter turn, a flip and the turn back give the
    // mirror in the other direction.
    if (m_prescanView->GetVertMirror()) {
        RotatePreviewCw();
        FlipPreview();
        RotatePreviewCcw();
    }
    m_prescanView->SetOrientation(turns, horz, vert);
    if (horz) FlipPreview();
    if (vert) {
        RotatePreviewCw();
        FlipPreview();
        RotatePreviewCcw();
    }
    for (int i = 0; i < turns; ++i) RotatePreviewCw();
    PlacePrescanView(0);
    m_prescanView->RecalcPixelRects();
}

void CMainDlg::OnLoadScanSetting() {
    // The view is kept from taking mouse input while the file box is open, and is enabled again
    // whether or not a file was chosen.
    if (m_prescanView) m_prescanView->EnableWindow(FALSE);
    CFileDialog dialog(TRUE, ".ISD", nullptr, OFN_PATHMUSTEXIST | OFN_READONLY, kIsdFilter, this);
    const bool chosen = dialog.DoModal() == IDOK;
    if (m_prescanView) m_prescanView->EnableWindow(TRUE);
    if (chosen) LoadSettingsFile(dialog.GetPathName(), 0);
}

void CMainDlg::OnSaveScanSetting() {
    // Windows asks before an existing file is replaced and adds the ISD extension to a name typed
    // without one.
    CFileDialog dialog(FALSE, "ISD", nullptr, OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT, kIsdFilter, this);
    if (dialog.DoModal() == IDOK) WriteSettingsFile(dialog.GetPathName(), 0);
}

void CMainDlg::OnResetScanSetting() {
    m_generalSetting.ResetSettings();
    m_imageAdjust.Reset();
    m_imageAdjust.GetGeneralAdjustDlg()->Reset();
    m_imageAdjust.GetCurvesDlg()->Reset();
    m_imageAdjust.GetLevelDlg()->Reset();
    m_imageAdjust.GetHsbDlg()->Reset();
    const bool positive = IsFilmMode() && m_filmType == 2;
    // The job's tone tables are reset apart from the pages, with gamma 1.0 for film type 2 in film
    // mode and 2.2 for everything else.
    ResetJobAdjustment(SettingsTargetJob(), positive ? 1.0f : 2.2f);
    OnGeneralSettingTab();
    // With a preview: the working image drawn again from the original with the reset values.
    RefreshPreview();
    if (m_prescanView) m_prescanView->Invalidate(TRUE);
    CRect info;
    InvalidateRect(&GetInfoRect(info), FALSE);
    // Only a view that has jobs in multi-job mode has a current job to reset; otherwise resetting
    // the pages and the target slot is enough.
    if (m_prescanView && m_prescanView->IsMultiJobMode() && m_prescanView->GetJobCount() > 0)
        m_prescanView->ResetCurrentJob();
}
