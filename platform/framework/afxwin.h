// The framework's window layer on Win32: command targets with message maps, windows, dialogs,
// dialog data exchange, the application object of a DLL, standard controls and scroll views.
// Product code includes only this header (the common controls, file dialogs and the rectangle
// tracker come with it).
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
// The member of that name wins over the Win32 macro (call ::GetWindow instead).
#undef GetNextWindow
#include "afx.h"
#include "afxtextids.h"
#include "afxcoll.h"
#include "afxmsg_.h"
#include "afxgdi.h"

// Wraps Win32 windows, dialogs, standard controls and scrolling views in C++ objects, mostly as
// thin inline calls on a stored window handle. Messages enter through AfxWndProc, are matched
// against the message maps that CCmdTarget looks up, and fall back to the window's earlier
// procedure through Default. Messages a control sends to its parent can be reflected back to the
// control's own object. Dialogs build on this with data exchange between controls and variables,
// and a CWinApp object ties the whole to the loading and unloading of the module.
class CWnd;
class CDialog;
class CScrollBar;
class CDataExchange;
class CWinApp;

// ---------------------------------------------------------------------------------------------
class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    // Wait cursor shared by the module, counted.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // Finds the handler of a command or notification code for this id and calls it.
    virtual BOOL OnCmdMsg(UINT nID, UINT nMessage, UINT nCode, LPARAM lParam, LRESULT* pResult);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    // The virtual function yields the map of the object's real class, while the static one names a
    // class's own map so that a derived map can link to it. Lookup can thus run from the derived
    // class towards the base.
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // The entry of the map chain for a window message, or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage) const;
    // Friendship lets CWnd use the protected map lookup on other command targets, not just on
    // itself.
    friend class CWnd;
};

class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    void Restore();
};

