// The preview tools, the Inch/Cm button, the rulers, the information strip, the help, batch-scan
// and presets buttons of the main dialog. They come with the preview; the handlers are in place.
#include "MainDlg.h"

void CMainDlg::OnSelectTool() {}
void CMainDlg::OnDragTool() {}
void CMainDlg::OnZoomTool() {}
void CMainDlg::OnBatchScan() {}
void CMainDlg::OnPresets() {}
void CMainDlg::OnHelp() {}
void CMainDlg::OnUnitToggle() {}

BOOL CMainDlg::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) { return CDialog::OnMouseWheel(nFlags, zDelta, pt); }

// Sent by the preview view (WM_USER + 200): no visible effect.
LRESULT CMainDlg::OnUpdateResolution(WPARAM, LPARAM) { return 0; }

void CMainDlg::UpdateRulers() {}
void CMainDlg::UpdateSizeInfo() {}
void CMainDlg::DrawInfoStrip(CDC*) {}
