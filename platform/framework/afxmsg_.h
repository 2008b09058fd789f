// Message maps. BEGIN_MESSAGE_MAP opens a member function of the class, so the entries'
// adapters can call the class's protected handlers with their typed arguments.
#pragma once

// Builds tables that map window messages, commands and notifications to member functions of a
// class. Each entry macro produces a match key and a small adapter function; the adapter unpacks
// an AFX_MSGCALL, casts the target to the class being mapped and calls the handler with typed
// arguments. BEGIN_MESSAGE_MAP, the entries and END_MESSAGE_MAP together form one function that
// returns the class's table with a link to its base class's table. A class needs
// DECLARE_MESSAGE_MAP in its body, and each entry brings its own trailing comma, so entries are
// written one after another without separators.
class CCmdTarget;
class CWnd;

// Carries one message to an adapter. The adapters read wParam and lParam for window messages, nID
// for the range macros and nCode for the kind of a colour message.
struct AFX_MSGCALL {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT nID;    // control or command number (commands, notifications)
    UINT nCode;  // notification code
};

// A plain function pointer, so an adapter lambda must not capture anything; whatever it needs
// comes through the two arguments.
typedef LRESULT (*AFX_PMSG)(CCmdTarget* pTarget, const AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // window message; WM_COMMAND/WM_NOTIFY entries match nCode and the id range
    UINT nCode;
    UINT nID;
    // Last number of an inclusive range. Single-control macros set it equal to nID.
    UINT nLastID;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    // A function, not a table address, so the base class's table is reached only when it is asked
    // for and no order of initialisation between source files matters.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Messages of a child handled by the child itself (reflection).
#define WM_REFLECT_BASE 0xBC00
// All WM_CTLCOLORxxx messages are mapped as this one, with the kind in nCtlColor.
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif

// Leaves the class in its protected section: members declared after the macro are protected until
// another access label.
#define DECLARE_MESSAGE_MAP()                            \
protected:                                               \
    static const AFX_MSGMAP* GetThisMessageMap();        \
    const AFX_MSGMAP* GetMessageMap() const override;

// Leaves the function and the array open; END_MESSAGE_MAP closes both. The typedefs give the entry
// macros and the closing macro fixed names for the class and its base.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                       \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                \
        typedef theClass ThisClass;                                                  \
        typedef baseClass TheBaseClass;                                              \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// The zero entry with a null function marks the end of the table, which carries no count.
// TheBaseClass has to provide GetThisMessageMap, so it needs a message map as well.
#define END_MESSAGE_MAP()                                                              \
    {0, 0, 0, 0, nullptr}};                                                            \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                \
    }

// An unchecked cast: the target has to be an object of the class whose map holds the entry, or of
// one derived from it.
#define AFX_THIS(t) static_cast<ThisClass*>(t)
// The body must contain its own return statement. Its commas have to stand inside parentheses, or
// the preprocessor would take them as separating macro arguments.
#define AFX_MSG_ENTRY(msg, body) \
    {msg, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT { body }},
// The halves are cast to short because coordinates can be negative, for instance on a monitor left
// of the main one. 0x0010FFF6 gives x = -10 and y = 16; without the casts x would be 65526.
#define AFX_PT(l) CPoint((short)LOWORD(l), (short)HIWORD(l))

// Commands and control notifications ------------------------------------------------------
#define ON_COMMAND(id, fn) \
    {WM_COMMAND, 0, (UINT)(id), (UINT)(id), [](CCmdTarget* t, const AFX_MSGCALL&) -> LRESULT { AFX_THIS(t)->fn(); return 0; }},
// One handler serves the whole inclusive range and is given the command number to tell the members
// apart.
#define ON_COMMAND_RANGE(id, idLast, fn) \
    {WM_COMMAND, 0, (UINT)(id), (UINT)(idLast), [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT { AFX_THIS(t)->fn(c.nID); return 0; }},
// The handler receives no arguments, so it has to know its control from the entry. Use the range
// form when several controls share a handler.
#define ON_CONTROL(code, id, fn) \
    {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), [](CCmdTarget* t, const AFX_MSGCALL&) -> LRESULT { AFX_THIS(t)->fn(); return 0; }},
