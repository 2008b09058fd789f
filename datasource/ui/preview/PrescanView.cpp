/*
 * Shows the preview image with the selection or job frames on it and keeps the frames in place
 * through zooming, scrolling, turning and mirroring. A frame has a relative form, which does not
 * depend on the zoom, and a pixel form derived from it with ReferenceSize. A zoom change sets the
 * factor, then the canvas size, then the pixel forms, and then redraws; this order matters because
 * each step reads the result of the one before. OnDraw composes image and frames on the surface
 * m_drawing and copies it to the window in one go, so Initialize has to have made that surface.
 */
#include "PrescanView.h"

#include <new>

#include "../ResourceIds.h"
#include "CoreGlobals.h"
#include "JobAdjustments.h"
#include "MainDlg.h"
#include "OffscreenBitmap.h"
#include "ScanImage.h"
#include "SkinnedWindow.h"
#include "ToolbarButtons.h"

IMPLEMENT_DYNCREATE(CPrescanView, CScrollView)

float g_ZoomFactor = 1.0f;
// The size in pixels of the whole zoomed preview. ReferenceSize reads it at factors above 1, so
// pixel frames computed before a change of it no longer fit.
SIZE g_CanvasSize = {266, 364};
int g_MultiJobFlag = 0;

namespace {
CMainDlg* Main() { return CMainDlg::Current(); }

z58ui::Box ToBox(const CRect& r) { return {r.left, r.top, r.right, r.bottom}; }
CRect ToRect(const z58ui::Box& b) { return CRect(b.left, b.top, b.right, b.bottom); }
}  // namespace

BEGIN_MESSAGE_MAP(CPrescanView, CScrollView)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CPrescanView::CPrescanView() = default;

CPrescanView::~CPrescanView() { ReleaseResources(); }

BOOL CPrescanView::PreCreateWindow(CREATESTRUCTA& cs) {
    // Has to come before the base call, which fills in a class of its own when none is named.
    // CS_DBLCLKS makes Windows send double-click messages, and the class has no background brush.
    if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
    return CScrollView::PreCreateWindow(cs);
}

// --- Life cycle -----------------------------------------------------------------------------------

BOOL CPrescanView::FillEmptyPreview(COffscreenBitmap*& surface) {
    // The pointer is passed by reference, so a surface made here stays with the caller's member
    // and is reused next time. Lack of memory gives null, not an exception, and ends in FALSE.
    if (!surface) surface = new (std::nothrow) COffscreenBitmap;
    CDC* memory = nullptr;
    if (!surface || !LoadSurface(*surface, IDB_EMPTY_PREVIEW) || !surface->GetMemDC(&memory)) return FALSE;
    memory->SetStretchBltMode(COLORONCOLOR);
    return TRUE;
}

void CPrescanView::Initialize() {
    m_rotation = m_horzMirror = m_vertMirror = 0;
    m_tracking = 0;
    m_scrollOffset = CPoint(0, 0);
    m_multiJob = 0;
    m_currentJob = m_previousJob = -1;
    m_zoomLevel = 0;
    m_zoomFactor = 1.0f;
    // Deleting first lets Initialize run again without a leak. An allocation can still yield null,
    // which is why users of these pointers test them.
    for (CRect** r : {&m_trackerRect, &m_dragRect, &m_editRect}) {
        delete *r;
        *r = new (std::nothrow) CRect(0, 0, 0, 0);
    }
    if (CMainDlg* main = Main()) {
        main->GetScanDocument()->InitLayoutRects();
        main->GetScanDocument()->InitPaperSizes();
    }
    FillEmptyPreview(m_drawing);
    FillEmptyPreview(m_background);
    CMainDlg* main = Main();
    g_CanvasSize = main && main->IsFilmMode() ? SIZE{90, 360} : SIZE{266, 364};
}

// The pointers are set to null after deletion, so a second call, such as the destructor's, does no
// harm.
void CPrescanView::ReleaseResources() {
    delete m_drawing;
    m_drawing = nullptr;
    for (CRect** r : {&m_trackerRect, &m_dragRect, &m_editRect}) {
        delete *r;
        *r = nullptr;
    }
    delete m_background;
    m_background = nullptr;
}

