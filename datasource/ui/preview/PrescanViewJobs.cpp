// The preview view's scan jobs: up to eight job frames (six on film), each with its rectangle in
// canvas pixels, its relative rectangle and its settings record; the current job shows its
// settings in the pages, and before a scan the records reach the per-job scan values.
#include "../ResourceIds.h"
#include "CoreGlobals.h"
#include "FrameSettings.h"
#include "FrameValues.h"
#include "CurvesDlg.h"
#include "GeneralAdjustDlg.h"
#include "HsbDlg.h"
#include "ImageProcessor.h"
#include "ImageAdjustDlg.h"
#include "JobAdjustments.h"
#include "LevelDlg.h"
#include "MainDlg.h"
#include "MultiScanLayout.h"
#include "MultiScanView.h"
#include "PrescanView.h"
#include "ScanJobChecks.h"
#include "ScanImage.h"
#include "ScanTables.h"

namespace {

// Looked up anew on each use instead of being cached, so the functions below test for a missing
// main dialog at the point of use.
CMainDlg* Main() { return CMainDlg::Current(); }

// Null without a main dialog, so callers test the result and simply skip the panel's part of their
// work.
CMultiScanView* MultiScanList() {
    CMainDlg* main = Main();
    return main ? main->GetMultiScanDlg()->GetMultiScanView() : nullptr;
}

// The neutral adjustments of a record: identity curves, points (80,80) and (180,180), levels
// 0..255, gamma 2.2 on the RGB channel and 1.0 on the others, HSB brightness 128, threshold 128.
void NeutralAdjustments(JobRecord& r) {
    // Only adjustment fields are written. Colour mode, resolution, scan size and sharpness stay as
    // they were, which lets CaptureJob call this after it has already filled in the scan settings.
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k < 256; ++k) r.curves[c][k] = k;
        r.curvePoint1[c] = {80, 80};
        r.curvePoint2[c] = {180, 180};
        r.levelOutBlack[c] = 0, r.levelOutWhite[c] = 255, r.levelInBlack[c] = 0, r.levelInWhite[c] = 255;
        r.levelGamma[c] = r.gamma[c] = c == 0 ? 2.2f : 1.0f;
        r.hsbBrightness[c] = 128, r.hue[c] = 0, r.saturation[c] = 0;
        r.brightness[c] = 0, r.contrast[c] = 0;
    }
    r.threshold = 128;
    r.curvesModified = 0;
    r.anyModified = 0;
}

}  // namespace

// The frame rectangles decide how many jobs exist. The relative rectangles, records and auto-level
// sets run parallel to them by index but may be shorter for a while, so code that indexes those
// lists checks their own size. Every change to m_jobRects has to be followed by this call, or
// g_JobCount goes stale.
void CPrescanView::SyncJobCount() {
    m_jobCount = static_cast<int>(m_jobRects.size());
    g_JobCount = m_jobCount;
}

// Counts afresh before answering, so that reading the count also brings g_JobCount up to date.
int CPrescanView::GetJobCount() {
    SyncJobCount();
    return m_jobCount;
}

// On FALSE the caller's record is left untouched. Two limits apply: the number of records held and
// kJobSlots, the number of per-job slots.
BOOL CPrescanView::GetJobRecord(JobRecord* out, int job) const {
    // The index comes from the core's frame counter, which can run past the jobs.
    if (!out || job < 0 || job >= static_cast<int>(m_jobRecords.size()) || job >= kJobSlots) return FALSE;
    *out = m_jobRecords[job];
    return TRUE;
}

// Appends to the rectangle list only and returns the new index: with two jobs present the answer
// is 2. The caller adds the record and the relative rectangle itself, in the same order, to keep
// the lists aligned.
int CPrescanView::AddJobRect(const CRect& rect) {
    m_jobRects.push_back(rect);
    SyncJobCount();
    return m_jobCount - 1;
}

void CPrescanView::AddJobRecord(const JobRecord& record) { m_jobRecords.push_back(record); }

