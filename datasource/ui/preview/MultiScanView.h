// The multi-scan panel's job list (child of the panel): one 205 x 150 item per job of the preview
// view, drawn on its own surface with the job's thumbnail in a frame, an information icon and a
// delete icon; the selected item carries a green outline. Clicking an item makes its job current,
// the information icon opens the job information popup, the delete icon deletes the job.
#pragma once
#include <afxwin.h>

#include "OffscreenBitmap.h"

class CScanImage;

class CMultiScanView : public CScrollView {
    DECLARE_DYNCREATE(CMultiScanView)
public:
    CMultiScanView();
    ~CMultiScanView() override;

    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override {}

    // Item `index` painted empty: the background, then the information and delete icons.
    void ClearItem(int index);
    // The first 150 x 150 pixels of every item painted over; no items, none selected.
    void ResetItems();
    // The outline taken off, every item in use cleared, no items, none selected, repainted.
    void RemoveAllItems();
    void SetItemCount(int n);
    // selected := index; the outline drawn on it in NOT-XOR (a second call takes it off again).
    void SetSelectedItem(int index);
    // Job `number` (from 1) shows the image's part `source`; with `select` it becomes the
    // selected item. The list scrolls to the item when it lies outside the visible part.
    void ShowJobThumbnail(CScanImage* image, RECT source, int number, int select);
    // Deletes item and job `index`; the panel closes with the last one.
    void DeleteItem(int index);

    int GetItemCount() const { return m_count; }
    int GetSelectedItem() const { return m_selected; }

protected:
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnNcHitTest(CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // Item `index`'s surface, made at its size on first use; null when it cannot be had.
    CDC* ItemDC(int index);
    // A module bitmap drawn at a point of a context.
    static void DrawBitmap(CDC* dc, CBitmap& bitmap, int x, int y);
    // An icon drawn straight to the window at item-list pixels (the scroll position taken off).
    void DrawIconOnWindow(UINT bitmapId, int item, int top);
    // An icon's hover state for the item under the pointer (-1: none): the face drawn back on
    // leaving, the hover face on entering.
    void UpdateHover(int& hovered, int under, UINT normal, UINT hover, int top);
    void SetListHeight(int n);
    void Repaint() { Invalidate(FALSE); }

    static constexpr int kItems = 8;
    COffscreenBitmap m_items[kItems];
    bool m_itemReady[kItems] = {};
    int m_selected = -1;
    int m_count = 0;
    int m_hoverInfo = -1;
    int m_hoverDelete = -1;
    CRect m_infoArea{100, 35, 136, 70};
    CRect m_deleteArea{100, 90, 136, 130};
    CRect m_itemRect{0, 0, 205, 150};
    CBitmap m_infoIcon;
    CBitmap m_deleteIcon;
    CBitmap m_thumbFrame;
};