BOOL CPrescanView::ResetBackground() {
    FillEmptyPreview(m_drawing);
    return TRUE;
}

void CPrescanView::DrawEmptyBackground() { FillEmptyPreview(m_background); }

CRect& CPrescanView::UpdatePreviewRect(CRect& out) {
    if (CMainDlg* main = Main()) {
        main->GetScanDocument()->InitLayoutRects();
        main->GetPreviewRect(m_previewRect);
    }
    // Without a main dialog this is the last rectangle known.
    out = m_previewRect;
    return out;
}

// --- Zoom and scrolling ---------------------------------------------------------------------------

z58ui::Size CPrescanView::ReferenceSize() const {
    // Above factor 1 the frames are measured on the scrollable canvas, otherwise on the visible
    // preview rectangle. Conversions in both directions must use this same size, or a frame would
    // shift on its way to relative form and back.
    if (m_zoomFactor > 1.0f) return {g_CanvasSize.cx, g_CanvasSize.cy};
    return PreviewSize();
}

void CPrescanView::SetZoomLevel(int level) {
    const float oldFactor = z58ui::ZoomStep(m_zoomLevel);
    const int n = z58ui::ZoomLevelFor(level);
    // A level that ZoomLevelFor rejects leaves zoom, buttons and frames as they were.
    if (n < 0) return;
    m_zoomLevel = n;
    m_zoomFactor = z58ui::ZoomStep(n);
    g_ZoomFactor = m_zoomFactor;

    if (n >= 1) {
        g_btnDragTool.EnableWindow(TRUE);
        g_btnDragTool.SetBitmaps(IDB_DRAG_TOOL_N, IDB_DRAG_TOOL_P, IDB_DRAG_TOOL_H, IDB_DRAG_TOOL_D);
    } else {
        g_btnDragTool.EnableWindow(FALSE);
        g_btnDragTool.SetBitmaps(IDB_DRAG_TOOL_D, IDB_DRAG_TOOL_D, IDB_DRAG_TOOL_D, IDB_DRAG_TOOL_D);
    }
    if (g_btnDragTool.GetSafeHwnd()) g_btnDragTool.Invalidate(FALSE);

    CMainDlg* main = Main();
    if (main) {
        // (The film view's own rectangle comes with the film handling.)
        CRect preview;
        main->GetPreviewRect(preview);
        MoveWindow(&preview, TRUE);
    }
    // Belongs between the move and the frame conversion: it measures the window in its new place
    // and sets g_CanvasSize, which ReferenceSize reads next.
    UpdateScrollSizes();

    const z58ui::Size ref = ReferenceSize();
    // Derived afresh from the relative form, not scaled from the old pixels, so rounding errors do
    // not build up over repeated zooming.
    const CRect selection = ToRect(z58ui::RelativeToPixels(m_selectionRelative, ref.cx, ref.cy));
    SetTrackerRect(selection.left, selection.top, selection.right, selection.bottom);
    if (IsMultiJobMode()) RescaleJobRects(oldFactor, m_zoomFactor);
    m_selectionTracker.m_rect = selection;

    // New scroll sizes can move the scroll position. OnDraw shifts the frames by m_scrollOffset
    // but takes the image part from the real position, so the two must agree before drawing.
    m_scrollOffset = GetScrollPosition();
    CClientDC dc(this);
    OnDraw(&dc);
    if (main) main->UpdateRulers();
}

