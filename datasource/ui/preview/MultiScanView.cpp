/*
 * Keeps the job list's items as off-screen pictures and turns mouse actions on them into calls on
 * the preview view. Background, icons, thumbnail and selection outline are painted into an item's
 * own surface, and OnPaint copies the surfaces in use to the window. The hover faces of the icons
 * exist on the window alone, so a repaint shows the normal ones again. Mouse moves record which
 * icon is under the pointer, and a click acts on that record. The outline is drawn by inversion,
 * so a change of selection takes two calls of SetSelectedItem, first for the old item and then for
 * the new one.
 */
#include "MultiScanView.h"

#include "../ResourceIds.h"
#include "MainDlg.h"
#include "MultiScanDlg.h"
#include "MultiScanLayout.h"
#include "PrescanView.h"
#include "ScanImage.h"

IMPLEMENT_DYNCREATE(CMultiScanView, CScrollView)

BEGIN_MESSAGE_MAP(CMultiScanView, CScrollView)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_NCHITTEST()
END_MESSAGE_MAP()

namespace {

constexpr COLORREF kItemBackground = RGB(232, 232, 232);
constexpr COLORREF kOutline = RGB(18, 153, 27);
constexpr int kItemWidth = 205;

CMainDlg* Main() { return CMainDlg::Current(); }

// The handle test keeps LoadBitmap from being called on an object that already holds a bitmap;
// after a failed load the next call tries again.
void LoadOnce(CBitmap& bitmap, UINT id) {
    if (!bitmap.GetSafeHandle()) bitmap.LoadBitmap(id);
}

}  // namespace

CMultiScanView::CMultiScanView() = default;
CMultiScanView::~CMultiScanView() = default;

CDC* CMultiScanView::ItemDC(int index) {
    if (index < 0 || index >= kItems) return nullptr;
    // The ready flag is set only once Create has succeeded, so a surface that could not be made is
    // tried again at the next call.
    if (!m_itemReady[index] && !m_items[index].Create(CSize(kItemWidth, z58ui::kItemHeight))) return nullptr;
    m_itemReady[index] = true;
    CDC* dc = nullptr;
    return m_items[index].GetMemDC(&dc) ? dc : nullptr;
}

void CMultiScanView::OnInitialUpdate() {
    CScrollView::OnInitialUpdate();
    SetScrollSizes(MM_TEXT, CSize(100, 100));
}

void CMultiScanView::DrawBitmap(CDC* dc, CBitmap& bitmap, int x, int y) {
    BITMAP info{};
    if (!dc || !bitmap.GetSafeHandle() || !bitmap.GetBitmap(&info)) return;
    CDC source;
    source.CreateCompatibleDC(dc);
    CBitmap* old = source.SelectObject(&bitmap);
    dc->BitBlt(x, y, info.bmWidth, info.bmHeight, &source, 0, 0, SRCCOPY);
    // The bitmap has to leave the temporary context: GDI can neither delete a bitmap that is still
    // selected nor select it into a second context.
    source.SelectObject(old);
}

void CMultiScanView::DrawIconOnWindow(UINT bitmapId, int item, int top) {
    if (!GetSafeHwnd()) return;
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(bitmapId)) return;
    const CPoint scroll = GetScrollPosition();
    CClientDC dc(this);
    // For item 2 with top 93 and the list scrolled down by 60, the icon lands at window y 2 x 150
    // + 93 - 60 = 333.
    DrawBitmap(&dc, bitmap, 100 - scroll.x, item * z58ui::kItemHeight + top - scroll.y);
}

void CMultiScanView::SetListHeight(int n) {
    if (GetSafeHwnd()) SetScrollSizes(MM_TEXT, CSize(150, z58ui::ListScrollHeight(n)));
}

void CMultiScanView::ClearItem(int index) {
    if (index < 0 || index >= kItems) return;
    CDC* dc = ItemDC(index);
    if (!dc) return;
    LoadOnce(m_infoIcon, IDB_MS_INFO);
    LoadOnce(m_deleteIcon, IDB_MS_DELETE);
    dc->FillSolidRect(0, 0, kItemWidth, z58ui::kItemHeight, kItemBackground);
    DrawBitmap(dc, m_infoIcon, 100, 33);
    DrawBitmap(dc, m_deleteIcon, 100, 93);
}

void CMultiScanView::ResetItems() {
    for (int i = 0; i < kItems; ++i)
        if (CDC* dc = ItemDC(i)) dc->FillSolidRect(0, 0, 150, 150, kItemBackground);
    m_count = 0;
    m_selected = -1;
    SetListHeight(0);
}

