/*
 * Draws a trackbar from two bitmaps and handles its mouse and keyboard input itself, leaving the
 * standard control to hold the range. SetBitmaps supplies the sizes on which painting, hit testing
 * and the conversion of points to positions rest, so it has to come first. The input handlers turn
 * a point or a key into a position, pass it through SetPos, which clamps it and invalidates the
 * thumb, and then tell the parent; OnPaint later draws from m_position. SetPos does not update the
 * trackbar's own position.
 */
#include "SkinSlider.h"

#include "SliderGeometry.h"

namespace {
// The old bitmap is deleted first because a CBitmap that still holds a handle cannot take another;
// a failed load yields a size of 0 by 0.
CSize LoadSized(CBitmap& bitmap, UINT id, BOOL* loaded) {
    bitmap.DeleteObject();
    BITMAP bm{};
    *loaded = bitmap.LoadBitmap(id);
    if (!*loaded || !bitmap.GetBitmap(&bm)) return CSize(0, 0);
    return CSize(bm.bmWidth, bm.bmHeight);
}
}  // namespace

BEGIN_MESSAGE_MAP(CSkinSlider, CSliderCtrl)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
END_MESSAGE_MAP()

BOOL CSkinSlider::SetBitmaps(UINT channel, UINT thumb) {
    BOOL channelLoaded = FALSE, thumbLoaded = FALSE;
    CSize channelSize = LoadSized(m_channel, channel, &channelLoaded);
    CSize thumbSize = LoadSized(m_thumb, thumb, &thumbLoaded);
    m_channelWidth = channelSize.cx;
    m_channelHeight = channelSize.cy;
    m_thumbWidth = thumbSize.cx;
    m_thumbHeight = thumbSize.cy;
    CRect client;
    GetClientRect(&client);
    FitToBitmaps(client.Width());
    return thumbLoaded;
}

// The client rectangle goes through screen to parent coordinates because MoveWindow places a child
// relative to its parent. A control 210 wide over a 210-pixel channel becomes 200 wide, 5 pixels
// further right.
void CSkinSlider::FitToBitmaps(int width) {
    m_drawnWidth = SliderGeometry::FittedWidth(width, m_channelWidth);
    if (!m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    if (CWnd* parent = GetParent()) parent->ScreenToClient(&client);
    MoveWindow(client.left + 5, client.top, m_drawnWidth, m_channelHeight, TRUE);
}

void CSkinSlider::SetPos(int position) {
    m_position = SliderGeometry::Clamp(position, GetRangeMin(), GetRangeMax());
    UpdateThumb();
}

// Invalidates both the old and the new place of the thumb, so that the channel under the old one
// is redrawn too. The first call has no old place and invalidates the whole control.
void CSkinSlider::UpdateThumb() {
    if (!m_hWnd) return;
    const int minimum = GetRangeMin(), span = GetRangeMax() - minimum;
    if (m_lastThumbOffset == kNeverDrawn) {
        m_lastThumbOffset = m_position - minimum;
        Invalidate(TRUE);
    }
    CRect client;
    GetClientRect(&client);
    const int travel = client.Width() - m_thumbWidth;
    for (int offset : {m_lastThumbOffset, m_position - minimum}) {
        const int left = SliderGeometry::ThumbLeft(offset, travel, span);
        CRect thumb(left, client.top, left + m_thumbWidth, client.top + m_thumbHeight);
        InvalidateRect(&thumb, TRUE);
    }
    m_lastThumbOffset = m_position - minimum;
}

void CSkinSlider::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const int minimum = GetRangeMin(), span = GetRangeMax() - minimum;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    if (m_channel.m_hObject) {
        // With a 210-pixel channel drawn 200 wide the pieces are left 100 and right 110: columns 0
        // to 99 first, then columns 110 to 209 at x 100.
        const SliderGeometry::ChannelPieces pieces = SliderGeometry::SplitChannel(m_channelWidth, m_drawnWidth);
        CBitmap* old = memory.SelectObject(&m_channel);
        dc.BitBlt(0, 0, pieces.left, m_channelHeight, &memory, 0, 0, SRCCOPY);
        dc.BitBlt(pieces.left, 0, m_channelWidth - pieces.right, m_channelHeight, &memory, pieces.right, 0, SRCCOPY);
        memory.SelectObject(old);
    }
    if (m_thumb.m_hObject) {
        const int x = SliderGeometry::ThumbLeft(m_position - minimum, client.Width() - m_thumbWidth, span);
        CBitmap* old = memory.SelectObject(&m_thumb);
        dc.BitBlt(x, 0, m_thumbWidth, m_thumbHeight, &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
    }
}

CRect CSkinSlider::ThumbRect() const {
    const int minimum = GetRangeMin();
    const int left = SliderGeometry::ThumbLeft(m_position - minimum, m_drawnWidth - m_thumbWidth, GetRangeMax() - minimum);
    return CRect(left, 0, left + m_thumbWidth, m_thumbHeight);
}

void CSkinSlider::MoveToPoint(CPoint point) {
    SetPos(SliderGeometry::PositionAt(point.x, GetRangeMin(), GetRangeMax(), m_thumbWidth, m_drawnWidth, m_position));
}

// The position word is always 0, so the parent has to read GetPos; SetPos must therefore run
// before this call.
void CSkinSlider::Notify(UINT code) {
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_HSCROLL, MAKEWPARAM(code, 0), (LPARAM)m_hWnd);
}

