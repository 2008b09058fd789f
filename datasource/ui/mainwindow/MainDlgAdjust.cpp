// The preview's adjustment chains of the main dialog: the colour and grey chains on a working
// image, the Primary mode's chain, the rebuild of the working preview from its original, the
// sharpening by the General Adjust choice and the reset of the per-job adjustment values. The
// arithmetic is the window-free chain of PreviewAdjust; the values come from the Image Adjust page.
#include "CoreGlobals.h"
#include "GeneralAdjustDlg.h"
#include "ImageProcessor.h"
#include "JobAdjustments.h"
#include "MainDlg.h"
#include "PreviewAdjust.h"
#include "ScanImage.h"
#include "WideText.h"

namespace {
// Here m is the colour-mode selection, raised by one in film mode. With g_EightBitHost set, 1 is
// grey and 2 is already colour; otherwise 1 and 2 are the two grey depths and colour starts at 3.
bool GreyIndex(int m) { return g_EightBitHost ? m == 1 : (m == 1 || m == 2); }
}  // namespace

// AdjustColorPreview does the pixel work. This method supplies the page's values, the original
// when a preview exists (null otherwise) and the colour matching as a callback, so the chain
// decides when matching runs.
void CMainDlg::AdjustColorImage(CScanImage* image) {
    const bool preview = HasPreview() || HasFilmPreview();
    const CScanImage* original = preview ? GetOriginalImage(GetPaperSizeIndex()) : nullptr;
    const bool matched = !(IsFilmMode() && IsNegativeFilm());
    AdjustColorPreview(image, m_imageAdjust.GetPreviewAdjustment(), original, [this, matched](CScanImage* i) {
        if (matched) MatchImage(i);
    });
}

void CMainDlg::AdjustGrayImage(CScanImage* image) {
    const bool preview = HasPreview() || HasFilmPreview();
    const CScanImage* original = preview ? GetOriginalImage(GetPaperSizeIndex()) : nullptr;
    const bool matched = !(IsFilmMode() && IsNegativeFilm());
    // MatchImage works out grey or colour from the colour mode by itself, so the grey chain can
    // hand over the same callback as the colour chain.
    AdjustGrayPreview(image, m_imageAdjust.GetPreviewAdjustment(), original, [this, matched](CScanImage* i) {
        if (matched) MatchImage(i);
    });
}

void CMainDlg::AdjustImageSimple(CScanImage* image) {
    if (!image || !image->GetBits() || image->GetChannels() != 3) return;
    const int bits = image->GetBitsPerChannel();
    if (bits != 8 && bits != 16) return;
    CImageProcessor p;
    CLookupTable first(bits), others(bits);
    const bool negative = IsFilmMode() && IsNegativeFilm();
    if (!negative) MatchImageSimple(image);
    // Auto-cut negative film gets gamma 2.2 in the first table. In all other cases both tables are
    // applied just as their constructor left them.
    if (IsFilmMode() && m_autoCut && negative) p.LutGamma(2.2f, &first);
    for (int s = 0; s < 3; ++s) p.ApplyLutToChannel(image, s, &first);
    for (int s = 0; s < 3; ++s) p.ApplyLutToChannel(image, s, &others);
    DrawPreview();
    CRect area;
    InvalidateRect(&GetPreviewRect(area), FALSE);
}

void CMainDlg::SharpenImage(CScanImage* image) {
    HWND combo = GetGeneralAdjustDlg() && GetGeneralAdjustDlg()->GetSafeHwnd()
                     ? ::GetDlgItem(GetGeneralAdjustDlg()->m_hWnd, IDC_GA_SHARPNESS)
                     : nullptr;
    // Without the page, or with nothing selected (CB_GETCURSEL then gives CB_ERR, which is -1),
    // the choice becomes 0.
    const int choice = combo ? static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0)) : 0;
    if (!SharpenPreview(image, choice < 0 ? 0 : choice)) ShowUiMessage(IDS_SHARPEN_FAIL, MB_OK);
}

