// The film handling of the main dialog: film mode and its controls, the five frame panels (layout,
// selection, enlarging, flips and turns of the selected frame), the film preview's end, the Scan
// Film command, FilmSettings.dat with the frame images, and the film-strip view with its cache
// FilmPreview.tif.
#include <new>
#include <vector>

#include "../ResourceIds.h"
#include "CoreGlobals.h"
#include "FilmGeometry.h"
#include "FilmView.h"
#include "CurvesDlg.h"
#include "GeneralAdjustDlg.h"
#include "HsbDlg.h"
#include "ImageFile.h"
#include "ImageProcessor.h"
#include "ImageStream.h"
#include "JobBlock.h"
#include "LevelDlg.h"
#include "MainDlg.h"
#include "ModulePath.h"
#include "PrescanView.h"
#include "PreviewImageWnd.h"
#include "ScanImage.h"
#include "ToolbarButtons.h"
#include "WideText.h"

namespace {

// The name is appended directly to a folder string in both the save and the load, so that string
// has to end with its path separator.
const char kFilmSettings[] = "FilmSettings.dat";

// Does nothing when the dialog pointer is null, its window has not been created or it has no
// control with this id, so callers can pass an adjustment page without testing it first.
void EnableItem(CWnd* dialog, int id, BOOL enable) {
    if (dialog && dialog->GetSafeHwnd())
        if (HWND control = ::GetDlgItem(dialog->GetSafeHwnd(), id)) ::EnableWindow(control, enable);
}

CRect ToRect(const z58ui::Box& b) { return CRect(b.left, b.top, b.right, b.bottom); }

// One frame of FilmSettings.dat.
struct StoredFrame {
    float selection[4] = {0, 0, 0, 0};  // left, top, right, bottom
    RECT frame = {0, 0, 0, 0};
    int orientation[3] = {0, 0, 0};  // top-bottom mirror, left-right mirror, quarter turns
    int turned = 1;
    // The job index inside the record is not relied on: LoadFilmSettings overwrites it with the
    // frame's position.
    JobRecord record;
};

}  // namespace

// --- Film mode ---------------------------------------------------------------------------------

void CMainDlg::EnableFilmScan(BOOL on) {
    // The prescan view takes the opposite state from the two scan buttons, so passing FALSE is
    // also the way to give the prescan view its input back.
    if (m_prescanView && m_prescanView->GetSafeHwnd()) m_prescanView->EnableWindow(on ? FALSE : TRUE);
    m_btnScanFilm.EnableWindow(on ? TRUE : FALSE);
    g_btnScan.EnableWindow(on ? TRUE : FALSE);
}

// The two directions are not mirror images. Switching on hides the rulers and the unit button and
// disables the film picture button, but switching off restores none of these. LeaveFilmMode
// decides about the rulers and the unit button itself, depending on whether a preview exists.
void CMainDlg::SetFilmControls(int on) {
    if (on) {
        if (m_prescanView && m_prescanView->GetSafeHwnd()) m_prescanView->EnableWindow(FALSE);
        m_btnBatchScan.EnableWindow(FALSE);
        m_btnFilmPicture.EnableWindow(FALSE);
        g_btnPresets.EnableWindow(FALSE);
        m_btnScanFilm.EnableWindow(TRUE);
        for (CWnd* w : {static_cast<CWnd*>(&m_vertRuler), static_cast<CWnd*>(&m_horzRuler), static_cast<CWnd*>(&g_btnUnit)})
            if (w->GetSafeHwnd()) w->ShowWindow(SW_HIDE);
        return;
    }
    // In primary mode batch scanning stays disabled even after film mode ends.
    m_btnBatchScan.EnableWindow(m_primaryMode ? FALSE : TRUE);
    if (FilmTypeCombo().GetSafeHwnd()) FilmTypeCombo().SetCurSel(0);
    m_filmType = 0;
    if (m_prescanView && m_prescanView->GetSafeHwnd()) m_prescanView->EnableWindow(TRUE);
    g_btnPresets.EnableWindow(TRUE);
}

