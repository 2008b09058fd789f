// The preview view's mouse: the select tool draws, moves and resizes the selection (single mode)
// or the job frames (multi-job mode) with XOR outlines while the button is down, the drag-image
// tool scrolls a zoomed preview, the zoom tool zooms in (left button) and out (right button).
#include "../ResourceIds.h"
#include "FrameCursors.h"
#include "FrameTracking.h"
#include "MainDlg.h"
#include "MultiScanDlg.h"
#include "MultiScanView.h"
#include "PrescanView.h"
#include "ToolbarButtons.h"
#include "WideText.h"

// The hit code of the current press, set by BeginFrameDrag and put back to kHitNone by
// EndFrameDrag. TrackFrame takes a code below kHitNone as a drag in progress and kHitNone as plain
// hovering.
BYTE g_HitCode = z58ui::kHitNone;
// The press position in canvas coordinates, that is the client point plus the scroll position. It
// stays fixed for the whole drag, while m_lastSelectPoint moves along in client coordinates.
POINT g_DragAnchor = {0, 0};

namespace {

CMainDlg* Main() { return CMainDlg::Current(); }

bool HasAnyPreview(CMainDlg* main) { return main && (main->HasPreview() || main->HasFilmPreview()); }

z58ui::Box ToBox(const CRect& r) { return {r.left, r.top, r.right, r.bottom}; }
CRect ToRect(const z58ui::Box& b) { return CRect(b.left, b.top, b.right, b.bottom); }

// Turns a cursor handle back into its kind. The comparison works because the system cursors are
// shared, so loading one again yields the same handle. A handle that matches none of the five
// counts as Cross.
z58ui::FrameCursor CursorKind(HCURSOR c) {
    for (z58ui::FrameCursor k : {z58ui::FrameCursor::SizeNwse, z58ui::FrameCursor::SizeNesw,
                                 z58ui::FrameCursor::SizeWe, z58ui::FrameCursor::SizeNs, z58ui::FrameCursor::SizeAll})
        if (c == ::LoadCursorA(nullptr, z58ui::FrameCursorName(k))) return k;
    return z58ui::FrameCursor::Cross;
}

UINT ZoomCursor(int level) { return level <= 0 ? IDCUR_ZOOM_IN : level >= 4 ? IDCUR_ZOOM_OUT : IDCUR_ZOOM; }

}  // namespace

// --- Helpers --------------------------------------------------------------------------------------

CRect CPrescanView::EditBounds() const {
    // At zoom 1.0 frames are limited to the client area; at other factors they may lie anywhere on
    // the canvas, also outside the part scrolled into view.
    if (m_zoomFactor == 1.0f) {
        CRect client;
        GetClientRect(&client);
        return CRect(0, 0, client.Width(), client.Height());
    }
    return CRect(0, 0, g_CanvasSize.cx, g_CanvasSize.cy);
}

bool CPrescanView::InClient(CPoint p) const {
    CRect client;
    GetClientRect(&client);
    return client.PtInRect(p) != FALSE;
}

void CPrescanView::ShowToolCursor() {
    if (CMainDlg* main = Main())
        if (HCURSOR c = main->GetToolCursor()) ::SetCursor(c);
}

void CPrescanView::ShowArrow() { ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW)); }

// Both ways of drawing are XOR, so a second call with the same rectangle removes the outline
// again. TrackFrame depends on that pairing: an outline drawn once too often or too seldom stays
// on the screen.
void CPrescanView::DrawTrackingOutline(CDC* dc, const CRect& r) {
    if (IsMultiJobMode()) {
        CRect n = ToRect(z58ui::NormalizedBox(ToBox(r)));
        dc->DrawFocusRect(&n);
    } else {
        DrawFrame(dc, r, R2_NOTXORPEN, TRANSPARENT);
    }
}

// Takes canvas coordinates, so the scroll position has to be added first; a raw client point would
// be tested at the wrong place in a scrolled view.
BYTE CPrescanView::HitTest(CPoint canvas) const {
    return static_cast<BYTE>(z58ui::HitTest(ToBox(GetEditRect()), {canvas.x, canvas.y}));
}