#define ON_CONTROL_RANGE(code, id, idLast, fn) \
    {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(idLast), [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT { AFX_THIS(t)->fn(c.nID); return 0; }},
// BN_CLICKED is 0, the same code that ON_COMMAND stores, so for a single button the two macros
// build matching keys.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_BN_SETFOCUS(id, fn) ON_CONTROL(BN_SETFOCUS, id, fn)
#define ON_BN_KILLFOCUS(id, fn) ON_CONTROL(BN_KILLFOCUS, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_SELENDCANCEL(id, fn) ON_CONTROL(CBN_SELENDCANCEL, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DBLCLK(id, fn) ON_CONTROL(CBN_DBLCLK, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_STN_DBLCLK(id, fn) ON_CONTROL(STN_DBLCLK, id, fn)
// The handler gets the header and a result slot that starts at 0; what it leaves there is returned
// to the sender. Many notification codes are negative, so the cast to UINT turns -2 into
// 0xFFFFFFFE, the form to compare with.
#define ON_NOTIFY(code, id, fn) \
    {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT { LRESULT r = 0; AFX_THIS(t)->fn((NMHDR*)c.lParam, &r); return r; }},
// Like ON_NOTIFY, with the control number as an additional first argument.
#define ON_NOTIFY_RANGE(code, id, idLast, fn) \
    {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(idLast), [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT { LRESULT r = 0; AFX_THIS(t)->fn(c.nID, (NMHDR*)c.lParam, &r); return r; }},

// Reflected to the control that sent them ----------------------------------------------------
#define ON_CONTROL_REFLECT(code, fn) \
    {WM_REFLECT_BASE + WM_COMMAND, (UINT)(code), 0, 0, [](CCmdTarget* t, const AFX_MSGCALL&) -> LRESULT { AFX_THIS(t)->fn(); return 0; }},
// Placed in the map of the control itself, so no control number is needed and the range stays 0 to
// 0. The added base keeps the key apart from the WM_NOTIFY entries for the control's own children.
#define ON_NOTIFY_REFLECT(code, fn) \
    {WM_REFLECT_BASE + WM_NOTIFY, (UINT)(code), 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT { LRESULT r = 0; AFX_THIS(t)->fn((NMHDR*)c.lParam, &r); return r; }},
// The handler returns the background brush, passed back as the message result. nCode says which
// kind of control is being coloured.
#define ON_WM_CTLCOLOR_REFLECT() \
    AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, return (LRESULT)AFX_THIS(t)->CtlColor(CDC::FromHandle((HDC)c.wParam), c.nCode);)
// The scroll code is in the low word and the position in the high word. The position is signed and
// limited to 16 bits; GetScrollInfo gives the full range.
#define ON_WM_HSCROLL_REFLECT() \
    AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_HSCROLL, AFX_THIS(t)->HScroll(LOWORD(c.wParam), (short)HIWORD(c.wParam)); return 0;)
#define ON_WM_VSCROLL_REFLECT() \
    AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_VSCROLL, AFX_THIS(t)->VScroll(LOWORD(c.wParam), (short)HIWORD(c.wParam)); return 0;)

// Any message --------------------------------------------------------------------------------
#define ON_MESSAGE(msg, fn) AFX_MSG_ENTRY((UINT)(msg), return AFX_THIS(t)->fn(c.wParam, c.lParam);)

// Window messages ----------------------------------------------------------------------------
#define ON_WM_CREATE() AFX_MSG_ENTRY(WM_CREATE, return (LRESULT)AFX_THIS(t)->OnCreate((LPCREATESTRUCT)c.lParam);)
#define ON_WM_DESTROY() AFX_MSG_ENTRY(WM_DESTROY, AFX_THIS(t)->OnDestroy(); return 0;)
// The last message a window receives, after WM_DESTROY and after its children are gone.
#define ON_WM_NCDESTROY() AFX_MSG_ENTRY(WM_NCDESTROY, AFX_THIS(t)->OnNcDestroy(); return 0;)
#define ON_WM_CLOSE() AFX_MSG_ENTRY(WM_CLOSE, AFX_THIS(t)->OnClose(); return 0;)
#define ON_WM_PAINT() AFX_MSG_ENTRY(WM_PAINT, AFX_THIS(t)->OnPaint(); return 0;)
#define ON_WM_NCPAINT() AFX_MSG_ENTRY(WM_NCPAINT, AFX_THIS(t)->OnNcPaint(); return 0;)
// A nonzero result tells Windows that the background has been erased. The CDC is a wrapper around
// a borrowed handle, so the handler must not delete it.
#define ON_WM_ERASEBKGND() AFX_MSG_ENTRY(WM_ERASEBKGND, return (LRESULT)AFX_THIS(t)->OnEraseBkgnd(CDC::FromHandle((HDC)c.wParam));)
// Unlike the reflected form, this goes in the parent's map, and the handler is also given the
// child window from lParam.
#define ON_WM_CTLCOLOR() \
    AFX_MSG_ENTRY(WM_CTLCOLOR, return (LRESULT)AFX_THIS(t)->OnCtlColor(CDC::FromHandle((HDC)c.wParam), CWnd::FromHandle((HWND)c.lParam), c.nCode);)