// Clears the preview flags, so a caller that has a preview to show must set m_restoredPreview
// again afterwards, as LoadFilmSettings does. The source must already be in
// m_generalSetting.m_source, because the film type is derived from it here.
void CMainDlg::EnterFilmMode() {
    m_restoredPreview = 0;
    m_hasPreview = 0;
    EnableItem(GetGeneralAdjustDlg(), IDC_GA_CONTRAST, FALSE);
    EnableItem(GetGeneralAdjustDlg(), IDC_GA_CONTRAST_SLIDER, FALSE);
    if (m_prescanView) {
        const int rotation = m_prescanView->GetRotation();
        // An odd number of quarter turns means the preview lies sideways; with 0 or 2 this step is
        // skipped.
        if (rotation == 1 || rotation == 3) {
            RotatePreviewCcw();
            m_prescanView->ResetOrientation();
        }
    }
    SetFilmControls(1);
    // Jobs collected in the multi-scan window belong to the earlier mode. They are dropped, and
    // the view's multi-job flag cleared, before the window is hidden.
    if (m_multiScan.GetSafeHwnd() && m_multiScan.IsWindowVisible() && m_prescanView) {
        m_prescanView->RemoveAllJobs();
        m_prescanView->SetMultiJobFlag(0);
        m_multiScan.ShowWindow(SW_HIDE);
    }
    const int s = m_generalSetting.m_source;
    // This comes after SetFilmControls(1) and partly overrides it: the prescan view ends up
    // enabled again, and both scan buttons stay disabled until a finished preview or a restore
    // turns them on.
    EnableFilmScan(FALSE);
    ShowFramePanels(SW_HIDE);
    m_filmMode = 1;
    g_MultiJobFlag = 1;
    m_filmType = 1;
    m_negativeFilm = 1;
    // Negative film is the default and sources 2 and 4 switch to positive. Source 3, for example,
    // leaves type 1 with m_negativeFilm 1, while source 4 gives type 2 with m_negativeFilm 0.
    if (s == 2 || s == 4) {
        m_negativeFilm = 0;
        m_filmType = 2;
    }
    m_btnScanFilm.EnableWindow(FALSE);
    // The film type doubles as the index in the combo box. Setting it from code sends no
    // selection-change notification, so this does not start another mode switch.
    if (FilmTypeCombo().GetSafeHwnd()) FilmTypeCombo().SetCurSel(m_filmType);
    m_generalSetting.m_descreen = 0;
    m_generalSetting.DisableDescreen();
    m_generalSetting.SetAutoAdjust(1);
    // SaveFilmSettings writes frames only while this is set.
    m_autoCut = 1;
    ResetPreviewOrientation();
    if (m_prescanView) m_prescanView->DrawEmptyBackground();
    EnableColorChoice(0);
    if (CGeneralAdjustDlg* adjust = GetGeneralAdjustDlg()) adjust->SetSharpnessChoice(0);
    InvalidateRect(&m_previewArea, TRUE);
}

// Undoes EnterFilmMode and puts the adjustment pages back to their defaults, so that values chosen
// for film do not carry over. The panels are hidden first, while m_frameCount still tells how many
// there are.
void CMainDlg::LeaveFilmMode() {
    EnableFilmScan(FALSE);
    ShowFramePanels(SW_HIDE);
    m_filmMode = 0;
    g_MultiJobFlag = 0;
    m_negativeFilm = 1;
    SetFilmControls(0);
    if (m_store) m_store->SetHasPreview(0);
    m_restoredPreview = 0;
    if (m_prescanView) m_prescanView->Invalidate();
    // EnableFilmScan(FALSE) above also disabled the ordinary Scan button, which has to work again
    // outside film mode.
    g_btnScan.EnableWindow(TRUE);
    EnableItem(&m_generalSetting, IDC_GS_DESCREEN, TRUE);
    ResetPreviewOrientation();
    // SetFilmControls(0) leaves the rulers hidden. They have a use only with a preview to measure,
    // so without one they are kept hidden here.
    if (HasPreview() || HasFilmPreview()) {
        ShowUnitButton();
    } else {
        m_horzRuler.ShowWindow(SW_HIDE);
        m_vertRuler.ShowWindow(SW_HIDE);
    }
    m_generalSetting.ResetSettings();
    m_imageAdjust.Reset();
    if (CGeneralAdjustDlg* adjust = GetGeneralAdjustDlg()) {
        adjust->Reset();
        adjust->SetSharpnessChoice(1);
    }
    if (GetCurvesDlg()) GetCurvesDlg()->Reset();
    if (GetLevelDlg()) GetLevelDlg()->Reset();
    if (GetHsbDlg()) GetHsbDlg()->Reset();
    if (m_prescanView) {
        m_prescanView->ResetOrientation();
        m_prescanView->DrawEmptyBackground();
    }
    EnableColorChoice(1);
    InvalidateRect(&m_previewArea, TRUE);
}

