// The preview scan of the main dialog: the two Preview buttons, the flatbed preview read band by
// band into the preview images, its automatic crop and Preview.bmp, and drawing the working
// preview into the view.
#include <string.h>

#include <new>

#include "../ResourceIds.h"
#include "CoreGlobals.h"
#include "GeneralAdjustDlg.h"
#include "HsbDlg.h"
#include "ImageFile.h"
#include "ImageProcessor.h"
#include "ImageStream.h"
#include "MainDlg.h"
#include "ModulePath.h"
#include "OffscreenBitmap.h"
#include "PrescanView.h"
#include "PreviewImageWnd.h"
#include "ScanImage.h"
#include "ScanState.h"
#include "StillImage.h"
#include "ToolbarButtons.h"
#include "WideText.h"

namespace {

// All four button states get the same face, so hovering or pressing cannot change the picture
// while the button is disabled.
void GreyOut(CSkinButton& button, UINT face) {
    button.EnableWindow(FALSE);
    button.SetBitmaps(face, face, face, face);
    if (button.GetSafeHwnd()) button.Invalidate(FALSE);
}

void Restore(CSkinButton& button, UINT normal, UINT pressed, UINT hover, UINT disabled) {
    button.EnableWindow(TRUE);
    button.SetBitmaps(normal, pressed, hover, disabled);
    if (button.GetSafeHwnd()) button.Invalidate(FALSE);
}

void EnableControl(CWnd* dialog, int id, BOOL enable) {
    if (dialog && dialog->GetSafeHwnd())
        if (HWND control = ::GetDlgItem(dialog->GetSafeHwnd(), id)) ::EnableWindow(control, enable);
}

// Appends bytes to an image at a running offset, never past its samples.
void Append(CScanImage* image, uint64_t& offset, const BYTE* data, unsigned count) {
    if (!image || !image->GetBits()) return;
    const uint64_t size = image->GetBlockSize();
    if (offset >= size) return;
    // Comparing with the space left, not with offset + count, keeps the sum from overflowing. With
    // 100 bytes in the image, offset 90 and 30 bytes coming in, 10 are copied; the offset is then
    // 100 and later calls return at once.
    const uint64_t n = count < size - offset ? count : size - offset;
    memcpy(image->GetBits() + offset, data, static_cast<size_t>(n));
    offset += n;
}

// The kinds of the colour modes of the preview's adjustment chain.
enum class ModeKind { Bw, Grey8, Grey16, Colour24, Colour48, None };
// The same index means different modes in the two lists: 2 is Colour24 for an 8-bit host but
// Grey16 otherwise. An index outside the current list gives None, which the mode steps treat as
// nothing to do.
ModeKind KindOf(int mode) {
    if (g_EightBitHost) {
        const ModeKind three[] = {ModeKind::Bw, ModeKind::Grey8, ModeKind::Colour24};
        return mode >= 0 && mode < 3 ? three[mode] : ModeKind::None;
    }
    // The cast relies on the enumerators standing in the order of the mode list, with None after
    // the five real modes.
    return mode >= 0 && mode <= 4 ? static_cast<ModeKind>(mode) : ModeKind::None;
}
bool IsGrey(ModeKind k) { return k == ModeKind::Grey8 || k == ModeKind::Grey16; }
bool IsColour(ModeKind k) { return k == ModeKind::Colour24 || k == ModeKind::Colour48; }

}  // namespace

BOOL CMainDlg::IsScannerPresent() { return IsScannerListed(); }

void CMainDlg::OnPreviewAdvanced() {
    // The extra enabling is for film only; a flatbed preview gets its controls back from
    // EnableAfterPreview at the end of FinishFlatbedPreview.
    if (DoPreview() && IsFilmMode()) {
        m_btnScanFilm.EnableWindow(TRUE);
        m_btnFilmPicture.EnableWindow(TRUE);
        g_btnScan.EnableWindow(TRUE);
    }
}