// An index past the end is pulled back to the last job and stored: with m_currentJob 5 and three
// jobs it becomes 2. With an empty list the same step gives -1, so callers that index a list still
// have to test for a negative result.
int CPrescanView::GetCurrentJob() {
    SyncJobCount();
    if (m_currentJob < 0) return 0;
    if (m_currentJob >= m_jobCount) m_currentJob = m_jobCount - 1;
    return m_currentJob;
}

// Without a user interface the answer is 0 even while the flag is set. Code that needs the raw
// flag, such as PrepareJobsForScan, reads m_multiJob directly.
int CPrescanView::IsMultiJobMode() const { return g_NoUiMode ? 0 : m_multiJob; }

// The flag is set even when the heap rectangles do not exist; only the edit rectangle step depends
// on them. Switching off puts the selection tracker's rectangle back as the frame being edited.
void CPrescanView::SetMultiJobMode(int on) {
    SetMultiJobFlag(on);
    if (!m_editRect) return;
    if (on) m_editRect->SetRect(0, 0, 0, 0);
    else *m_editRect = m_selectionTracker.m_rect;
}

// Changes the member and its module-wide copy together and leaves the edit rectangle alone.
// PrepareJobsForScan relies on that to enter multi-job mode without disturbing the selection.
void CPrescanView::SetMultiJobFlag(int flag) {
    m_multiJob = flag;
    g_MultiJobFlag = flag;
}

int CPrescanView::IsFilmStripView() const {
    CMainDlg* main = Main();
    return main ? main->IsFilmStripView() : 0;
}

// Reads the pages into the record in two stages: scan settings from the general page, then
// adjustments from the four adjustment pages if they exist. Without a main dialog the record is
// unchanged. LoadJobIntoPages is the reverse direction, so a field added here needs its
// counterpart there.
void CPrescanView::CaptureJob(JobRecord* out) {
    CMainDlg* main = Main();
    if (!out || !main) return;
    JobRecord& r = *out;
    CGeneralSettingDlg* page = main->GetGeneralSettingDlg();
    const bool film = main->IsFilmMode() != 0;
    r.source = page->m_source;
    r.customResolution = 0;
    // In film mode the page's list starts one colour mode later, so selection 0 is stored as mode
    // 1. LoadJobIntoPages subtracts the same 1; both places must change together.
    r.colourModeIndex = page->GetColorModeSelection() + (film ? 1 : 0);
    r.bitsPerPixel = z58ui::BitsForMode(r.colourModeIndex, g_EightBitHost != 0);
    // The last resolution entry is the custom one. For any other entry customResolution keeps the
    // 0 set above, so a value from an earlier capture does not linger in the record.
    if (page->m_resolution == z58ui::kResolutionCount - 1) r.customResolution = page->GetCustomResolution();
    r.resolutionIndex[0] = r.resolutionIndex[1] = page->m_resolution;
    r.scanSizeIndex = page->m_scanSize;
    r.descreen = page->m_descreen;
    r.autoCrop = page->GetAutoCut();
    r.autoAdjust = main->IsFilmStripView() ? 0 : page->GetAutoAdjust();
    CGeneralAdjustDlg* adjust = main->GetGeneralAdjustDlg();
    CCurvesDlg* curves = main->GetCurvesDlg();
    CLevelDlg* level = main->GetLevelDlg();
    CHsbDlg* hsb = main->GetHsbDlg();
    if (!adjust || !curves || !level || !hsb) {
        // The pages are made with the Image Adjust page; before that a record holds the neutral
        // adjustments.
        NeutralAdjustments(r);
        // NeutralAdjustments has just cleared this flag, so it is set after that call; automatic
        // adjustment counts as a modification even while the pages do not exist.
        r.anyModified = main->IsAutoAdjust() ? 1 : 0;
        return;
    }
    // In mode 0 the record keeps the sharpness it came with, so for that field the caller's
    // starting record matters.
    if (r.colourModeIndex > 0) r.sharpness = adjust->GetSharpness();
    CaptureAdjustChannels(r, *adjust, *curves, *level, *hsb);
    r.anyModified = adjust->IsModified() || level->IsModified() || main->IsAutoAdjust() ? 1 : 0;
}