// ---------------------------------------------------------------------------------------------
class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;

    // The inline wrappers pass this on without a check, so a window must exist first. Some Win32
    // calls give null a meaning of its own: ::GetDC(nullptr) returns a screen DC, and
    // ::InvalidateRect on null repaints all windows.
    HWND m_hWnd;
    // Lets an object be passed directly where Win32 wants a handle. It needs a real object; for a
    // pointer that may be null, use GetSafeHwnd.
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const;  // safe on a null object

    // Insert-after values for SetWindowPos.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // Handle map: the permanent object of a window, or a temporary one owned by the framework.
    static CWnd* PASCAL FromHandle(HWND hWnd);
    static CWnd* PASCAL FromHandlePermanent(HWND hWnd);
    BOOL Attach(HWND hWndNew);
    HWND Detach();
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();

    // The place to change class, styles or size before the window exists. CView's override fills
    // in a class only if none was given and adds the clipping styles.
    virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
    virtual void PreSubclassWindow() {}
    // Empty by default. A class whose objects are made with new and own themselves can delete the
    // object here; nothing may touch its members afterwards.
    virtual void PostNcDestroy() {}
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A message sent to the parent about this control; TRUE when the control handled it.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // The base exchanges nothing. An override lists DDX_ and DDV_ calls, and the same list serves
    // both directions because the direction travels in pDX.
    virtual void DoDataExchange(CDataExchange* pDX) {}
    // Default processing of the message being handled.
    LRESULT Default();
    // TRUE copies the controls into the bound variables and validates them; FALSE copies the
    // variables into the controls.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Messages
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::SendMessageA(m_hWnd, message, wParam, lParam); }
    // Posting returns at once and the message is handled later, so wParam and lParam must not
    // point at locals of the caller. SendMessage waits for the handler's result, which makes such
    // pointers usable there.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::PostMessageA(m_hWnd, message, wParam, lParam); }
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE, BOOL bOnlyPerm = FALSE);
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
    }

    // Style and text
    DWORD GetStyle() const { return (DWORD)::GetWindowLongA(m_hWnd, GWL_STYLE); }
    DWORD GetExStyle() const { return (DWORD)::GetWindowLongA(m_hWnd, GWL_EXSTYLE); }
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    // The text functions call the ANSI versions of Win32, so strings are in the ANSI code page,
    // not UTF-16 or, by default, UTF-8.
    void SetWindowText(LPCSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }
    // nMaxCount includes the terminating zero: a buffer of 10 receives at most 9 characters, and
    // longer text is cut.
    int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const { return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount); }
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
    // The control keeps just the font handle, not a copy of the font, so the CFont must outlive
    // its use by the control.
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE) { SendMessage(WM_SETFONT, (WPARAM)AfxSafeHandle(pFont), bRedraw); }
    CFont* GetFont() const { return CFont::FromHandle((HFONT)SendMessage(WM_GETFONT)); }
    HICON SetIcon(HICON hIcon, BOOL bBigIcon) { return (HICON)SendMessage(WM_SETICON, bBigIcon, (LPARAM)hIcon); }
    // Turning redraw back on does not by itself repaint what changed meanwhile; follow it with
    // Invalidate.
    void SetRedraw(BOOL bRedraw = TRUE) { SendMessage(WM_SETREDRAW, bRedraw); }

    // Size and position
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) { ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint); }
    // Turns edges into a size: the rectangle (10,20)-(110,70) becomes position 10,20 with width
    // 100 and height 50. For a child window the position is relative to the parent's client area.
    void MoveWindow(LPCRECT r, BOOL bRepaint = TRUE) { MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint); }
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
    // The client rectangle starts at 0,0, so right and bottom are the width and height;
    // CScrollView::UpdateBars relies on this. GetWindowRect gives screen coordinates instead.
    void GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
    void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
    void ClientToScreen(LPRECT r) const;
    void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
    void ScreenToClient(LPRECT r) const;
    void MapWindowPoints(CWnd* pwndTo, LPPOINT p, UINT nCount) const { ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), p, nCount); }
    // A RECT is laid out as two POINTs, hence the count of 2. A null pwndTo yields a null handle,
    // which Win32 takes as screen coordinates.
    void MapWindowPoints(CWnd* pwndTo, LPRECT r) const { ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), (LPPOINT)r, 2); }
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    // After success the system owns the region: the caller must neither use nor delete the handle
    // again. After a failure it still belongs to the caller.
    int SetWindowRgn(HRGN hRgn, BOOL bRedraw) { return ::SetWindowRgn(m_hWnd, hRgn, bRedraw); }
    int GetWindowRgn(HRGN hRgn) const { return ::GetWindowRgn(m_hWnd, hRgn); }

    // State
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    // Also takes the parents into account: a window with its own visible style set still counts as
    // hidden when a parent is hidden.
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    // The result tells the earlier state, not success: nonzero means that the window was disabled
    // before the call.
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    // True for descendants at any depth but not for the window itself, so code asking whether the
    // focus is in a window must test both.
    BOOL IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, pWnd->GetSafeHwnd()); }
    // Returns the window that had the focus before. The object may be a temporary one from the
    // handle map, so keep its HWND rather than the pointer if it is needed later.
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* PASCAL GetFocus() { return FromHandle(::GetFocus()); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* PASCAL GetCapture() { return FromHandle(::GetCapture()); }
    CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
    static CWnd* PASCAL GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    static CWnd* PASCAL GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
    void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
    static CWnd* PASCAL GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
    static CWnd* PASCAL WindowFromPoint(POINT p) { return FromHandle(::WindowFromPoint(p)); }
    CWnd* ChildWindowFromPoint(POINT p) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, p)); }

    // Painting
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
    // Only marks the area; several calls are merged and painted by a later WM_PAINT. A null
    // rectangle means the whole client area.
    void InvalidateRect(LPCRECT r, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, r, bErase); }
    void InvalidateRgn(CRgn* pRgn, BOOL bErase = TRUE) { ::InvalidateRgn(m_hWnd, (HRGN)AfxSafeHandle(pRgn), bErase); }
    void ValidateRect(LPCRECT r) { ::ValidateRect(m_hWnd, r); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    // With the default flags the window is erased and painted before the call returns, unlike
    // Invalidate, which leaves painting to the message loop.
    BOOL RedrawWindow(LPCRECT r = nullptr, CRgn* pRgn = nullptr, UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
        return ::RedrawWindow(m_hWnd, r, (HRGN)AfxSafeHandle(pRgn), flags);
    }
    CDC* GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
    CDC* GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
    // A DC from GetDC or GetWindowDC has to be given back here, on the same window and from the
    // same thread. One from BeginPaint goes to EndPaint instead.
    int ReleaseDC(CDC* pDC) { return ::ReleaseDC(m_hWnd, AfxSafeHdc(pDC)); }
    // For use while handling WM_PAINT only. It clips to the invalid area and validates it; a
    // handler that neither does this nor runs the default processing gets WM_PAINT again and
    // again.
    CDC* BeginPaint(LPPAINTSTRUCT lpPaint) { return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint)); }
    void EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }
    // Positive amounts move the pixels right and down. With both rectangles null the whole client
    // area moves, child windows included, and the uncovered part is invalidated.
    void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = nullptr, LPCRECT lpClipRect = nullptr) {
        ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect);
    }

    // Timers
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr) { return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer); }
    // WM_TIMER messages already in the queue are not removed, so a handler can still run once
    // after this call.
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

    // Scroll bars of the window
    int GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
    void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const { ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos); }
    void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) { ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw); }
    BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE) { return ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw); }
    // nMask chooses what is read, so the caller need not prepare the structure:
    // CScrollView::OnScroll passes a zeroed one with SIF_TRACKPOS.
    BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) const;
    // The highest position the bar can reach, which the scroll view uses as its clamp. It has to
    // allow for the page: a range of 0 to 999 with a page of 300 ends at 700, not 999.
    int GetScrollLimit(int nBar) const;
    void ShowScrollBar(UINT nBar, BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, nBar, bShow); }

    // Relatives and dialog items
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* SetParent(CWnd* pWndNewParent) { return FromHandle(::SetParent(m_hWnd, pWndNewParent->GetSafeHwnd())); }
    // A child window has a parent but no owner, so this asks for GW_OWNER alone. ::GetParent
    // differs: it gives a child's parent, but the owner of an owned pop-up window.
    CWnd* GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
    CWnd* GetTopLevelParent() const;
    CWnd* GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
    CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const { return FromHandle(::GetWindow(m_hWnd, nFlag)); }
    CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    int SetDlgCtrlID(int nID) { return (int)::SetWindowLongA(m_hWnd, GWL_ID, nID); }
    CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const {
        return FromHandle(::GetNextDlgGroupItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious));
    }
    CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const {
        return FromHandle(::GetNextDlgTabItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious));
    }
    void SetDlgItemText(int nID, LPCSTR lpszString) { ::SetDlgItemTextA(m_hWnd, nID, lpszString); }
    int GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const { return ::GetDlgItemTextA(m_hWnd, nID, lpStr, nMaxCount); }
    int GetDlgItemText(int nID, CString& rString) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
    // A text that is no number gives 0, the same as a real zero; only lpTrans tells them apart.
    // With bSigned set, cast the result to int to get negative values back.
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const { return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned); }
    void CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
    UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
    // Clears the buttons from nIDFirst to nIDLast and checks one of them, so the ids of a group
    // must be consecutive.
    void CheckRadioButton(int nIDFirst, int nIDLast, int nIDCheck) { ::CheckRadioButton(m_hWnd, nIDFirst, nIDLast, nIDCheck); }
    // TRUE means the message was already processed as dialog input such as Tab or Enter;
    // translating or dispatching it again would handle it twice.
    BOOL IsDialogMessage(LPMSG lpMsg) { return ::IsDialogMessageA(m_hWnd, lpMsg); }
    int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK);

    // Default handlers: each runs the window's default processing (the owner-draw, colour and
    // scroll messages are first offered to the control that sent them).
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct) { return (int)Default(); }
    // These handlers are not virtual: a derived class takes over a message by declaring the
    // handler and listing it in its message map. Default takes no arguments and works on the
    // message as it arrived, so changed parameters do not reach the default processing.
    afx_msg void OnDestroy() { Default(); }
    afx_msg void OnNcDestroy();
    afx_msg void OnClose() { Default(); }
    afx_msg void OnPaint() { Default(); }
    afx_msg void OnNcPaint() { Default(); }
    // A nonzero result says that the background has been erased. Return it without erasing only if
    // painting covers the whole client area, or old pixels remain visible.
    afx_msg BOOL OnEraseBkgnd(CDC* pDC) { return (BOOL)Default(); }
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnTimer(UINT_PTR nIDEvent) { Default(); }
    afx_msg void OnSize(UINT nType, int cx, int cy) { Default(); }
    afx_msg void OnMove(int x, int y) { Default(); }
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus) { Default(); }
    afx_msg void OnEnable(BOOL bEnable) { Default(); }
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) { Default(); }
    afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID) { Default(); }
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) { return (int)Default(); }
    afx_msg void OnSetFocus(CWnd* pOldWnd) { Default(); }
    afx_msg void OnKillFocus(CWnd* pNewWnd) { Default(); }
    afx_msg void OnCaptureChanged(CWnd* pWnd) { Default(); }
    afx_msg void OnCancelMode() { Default(); }
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) { return (BOOL)Default(); }
    afx_msg LRESULT OnNcHitTest(CPoint point) { return Default(); }
    afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point) { Default(); }
    afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point) { Default(); }
    afx_msg void OnMouseMove(UINT nFlags, CPoint point) { Default(); }
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point) { Default(); }
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point) { Default(); }
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point) { Default(); }
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point) { Default(); }
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point) { Default(); }
    afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point) { Default(); }
    // WM_MOUSEWHEEL carries the mouse position in screen coordinates, unlike the button and move
    // messages, which use client coordinates. zDelta is a signed multiple or fraction of
    // WHEEL_DELTA.
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) { return (BOOL)Default(); }
    // Arrives only after a request through ::TrackMouseEvent, and each request is good for a
    // single notification.
    afx_msg void OnMouseLeave() { Default(); }
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }
    afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }
    afx_msg UINT OnGetDlgCode() { return (UINT)Default(); }
    // A non-null pScrollBar means a scroll bar control sent the message; null means the window's
    // own bar. CScrollView handles just the second case itself and passes the first to this
    // version.
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam) { Default(); }
    afx_msg BOOL OnQueryEndSession() { return (BOOL)Default(); }
    afx_msg void OnEndSession(BOOL bEnding) { Default(); }
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI) { Default(); }
    afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos) { Default(); }
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos) { Default(); }
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos) { Default(); }
    afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo) { return (BOOL)Default(); }
    afx_msg void OnDropFiles(HDROP hDropInfo) { Default(); }

    // Replacing a window's procedure hides the old one, so it is kept here; without it a
    // subclassed standard control would lose its built-in behaviour.
    WNDPROC m_pfnSuper;  // the window's own procedure, called by the default processing