void CMainDlg::OnFilmTypeChange() {
    const int n = FilmTypeCombo().GetCurSel();
    // Ignores a repeated choice, an empty selection (-1) and an index above 2.
    if (n == m_filmType || n < 0 || n > 2) return;
    if (!m_generalSetting.ConfirmPreviewDiscard(1)) {
        // m_filmType has not changed yet, so it still holds the choice to go back to when the user
        // keeps the preview.
        FilmTypeCombo().SetCurSel(m_filmType);
        return;
    }
    // The page's source switch (its film and platen lists) runs the film mode's entry and exit.
    HWND page = m_generalSetting.GetSafeHwnd();
    if (n > 0) {
        // The source is set before the switch because EnterFilmMode reads it to derive the film
        // type. The list selection sent to the page raises no notification either, which is why
        // SwitchToFilm is called explicitly.
        m_generalSetting.m_source = n;
        if (page) ::SendDlgItemMessageA(page, IDC_GS_SOURCE, CB_SETCURSEL, n, 0);
        m_generalSetting.SwitchToFilm();
        m_negativeFilm = n == 1 ? 1 : 0;
        m_filmType = n;
    } else {
        m_generalSetting.SwitchToPlaten();
        if (page) ::SendDlgItemMessageA(page, IDC_GS_SOURCE, CB_SETCURSEL, 0, 0);
        m_generalSetting.m_source = 0;
        m_filmType = 0;
    }
    ShowModeControls(m_primaryMode);
}

// --- The frame panels ------------------------------------------------------------------------------

void CMainDlg::LayoutFramePanels(int count) {
    z58ui::Box boxes[kFramePanels];
    // The returned number, not count, limits the loops below, since only that many boxes are used.
    const int n = z58ui::FramePanelLayout(count, boxes);
    // The rectangles are kept in m_frameLayout because ZoomFramePanel needs them later to put an
    // enlarged panel back. They are stored even for a panel that has no window yet.
    for (int i = 0; i < n; ++i) m_frameLayout[i] = {boxes[i].left, boxes[i].top, boxes[i].right, boxes[i].bottom};
    for (int i = 0; i < n; ++i) {
        CFilmPanelDlg& panel = m_framePanels[i];
        if (!panel.GetSafeHwnd()) continue;
        panel.MoveWindow(&m_frameLayout[i], FALSE);
        panel.LayoutInRect(m_frameLayout[i], 1);
        panel.Invalidate();
    }
}

void CMainDlg::ShowFramePanels(int show) {
    // Only the first m_frameCount panels are reached, so with a count of 0 this changes nothing.
    for (int i = 0; i < m_frameCount && i < kFramePanels; ++i) {
        if (!m_framePanels[i].GetSafeHwnd()) continue;
        m_framePanels[i].ShowWindow(show);
        m_framePanels[i].Invalidate();
    }
}

