/*
 * Carries a film frame's settings between a JobRecord and the dialog pages, and renders the
 * preview from those pages. Capture reads the pages into a record, Reset fills a record with
 * defaults without touching the pages, and Apply writes a record back and refreshes what is shown.
 * ApplyToImage reads the pages and not a record, so a record has to go through Apply before it
 * affects the picture. The class holds no state of its own; the pages are reached through the
 * current main dialog, and without one nothing is moved or rendered.
 */
#include "FrameSettings.h"

#include <stdio.h>

#include <cmath>

#include "CoreGlobals.h"
#include "CurvesDlg.h"
#include "GeneralAdjustDlg.h"
#include "GeneralSettingDlg.h"
#include "HsbDlg.h"
#include "ImageAdjustDlg.h"
#include "JobRecord.h"
#include "LevelDlg.h"
#include "MainDlg.h"
#include "PreviewAdjust.h"
#include "ScanImage.h"
#include "ScanJobChecks.h"
#include "ScanTables.h"

namespace {

// The last entry of the resolution list stands for a custom value.
constexpr int kCustom = z58ui::kResolutionCount - 1;

void Repaint(CWnd* page) {
    if (page && page->GetSafeHwnd() && page->IsWindowVisible()) page->Invalidate(TRUE);
}

}  // namespace

// Takes references, so all four pages must exist; Capture tests for that first. Sharpness and the
// anyModified flag are left to Capture.
void CaptureAdjustChannels(JobRecord& r, CGeneralAdjustDlg& ga, CCurvesDlg& curves, CLevelDlg& level, CHsbDlg& hsb) {
    for (int c = 0; c < 4; ++c) {
        r.brightness[c] = ga.GetBrightness(c);
        r.contrast[c] = ga.GetContrast(c);
        r.gamma[c] = ga.GetGamma(c);
        curves.GetLut(c, r.curves[c]);
        r.curvePoint1[c] = {curves.GetPoint1X(c), curves.GetPoint1Y(c)};
        r.curvePoint2[c] = {curves.GetPoint2X(c), curves.GetPoint2Y(c)};
        r.levelOutBlack[c] = level.GetOutputBlack(c);
        r.levelOutWhite[c] = level.GetOutputWhite(c);
        r.levelInBlack[c] = level.GetInputBlack(c);
        r.levelInWhite[c] = level.GetInputWhite(c);
        r.levelGamma[c] = level.GetGamma(c);
        r.hsbBrightness[c] = hsb.GetBrightness(c);
        r.hue[c] = hsb.GetHue(c);
        r.saturation[c] = hsb.GetSaturation(c);
    }
    r.curvesModified = curves.IsModified();
    r.threshold = ga.GetThreshold();
}

// Returns the record it was given, unchanged when there is no main dialog. The General Setting
// page must exist. If an adjustment page is absent, only the general fields are filled.
JobRecord* CFrameSettings::Capture(JobRecord* r) {
    CMainDlg* main = CMainDlg::Current();
    if (!r || !main) return r;
    CGeneralSettingDlg* gs = main->GetGeneralSettingDlg();
    CGeneralAdjustDlg* ga = main->GetGeneralAdjustDlg();
    CCurvesDlg* curves = main->GetCurvesDlg();
    CLevelDlg* level = main->GetLevelDlg();
    CHsbDlg* hsb = main->GetHsbDlg();
    r->source = 1;
    r->colourModeIndex = gs->m_colorMode;
    // In film mode the colour list lacks its first entry, so 1 is added to get the index in the
    // full list: film entry 2 is mode 3.
    r->bitsPerPixel = z58ui::BitsForMode(gs->m_colorMode + 1, g_EightBitHost != 0);
    r->resolutionIndex[0] = r->resolutionIndex[1] = gs->m_resolution;
    r->scanSizeIndex = gs->m_scanSize;
    r->descreen = gs->m_descreen;
    // Zero unless the custom entry is chosen, so that Apply's test against 3200 does not react to
    // a leftover custom value.
    r->customResolution = gs->m_resolution == kCustom ? gs->GetCustomResolution() : 0;
    r->autoCrop = gs->GetAutoCut();
    r->autoAdjust = 0;
    if (!ga || !curves || !level || !hsb) return r;
    r->sharpness = ga->GetSharpness();
    CaptureAdjustChannels(*r, *ga, *curves, *level, *hsb);
    // One flag covers two pages: a change on either sets it, and Apply then marks both. The curves
    // keep a flag of their own.
    r->anyModified = (ga->IsModified() || level->IsModified()) ? 1 : 0;
    return r;
}

