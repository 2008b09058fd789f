// The main dialog's controls, its Primary and Advanced modes, the three pages of Advanced mode,
// the enable states of the toolbar and of the General Adjust controls, and discarding a preview.
#include <string.h>

#include "../ResourceIds.h"
#include "CoreGlobals.h"
#include "GeneralAdjustDlg.h"
#include "HsbDlg.h"
#include "ImageProcessor.h"
#include "MainDlg.h"
#include "ModulePath.h"
#include "PrescanView.h"
#include "PreviewAdjust.h"
#include "PreviewImageWnd.h"
#include "ScanImage.h"
#include "ToolbarButtons.h"
#include "WideText.h"

namespace {

// Every skinned button of the dialog: its place, tooltip and bitmaps (normal, pressed, hover,
// disabled; 0 for none, a missing disabled bitmap falls back to the normal one).
struct ButtonSpec {
    int id;
    // Position and size go to MoveWindow unchanged, so they are pixels in the dialog's client
    // area.
    int x, y, width, height;
    // With 0 here, InitSkinButtons sets no tooltip.
    UINT tooltip;
    UINT normal, pressed, hover, disabled;
};

// InitSkinButtons takes the bitmaps and tooltips from this table and LayoutControls the places.
// Each id needs a case in ButtonFor, whose result is used without a null check. Some places
// overlap: the film button at y 150 lies over the first task button at y 144, and the two Preview
// buttons share the strip from x 392 to 429. ShowModeControls has to keep such pairs from being
// visible together.
const ButtonSpec kButtons[] = {
    {IDC_QUIT, 576, 4, 20, 20, IDS_QUIT, IDB_QUIT_N, IDB_QUIT_P, IDB_QUIT_H, 0},
    {IDC_MODE, 2, 35, 156, 20, IDS_TIP_ENTER_ADVANCED, IDB_MODE_ADVANCED_N, IDB_MODE_ADVANCED_P, IDB_MODE_ADVANCED_H, 0},
    {IDC_SELECT_TOOL, 18, 58, 70, 21, IDS_TIP_SELECT_TOOL, IDB_SELECT_TOOL_N, IDB_SELECT_TOOL_P, IDB_SELECT_TOOL_H,
     IDB_SELECT_TOOL_D},
    {IDC_DRAG_TOOL, 89, 58, 70, 21, IDS_TIP_DRAG_TOOL, IDB_DRAG_TOOL_D, IDB_DRAG_TOOL_D, IDB_DRAG_TOOL_D, IDB_DRAG_TOOL_D},
    {IDC_ZOOM_TOOL, 373, 58, 70, 21, IDS_TIP_ZOOM_TOOL, IDB_ZOOM_TOOL_N, IDB_ZOOM_TOOL_P, IDB_ZOOM_TOOL_H, IDB_ZOOM_TOOL_D},
    {IDC_BATCH_SCAN, 444, 58, 70, 21, IDS_TIP_BATCH_SCAN, IDB_BATCH_SCAN_N, IDB_BATCH_SCAN_P, IDB_BATCH_SCAN_H,
     IDB_BATCH_SCAN_D},
    {IDC_PRESETS, 515, 58, 70, 21, IDS_TIP_PRESETS, IDB_PRESETS_N, IDB_PRESETS_P, IDB_PRESETS_H, IDB_PRESETS_D},
    {IDC_HELP_BUTTON, 556, 29, 23, 23, IDS_TIP_HELP, IDB_HELP_N, IDB_HELP_P, IDB_HELP_H, 0},
    {IDC_TASK_PHOTOGRAPH, 339, 144, 229, 52, IDS_TASK_PHOTOGRAPH, IDB_TASK_PHOTOGRAPH_N, IDB_TASK_PHOTOGRAPH_P,
     IDB_TASK_PHOTOGRAPH_H, 0},
    {IDC_TASK_MAGAZINE, 339, 196, 229, 52, IDS_TASK_MAGAZINE, IDB_TASK_MAGAZINE_N, IDB_TASK_MAGAZINE_P,
     IDB_TASK_MAGAZINE_H, 0},
    {IDC_TASK_OCR, 339, 248, 229, 52, IDS_TASK_OCR, IDB_TASK_OCR_N, IDB_TASK_OCR_P, IDB_TASK_OCR_H, 0},
    {IDC_TASK_WEB, 339, 300, 229, 52, IDS_TASK_WEB, IDB_TASK_WEB_N, IDB_TASK_WEB_P, IDB_TASK_WEB_H, 0},
    {IDC_TASK_CUSTOM, 339, 352, 229, 52, IDS_TASK_CUSTOM, IDB_TASK_CUSTOM_N, IDB_TASK_CUSTOM_P, IDB_TASK_CUSTOM_H, 0},
    {IDC_SCAN_FILM, 339, 150, 229, 52, IDS_SCAN_FILM, IDB_SCAN_FILM_N, IDB_SCAN_FILM_P, IDB_SCAN_FILM_H, 0},
    {IDC_PREVIEW_PRIMARY, 392, 417, 110, 33, IDS_PREVIEW, IDB_PREVIEW_N, IDB_PREVIEW_P, IDB_PREVIEW_H, IDB_PREVIEW_D},
    {IDC_PREVIEW_ADVANCED, 319, 417, 110, 33, IDS_PREVIEW, IDB_PREVIEW_N, IDB_PREVIEW_P, IDB_PREVIEW_H, IDB_PREVIEW_D},
    {IDC_SCAN, 461, 417, 110, 33, IDS_SCAN, IDB_SCAN_N, IDB_SCAN_P, IDB_SCAN_H, IDB_SCAN_D},
    {IDC_LOAD_SETTINGS, 407, 380, 70, 21, IDS_TIP_LOAD_SETTINGS, IDB_LOAD_SETTINGS_N, IDB_LOAD_SETTINGS_P,
     IDB_LOAD_SETTINGS_H, 0},
    {IDC_SAVE_SETTINGS, 323, 380, 70, 21, IDS_TIP_SAVE_SETTINGS, IDB_SAVE_SETTINGS_N, IDB_SAVE_SETTINGS_P,
     IDB_SAVE_SETTINGS_H, 0},
    {IDC_RESET_SETTINGS, 488, 380, 70, 21, IDS_TIP_RESET_SETTINGS, IDB_RESET_SETTINGS_N, IDB_RESET_SETTINGS_P,
     IDB_RESET_SETTINGS_H, 0},
    {IDC_GENERAL_SETTING_TAB, 299, 92, 96, 29, IDS_GENERAL_SETTING, IDB_GENERAL_SETTING_TAB_N,
     IDB_GENERAL_SETTING_TAB_P, IDB_GENERAL_SETTING_TAB_H, 0},
    {IDC_IMAGE_ADJUST_TAB, 396, 92, 96, 29, IDS_IMAGE_ADJUST, IDB_IMAGE_ADJUST_TAB_N, IDB_IMAGE_ADJUST_TAB_P,
     IDB_IMAGE_ADJUST_TAB_H, 0},
    {IDC_ABOUT_TAB, 493, 92, 96, 29, IDS_ABOUT_DRIVER, IDB_ABOUT_TAB_N, IDB_ABOUT_TAB_P, IDB_ABOUT_TAB_H, 0},
    {IDC_FILM_PICTURE, 310, 61, 73, 32, 0, IDB_FILM_PICTURE, IDB_FILM_PICTURE, IDB_FILM_PICTURE, IDB_FILM_PICTURE},
    {IDC_MARK_A, 372, 74, 13, 15, 0, IDB_MARK_A, IDB_MARK_A, IDB_MARK_A, IDB_MARK_A},
    {IDC_MARK_B, 550, 74, 13, 15, 0, IDB_MARK_B, IDB_MARK_B, IDB_MARK_B, IDB_MARK_B},
    {IDC_UNIT, 13, 63, 16, 16, IDS_INCH, IDB_UNIT_INCH_N, IDB_UNIT_INCH_P, IDB_UNIT_INCH_H, 0},
    {IDC_FLIP, 160, 58, 70, 21, IDS_TIP_FLIP, IDB_FLIP_N, IDB_FLIP_P, IDB_FLIP_H, 0},
    {IDC_ROTATE_CCW, 231, 58, 70, 21, IDS_TIP_ROTATE_CCW, IDB_ROTATE_CCW_N, IDB_ROTATE_CCW_P, IDB_ROTATE_CCW_H, 0},
    {IDC_ROTATE_CW, 302, 58, 70, 21, IDS_TIP_ROTATE_CW, IDB_ROTATE_CW_N, IDB_ROTATE_CW_P, IDB_ROTATE_CW_H, 0},
    {IDC_BEAUTIFUL, 302, 31, 81, 24, IDS_BEAUTIFUL, IDB_BEAUTIFUL, IDB_BEAUTIFUL, IDB_BEAUTIFUL, IDB_BEAUTIFUL},
    {IDC_COMMON, 407, 31, 100, 24, IDS_COMMON, IDB_COMMON, IDB_COMMON, IDB_COMMON, IDB_COMMON_D},
};

// The other controls of the table: the hidden film-type combo and the two colour-choice marks.
const struct {
    // These controls have no entry in ButtonFor and are not skinned here; LayoutControls just
    // moves them to their places.
    int id;
    int x, y, width, height;
} kOtherControls[] = {
    {IDC_FILM_TYPE, 345, 110, 200, 80},
    {IDC_BEAUTIFUL_MARK, 276, 34, 17, 16},
    {IDC_COMMON_MARK, 383, 34, 17, 16},
};

// A module-wide button still attached to a control of an earlier dialog lets go of it first.
void AttachButton(CSkinButton& button, int id, CWnd* dialog) {
    // An MFC window object can be attached to one window at a time, so subclassing a button that
    // still holds an old handle would fail.
    if (button.GetSafeHwnd()) button.UnsubclassWindow();
    button.SubclassDlgItem(id, dialog);
}

// Show, Enable and Redraw pass over an object that has no window, so callers may use them on pages
// and buttons that haven't been created.
void Show(CWnd& control, bool show) {
    if (control.GetSafeHwnd()) control.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void Enable(CWnd& control, bool enable) {
    if (control.GetSafeHwnd()) control.EnableWindow(enable ? TRUE : FALSE);
}

void Redraw(CWnd& control) {
    if (control.GetSafeHwnd()) control.Invalidate(TRUE);
}

// Enables or disables a control of a page by id.
void EnableItem(CWnd* page, int id, BOOL enable) {
    // A missing page or an id that the page doesn't contain is ignored.
    if (CWnd* item = page ? page->GetDlgItem(id) : nullptr) item->EnableWindow(enable);
}

}  // namespace

// Maps a control id to its button object. Some objects are module-wide and outlive a dialog, which
// is why AttachButton detaches first; the others are members of this dialog. A new row in kButtons
// needs a case here, as an unknown id gives null.
CSkinButton* CMainDlg::ButtonFor(int id) {
    switch (id) {
    case IDC_QUIT: return &g_btnQuit;
    case IDC_MODE: return &g_btnMode;
    case IDC_SELECT_TOOL: return &g_btnSelectTool;
    case IDC_DRAG_TOOL: return &g_btnDragTool;
    case IDC_ZOOM_TOOL: return &g_btnZoomTool;
    case IDC_BATCH_SCAN: return &m_btnBatchScan;
    case IDC_PRESETS: return &g_btnPresets;
    case IDC_HELP_BUTTON: return &g_btnHelp;
    case IDC_TASK_PHOTOGRAPH: return &g_btnTaskPhotograph;
    case IDC_TASK_MAGAZINE: return &g_btnTaskMagazine;
    case IDC_TASK_OCR: return &g_btnTaskOcr;
    case IDC_TASK_WEB: return &g_btnTaskWeb;
    case IDC_TASK_CUSTOM: return &g_btnTaskCustom;
    case IDC_SCAN_FILM: return &m_btnScanFilm;
    case IDC_PREVIEW_PRIMARY: return &g_btnPreviewPrimary;
    case IDC_PREVIEW_ADVANCED: return &g_btnPreviewAdvanced;
    case IDC_SCAN: return &g_btnScan;
    case IDC_LOAD_SETTINGS: return &g_btnLoadSettings;
    case IDC_SAVE_SETTINGS: return &g_btnSaveSettings;
    case IDC_RESET_SETTINGS: return &g_btnResetSettings;
    case IDC_GENERAL_SETTING_TAB: return &g_btnGeneralSettingTab;
    case IDC_IMAGE_ADJUST_TAB: return &g_btnImageAdjustTab;
    case IDC_ABOUT_TAB: return &m_btnAbout;
    case IDC_FILM_PICTURE: return &m_btnFilmPicture;
    case IDC_MARK_A: return &m_btnMarkA;
    case IDC_MARK_B: return &m_btnMarkB;
    case IDC_UNIT: return &g_btnUnit;
    case IDC_FLIP: return &m_btnFlip;
    case IDC_ROTATE_CCW: return &m_btnRotateCcw;
    case IDC_ROTATE_CW: return &m_btnRotateCw;
    case IDC_BEAUTIFUL: return &m_btnBeautiful;
    case IDC_COMMON: return &m_btnCommon;
    default: return nullptr;
    }
}

// --- Set-up and layout -------------------------------------------------------------------------

void CMainDlg::InitSkinButtons() {
    for (const ButtonSpec& b : kButtons) {
        CSkinButton* button = ButtonFor(b.id);
        AttachButton(*button, b.id, this);
        if (b.tooltip) button->SetTooltipText(b.tooltip);
        button->SetBitmaps(b.normal, b.pressed, b.hover, b.disabled);
    }
    // The table carries the faces for entering Advanced mode, which suit a dialog opened in
    // Primary mode. When it opens in Advanced mode the button must offer the way back instead.
    if (!m_primaryMode) {
        g_btnMode.SetTooltipText(IDS_TIP_ENTER_PRIMARY);
        g_btnMode.SetBitmaps(IDB_MODE_PRIMARY_N, IDB_MODE_PRIMARY_P, IDB_MODE_PRIMARY_H, 0);
    }
    ShowModeControls(m_primaryMode);
    Show(m_btnMarkA, false);
    Show(m_btnMarkB, false);
    for (CSkinButton* b : {&m_btnFlip, &m_btnRotateCcw, &m_btnRotateCw}) Enable(*b, true);
    // The order matters for the presets button: EnableTools(FALSE) switches it off, and
    // DisableTools at the end switches it on again while the three preview tools stay off.
    EnableTools(FALSE);
    LayoutControls();
    DisableTools();
}

void CMainDlg::LayoutControls() {
    // Controls that the dialog doesn't contain are skipped. The flip and rotate buttons are shown
    // at the end whatever the mode, and ShowModeControls doesn't touch them.
    for (const ButtonSpec& b : kButtons)
        if (CWnd* control = GetDlgItem(b.id)) control->MoveWindow(b.x, b.y, b.width, b.height);
    for (const auto& c : kOtherControls)
        if (CWnd* control = GetDlgItem(c.id)) control->MoveWindow(c.x, c.y, c.width, c.height);
    for (CSkinButton* b : {&m_btnFlip, &m_btnRotateCcw, &m_btnRotateCw}) Show(*b, true);
}

// Shows one of two sets of controls. Primary mode has its own Preview button and either the five
// task buttons or, in film mode, the single film button. Advanced mode has the tabs, its Preview
// button and Scan. Calling it again is harmless, as it works from the current mode and page alone.
void CMainDlg::ShowModeControls(int primary) {
    const bool film = IsFilmMode() != 0;
    // The film-type combo stays hidden in both modes, yet its selection still matters:
    // GetSourceIndex reads it in Primary mode.
    Show(FilmTypeCombo(), false);
    for (CSkinButton* task : {&g_btnTaskPhotograph, &g_btnTaskMagazine, &g_btnTaskOcr, &g_btnTaskWeb, &g_btnTaskCustom})
        Show(*task, primary && !film);
    Show(g_btnPreviewPrimary, primary != 0);
    Show(m_btnScanFilm, primary && film);
    for (CSkinButton* b : {&g_btnGeneralSettingTab, &g_btnImageAdjustTab, &m_btnAbout, &g_btnPreviewAdvanced, &g_btnScan})
        Show(*b, !primary);
    // Page 2 is the About page, which has no load, save or reset buttons.
    ShowSettingsButtons(!primary && m_page != 2);
}

void CMainDlg::ShowSettingsButtons(BOOL show) {
    for (CSkinButton* b : {&g_btnLoadSettings, &g_btnSaveSettings, &g_btnResetSettings}) Show(*b, show != 0);
}

// --- Modes -------------------------------------------------------------------------------------

int CMainDlg::ColourModeForSwitch() const {
    // Film mode moves the selection up by one: selection 0 becomes 1, the first grey mode, instead
    // of 0, black-and-white.
    return m_generalSetting.GetColorModeSelection() + (IsFilmMode() ? 1 : 0);
}

void CMainDlg::OnModeSwitch() {
    // The flag is flipped first because the calls below, among them EnableColorChoice,
    // RebuildWorkingPreview and ShowModeControls, act on the mode being entered.
    m_primaryMode = m_primaryMode ? 0 : 1;
    const int mode = m_generalSetting.GetColorModeSelection();
    // The colour choice is offered for colour modes alone. They start at 2 with an 8-bit host and
    // at 3 in the five-mode list, hence the limits 1 and 2. EnableColorChoice still refuses it in
    // film mode.
    EnableColorChoice(!m_primaryMode && mode > (g_EightBitHost ? 1 : 2));

    const int scanSize = m_generalSetting.m_scanSize;
    UpdateRulers();

    if (HasPreview() || m_restoredPreview) {
        // Scan size 0 keeps the preview and recomputes it for the new mode. Any other size leads
        // to the discard question, except while the dialog is initialising, when the preview is
        // rebuilt without asking.
        if (scanSize != 0 && !m_initialising) {
            // Primary mode always scans A4: the preview of another size goes. While the box is up
            // the window is still in the mode it is leaving.
            m_primaryMode = m_primaryMode ? 0 : 1;
            const int answer = ShowUiMessage(IDS_DISCARD_PREVIEW_SIZE, MB_OK | MB_ICONINFORMATION);
            m_primaryMode = m_primaryMode ? 0 : 1;
            if (answer == IDOK) DiscardForModeSwitch();
        } else {
            RebuildWorkingPreview();
        }
    }

    // This is evaluated again because DiscardForModeSwitch may just have removed the preview; the
    // value tested above would be out of date.
    const bool preview = HasPreview() || m_restoredPreview;
    if (m_primaryMode) {
        // The casts give the list one common pointer type, without which the loop over three
        // different page classes wouldn't compile.
        for (CWnd* page : {static_cast<CWnd*>(&m_generalSetting), static_cast<CWnd*>(&m_imageAdjust),
                           static_cast<CWnd*>(&m_aboutPage)})
            Show(*page, false);
        g_btnMode.SetBitmaps(IDB_MODE_ADVANCED_N, IDB_MODE_ADVANCED_P, IDB_MODE_ADVANCED_H, 0);
        g_btnMode.SetTooltipText(IDS_TIP_ENTER_ADVANCED);
        Redraw(g_btnMode);
        ShowBackground();
        if (preview) {
            DrawPreview();
            // EnableTools turns the drag tool off in any case. EnableAfterPreview must follow it,
            // since that is where the drag tool is set again from the zoom factor.
            EnableTools(TRUE);
            EnableAfterPreview();
        } else if (m_prescanView) {
            m_prescanView->ResetBackground();
        }
    } else {
        g_btnMode.SetBitmaps(IDB_MODE_PRIMARY_N, IDB_MODE_PRIMARY_P, IDB_MODE_PRIMARY_H, 0);
        g_btnMode.SetTooltipText(IDS_TIP_ENTER_PRIMARY);
        Redraw(g_btnMode);
        ShowBackground();
        // m_page is kept while the dialog is in Primary mode, so Advanced mode comes back on the
        // page that was open last. The tab handler also shows that page, which Primary mode had
        // hidden.
        switch (m_page) {
        case 1: OnImageAdjustTab(); break;
        case 2: OnAbout(); break;
        default: OnGeneralSettingTab(); break;
        }
        if (preview) {
            // RebuildWorkingPreview ran just the grey or colour chain. This adds the steps that
            // follow it, namely the threshold or the HSL change and sharpening, and must come
            // before drawing. Passing true also sharpens the 16-bit modes.
            ApplyModeStep(GetWorkImage(GetPaperSizeIndex()), ColourModeForSwitch(), true);
            DrawPreview();
            EnableTools(TRUE);
            EnableAfterPreview();
        } else if (m_prescanView) {
            m_prescanView->ResetBackground();
        }
    }

    CRect area;
    InvalidateRect(&GetLayoutRect(area), TRUE);
    InvalidateRect(&GetInfoRect(area), TRUE);
    // A fixed area at the right that takes in the pages, the Preview and Scan buttons and most of
    // the tab row, so nothing of the old mode stays on screen there.
    area.SetRect(312, 94, 600, 480);
    InvalidateRect(&area, TRUE);
    ShowModeControls(m_primaryMode);
    // Batch scanning belongs to Advanced mode. The film conditions further down can switch the
    // button off again, so they have to stay after this line.
    Enable(m_btnBatchScan, !m_primaryMode);

    // Entering Primary mode with the multi-scan window open closes it and drops its jobs, and the
    // view's multi-job flag is cleared with them.
    if (m_primaryMode && m_multiScan.GetSafeHwnd() && m_multiScan.IsWindowVisible()) {
        m_multiScan.ShowWindow(SW_HIDE);
        if (m_prescanView) {
            m_prescanView->RemoveAllJobs();
            m_prescanView->SetMultiJobFlag(0);
        }
    }
    // Auto-cut film allows neither zooming nor batch scanning. EnableAfterPreview may have enabled
    // the zoom tool above, so this correction has to come later.
    if (IsFilmMode() && m_autoCut) {
        Enable(g_btnZoomTool, false);
        Enable(m_btnBatchScan, false);
    }
    if (m_primaryMode && IsFilmMode()) Enable(m_btnBatchScan, false);
    Invalidate(TRUE);
}

// Removes the preview completely: the pixels, the saved file, the view's scroll and zoom state,
// the jobs, the rulers and the unit button. OnModeSwitch calls it once the message box has
// returned IDOK.
void CMainDlg::DiscardForModeSwitch() {
    ClearPreviewImages();
    DiscardPreview();
    ::DeleteFileA(m_previewPath.c_str());
    if (m_prescanView) {
        CRect layout;
        // The scroll range goes back to the layout area, with MM_TEXT making one unit one pixel.
        // Together with position 0, zoom 1.0 and no rotation, a later preview doesn't inherit the
        // view of the old one.
        m_prescanView->SetScrollSizes(MM_TEXT, GetLayoutRect(layout).Size());
        m_prescanView->ScrollToPosition(CPoint(0, 0));
        m_prescanView->SetZoomFactor(1.0f);
        m_prescanView->UpdateScrollSizes();
        m_prescanView->SetRotation(0);
        m_prescanView->RemoveAllJobs();
    }
    ResetMultiScanItems();
    // The rulers and the unit button disappear along with the image they measure; ShowUnitButton
    // brings the button back.
    m_horzRuler.ShowWindow(SW_HIDE);
    m_vertRuler.ShowWindow(SW_HIDE);
    Show(g_btnUnit, false);
    if (m_prescanView) {
        m_prescanView->ResetBackground();
        m_prescanView->Invalidate(FALSE);
    }
}

// Refills the work image from the original and runs the chain of the mode being entered. Primary
// mode uses AdjustImageSimple, which also draws. Advanced mode runs the grey or colour chain and
// leaves the closing steps and the drawing to OnModeSwitch.
void CMainDlg::RebuildWorkingPreview() {
    const int paper = GetPaperSizeIndex();
    CScanImage* original = GetOriginalImage(paper);
    CScanImage* work = GetWorkImage(paper);
    if (!CopyImageSamples(work, original)) return;
    // The scratch must have the shape of the new image before any grey matching, because
    // RunColorMatch gives up on a mismatch.
    if (m_grayScratch)
        m_grayScratch->Create(1, original->GetBitsPerChannel(), original->GetWidth(), original->GetHeight(),
                              original->GetXResolution(), original->GetYResolution());
    ApplyFilmLuts(work);
    if (m_primaryMode) {
        AdjustImageSimple(work);
        return;
    }
    const int mode = ColourModeForSwitch();
    // Mode 2 is colour for an 8-bit host but 16-bit grey in the five-mode list. Black-and-white
    // fits neither test: it gets no chain here and is cut at the threshold later by ApplyModeStep.
    const bool grey = g_EightBitHost ? mode == 1 : (mode == 1 || mode == 2);
    const bool colour = g_EightBitHost ? mode == 2 : (mode == 3 || mode == 4);
    if (grey) AdjustGrayImage(work);
    else if (colour) AdjustColorImage(work);
}

// Applies the closing steps of a colour mode to an image that has been through its chain. It works
// in place and doesn't go back to the original, so running it twice on the same image applies the
// adjustments twice.
void CMainDlg::ApplyModeStep(CScanImage* work, int mode, bool modeSwitch) {
    if (!work || !work->GetBits()) return;
    // The classes of the five-mode list; the 8-bit host mode has black-and-white, grey and colour.
    enum { kBw, kGrey8, kGrey16, kColour24, kColour48, kNone } kind = kNone;
    // In the five-mode list the mode number is cast straight to the enumerator, so the order of
    // the enumerators must stay the order of the modes. The 8-bit host needs its own mapping: its
    // mode 2 is 24-bit colour, where the cast would give 16-bit grey.
    if (g_EightBitHost) kind = mode == 0 ? kBw : mode == 1 ? kGrey8 : mode == 2 ? kColour24 : kNone;
    else if (mode >= 0 && mode <= 4) kind = static_cast<decltype(kind)>(mode);
    // A mode outside the list leaves the image as it is.
    if (kind == kNone) return;
    CImageProcessor processor;
    CGeneralAdjustDlg* adjust = GetGeneralAdjustDlg();
    if (kind == kBw) {
        // Black-and-white ends here: no HSL change, matching or sharpening. Without the General
        // Adjust page the threshold is 128.
        processor.ApplyContrast(work, adjust ? adjust->GetThreshold() : 128);
        return;
    }
    CHsbDlg* hsb = GetHsbDlg();
    // Without the HSB page the values are neutral. Brightness is centred on 128, so 128 gives a
    // lightness of 0 and 100 gives -28.
    const int hue = hsb ? hsb->GetHue(0) : 0, saturation = hsb ? hsb->GetSaturation(0) : 0;
    const int lightness = (hsb ? hsb->GetBrightness(0) : 128) - 128;
    const bool grey = kind == kGrey8 || kind == kGrey16;
    // The grey reduction comes before the HSL step, which is told about it through its last
    // argument, and before the grey matching, which then works on the adjusted samples.
    if (grey) processor.GreenToGray(work);
    processor.AdjustHsl(work, hue, saturation, lightness, grey ? 1 : 0);
    if (kind == kGrey8) MatchGrayImage(work);
    // The 24-bit colour and 8-bit grey modes are sharpened on each call, the 16-bit modes just
    // when the call comes from a mode switch.
    const bool sharpen = kind == kGrey8 || kind == kColour24 || modeSwitch;
    if (sharpen && adjust) adjust->ApplySharpen(work);
}

// --- Pages -------------------------------------------------------------------------------------

void CMainDlg::ShowPage(CWnd& page, BOOL show) {
    // Showing and enabling go together, so a hidden page is disabled as well. A page without a
    // window is skipped.
    if (!page.GetSafeHwnd()) return;
    page.EnableWindow(show);
    page.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// The three tab handlers follow one pattern: record the page, show it and hide the other two,
// press its tab and set the settings buttons. m_page must be kept in step, because
// ShowModeControls and OnModeSwitch rely on it later.
void CMainDlg::OnGeneralSettingTab() {
    m_page = 0;
    ShowPage(m_generalSetting, TRUE);
    if (m_generalSetting.GetSafeHwnd()) m_generalSetting.MoveWindow(320, 132, 233, 236);
    ShowPage(m_imageAdjust, FALSE);
    ShowPage(m_aboutPage, FALSE);
    g_btnGeneralSettingTab.SetPressed(TRUE);
    g_btnImageAdjustTab.SetPressed(FALSE);
    m_btnAbout.SetPressed(FALSE);
    for (CSkinButton* b : {&g_btnLoadSettings, &g_btnSaveSettings, &g_btnResetSettings}) Enable(*b, true);
    ShowSettingsButtons(TRUE);
}

void CMainDlg::OnImageAdjustTab() {
    m_page = 1;
    ShowPage(m_generalSetting, FALSE);
    if (m_imageAdjust.GetSafeHwnd()) {
        m_imageAdjust.EnableWindow(TRUE);
        m_imageAdjust.MoveWindow(320, 132, 255, 225);
        m_imageAdjust.ShowWindow(SW_SHOW);
    }
    ShowPage(m_aboutPage, FALSE);
    g_btnGeneralSettingTab.SetPressed(FALSE);
    g_btnImageAdjustTab.SetPressed(TRUE);
    m_btnAbout.SetPressed(FALSE);
    // The Image Adjust page has four sub-pages of its own. Their tab flags decide which tab looks
    // pressed and which sub-page is visible, so coming back to this page restores the earlier
    // choice.
    for (int t = 0; t < 4; ++t) {
        m_imageAdjust.GetTabButton(t).SetPressed(m_imageAdjust.GetTabFlag(t));
        if (CWnd* page = m_imageAdjust.GetTabPage(t)) {
            // A sub-page that has no window is passed over; its tab button has been set by then.
            if (!page->GetSafeHwnd()) continue;
            // The sub-pages leave the top 55 pixels of the page free, and 55 + 170 fills its
            // height of 225 exactly.
            page->MoveWindow(0, 55, 255, 170);
            page->ShowWindow(m_imageAdjust.GetTabFlag(t) ? SW_SHOW : SW_HIDE);
        }
    }
    for (CSkinButton* b : {&g_btnLoadSettings, &g_btnSaveSettings, &g_btnResetSettings}) Enable(*b, true);
    ShowSettingsButtons(TRUE);
}

void CMainDlg::OnAbout() {
    m_page = 2;
    ShowPage(m_generalSetting, FALSE);
    ShowPage(m_imageAdjust, FALSE);
    ShowPage(m_aboutPage, TRUE);
    if (m_aboutPage.GetSafeHwnd()) m_aboutPage.MoveWindow(325, 132, 233, 239);
    g_btnGeneralSettingTab.SetPressed(FALSE);
    g_btnImageAdjustTab.SetPressed(FALSE);
    m_btnAbout.SetPressed(TRUE);
    // The settings buttons are disabled as well as hidden here. The two other tab handlers enable
    // them again before showing them, so both halves have to be kept in pairs.
    for (CSkinButton* b : {&g_btnLoadSettings, &g_btnSaveSettings, &g_btnResetSettings}) Enable(*b, false);
    ShowSettingsButtons(FALSE);
}

// --- Toolbar states ----------------------------------------------------------------------------

namespace {
// The four faces of a preview tool or the presets button; disabled, it shows its disabled face in
// every state.
struct ToolFaces {
    UINT normal, pressed, hover, disabled;
};
const ToolFaces kSelectFaces = {IDB_SELECT_TOOL_N, IDB_SELECT_TOOL_P, IDB_SELECT_TOOL_H, IDB_SELECT_TOOL_D};
const ToolFaces kDragFaces = {IDB_DRAG_TOOL_N, IDB_DRAG_TOOL_P, IDB_DRAG_TOOL_H, IDB_DRAG_TOOL_D};
const ToolFaces kZoomFaces = {IDB_ZOOM_TOOL_N, IDB_ZOOM_TOOL_P, IDB_ZOOM_TOOL_H, IDB_ZOOM_TOOL_D};
const ToolFaces kPresetsFaces = {IDB_PRESETS_N, IDB_PRESETS_P, IDB_PRESETS_H, IDB_PRESETS_D};

// Changes the bitmaps alone. The window's enabled state is separate, so callers set it with
// EnableWindow themselves.
void SetFaces(CSkinButton& button, const ToolFaces& f, bool usable) {
    if (usable) button.SetBitmaps(f.normal, f.pressed, f.hover, f.disabled);
    else button.SetBitmaps(f.disabled, f.disabled, f.disabled, f.disabled);
}
}  // namespace

// The state without a preview: selecting, dragging and zooming are off, while the presets button
// stays usable because it doesn't depend on an image.
void CMainDlg::DisableTools() {
    g_btnSelectTool.EnableWindow(FALSE);
    SetFaces(g_btnSelectTool, kSelectFaces, false);
    g_btnDragTool.EnableWindow(FALSE);
    SetFaces(g_btnDragTool, kDragFaces, false);
    g_btnZoomTool.EnableWindow(FALSE);
    SetFaces(g_btnZoomTool, kZoomFaces, false);
    g_btnPresets.EnableWindow(TRUE);
    SetFaces(g_btnPresets, kPresetsFaces, true);
    for (CSkinButton* b : {&g_btnSelectTool, &g_btnDragTool, &g_btnZoomTool, &g_btnPresets}) Redraw(*b);
}

void CMainDlg::EnableToolsAfterPreview() {
    g_btnSelectTool.EnableWindow(TRUE);
    SetFaces(g_btnSelectTool, kSelectFaces, true);
    // The select tool gets back its pressed look from m_selectToolFlag.
    g_btnSelectTool.SetPressed(m_selectToolFlag);
    // Dragging the image needs a preview larger than the view.
    const bool drag = m_prescanView && m_prescanView->GetZoomFactor() > 1.0f;
    // At a zoom factor of 1.0 or without a view the drag tool is off; at 2.0 it is on.
    g_btnDragTool.EnableWindow(drag ? TRUE : FALSE);
    SetFaces(g_btnDragTool, kDragFaces, drag);
    g_btnZoomTool.EnableWindow(TRUE);
    SetFaces(g_btnZoomTool, kZoomFaces, true);
    g_btnPresets.EnableWindow(IsFilmMode() ? FALSE : TRUE);
    SetFaces(g_btnPresets, kPresetsFaces, true);
    for (CSkinButton* b : {&g_btnSelectTool, &g_btnDragTool, &g_btnZoomTool, &g_btnPresets}) Redraw(*b);
}

// Switches the tools as a group, but the drag tool is turned off even when enable is TRUE. After a
// preview, EnableToolsAfterPreview has to follow to set it from the zoom factor. In film mode the
// presets button is disabled whatever is passed.
void CMainDlg::EnableTools(BOOL enable) {
    g_btnSelectTool.EnableWindow(enable);
    g_btnZoomTool.EnableWindow(enable);
    g_btnPresets.EnableWindow(IsFilmMode() ? FALSE : enable);
    g_btnDragTool.EnableWindow(FALSE);
    SetFaces(g_btnDragTool, kDragFaces, false);
    SetFaces(g_btnSelectTool, kSelectFaces, enable != FALSE);
    SetFaces(g_btnZoomTool, kZoomFaces, enable != FALSE);
    SetFaces(g_btnPresets, kPresetsFaces, enable != FALSE);
}

int CMainDlg::EnableAfterPreview() {
    // TRUE unlocks the contrast controls, which need a preview; DiscardPreview passes FALSE to
    // lock them again.
    EnableAdjustControls(TRUE);
    EnableToolsAfterPreview();
    return 1;
}

// Sets the General Adjust controls to suit the colour mode. Black-and-white uses the threshold
// alone. Grey and colour use brightness and gamma, with contrast following the argument. Without
// the page nothing happens.
void CMainDlg::EnableAdjustControls(BOOL contrast) {
    CWnd* page = GetGeneralAdjustDlg();
    if (!page) return;
    const int m = m_generalSetting.m_colorMode + (IsFilmMode() ? 1 : 0);
    // The highest valid mode: 0 to 2 for an 8-bit host, 0 to 4 in the five-mode list.
    const int greyOrColourTop = g_EightBitHost ? 2 : 4;
    if (m == 0) {
        for (int id : {IDC_GA_BRIGHTNESS_SLIDER, IDC_GA_BRIGHTNESS, IDC_GA_CONTRAST_SLIDER, IDC_GA_CONTRAST,
                       IDC_GA_GAMMA_SLIDER, IDC_GA_GAMMA})
            EnableItem(page, id, FALSE);
        for (int id : {IDC_GA_THRESHOLD_SLIDER, IDC_GA_THRESHOLD}) EnableItem(page, id, TRUE);
    } else if (m >= 1 && m <= greyOrColourTop) {
        for (int id : {IDC_GA_BRIGHTNESS_SLIDER, IDC_GA_BRIGHTNESS, IDC_GA_GAMMA_SLIDER, IDC_GA_GAMMA})
            EnableItem(page, id, TRUE);
        for (int id : {IDC_GA_CONTRAST_SLIDER, IDC_GA_CONTRAST}) EnableItem(page, id, contrast);
        for (int id : {IDC_GA_THRESHOLD_SLIDER, IDC_GA_THRESHOLD}) EnableItem(page, id, FALSE);
    } else {
        // For a mode outside the list, brightness and contrast both follow the argument, while
        // gamma and threshold keep the state they had.
        for (int id : {IDC_GA_BRIGHTNESS_SLIDER, IDC_GA_BRIGHTNESS, IDC_GA_CONTRAST_SLIDER, IDC_GA_CONTRAST})
            EnableItem(page, id, contrast);
    }
}

void CMainDlg::ShowUnitButton() {
    // The faces are set while the button may still be hidden, so it appears with the right ones.
    SetUnitFaces();
    Enable(g_btnUnit, true);
    Show(g_btnUnit, true);
}

// --- Discarding a preview ----------------------------------------------------------------------

void CMainDlg::ClearPreviewImages() {
    const int paper = GetPaperSizeIndex();
    // The images are filled with an even grey rather than freed, so their buffers stay in place.
    // The fill works on bytes: an 8-bit sample becomes 110 and a 16-bit one 110 * 257 = 28270.
    for (CScanImage* image : {GetOriginalImage(paper), GetWorkImage(paper)})
        if (image && image->GetBits()) memset(image->GetBits(), 110, static_cast<size_t>(image->GetBlockSize()));
    if (m_store) m_store->ResetPreviewFlags();
}

// Ends the preview without touching the work image; ClearPreviewImages blanks both. It also resets
// the store's flags, the selection frame and the mark of a restored preview, so that the tests in
// OnModeSwitch no longer find one.
int CMainDlg::DiscardPreview() {
    CScanImage* original = GetOriginalImage(GetPaperSizeIndex());
    if (original && original->GetBits()) memset(original->GetBits(), 110, static_cast<size_t>(original->GetBlockSize()));
    if (m_store) m_store->ResetPreviewFlags();
    if (m_prescanView) m_prescanView->SetTrackerRect(0, 0, 0, 0);
    m_restoredPreview = 0;
    // The tools and the adjustment controls are locked here because both act on a preview that no
    // longer exists.
    EnableAdjustControls(FALSE);
    CRect preview;
    InvalidateRect(&GetPreviewRect(preview), FALSE);
    DisableTools();
    return 1;
}

// Blocks input to the main dialog and, if it is open, the multi-scan window. Nothing here enables
// them again, so whoever calls this must do so after the scan.
void CMainDlg::DisableForScan() {
    EnableWindow(FALSE);
    if (m_multiScan.GetSafeHwnd() && m_multiScan.IsWindowVisible()) m_multiScan.EnableWindow(FALSE);
}