// Enlarging moves the panel to one fixed box and shows it. Reducing returns it to its place in
// m_frameLayout but leaves it hidden, so the caller has to show the panels again, as
// ToggleFrameZoom does.
void CMainDlg::ZoomFramePanel(int frame, int enlarge) {
    if (frame < 0 || frame >= kFramePanels || !m_framePanels[frame].GetSafeHwnd()) return;
    CFilmPanelDlg& panel = m_framePanels[frame];
    if (enlarge) {
        const RECT r = {z58ui::kZoomedFramePanel.left, z58ui::kZoomedFramePanel.top, z58ui::kZoomedFramePanel.right,
                        z58ui::kZoomedFramePanel.bottom};
        panel.MoveWindow(&r, FALSE);
        panel.LayoutInRect(r, 0);
        panel.ShowWindow(SW_SHOWNORMAL);
        panel.Invalidate();
        return;
    }
    // Hidden before it is moved, so the panel is not seen jumping and resizing on its way back.
    panel.ShowWindow(SW_HIDE);
    panel.MoveWindow(&m_frameLayout[frame], FALSE);
    panel.LayoutInRect(m_frameLayout[frame], 0);
    panel.MoveWindow(&m_frameLayout[frame], TRUE);
}

void CMainDlg::ToggleFrameZoom(int frame) {
    // A single frame is not enlarged, so at least two are needed.
    if (m_frameCount <= 1 || frame < 0 || frame >= m_frameCount) return;
    // While a panel is enlarged, a valid frame number only ends the enlargement; it does not
    // choose another panel. With frame 2 enlarged, a call with 0 puts 2 back, and a further call
    // with 0 is needed to enlarge frame 0.
    if (m_enlargedFrame >= 0) {
        ZoomFramePanel(m_enlargedFrame, 0);
        ShowFramePanels(SW_SHOWNORMAL);
        m_enlargedFrame = -1;
        return;
    }
    // All panels are hidden first so that the small ones do not show around or over the enlarged
    // one.
    ShowFramePanels(SW_HIDE);
    ZoomFramePanel(frame, 1);
    m_enlargedFrame = frame;
}

void CMainDlg::SelectFrame(int frame) {
    // -1 is accepted and means that no frame is selected. Choosing the current frame again returns
    // early, so its settings are not exchanged a second time.
    if (frame == m_selectedFrame || frame < -1 || frame >= kFramePanels) return;
    const int previous = m_selectedFrame;
    m_selectedFrame = frame;
    // The frame losing the selection exchanges its settings before the new one does, because both
    // work with the one set of adjustment controls. In the reverse order the old frame would meet
    // the new frame's values.
    if (previous >= 0) {
        m_framePanels[previous].ExchangeSettings(0);
        m_framePanels[previous].SetHighlight(0);
    }
    if (frame >= 0) {
        m_framePanels[frame].ExchangeSettings(1);
        m_framePanels[frame].SetHighlight(1);
    }
}

void CMainDlg::InvalidateSelectedFrame() {
    if (m_selectedFrame >= 0 && m_selectedFrame < kFramePanels && m_framePanels[m_selectedFrame].GetSafeHwnd())
        m_framePanels[m_selectedFrame].Invalidate();
}

void CMainDlg::SetFrameViewImage(const CScanImage* image, int frame) {
    if (frame >= 0 && frame < kFramePanels) m_framePanels[frame].SetRawImage(image);
}

void CMainDlg::InitFramePanel(const CScanImage* image, int frame, const RECT* frameRect, const RECT* holderRect,
                              float scaleX, float scaleY, const float values[3], int turned) {
    if (frame < 0 || frame >= kFramePanels) return;
    m_framePanels[frame].SetupFrame(image, frame, frameRect, holderRect, scaleX, scaleY, values, turned);
    m_restoredPreview = 1;
    // The panels stay hidden while frames are being set up one by one; FinishFilmPreview lays them
    // out and shows them together.
    ShowFramePanels(SW_HIDE);
}

// The flip and the two turns index the panels with m_selectedFrame directly, so a frame has to be
// selected before they are called.
void CMainDlg::FlipSelectedFrame() {
    m_framePanels[m_selectedFrame].Flip();
    CRect info;
    InvalidateRect(&GetInfoRect(info), FALSE);
}

void CMainDlg::RotateSelectedFrameCw() { m_framePanels[m_selectedFrame].Rotate(1); }