void CMultiScanView::RemoveAllItems() {
    if (m_selected >= 0) SetSelectedItem(m_selected);
    // The loop runs over m_count, so the count may be zeroed only afterwards.
    for (int i = 0; i < m_count && i < kItems; ++i) ClearItem(i);
    m_count = 0;
    m_selected = -1;
    SetListHeight(0);
    if (GetSafeHwnd()) Repaint();
}

void CMultiScanView::SetItemCount(int n) {
    // Holding the count within 0..kItems keeps it inside the item arrays.
    n = n < 0 ? 0 : (n > kItems ? kItems : n);
    if (n != m_count) SetListHeight(n);
    m_count = n;
}

void CMultiScanView::SetSelectedItem(int index) {
    // Stored before the range test, so -1 means no selection and draws nothing. The outline of the
    // former item is not removed here; the caller does that first.
    m_selected = index;
    if (index < 0 || index >= kItems) return;
    CDC* dc = ItemDC(index);
    if (!dc) return;
    CPen pen(PS_SOLID, 2, kOutline);
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    // Drawing twice restores the pixels: on a true-colour surface the red part 232 under the pen's
    // 18 becomes NOT(232 XOR 18) = 5, and the second pass turns 5 back into 232.
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    dc->Rectangle(2, 2, 145, 148);
    dc->SetROP2(oldRop);
    if (oldBrush) dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    if (GetSafeHwnd()) Repaint();
}

void CMultiScanView::ShowJobThumbnail(CScanImage* image, RECT s, int number, int select) {
    if (number < 1 || number > kItems || !GetSafeHwnd()) return;
    const int item = number - 1;
    CPoint scroll = GetScrollPosition();
    int y = 0;
    if (z58ui::ScrollForItem(number, scroll.y, y)) {
        ScrollToPosition(CPoint(scroll.x, y));
        // Read back because the view limits the position to its scroll range, and the copy to the
        // window below depends on the real one. Item 4 seen from position 0, for example, asks for
        // 4 x 150 - 330 = 270.
        scroll = GetScrollPosition();
        Repaint();
    }
    if (select && item != m_selected) {
        if (m_selected >= 0) SetSelectedItem(m_selected);
        SetSelectedItem(item);
        Repaint();
    }
    CDC* dc = ItemDC(item);
    if (!dc) return;
    LoadOnce(m_thumbFrame, IDB_THUMB_FRAME);
    // The frame goes down first and covers the previous thumbnail, which may have had another
    // shape: a 300 x 400 source gives 64 x 82 pixels, a 400 x 300 one 82 x 64.
    DrawBitmap(dc, m_thumbFrame, 8, 32);
    z58ui::Box box{};
    if (!z58ui::ThumbnailBox(s.right - s.left, s.bottom - s.top, box) || !image || !image->GetBits()) return;
    const RECT dst = {box.left, box.top, box.right, box.bottom};
    dc->SetStretchBltMode(COLORONCOLOR);
    image->Draw(dc->GetSafeHdc(), &dst, &s, SRCCOPY);
    CClientDC screen(this);
    screen.BitBlt(-scroll.x, item * z58ui::kItemHeight - scroll.y, 150, 150, dc, 0, 0, SRCCOPY);
}

void CMultiScanView::DeleteItem(int a) {
    if (a < 0 || a >= m_count) return;
    CMainDlg* main = Main();
    CPrescanView* view = main ? main->GetPrescanView() : nullptr;
    if (view) view->UpdateCurrentJob();
    for (int i = a; i + 1 < m_count && i + 1 < kItems; ++i) {
        CDC* to = ItemDC(i);
        CDC* from = ItemDC(i + 1);
        // Only the framed thumbnail moves up, as the background and icons are alike in the items
        // and the outline runs outside this square. Deleting item 1 of 4 copies 2 to 1 and 3 to 2.
        if (to && from) to->BitBlt(8, 32, 86, 86, from, 8, 32, SRCCOPY);
    }
    // Worked out while m_count still includes the deleted item. With 4 items, item 3 selected and
    // item 1 deleted, the selection becomes 2; the old outline then comes off before the new one
    // is drawn.
    const int selected = z58ui::SelectionAfterDelete(a, m_selected, m_count);
    if (m_selected >= 0) SetSelectedItem(m_selected);
    SetSelectedItem(selected);
    // The last surface still holds the picture that was just copied upwards, so it is emptied for
    // the next job that uses it, before the count drops.
    ClearItem(m_count - 1);
    --m_count;
    SetListHeight(m_count);
    Repaint();
    if (view) {
        // The job goes first, because m_selected already counts in the shortened list.
        view->DeleteJob(a);
        if (m_selected < 0) view->Invalidate(TRUE);
        else view->LoadJobIntoPages(m_selected, 1);
    }
    if (main) {
        main->UpdateSizeInfo();
        CRect info;
        main->InvalidateRect(&main->GetInfoRect(info), FALSE);
        // Kept as the last step, since closing the panel can take this window with it.
        if (m_count == 0) main->GetMultiScanDlg()->OnQuit();
    }
}