#define ON_WM_TIMER() AFX_MSG_ENTRY(WM_TIMER, AFX_THIS(t)->OnTimer((UINT_PTR)c.wParam); return 0;)
// wParam is the kind of sizing, such as SIZE_MINIMIZED, and lParam holds the new client width and
// height. A minimised window reports 0 by 0, so handlers must not divide by these unchecked.
#define ON_WM_SIZE() AFX_MSG_ENTRY(WM_SIZE, AFX_THIS(t)->OnSize((UINT)c.wParam, (short)LOWORD(c.lParam), (short)HIWORD(c.lParam)); return 0;)
#define ON_WM_MOVE() AFX_MSG_ENTRY(WM_MOVE, AFX_THIS(t)->OnMove((short)LOWORD(c.lParam), (short)HIWORD(c.lParam)); return 0;)
#define ON_WM_SHOWWINDOW() AFX_MSG_ENTRY(WM_SHOWWINDOW, AFX_THIS(t)->OnShowWindow((BOOL)c.wParam, (UINT)c.lParam); return 0;)
#define ON_WM_ENABLE() AFX_MSG_ENTRY(WM_ENABLE, AFX_THIS(t)->OnEnable((BOOL)c.wParam); return 0;)
// wParam carries two values: the activation state in the low word and a nonzero high word if the
// window is minimised. The other window is in lParam.
#define ON_WM_ACTIVATE() \
    AFX_MSG_ENTRY(WM_ACTIVATE, AFX_THIS(t)->OnActivate(LOWORD(c.wParam), CWnd::FromHandle((HWND)c.lParam), (BOOL)HIWORD(c.wParam)); return 0;)
// The result decides whether the window is activated and whether the click is passed on, for
// example MA_ACTIVATE or MA_NOACTIVATE.
#define ON_WM_MOUSEACTIVATE() \
    AFX_MSG_ENTRY(WM_MOUSEACTIVATE, return (LRESULT)AFX_THIS(t)->OnMouseActivate(CWnd::FromHandle((HWND)c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));)
// The argument is the window that loses the focus. For ON_WM_KILLFOCUS it is the one that receives
// it.
#define ON_WM_SETFOCUS() AFX_MSG_ENTRY(WM_SETFOCUS, AFX_THIS(t)->OnSetFocus(CWnd::FromHandle((HWND)c.wParam)); return 0;)
#define ON_WM_KILLFOCUS() AFX_MSG_ENTRY(WM_KILLFOCUS, AFX_THIS(t)->OnKillFocus(CWnd::FromHandle((HWND)c.wParam)); return 0;)
// The window gaining the capture is in lParam here, not in wParam as with the focus messages.
#define ON_WM_CAPTURECHANGED() AFX_MSG_ENTRY(WM_CAPTURECHANGED, AFX_THIS(t)->OnCaptureChanged(CWnd::FromHandle((HWND)c.lParam)); return 0;)
#define ON_WM_CANCELMODE() AFX_MSG_ENTRY(WM_CANCELMODE, AFX_THIS(t)->OnCancelMode(); return 0;)
// Return TRUE after setting a cursor to stop further processing. The two words of lParam are the
// hit-test code and the mouse message.
#define ON_WM_SETCURSOR() \
    AFX_MSG_ENTRY(WM_SETCURSOR, return (LRESULT)AFX_THIS(t)->OnSetCursor(CWnd::FromHandle((HWND)c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));)