void CMainDlg::OnPreviewPrimary() {
    if (DoPreview() && IsFilmMode()) {
        m_btnScanFilm.EnableWindow(TRUE);
        m_btnFilmPicture.EnableWindow(TRUE);
        g_btnScan.EnableWindow(TRUE);
        g_btnSelectTool.EnableWindow(TRUE);
    }
}

// --- The mode steps of the preview --------------------------------------------------------------

void CMainDlg::PreviewBandStep(CScanImage* work) {
    // Works on the whole image at every call, not just on the newest line. Black and white is cut
    // at the adjust page's threshold, or at 128 when that page does not exist; colour modes pass
    // through unchanged.
    const ModeKind kind = KindOf(m_generalSetting.GetColorModeSelection());
    CImageProcessor processor;
    if (kind == ModeKind::Bw) {
        CGeneralAdjustDlg* adjust = GetGeneralAdjustDlg();
        processor.ApplyContrast(work, adjust ? adjust->GetThreshold() : 128);
    } else if (IsGrey(kind)) {
        processor.GreenToGray(work);
    }
}

// Called once reading stops, whether it ended normally or failed. The final line is appended
// without a band step in the loop, so the PreviewBandStep call at the end is what converts it in
// Advanced mode.
void CMainDlg::PreviewEndOfRead(CScanImage* work) {
    if (m_primaryMode) {
        AdjustImageSimple(work);
        return;
    }
    const ModeKind kind = KindOf(m_generalSetting.GetColorModeSelection());
    if (IsGrey(kind)) AdjustGrayImage(work);
    else if (IsColour(kind)) AdjustColorImage(work);
    PreviewBandStep(work);
}

void CMainDlg::PreviewFinishing(CScanImage* work) {
    if (m_primaryMode || !work || !work->GetBits()) return;
    const ModeKind kind = KindOf(m_generalSetting.GetColorModeSelection());
    if (kind == ModeKind::None) return;
    // Black and white stops here after the threshold; the hue, lightness and sharpness steps below
    // are for grey and colour.
    if (kind == ModeKind::Bw) {
        PreviewBandStep(work);
        return;
    }
    CImageProcessor processor;
    CHsbDlg* hsb = GetHsbDlg();
    const int hue = hsb ? hsb->GetHue(0) : 0, saturation = hsb ? hsb->GetSaturation(0) : 0;
    // The page holds brightness around a middle of 128, while AdjustHsl is given a signed shift:
    // 150 becomes 22, 100 becomes -28, and a missing page gives 0.
    const int lightness = (hsb ? hsb->GetBrightness(0) : 128) - 128;
    const bool grey = IsGrey(kind);
    // Grey is made before AdjustHsl, which is told through its last argument that the image is
    // grey. Matching applies to 8-bit grey alone, and sharpening comes last so that it works on
    // the final tones.
    if (grey) processor.GreenToGray(work);
    processor.AdjustHsl(work, hue, saturation, lightness, grey ? 1 : 0);
    if (kind == ModeKind::Grey8) MatchGrayImage(work);
    SharpenImage(work);
}

// --- The preview --------------------------------------------------------------------------------