void CMultiScanView::OnPaint() {
    CPaintDC dc(this);
    // Moves the origin by the scroll position, so the drawing below can use list coordinates.
    OnPrepareDC(&dc);
    dc.FillSolidRect(0, 0, kItemWidth, kItems * z58ui::kItemHeight, kItemBackground);
    for (int i = 0; i < m_count && i < kItems; ++i)
        if (CDC* item = ItemDC(i)) dc.BitBlt(0, i * z58ui::kItemHeight, kItemWidth, z58ui::kItemHeight, item, 0, 0, SRCCOPY);
}

// Draws only on a change. When the pointer jumps from item 2 to item 3, the first part restores 2
// and sets `hovered` to -1, which lets the second part light up 3.
void CMultiScanView::UpdateHover(int& hovered, int under, UINT normal, UINT hover, int top) {
    if (hovered >= 0 && under != hovered) {
        DrawIconOnWindow(normal, hovered, top);
        hovered = -1;
    }
    if (under >= 0 && hovered < 0) {
        hovered = under;
        DrawIconOnWindow(hover, under, top);
    }
}

void CMultiScanView::OnMouseMove(UINT, CPoint point) {
    const CPoint scroll = GetScrollPosition();
    const int y = point.y + scroll.y;
    const int i = z58ui::ItemAt(y, m_count);
    // The point within the item: window y 190 at scroll position 270 is list y 460, which is item
    // 3 at local y 10.
    const CPoint local(point.x + scroll.x, y - (i < 0 ? 0 : i) * z58ui::kItemHeight);
    const bool onInfo = i >= 0 && m_infoArea.PtInRect(local);
    const bool onDelete = i >= 0 && m_deleteArea.PtInRect(local);
    UpdateHover(m_hoverInfo, onInfo ? i : -1, IDB_MS_INFO, IDB_MS_INFO_H, 33);
    UpdateHover(m_hoverDelete, onDelete ? i : -1, IDB_MS_DELETE, IDB_MS_DELETE_H, 93);
    Default();
}

// Over a scroll bar the client area gets no mouse moves, so OnMouseMove cannot restore a lit icon;
// the hit test does it instead.
LRESULT CMultiScanView::OnNcHitTest(CPoint point) {
    const LRESULT answer = CScrollView::OnNcHitTest(point);
    if (answer == HTHSCROLL || answer == HTVSCROLL) {
        if (m_hoverInfo >= 0) DrawIconOnWindow(IDB_MS_INFO, m_hoverInfo, 33);
        if (m_hoverDelete >= 0) DrawIconOnWindow(IDB_MS_DELETE, m_hoverDelete, 93);
    }
    return answer;
}

void CMultiScanView::OnLButtonDown(UINT, CPoint point) {
    CMainDlg* main = Main();
    CPrescanView* view = main ? main->GetPrescanView() : nullptr;
    if (m_hoverDelete >= 0) {
        const int item = m_hoverDelete;
        DrawIconOnWindow(IDB_MS_DELETE, item, 93);
        DeleteItem(item);
        m_hoverDelete = -1;
        // The items have moved under a pointer that stood still, so a mouse move is sent to find
        // the icon now beneath it. The handle test covers the case where deleting the last job
        // closed the window.
        if (GetSafeHwnd()) SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
        return;
    }
    if (m_hoverInfo >= 0) {
        const int item = m_hoverInfo;
        DrawIconOnWindow(IDB_MS_INFO, item, 33);
        if (view) view->UpdateCurrentJob();
        if (main) {
            CJobInfoDlg* popup = main->GetMultiScanDlg()->GetJobInfoDlg();
            popup->SetJob(item, point.x, point.y);
            popup->DoModal();
        }
        m_hoverInfo = -1;
        return;
    }
    const CPoint scroll = GetScrollPosition();
    const int y = point.y + scroll.y;
    const int i = z58ui::ItemAt(y, m_count);
    if (i < 0) return;
    if (m_itemRect.PtInRect(CPoint(point.x + scroll.x, y - i * z58ui::kItemHeight)) && i != m_selected) {
        if (m_selected >= 0) SetSelectedItem(m_selected);
        SetSelectedItem(i);
        Repaint();
        if (view) view->SelectJob(i);
    }
    Default();
}

void CMultiScanView::OnDestroy() {
    for (int i = 0; i < kItems; ++i) {
        m_items[i].Release();
        // With the flag cleared, ItemDC creates the surface anew if it is asked for again.
        m_itemReady[i] = false;
    }
    m_infoIcon.DeleteObject();
    m_deleteIcon.DeleteObject();
    m_thumbFrame.DeleteObject();
    CScrollView::OnDestroy();
}