void CMainDlg::RotateSelectedFrameCcw() { m_framePanels[m_selectedFrame].Rotate(0); }

// Rebuilds the job list from the frame panels and returns 1 if at least one job was added.
// Otherwise it clears the multi-job flag again and returns 0, as it also does without a prescan
// view.
int CMainDlg::AddFilmFrameJobs() {
    if (!m_prescanView) return 0;
    m_prescanView->SetMultiJobFlag(1);
    m_prescanView->RemoveAllJobs();
    // Set once more so that the flag is on while the panels add their jobs, whatever clearing the
    // list did to it.
    m_prescanView->SetMultiJobFlag(1);
    // The selected frame's latest changes may still be only in the controls, so they are captured
    // before its job is made.
    if (m_selectedFrame >= 0 && m_selectedFrame < kFramePanels) m_framePanels[m_selectedFrame].CaptureSettings();
    for (int i = 0; i < m_frameCount && i < kFramePanels; ++i) m_framePanels[i].AddFrameJob();
    if (m_prescanView->GetJobCount() > 0) return 1;
    m_prescanView->SetMultiJobFlag(0);
    return 0;
}

void CMainDlg::OnScanFilm() {
    const int s = m_generalSetting.m_source;
    // Derived again from the source right before scanning: 1 and 3 count as negative, everything
    // else as positive.
    m_negativeFilm = s == 1 || s == 3 ? 1 : 0;
    OnScan();
}

// Ends a film preview in one of two ways: the strip view gets a first selection and its tools,
// while the frame panels are laid out, shown and the first one chosen. The argument is handed back
// unchanged as the result.
int CMainDlg::FinishFilmPreview(int started) {
    EnableWindow(TRUE);
    if (CWnd* adjust = GetGeneralAdjustDlg()) {
        // EnterFilmMode disabled the contrast controls; with a preview finished they can be used
        // again.
        EnableItem(adjust, IDC_GA_CONTRAST, TRUE);
        EnableItem(adjust, IDC_GA_CONTRAST_SLIDER, TRUE);
    }
    if (IsFilmStripView()) {
        m_restoredPreview = 1;
        if (m_prescanView) {
            // Gives the strip a small starting selection at its corner and commits it, before the
            // preview is refreshed.
            m_prescanView->SetTrackerRect(0, 0, 50, 50);
            m_prescanView->CommitSelection();
        }
        RefreshPreview();
        g_PreviewScanned = 1;
        if (m_prescanView) m_prescanView->Invalidate();
        EnableToolsAfterPreview();
        if (m_multiScan.GetSafeHwnd()) m_multiScan.EnableWindow(TRUE);
        return started;
    }
    g_btnSelectTool.EnableWindow(TRUE);
    g_btnSelectTool.SetBitmaps(IDB_SELECT_TOOL_N, IDB_SELECT_TOOL_P, IDB_SELECT_TOOL_H, IDB_SELECT_TOOL_D);
    g_btnSelectTool.Invalidate(FALSE);
    // With no frame found, only the selection tool has been enabled; the panels and the film scan
    // buttons keep their state.
    if (m_frameCount > 0) {
        LayoutFramePanels(m_frameCount);
        m_selectedFrame = -1;
        EnableFilmScan(TRUE);
        ShowFramePanels(SW_SHOWNORMAL);
        InvalidateSelectedFrame();
        m_framePanels[0].SelectFrame();
        m_framePanels[0].SetChecked(1);
        m_restoredPreview = 1;
        if (m_store) m_store->SetHasPreview(1);
        UpdateSizeInfo();
        CRect info;
        InvalidateRect(&GetInfoRect(info), FALSE);
        g_btnPresets.EnableWindow(FALSE);
        ResetJobAdjustValues();
    }
    return started;
}

// --- FilmSettings.dat and the frame images ---------------------------------------------------------

