// Views without document or frame, the scroll view, and the rectangle tracker.
#include "afxwin.h"
#include <algorithm>

// Draws views through OnDraw, keeps a pixel-based scroll view in step with its window's scroll
// bars, and lets the user drag a rectangle by its handles. A paint message reaches CView::OnPaint,
// which calls OnPrepareDC to shift the origin by the scroll position and then OnDraw. The bars
// themselves hold that position; size changes go through UpdateBars, while bar and wheel input
// ends in ScrollToPosition. CRectTracker stands apart from the views: Track hit-tests the point,
// then TrackHandle runs its own message loop and writes m_rect only when the drag ends.
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_PAINT()
    ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

BOOL CView::PreCreateWindow(CREATESTRUCTA& cs) {
    // A class chosen by the caller or a derived view is kept; the fallback has an arrow cursor,
    // double-click messages and the window colour as background. Win32 wants a system colour
    // passed as its index plus one.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, (LPCSTR)IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
    cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    return TRUE;
}

void CView::OnPaint() {
    CPaintDC dc(this);
    // This must come before OnDraw: a scroll view sets its origin here, so OnDraw can use document
    // coordinates without subtracting the scroll position.
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

// A click activates the view's top-level window and gives the view the focus; no frame needed.
int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
    int r = (int)Default();
    // The default processing may hand the question to the parent window. If the answer forbids
    // activation, the focus must stay where it is too.
    if (r == MA_NOACTIVATE || r == MA_NOACTIVATEANDEAT) return r;
    // ::IsChild is false for the window itself, hence the separate test. When a control inside the
    // view has the focus, it keeps it.
    if (::GetFocus() != m_hWnd && !::IsChild(m_hWnd, ::GetFocus())) ::SetFocus(m_hWnd);
    return r;
}

// ---------------------------------------------------------------------------------------------
const SIZE CScrollView::sizeDefault = {0, 0};

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CScrollView::CScrollView() : m_nMapMode(0) {}  // no sizes set yet

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine) {
    int oldMapMode = m_nMapMode;
    m_nMapMode = nMapMode;
    m_totalDev = CSize(std::max<LONG>(sizeTotal.cx, 0), std::max<LONG>(sizeTotal.cy, 0));
    m_pageDev = sizePage;
    m_lineDev = sizeLine;
    // A zero is replaced per axis, and the page must be settled before the line is derived from
    // it. A total width of 1000 with default sizes gives a page of 100 and a line of 10.
    if (m_pageDev.cx == 0) m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0) m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0) m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0) m_lineDev.cy = m_pageDev.cy / 10;
    if (m_hWnd) {
        UpdateBars();
        if (oldMapMode != m_nMapMode) Invalidate(TRUE);
    }
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const {
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

CPoint CScrollView::GetScrollPosition() const { return CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT)); }

