/*
 * Holds the steps that skinned windows share: shaping the window, filling an off-screen surface
 * from a bitmap, copying that surface to the screen, and answering hit-test and colour messages.
 * PaintSurface shows what LoadSurface has put into the surface; the functions keep no state of
 * their own between calls.
 */
#include "SkinnedWindow.h"

#include "DialogBrush.h"
#include "OffscreenBitmap.h"

BOOL ApplyWindowShape(HWND window, const z58ui::WindowShape& shape, BOOL redraw) {
    const z58ui::Box& r = shape.rounded;
    const z58ui::Box& p = shape.plain;
    HRGN rounded = ::CreateRoundRectRgn(r.left, r.top, r.right, r.bottom, shape.ellipse, shape.ellipse);
    HRGN plain = shape.plainEllipse ? ::CreateRoundRectRgn(p.left, p.top, p.right, p.bottom, shape.plainEllipse,
                                                           shape.plainEllipse)
                                    : ::CreateRectRgn(p.left, p.top, p.right, p.bottom);
    // CombineRgn writes into an existing region, so an empty one is made first.
    HRGN united = ::CreateRectRgn(0, 0, 0, 0);
    const bool made = rounded && plain && united && ::CombineRgn(united, rounded, plain, RGN_OR) != ERROR;
    if (rounded) ::DeleteObject(rounded);
    if (plain) ::DeleteObject(plain);
    // A successful SetWindowRgn hands the region over to the system, so it is deleted here only on
    // failure.
    if (made && ::SetWindowRgn(window, united, redraw)) return TRUE;
    if (united) ::DeleteObject(united);
    return FALSE;
}

// A frame or caption makes left and top negative: a client origin 8 right of and 30 below the
// window's corner gives -8 and -30.
z58ui::Box WindowBoxInClient(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ::ScreenToClient(window, &corners[0]);
    ::ScreenToClient(window, &corners[1]);
    return z58ui::Box{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

BOOL LoadSurface(COffscreenBitmap& surface, UINT bitmapId, CSize* size) {
    CBitmap bitmap;
    BITMAP info{};
    if (!bitmap.LoadBitmap(bitmapId) || !bitmap.GetBitmap(&info)) return FALSE;
    CDC* target = nullptr;
    if (!surface.Create(CSize(info.bmWidth, info.bmHeight)) || !surface.GetMemDC(&target)) return FALSE;
    CDC source;
    source.CreateCompatibleDC(target);
    CBitmap* old = source.SelectObject(&bitmap);
    target->BitBlt(0, 0, info.bmWidth, info.bmHeight, &source, 0, 0, SRCCOPY);
    source.SelectObject(old);
    if (size) *size = CSize(info.bmWidth, info.bmHeight);
    return TRUE;
}

void PaintSurface(CWnd& window, COffscreenBitmap* surface) {
    // Constructed before the surface check because it validates the update region; without that
    // WM_PAINT would keep coming.
    CPaintDC dc(&window);
    CDC* memory = nullptr;
    if (!surface || !surface->GetMemDC(&memory)) return;
    CRect client;
    window.GetClientRect(&client);
    dc.BitBlt(0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
}

LRESULT DragStripHitTest(CWnd& window, LRESULT frameworkAnswer, CPoint screenPoint, const RECT* strip) {
    // Borders and other non-client answers pass through unchanged; HTCAPTION lets Windows itself
    // move the window.
    if (frameworkAnswer != HTCLIENT || !strip) return frameworkAnswer;
    window.ScreenToClient(&screenPoint);
    return ::PtInRect(strip, screenPoint) ? HTCAPTION : frameworkAnswer;
}

HBRUSH EditPartColour(CDC* pDC, UINT nCtlColor, HBRUSH frameworkBrush) {
    if (nCtlColor != CTLCOLOR_EDIT && nCtlColor != CTLCOLOR_LISTBOX) return frameworkBrush;
    pDC->SetBkColor(RGB(212, 208, 199));
    return GetDialogBkBrush();
}