void CMainDlg::SaveFilmSettings(const std::string& folder) {
    // Saves only with a film source, automatic cutting and the first panel on screen.
    // IsWindowVisible also needs visible parents, so this has to run while the main dialog is
    // still shown.
    if (m_generalSetting.m_source <= 0 || !m_autoCut || !m_framePanels[0].GetSafeHwnd() ||
        !m_framePanels[0].IsWindowVisible())
        return;
    if (m_selectedFrame >= 0 && m_selectedFrame < kFramePanels) m_framePanels[m_selectedFrame].CaptureSettings();
    const int count = m_frameCount < 0 ? 0 : m_frameCount > kFramePanels ? kFramePanels : m_frameCount;
    CFile file;
    if (file.Open((folder + kFilmSettings).c_str(), CFile::modeCreate | CFile::modeWrite)) {
        try {
            CArchive ar(&file, CArchive::store);
            // LoadFilmSettings reads the fields in exactly this order: host mode, frame count,
            // selected frame, then each frame's data. Any change to the order or types has to be
            // made in both places.
            ar << static_cast<int>(g_EightBitHost != 0) << count << m_selectedFrame;
            for (int i = 0; i < count; ++i) {
                CFilmPanelDlg& panel = m_framePanels[i];
                float s[4] = {0, 0, 0, 0};
                panel.GetSelection(&s[0], &s[1], &s[2], &s[3]);
                for (float v : s) ar << v;
                RECT frame;
                panel.GetFrameRect(&frame);
                ar.Write(&frame, sizeof frame);
                int o[3] = {0, 0, 0};
                panel.GetOrientation(&o[0], &o[1], &o[2]);
                ar << o[0] << o[1] << o[2] << panel.GetTurned();
                WriteJobBlock(ar, *panel.GetJobRecord(), JobBlockForm::Long);
            }
            // Closing flushes the archive's buffer into the file, so it must come before the file
            // closes. Done inside the try block, a failing last write is caught as well.
            ar.Close();
        } catch (CException* e) {
            // MFC exceptions are caught by pointer and must be released with Delete. A file cut
            // short by the failure is rejected on loading, when the reader meets its end.
            e->Delete();
        }
        file.Close();
    }
    // The images go to separate storage under the frame's index, which LoadFrameImages uses to
    // find them again. They are saved even if the settings file could not be opened.
    for (int i = 0; i < count; ++i) m_framePanels[i].SaveFrameImage(i);
}

