/*
 * Shows messages through AfxMessageBox and turns scanner status codes into such messages.
 */
#include "StatusMessages.h"

#include "CoreGlobals.h"
#include "MainDlg.h"
#include "StatusMessageTable.h"
#include "UiStrings.h"

int ShowMessage(CWnd*, LPCSTR text, LPCSTR, UINT type) { return AfxMessageBox(text, type); }

int ShowMessageBox(LPCSTR text, LPCSTR, UINT type) { return AfxMessageBox(text, type); }

int ShowMessageBox(LPCWSTR text, LPCSTR, UINT type) { return AfxMessageBox(text, type); }

void ShowScannerStatus(BYTE status) {
    // Set before the lookup, so a code without a text also counts as shown.
    g_StatusShown = 1;
    const char* text = z58::StatusMessageTable::TextFor(status);
    if (!text) return;
    ShowMessage(nullptr, text, LoadUiString(IDS_BRAND), MB_OK);
    if (CMainDlg* main = CMainDlg::Current()) main->SetStatusShown(1);
}
