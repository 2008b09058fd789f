/*
 * Shows one film frame and lets the user drag a selection rectangle over it. The view owns clones
 * of three images: levels turn the raw one into the original, and the settings turn that into the
 * working image, which Render stretches onto an offscreen surface for OnPaint to copy. The
 * selection is kept as fractions of the frame, from which the pixel rectangles are derived. A drag
 * runs from button-down through mouse moves to button-up, which stores new fractions and redoes
 * levels and picture. A changed image shows only after Render has run.
 */
#include "FilmView.h"

#include <new>

#include "FilmPanelDlg.h"
#include "FrameCursors.h"
#include "FrameSettings.h"
#include "FrameTracking.h"
#include "GeneralSettingDlg.h"
#include "ImageFile.h"
#include "ImageProcessor.h"
#include "ImageStream.h"
#include "MainDlg.h"
#include "ModulePath.h"
#include "OffscreenBitmap.h"
#include "ResourceIds.h"
#include "ScanImage.h"
#include "ToolbarButtons.h"

unsigned char g_FilmViewDragMode = z58ui::kHitNone;

IMPLEMENT_DYNCREATE(CFilmView, CView)

BEGIN_MESSAGE_MAP(CFilmView, CView)
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

namespace {

z58ui::Box ToBox(const CRect& r) { return {r.left, r.top, r.right, r.bottom}; }
CRect ToRect(const z58ui::Box& b) { return CRect(b.left, b.top, b.right, b.bottom); }

// A 16-bit colour image of some size, as the film frames are.
bool UsableFrame(const CScanImage* image) {
    // The bit depth is not tested here; LoadFrameImages checks for 16 bits per channel itself.
    return image && image->GetBits() && image->GetWidth() > 0 && image->GetHeight() > 0 && image->GetChannels() == 3;
}

}  // namespace

CFilmView::CFilmView() : m_dragRect(new CRect(0, 0, 10, 10)), m_surface(new COffscreenBitmap) {}

CFilmView::~CFilmView() {
    delete m_work;
    delete m_original;
    delete m_raw;
    delete m_dragRect;
    delete m_surface;
}

// Null before the window exists, or when the parent is not a film panel in MFC's permanent handle
// map, so callers test the result.
CFilmPanelDlg* CFilmView::Panel() const {
    return m_hWnd ? dynamic_cast<CFilmPanelDlg*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))) : nullptr;
}

CMainDlg* CFilmView::Main() const { return CMainDlg::Current(); }

// Deletes the old image before cloning the new one, so image must not be the object the slot
// already holds. A null image empties the slot.
void CFilmView::Replace(CScanImage*& slot, const CScanImage* image) {
    delete slot;
    slot = image ? image->Clone() : nullptr;
}

void CFilmView::SetRawImage(const CScanImage* image) { Replace(m_raw, image); }

void CFilmView::SetWorkImage(const CScanImage* image) {
    Replace(m_work, image);
    Render();
    if (m_hWnd) Invalidate(FALSE);
}

void CFilmView::SetFrameImage(const CScanImage* image) {
    Replace(m_original, image);
    Replace(m_work, image);
    if (CFilmPanelDlg* panel = Panel()) panel->ApplySettings();
    ApplyFrameSettings();
    // Cleared before the rectangles are recalculated, so that the selection and drag rectangles
    // collapse to an empty one at the origin.
    m_fractions = {0, 0, 0, 0};
    RecalcSelectionRect();
    Render();
    if (m_hWnd) Invalidate(FALSE);
}

void CFilmView::SetSelection(float left, float top, float right, float bottom) {
    // FrameSelection takes its values as left, right, top, bottom, so the arguments change places
    // here.
    m_fractions = {left, right, top, bottom};
}

void CFilmView::GetSelection(float* left, float* top, float* right, float* bottom) const {
    if (left) *left = static_cast<float>(m_fractions.left);
    if (top) *top = static_cast<float>(m_fractions.top);
    if (right) *right = static_cast<float>(m_fractions.right);
    if (bottom) *bottom = static_cast<float>(m_fractions.bottom);
}

void CFilmView::GetScanSelection(float* left, float* right, float* top, float* bottom) const {
    const z58ui::FrameSelection s = m_fractions.None() ? z58ui::FrameSelection{} : m_fractions;
    if (left) *left = static_cast<float>(s.left);
    if (right) *right = static_cast<float>(s.right);
    if (top) *top = static_cast<float>(s.top);
    if (bottom) *bottom = static_cast<float>(s.bottom);
}

