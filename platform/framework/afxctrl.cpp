// Standard and common control wrappers.
#include "afxwin.h"

// Creates standard and common controls and routes owner-draw requests back to the control objects.
// The child controls go through one helper that turns a rectangle and an id into a CreateEx call,
// while the tooltip is made as a popup. Drawing and measuring messages arrive through
// OnChildNotify and are passed to DrawItem or MeasureItem, and other messages go on to CWnd. The
// tooltip methods share templates that fill the ANSI or wide tool record, so a tool is identified
// in the same way when added, changed or removed.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

static BOOL CreateControl(CWnd* self, LPCSTR cls, LPCSTR text, DWORD style, const RECT& r, CWnd* parent, UINT id) {
    // CreateEx wants a size rather than a far corner: left 10 and right 110 give a width of 100.
    // For a child window the menu argument carries the control id.
    return self->CreateEx(0, cls, text, style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top,
                          parent->GetSafeHwnd(), (HMENU)(UINT_PTR)id);
}

BOOL CStatic::Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateControl(this, "STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // Takes only the owner-draw request. lParam then points to the draw data, and TRUE tells the
    // caller that the message is handled.
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem((LPDRAWITEMSTRUCT)lParam);
    if (pResult) *pResult = TRUE;
    return TRUE;
}

BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateControl(this, "BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem((LPDRAWITEMSTRUCT)lParam);
    if (pResult) *pResult = TRUE;
    return TRUE;
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateControl(this, "EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
    // A range of 0 to -1 selects the whole text.
    SendMessage(EM_SETSEL, (WPARAM)nStartChar, (LPARAM)nEndChar);
    // EM_SETSEL does not bring the caret into view, so scrolling needs its own message.
    if (!bNoScroll) SendMessage(EM_SCROLLCARET);
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateControl(this, "COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const {
    int n = GetLBTextLen(nIndex);
    // A negative length means there is no such item, and the caller gets an empty string.
    if (n < 0) {
        rString.Empty();
        return;
    }
    // The extra character is for the terminator. A text of 5 uses a buffer of 6, and
    // ReleaseBuffer(5) then drops the null from the length.
    LPSTR p = rString.GetBufferSetLength(n + 1);
    int got = GetLBText(nIndex, p);
    // An error is turned into 0, because ReleaseBuffer reads a negative length as a request to
    // search for the terminator.
    rString.ReleaseBuffer(got >= 0 ? got : 0);
}

// Shared by combo box and list box. The function pointers bring in the right class's DrawItem and
// MeasureItem. FALSE means neither message matched, and the caller then passes it to CWnd.
static BOOL ListChildNotify(CWnd* self, UINT message, LPARAM lParam, LRESULT* pResult,
                            void (*draw)(CWnd*, LPDRAWITEMSTRUCT), void (*measure)(CWnd*, LPMEASUREITEMSTRUCT)) {
    if (message == WM_DRAWITEM) draw(self, (LPDRAWITEMSTRUCT)lParam);
    else if (message == WM_MEASUREITEM) measure(self, (LPMEASUREITEMSTRUCT)lParam);
    else return FALSE;
    if (pResult) *pResult = TRUE;
    return TRUE;
}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (ListChildNotify(this, message, lParam, pResult,
                        [](CWnd* w, LPDRAWITEMSTRUCT d) { static_cast<CComboBox*>(w)->DrawItem(d); },
                        [](CWnd* w, LPMEASUREITEMSTRUCT m) { static_cast<CComboBox*>(w)->MeasureItem(m); }))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateControl(this, "LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CListBox::GetText(int nIndex, CString& rString) const {
    int n = GetTextLen(nIndex);
    // The same sequence as in the combo box: an empty string on a bad index, then room for the
    // terminator.
    if (n < 0) {
        rString.Empty();
        return;
    }
    LPSTR p = rString.GetBufferSetLength(n + 1);
    int got = GetText(nIndex, p);
    rString.ReleaseBuffer(got >= 0 ? got : 0);
}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (ListChildNotify(this, message, lParam, pResult,
                        [](CWnd* w, LPDRAWITEMSTRUCT d) { static_cast<CListBox*>(w)->DrawItem(d); },
                        [](CWnd* w, LPMEASUREITEMSTRUCT m) { static_cast<CListBox*>(w)->MeasureItem(m); }))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateControl(this, "SCROLLBAR", nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask) {
    // The size and mask must be filled in before the call. A mask the caller had set in the
    // structure is replaced by nMask.
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    // SB_CTL is used because the window is itself the scroll bar, not a window with a scroll bar
    // at its edge.
    return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo);
}

// ---------------------------------------------------------------------------------------------
BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // The trackbar window class must be registered before a window of that class can be created.
    AfxInitCommonControls();
    return CreateControl(this, TRACKBAR_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    AfxInitCommonControls();
    return CreateControl(this, PROGRESS_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
    PBRANGE range{};
    // The structure receives both limits as full integers, so a range set by SetRange32 is read
    // back whole. The message's return value holds just one limit.
    SendMessage(PBM_GETRANGE, FALSE, (LPARAM)&range);
    nLower = range.iLow;
    nUpper = range.iHigh;
}

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
    AfxInitCommonControls();
    // A tooltip is a popup and not a child, so it can extend beyond the parent, which here becomes
    // its owner.
    BOOL ok = CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                       CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd->GetSafeHwnd(), nullptr);
    // Puts the window in the topmost band without moving, resizing or activating it, so the focus
    // stays where it was.
    if (ok) ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return ok;
}