// Works on a copy of the record and does nothing when GetJobRecord refuses the index. It does not
// save what the pages hold; a caller that wants to keep those edits runs UpdateCurrentJob first,
// as SelectJob does.
void CPrescanView::LoadJobIntoPages(int job, int redraw) {
    CMainDlg* main = Main();
    JobRecord r;
    if (!main || !GetJobRecord(&r, job)) return;
    CGeneralSettingDlg* page = main->GetGeneralSettingDlg();
    const bool film = main->IsFilmMode() != 0;
    page->m_colorMode = r.colourModeIndex - (film ? 1 : 0);
    page->SetAutoCut(r.autoCrop);
    page->m_resolution = r.resolutionIndex[0];
    if (r.resolutionIndex[0] == z58ui::kResolutionCount - 1) page->SetCustomResolution(r.customResolution);
    page->m_descreen = r.descreen;
    page->m_scanSize = r.scanSizeIndex;
    page->SetAutoAdjust(film ? 1 : r.autoAdjust);
    // The members above are set whether or not the page has a window. UpdateData(FALSE) then
    // copies them into the controls, and it needs the window.
    if (page->GetSafeHwnd()) {
        page->UpdateData(FALSE);
        if (r.resolutionIndex[0] == z58ui::kResolutionCount - 1 && r.customResolution != 0) page->ShowCustomEntry();
        if (!film) page->UpdateDescreenState();
    }
    // The adjustments go in before the preview refresh, so the refresh works with this job's
    // values and not those of the job shown before.
    LoadAdjustmentsIntoPages(r);
    main->RefreshPreview();
    if (redraw) Invalidate(TRUE);
}

