/*
 * Draws a button from bitmaps and keeps the hover, press, check and tooltip state that goes with
 * it. PreSubclassWindow reads the button's kind and makes it owner-drawn, SetBitmaps loads the
 * faces, and the mouse handlers change the state and invalidate, after which DrawItem picks a
 * face. The check state lives in m_checked, since an owner-drawn button keeps none itself; a radio
 * button clears its group by posting WM_SKIN_UNCHECK. Enter becomes a WM_COMMAND to the parent,
 * and the other keys are swallowed.
 */
#include "SkinButton.h"

#include <string.h>

#include <string>

namespace {
const UINT kCaptionFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

void FillFace(CDC* pDC, const CRect& rect) { pDC->FillSolidRect(&rect, ::GetSysColor(COLOR_BTNFACE)); }

// A missing or unloaded bitmap gives (0, 0), which TileBitmap relies on.
CSize BitmapSize(CBitmap* pBitmap) {
    BITMAP bm{};
    if (!pBitmap || !pBitmap->m_hObject || !pBitmap->GetBitmap(&bm)) return CSize(0, 0);
    return CSize(bm.bmWidth, bm.bmHeight);
}

// Id 0 stands for a face that is not supplied. The bitmap object must be empty before loading,
// which is why SetBitmaps deletes the old ones first.
void LoadIf(CBitmap& bitmap, UINT id) {
    if (id) bitmap.LoadBitmap(id);
}

// A memory context holding a bitmap for the lifetime of the object.
class SelectedBitmap {
public:
    SelectedBitmap(CDC* pCompatible, CBitmap* pBitmap) {
        m_dc.CreateCompatibleDC(pCompatible);
        m_old = m_dc.SelectObject(pBitmap);
    }
    // A bitmap can be selected into one context at a time, so it is released here for the next
    // draw.
    ~SelectedBitmap() { m_dc.SelectObject(m_old); }
    CDC* operator->() { return &m_dc; }
    CDC* dc() { return &m_dc; }

private:
    CDC m_dc;
    CBitmap* m_old;
};
}  // namespace

BEGIN_MESSAGE_MAP(CSkinButton, CButton)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KILLFOCUS()
    ON_WM_MOUSELEAVE()
    ON_MESSAGE(BM_SETCHECK, OnSetCheck)
    ON_MESSAGE(BM_GETCHECK, OnGetCheck)
    ON_MESSAGE(WM_SKIN_UNCHECK, OnSkinUncheck)
END_MESSAGE_MAP()

CSkinButton::CSkinButton() : m_textColour(::GetSysColor(COLOR_BTNTEXT)) {}

CSkinButton::~CSkinButton() {
    m_region = nullptr;  // the window owns it
}

// Loads the faces but does not repaint for them; the progress dialog, for one, invalidates the
// button itself. A mask shapes the window, so it should be given when the window already exists.
void CSkinButton::SetBitmaps(UINT normal, UINT pressed, UINT hover, UINT disabled, UINT focus, UINT mask,
                             short drawMode, short edge, short focusInset) {
    // The same bitmaps again (a window made anew for every scan sets them each time): the loaded
    // ones stay, which saves their loading.
    const UINT ids[5] = {normal, pressed, hover, disabled, focus};
    // The mask's id is not remembered, so a call with a mask, or after one, loads everything
    // again.
    const bool same = !mask && !m_mask.m_hObject && memcmp(ids, m_bitmapIds, sizeof ids) == 0;
    if (!same) {
        for (CBitmap* b : {&m_normal, &m_pressed, &m_disabled, &m_mask, &m_hoverBitmap, &m_focus}) b->DeleteObject();
        LoadIf(m_normal, normal);
        LoadIf(m_pressed, pressed);
        LoadIf(m_hoverBitmap, hover);
        LoadIf(m_focus, focus);
        // Without a disabled face the normal one is shown.
        LoadIf(m_disabled, disabled ? disabled : normal);
        memcpy(m_bitmapIds, ids, sizeof ids);
    }
    // 0 draws at the bitmap's own size, 1 stretches, 2 tiles.
    m_drawMode = drawMode < 0 ? 0 : (drawMode > 2 ? 2 : drawMode);
    m_edge = edge;
    m_focusInset = focusInset < 0 ? 0 : focusInset;
    if (!mask) return;
    LoadIf(m_mask, mask);
    HRGN region = CreateRegionFromMask(&m_mask, RGB(255, 255, 255));
    // Once SetWindowRgn succeeds the system owns the region and it must not be deleted here.
    if (region && m_hWnd && SetWindowRgn(region, TRUE)) {
        m_region = region;
    } else if (region) {
        ::DeleteObject(region);  // no window took it
    }
    // At the bitmap's own size nothing is scaled, so the window takes the mask's size instead.
    if (m_drawMode == 0 && m_hWnd) {
        CSize size = BitmapSize(&m_mask);
        SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE);
    }
}