// The point is in screen coordinates, as in the other WM_NC mouse messages, and the result is a
// hit-test code such as HTCLIENT.
#define ON_WM_NCHITTEST() AFX_MSG_ENTRY(WM_NCHITTEST, return (LRESULT)AFX_THIS(t)->OnNcHitTest(AFX_PT(c.lParam));)
#define ON_WM_NCLBUTTONDOWN() AFX_MSG_ENTRY(WM_NCLBUTTONDOWN, AFX_THIS(t)->OnNcLButtonDown((UINT)c.wParam, AFX_PT(c.lParam)); return 0;)
#define ON_WM_NCLBUTTONDBLCLK() AFX_MSG_ENTRY(WM_NCLBUTTONDBLCLK, AFX_THIS(t)->OnNcLButtonDblClk((UINT)c.wParam, AFX_PT(c.lParam)); return 0;)
// Client mouse messages carry client coordinates, with the button and key flags in wParam. Points
// can be negative while the mouse is captured and outside the window.
#define ON_WM_MOUSEMOVE() AFX_MSG_ENTRY(WM_MOUSEMOVE, AFX_THIS(t)->OnMouseMove((UINT)c.wParam, AFX_PT(c.lParam)); return 0;)
#define ON_WM_LBUTTONDOWN() AFX_MSG_ENTRY(WM_LBUTTONDOWN, AFX_THIS(t)->OnLButtonDown((UINT)c.wParam, AFX_PT(c.lParam)); return 0;)
#define ON_WM_LBUTTONUP() AFX_MSG_ENTRY(WM_LBUTTONUP, AFX_THIS(t)->OnLButtonUp((UINT)c.wParam, AFX_PT(c.lParam)); return 0;)
// Arrives only if the window class has the CS_DBLCLKS style, and takes the place of the second
// button-down message.
#define ON_WM_LBUTTONDBLCLK() AFX_MSG_ENTRY(WM_LBUTTONDBLCLK, AFX_THIS(t)->OnLButtonDblClk((UINT)c.wParam, AFX_PT(c.lParam)); return 0;)
#define ON_WM_RBUTTONDOWN() AFX_MSG_ENTRY(WM_RBUTTONDOWN, AFX_THIS(t)->OnRButtonDown((UINT)c.wParam, AFX_PT(c.lParam)); return 0;)
#define ON_WM_RBUTTONUP() AFX_MSG_ENTRY(WM_RBUTTONUP, AFX_THIS(t)->OnRButtonUp((UINT)c.wParam, AFX_PT(c.lParam)); return 0;)
#define ON_WM_RBUTTONDBLCLK() AFX_MSG_ENTRY(WM_RBUTTONDBLCLK, AFX_THIS(t)->OnRButtonDblClk((UINT)c.wParam, AFX_PT(c.lParam)); return 0;)
// The high word is a signed distance in multiples or fractions of 120: 0xFF88 becomes -120, one
// notch towards the user. Unlike the other client mouse messages, the point is in screen
// coordinates.
#define ON_WM_MOUSEWHEEL() \
    AFX_MSG_ENTRY(WM_MOUSEWHEEL, return (LRESULT)AFX_THIS(t)->OnMouseWheel(LOWORD(c.wParam), (short)HIWORD(c.wParam), AFX_PT(c.lParam));)