// Needs an existing main dialog, which LoadJobIntoPages has checked. All four channels are stored
// in the pages, but only the channel selected in the container is put into the edit fields,
// sliders and working curve. If one of the four pages is missing, none is changed.
void CPrescanView::LoadAdjustmentsIntoPages(const JobRecord& r) {
    CMainDlg* main = Main();
    CImageAdjustDlg* container = main->GetImageAdjustDlg();
    CGeneralAdjustDlg* adjust = main->GetGeneralAdjustDlg();
    CCurvesDlg* curves = main->GetCurvesDlg();
    CLevelDlg* level = main->GetLevelDlg();
    CHsbDlg* hsb = main->GetHsbDlg();
    if (!adjust || !curves || !level || !hsb) return;
    const bool film = main->IsFilmMode() != 0;
    const int ch = container->GetChannelSelection(), mode = r.colourModeIndex;
    container->UpdateChannelCombo(ch);

    for (int c = 0; c < 4; ++c) {
        adjust->SetBrightness(c, r.brightness[c]);
        adjust->SetContrast(c, r.contrast[c]);
        adjust->SetGamma(c, r.gamma[c]);
    }
    adjust->SetEditValues(r.brightness[ch], r.contrast[ch], r.gamma[ch]);
    adjust->SetThreshold(r.threshold);
    // Colour starts at mode 2 on an eight-bit host and at mode 3 otherwise, since the latter has
    // two gray modes. ApplyJobRecord and ResetCurrentJob use the same division.
    const bool colour = mode > (g_EightBitHost ? 1 : 2);
    if (colour && !film) {
        adjust->SetSharpnessChoice(r.sharpness);
        main->EnableColorChoice(1);
    } else {
        main->EnableColorChoice(0);
    }
    adjust->ShowThresholdControls(mode <= 0);
    adjust->MoveBrightnessSlider(r.brightness[ch]);
    adjust->MoveContrastSlider(r.contrast[ch]);
    // The gamma slider counts in tenths, and adding 0.5 rounds instead of truncating: gamma 2.2
    // gives 22.5 and so position 22, gamma 1.0 gives 10.
    adjust->MoveGammaSlider(static_cast<int>(r.gamma[ch] * 10.0f + 0.5f));
    adjust->MoveThresholdSlider(r.threshold);
    // Mode 0 is the threshold case: the threshold controls are shown, while the other adjustment
    // controls are disabled and the curves locked.
    main->EnableAdjustControls(mode != 0);
    curves->SetLocked(mode == 0);
    if (adjust->GetSafeHwnd()) adjust->ShowValues();

    // The curves of all channels are stored before the selected one is loaded as the working
    // curve, because loading it first would pick up the former job's curve. The points below
    // follow the same order.
    for (int c = 0; c < 4; ++c) curves->SetLut(c, r.curves[c]);
    curves->LoadWorkingLut(ch);
    for (int c = 0; c < 4; ++c)
        curves->SetPoints(c, r.curvePoint1[c].x, r.curvePoint1[c].y, r.curvePoint2[c].x, r.curvePoint2[c].y);
    curves->LoadPoints(ch);
    curves->SetModified(r.curvesModified);

    for (int c = 0; c < 4; ++c) {
        level->SetOutputBlack(c, r.levelOutBlack[c]);
        level->SetOutputWhite(c, r.levelOutWhite[c]);
        level->SetInputBlack(c, r.levelInBlack[c]);
        level->SetInputWhite(c, r.levelInWhite[c]);
        level->SetGamma(c, r.levelGamma[c]);
    }
    level->LoadOutputValues(ch);
    level->LoadInputValues(ch);
    level->ShowChannel(ch);

    for (int c = 0; c < 4; ++c) {
        hsb->SetBrightness(c, r.hsbBrightness[c]);
        hsb->SetHue(c, r.hue[c]);
        hsb->SetSaturation(c, r.saturation[c]);
    }
    hsb->SetEditValues(ch);
    hsb->UpdateForMode(ch);
    if (hsb->GetSafeHwnd()) {
        hsb->ShowValues();
        if (!film) ::EnableWindow(::GetDlgItem(hsb->m_hWnd, IDC_HSB_BRIGHTNESS), mode > 0);
    }

    // Only pages that are on screen are redrawn; a page need not have a window yet.
    for (CWnd* page : {static_cast<CWnd*>(adjust), static_cast<CWnd*>(curves), static_cast<CWnd*>(level),
                       static_cast<CWnd*>(hsb)})
        if (page->GetSafeHwnd() && page->IsWindowVisible()) page->Invalidate(TRUE);
    // The record has one flag for both pages, so a job where only the levels were changed comes
    // back with both pages marked as modified.
    adjust->SetModified(r.anyModified);
    level->SetModified(r.anyModified);
}

// Copies a record into the global per-job values that exist for kJobSlots jobs; other indices are
// ignored. The general page's preset is filled only when there is a main dialog, the remaining
// values in either case.
void CPrescanView::ApplyJobRecord(const JobRecord& r, int job) {
    if (job < 0 || job >= kJobSlots) return;
    CMainDlg* main = Main();
    if (main) {
        ScanPreset& choice = main->GetGeneralSettingDlg()->m_jobs[job];
        choice.colourMode = static_cast<uint8_t>(r.colourModeIndex);
        choice.descreen = static_cast<uint8_t>(r.descreen);
        choice.resolution = r.resolutionIndex[0];
    }
    FrameValues& f = FrameAt(job);
    f.descreen = r.descreen;
    f.sharpness = r.sharpness;
    g_JobThreshold[job] = r.threshold;
    const int mode = r.colourModeIndex;
    const uint16_t bits = static_cast<uint16_t>(r.bitsPerPixel);
    // Each frame keeps separate bit depths for black and white, gray and colour, and only the one
    // matching the mode is written. Mode 2 is gray on a host that is not limited to eight bits and
    // colour on one that is.
    if (mode == 0) f.bwBits = bits;
    else if (mode == 1 || (!g_EightBitHost && mode == 2)) f.grayBits = bits;
    else f.colourBits = bits;
    for (int c = 0; c < kJobChannels; ++c) {
        g_JobBrightness[job][c] = r.brightness[c];
        g_JobContrast[job][c] = r.contrast[c];
        g_JobGamma[job][c] = r.gamma[c];
        g_JobOutputBlack[job][c] = r.levelOutBlack[c];
        g_JobOutputWhite[job][c] = r.levelOutWhite[c];
        g_JobInputBlack[job][c] = r.levelInBlack[c];
        g_JobInputWhite[job][c] = r.levelInWhite[c];
        g_JobHue[job][c] = r.hue[c];
        g_JobHsbBrightness[job][c] = r.hsbBrightness[c];
        g_JobSaturation[job][c] = r.saturation[c];
    }
}