protected:
    // Offers a message sent to this window about a child to the child (reflection).
    BOOL ReflectChildMessage(HWND hWndChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Runs the child's reflected-message entries (WM_REFLECT_BASE + message).
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    // Needs a matching BEGIN_MESSAGE_MAP in a source file that names the direct base. CScrollView
    // names CView, which names CWnd, so a message missing from one map is looked for in the next.
    DECLARE_MESSAGE_MAP()

private:
    // Stores the value without entering it in the handle map or subclassing anything, which suits
    // insert-after constants that are not real windows. Being private, it keeps outside code on
    // Attach and FromHandle.
    explicit CWnd(HWND hWndSpecial) : m_hWnd(hWndSpecial), m_pfnSuper(nullptr) {}
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT AfxCallWndProc(CWnd*, HWND, UINT, WPARAM, LPARAM);
    void FinishNcDestroy(HWND hWnd);
};

// The framework's window procedure (every subclassed window runs it) and its registered
// default class.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Returns a class name ready for CREATESTRUCT, as CView::PreCreateWindow uses it. With a null
// brush Windows does not erase the background, so the window must paint all of it.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr, HICON hIcon = nullptr);
// The next window this thread creates is attached to pWnd and subclassed as it is created.
void AfxHookWindowCreate(CWnd* pWnd);
BOOL AfxUnhookWindowCreate();