void CFilmView::SetViewRect(const RECT* r) {
    if (!r) return;
    const int w = r->right - r->left, h = r->bottom - r->top;
    // Only r's size counts, not its position. The products are cut to whole pixels: a left
    // fraction of 0.33 in a view 250 wide gives 82.
    m_selectionRect.SetRect(static_cast<int>(w * m_fractions.left), static_cast<int>(h * m_fractions.top),
                            static_cast<int>(w * m_fractions.right), static_cast<int>(h * m_fractions.bottom));
    *m_dragRect = m_selectionRect;
}

void CFilmView::RecalcSelectionRect() {
    if (!m_hWnd) return;
    CRect c;
    GetClientRect(&c);
    SetViewRect(&c);
}

void CFilmView::Render() {
    if (!m_hWnd || !m_surface) return;
    CRect c;
    GetClientRect(&c);
    if (c.Width() <= 0 || c.Height() <= 0) return;
    if (!m_surface->Create(c.Size())) return;
    CDC* dc = nullptr;
    if (!m_surface->GetMemDC(&dc) || !dc) return;
    // Black goes in first, so a view without a usable working image turns black instead of keeping
    // the previous picture.
    dc->FillSolidRect(&c, RGB(0, 0, 0));
    if (!UsableFrame(m_work)) return;
    ::SetStretchBltMode(dc->GetSafeHdc(), COLORONCOLOR);
    const RECT src = {0, 0, m_work->GetWidth(), m_work->GetHeight()};
    const RECT dst = {0, 0, c.Width(), c.Height()};
    m_work->Draw(dc->GetSafeHdc(), &dst, &src, SRCCOPY);
}

void CFilmView::OnPaint() {
    CPaintDC paint(this);
    CRect c;
    GetClientRect(&c);
    CDC* mem = nullptr;
    if (m_surface && m_surface->GetMemDC(&mem) && mem)
        ::BitBlt(paint.GetSafeHdc(), 0, 0, c.Width(), c.Height(), mem->GetSafeHdc(), 0, 0, SRCCOPY);
    else
        paint.FillSolidRect(&c, RGB(0, 0, 0));
    // The outline is drawn on the window and not into the surface, so it can move without a new
    // Render. During a drag it uses the same reversible pen mode as OutlineXor, which can then
    // erase it; otherwise it is a plain dotted line with opaque gaps.
    HDC dc = paint.GetSafeHdc();
    HPEN pen = ::CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::SetROP2(dc, m_dragging ? R2_NOTXORPEN : R2_COPYPEN);
    ::SetBkMode(dc, m_dragging ? TRANSPARENT : OPAQUE);
    ::Rectangle(dc, m_selectionRect.left, m_selectionRect.top, m_selectionRect.right, m_selectionRect.bottom);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
}

// In this pen mode, drawing the same rectangle twice restores the pixels. One call shows an
// outline and the next one with equal coordinates removes it.
void CFilmView::OutlineXor(const CRect& r) {
    CClientDC client(this);
    HDC dc = client.GetSafeHdc();
    HPEN pen = ::CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::SetROP2(dc, R2_NOTXORPEN);
    ::SetBkMode(dc, TRANSPARENT);
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
}

void CFilmView::OnLButtonDown(UINT, CPoint point) {
    CFilmPanelDlg* panel = Panel();
    if (panel) panel->ClearDoubleClick();
    m_dragging = 1;
    // Painted at once, with the dragging flag already set, so that the outline on screen is a
    // reversible one before the first mouse move erases it.
    Invalidate(FALSE);
    UpdateWindow();
    *m_dragRect = m_selectionRect;
    g_FilmViewDragMode = static_cast<unsigned char>(z58ui::HitTest(ToBox(*m_dragRect), {point.x, point.y}));
    m_lastPoint = m_anchor = m_downPoint = point;
    if (panel) panel->SelectFrame();
    SetCapture();
}

