// Texts of the module's string table put into controls as the table holds them, whatever the
// process's code page (the Chinese build's texts survive an ANSI code page).
#pragma once
#include <afxwin.h>

#include <string>

// The string-table entry.
std::wstring UiText(UINT id);
// The text of a control that is the system's own window (not subclassed by the framework).
void SetControlText(HWND control, const std::wstring& text);
// The caption of a window of the framework (whose procedure takes ANSI texts): stored as given.
void SetWindowCaption(HWND window, const std::wstring& caption);
// Appends an item; its index.
int AddComboText(HWND combo, const std::wstring& text);
// Replaces item index (which must exist) by the text and selects it.
void ReplaceComboText(HWND combo, int index, const std::wstring& text);

// A message of the string table through the data source's message box (caption string 9, which
// the box does not show); the button chosen.
int ShowUiMessage(UINT textId, UINT type);
// A text composed of string-table texts, the same way.
int ShowUiText(const std::wstring& text, UINT type);