void CMainDlg::LoadFilmSettings() {
    if (IsFilmStripView()) return;
    const int s = m_generalSetting.m_source;
    if (s == 1 || s == 3 || s == 2 || s == 4) {
        m_negativeFilm = s == 1 || s == 3 ? 1 : 0;
        m_filmType = m_negativeFilm ? 1 : 2;
        if (FilmTypeCombo().GetSafeHwnd()) FilmTypeCombo().SetCurSel(m_filmType);
        m_btnScanFilm.EnableWindow(TRUE);
    }
    // The whole file is read before anything is restored: a file of the other host mode, one that
    // ends early or holds a count or selection out of range restores no frame.
    int count = 0, selected = -1;
    std::vector<StoredFrame> frames;
    bool usable = false;
    CFile file;
    if (file.Open((DsModuleFolder() + kFilmSettings).c_str(), CFile::modeRead | CFile::shareDenyNone)) {
        try {
            CArchive ar(&file, CArchive::load);
            int eightBit = 0;
            ar >> eightBit;
            // The host mode is compared before anything else is read; on a mismatch usable stays
            // false.
            if (eightBit == (g_EightBitHost != 0 ? 1 : 0)) {
                ar >> count >> selected;
                if (count >= 1 && count <= kFramePanels && selected >= -1 && selected <= kFramePanels) {
                    // Pulls a selection beyond the last frame back to it. With count 3 and
                    // selected 4, 3 < 5 holds and selected becomes 2; with selected 2, 3 < 3 fails
                    // and it stays.
                    if (count < selected + 1) selected = count - 1;
                    frames.resize(static_cast<size_t>(count));
                    for (StoredFrame& f : frames) {
                        for (float& v : f.selection) ar >> v;
                        // Unlike the >> operators, Read does not throw at the end of the file but
                        // returns a smaller byte count, so a short read is turned into the same
                        // exception here.
                        if (ar.Read(&f.frame, sizeof f.frame) != sizeof f.frame) AfxThrowArchiveException(CArchiveException::endOfFile);
                        ar >> f.orientation[0] >> f.orientation[1] >> f.orientation[2] >> f.turned;
                        ReadJobBlock(ar, f.record, JobBlockForm::Long);
                    }
                    usable = true;
                }
            }
            ar.Close();
        } catch (CException* e) {
            e->Delete();
            // Closing the archive can still throw after usable was set, so it is cleared again.
            usable = false;
        }
        file.Close();
    }
    if (!usable) {
        m_frameCount = 0;
        m_selectedFrame = -1;
        m_btnScanFilm.EnableWindow(TRUE);
        ShowFramePanels(SW_HIDE);
        g_btnPresets.EnableWindow(FALSE);
        m_btnBatchScan.EnableWindow(FALSE);
        return;
    }
    // Set before the panels are shown, because ShowFramePanels takes its limit from this count.
    m_frameCount = count;
    for (int i = 0; i < count; ++i) {
        StoredFrame& f = frames[static_cast<size_t>(i)];
        CFilmPanelDlg& panel = m_framePanels[i];
        if (CFilmView* view = panel.GetFilmView())
            view->SetSelection(f.selection[0], f.selection[1], f.selection[2], f.selection[3]);
        panel.SetFrameRect(&f.frame);
        panel.SetTurned(f.turned ? 1 : 0);
        // The record must carry the frame's own position as its job index, the same number that is
        // passed to ApplyJobRecord below.
        f.record.jobIndex = i;
        panel.SetJobRecord(&f.record);
        panel.SetOrientation(&f.orientation[0], &f.orientation[1], &f.orientation[2]);
        if (m_prescanView) m_prescanView->ApplyJobRecord(f.record, i);
    }
    for (int i = 0; i < count; ++i)
        if (CFilmView* view = m_framePanels[i].GetFilmView()) view->LoadFrameImages(i);
    // Follows the restored orientation and images; the loop after it then recalculates the turned
    // panels within the rectangles assigned here.
    LayoutFramePanels(count);
    for (int i = 0; i < count; ++i) {
        const int q = m_framePanels[i].GetRotation();
        if ((q == 0 || q == 2) && m_framePanels[i].GetTurned()) m_framePanels[i].RecalcLayout();
    }
    ShowFramePanels(SW_SHOWNORMAL);
    // The file may hold -1 for no selection, but the steps below index a panel with this value, so
    // the first frame is taken.
    if (selected < 0) selected = 0;
    // Reset so that SelectFrame neither returns early for an equal index nor exchanges settings
    // with a frame selected before the restore.
    m_selectedFrame = -1;
    SelectFrame(selected);
    m_framePanels[selected].SetChecked(1);
    // EnterFilmMode clears m_restoredPreview, disables the scan buttons and changes descreen and
    // auto-adjust. The flag and the buttons are therefore set again after it, and the selected
    // frame's settings are applied after it too.
    EnterFilmMode();
    EnableFilmScan(TRUE);
    m_restoredPreview = 1;
    m_btnScanFilm.EnableWindow(TRUE);
    m_btnFilmPicture.EnableWindow(TRUE);
    g_btnPresets.EnableWindow(FALSE);
    m_framePanels[selected].ApplySettings();
    m_btnBatchScan.EnableWindow(FALSE);
}

// --- The film-strip view ---------------------------------------------------------------------------

CRect CMainDlg::GetFilmViewRect(float zoom) {
    // Outside film mode there is no strip, and the caller gets an empty rectangle.
    if (!IsFilmMode()) return CRect(0, 0, 0, 0);
    const int rotation = GetRotation();
    // A sideways strip (1 or 3 quarter turns) gets its own box. The scroll bar width is asked from
    // Windows because it depends on the user's display settings.
    return ToRect(z58ui::FilmStripViewRect(zoom, rotation == 1 || rotation == 3, ::GetSystemMetrics(SM_CXVSCROLL)));
}