// The pre-translate chain for a message taken from a host's queue: from the target window up to
// its top-level window, each framework window's PreTranslateMessage (dialogs run
// IsDialogMessage). TRUE when the message was handled and must not be dispatched.
BOOL AfxPreTranslateMessageFor(MSG* pMsg);

// ---------------------------------------------------------------------------------------------
// Dialog data exchange
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);
    // TRUE means from the controls to the variables, with checks; FALSE means from the variables
    // to the controls.
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    // The control handled last, which Fail focuses. DDV_ functions receive no control id, so each
    // check must directly follow the DDX_ call for its value; otherwise the wrong control would
    // get the focus.
    HWND m_hWndLastControl;
    // Tells Fail whether the last control is an edit whose text can be selected.
    BOOL m_bEditLastControl;
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Focuses the failing control (selecting an edit's text) and throws CUserException*.
    [[noreturn]] void Fail();
};

// Binds a CWnd member to a control of the dialog, so that the member's class can handle the
// control's messages. The member must live as long as that binding.
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// The index is -1 while nothing is selected, so test it before using it as an array index.
void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
// Besides 0 and 1, a three-state box can give 2 for the indeterminate state.
void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void AFXAPI DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal);


// ---------------------------------------------------------------------------------------------
// Dialogs from the module's templates. Modeless: Create; modal: DoModal, which runs its own
// loop in the caller's thread (with the pre-translate chain) and disables the owner meanwhile.
//
// Combo-box and list-box lists of a template come from a custom resource of type 240 with the
// dialog's number, which a product .rc file writes as
//     IDD_X 240
//     BEGIN
//         IDC_COMBO, 0x403, 4L, "300\0",
//         IDC_COMBO, 0x403, 4L, "600\0",
//         0
//     END
// (control id, 0x403 for a combo box or 0x401 for a list box, the DWORD length of the text
// including its terminator, the text; items separated by commas, a zero WORD ends the list). CDialog::OnInitDialog adds
// the strings in that order.
class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    // Names the template up front because DoModal takes no arguments. A modeless dialog can use
    // the default constructor and name its template in Create.
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // FALSE when the template is missing or the window could not be made; a window destroyed
    // during its creation has run PostNcDestroy already (a self-deleting dialog is gone).
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    // The end code of EndDialog, or -1 when the dialog could not be made. A quit message ends
    // the loop with IDCANCEL and is posted again for the host's loop.
    virtual INT_PTR DoModal();
    // Supplies the value that DoModal returns. Avoid -1 as a result, since DoModal also uses it to
    // report that the dialog could not be made.
    void EndDialog(int nResult);
    void NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    // The final 1 says that wParam is a window handle; with 0, as in the two functions above, it
    // is a direction. Unlike a plain SetFocus, this message also keeps the default-button border
    // correct.
    void GotoDlgCtrl(CWnd* pWndCtrl) { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)pWndCtrl->GetSafeHwnd(), 1); }
    void SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }
    // Not a bare id: if there is a default button, the high word is DC_HASDEFID and the low word
    // holds the id. The result is 0 when there is none.
    DWORD GetDefID() const { return (DWORD)::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0); }
    // Fills the template's combo and list boxes from its type-240 resource; FALSE when it is broken.
    BOOL ExecuteDlgInit(LPCSTR lpszResourceName);
    // Works on the raw resource bytes, with dwSize as their end. The entry with the text "300\0"
    // takes 12 bytes: two WORDs, a DWORD length of 4, and 4 characters.
    BOOL ExecuteDlgInit(void* lpResource, DWORD dwSize);

    // Return TRUE to let Windows focus the first suitable control, or FALSE after setting the
    // focus to another control here.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* pMsg) override;

    LPCSTR m_lpszTemplateName;
    UINT m_nIDHelp;
    CWnd* m_pParentWnd;