int CMainDlg::DoPreview() {
    // Returns 0 when no preview was made, and the two button handlers then enable nothing more. A
    // flatbed read that breaks off still returns 1, because the lines received are kept and
    // finished like a full preview.
    if (!IsScannerPresent()) {
        ShowUiMessage(IDS_NOT_CONNECTED, MB_OK);
        if (m_sink) RequestClose(0);
        return 0;
    }
    if (!m_sink || !m_prescanView) return 0;
    g_ZoomFactor = 1.0f;
    SetUnitFaces();
    if (m_primaryMode) {
        GreyOut(g_btnPreviewPrimary, IDB_PREVIEW_D);
    } else {
        GreyOut(g_btnPreviewAdvanced, IDB_PREVIEW_D);
        GreyOut(g_btnScan, IDB_SCAN_D);
    }

    // Noted before the view is turned and reset below, and used afterwards to decide whether there
    // is an old preview to discard.
    const int hadPreview = HasPreview(), hadFilmPreview = HasFilmPreview();
    CRect client;
    m_prescanView->GetClientRect(&client);
    int paper = GetPaperSizeIndex();
    CScanImage* original = GetOriginalImage(paper);
    const bool filmAutoCut = IsFilmMode() && m_autoCut;
    if (!filmAutoCut) m_prescanView->UnrotateRects();
    // A quarter turn is recognised by shape: either the view or the stored original is wider than
    // it is high. An upright view of 266 by 364 does not match; one of 249 by 181 does.
    if (client.Width() > client.Height() ||
        (original && original->GetWidth() > original->GetHeight())) {
        // The quarter turn in force is undone: a new preview is always upright.
        m_prescanView->ResetOrientation();
        RotatePreviewCw();
        PlacePrescanView(1);
    }
    m_prescanView->ResetOrientation();
    // The old zoom must be read before the factor is set to 1, because RescaleJobRects needs both
    // values to convert the job frames.
    const float oldZoom = m_prescanView->GetZoomFactor();
    m_prescanView->SetZoomFactor(1.0f);
    m_prescanView->RescaleJobRects(oldZoom, 1.0f);
    m_prescanView->UpdateCurrentJob();
    m_prescanView->SetZoomIndex(0);
    m_prescanView->ScrollToPosition(CPoint(0, 0));
    CRect preview;
    GetPreviewRect(preview);
    m_prescanView->SetScrollSizes(MM_TEXT, preview.Size());
    m_prescanView->Invalidate();

    if (hadPreview || hadFilmPreview) DiscardPreview();
    const CRect none(0, 0, 0, 0);
    // The old selection is emptied for the duration of the read; FinishFlatbedPreview sets a new
    // one from the automatic crop or the whole page.
    m_prescanView->SetSelection(&none);
    m_prescanView->SetTrackerRect(0, 0, 0, 0);
    UpdateRulers();
    m_prescanView->ShowWindow(SW_SHOW);

    // Both are fetched again after the turn and the discard, so that nothing below depends on a
    // pointer taken before them.
    paper = GetPaperSizeIndex();
    original = GetOriginalImage(paper);
    const float paperWidth = static_cast<float>(m_document.GetPaperWidth(paper));
    const float paperHeight = static_cast<float>(m_document.GetPaperHeight(paper));
    if (m_grayScratch && original)
        m_grayScratch->Create(1, original->GetBitsPerChannel(), original->GetWidth(), original->GetHeight(),
                              original->GetXResolution(), original->GetYResolution());
    // The paper size in inches becomes 1200 units per inch, so 8.5 inches gives 10200. The 16-bit
    // cast holds up to about 54.6 inches. StartPreview gets both by address, and the reading loop
    // uses the values they hold after that call.
    int width = static_cast<uint16_t>(paperWidth * 1200.0f);
    int height = static_cast<uint16_t>(paperHeight * 1200.0f);

    // From here on each way out has to enable the dialog again, as the failure branches below and
    // FinishFlatbedPreview do.
    DisableForScan();
    if (!filmAutoCut) m_prescanView->ResetOrientation();
    if (IsFilmStripView()) {
        m_prescanView->SetZoomFactor(1.0f);
        m_prescanView->MoveWindow(&preview);
        m_prescanView->UpdateScrollSizes();
    }
    if (IsFilmMode()) {
        m_statusShown = 0;
        m_restoredPreview = 1;
        EnableFilmScan(FALSE);
        ShowFramePanels(SW_HIDE);
    }

    int bits = 0;
    const int started = StartPreview(&bits, &width, &height);
    if (!started) {
        EnableWindow(TRUE);
        if (CWnd* adjust = GetGeneralAdjustDlg()) {
            EnableControl(adjust, IDC_GA_CONTRAST, FALSE);
            EnableControl(adjust, IDC_GA_CONTRAST_SLIDER, FALSE);
        }
        m_prescanView->RemoveAllJobs();
        m_prescanView->SetMultiJobFlag(0);
        // After a failed start this flag decides between two endings: if it is set, the dialog
        // stays open with its Preview buttons restored, otherwise the dialog is asked to close.
        if (m_statusShown) {
            Restore(g_btnPreviewPrimary, IDB_PREVIEW_N, IDB_PREVIEW_P, IDB_PREVIEW_H, IDB_PREVIEW_D);
            Restore(g_btnPreviewAdvanced, IDB_PREVIEW_N, IDB_PREVIEW_P, IDB_PREVIEW_H, IDB_PREVIEW_D);
            return 0;
        }
        RequestClose(0);
        return 0;
    }
    // Film leaves here with its own reading and finishing; the rest of the method is for the
    // flatbed.
    if (IsFilmMode()) return FinishFilmPreview(started);
    // The loop below counts three bytes to a pixel, so any other depth is turned down. The preview
    // has already been started at this point and must be ended first.
    if (bits != 24) {
        EndPreview();
        // The window stays usable: the dialog and its Preview and Scan buttons come back.
        EnableWindow(TRUE);
        Restore(g_btnPreviewPrimary, IDB_PREVIEW_N, IDB_PREVIEW_P, IDB_PREVIEW_H, IDB_PREVIEW_D);
        Restore(g_btnPreviewAdvanced, IDB_PREVIEW_N, IDB_PREVIEW_P, IDB_PREVIEW_H, IDB_PREVIEW_D);
        Restore(g_btnScan, IDB_SCAN_N, IDB_SCAN_P, IDB_SCAN_H, IDB_SCAN_D);
        return 0;
    }

    // Flatbed reading.
    // Both images start grey, so that what a failed read leaves unscanned is grey in Preview.bmp too
    // (as after a discarded preview), not what the image held before.
    CScanImage* work = GetWorkImage(paper);
    for (CScanImage* image : {work, original})
        if (image && image->GetBits()) memset(image->GetBits(), 110, static_cast<size_t>(image->GetBlockSize()));
    // The core's line reader delivers lines of the image width.
    g_PixelsPerLine = width;
    g_ImageWidth = width;
    m_lineBytes = width * 3;
    // The line length may not exceed the buffer that ReadPreview fills. A width of 10200 asks for
    // 30600 bytes; a negative or larger result than the buffer is set to the buffer's size.
    if (m_lineBytes < 0 || m_lineBytes > kLineBufferBytes) m_lineBytes = kLineBufferBytes;
    EnableAfterPreview();
    z58ui::BandState band;
    UpdateRulers();
    m_horzRuler.ShowWindow(SW_SHOW);
    m_vertRuler.ShowWindow(SW_SHOW);
    ShowUnitButton();

    uint64_t originalAt = 0, workAt = 0;
    // The core ends the page itself; a device that never says so still ends the loop.
    const int reads = height + 64;
    bool failed = false;
    // Without a line buffer the loop never runs, and the test after it treats that like a failed
    // read. The upper bound is checked after a read, so a height of 400 allows i to reach 464,
    // which is 465 reads.
    for (int i = 0; m_lineBuffer; ++i) {
        unsigned count = 0;
        int done = 0;
        if (!ReadPreview(static_cast<unsigned>(m_lineBytes), m_lineBuffer, &count, &done)) {
            failed = true;
            break;
        }
        g_PreviewScanned = 1;
        // The reported count is limited to what was asked for, so that Append cannot read beyond
        // the line just delivered.
        if (count > static_cast<unsigned>(m_lineBytes)) count = static_cast<unsigned>(m_lineBytes);
        // The final call's line is stored too.
        Append(original, originalAt, m_lineBuffer, count);
        Append(work, workAt, m_lineBuffer, count);
        if (done || i >= reads) {
            if (m_store) m_store->SetHasPreview(1);
            PreviewEndOfRead(work);
            DrawPreview();
            m_prescanView->Invalidate(FALSE);
            break;
        }
        z58ui::AdvanceBand(band, height);
        // The original receives the raw bytes only; adjustments are made to the working image.
        // Primary mode skips the step during the read and adjusts once at the end.
        if (!m_primaryMode) PreviewBandStep(work);
        if (m_store) m_store->SetHasPreview(1);
        DrawPreviewBand();
        m_prescanView->Invalidate(FALSE);
        const CRect strip(0, band.line - band.height, preview.Width(), band.line);
        m_prescanView->InvalidateRect(&strip, TRUE);
    }
    if (failed || !m_lineBuffer) {
        if (g_StatusShown == 1) RequestClose(0);
        EnableWindow(TRUE);
        // A partial image goes through the same closing adjustment as a complete one, so the lines
        // that did arrive look as they would in a full preview.
        PreviewEndOfRead(work);
    }
    FinishFlatbedPreview();
    return 1;
}