// Bars: range 0..total-1 with the client extent as page, so a bar shows only when the total is
// larger than the client area.
void CScrollView::UpdateBars() {
    if (!m_hWnd) return;
    CPoint before = GetScrollPosition();
    RECT rc;
    GetClientRect(&rc);
    // The client area as if no bar were shown.
    DWORD style = GetStyle();
    // Adding back the bars now shown makes the decision independent of the current state.
    // Otherwise a bar could alter the client size, and the WM_SIZE that follows could reverse the
    // choice when OnSize calls this method again.
    int cx = rc.right + ((style & WS_VSCROLL) ? ::GetSystemMetrics(SM_CXVSCROLL) : 0);
    int cy = rc.bottom + ((style & WS_HSCROLL) ? ::GetSystemMetrics(SM_CYHSCROLL) : 0);
    bool needH = m_totalDev.cx > cx;
    bool needV = m_totalDev.cy > cy;
    // One bar takes room from the other axis and may make the second necessary. With a bar-free
    // area of 300 by 200, 17-pixel bars and a total of 290 by 250, the vertical bar is needed
    // first; it leaves 283 pixels of width, so 290 no longer fits and the horizontal bar is needed
    // too.
    if (needH && !needV) needV = m_totalDev.cy > cy - ::GetSystemMetrics(SM_CYHSCROLL);
    if (needV && !needH) needH = m_totalDev.cx > cx - ::GetSystemMetrics(SM_CXVSCROLL);
    if (needV) cx -= ::GetSystemMetrics(SM_CXVSCROLL);
    if (needH) cy -= ::GetSystemMetrics(SM_CYHSCROLL);

    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = needH ? m_totalDev.cx - 1 : 0;
    si.nPage = needH ? (UINT)std::max(cx, 0) : 0;
    // The last useful position is total minus client size: 1000 - 300 = 700. When the window
    // grows, an old position beyond that is pulled back so that no empty space shows after the
    // content's end.
    si.nPos = needH ? std::min<int>(before.x, m_totalDev.cx - std::max(cx, 0)) : 0;
    ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
    si.nMax = needV ? m_totalDev.cy - 1 : 0;
    si.nPage = needV ? (UINT)std::max(cy, 0) : 0;
    si.nPos = needV ? std::min<int>(before.y, m_totalDev.cy - std::max(cy, 0)) : 0;
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    ::ShowScrollBar(m_hWnd, SB_HORZ, needH);
    ::ShowScrollBar(m_hWnd, SB_VERT, needV);

    CPoint after = GetScrollPosition();
    if (after != before) ScrollWindow(before.x - after.x, before.y - after.y);
}

void CScrollView::ScrollToPosition(POINT pt) {
    CPoint before = GetScrollPosition();
    int maxX = GetScrollLimit(SB_HORZ);
    int maxY = GetScrollLimit(SB_VERT);
    // Without the style bit the axis has no bar, so its position is held at 0 whatever limit was
    // read.
    if (!(GetStyle() & WS_HSCROLL)) maxX = 0;
    if (!(GetStyle() & WS_VSCROLL)) maxY = 0;
    int x = std::clamp<int>(pt.x, 0, maxX);
    int y = std::clamp<int>(pt.y, 0, maxY);
    SetScrollPos(SB_HORZ, x);
    SetScrollPos(SB_VERT, y);
    CPoint after = GetScrollPosition();
    // The content moves against the scroll direction: going from 0 to 30 shifts the pixels by -30.
    // Only the strip uncovered by the move is then left to be painted, using the new origin.
    if (after != before) ScrollWindow(before.x - after.x, before.y - after.y);
}

void CScrollView::OnPrepareDC(CDC* pDC, void* pInfo) {
    pDC->SetMapMode(MM_TEXT);
    CPoint pos = GetScrollPosition();
    // With a vertical position of 200, document row 250 is drawn at client row 50.
    pDC->SetViewportOrg(-pos.x, -pos.y);
    CView::OnPrepareDC(pDC, pInfo);
}

void CScrollView::OnSize(UINT nType, int cx, int cy) {
    Default();
    UpdateBars();
}

BOOL CScrollView::OnScroll(int nBar, UINT nSBCode, UINT nPos) {
    bool horz = nBar == SB_HORZ;
    int pos = GetScrollPos(nBar);
    int limit = GetScrollLimit(nBar);
    int line = horz ? m_lineDev.cx : m_lineDev.cy;
    int page = horz ? m_pageDev.cx : m_pageDev.cy;
    int target = pos;
    switch (nSBCode) {
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = limit; break;
    case SB_LINEUP: target = pos - line; break;
    case SB_LINEDOWN: target = pos + line; break;
    case SB_PAGEUP: target = pos - page; break;
    case SB_PAGEDOWN: target = pos + page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si{};
        // The message carries just 16 bits of thumb position, so the 32-bit track position is
        // asked for first and nPos serves only as a fallback.
        target = GetScrollInfo(nBar, &si, SIF_TRACKPOS) ? si.nTrackPos : (int)nPos;
        break;
    }
    default: return FALSE;
    }
    target = std::clamp(target, 0, limit);
    if (target == pos) return FALSE;
    CPoint pt = GetScrollPosition();
    if (horz) pt.x = target; else pt.y = target;
    ScrollToPosition(pt);
    return TRUE;
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    if (pScrollBar) {
        CWnd::OnHScroll(nSBCode, nPos, pScrollBar);
        return;
    }
    OnScroll(SB_HORZ, nSBCode, nPos);
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    if (pScrollBar) {
        CWnd::OnVScroll(nSBCode, nPos, pScrollBar);
        return;
    }
    OnScroll(SB_VERT, nSBCode, nPos);
}