protected:
    afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bModal;
    BOOL m_bContinueModal;
    // Holds the end code apart from the loop flag, since the loop has to finish before DoModal can
    // return it.
    int m_nModalResult;
};

// ---------------------------------------------------------------------------------------------
// The application object. In a DLL the framework's DllMain runs InitInstance at process attach
// (FALSE fails the load) and ExitInstance at detach.
class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // A host's message loop is not the framework's, so messages must be offered here before they
    // are translated and dispatched. TRUE means they must go no further.
    virtual BOOL PreTranslateMessage(MSG* pMsg) { return AfxPreTranslateMessageFor(pMsg); }
    virtual int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    HCURSOR LoadCursor(UINT nIDResource) const { return ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource)); }
    // Looks in the module's resource handle, not in the host program, so a DLL finds its own
    // cursors. The standard variants pass null to get the system's.
    HCURSOR LoadCursor(LPCSTR lpszResourceName) const { return ::LoadCursorA(AfxGetResourceHandle(), lpszResourceName); }
    HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const { return ::LoadCursorA(nullptr, lpszCursorName); }
    HCURSOR LoadOEMCursor(UINT nIDCursor) const { return ::LoadCursorA(nullptr, MAKEINTRESOURCEA(nIDCursor)); }
    HICON LoadIcon(UINT nIDResource) const { return ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource)); }
    HICON LoadStandardIcon(LPCSTR lpszIconName) const { return ::LoadIconA(nullptr, lpszIconName); }
    void DoWaitCursor(int nCode);

    LPCSTR m_pszAppName;
    LPCSTR m_pszExeName;
    HINSTANCE m_hInstance;
    CWnd* m_pMainWnd;
    // Counting allows nested waits: an inner operation that ends must not remove the cursor while
    // an outer one is still running.
    int m_nWaitCursorCount;
    HCURSOR m_hcurWaitCursorRestore;

private:
    CString m_strAppName;
    friend BOOL AfxModuleAttach(HINSTANCE);
    friend void AfxModuleDetach();
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Registers the common control classes (tooltips, trackbars, progress bars) once.
void AfxInitCommonControls();
// Module attach and detach, as the DLL entry runs them (also callable by a test host).
BOOL AfxModuleAttach(HINSTANCE hInstance);
void AfxModuleDetach();
// Runs a function when the module is unloaded (or the program ends), after every static
// destructor of the module: an object of this type is made before any other static object
// (init priority 102, after the runtime's own), so its registration comes first and runs last.
// Declare each one with AFX_FIRST_STATIC.
struct AfxLastAtUnload {
    // atexit functions run in reverse order of registration, interleaved with static destructors.
    // The earliest registration is therefore the last to run, when objects made later are already
    // destroyed; the function must not use them.
    explicit AfxLastAtUnload(void (*release)()) { atexit(release); }
};
// Lower numbers are initialised first, and objects without a priority come after all numbered
// ones. Numbers up to 100 are reserved for the implementation.
#define AFX_FIRST_STATIC __attribute__((init_priority(102)))