void CMainDlg::RefreshPreview() {
    if (HasPreview() || HasFilmPreview()) {
        const int m = m_generalSetting.m_colorMode + (IsFilmMode() ? 1 : 0);
        const int paper = GetPaperSizeIndex();
        CScanImage* original = GetOriginalImage(paper);
        CScanImage* work = GetWorkImage(paper);
        // The work image is refilled from the original on each refresh, so new adjustments don't
        // pile up on earlier ones. If the copy fails, nothing is adjusted or drawn and just the
        // size information is updated.
        if (CopyImageSamples(work, original)) {
            // RunColorMatch refuses a grey image unless this scratch has its width, height and
            // depth, so it is recreated before the chains run.
            if (m_grayScratch)
                m_grayScratch->Create(1, original->GetBitsPerChannel(), original->GetWidth(), original->GetHeight(),
                                      original->GetXResolution(), original->GetYResolution());
            ApplyFilmLuts(work);
            if (m != 0) {
                if (GreyIndex(m)) AdjustGrayImage(work);
                else AdjustColorImage(work);
            }
            CImageProcessor p;
            const PreviewAdjustment a = m_imageAdjust.GetPreviewAdjustment();
            if (m == 0) {
                p.ApplyContrast(work, a.threshold);
            } else {
                const bool grey = GreyIndex(m);
                // The neutral values are 0, 0 and 128: a brightness of 128 becomes 0 in the call
                // below, while 140 becomes +12. Neutral settings skip the HSL pass.
                const bool changed = a.saturation != 0 || a.hue != 0 || a.hsbBrightness != 128;
                if (grey) p.GreenToGray(work);
                if (changed) p.AdjustHsl(work, a.hue, a.saturation, a.hsbBrightness - 128, grey ? 1 : 0);
                if (m == 1) MatchGrayImage(work);
                if (CGeneralAdjustDlg* page = GetGeneralAdjustDlg()) page->ApplySharpen(work);
            }
            DrawPreview();
        }
    }
    UpdateSizeInfo();
    CRect info;
    InvalidateRect(&GetInfoRect(info), FALSE);
}

// Matching is reached through AdjustGrayImage or AdjustColorImage, which lead to RunColorMatch and
// the current m_icmFolder. The result is 1 on every path, so it doesn't tell whether anything was
// redrawn.
int CMainDlg::RematchPreview() {
    if (!(HasPreview() || HasFilmPreview())) return 1;
    const int paper = GetPaperSizeIndex();
    CScanImage* original = GetOriginalImage(paper);
    CScanImage* work = GetWorkImage(paper);
    if (!CopyImageSamples(work, original)) return 1;
    const int m = m_generalSetting.GetColorModeSelection() + (IsFilmMode() ? 1 : 0);
    const bool grey = GreyIndex(m);
    CImageProcessor p;
    const PreviewAdjustment a = m_imageAdjust.GetPreviewAdjustment();
    if (!m_primaryMode) {
        if (m == 0 || grey) AdjustGrayImage(work);
        else AdjustColorImage(work);
        if (m == 0) p.ThresholdRgb(work, static_cast<WORD>(a.threshold));
        else if (grey) p.GreenToGray(work);
    }
    p.AdjustHsl(work, a.hue, a.saturation, a.hsbBrightness - 128, grey ? 1 : 0);
    if (m != 0)
        if (CGeneralAdjustDlg* page = GetGeneralAdjustDlg()) page->ApplySharpen(work);
    DrawPreview();
    return 1;
}

void CMainDlg::ResetJobAdjustValues() {
    // Negative film starts from gamma 2.2, the same value AdjustImageSimple uses for it, and
    // everything else from the neutral 1.0.
    const float rgbGamma = IsFilmMode() && IsNegativeFilm() ? 2.2f : 1.0f;
    for (int j = 0; j < kJobSlots; ++j) ResetJobChannels(j, rgbGamma);
}