void CPrescanView::UpdateScrollSizes() {
    CMainDlg* main = Main();
    const bool film = main && main->IsFilmMode();
    // Film with auto cut keeps its scroll sizes and g_CanvasSize unchanged.
    if (film && main->IsAutoCut()) return;
    CRect window;
    GetWindowRect(&window);
    const int ww = window.Width(), wh = window.Height(), bar = ::GetSystemMetrics(SM_CXVSCROLL);
    if (!film) {
        const z58ui::Size canvas = z58ui::CanvasSize(ww, wh, bar, m_zoomFactor);
        g_CanvasSize = {canvas.cx, canvas.cy};
        SetScrollSizes(MM_TEXT, g_CanvasSize);
        return;
    }
    const float zx = GetFilmZoomX(), zy = GetFilmZoomY();
    int height = static_cast<int>(wh * zy), width = static_cast<int>(ww * zx);
    // Enlarged along one axis only, the view gets one scroll bar, which takes its breadth from the
    // other axis. With a 90 x 360 window, a 17-pixel bar and factors 1 and 2, the canvas is (90 -
    // 17) x 1 = 73 wide and 360 x 2 = 720 high; the total width of 0 keeps the horizontal bar
    // away.
    if (zx == 1.0f) {
        SetScrollSizes(MM_TEXT, CSize(0, height));
        width = static_cast<int>((ww - bar) * zx);
    } else if (zy == 1.0f) {
        SetScrollSizes(MM_TEXT, CSize(width, 0));
        height = static_cast<int>((wh - bar) * zy);
    } else {
        // With both axes enlarged both bars are there, so each side loses a bar before scaling:
        // the same window at factors 2 and 2 gives 146 x 686.
        if (zx > 1.0f && zy > 1.0f) {
            height = static_cast<int>((wh - bar) * zy);
            width = static_cast<int>((ww - bar) * zx);
        }
        SetScrollSizes(MM_TEXT, CSize(width, height));
    }
    g_CanvasSize = {width, height};
}

void CPrescanView::OnHScroll(UINT code, UINT pos, CScrollBar*) { Scroll(SB_HORZ, code, pos); }

void CPrescanView::OnVScroll(UINT code, UINT pos, CScrollBar*) { Scroll(SB_VERT, code, pos); }

void CPrescanView::Scroll(int bar, UINT code, UINT pos) {
    const CPoint at = GetScrollPosition();
    const CSize total = GetTotalSize();
    const bool horz = bar == SB_HORZ;
    const int x = z58ui::ScrollTarget(static_cast<int>(code), horz ? at.x : at.y, horz ? total.cx : total.cy,
                                      static_cast<int>(pos));
    // The axis that is not being scrolled keeps its stored offset.
    ScrollToPosition(horz ? CPoint(x, m_scrollOffset.y) : CPoint(m_scrollOffset.x, x));
    // The view may stop short of the requested position, so the offset is taken from where it
    // really ended; otherwise the frames would drift away from the image.
    const CPoint reached = GetScrollPosition();
    if (horz) m_scrollOffset.x = reached.x;
    else m_scrollOffset.y = reached.y;
    CClientDC dc(this);
    OnDraw(&dc);
    if (CMainDlg* main = Main()) main->ScrollRuler(horz ? 1 : 2);
}

// --- Drawing --------------------------------------------------------------------------------------

void CPrescanView::OnPaint() {
    CPaintDC dc(this);
    OnDraw(&dc);
}

BOOL CPrescanView::OnEraseBkgnd(CDC* pDC) {
    CMainDlg* main = Main();
    // TRUE tells Windows the background is dealt with, so nothing is erased in film mode before
    // OnDraw paints.
    if (main && main->IsFilmMode()) return TRUE;
    return CScrollView::OnEraseBkgnd(pDC);
}