void CPrescanView::GetHandleRects(CRect out[9]) const {
    z58ui::Box boxes[9];
    z58ui::HandleRects(ToBox(GetEditRect()), boxes);
    for (int i = 0; i < 9; ++i) out[i] = ToRect(boxes[i]);
}

void CPrescanView::UpdateHoverCursor(CPoint canvas) {
    m_selectCursor = ::LoadCursorA(nullptr, z58ui::FrameCursorName(z58ui::HoverCursor(ToBox(GetEditRect()), {canvas.x, canvas.y})));
}

void CPrescanView::ClampRect(CRect& rect, const CRect& bounds) { rect = ToRect(z58ui::ClampBox(ToBox(rect), ToBox(bounds))); }

CRect& CPrescanView::GetDragRect(CRect& out) const {
    out = m_dragRect ? *m_dragRect : CRect(0, 0, 0, 0);
    return out;
}

// --- Messages -------------------------------------------------------------------------------------

void CPrescanView::ShowToolOrArrow(bool inside, UINT cursor, int tool) {
    if (!inside) {
        ShowArrow();
        return;
    }
    Main()->SetPreviewTool(cursor, tool);
    ShowToolCursor();
}

void CPrescanView::OnLButtonDown(UINT flags, CPoint point) {
    CMainDlg* main = Main();
    if (HasAnyPreview(main)) {
        switch (main->GetPreviewTool()) {
        case 0: BeginFrameDrag(point); break;
        case 1:
            if (InClient(point)) {
                main->SetPreviewTool(IDCUR_DRAG, 1);
                ShowToolCursor();
                m_imageDragPoint = point;
                m_imageDrag = 1;
                // Capture keeps the moves and the button release coming to this view when the
                // pointer leaves it; OnLButtonUp gives it back.
                SetCapture();
            } else {
                ShowArrow();
            }
            break;
        case 2:
            if (InClient(point)) SetZoomLevel(m_zoomLevel + 1);
            else ShowArrow();
            break;
        default: break;
        }
    }
    Default();
}

void CPrescanView::OnMouseMove(UINT flags, CPoint point) {
    CMainDlg* main = Main();
    if (HasAnyPreview(main)) {
        CRect client;
        GetClientRect(&client);
        switch (main->GetPreviewTool()) {
        case 0:
            if (InClient(point)) TrackFrame(point);
            main->SendMessage(WM_USER + 200, static_cast<WPARAM>(point.x), static_cast<LPARAM>(point.y));
            {
                CRect info;
                main->GetInfoRect(info);
                main->InvalidateRect(&info, TRUE);
                main->SendMessage(WM_PAINT, 0, 0);
            }
            break;
        case 1: {
            // Leaving this area shows the arrow and pauses the scrolling, but m_imageDrag stays
            // set, so the drag goes on when the pointer returns.
            CRect area(0, 0, client.Width() - 8, client.Height() - 8);
            if (!area.PtInRect(point) || m_zoomFactor == 1.0f) {
                ShowArrow();
                break;
            }
            main->SetPreviewTool(IDCUR_DRAG, 1);
            ShowToolCursor();
            if (!m_imageDrag) break;
            CPoint at = GetScrollPosition();
            const CSize total = GetTotalSize();
            const int dx = point.x - m_imageDragPoint.x, dy = point.y - m_imageDragPoint.y;
            // The picture follows the pointer: moving right lowers the scroll position, stopping
            // at 0. From 30 with dx = 50 the result is 0, not -20.
            if (dx > 0 && at.x < total.cx) at.x = at.x - dx < 0 ? 0 : at.x - dx;
            else if (dx < 0 && at.x < total.cx) {
                at.x -= dx;
                // Moving left stops where the right edge of the canvas meets that of the client
                // area. With a canvas 1000 wide and a client area 400 wide, 700 and dx = -50 give
                // 750, which is pulled back to 600.
                if (at.x + client.Width() > g_CanvasSize.cx - 1) at.x = g_CanvasSize.cx - client.Width();
            }
            if (dy > 0 && at.y < total.cy) at.y = at.y - dy < 0 ? 0 : at.y - dy;
            else if (dy < 0 && at.y < total.cy) {
                at.y -= dy;
                if (at.y + client.Height() > g_CanvasSize.cy - 1) at.y = g_CanvasSize.cy - client.Height();
            }
            ScrollToPosition(at);
            m_scrollOffset = at;
            // The reference point moves along, so the next move scrolls just by the distance
            // covered since this one.
            m_imageDragPoint = point;
            Invalidate(TRUE);
            main->ScrollRuler(1);
            main->ScrollRuler(2);
            break;
        }
        case 2: {
            CRect area(0, 0, client.Width() - 10, client.Height() - 10);
            ShowToolOrArrow(area.PtInRect(point) != 0, ZoomCursor(m_zoomLevel), 2);
            break;
        }
        default: break;
        }
    }
    Default();
}