// Returns FALSE when the library, its function or an image is unavailable, and the caller then
// selects the whole page. The library is loaded by its full path in the module's folder.
BOOL CMainDlg::AutoCropSelection() {
    const std::string path = DsModuleFolder() + "Vexmura.dll";
    HMODULE library = ::LoadLibraryA(path.c_str());
    if (!library) return FALSE;
    using CropFn = int(__cdecl*)(const unsigned char*, int, int, int, void*, int);
    auto crop = reinterpret_cast<CropFn>(reinterpret_cast<void*>(::GetProcAddress(library, "RGB_Crop")));
    if (!crop) {
        ::FreeLibrary(library);
        return FALSE;
    }
    CScanImage* small = new (std::nothrow) CScanImage;
    CScanImage* work = GetWorkImage(GetPaperSizeIndex());
    BOOL found = FALSE;
    if (small && work && small->Create(3, 8, 266, 364, 50, 50) && small->GetBits()) {
        CImageProcessor processor;
        // The crop routine works on a reduced copy of 266 by 364, the lengths of the upright
        // rulers. Its box is therefore used as the selection directly, without scaling; DoPreview
        // has set the zoom to 1 beforehand.
        processor.ScaleImage(small, work, 266, 364);
        RECT box = {0, 0, 0, 0};
        crop(small->GetBits(), 266, 364, 3, &box, 0);
        const CRect selection(box);
        m_prescanView->SetSelection(&selection);
        m_prescanView->SetTrackerRect(selection.left, selection.top, selection.right, selection.bottom);
        found = TRUE;
    }
    delete small;
    ::FreeLibrary(library);
    return found;
}