void CFilmView::OnMouseMove(UINT, CPoint point) {
    const int dx = point.x - m_lastPoint.x, dy = point.y - m_lastPoint.y;
    CRect c;
    GetClientRect(&c);
    CRect track = *m_dragRect;
    // The drag mode is shared between views, so the capture test keeps this view from dragging
    // with a mode that another one set.
    const bool dragging = g_FilmViewDragMode < z58ui::kHitNone && GetCapture() == this;
    if (dragging) {
        // The first OutlineXor erases the outline drawn last, the second one below draws the new
        // one. That works only while m_dragRect holds exactly the clamped rectangle that is on
        // screen.
        track = ToRect(z58ui::ClampBox(ToBox(track), ToBox(c)));
        OutlineXor(track);
        z58ui::Box work = ToBox(track);
        int code = g_FilmViewDragMode;
        z58ui::TrackMove(work, code, dx, dy, {point.x, point.y}, {m_anchor.x, m_anchor.y}, ToBox(c));
        // TrackMove swaps the handle when an edge is dragged past its opposite; storing the code
        // lets the next move go on with the new handle.
        g_FilmViewDragMode = static_cast<unsigned char>(code);
        track = ToRect(work);
    }
    z58ui::FrameCursor kind = z58ui::HoverCursor(ToBox(*m_dragRect), {point.x, point.y});
    if (dragging && g_FilmViewDragMode == z58ui::kHitNewFrame) {
        z58ui::FrameCursor current = z58ui::FrameCursor::Cross;
        // Loading a system cursor again yields the same shared handle, so comparing handles tells
        // which diagonal is showing. NewFrameCursor keeps that one when the pointer moved along
        // one axis only.
        for (z58ui::FrameCursor k : {z58ui::FrameCursor::SizeNwse, z58ui::FrameCursor::SizeNesw})
            if (m_cursor == ::LoadCursorA(nullptr, z58ui::FrameCursorName(k))) current = k;
        kind = z58ui::NewFrameCursor(dx, dy, current);
    }
    m_cursor = ::LoadCursorA(nullptr, z58ui::FrameCursorName(kind));
    ::SetCursor(m_cursor);
    if (dragging) {
        track = ToRect(z58ui::ClampBox(ToBox(track), ToBox(c)));
        OutlineXor(track);
    }
    *m_dragRect = track;
    m_lastPoint = point;
}

void CFilmView::OnLButtonUp(UINT, CPoint point) {
    if (GetCapture() != this) return;  // the button-up that ends a double click
    CFilmPanelDlg* panel = Panel();
    // Press and release at the same point is a click, which leaves the selection and the levels as
    // they are.
    if (point == m_downPoint) {
        g_FilmViewDragMode = z58ui::kHitNone;
        m_downPoint = CPoint(0, 0);
        ::ClipCursor(nullptr);
        ReleaseCapture();
        return;
    }
    if (!panel || panel->HadDoubleClick() || !panel->IsSelected()) {
        ReleaseCapture();
        return;
    }
    m_dragging = 0;
    CRect r = *m_dragRect;
    // A new frame dragged up or to the left has its edges swapped, and the fractions need them in
    // order.
    r.NormalizeRect();
    m_selectionRect = r;
    CRect c;
    GetClientRect(&c);
    // A left edge at 75 in a client 300 wide becomes 0.25. The fractions must be stored before
    // RedoAutoLevels, which reads them for its region. An empty client would mean dividing by
    // zero, so the old fractions stay.
    if (c.Width() > 0 && c.Height() > 0)
        m_fractions = {static_cast<double>(r.left) / c.Width(), static_cast<double>(r.right) / c.Width(),
                       static_cast<double>(r.top) / c.Height(), static_cast<double>(r.bottom) / c.Height()};
    if (CMainDlg* main = Main()) {
        main->UpdateSizeInfo();
        CRect info;
        main->InvalidateRect(&main->GetInfoRect(info), FALSE);
    }
    HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    RedoAutoLevels();
    Render();
    ::SetCursor(previous);
    g_FilmViewDragMode = z58ui::kHitNone;
    Invalidate(FALSE);
    ::ClipCursor(nullptr);
    ReleaseCapture();
    m_downPoint = CPoint(0, 0);
}

// Windows sends this in place of the second button-down, so OnLButtonDown does not run for it and
// takes no capture.
void CFilmView::OnLButtonDblClk(UINT flags, CPoint point) {
    if (CFilmPanelDlg* panel = Panel()) panel->OnDoubleClick();
}

// The gains keep the caller's values when there is no panel or main window. The working image ends
// as a plain copy of the original, so callers go on to ApplyFrameSettings.
void CFilmView::LevelFromRaw(float gains[3]) {
    Replace(m_original, m_raw);
    if (!m_original) return;
    const int w = m_original->GetWidth(), h = m_original->GetHeight();
    RECT region = {0, 0, w, h};
    // The region is in image pixels, not view pixels: a left fraction of 0.25 in an image 4000
    // wide starts at column 1000. Without a selection the whole frame is measured.
    if (!m_fractions.None())
        region = {static_cast<LONG>(m_fractions.left * w), static_cast<LONG>(m_fractions.top * h),
                  static_cast<LONG>(m_fractions.right * w), static_cast<LONG>(m_fractions.bottom * h)};
    CFilmPanelDlg* panel = Panel();
    CMainDlg* main = Main();
    if (panel && main) panel->AutoLevel(m_original, region, gains, main->IsNegativeFilm());
    Replace(m_work, m_original);
}