void CPrescanView::UpdateCurrentJob() {
    if (m_currentJob < 0 || m_currentJob >= static_cast<int>(m_jobRecords.size())) return;
    // Capturing starts from the stored record, not an empty one, so fields that CaptureJob leaves
    // alone survive, such as the sharpness in mode 0 or the film fields set for a scan.
    JobRecord r = m_jobRecords[m_currentJob];
    CaptureJob(&r);
    m_jobRecords[m_currentJob] = r;
}

// Resets three places that must agree: the general page's preset, the global per-job values and
// the stored record. The adjustment pages are not reloaded here; they show the defaults once
// LoadJobIntoPages runs.
void CPrescanView::ResetCurrentJob() {
    if (m_currentJob < 0 || m_currentJob >= static_cast<int>(m_jobRecords.size()) || m_currentJob >= kJobSlots) return;
    const int j = m_currentJob;
    const uint8_t colour = g_EightBitHost ? 2 : 3;
    if (CMainDlg* main = Main()) main->GetGeneralSettingDlg()->m_jobs[j] = {colour, 0, 0, 0};
    FrameValues& f = FrameAt(j);
    f.pixelType = 2;
    f.descreen = 0;
    f.sharpness = 0;
    f.colourBits = 24;
    f.grayBits = 8;
    f.bwBits = 1;
    ResetJobAdjustment(j, 2.2f);
    for (int c = 0; c < kJobChannels; ++c) g_JobLevelMiddle[j][c] = 128;
    // Built from a fresh record instead of editing the old one, so nothing from the former
    // settings carries over.
    JobRecord r;
    r.colourModeIndex = colour;
    r.bitsPerPixel = 24;
    r.autoCrop = 1;
    NeutralAdjustments(r);
    m_jobRecords[j] = r;
    // (The job's thumbnail comes with the multi-scan panel.)
    Invalidate(TRUE);
}

// The rectangle, relative rectangle and record are appended together, before the count is
// synchronised, so the new job has the same index in all three lists. The caller has to ensure
// that the frame is at least 1 x 1 pixel.
void CPrescanView::AddDrawnJob(const CRect& frame) {
    RelativeRect rel;
    m_jobRects.push_back(frame);
    m_jobRelative.push_back(PixelsToRelative(rel, &frame));
    JobRecord record;
    CaptureJob(&record);
    m_jobRecords.push_back(record);
    SyncJobCount();
    ApplyJobRecord(record, m_jobCount - 1);
    // The pages still hold the previous job's settings, so they are saved into its record as well.
    // The upper limit is one below the list size because the new record is already appended; with
    // three records only indices 0 and 1 qualify.
    if (m_previousJob > -1 && m_previousJob < static_cast<int>(m_jobRecords.size()) - 1) {
        JobRecord previous;
        CaptureJob(&previous);
        m_jobRecords[m_previousJob] = previous;
    }
    m_currentJob = m_jobCount - 1;
    // Only film-strip jobs get an auto-level set. It must be appended once per job and in the same
    // order, since GetAutoLut looks it up by job index.
    if (IsFilmStripView()) {
        AppendAutoLevel(m_jobRelative.back());
        if (CMainDlg* main = Main()) main->RefreshPreview();
    }
}