// Three lines per wheel notch, vertically when there is a vertical bar, else horizontally.
BOOL CScrollView::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    bool vert = (GetStyle() & WS_VSCROLL) != 0;
    if (!vert && !(GetStyle() & WS_HSCROLL)) return FALSE;
    int line = vert ? m_lineDev.cy : m_lineDev.cx;
    // Multiplying before dividing keeps partial notches: with a line of 10, a full notch of 120
    // gives -30 and a delta of 40 gives -10. A positive delta scrolls towards the start. A line of
    // 0 counts as 1.
    int delta = -zDelta * 3 * std::max(line, 1) / WHEEL_DELTA;
    CPoint p = GetScrollPosition();
    if (vert) p.y += delta; else p.x += delta;
    ScrollToPosition(p);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
CRectTracker::CRectTracker() : m_sizeMin(4, 4), m_nHandleSize(6), m_nStyle(0) {}

CRectTracker::CRectTracker(LPCRECT lpSrcRect, UINT nStyle) : CRectTracker() {
    if (lpSrcRect) m_rect = *lpSrcRect;
    m_nStyle = nStyle;
}

void CRectTracker::GetTrueRect(LPRECT lpTrueRect) const {
    CRect r = m_rect;
    r.NormalizeRect();
    if (m_nStyle & (resizeOutside | hatchedBorder)) r.InflateRect(m_nHandleSize, m_nHandleSize);
    *lpTrueRect = r;
}

void CRectTracker::GetHandleRect(int nHandle, CRect* pHandleRect) const {
    CRect r = m_rect;
    r.NormalizeRect();
    int s = m_nHandleSize;
    // Outside handles lie in a border one handle wide around the rectangle. For (10,10)-(110,60)
    // and size 6 the frame becomes (4,4)-(116,66), which puts the top-left handle at (4,4)-(10,10)
    // and the right one at (110,32)-(116,38).
    if (m_nStyle & resizeOutside) r.InflateRect(s, s);
    int x, y;
    switch (nHandle) {
    case hitTopLeft: x = r.left; y = r.top; break;
    case hitTopRight: x = r.right - s; y = r.top; break;
    case hitBottomRight: x = r.right - s; y = r.bottom - s; break;
    case hitBottomLeft: x = r.left; y = r.bottom - s; break;
    case hitTop: x = r.left + (r.Width() - s) / 2; y = r.top; break;
    case hitRight: x = r.right - s; y = r.top + (r.Height() - s) / 2; break;
    case hitBottom: x = r.left + (r.Width() - s) / 2; y = r.bottom - s; break;
    default: x = r.left; y = r.top + (r.Height() - s) / 2; break;  // hitLeft
    }
    pHandleRect->SetRect(x, y, x + s, y + s);
}

int CRectTracker::HitTestHandles(CPoint point) const {
    CRect truth;
    GetTrueRect(&truth);
    if (!truth.PtInRect(point)) return hitNothing;
    if (m_nStyle & (resizeInside | resizeOutside)) {
        // Handles are tested before the interior because inside handles overlap it; a hit there
        // must resize rather than move. Codes 0 to 7 are the handles.
        for (int i = 0; i < 8; ++i) {
            CRect h;
            GetHandleRect(i, &h);
            if (h.PtInRect(point)) return i;
        }
    }
    CRect r = m_rect;
    r.NormalizeRect();
    return r.PtInRect(point) ? hitMiddle : hitNothing;
}

