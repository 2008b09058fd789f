// The preview of the main dialog: the two Preview buttons and drawing the working preview. They
// come with the preview (the adjustment chains are in MainDlgAdjust.cpp).
#include "MainDlg.h"

void CMainDlg::OnPreviewAdvanced() {}
void CMainDlg::OnPreviewPrimary() {}
void CMainDlg::DrawPreview() {}