void CFilmView::RedoAutoLevels() {
    // Tested before anything is replaced, so without a usable raw image the present original and
    // working images survive.
    if (!UsableFrame(m_raw)) return;
    float gains[3] = {1.0f, 1.0f, 1.0f};
    LevelFromRaw(gains);
    if (CFilmPanelDlg* panel = Panel()) panel->SetAutoLevelValues(gains);
    ApplyFrameSettings();
}

void CFilmView::ApplyFrameSettings() {
    CMainDlg* main = Main();
    if (!main || !m_original || !m_work) return;
    CFrameSettings settings;
    // Simple mode adjusts the working image in place and does not read the original. The other
    // path starts again from the original's samples, so repeated calls do not add up.
    if (main->IsSimpleMode()) settings.ApplyToImagePrimary(m_work);
    else settings.ApplyToImage(m_original, m_work);
}

// The three images turn together because the same fractions are applied to each. The selection is
// turned separately by FlipSelection, and the new picture needs a Render; both are left to the
// caller.
void CFilmView::FlipImages() {
    CImageProcessor processor;
    for (CScanImage* image : {m_work, m_original, m_raw})
        if (UsableFrame(image)) processor.Flip(image, 1);
}

void CFilmView::RotateImages(float angle) {
    CImageProcessor processor;
    for (CScanImage* image : {m_work, m_original, m_raw})
        if (UsableFrame(image)) processor.Rotate(image, angle);
}

void CFilmView::FlipSelection() {
    // With no selection the whole frame counts, and there is nothing to turn.
    if (m_fractions.None()) return;
    m_fractions = z58ui::FlipSelection(m_fractions);
    RecalcSelectionRect();
}

void CFilmView::RotateSelectionCw() {
    if (m_fractions.None()) return;
    m_fractions = z58ui::RotateSelectionCw(m_fractions);
    RecalcSelectionRect();
}

void CFilmView::RotateSelectionCcw() {
    if (m_fractions.None()) return;
    m_fractions = z58ui::RotateSelectionCcw(m_fractions);
    RecalcSelectionRect();
}

std::string CFilmView::FrameImagePath(int n) { return DsModuleFolder() + "FilmImage" + std::to_string(n) + ".tif"; }

void CFilmView::SaveFrameImage(int n) {
    // The old file goes first, so that an unusable raw image or a failed open does not leave an
    // earlier frame for LoadFrameImages to pick up.
    const std::string path = FrameImagePath(n);
    ::DeleteFileA(path.c_str());
    if (!UsableFrame(m_raw)) return;
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite)) return;
    CHandleImageStream stream(file.m_hFile);
    CImageFile().WriteTiff(m_raw, &stream);
    file.Close();
}

BOOL CFilmView::LoadFrameImages(int n) {
    const std::string path = FrameImagePath(n);
    bool read = false;
    CScanImage image;
    CFile file;
    if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
        file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone)) {
        CHandleImageStream stream(file.m_hFile);
        // A file that does not read as a 48-bit frame (damaged, cut short) counts as none.
        read = CImageFile().ReadTiff(&stream, &image) == 0 && UsableFrame(&image) && image.GetBitsPerChannel() == 16;
        stream.Unmap();
        file.Close();
    }
    // Leaves before any image is replaced, so the view keeps what it had and only the select tool
    // is switched off.
    if (!read) {
        g_btnSelectTool.EnableWindow(FALSE);
        g_btnSelectTool.SetBitmaps(IDB_SELECT_TOOL_D, IDB_SELECT_TOOL_D, IDB_SELECT_TOOL_D, IDB_SELECT_TOOL_D);
        return FALSE;
    }
    Replace(m_raw, &image);
    g_btnSelectTool.EnableWindow(TRUE);
    g_btnSelectTool.SetBitmaps(IDB_SELECT_TOOL_N, IDB_SELECT_TOOL_P, IDB_SELECT_TOOL_H, IDB_SELECT_TOOL_D);
    float gains[3] = {1.0f, 1.0f, 1.0f};
    LevelFromRaw(gains);
    RecalcSelectionRect();
    // The levelled frame is rendered first without settings. Once the panel has applied its
    // settings, the second Render below puts the adjusted picture on the surface.
    Render();
    Invalidate(FALSE);
    if (CFilmPanelDlg* panel = Panel()) {
        panel->SetAutoLevelValues(gains);
        panel->ApplySettings();
    }
    ApplyFrameSettings();
    Render();
    return TRUE;
}
