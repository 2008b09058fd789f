// Finding and driving the windows of another process as a user would, and reading what they show:
// bounded waits polled on a condition, clicks and keys posted through the host's loop, combo
// choices, edit texts, the mouse through SendInput, texts through the W calls, control rectangles
// and the tooltip a hovered control shows.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace z58win {

// Polls the condition every pollMs until it holds or the time runs out; whether it held.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs, DWORD pollMs = 20);

// A visible top-level window of the process that passes the test, or null.
HWND FindTopLevel(DWORD process, const std::function<bool(HWND)>& match);
// The data source's main dialog of the process: visible, 600 x 505, with controls 10001 and 10015.
HWND FindMainDialog(DWORD process);
// A visible top-level dialog (#32770) of the process holding the control, other than the excluded
// window; null when there is none.
HWND FindDialogWith(DWORD process, int controlId, HWND excluded = nullptr);

// A button click (BN_CLICKED posted to the dialog, as the button sends it).
void Click(HWND dialog, int id);
// A key pressed and released on the window (posted, so it passes the host's loop).
void Key(HWND window, UINT virtualKey);
// CB_SETCURSEL, then CBN_SELCHANGE posted to the combo's dialog.
void ChooseComboItem(HWND dialog, int id, int index);
// The edit's text replaced (WM_SETTEXT, which notifies EN_CHANGE).
void SetText(HWND control, const std::wstring& text);
// The window's text as its procedure answers WM_GETTEXT (controls, tooltips).
std::wstring Text(HWND window);
// The window's caption as the system holds it.
std::wstring Caption(HWND window);
std::wstring ComboItem(HWND combo, int index);
int ComboCount(HWND combo);
int ComboSelection(HWND combo);

// The control's window rectangle in its dialog's client coordinates.
RECT RectIn(HWND dialog, HWND control);
// The window's client rectangle on the screen.
RECT ClientOnScreen(HWND window);

// Brings the window to the front as the user's active window; whether it got there.
bool Activate(HWND window, DWORD timeoutMs = 3000);
// The mouse to a client point of the window (SendInput, absolute).
void MoveMouse(HWND window, int x, int y);
// A mouse button pressed or released where the pointer is (SendInput).
void MouseButton(bool down, bool right = false);
// Returns once the window's thread has taken and dispatched the input queued before the call.
void Settle(HWND window);
// A left-button drag between two client points of the window, in `steps` moves (the last one on
// the end point), each waited for until the window's thread has taken its messages.
void DragMouse(HWND window, POINT from, POINT to, int steps = 8);
// The pointer at the window's point, given again until it stays there.
void HoldMouse(HWND window, POINT p);
// Hovers over the control of the active window and returns the text of the tooltip the process
// shows for it (empty when none appears within the wait).
std::wstring HoverTooltip(HWND control, DWORD timeoutMs = 5000);

}  // namespace z58win