int CRectTracker::HitTest(CPoint point) const { return HitTestHandles(point); }

// Handles of an inverted rectangle are swapped so that the cursor matches what the user sees.
int CRectTracker::NormalizeHit(int nHandle) const {
    if (nHandle == hitMiddle || nHandle == hitNothing) return nHandle;
    // Both tables are indexed by hit code, so their order must follow the numbering of the handle
    // constants. If both axes are inverted the swaps combine: top-left becomes top-right, then
    // bottom-right.
    static const int swapX[8] = {hitTopRight, hitTopLeft, hitBottomLeft, hitBottomRight, hitTop, hitLeft, hitBottom, hitRight};
    static const int swapY[8] = {hitBottomLeft, hitBottomRight, hitTopRight, hitTopLeft, hitBottom, hitRight, hitTop, hitLeft};
    if (m_rect.right < m_rect.left) nHandle = swapX[nHandle];
    if (m_rect.bottom < m_rect.top) nHandle = swapY[nHandle];
    return nHandle;
}

BOOL CRectTracker::SetCursor(CWnd* pWnd, UINT nHitTest) const {
    if (nHitTest != HTCLIENT || !pWnd) return FALSE;
    POINT p;
    ::GetCursorPos(&p);
    pWnd->ScreenToClient(&p);
    int hit = HitTestHandles(p);
    if (hit < 0) return FALSE;
    LPCSTR cursor;
    switch (NormalizeHit(hit)) {
    case hitTopLeft:
    case hitBottomRight: cursor = (LPCSTR)IDC_SIZENWSE; break;
    case hitTopRight:
    case hitBottomLeft: cursor = (LPCSTR)IDC_SIZENESW; break;
    case hitTop:
    case hitBottom: cursor = (LPCSTR)IDC_SIZENS; break;
    case hitLeft:
    case hitRight: cursor = (LPCSTR)IDC_SIZEWE; break;
    default: cursor = (LPCSTR)IDC_SIZEALL; break;
    }
    ::SetCursor(::LoadCursorA(nullptr, cursor));
    return TRUE;
}

void CRectTracker::Draw(CDC* pDC) const {
    if (!pDC) return;
    int saved = pDC->SaveDC();
    // m_rect is drawn in plain device pixels, so any mapping or scroll origin set on the DC is put
    // aside until RestoreDC.
    pDC->SetMapMode(MM_TEXT);
    pDC->SetViewportOrg(0, 0);
    pDC->SetWindowOrg(0, 0);
    CRect r = m_rect;
    r.NormalizeRect();
    if (m_nStyle & (solidLine | dottedLine)) {
        HPEN pen = ::CreatePen((m_nStyle & dottedLine) ? PS_DOT : PS_SOLID, 0, RGB(0, 0, 0));
        HGDIOBJ oldPen = ::SelectObject(pDC->m_hDC, pen);
        HGDIOBJ oldBrush = ::SelectObject(pDC->m_hDC, ::GetStockObject(NULL_BRUSH));
        pDC->SetROP2(R2_COPYPEN);
        ::Rectangle(pDC->m_hDC, r.left, r.top, r.right, r.bottom);
        ::SelectObject(pDC->m_hDC, oldBrush);
        ::SelectObject(pDC->m_hDC, oldPen);
        ::DeleteObject(pen);
    }
    if (m_nStyle & (resizeInside | resizeOutside)) {
        for (int i = 0; i < 8; ++i) {
            CRect h;
            GetHandleRect(i, &h);
            pDC->FillSolidRect(&h, RGB(0, 0, 0));
        }
    }
    pDC->RestoreDC(saved);
}