// Makes the tooltip on first need; false without a window or if its creation fails.
bool CSkinButton::EnsureTooltip() {
    if (!m_hWnd) return false;
    if (m_tooltip.GetSafeHwnd()) return true;
    if (!m_tooltip.Create(this)) return false;
    m_tooltip.Activate(TRUE);
    return true;
}

void CSkinButton::SetTooltipText(LPCSTR text) {
    // Has to be read before EnsureTooltip creates the window: a new tooltip needs AddTool, an
    // existing one a change of its text.
    bool existed = m_tooltip.GetSafeHwnd() != nullptr;
    if (!EnsureTooltip()) return;
    if (existed) m_tooltip.UpdateTipText(text ? text : "", this);
    else m_tooltip.AddTool(this, text ? text : "");
}

void CSkinButton::SetTooltipText(UINT nIDText) {
    bool existed = m_tooltip.GetSafeHwnd() != nullptr;
    if (!EnsureTooltip()) return;
    if (existed) m_tooltip.UpdateTipText(nIDText, this);
    else m_tooltip.AddTool(this, nIDText);
}

// Sets the look alone; neither the check state nor the system's pushed state is touched.
void CSkinButton::SetPressed(BOOL state) {
    m_pressedLook = state != 0;
    if (m_hWnd) Invalidate(TRUE);
}

void CSkinButton::PreSubclassWindow() {
    // The kind is read before BS_OWNERDRAW is added below. The automatic check box is style 3 and
    // the automatic radio button 9, but with 0x0B or-ed in both read 0x0B and could no longer be
    // told apart.
    const BYTE style = (BYTE)(GetStyle() & 0xFF);
    if ((style & 0x03) == 0x03) m_kind = kCheckBox;
    else if ((style & 0x09) == 0x09) m_kind = kRadioButton;
    else m_kind = kPushButton;
    // The mouse state and the tooltip belong to the window: a module-wide button subclassed onto
    // a new dialog starts afresh (its tooltip is made again by the next SetTooltipText).
    m_hover = false;
    m_mouseDown = false;
    if (m_tooltip.GetSafeHwnd()) m_tooltip.DestroyWindow();
    CButton::PreSubclassWindow();
    ModifyStyle(0, BS_OWNERDRAW);
}

// --- Drawing ----------------------------------------------------------------------------------

bool CSkinButton::IsUnderCursor(CPoint screenPoint) const { return ::WindowFromPoint(screenPoint) == m_hWnd; }

