// The data source's message boxes and the scanner-status messages.
#pragma once
#include <afxwin.h>

// Framework message box under the application's title; window and caption are not used.
int ShowMessage(CWnd* window, LPCSTR text, LPCSTR caption, UINT type);
int ShowMessageBox(LPCSTR text, LPCSTR caption, UINT type);
// A text composed of string-table texts, kept in the module's language whatever the code page.
int ShowMessageBox(LPCWSTR text, LPCSTR caption, UINT type);

// Sets the status-shown flag; shows the text the code selects (if any) and tells the main window.
void ShowScannerStatus(BYTE status);