// ---------------------------------------------------------------------------------------------
// Standard controls. Each wrapper adds no data, so a temporary window from GetDlgItem may be
// used as any of them.
class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff);
    // Returns the previous bitmap, which the control does not delete; the caller must free both it
    // and the new one when they are no longer in use. The control needs the SS_BITMAP style.
    HBITMAP SetBitmap(HBITMAP hBitmap) { return (HBITMAP)SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap); }
    HBITMAP GetBitmap() const { return (HBITMAP)SendMessage(STM_GETIMAGE, IMAGE_BITMAP); }
    HICON SetIcon(HICON hIcon) { return (HICON)SendMessage(STM_SETICON, (WPARAM)hIcon); }
    HICON GetIcon() const { return (HICON)SendMessage(STM_GETICON); }
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {}
    // The parent receives WM_DRAWITEM and offers it back to the control through reflection; this
    // override is where such a message can lead to DrawItem.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    UINT GetState() const { return (UINT)SendMessage(BM_GETSTATE); }
    // Changes only the pressed look. It neither clicks the button nor notifies the parent.
    void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, bHighlight); }
    int GetCheck() const { return (int)SendMessage(BM_GETCHECK); }
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, nCheck); }
    // The low 16 bits of a window style belong to the control class, here the BS_ values; the high
    // bits are the general WS_ styles and are masked off.
    UINT GetButtonStyle() const { return (UINT)GetStyle() & 0xFFFF; }
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { SendMessage(BM_SETSTYLE, nStyle, bRedraw); }
    HBITMAP SetBitmap(HBITMAP hBitmap) { return (HBITMAP)SendMessage(BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap); }
    HBITMAP GetBitmap() const { return (HBITMAP)SendMessage(BM_GETIMAGE, IMAGE_BITMAP); }
    HICON SetIcon(HICON hIcon) { return (HICON)SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)hIcon); }
    // Owner-drawn buttons draw here (WM_DRAWITEM reflected from the parent).
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    BOOL CanUndo() const { return (BOOL)SendMessage(EM_CANUNDO); }
    int GetLineCount() const { return (int)SendMessage(EM_GETLINECOUNT); }
    BOOL GetModify() const { return (BOOL)SendMessage(EM_GETMODIFY); }
    void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, bModified); }
    // Start and end are packed into 16 bits each, so positions above 65535 do not fit. The
    // overload with two int references has no such limit.
    DWORD GetSel() const { return (DWORD)SendMessage(EM_GETSEL); }
    void GetSel(int& nStartChar, int& nEndChar) const { SendMessage(EM_GETSEL, (WPARAM)&nStartChar, (LPARAM)&nEndChar); }
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    // The casts to short restore negative values: 0xFFFF0000 unpacks to start 0 and end -1, which
    // selects the whole text.
    void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE) { SetSel((short)LOWORD(dwSelection), (short)HIWORD(dwSelection), bNoScroll); }
    void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE) { SendMessage(EM_REPLACESEL, bCanUndo, (LPARAM)lpszNewText); }
    void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, nChars); }
    // Limits what the user can type or paste. Text set by the program may be longer and is not
    // cut.
    void SetLimitText(UINT nMax) { SendMessage(EM_SETLIMITTEXT, nMax); }
    UINT GetLimitText() const { return (UINT)SendMessage(EM_GETLIMITTEXT); }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return (BOOL)SendMessage(EM_SETREADONLY, bReadOnly); }
    int LineFromChar(int nIndex = -1) const { return (int)SendMessage(EM_LINEFROMCHAR, nIndex); }
    int LineIndex(int nLine = -1) const { return (int)SendMessage(EM_LINEINDEX, nLine); }
    int LineLength(int nLine = -1) const { return (int)SendMessage(EM_LINELENGTH, nLine); }
    // The BYTE cast prevents sign extension: a char of 0x95 would otherwise be sent as a large
    // value with its upper bits set. A value of 0 shows the text again.
    void SetPasswordChar(char ch) { SendMessage(EM_SETPASSWORDCHAR, (BYTE)ch); }
    BOOL Undo() { return (BOOL)SendMessage(EM_UNDO); }
    void Clear() { SendMessage(WM_CLEAR); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }
};

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
    int GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
    // Passing -1 clears the selection, and the result is then also -1, so that value alone does
    // not prove a failure. The parent gets no CBN_SELCHANGE for a change made this way.
    int SetCurSel(int nSelect) { return (int)SendMessage(CB_SETCURSEL, nSelect); }
    // Use the returned index for SetItemData: in a sorted box the string may not land at the end.
    // Negative results are errors.
    int AddString(LPCSTR lpszString) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)lpszString); }
    // Puts the string exactly at nIndex without sorting, even in a sorted box; -1 appends it.
    int InsertString(int nIndex, LPCSTR lpszString) { return (int)SendMessage(CB_INSERTSTRING, nIndex, (LPARAM)lpszString); }
    int DeleteString(UINT nIndex) { return (int)SendMessage(CB_DELETESTRING, nIndex); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    // The buffer is not checked: it needs GetLBTextLen plus one character for the terminating
    // zero.
    int GetLBText(int nIndex, LPSTR lpszText) const { return (int)SendMessage(CB_GETLBTEXT, nIndex, (LPARAM)lpszText); }
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const { return (int)SendMessage(CB_GETLBTEXTLEN, nIndex); }
    // Matches the beginning of an item, ignoring case, so "30" finds "300"; FindStringExact needs
    // the whole text. The search starts after the given index and wraps round; -1 starts at the
    // top.
    int FindString(int nStartAfter, LPCSTR lpszString) const { return (int)SendMessage(CB_FINDSTRING, nStartAfter, (LPARAM)lpszString); }
    int FindStringExact(int nIndexStart, LPCSTR lpszFind) const { return (int)SendMessage(CB_FINDSTRINGEXACT, nIndexStart, (LPARAM)lpszFind); }
    int SelectString(int nStartAfter, LPCSTR lpszString) { return (int)SendMessage(CB_SELECTSTRING, nStartAfter, (LPARAM)lpszString); }
    // An error is reported as -1, which cannot be told from a stored value of -1.
    DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)SendMessage(CB_GETITEMDATA, nIndex); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData) { return (int)SendMessage(CB_SETITEMDATA, nIndex, (LPARAM)dwItemData); }
    void* GetItemDataPtr(int nIndex) const { return (void*)GetItemData(nIndex); }
    // The box keeps only the pointer: the caller owns the object, and must free it when the item
    // is deleted.
    int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, (DWORD_PTR)pData); }
    int GetItemHeight(int nIndex) const { return (int)SendMessage(CB_GETITEMHEIGHT, nIndex); }
    // Index -1 sets the height of the selection field; 0 sets that of the list items, unless they
    // are owner-drawn with variable heights.
    int SetItemHeight(int nIndex, UINT cyItemHeight) { return (int)SendMessage(CB_SETITEMHEIGHT, nIndex, cyItemHeight); }
    void ShowDropDown(BOOL bShowIt = TRUE) { SendMessage(CB_SHOWDROPDOWN, bShowIt); }
    BOOL GetDroppedState() const { return (BOOL)SendMessage(CB_GETDROPPEDSTATE); }
    int SetDroppedWidth(UINT nWidth) { return (int)SendMessage(CB_SETDROPPEDWIDTH, nWidth); }
    BOOL LimitText(int nMaxChars) { return (BOOL)SendMessage(CB_LIMITTEXT, nMaxChars); }
    DWORD GetEditSel() const { return (DWORD)SendMessage(CB_GETEDITSEL); }
    BOOL SetEditSel(int nStartChar, int nEndChar) { return (BOOL)SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar)); }
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {}
    // For fixed-height owner drawing Windows asks for the size while creating the box, so an
    // object attached afterwards, as with a box from a dialog template, is too late for that
    // message.
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetCount() const { return (int)SendMessage(LB_GETCOUNT); }
    int GetCurSel() const { return (int)SendMessage(LB_GETCURSEL); }
    int SetCurSel(int nSelect) { return (int)SendMessage(LB_SETCURSEL, nSelect); }
    int GetSel(int nIndex) const { return (int)SendMessage(LB_GETSEL, nIndex); }
    // The message takes the flag first and the index second, the reverse of this function's
    // parameters. It works on multiple-selection boxes, where index -1 means every item.
    int SetSel(int nIndex, BOOL bSelect = TRUE) { return (int)SendMessage(LB_SETSEL, bSelect, nIndex); }
    int GetSelCount() const { return (int)SendMessage(LB_GETSELCOUNT); }
    // Copies at most nMaxItems indexes, so take GetSelCount first to size the array.
    int GetSelItems(int nMaxItems, LPINT rgIndex) const { return (int)SendMessage(LB_GETSELITEMS, nMaxItems, (LPARAM)rgIndex); }
    int AddString(LPCSTR lpszItem) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)lpszItem); }
    int InsertString(int nIndex, LPCSTR lpszItem) { return (int)SendMessage(LB_INSERTSTRING, nIndex, (LPARAM)lpszItem); }
    int DeleteString(UINT nIndex) { return (int)SendMessage(LB_DELETESTRING, nIndex); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetText(int nIndex, LPSTR lpszBuffer) const { return (int)SendMessage(LB_GETTEXT, nIndex, (LPARAM)lpszBuffer); }
    void GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const { return (int)SendMessage(LB_GETTEXTLEN, nIndex); }
    int FindString(int nStartAfter, LPCSTR lpszItem) const { return (int)SendMessage(LB_FINDSTRING, nStartAfter, (LPARAM)lpszItem); }
    int FindStringExact(int nIndexStart, LPCSTR lpszFind) const { return (int)SendMessage(LB_FINDSTRINGEXACT, nIndexStart, (LPARAM)lpszFind); }
    int SelectString(int nStartAfter, LPCSTR lpszItem) { return (int)SendMessage(LB_SELECTSTRING, nStartAfter, (LPARAM)lpszItem); }
    DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)SendMessage(LB_GETITEMDATA, nIndex); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData) { return (int)SendMessage(LB_SETITEMDATA, nIndex, (LPARAM)dwItemData); }
    void* GetItemDataPtr(int nIndex) const { return (void*)GetItemData(nIndex); }
    int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, (DWORD_PTR)pData); }
    int GetItemRect(int nIndex, LPRECT lpRect) const { return (int)SendMessage(LB_GETITEMRECT, nIndex, (LPARAM)lpRect); }
    int GetTopIndex() const { return (int)SendMessage(LB_GETTOPINDEX); }
    int SetTopIndex(int nIndex) { return (int)SendMessage(LB_SETTOPINDEX, nIndex); }
    // The height travels in the low word of lParam. nIndex matters only for variable-height owner
    // drawing and should be 0 otherwise.
    int SetItemHeight(int nIndex, UINT cyItemHeight) { return (int)SendMessage(LB_SETITEMHEIGHT, nIndex, MAKELONG(cyItemHeight, 0)); }
    int GetItemHeight(int nIndex) const { return (int)SendMessage(LB_GETITEMHEIGHT, nIndex); }
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    // The shorter parameter list hides CWnd's functions of the same name: this class addresses the
    // control itself with SB_CTL, not the bars at a window's edge.
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
    void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, lpMinPos, lpMaxPos); }
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw); }
    BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE) { return ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw); }
    BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
    void ShowScrollBar(BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, bShow); }
    BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, nArrowFlags); }
};