void CPrescanView::OnLButtonUp(UINT flags, CPoint point) {
    CMainDlg* main = Main();
    if (HasAnyPreview(main)) {
        switch (main->GetPreviewTool()) {
        case 0: {
            EndFrameDrag(point);
            CRect info;
            main->GetInfoRect(info);
            main->InvalidateRect(&info, TRUE);
            break;
        }
        case 1:
            ShowToolOrArrow(InClient(point), IDCUR_DRAG, 1);
            ::ReleaseCapture();
            m_imageDrag = 0;
            break;
        case 2: ShowToolOrArrow(InClient(point), ZoomCursor(m_zoomLevel), 2); break;
        default: break;
        }
    }
    Default();
}

void CPrescanView::OnRButtonDown(UINT flags, CPoint point) {
    CMainDlg* main = Main();
    if (HasAnyPreview(main) && main->GetPreviewTool() == 2) {
        if (InClient(point)) SetZoomLevel(m_zoomLevel - 1);
        else ShowArrow();
    }
    Default();
}

void CPrescanView::OnRButtonUp(UINT flags, CPoint point) {
    CMainDlg* main = Main();
    if (HasAnyPreview(main) && main->GetPreviewTool() == 2) {
        if (InClient(point)) {
            // OnRButtonDown has asked for the lower level on the press, so the release brings the
            // cursor and the drag-tool button in line with the level now in force. At level 0 the
            // button is disabled.
            main->SetPreviewTool(ZoomCursor(m_zoomLevel), 2);
            if (m_zoomLevel <= 0) {
                g_btnDragTool.EnableWindow(FALSE);
                g_btnDragTool.SetBitmaps(IDB_DRAG_TOOL_D, IDB_DRAG_TOOL_D, IDB_DRAG_TOOL_D, IDB_DRAG_TOOL_D);
            } else {
                g_btnDragTool.EnableWindow(TRUE);
                g_btnDragTool.SetBitmaps(IDB_DRAG_TOOL_N, IDB_DRAG_TOOL_P, IDB_DRAG_TOOL_H, IDB_DRAG_TOOL_D);
            }
            if (g_btnDragTool.GetSafeHwnd()) g_btnDragTool.Invalidate(FALSE);
            ShowToolCursor();
        } else {
            ShowArrow();
        }
    }
    Default();
}

BOOL CPrescanView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    if (wnd == this && m_selectionTracker.SetCursor(this, hitTest)) return TRUE;
    return static_cast<BOOL>(Default());
}

// --- The select tool ------------------------------------------------------------------------------