JobRecord* CFrameSettings::Reset(JobRecord* r) {
    if (!r) return r;
    r->source = 1;
    // After Apply adds 1 for film, these become modes 2 and 3, and each counts there as 8 bits per
    // channel on its kind of host, matching the 24 bits below.
    r->colourModeIndex = g_EightBitHost ? 1 : 2;
    r->bitsPerPixel = 24;
    r->resolutionIndex[0] = r->resolutionIndex[1] = 4;
    r->scanSizeIndex = 0;
    r->descreen = 0;
    r->sharpness = 0;
    r->autoCrop = 1;
    r->autoAdjust = 0;
    for (int c = 0; c < 4; ++c) {
        // An identity table: each input value maps to itself.
        for (int i = 0; i < 256; ++i) r->curves[c][i] = i;
        r->curvePoint1[c] = {80, 80};
        r->curvePoint2[c] = {180, 180};
        r->levelOutBlack[c] = 0;
        r->levelOutWhite[c] = 255;
        r->levelInBlack[c] = 0;
        r->levelInWhite[c] = 255;
        // Only channel 0 starts at 2.2, here and in gamma below; the other three stay neutral at
        // 1.0.
        r->levelGamma[c] = c == 0 ? 2.2f : 1.0f;
        r->hsbBrightness[c] = 128;
        r->hue[c] = 0;
        r->saturation[c] = 0;
        r->brightness[c] = 0;
        r->contrast[c] = 0;
        r->gamma[c] = c == 0 ? 2.2f : 1.0f;
    }
    r->curvesModified = 0;
    r->threshold = 128;
    r->anyModified = 0;
    return r;
}