void CMainDlg::FinishFlatbedPreview() {
    EnableWindow(TRUE);
    CScanImage* work = GetWorkImage(GetPaperSizeIndex());
    PreviewFinishing(work);
    DrawPreview();
    // The setting is read again here, so a change on the settings page takes effect with this
    // preview. The crop is attempted only when it is on.
    m_autoCut = m_generalSetting.GetAutoCut();

    if (!m_autoCut || !AutoCropSelection()) {
        CRect preview;
        GetPreviewRect(preview);
        const CRect whole(0, 0, preview.Width(), preview.Height());
        m_prescanView->SetSelection(&whole);
        m_prescanView->SetTrackerRect(whole.left, whole.top, whole.right, whole.bottom);
    }
    CRect info;
    InvalidateRect(&GetInfoRect(info), FALSE);
    // Must follow the choice of selection above, since that selection becomes the first job when
    // the list is empty.
    if (m_prescanView->IsMultiJobMode() && m_prescanView->GetJobCount() == 0) m_prescanView->AddSelectionAsJob();

    // Preview.bmp: the unadjusted preview, written anew.
    if (::GetFileAttributesA(m_previewPath.c_str()) != INVALID_FILE_ATTRIBUTES) ::DeleteFileA(m_previewPath.c_str());
    if (CScanImage* original = GetOriginalImage(GetPaperSizeIndex())) {
        if (FILE* file = fopen(m_previewPath.c_str(), "wb")) {
            CStdioImageStream stream(file);
            CImageFile codec;
            const bool failed = codec.WriteBmp(original, &stream) != 0;
            // Buffered data may be written only on closing, so a failed fclose counts as a failed
            // write. Either failure removes the file, so that no half-written picture is left
            // behind.
            if (fclose(file) != 0 || failed) ::DeleteFileA(m_previewPath.c_str());
        }
    }

    m_prescanView->Invalidate(TRUE);
    SendMessage(WM_PAINT);
    EndPreview();
    EnableAfterPreview();
    if (m_prescanView->IsMultiJobMode() && m_prescanView->GetJobCount() > 0) m_prescanView->RebuildJobList();
}