// A tool for the whole window (id 0: the window itself, relative to its parent) or for a part of it.
template <typename ToolInfo>
static void FillTool(ToolInfo& ti, CWnd* pWnd, UINT_PTR nIDTool) {
    // Clearing first leaves the flags, rectangle and text empty unless a caller sets them.
    memset(&ti, 0, sizeof ti);
    // The V2 size ends before the last reserved field, which common controls before version 6 do
    // not accept. The record type decides between the ANSI and the wide size.
    ti.cbSize = std::is_same<ToolInfo, TTTOOLINFOA>::value ? TTTOOLINFOA_V2_SIZE : TTTOOLINFOW_V2_SIZE;
    HWND h = pWnd->GetSafeHwnd();
    if (nIDTool == 0) {
        // The tooltip finds a tool by hwnd and uId together, so later calls must produce the same
        // pair. For id 0 it depends on the window's parent at the time of the call, and a window
        // without one stands for itself.
        ti.hwnd = ::GetParent(h) ? ::GetParent(h) : h;
        // TTF_IDISHWND says that uId is a window handle. TTF_SUBCLASS is not set, so mouse
        // messages have to be handed to the tooltip, for example with RelayEvent.
        ti.uFlags = TTF_IDISHWND;
        ti.uId = (UINT_PTR)h;
    } else {
        ti.hwnd = h;
        ti.uId = nIDTool;
    }
}

template <typename ToolInfo, typename Text>
static BOOL AddToolTo(CToolTipCtrl* tip, UINT message, CWnd* pWnd, Text lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    // A tool needs an existing window, so call this after the window has been created.
    if (!pWnd || !pWnd->m_hWnd) return FALSE;
    ToolInfo ti;
    FillTool(ti, pWnd, nIDTool);
    // A given rectangle is used as it is, in client coordinates of the tool's window. With an id
    // but no rectangle, the client area at this moment is taken, and a later resize needs
    // SetToolRect.
    if (lpRectTool) ti.rect = *lpRectTool;
    else if (nIDTool != 0) ::GetClientRect(pWnd->m_hWnd, &ti.rect);
    ti.hinst = AfxGetResourceHandle();
    // The structure's text member is not const, although the text is only read here. The record
    // type and the message must both be ANSI or both be wide.
    ti.lpszText = const_cast<decltype(ti.lpszText)>(lpszText);
    return (BOOL)tip->SendMessage(message, 0, (LPARAM)&ti);
}

template <typename ToolInfo, typename Text>
static void UpdateToolText(CToolTipCtrl* tip, UINT message, Text lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
    ToolInfo ti;
    // The record is rebuilt from window and id, so the text changes only for a tool added with the
    // same two values.
    FillTool(ti, pWnd, nIDTool);
    ti.hinst = AfxGetResourceHandle();
    ti.lpszText = const_cast<decltype(ti.lpszText)>(lpszText);
    tip->SendMessage(message, 0, (LPARAM)&ti);
}

void CToolTipCtrl::FillInToolInfo(TTTOOLINFOA& ti, CWnd* pWnd, UINT_PTR nIDTool) const { FillTool(ti, pWnd, nIDTool); }

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    // The default text, LPSTR_TEXTCALLBACKA, makes the tooltip ask the window in ti.hwnd for the
    // text when it is needed. For id 0 that is normally the parent.
    return AddToolTo<TTTOOLINFOA>(this, TTM_ADDTOOLA, pWnd, lpszText, lpRectTool, nIDTool);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCWSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    return AddToolTo<TTTOOLINFOW>(this, TTM_ADDTOOLW, pWnd, lpszText, lpRectTool, nIDTool);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    // The temporary wide string lives until the called AddTool returns, which covers the message
    // that hands it over. A missing resource gives an empty text.
    return AddTool(pWnd, AfxLoadStringW(nIDText).c_str(), lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
    TTTOOLINFOA ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    // Only the window and id matter for the search, so the ANSI message also removes tools that
    // were added with wide text.
    SendMessage(TTM_DELTOOLA, 0, (LPARAM)&ti);
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
    UpdateToolText<TTTOOLINFOA>(this, TTM_UPDATETIPTEXTA, lpszText, pWnd, nIDTool);
}

void CToolTipCtrl::UpdateTipText(LPCWSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
    UpdateToolText<TTTOOLINFOW>(this, TTM_UPDATETIPTEXTW, lpszText, pWnd, nIDTool);
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool) {
    // The wide pointer selects the LPCWSTR overload, so this does not call itself.
    UpdateTipText(AfxLoadStringW(nIDText).c_str(), pWnd, nIDTool);
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
    TTTOOLINFOA ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    // lpRect must not be null. The new rectangle replaces the old one, and text and id stay as
    // they are.
    ti.rect = *lpRect;
    SendMessage(TTM_NEWTOOLRECTA, 0, (LPARAM)&ti);
}