// Follows the mouse until release; the rectangle is outlined with XOR focus rectangles.
BOOL CRectTracker::TrackHandle(int nHandle, CWnd* pWnd, CPoint point, CWnd* pWndClipTo) {
    // Tracking depends on owning the mouse capture, so it is refused while a window of this thread
    // already holds it.
    if (!pWnd || ::GetCapture()) return FALSE;
    CRect start = m_rect;
    CRect current = m_rect;
    pWnd->SetCapture();
    HDC hdc = ::GetDC(pWndClipTo ? pWndClipTo->m_hWnd : pWnd->m_hWnd);
    CRect drawn;
    bool shown = false;
    BOOL moved = FALSE, cancelled = FALSE;
    for (;;) {
        MSG msg;
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage((int)msg.wParam);
            cancelled = TRUE;
            break;
        }
        // A message dispatched in the loop, or a switch to another window, can take the capture
        // away; the button release might then never arrive, so the drag is cancelled.
        if (::GetCapture() != pWnd->m_hWnd) {
            cancelled = TRUE;
            break;
        }
        if (msg.message == WM_LBUTTONUP || msg.message == WM_MOUSEMOVE) {
            // The casts to short keep the sign: under capture the mouse can be left of or above
            // the client area, with negative coordinates.
            CPoint p((short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam));
            CSize d = p - point;
            // The offset is applied to the starting rectangle, not to the last one, so repeated
            // moves do not add up.
            current = start;
            switch (nHandle) {
            case hitMiddle: current.OffsetRect(d); break;
            case hitTopLeft: current.left += d.cx; current.top += d.cy; break;
            case hitTopRight: current.right += d.cx; current.top += d.cy; break;
            case hitBottomRight: current.right += d.cx; current.bottom += d.cy; break;
            case hitBottomLeft: current.left += d.cx; current.bottom += d.cy; break;
            case hitTop: current.top += d.cy; break;
            case hitRight: current.right += d.cx; break;
            case hitBottom: current.bottom += d.cy; break;
            case hitLeft: current.left += d.cx; break;
            default: break;
            }
            // Drawing the same focus rectangle a second time erases it, so the old outline goes
            // before the new one is drawn.
            if (shown) ::DrawFocusRect(hdc, &drawn);
            drawn = current;
            drawn.NormalizeRect();
            ::DrawFocusRect(hdc, &drawn);
            shown = true;
            if (d.cx || d.cy) moved = TRUE;
            if (msg.message == WM_LBUTTONUP) break;
        } else if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            cancelled = TRUE;
            break;
        } else {
            ::DispatchMessageA(&msg);
        }
    }
    if (shown) ::DrawFocusRect(hdc, &drawn);
    ::ReleaseDC(pWndClipTo ? pWndClipTo->m_hWnd : pWnd->m_hWnd, hdc);
    ::ReleaseCapture();
    if (cancelled || !moved) {
        m_rect = start;
        return FALSE;
    }
    m_rect = current;
    return TRUE;
}

BOOL CRectTracker::Track(CWnd* pWnd, CPoint point, BOOL bAllowInvert, CWnd* pWndClipTo) {
    int hit = HitTest(point);
    if (hit < 0) return FALSE;
    BOOL r = TrackHandle(hit, pWnd, point, pWndClipTo);
    if (r && !bAllowInvert) m_rect.NormalizeRect();
    return r;
}

BOOL CRectTracker::TrackRubberBand(CWnd* pWnd, CPoint point, BOOL bAllowInvert) {
    // Starting from an empty rectangle at the click, dragging the bottom-right corner spans the
    // band. After a cancel or a click without movement, m_rect remains this empty rectangle.
    m_rect.SetRect(point.x, point.y, point.x, point.y);
    BOOL r = TrackHandle(hitBottomRight, pWnd, point, nullptr);
    if (r && !bAllowInvert) m_rect.NormalizeRect();
    return r;
}