// ---------------------------------------------------------------------------------------------
// Views without document or frame: a child window that paints through OnDraw. The owner
// creates and deletes the object; destroying the window does not delete it.
class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView() = default;
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    // Called with a DC already passed through OnPrepareDC, so a scroll view's override draws in
    // document coordinates. It must be able to redraw from stored data, since it runs whenever a
    // part is uncovered.
    virtual void OnDraw(CDC* pDC) = 0;
    virtual void OnPrepareDC(CDC* pDC, void* pInfo = nullptr) {}
    virtual void OnInitialUpdate() {}

protected:
    afx_msg void OnPaint();
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()
};

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    CScrollView();
    // A zero in either field means "derive this one", so a caller may fix the width and leave the
    // height to the default.
    static const SIZE sizeDefault;
    // Mapping mode MM_TEXT only; a default page is a tenth of the total, a default line a tenth
    // of the page.
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault, const SIZE& sizeLine = sizeDefault);
    CPoint GetScrollPosition() const;
    // Device and logical positions are the same because drawing uses MM_TEXT, where one unit is
    // one pixel.
    CPoint GetDeviceScrollPosition() const { return GetScrollPosition(); }
    // Scrolls to the point, limited to the scrollable range.
    void ScrollToPosition(POINT pt);
    CSize GetTotalSize() const { return m_totalDev; }
    void GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const;
    void OnPrepareDC(CDC* pDC, void* pInfo = nullptr) override;
    void OnInitialUpdate() override {}

protected:
    void UpdateBars();
    BOOL OnScroll(int nBar, UINT nSBCode, UINT nPos);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    DECLARE_MESSAGE_MAP()

    int m_nMapMode;
    // Size of the whole content in pixels. SetScrollSizes turns negative values into 0, which
    // leaves that axis without a bar.
    CSize m_totalDev;
    CSize m_pageDev;
    // Step for the arrows and the base for the wheel, which moves three of these per notch. Small
    // totals round down to 0: 50 gives a page of 5 and a line of 0.
    CSize m_lineDev;
};

#include "afxcmn.h"
#include "afxdlgs.h"
#include "afxext.h"
