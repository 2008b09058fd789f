// The button of every window of the data source: a push button subclassed onto a template
// control that draws itself from one bitmap per state, shows a hover image while the mouse is
// over it, keeps its own checked state for check-box and radio kinds, carries an optional tooltip
// and turns Enter into a command to its parent (Space does nothing).
#pragma once
#include <afxcmn.h>
#include <afxwin.h>

// Posted by a radio-kind button that becomes checked to the other controls of its group.
#define WM_SKIN_UNCHECK (WM_USER + 256)

class CSkinButton : public CButton {
public:
    CSkinButton();
    ~CSkinButton() override;

    // Bitmap resource numbers of the module, 0 for none. Without a disabled bitmap the normal one
    // serves in its place. drawMode: 0 natural size, 1 stretched, 2 tiled (clamped to 0..2); a
    // mask (white outside) gives the window its region and, in mode 0, the mask's size.
    void SetBitmaps(UINT normal, UINT pressed, UINT hover, UINT disabled, UINT focus = 0, UINT mask = 0,
                    short drawMode = 0, short edge = 0, short focusInset = 0);
    // The first call creates the tooltip with one tool over the whole button; later calls replace
    // its text. The string-number form shows the module's text whatever the code page.
    void SetTooltipText(LPCSTR text);
    void SetTooltipText(UINT nIDText);
    // The pressed look: the pressed bitmap instead of the normal and hover ones.
    void SetPressed(BOOL state);

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Kinds, decided when the control is subclassed.
    enum { kPushButton = 0, kCheckBox = 2, kRadioButton = 4 };

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void DrawBitmap(CDC* pDC, CBitmap* pBitmap, const CRect& rect, int drawMode);
    void TileBitmap(CDC* pDC, CBitmap* pBitmap, const CRect& rect);
    // The union of the one-pixel-high runs of pixels that are not the transparent colour; null
    // without a bitmap.
    HRGN CreateRegionFromMask(CBitmap* pBitmap, COLORREF transparent);
    void RelayToTooltip(UINT message, UINT flags, CPoint point);

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnMouseLeave();
    afx_msg LRESULT OnSetCheck(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetCheck(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSkinUncheck(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool IsUnderCursor(CPoint screenPoint) const;
    bool EnsureTooltip();

    bool m_pressedLook = false;
    bool m_checked = false;
    int m_kind = kPushButton;
    bool m_hover = false;
    bool m_mouseDown = false;
    CToolTipCtrl m_tooltip;
    CBitmap m_normal;
    CBitmap m_pressed;
    CBitmap m_disabled;
    CBitmap m_mask;
    CBitmap m_hoverBitmap;
    CBitmap m_focus;
    UINT m_bitmapIds[5] = {};  // normal, pressed, hover, disabled, focus as last loaded (no mask)
    short m_focusInset = 0;
    COLORREF m_textColour;
    HRGN m_region = nullptr;  // owned by the window once given to it
    int m_edge = 0;
    short m_drawMode = 1;
};