void CPrescanView::BeginFrameDrag(CPoint p) {
    CMainDlg* main = Main();
    const bool film = main && main->IsFilmMode();
    const int limit = film ? 6 : 8;
    const CPoint scroll = GetScrollPosition();
    g_DragAnchor = {p.x + scroll.x, p.y + scroll.y};
    g_HitCode = HitTest(CPoint(g_DragAnchor.x, g_DragAnchor.y));
    // A new frame beyond the limit (6 in film mode, 8 otherwise) is refused before capture is
    // taken and m_buttonDown is set, so the coming button release finds no drag to end. The hit
    // code is reset too, or the next move would be tracked as a drag.
    if (g_HitCode == z58ui::kHitNewFrame && GetJobCount() >= limit) {
        CMultiScanDlg* panel = main ? main->GetMultiScanDlg() : nullptr;
        const bool hasPanel = panel && panel->GetSafeHwnd();
        if (hasPanel) panel->EnableWindow(FALSE);
        ShowUiMessage(film ? IDS_SIX_TASKS : IDS_EIGHT_TASKS, MB_OK | MB_ICONEXCLAMATION);
        if (hasPanel) panel->EnableWindow(TRUE);
        g_HitCode = z58ui::kHitNone;
        return;
    }
    m_lastSelectPoint = p;
    SetCapture();
    m_buttonDown = 1;
    const bool multi = IsMultiJobMode() != 0;
    if (g_HitCode < z58ui::kHitNewFrame || !multi) {
        m_tracking = 1;
        Invalidate(TRUE);
    }
    if (g_HitCode == z58ui::kHitNewFrame && multi) {
        // A frame being drawn belongs to no job until the button is released, hence index -1. The
        // old index is kept so that EndFrameDrag can go back to it when the new frame turns out
        // empty.
        m_previousJob = m_currentJob;
        m_currentJob = -1;
        Invalidate(TRUE);
    }
}

// Runs for moves inside the view, pressed or not. While pressed, it draws the outline at the old
// place, which erases it, lets TrackMove change the rectangle, and draws it at the new place.
// Otherwise, in multi-job mode, it looks for the job under the pointer. Either way the rectangle
// ends up in m_editRect as the start for the next move.
void CPrescanView::TrackFrame(CPoint p) {
    const CPoint scroll = GetScrollPosition();
    const CPoint q(p.x + scroll.x, p.y + scroll.y);
    const int dx = p.x - m_lastSelectPoint.x, dy = p.y - m_lastSelectPoint.y;
    const bool multi = IsMultiJobMode() != 0;
    const CRect bounds = EditBounds();
    CClientDC dc(this);
    // Shifts the origin by the scroll position, so outlines can be drawn in canvas coordinates.
    // With a scroll of 200, canvas x 250 lands at client x 50.
    dc.SetViewportOrg(-scroll.x, -scroll.y);
    m_workRect = GetEditRect();
    const bool pressed = g_HitCode < z58ui::kHitNone;
    if (pressed) {
        ClampRect(m_workRect, bounds);
        DrawTrackingOutline(&dc, m_workRect);
        z58ui::Box work = ToBox(m_workRect);
        int code = g_HitCode;
        z58ui::TrackMove(work, code, dx, dy, {q.x, q.y}, {g_DragAnchor.x, g_DragAnchor.y}, ToBox(bounds));
        // TrackMove works on an int copy, so the code is stored back; a change made to it then
        // holds for the rest of the drag.
        g_HitCode = static_cast<BYTE>(code);
        m_workRect = ToRect(work);
    }
    if (multi && !pressed) HoverJobs(q);
    // Outside a new-frame drag the cursor depends on the part of the frame under the pointer;
    // during one it depends on the direction of the move and the cursor shown before.
    if (g_HitCode != z58ui::kHitNewFrame) UpdateHoverCursor(q);
    else m_selectCursor = ::LoadCursorA(nullptr, z58ui::FrameCursorName(z58ui::NewFrameCursor(dx, dy, CursorKind(m_selectCursor))));
    ::SetCursor(m_selectCursor);
    if (pressed) {
        ClampRect(m_workRect, bounds);
        m_workRect = ToRect(z58ui::NormalizedBox(ToBox(m_workRect)));
        if (!multi) {
            DrawTrackingOutline(&dc, m_workRect);
        } else if (!m_newFrame) {
            DrawTrackingOutline(&dc, m_workRect);
            ShowLiveThumbnail(m_currentJob + 1);
        } else {
            // A frame without area gets neither outline nor thumbnail. The point and the rectangle
            // are still stored before leaving, or the next move would measure its distance from an
            // outdated point.
            if (m_workRect.Width() < 1 || m_workRect.Height() < 1) {
                m_lastSelectPoint = p;
                if (m_editRect) *m_editRect = m_workRect;
                return;
            }
            DrawTrackingOutline(&dc, m_workRect);
            // The frame being drawn is not yet a job, so it takes the number after the last one
            // and the list is given one item more: with 3 jobs it is number 4.
            const int number = m_jobCount + 1;
            CMainDlg* main = Main();
            if (CMultiScanView* list = main ? main->GetMultiScanDlg()->GetMultiScanView() : nullptr)
                list->SetItemCount(number);
            ShowLiveThumbnail(number);
        }
    }
    m_lastSelectPoint = p;
    if (m_editRect) *m_editRect = m_workRect;
}