void CMainDlg::SetupFilmStripView() {
    ShowFramePanels(SW_HIDE);
    // Turns the scan buttons off and, by the same call, enables the prescan view, which shows the
    // strip.
    EnableFilmScan(FALSE);
    m_btnBatchScan.EnableWindow(m_primaryMode ? FALSE : TRUE);
    g_btnZoomTool.EnableWindow(TRUE);
    if (m_prescanView) {
        m_prescanView->OnLayoutChanged();
        m_prescanView->ResetOrientation();
        CRect preview;
        GetPreviewRect(preview);
        m_prescanView->MoveWindow(&preview, FALSE);
        // The scroll extent is the same size as the view's new rectangle, so both must come from
        // the same GetPreviewRect result.
        m_prescanView->SetScrollSizes(MM_TEXT, preview.Size());
    }
    for (CWnd* w : {static_cast<CWnd*>(&m_vertRuler), static_cast<CWnd*>(&m_horzRuler), static_cast<CWnd*>(&g_btnUnit)})
        if (w->GetSafeHwnd()) w->ShowWindow(SW_HIDE);
    InvalidateRect(&m_previewArea, TRUE);
}

// Hands the strip to the store and replaces the cache file. The old file is deleted first, so a
// null image, one without pixels or a file that cannot be created leaves no outdated strip to be
// loaded later.
void CMainDlg::SaveFilmPreview(const CScanImage* image) {
    if (m_store) m_store->SetFilmImages(image);
    ::DeleteFileA(m_filmPreviewPath.c_str());
    if (!image || !image->GetBits()) return;
    CFile file;
    if (!file.Open(m_filmPreviewPath.c_str(), CFile::modeCreate | CFile::modeWrite)) return;
    // The stream writes through the handle owned by file, so file has to stay open until WriteTiff
    // returns.
    CHandleImageStream stream(file.m_hFile);
    CImageFile().WriteTiff(image, &stream);
    file.Close();
}

// Restores the strip from the cache and enables the tools as after a fresh preview. A missing,
// unreadable or unsuitable file returns before any state of the dialog has changed.
void CMainDlg::LoadFilmPreview() {
    if (::GetFileAttributesA(m_filmPreviewPath.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    CScanImage image;
    bool read = false;
    CFile file;
    if (!file.Open(m_filmPreviewPath.c_str(), CFile::modeRead | CFile::shareDenyNone)) return;
    {
        CHandleImageStream stream(file.m_hFile);
        // A file that does not read as a film strip counts as none (and stays as it is).
        read = CImageFile().ReadTiff(&stream, &image) == 0 && image.GetBits() && image.GetChannels() == 3 &&
               image.GetWidth() > 0 && image.GetHeight() > 0;
        // The mapping is released, and the stream goes out of scope, before the handle it uses is
        // closed.
        stream.Unmap();
    }
    file.Close();
    if (!read) return;
    // The store must have the strip before the selection is committed and the flags announce a
    // preview.
    if (m_store) m_store->SetFilmImages(&image);
    if (m_prescanView) m_prescanView->CommitSelection();
    m_restoredPreview = 1;
    g_CachedPreviewShown = 1;
    m_btnScanFilm.EnableWindow(TRUE);
    m_btnFilmPicture.EnableWindow(TRUE);
    EnableToolsAfterPreview();
    g_btnScan.EnableWindow(TRUE);
}

// A negative film in the film-strip view: the view's auto-level tables of the current job (or the
// selection) on the first three channels.
void CMainDlg::ApplyFilmLuts(CScanImage* image) {
    if (!image || !m_prescanView || !IsFilmStripView() || m_negativeFilm != 1) return;
    const CLookupTable* red = m_prescanView->GetAutoLutR();
    const CLookupTable* green = m_prescanView->GetAutoLutG();
    const CLookupTable* blue = m_prescanView->GetAutoLutB();
    // The three tables are applied together or not at all; correcting only some channels would
    // shift the colours.
    if (!red || !green || !blue) return;
    CImageProcessor().ApplyLutRgb(image, red, green, blue);
}