// Chooses the face in a fixed order: disabled, pressed look, hover, focus, normal. The caption is
// drawn last, over the bitmap.
void CSkinButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    const UINT state = lpDIS->itemState;

    // While the left button is held, the pushed state follows the cursor; a change draws again.
    if (m_mouseDown && ::GetCapture() == m_hWnd) {
        CPoint cursor;
        ::GetCursorPos(&cursor);
        const bool over = IsUnderCursor(cursor);
        const bool pushed = (GetState() & BST_PUSHED) != 0;
        if (over && !pushed) {
            SetState(TRUE);
            return;
        }
        if (!over && pushed) {
            SetState(FALSE);
            return;
        }
    }

    std::wstring caption((size_t)::GetWindowTextLengthW(m_hWnd) + 1, L'\0');
    // The buffer has room for the terminator; the resize cuts the string to the characters really
    // copied.
    caption.resize((size_t)::GetWindowTextW(m_hWnd, &caption[0], (int)caption.size()));
    auto drawCaption = [&](CRect r, COLORREF colour) {
        pDC->SetTextColor(colour);
        ::DrawTextW(pDC->m_hDC, caption.c_str(), (int)caption.size(), &r, kCaptionFormat);
    };
    CRect rect = lpDIS->rcItem;
    CRect text = rect;
    // The caption keeps 2 pixels clear of the focus rectangle: an inset of 3 leaves 5 on each
    // side.
    text.left += m_focusInset + 2;
    text.right -= m_focusInset + 2;
    pDC->SetBkMode(TRANSPARENT);

    if (state & ODS_DISABLED) {
        if (m_disabled.m_hObject) DrawBitmap(pDC, &m_disabled, rect, m_drawMode);
        else FillFace(pDC, rect);
        if (m_edge) pDC->DrawEdge(&rect, EDGE_RAISED, BF_RECT);
        // A light copy with a grey one drawn a pixel up and to the left gives the engraved look of
        // disabled text.
        drawCaption(text, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        text.OffsetRect(-1, -1);
        drawCaption(text, ::GetSysColor(COLOR_GRAYTEXT));
        return;
    }

    if (m_pressedLook) {
        if (m_pressed.m_hObject) DrawBitmap(pDC, &m_pressed, rect, m_drawMode);
        else FillFace(pDC, rect);
        // The caption moves a pixel down and right, along with the sunken face.
        text.OffsetRect(1, 1);
        if (m_edge) pDC->DrawEdge(&rect, EDGE_SUNKEN, BF_RECT);
    } else {
        // Without a normal bitmap the plain face is used, even if hover or focus bitmaps were
        // loaded.
        if (!m_normal.m_hObject) FillFace(pDC, rect);
        else if (m_hover && m_hoverBitmap.m_hObject) DrawBitmap(pDC, &m_hoverBitmap, rect, m_drawMode);
        else if ((state & ODS_FOCUS) && m_focus.m_hObject) DrawBitmap(pDC, &m_focus, rect, m_drawMode);
        else DrawBitmap(pDC, &m_normal, rect, m_drawMode);
        if (m_edge) pDC->DrawEdge(&rect, EDGE_RAISED, BF_RECT);
    }
    if ((state & ODS_FOCUS) && m_focusInset > 0) {
        CRect focus = rect;
        focus.DeflateRect(m_focusInset, m_focusInset);
        pDC->DrawFocusRect(&focus);
    }
    drawCaption(text, m_textColour);
}

// Tiling ignores the mask; the other two modes apply it if one is loaded.
void CSkinButton::DrawBitmap(CDC* pDC, CBitmap* pBitmap, const CRect& rect, int drawMode) {
    if (drawMode == 2) {
        TileBitmap(pDC, pBitmap, rect);
        return;
    }
    if (!pBitmap || !pBitmap->m_hObject) return;
    const CSize image = BitmapSize(pBitmap);
    const int width = rect.Width(), height = rect.Height();
    SelectedBitmap source(pDC, pBitmap);

    if (m_mask.m_hObject) {
        // Compose over what the target shows: white mask pixels keep the background.
        const CSize maskSize = BitmapSize(&m_mask);
        CDC temp;
        temp.CreateCompatibleDC(pDC);
        CBitmap surface;
        surface.CreateCompatibleBitmap(pDC, width, height);
        CBitmap* oldSurface = temp.SelectObject(&surface);
        // Starts from what the target shows now, so that the masked-out pixels can keep it.
        temp.BitBlt(0, 0, width, height, pDC, rect.left, rect.top, SRCCOPY);
        SelectedBitmap mask(pDC, &m_mask);
        auto put = [&](CDC* from, CSize size, DWORD rop) {
            if (drawMode == 1) temp.StretchBlt(0, 0, width, height, from, 0, 0, size.cx, size.cy, rop);
            else temp.BitBlt(0, 0, size.cx, size.cy, from, 0, 0, rop);
        };
        // XOR, AND, XOR merges image and background. Take background 0x50 and image 0x33: the
        // first step gives 0x63. A white mask keeps 0x63 and the last step returns 0x50, the
        // background; a black mask makes it 0 and the last step gives 0x33, the image.
        put(source.dc(), image, SRCINVERT);
        put(mask.dc(), maskSize, SRCAND);
        put(source.dc(), image, SRCINVERT);
        pDC->BitBlt(rect.left, rect.top, width, height, &temp, 0, 0, SRCCOPY);
        // The surface is destroyed before temp, so it has to be deselected first.
        temp.SelectObject(oldSurface);
        return;
    }
    if (drawMode == 1) {
        pDC->StretchBlt(rect.left, rect.top, width, height, source.dc(), 0, 0, image.cx, image.cy, SRCCOPY);
    } else {
        // The smaller of image and rectangle is copied; an image smaller than the button leaves
        // the remainder as it was.
        pDC->BitBlt(rect.left, rect.top, image.cx < width ? image.cx : width, image.cy < height ? image.cy : height,
                    source.dc(), 0, 0, SRCCOPY);
    }
}

