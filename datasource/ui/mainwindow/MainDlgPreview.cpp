// The preview of the main dialog: the two Preview buttons, drawing the working preview and its
// adjustment chains. They come with the preview and the image adjustments.
#include "MainDlg.h"

void CMainDlg::RefreshPreview() {}
void CMainDlg::AdjustGrayImage(CScanImage*) {}
void CMainDlg::AdjustColorImage(CScanImage*) {}
void CMainDlg::AdjustImageSimple(CScanImage*) {}
void CMainDlg::SharpenImage(CScanImage*) {}
