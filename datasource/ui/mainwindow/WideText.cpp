/*
 * Passes wide strings to controls, captions and combo boxes through the W functions and forwards
 * message texts to ShowMessageBox.
 */
#include "WideText.h"

#include "StatusMessages.h"
#include "UiStrings.h"

std::wstring UiText(UINT id) { return AfxLoadStringW(id); }

void SetControlText(HWND control, const std::wstring& text) {
    if (control) ::SetWindowTextW(control, text.c_str());
}

// Calls DefWindowProcW directly, because SetWindowTextW on an ANSI window would convert the
// caption through the code page.
void SetWindowCaption(HWND window, const std::wstring& caption) {
    if (window) ::DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption.c_str()));
}

int AddComboText(HWND combo, const std::wstring& text) {
    return static_cast<int>(::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

// Deleting the selected entry clears the selection, so the index is selected again; it ends up
// selected even if another entry was before.
void ReplaceComboText(HWND combo, int index, const std::wstring& text) {
    ::SendMessageW(combo, CB_DELETESTRING, index, 0);
    ::SendMessageW(combo, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text.c_str()));
    ::SendMessageW(combo, CB_SETCURSEL, index, 0);
}

int ShowUiMessage(UINT textId, UINT type) { return ShowUiText(UiText(textId), type); }

int ShowUiText(const std::wstring& text, UINT type) {
    return ShowMessageBox(text.c_str(), LoadUiString(IDS_BRAND), type);
}