void CSkinButton::TileBitmap(CDC* pDC, CBitmap* pBitmap, const CRect& rect) {
    const CSize image = BitmapSize(pBitmap);
    // A zero size would keep the loops below from advancing.
    if (image.cx <= 0 || image.cy <= 0) return;
    SelectedBitmap source(pDC, pBitmap);
    for (int y = rect.top; y < rect.bottom; y += image.cy) {
        for (int x = rect.left; x < rect.right; x += image.cx) {
            // The last column and row are cut at the edge: 30-pixel tiles over a width of 100 end
            // with one 10 pixels wide.
            const int w = rect.right - x < image.cx ? rect.right - x : image.cx;
            const int h = rect.bottom - y < image.cy ? rect.bottom - y : image.cy;
            pDC->BitBlt(x, y, w, h, source.dc(), 0, 0, SRCCOPY);
        }
    }
}

// Builds the window shape row by row from runs of pixels that differ from the transparent colour.
// The match is exact, so an almost white pixel belongs to the shape. The caller owns the result,
// which is null without a bitmap and empty if every pixel is transparent.
HRGN CSkinButton::CreateRegionFromMask(CBitmap* pBitmap, COLORREF transparent) {
    if (!pBitmap || !pBitmap->m_hObject) return nullptr;
    const CSize size = BitmapSize(pBitmap);
    HDC window = ::GetDC(m_hWnd);
    CDC memory;
    memory.CreateCompatibleDC(CDC::FromHandle(window));
    CBitmap* old = memory.SelectObject(pBitmap);
    // CombineRgn needs an existing region as its destination, so it starts from an empty one.
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < size.cy; ++y) {
        int x = 0;
        while (x < size.cx) {
            while (x < size.cx && memory.GetPixel(x, y) == transparent) ++x;
            const int start = x;
            while (x < size.cx && memory.GetPixel(x, y) != transparent) ++x;
            // A row with opaque pixels 5 to 9 adds the rectangle from 5 to 10. Transparent pixels
            // at the row's end leave start equal to x and add nothing.
            if (x > start) {
                HRGN run = ::CreateRectRgn(start, y, x, y + 1);
                ::CombineRgn(region, region, run, RGN_OR);
                ::DeleteObject(run);
            }
        }
    }
    // SetBitmaps keeps this bitmap for DrawBitmap, which must be able to select it again.
    memory.SelectObject(old);
    ::ReleaseDC(m_hWnd, window);
    return region;
}

// --- Mouse, focus and check state ----------------------------------------------------------------

void CSkinButton::RelayToTooltip(UINT message, UINT flags, CPoint point) {
    // The handlers receive no MSG, so one is rebuilt for the tooltip, which times its display by
    // the button's mouse messages. Without a tooltip nothing happens.
    if (!m_tooltip.GetSafeHwnd()) return;
    MSG msg{};
    msg.hwnd = m_hWnd;
    msg.message = message;
    msg.wParam = flags;
    msg.lParam = MAKELPARAM(point.x, point.y);
    msg.time = 0;
    msg.pt = point;
    m_tooltip.RelayEvent(&msg);
}

// Reports the background as erased, which avoids a flash before DrawItem paints.
BOOL CSkinButton::OnEraseBkgnd(CDC*) { return TRUE; }

void CSkinButton::OnLButtonDown(UINT nFlags, CPoint point) {
    RelayToTooltip(WM_LBUTTONDOWN, nFlags, point);
    if (m_hover) {
        // Ends the leave tracking for the time of the press; with m_hover false, a later move
        // without capture starts it again.
        TRACKMOUSEEVENT tme{sizeof tme, TME_CANCEL | TME_LEAVE, m_hWnd, 0};
        if (::TrackMouseEvent(&tme)) m_hover = false;
    }
    Default();  // the standard button captures the mouse and goes pushed
    // Set after the default handling, so that a draw made during it does not yet enter DrawItem's
    // cursor tracking.
    m_mouseDown = true;
}