// Meant for an empty list: the panel is set to one item and job 0 becomes current. The selection's
// auto levels are copied, not computed again, so later changes to the selection do not reach the
// job.
void CPrescanView::AddSelectionAsJob() {
    CMainDlg* main = Main();
    if (!main || !(main->HasPreview() || main->HasFilmPreview())) return;
    RelativeRect rel;
    m_jobRects.push_back(m_selectionTracker.m_rect);
    m_jobRelative.push_back(PixelsToRelative(rel, &m_selectionTracker.m_rect));
    JobRecord record;
    CaptureJob(&record);
    m_jobRecords.push_back(record);
    m_jobLevels.emplace_back(new AutoLevelSet(m_selectionLevels));
    SyncJobCount();
    if (CMultiScanView* list = MultiScanList()) list->SetItemCount(1);
    ShowJobThumbnail(0);
    m_currentJob = 0;
}

void CPrescanView::AddDefaultJob() {
    CMainDlg* main = Main();
    if (!main || !(main->HasPreview() || main->HasFilmPreview())) return;
    const CPoint scroll = GetScrollPosition();
    const CRect frame(scroll.x, scroll.y, scroll.x + 50, scroll.y + 50);
    CClientDC dc(this);
    // Moves the origin by the scroll offset so that canvas coordinates can be drawn directly: at
    // scroll position (0,200) a frame at y 200 appears at the top of the window.
    dc.SetViewportOrg(-scroll.x, -scroll.y);
    m_jobRects.push_back(frame);
    SyncJobCount();
    if (m_currentJob >= 0 && m_currentJob < static_cast<int>(m_jobRecords.size())) {
        // The leaving job's settings are saved while m_currentJob still points to it.
        // DrawFocusRect inverts pixels, so drawing it over an existing focus rectangle takes that
        // one away.
        CaptureJob(&m_jobRecords[m_currentJob]);
        dc.DrawFocusRect(&m_jobRects[m_currentJob]);
        DrawTrackingOutline(&dc, m_jobRects[m_currentJob]);
    }
    m_currentJob = m_jobCount - 1;
    RelativeRect rel;
    m_jobRelative.push_back(PixelsToRelative(rel, &frame));
    if (m_editRect) *m_editRect = frame;
    dc.DrawFocusRect(&frame);
    if (IsFilmStripView()) AppendAutoLevel(m_jobRelative.back());
    JobRecord record;
    CaptureJob(&record);
    m_jobRecords.push_back(record);
    if (CMultiScanView* list = MultiScanList()) list->SetItemCount(m_jobCount);
    ApplyJobRecord(record, m_jobCount - 1);
    // Comes after the rectangle is stored and the panel has been given its new item count, because
    // the thumbnail is shown in the item numbered after this job.
    ShowJobThumbnail(m_currentJob);
    main->UpdateSizeInfo();
    CRect info;
    main->InvalidateRect(&main->GetInfoRect(info), TRUE);
}

// Each job is loaded into the pages before its thumbnail is made, because loading refreshes the
// preview and the thumbnail is cut from the working image. Job 0 is loaded again at the end so
// that the pages match m_currentJob. Unsaved edits in the pages are overwritten.
void CPrescanView::RebuildJobList() {
    m_currentJob = 0;
    UpdatePreviewRect(m_previewRect);
    for (int i = 0; i < GetJobCount(); ++i) {
        LoadJobIntoPages(i, 0);
        ShowJobThumbnail(i);
    }
    LoadJobIntoPages(0, 0);
}

void CPrescanView::ShowJobThumbnail(int job) {
    if (job < 0 || job >= static_cast<int>(m_jobRects.size())) return;
    const z58ui::Size size = PreviewSize();
    // Panel items count from 1, so job 0 goes into item 1.
    ShowThumbnail(m_jobRects[job], job + 1, m_zoomFactor, m_zoomFactor, size.cx, size.cy);
}

// Uses m_workRect, the frame still in progress, so the panel can show it before it is stored in
// m_jobRects.
void CPrescanView::ShowLiveThumbnail(int number) {
    const z58ui::Size size = PreviewSize();
    ShowThumbnail(m_workRect, number, m_zoomFactor, m_zoomFactor, size.cx, size.cy);
}