// The null brush leaves the image inside the frame visible. OPAQUE fills the gaps between the dots
// with the background colour, while TRANSPARENT lets the image show through. The old objects go
// back into the context before the local pen is destroyed, as a selected pen cannot be deleted.
void CPrescanView::DrawFrame(CDC* dc, const CRect& r, int rop, int bkMode) {
    CPen pen(PS_DOT, 1, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    const int oldRop = dc->SetROP2(rop);
    const int oldBk = dc->SetBkMode(bkMode);
    dc->Rectangle(&r);
    dc->SetBkMode(oldBk);
    dc->SetROP2(oldRop);
    if (oldBrush) dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void CPrescanView::DrawFrames(CDC* dc, int dx, int dy) {
    if (!IsMultiJobMode()) {
        // A copy is shifted, so the stored rectangle stays in canvas pixels. A frame at x 300 with
        // dx = -120 is drawn at x 180.
        CRect r = m_selectionTracker.m_rect;
        r.OffsetRect(dx, dy);
        if (m_tracking) DrawFrame(dc, r, R2_NOTXORPEN, TRANSPARENT);
        else DrawFrame(dc, r, R2_COPYPEN, OPAQUE);
        return;
    }
    for (int i = 0; i < m_jobCount && i < static_cast<int>(m_jobRects.size()); ++i) {
        CRect r = m_jobRects[i];
        r.OffsetRect(dx, dy);
        // The current job gets a focus rectangle in place of the dotted frame. While it is being
        // dragged it is left out here, because OnDraw puts it straight on the window.
        if (i != m_currentJob) DrawFrame(dc, r, R2_COPYPEN, OPAQUE);
        else if (!m_tracking) dc->DrawFocusRect(&r);
    }
}

void CPrescanView::OnDraw(CDC* pDC) {
    // The context comes from OnPaint, Scroll or SetZoomLevel, none of which calls OnPrepareDC.
    // Drawing is therefore in client pixels, and the scroll position enters through the source
    // rectangle and the frame offsets.
    pDC->SetViewportOrg(0, 0);
    pDC->SetStretchBltMode(COLORONCOLOR);
    CDC* surface = nullptr;
    if (!m_drawing || !m_drawing->GetMemDC(&surface)) return;
    surface->SetStretchBltMode(COLORONCOLOR);
    CMainDlg* main = Main();
    if (!main) return;
    if (main->IsFilmMode() && main->IsAutoCut()) return;
    CRect preview;
    UpdatePreviewRect(preview);
    const CPoint scroll = GetScrollPosition();
    CRect client;
    GetClientRect(&client);
    const int W = client.Width(), H = client.Height();

    if (main->HasPreview() || main->HasFilmPreview()) {
        CScanImage* image = main->GetWorkImage(main->GetPaperSizeIndex());
        // Without image bits or with an empty client area nothing is drawn, so the window keeps
        // what it shows.
        if (!image || !image->GetBits() || W <= 0 || H <= 0) return;
        const int iw = image->GetWidth(), ih = image->GetHeight();
        const bool film = main->IsFilmMode() != 0;
        const float zx = film ? GetFilmZoomX() : m_zoomFactor, zy = film ? GetFilmZoomY() : m_zoomFactor;
        const z58ui::ViewSource v = z58ui::ViewSourceRect(iw, ih, scroll.x, scroll.y, W, H, zx, zy, m_zoomFactor);
        const RECT dst = {0, 0, W, H};
        const RECT src = {v.source.left, v.source.top, v.source.right, v.source.bottom};
        image->Draw(surface->GetSafeHdc(), &dst, &src, SRCCOPY);
        surface->SetROP2(R2_NOTXORPEN);
        // The image has just covered the surface, so frames of the last drawing are gone and the
        // inverting modes start from clean pixels.
        DrawFrames(surface, v.alignX - m_scrollOffset.x, v.alignY - m_scrollOffset.y);
        if (IsMultiJobMode() && m_currentJob >= 0 && m_currentJob < m_jobCount &&
            m_currentJob < static_cast<int>(m_jobRects.size()))
            ShowThumbnail(m_jobRects[m_currentJob], m_currentJob + 1, zx, zy, W, H);
        pDC->BitBlt(0, 0, W, H, surface, 0, 0, SRCCOPY);
    }
    // The dragged frame is kept in canvas pixels, so the origin moves by the scroll position.
    // DrawFocusRect inverts, and drawing the same rectangle again would remove it, so it goes on
    // after the copy above.
    if (m_tracking && IsMultiJobMode() && m_currentJob >= 0 && m_currentJob < m_jobCount &&
        m_currentJob < static_cast<int>(m_jobRects.size())) {
        pDC->SetViewportOrg(-scroll.x, -scroll.y);
        pDC->DrawFocusRect(&m_jobRects[m_currentJob]);
    }
}

// --- Selection and frames -------------------------------------------------------------------------

CRect& CPrescanView::GetTrackerRect(CRect& out) const {
    out = m_trackerRect ? *m_trackerRect : CRect(0, 0, 0, 0);
    return out;
}

void CPrescanView::SetTrackerRect(int left, int top, int right, int bottom) {
    if (m_trackerRect) m_trackerRect->SetRect(left, top, right, bottom);
    // The edit rectangle follows the tracker for a single selection only; with several jobs it is
    // left alone.
    if (!IsMultiJobMode() && m_editRect) m_editRect->SetRect(left, top, right, bottom);
}

void CPrescanView::SetSelection(const CRect* rect) {
    if (!rect) return;
    m_selectionTracker.m_rect = *rect;
    // Both forms are set together. The relative one must be current, as the next zoom change
    // rebuilds the pixels from it.
    PixelsToRelative(m_selectionRelative, rect);
}

void CPrescanView::CommitSelection() {
    if (m_trackerRect) SetSelection(m_trackerRect);
    // Comes after SetSelection, because the levels are computed from the relative rectangle it has
    // just updated.
    ComputeAutoLevel(m_selectionRelative, m_selectionLevels);
}

RelativeRect& CPrescanView::GetRelativeRect(RelativeRect& out, int job) const {
    // A job index that is out of range, such as -1 for no job, falls back to the single selection.
    if (IsMultiJobMode() && m_jobCount > 0 && job >= 0 && job < static_cast<int>(m_jobRelative.size()))
        out = m_jobRelative[job];
    else out = m_selectionRelative;
    return out;
}

z58ui::Size CPrescanView::PreviewSize() const {
    CRect preview = m_previewRect;
    if (CMainDlg* main = Main()) main->GetPreviewRect(preview);
    return {preview.Width(), preview.Height()};
}

CRect& CPrescanView::GetSelectionPreviewRect(CRect& out) const {
    // Uses the preview size whatever the zoom, so the result differs from RelativeToPixels when
    // the factor is above 1.
    const z58ui::Size size = PreviewSize();
    out = ToRect(z58ui::RelativeToPixels(m_selectionRelative, size.cx, size.cy));
    return out;
}

CRect& CPrescanView::GetJobPreviewRect(CRect& out, int job) const {
    RelativeRect r;
    GetRelativeRect(r, job);
    const z58ui::Size size = PreviewSize();
    out = ToRect(z58ui::RelativeToPixels(r, size.cx, size.cy));
    return out;
}

CRect& CPrescanView::GetJobRect(CRect& out, int job) const {
    // An index outside the list gives an empty rectangle.
    out = job >= 0 && job < static_cast<int>(m_jobRects.size()) ? m_jobRects[job] : CRect(0, 0, 0, 0);
    return out;
}

RelativeRect& CPrescanView::PixelsToRelative(RelativeRect& out, const CRect* rect) const {
    const z58ui::Size ref = ReferenceSize();
    out = z58ui::PixelsToRelative(ToBox(*rect), ref.cx, ref.cy);
    return out;
}

CRect& CPrescanView::RelativeToPixels(CRect& out, const RelativeRect* rect) const {
    const z58ui::Size ref = ReferenceSize();
    out = ToRect(z58ui::RelativeToPixels(*rect, ref.cx, ref.cy));
    return out;
}

// Rebuilds the pixel forms from the relative ones, as is needed after Rotate, which changes only
// the latter. The loop stops at the shorter list, so a job without a counterpart is left
// untouched.
void CPrescanView::RecalcPixelRects() {
    RelativeToPixels(m_selectionTracker.m_rect, &m_selectionRelative);
    if (m_editRect) *m_editRect = m_selectionTracker.m_rect;
    for (size_t i = 0; i < m_jobRects.size() && i < m_jobRelative.size(); ++i)
        RelativeToPixels(m_jobRects[i], &m_jobRelative[i]);
}

void CPrescanView::RecalcRelativeRects() {
    PixelsToRelative(m_selectionRelative, &m_selectionTracker.m_rect);
    if (m_editRect) *m_editRect = m_selectionTracker.m_rect;
    for (const CRect& r : m_jobRects) {
        RelativeRect rel;
        m_jobRelative.push_back(PixelsToRelative(rel, &r));
    }
}

void CPrescanView::RescaleJobRects(float, float newFactor) {
    const z58ui::Size ref = ReferenceSize();
    for (size_t i = 0; i < m_jobRects.size() && i < m_jobRelative.size(); ++i)
        m_jobRects[i] = ToRect(z58ui::RelativeToPixels(m_jobRelative[i], ref.cx, ref.cy));
    // At factor 1 the preview fits its window, so the frames must be drawn without a scroll shift.
    if (newFactor == 1.0f && m_jobCount > 0) m_scrollOffset = CPoint(0, 0);
}

CRect& CPrescanView::GetSourceSelectionRect(CRect& out) const {
    CRect page(0, 0, 0, 0);
    if (CMainDlg* main = Main()) main->GetPageRect(page);
    // The relative rectangle belongs to the preview as turned and mirrored, so the orientation is
    // handed over together with the page size. Without a main dialog the page is empty.
    out = ToRect(z58ui::SourceRect(m_selectionRelative, m_rotation, m_horzMirror, m_vertMirror, page.Width(),
                                   page.Height(), m_zoomFactor));
    return out;
}

CRect& CPrescanView::GetSourceJobRect(CRect& out, int job) const {
    CMainDlg* main = Main();
    // With auto cut the job rectangles are returned as stored, with no conversion through the
    // relative form.
    if (main && main->IsFilmMode() && main->IsAutoCut()) return GetJobRect(out, job);
    RelativeRect r;
    GetRelativeRect(r, job);
    CRect page(0, 0, 0, 0);
    if (main) main->GetPageRect(page);
    out = ToRect(z58ui::SourceRect(r, m_rotation, m_horzMirror, m_vertMirror, page.Width(), page.Height(),
                                   m_zoomFactor));
    return out;
}

// --- Orientation ----------------------------------------------------------------------------------

void CPrescanView::SetOrientation(int quarterTurns, int horzMirror, int vertMirror) {
    // Sets the state alone; the rectangles are not turned or mirrored to match.
    m_rotation = quarterTurns;
    m_horzMirror = horzMirror;
    m_vertMirror = vertMirror;
}

void CPrescanView::Rotate(int direction) {
    const bool clockwise = direction == 1;
    // Three clockwise quarter turns equal one the other way, and adding 3 avoids a negative
    // remainder: from 0, a counter-clockwise turn gives (0 + 3) % 4 = 3.
    m_rotation = (m_rotation + (clockwise ? 1 : 3)) % 4;
    auto turn = clockwise ? z58ui::RotateRelativeClockwise : z58ui::RotateRelativeCounterClockwise;
    m_selectionRelative = turn(m_selectionRelative);
    // The pixel forms are not touched, as turning swaps width and height and the reference size
    // may change with it.
    for (RelativeRect& r : m_jobRelative) r = turn(r);
    m_scrollOffset = CPoint(0, 0);
}

void CPrescanView::Flip() {
    // After an odd number of quarter turns the page's vertical axis lies across the view, so a
    // left-right flip on screen is a vertical mirror of the page.
    if (m_rotation == 1 || m_rotation == 3) m_vertMirror = !m_vertMirror;
    else m_horzMirror = !m_horzMirror;
    m_selectionRelative = z58ui::MirrorRelative(m_selectionRelative);
    // Mirroring keeps the size of the preview, so the pixel form can be derived at once, unlike in
    // Rotate.
    RelativeToPixels(m_selectionTracker.m_rect, &m_selectionRelative);
    if (m_editRect) *m_editRect = m_selectionTracker.m_rect;
    for (size_t i = 0; i < m_jobRelative.size() && i < m_jobRects.size(); ++i) {
        m_jobRelative[i] = z58ui::MirrorRelative(m_jobRelative[i]);
        RelativeToPixels(m_jobRects[i], &m_jobRelative[i]);
        if (m_editRect) *m_editRect = m_jobRects[i];
    }
}

void CPrescanView::ResetOrientation() {
    m_rotation = m_horzMirror = m_vertMirror = 0;
    DrawEmptyBackground();
}

// Changes the relative forms only; the pixel forms are out of date until RecalcPixelRects runs.
void CPrescanView::UnrotateRects() {
    m_selectionRelative = UnrotateRelative(m_selectionRelative);
    for (RelativeRect& r : m_jobRelative) r = UnrotateRelative(r);
}