void CSkinButton::OnMouseMove(UINT nFlags, CPoint point) {
    RelayToTooltip(WM_MOUSEMOVE, nFlags, point);
    if (m_mouseDown && ::GetCapture() == m_hWnd) {
        CPoint screen = point;
        ClientToScreen(&screen);
        const bool over = IsUnderCursor(screen);
        // Acts on a change alone, so moving about inside the pressed button does not redraw it
        // each time.
        if (over != ((GetState() & BST_PUSHED) != 0)) {
            SetState(over);
            Invalidate();
        }
    } else if (!m_hover) {
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
        // Tracking ends with each WM_MOUSELEAVE and must be asked for again. If the request fails,
        // hover stays off, as no leave message would come to clear it.
        if (::TrackMouseEvent(&tme)) {
            m_hover = true;
            Invalidate();
        }
    }
    Default();
}

void CSkinButton::OnMouseLeave() {
    m_hover = false;
    Invalidate();
}

void CSkinButton::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_kind == kCheckBox || m_kind == kRadioButton) {
        CPoint screen = point;
        ClientToScreen(&screen);
        // Done before Default, which notifies the parent of the click, so a parent that asks for
        // the check state in its handler gets the new one. A release outside the button changes
        // nothing; a radio button is set and never toggled off.
        if (IsUnderCursor(screen)) SendMessage(BM_SETCHECK, m_kind == kCheckBox ? !m_checked : TRUE);
    }
    RelayToTooltip(WM_LBUTTONUP, nFlags, point);
    m_mouseDown = false;
    Default();
}

// m_mouseDown stays unset for this second press, but the release that follows still toggles a
// check box.
void CSkinButton::OnLButtonDblClk(UINT, CPoint) { Default(); }

void CSkinButton::OnKillFocus(CWnd*) {
    // Losing the focus in mid-press gives up the capture, so the pushed state stops following the
    // cursor.
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
        m_mouseDown = false;
    }
    Default();
}

LRESULT CSkinButton::OnSetCheck(WPARAM wParam, LPARAM) {
    // A push button never becomes checked, whatever is asked.
    m_checked = m_kind != kPushButton && wParam != 0;
    if (m_kind == kRadioButton && m_checked) {
        if (CWnd* parent = GetParent()) {
            // Around the group once; a hidden or disabled button is not in the dialog manager's
            // cycle, so the walk also ends where it began.
            CWnd* first = parent->GetNextDlgGroupItem(this);
            for (CWnd* item = first; item && item->m_hWnd != m_hWnd;) {
                // Posted, so the other buttons clear themselves after this handler has returned.
                item->PostMessage(WM_SKIN_UNCHECK, 0, 0);
                item = parent->GetNextDlgGroupItem(item);
                if (item && item->m_hWnd == first->m_hWnd) break;
            }
        }
    }
    Invalidate();
    return 0;
}

LRESULT CSkinButton::OnGetCheck(WPARAM, LPARAM) { return m_checked ? 1 : 0; }

LRESULT CSkinButton::OnSkinUncheck(WPARAM, LPARAM) {
    // A button that is already clear is not redrawn.
    if (m_checked) {
        m_checked = false;
        Invalidate();
    }
    return 0;
}

// --- Keyboard ---------------------------------------------------------------------------------

BOOL CSkinButton::PreTranslateMessage(MSG* pMsg) {
    // Handles keys while the button has the focus: Tab, Escape and Space stop here and do not
    // reach the dialog's own key handling.
    if (pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == VK_RETURN) {
            // The notification code is 0, which is BN_CLICKED, but lParam carries no button
            // handle, so the parent must go by the id.
            if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, (WPARAM)GetDlgCtrlID(), 0);
        }
        return TRUE;
    }
    if (pMsg->message == WM_KEYUP) return TRUE;
    return CButton::PreTranslateMessage(pMsg);
}

LRESULT CSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Catches keys from loops that dispatch without PreTranslateMessage, such as
    // PumpWaitingMessages of the progress window; there Enter has no effect either.
    if (message == WM_KEYDOWN || message == WM_KEYUP) return 1;
    return CButton::WindowProc(message, wParam, lParam);
}