void CPrescanView::ShowThumbnail(const CRect& frame, int number, float zx, float zy, int W, int H) {
    CMainDlg* main = Main();
    CMultiScanView* list = MultiScanList();
    CScanImage* image = main ? main->GetWorkImage(main->GetPaperSizeIndex()) : nullptr;
    if (!list || !image) return;
    // The frame is in zoomed canvas pixels while the image has its own size. Zoom factors and the
    // view size at zoom 1.0 let ThumbnailRegion convert one into the other.
    const z58ui::Box r = z58ui::ThumbnailRegion(image->GetWidth(), image->GetHeight(),
                                                {frame.left, frame.top, frame.right, frame.bottom}, zx, zy, W, H);
    list->ShowJobThumbnail(image, RECT{r.left, r.top, r.right, r.bottom}, number, 1);
}

void CPrescanView::SelectJob(int job) {
    if (job < 0 || job >= GetJobCount()) return;
    // Has to precede the change of m_currentJob. When going from job 0 to job 2, the pages still
    // hold job 0's values, and saving them later would write them into job 2's record.
    UpdateCurrentJob();
    m_currentJob = job;
    if (m_editRect) *m_editRect = m_jobRects[job];
    if (m_dragRect) *m_dragRect = m_jobRects[job];
    LoadJobIntoPages(job, 1);
}

void CPrescanView::DeleteJob(int job) {
    const int n = GetJobCount();
    if (job < 0 || job >= n) return;
    if (n > 1) {
        // With three jobs and job 2 current, deleting job 0 moves the index to 1, which is still
        // the same job. Deleting job 2 itself also gives 1, the new last job. If job 1 is current
        // and deleted, the index stays and now names the job that followed.
        if (m_currentJob > job || m_currentJob == n - 1) --m_currentJob;
    } else {
        m_currentJob = -1;
    }
    m_jobRects.erase(m_jobRects.begin() + job);
    // The parallel lists can be shorter than the rectangles, for instance the auto levels outside
    // the film strip, so each is checked before erasing.
    if (job < static_cast<int>(m_jobRelative.size())) m_jobRelative.erase(m_jobRelative.begin() + job);
    if (job < static_cast<int>(m_jobRecords.size())) m_jobRecords.erase(m_jobRecords.begin() + job);
    if (job < static_cast<int>(m_jobLevels.size())) m_jobLevels.erase(m_jobLevels.begin() + job);
    SyncJobCount();
    if (m_editRect) m_editRect->SetRect(0, 0, 0, 0);
}

// Destroys the auto-level sets too. Records copied out earlier hold plain pointers into them, so
// such copies must not be used for their tables afterwards.
void CPrescanView::ClearJobs() {
    m_jobRects.clear();
    m_jobRelative.clear();
    m_jobRecords.clear();
    m_jobLevels.clear();
    SyncJobCount();
    m_currentJob = -1;
}

void CPrescanView::RemoveAllJobs() {
    CMultiScanView* list = MultiScanList();
    // Remembered before ClearJobs sets it to -1; the outline step below needs to know whether a
    // job was current.
    const int current = m_currentJob;
    ClearJobs();
    if (list) {
        // The outline is toggled: taken off the item that carries it.
        if (current >= 0 && list->GetSelectedItem() >= 0) list->SetSelectedItem(list->GetSelectedItem());
        list->SetSelectedItem(-1);
    }
}

// Fills the caller's tables and values through the parameter block passed to AGFunc. It reads the
// original image, while the thumbnails come from the working image.
void CPrescanView::ComputeAutoLevel(const RelativeRect* q, float values[3], CLookupTable* t1, CLookupTable* t2,
                                    CLookupTable* t3) {
    CMainDlg* main = Main();
    if (!main || !q) return;
    CScanImage* image = main->GetOriginalImage(main->GetPaperSizeIndex());
    const int iw = image ? image->GetWidth() : 0, ih = image ? image->GetHeight() : 0;
    AGFuncParams ag{};
    ag.mode = static_cast<uint8_t>(main->IsNegativeFilm());
    ag.image = image;
    // Fractions of the image size, cut to whole pixels: on an image 1001 pixels wide, a left edge
    // of 0.25 gives 250.
    ag.region = RECT{static_cast<LONG>(iw * q->left), static_cast<LONG>(ih * q->top), static_cast<LONG>(iw * q->right),
                     static_cast<LONG>(ih * q->bottom)};
    ag.gains = values;
    ag.red = t1;
    ag.green = t2;
    ag.blue = t3;
    ag.apply = 0;
    CImageProcessor().AGFunc(ag);
}

