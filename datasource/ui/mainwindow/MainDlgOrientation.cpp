// Turning and mirroring the preview, and placing the preview view and its rulers for the view's
// orientation; the film frame panels turn the selected frame.
#include "CoreGlobals.h"
#include "ImageProcessor.h"
#include "MainDlg.h"
#include "PrescanView.h"
#include "PreviewImageWnd.h"
#include "ScanImage.h"
#include "ToolbarButtons.h"

namespace {
// The preview images a turn or a mirror acts on: slot 1 in the film-strip view (the film images
// there), else the three paper sizes' originals and working images.
template <typename Action>
void ForPreviewImages(CMainDlg& dialog, bool withFilm, Action action) {
    // The pointers are passed on unchecked, so each action must test for a null image and for
    // missing samples itself.
    if (dialog.IsFilmStripView()) {
        action(dialog.GetOriginalImage(1));
        action(dialog.GetWorkImage(1));
        return;
    }
    CPreviewImageWnd* store = dialog.GetPreviewImageWnd();
    if (!store) return;
    for (int paper = 0; paper < CPreviewImageWnd::kPaperSizes; ++paper) {
        action(store->GetOriginalImage(paper));
        action(store->GetWorkImage(paper));
    }
    // The turns pass true and so carry the film working image and the frame image along; the
    // mirror passes false and leaves these two as they are.
    if (withFilm) {
        action(dialog.GetFilmWorkImage());
        action(dialog.GetFrameImage());
    }
}
}  // namespace

CRect& CMainDlg::GetPageRect(CRect& out) {
    // The film strip page has a fixed size of 90 by 360 units. The multi-job builder pairs it with
    // 1.5 by 6 inches, which makes 60 units to the inch both ways.
    if (IsFilmStripView()) out.SetRect(0, 0, 90, 360);
    else GetLayoutRect(out);
    return out;
}

void CMainDlg::RotatePreviewCw() {
    CImageProcessor processor;
    ForPreviewImages(*this, true, [&](CScanImage* image) {
        if (image && image->GetBits()) processor.Rotate(image, 90.0f);
    });
}

void CMainDlg::RotatePreviewCcw() {
    CImageProcessor processor;
    ForPreviewImages(*this, true, [&](CScanImage* image) {
        if (!image || !image->GetBits()) return;
        // Two turns make the counter-clockwise one: 90 + 180 = 270 degrees clockwise, which is a
        // quarter turn back.
        processor.Rotate(image, 90.0f);
        processor.Rotate(image, 180.0f);
    });
}

void CMainDlg::FlipPreview() {
    CImageProcessor processor;
    ForPreviewImages(*this, false, [&](CScanImage* image) {
        if (image && image->GetBits()) processor.Flip(image, 1);
    });
}

void CMainDlg::ResetPreviewOrientation() {
    if (!m_prescanView) return;
    // Read before ResetOrientation is called, since the choice to turn the images depends on the
    // rotation still in force.
    const int rotation = m_prescanView->GetRotation();
    if (rotation == 1 || rotation == 3) RotatePreviewCcw();
    m_prescanView->ResetOrientation();
    PlacePrescanView(0);
}

void CMainDlg::PlacePrescanView(int repaint) {
    if (!m_prescanView) return;
    CRect target;
    if (IsFilmStripView()) target = GetFilmViewRect(m_prescanView->GetZoomFactor());
    else GetPreviewRect(target);
    InvalidateRect(&m_previewArea, TRUE);
    m_prescanView->OnLayoutChanged();
    m_prescanView->MoveWindow(&target, repaint);
    // A moved window keeps its old pixels where it still covers them: the whole view is drawn anew.
    if (repaint) m_prescanView->Invalidate(FALSE);
    // The scroll range, the scroll position and the pixel rectangles are renewed after the move,
    // so that they are worked out for the window's new size.
    m_prescanView->UpdateScrollSizes();
    m_prescanView->ScrollToPosition(CPoint(0, 0));
    m_prescanView->RecalcPixelRects();
    PlaceRulers();
    InvalidateRect(&m_previewArea, FALSE);
}

// The argument is ignored. Rotations 0 and 2 share the upright layout, with rulers 266 wide (295 -
// 29) and 364 high (469 - 105); the other rotations get 249 and 181. The unit button sits in the
// corner where the two rulers meet.
void CMainDlg::PlaceRulers(int) {
    if (g_NoUiMode) return;
    const int rotation = GetRotation();
    const bool upright = rotation == 0 || rotation == 2;
    const CRect horz = upright ? CRect(29, 93, 295, 105) : CRect(40, 185, 289, 197);
    const CRect vert = upright ? CRect(16, 105, 28, 469) : CRect(28, 197, 40, 378);
    const CPoint unit = upright ? CPoint(17, 94) : CPoint(28, 185);
    const bool preview = HasPreview() || HasFilmPreview();
    for (std::pair<CWnd*, CRect> ruler : {std::make_pair(static_cast<CWnd*>(&m_horzRuler), horz),
                                          std::make_pair(static_cast<CWnd*>(&m_vertRuler), vert)}) {
        if (!ruler.first->GetSafeHwnd()) continue;
        ruler.first->MoveWindow(&ruler.second);
        ruler.first->EnableWindow(TRUE);
        // Without a preview the rulers are still moved and enabled, but not shown here, so they
        // are already in place when a preview arrives.
        if (preview) ruler.first->ShowWindow(SW_SHOW);
    }
    if (g_btnUnit.GetSafeHwnd()) g_btnUnit.MoveWindow(unit.x, unit.y, 12, 12);
    UpdateRulers();
    if (preview) ShowUnitButton();
}

void CMainDlg::OnFlip() {
    // With automatically cut film the command belongs to the selected frame alone; with no valid
    // frame selected it does nothing, and the full preview images stay untouched.
    if (IsFilmMode() && m_autoCut) {
        if (m_selectedFrame >= 0 && m_selectedFrame < kFramePanels) FlipSelectedFrame();
        return;
    }
    if (!HasPreview() && !HasFilmPreview()) return;
    FlipPreview();
    if (!m_prescanView) return;
    m_prescanView->Flip();
    m_prescanView->Invalidate(FALSE);
    CRect info;
    InvalidateRect(&GetInfoRect(info), FALSE);
}

void CMainDlg::RotatePreview(int direction) {
    if (IsFilmMode() && m_autoCut) {
        if (m_selectedFrame < 0 || m_selectedFrame >= kFramePanels) return;
        if (direction == 1) RotateSelectedFrameCw();
        else RotateSelectedFrameCcw();
        return;
    }
    if ((!HasPreview() && !HasFilmPreview()) || !m_prescanView) return;
    if (direction == 1) RotatePreviewCw();
    else RotatePreviewCcw();
    // The images turn first, then the view's own state, and the placement comes last so that the
    // view and the rulers are laid out for the new orientation.
    m_prescanView->Rotate(direction);
    PlacePrescanView(1);
}

void CMainDlg::OnRotateCw() { RotatePreview(1); }

void CMainDlg::OnRotateCcw() { RotatePreview(0); }