// Sent only after TrackMouseEvent has asked for it, and once for each request.
#define ON_WM_MOUSELEAVE() AFX_MSG_ENTRY(WM_MOUSELEAVE, AFX_THIS(t)->OnMouseLeave(); return 0;)
// The low word of lParam is the repeat count and the high word holds the flags, among them the
// scan code. wParam is a virtual key here, but a character code in ON_WM_CHAR.
#define ON_WM_KEYDOWN() \
    AFX_MSG_ENTRY(WM_KEYDOWN, AFX_THIS(t)->OnKeyDown((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_KEYUP() AFX_MSG_ENTRY(WM_KEYUP, AFX_THIS(t)->OnKeyUp((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_CHAR() AFX_MSG_ENTRY(WM_CHAR, AFX_THIS(t)->OnChar((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_SYSKEYDOWN() \
    AFX_MSG_ENTRY(WM_SYSKEYDOWN, AFX_THIS(t)->OnSysKeyDown((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_GETDLGCODE() AFX_MSG_ENTRY(WM_GETDLGCODE, return (LRESULT)AFX_THIS(t)->OnGetDlgCode();)
// lParam names the scroll bar control. It is null for the window's own standard scroll bar, so
// handlers must expect a null argument.
#define ON_WM_HSCROLL() \
    AFX_MSG_ENTRY(WM_HSCROLL, AFX_THIS(t)->OnHScroll(LOWORD(c.wParam), (short)HIWORD(c.wParam), (CScrollBar*)CWnd::FromHandle((HWND)c.lParam)); return 0;)
#define ON_WM_VSCROLL() \
    AFX_MSG_ENTRY(WM_VSCROLL, AFX_THIS(t)->OnVScroll(LOWORD(c.wParam), (short)HIWORD(c.wParam), (CScrollBar*)CWnd::FromHandle((HWND)c.lParam)); return 0;)
// Returns TRUE to say that the message was handled; the control number and the structure come from
// the owner-drawn control.
#define ON_WM_DRAWITEM() AFX_MSG_ENTRY(WM_DRAWITEM, AFX_THIS(t)->OnDrawItem((int)c.wParam, (LPDRAWITEMSTRUCT)c.lParam); return TRUE;)
#define ON_WM_MEASUREITEM() \
    AFX_MSG_ENTRY(WM_MEASUREITEM, AFX_THIS(t)->OnMeasureItem((int)c.wParam, (LPMEASUREITEMSTRUCT)c.lParam); return TRUE;)
// Windows uses the low four bits of the command internally, so handlers have to mask it with
// 0xFFF0 before comparing with SC_CLOSE and the like.
#define ON_WM_SYSCOMMAND() AFX_MSG_ENTRY(WM_SYSCOMMAND, AFX_THIS(t)->OnSysCommand((UINT)c.wParam, c.lParam); return 0;)
// Returning zero asks Windows not to end the session. The outcome then arrives through
// ON_WM_ENDSESSION.
#define ON_WM_QUERYENDSESSION() AFX_MSG_ENTRY(WM_QUERYENDSESSION, return (LRESULT)AFX_THIS(t)->OnQueryEndSession();)
#define ON_WM_ENDSESSION() AFX_MSG_ENTRY(WM_ENDSESSION, AFX_THIS(t)->OnEndSession((BOOL)c.wParam); return 0;)
#define ON_WM_GETMINMAXINFO() AFX_MSG_ENTRY(WM_GETMINMAXINFO, AFX_THIS(t)->OnGetMinMaxInfo((MINMAXINFO*)c.lParam); return 0;)
// The structure is passed by pointer and may be altered, which changes the move before it happens.
// In ON_WM_WINDOWPOSCHANGED the move is already done.
#define ON_WM_WINDOWPOSCHANGING() \
    AFX_MSG_ENTRY(WM_WINDOWPOSCHANGING, AFX_THIS(t)->OnWindowPosChanging((WINDOWPOS*)c.lParam); return 0;)
#define ON_WM_WINDOWPOSCHANGED() \
    AFX_MSG_ENTRY(WM_WINDOWPOSCHANGED, AFX_THIS(t)->OnWindowPosChanged((WINDOWPOS*)c.lParam); return 0;)
// Screen coordinates, except from the keyboard: lParam is then -1 and the point comes out as (-1,
// -1), so the handler has to choose a position.
#define ON_WM_CONTEXTMENU() \
    AFX_MSG_ENTRY(WM_CONTEXTMENU, AFX_THIS(t)->OnContextMenu(CWnd::FromHandle((HWND)c.wParam), AFX_PT(c.lParam)); return 0;)
#define ON_WM_HELPINFO() AFX_MSG_ENTRY(WM_HELPINFO, return (LRESULT)AFX_THIS(t)->OnHelpInfo((HELPINFO*)c.lParam);)
// The handler receives the drop handle and has to free it with DragFinish when done.
#define ON_WM_DROPFILES() AFX_MSG_ENTRY(WM_DROPFILES, AFX_THIS(t)->OnDropFiles((HDROP)c.wParam); return 0;)
#define ON_WM_ACTIVATEAPP() AFX_MSG_ENTRY(WM_ACTIVATEAPP, AFX_THIS(t)->OnActivateApp((BOOL)c.wParam, (DWORD)c.lParam); return 0;)