void CFrameSettings::Apply(const JobRecord* r) {
    CMainDlg* main = CMainDlg::Current();
    if (!r || !main) return;
    CGeneralSettingDlg* gs = main->GetGeneralSettingDlg();
    CImageAdjustDlg* container = main->GetImageAdjustDlg();
    CGeneralAdjustDlg* ga = main->GetGeneralAdjustDlg();
    CCurvesDlg* curves = main->GetCurvesDlg();
    CLevelDlg* level = main->GetLevelDlg();
    CHsbDlg* hsb = main->GetHsbDlg();
    const bool film = main->IsFilmMode() != 0;
    // Values from a settings file: out of range they keep what the page has.
    const int modes = (g_EightBitHost ? 3 : 5) - (film ? 1 : 0);
    // The limit depends on host and film mode. Film on a host that is not limited to eight bits
    // has 5 - 1 = 4 modes, so indexes 0 to 3 are taken and 4 leaves the page as it is.
    if (r->colourModeIndex >= 0 && r->colourModeIndex < modes) gs->m_colorMode = r->colourModeIndex;
    gs->SetAutoCut(r->autoCrop ? 1 : 0);
    if (r->resolutionIndex[0] >= 0 && r->resolutionIndex[0] < z58ui::kResolutionCount)
        gs->m_resolution = r->resolutionIndex[0];
    // Tests the page's index, not the record's, because an index out of range has left the page's
    // own choice in place.
    if (gs->m_resolution == kCustom) gs->SetCustomResolution(r->customResolution);
    if (r->descreen >= 0 && r->descreen <= 3) gs->m_descreen = r->descreen;
    if (r->scanSizeIndex >= 0) gs->m_scanSize = r->scanSizeIndex;
    // Switched on whatever the record's autoAdjust says.
    gs->SetAutoAdjust(1);
    gs->ShowChoices();
    // Descreening needs 8 bits per channel at 3200 dpi or below; film never descreens.
    const int m = gs->m_colorMode + (film ? 1 : 0);
    // On an eight-bit host every mode but 0 qualifies; elsewhere only the odd ones do, so mode 3
    // passes and mode 4 does not.
    const bool eightBits = g_EightBitHost ? m != 0 : m % 2 != 0;
    if (film || !eightBits || r->customResolution > 3200 || gs->m_resolution > 8) gs->DisableDescreen();
    else gs->UpdateDescreenState();
    if (!container || !ga || !curves || !level || !hsb) return;
    // The channel whose values the controls show; an index outside 0 to 3 falls back to 0. The
    // loops over k store all four channels regardless.
    const int c = container->GetChannel() < 0 || container->GetChannel() > 3 ? 0 : container->GetChannel();
    container->UpdateChannelCombo(c);
    for (int k = 0; k < 4; ++k) {
        ga->SetBrightness(k, r->brightness[k]);
        ga->SetContrast(k, r->contrast[k]);
        ga->SetGamma(k, r->gamma[k]);
    }
    ga->SetEditValues(r->brightness[c], r->contrast[c], r->gamma[c]);
    ga->SetThreshold(r->threshold);
    // Unlike the general fields, a value out of range becomes 0 here and does not keep the page's
    // own.
    ga->SetSharpness(r->sharpness >= 0 && r->sharpness <= 2 ? r->sharpness : 0);
    // Values are stored even when the page has no window yet; only the moves of its controls need
    // one.
    if (ga->GetSafeHwnd()) {
        ga->MoveBrightnessSlider(r->brightness[c]);
        ga->MoveContrastSlider(r->contrast[c]);
        // The slider counts in tenths, so 2.2 becomes 22. Rounding keeps a product just under a
        // whole number from losing a step.
        ga->MoveGammaSlider(static_cast<int>(std::lround(r->gamma[c] * 10.0f)));
        ga->ShowThresholdControls(0);
    }
    main->EnableAdjustControls(TRUE);
    curves->SetLocked(0);
    // The edits take the values without starting their own validation and refresh.
    if (ga->GetSafeHwnd()) ga->ShowValues();
    for (int k = 0; k < 4; ++k) curves->SetLut(k, r->curves[k]);
    // Follows the loop, so the new table of channel c is in place when it is loaded. LoadPoints
    // and the level page's edits below keep the same order.
    curves->LoadWorkingLut(c);
    for (int k = 0; k < 4; ++k)
        curves->SetPoints(k, r->curvePoint1[k].x, r->curvePoint1[k].y, r->curvePoint2[k].x, r->curvePoint2[k].y);
    curves->LoadPoints(c);
    curves->SetModified(r->curvesModified);
    for (int k = 0; k < 4; ++k) {
        level->SetOutputBlack(k, r->levelOutBlack[k]);
        level->SetOutputWhite(k, r->levelOutWhite[k]);
        level->SetInputBlack(k, r->levelInBlack[k]);
        level->SetInputWhite(k, r->levelInWhite[k]);
        level->SetGamma(k, r->levelGamma[k]);
    }
    level->SetOutputEditValues(c);
    level->LoadInputValues(c);
    if (level->GetSafeHwnd()) {
        level->ShowChannel(c);
        level->ShowValues();
    }
    for (int k = 0; k < 4; ++k) {
        hsb->SetBrightness(k, r->hsbBrightness[k]);
        hsb->SetHue(k, r->hue[k]);
        hsb->SetSaturation(k, r->saturation[k]);
    }
    if (hsb->GetSafeHwnd()) {
        hsb->UpdateForMode(c);
        hsb->ShowValues();
    }
    for (CWnd* page : {static_cast<CWnd*>(gs), static_cast<CWnd*>(ga), static_cast<CWnd*>(curves),
                       static_cast<CWnd*>(level), static_cast<CWnd*>(hsb)})
        Repaint(page);
    // Set last, so the record's flag prevails over anything the setters above did to it.
    ga->SetModified(r->anyModified);
    level->SetModified(r->anyModified);
}

void CFrameSettings::ApplyToImage(CScanImage* unadjusted, CScanImage* working) {
    CMainDlg* main = CMainDlg::Current();
    // Each rendering starts from the unadjusted samples, so earlier adjustments do not pile up. If
    // the copy fails, rendering is skipped.
    if (!main || !unadjusted || !working || !CopyImageSamples(working, unadjusted)) return;
    const bool film = main->IsFilmMode() != 0;
    // Negative film is the one case in which the callback below leaves the image alone.
    const bool matched = !(film && main->IsNegativeFilm());
    PreviewAdjustment a = main->GetImageAdjustDlg()->GetPreviewAdjustment();
    a.autoAdjust = main->IsAutoAdjust() != 0;
    CGeneralSettingDlg* gs = main->GetGeneralSettingDlg();
    const int m = gs->GetColorModeSelection() + (film ? 1 : 0);
    RenderPagePreview(working, a, unadjusted, m, g_EightBitHost != 0, false, [main, matched](CScanImage* i) {
        if (matched) main->MatchImage(i);
    });
}

// Works in place on the given image, without an unadjusted source, so the caller must pass a fresh
// copy.
void CFrameSettings::ApplyToImagePrimary(CScanImage* image) {
    if (CMainDlg* main = CMainDlg::Current()) main->AdjustImageSimple(image);
}