void CPrescanView::ComputeAutoLevel(const RelativeRect& q, AutoLevelSet& set) {
    ComputeAutoLevel(&q, set.values, &set.lut[0], &set.lut[1], &set.lut[2]);
}

void CPrescanView::AppendAutoLevel(const RelativeRect& q) {
    std::unique_ptr<AutoLevelSet> set(new AutoLevelSet);
    ComputeAutoLevel(q, *set);
    m_jobLevels.push_back(std::move(set));
}

// The new current job is derived from the number of auto-level sets, not of frames. Calls must
// therefore follow the order of the loaded jobs, one for each.
void CPrescanView::AddAutoLevelJob(const CRect* rect) {
    if (!rect) return;
    RelativeRect rel;
    AppendAutoLevel(PixelsToRelative(rel, rect));
    m_currentJob = static_cast<int>(m_jobLevels.size()) - 1;
}

// Channels are 0 to 2 for red, green and blue. The pointer belongs to the view and becomes invalid
// when its job is deleted or the list is cleared.
CLookupTable* CPrescanView::GetAutoLut(int channel) {
    if (!IsMultiJobMode()) return &m_selectionLevels.lut[channel];
    const int job = GetCurrentJob();
    return job >= 0 && job < static_cast<int>(m_jobLevels.size()) ? &m_jobLevels[job]->lut[channel] : nullptr;
}

CLookupTable* CPrescanView::GetAutoLutR() { return GetAutoLut(0); }
CLookupTable* CPrescanView::GetAutoLutG() { return GetAutoLut(1); }
CLookupTable* CPrescanView::GetAutoLutB() { return GetAutoLut(2); }

// Completes the records with what the pages do not supply: film type, orientation, job index and
// correction tables. The records point to the tables without owning them, so the sets must outlive
// their use in the scan. Growth of m_jobLevels does not move them, as each is allocated
// separately.
void CPrescanView::PrepareJobsForScan() {
    CMainDlg* main = Main();
    const int negative = main ? static_cast<uint8_t>(main->IsNegativeFilm()) : 0;
    auto film = [&](JobRecord& r, int job, AutoLevelSet* set) {
        r.negativeFilm = negative;
        r.mirrorLeftRight = m_horzMirror;
        r.mirrorTopBottom = m_vertMirror;
        r.rotation = m_rotation;
        r.jobIndex = job;
        for (int c = 0; c < 3; ++c) {
            // A job without its own auto-level set gets no tables and neutral values of 1.0.
            r.negativeTable[c] = set ? &set->lut[c] : nullptr;
            r.autoLevel[c] = set ? set->values[c] : 1.0f;
        }
    };
    if (m_multiJob) {
        for (int i = 0; i < static_cast<int>(m_jobRecords.size()); ++i)
            film(m_jobRecords[i], i, i < static_cast<int>(m_jobLevels.size()) ? m_jobLevels[i].get() : nullptr);
        return;
    }
    // Single mode is turned into a one-job list so that the scan reads its settings from a record
    // in both modes. The table pointers refer to m_selectionLevels directly, and no entry is added
    // to m_jobLevels.
    SetMultiJobFlag(1);
    JobRecord record;
    CaptureJob(&record);
    m_jobRects.push_back(m_selectionTracker.m_rect);
    m_jobRelative.push_back(m_selectionRelative);
    film(record, 0, &m_selectionLevels);
    m_jobRecords.push_back(record);
    SyncJobCount();
    m_currentJob = 0;
}