void CSkinSlider::OnLButtonDown(UINT, CPoint point) {
    if (::GetCapture()) return;
    SetCapture();
    // A press on the thumb leaves it where it is; a press elsewhere centres the thumb under the
    // pointer, within the range.
    if (!ThumbRect().PtInRect(point)) MoveToPoint(point);
    Notify(SB_LINELEFT);
    SetFocus();
}

void CSkinSlider::OnMouseMove(UINT, CPoint point) {
    if (!::GetCapture()) return;
    MoveToPoint(point);
    Notify(SB_LINELEFT);
}

void CSkinSlider::OnLButtonUp(UINT, CPoint point) {
    if (!::GetCapture()) return;
    if (!ThumbRect().PtInRect(point)) MoveToPoint(point);
    Notify(SB_ENDSCROLL);
    ::ReleaseCapture();
}

// A step may leave the range and SetPos brings it back: Page Down at 95 in 0..100 asks for 105 and
// gets 100. Keys not listed neither move the thumb nor notify.
void CSkinSlider::OnKeyDown(UINT nChar, UINT, UINT) {
    const int minimum = GetRangeMin(), maximum = GetRangeMax();
    int position;
    UINT code;
    switch (nChar) {
    case VK_PRIOR: position = m_position - 10; code = SB_PAGELEFT; break;
    case VK_NEXT: position = m_position + 10; code = SB_PAGERIGHT; break;
    case VK_END: position = maximum; code = SB_RIGHT; break;
    case VK_HOME: position = minimum; code = SB_LEFT; break;
    case VK_LEFT:
    case VK_UP: position = m_position - 1; code = SB_LINELEFT; break;
    case VK_RIGHT:
    case VK_DOWN: position = m_position + 1; code = SB_LINERIGHT; break;
    default: return;
    }
    SetPos(position);
    Notify(code);
}

void CSkinSlider::OnKeyUp(UINT, UINT, UINT) { Notify(SB_ENDSCROLL); }

LRESULT CSkinSlider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The standard control's rectangles do not describe the bitmaps: the caller's rectangle is
    // left untouched.
    if (message == TBM_GETTHUMBRECT || message == TBM_GETCHANNELRECT)
        return CSliderCtrl::WindowProc(message, wParam, 0);
    // The capture is the slider's own: the standard control would report an end of tracking it
    // never began.
    if (message == WM_CAPTURECHANGED) return 0;
    return CSliderCtrl::WindowProc(message, wParam, lParam);
}