// Takes the frame as the last move left it; the release point is not used. Single mode makes it
// the selection. Multi-job mode either updates the current job or adds a new one, as m_newFrame
// was decided by HoverJobs before the press.
void CPrescanView::EndFrameDrag(CPoint) {
    if (!m_buttonDown) return;
    CRect edit = ToRect(z58ui::NormalizedBox(ToBox(GetEditRect())));
    if (m_editRect) *m_editRect = edit;
    if (!IsMultiJobMode()) {
        if (m_trackerRect) *m_trackerRect = edit;
        SetSelection(&edit);
        if (IsFilmStripView()) {
            ComputeAutoLevel(m_selectionRelative, m_selectionLevels);
            if (CMainDlg* main = Main()) main->RefreshPreview();
        }
    } else {
        if (m_dragRect) *m_dragRect = edit;
        if (!m_newFrame) {
            if (m_currentJob >= 0 && m_currentJob < GetJobCount()) {
                m_jobRects[m_currentJob] = edit;
                RelativeRect rel;
                if (m_currentJob < static_cast<int>(m_jobRelative.size()))
                    m_jobRelative[m_currentJob] = PixelsToRelative(rel, &edit);
                if (IsFilmStripView() && m_currentJob < static_cast<int>(m_jobLevels.size()) &&
                    m_currentJob < static_cast<int>(m_jobRelative.size())) {
                    // The levels are computed from the relative rectangle, so that one has to be
                    // refreshed from the new pixels first.
                    ComputeAutoLevel(m_jobRelative[m_currentJob], *m_jobLevels[m_currentJob]);
                    if (CMainDlg* main = Main()) main->RefreshPreview();
                }
            }
        } else {
            if (edit.Width() >= 1 && edit.Height() >= 1) {
                AddDrawnJob(edit);
            } else {
                m_currentJob = m_previousJob;
                m_previousJob = -1;
            }
            if (m_editRect) m_editRect->SetRect(0, 0, 0, 0);
        }
    }
    g_HitCode = z58ui::kHitNone;
    m_tracking = 0;
    Invalidate(TRUE);
    ::ClipCursor(nullptr);
    ::ReleaseCapture();
    m_buttonDown = 0;
}

// Chooses the job that the next press will act on, by setting m_currentJob, m_editRect and
// m_newFrame while no button is down.
void CPrescanView::HoverJobs(CPoint q) {
    const int n = GetJobCount();
    if (n == 0) {
        m_newFrame = 1;
        m_workRect = GetEditRect();
        return;
    }
    int best = -1;
    for (int i = 0; i < n; ++i) {
        if (z58ui::HitTest(ToBox(m_jobRects[i]), {q.x, q.y}) >= z58ui::kHitNewFrame) continue;
        // Where frames overlap the narrowest wins, so a small frame inside a big one can be
        // reached: of widths 300 and 120 the second is taken. Equal widths keep the lower index.
        if (best < 0 || m_jobRects[i].Width() < m_jobRects[best].Width()) best = i;
    }
    if (best < 0) {
        // With no frame under the pointer the edit rectangle is emptied, but m_currentJob keeps
        // its value until a new frame is begun.
        if (m_editRect) m_editRect->SetRect(0, 0, 0, 0);
        m_newFrame = 1;
    } else {
        m_newFrame = 0;
        if (best != m_currentJob) {
            // Must run before m_currentJob changes, while the index still names the job being
            // left.
            UpdateCurrentJob();
            m_currentJob = best;
            LoadJobIntoPages(best, 1);
        }
        if (m_editRect) *m_editRect = m_jobRects[best];
        if (m_dragRect) *m_dragRect = m_jobRects[best];
    }
    m_workRect = GetEditRect();
}