// --- Drawing the preview ------------------------------------------------------------------------

void CMainDlg::DrawPreviewBand() {
    // Automatically cut film is drawn by the selected frame's panel, so the shared surface is not
    // touched and the preview view is disabled.
    if (IsFilmMode() && m_autoCut) {
        if (m_selectedFrame >= 0 && m_selectedFrame < kFramePanels) {
            if (m_prescanView) m_prescanView->EnableWindow(FALSE);
            m_framePanels[m_selectedFrame].RedrawView();
        }
        return;
    }
    COffscreenBitmap* surface = GetPreviewSurface();
    CDC* target = nullptr;
    CScanImage* work = GetWorkImage(GetPaperSizeIndex());
    if (!surface || !surface->GetMemDC(&target) || !work || !work->GetBits() || !m_prescanView) return;
    CRect preview;
    GetPreviewRect(preview);
    int W = preview.Width(), H = preview.Height();
    const float zoom = m_prescanView->GetZoomFactor();
    // Above zoom 1 the view carries scroll bars, so their thickness is taken off both sides. With
    // bars of 17 pixels, 266 by 364 leaves 249 by 347 to draw.
    if (zoom > 1.0f) {
        W -= ::GetSystemMetrics(SM_CXVSCROLL);
        H -= ::GetSystemMetrics(SM_CXVSCROLL);
    }
    if (W <= 0 || H <= 0) return;
    const CPoint scroll = m_prescanView->GetScrollPosition();
    // The helper turns the scroll position, the visible size and the zoom into a part of the
    // working image, which Draw then fits to the visible area of the surface.
    const z58ui::Box s = z58ui::PreviewSourceRect(work->GetWidth(), work->GetHeight(), scroll.x, scroll.y, W, H, zoom);
    const RECT src = {s.left, s.top, s.right, s.bottom};
    const RECT dst = {0, 0, W, H};
    work->Draw(target->GetSafeHdc(), &dst, &src, SRCCOPY);
}

void CMainDlg::DrawPreview() {
    DrawPreviewBand();
    if (IsFilmMode() && m_autoCut) return;
    // Hidden rulers are also disabled here; PlaceRulers enables them again when they are next
    // wanted. With automatically cut film the method has already returned and the rulers stay as
    // they are.
    if (m_rulersShown) {
        PlaceRulers(1);
    } else {
        for (CWnd* ruler : {static_cast<CWnd*>(&m_horzRuler), static_cast<CWnd*>(&m_vertRuler)}) {
            if (!ruler->GetSafeHwnd()) continue;
            ruler->EnableWindow(FALSE);
            ruler->ShowWindow(SW_HIDE);
        }
    }
    if (m_prescanView) m_prescanView->Invalidate(TRUE);
}
