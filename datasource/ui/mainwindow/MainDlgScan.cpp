// The scan command of the main dialog: the Scan button (Advanced mode) and the five task buttons
// (Primary mode) ask the data source for a scan. The scanner check, the repeat guard, the job
// builders with their size, memory and disk checks and the tone tables come with the scan jobs;
// until then a request hands the core no settings and the core scans what the host negotiated.
#include "CoreGlobals.h"
#include "MainDlg.h"
#include "PrescanView.h"
#include "ScanState.h"

void CMainDlg::RequestScan(bool saveFirst) {
    if (!m_sink) return;
    if (g_ScanBusy) {
        // A scan request while a scan runs cancels that scan.
        g_ScanCancelled = 1;
        return;
    }
    g_ScanJobIndex = 0;
    g_ScanRequested = 1;
    g_FrameCounter = 0;
    g_PendingRearm = 1;
    if (saveFirst) SaveSettings();
    if (m_prescanView) m_prescanView->UpdateCurrentJob();
    ApplyJobsBeforeScan();
    Scan(nullptr, nullptr);
}

void CMainDlg::OnScan() { RequestScan(false); }
void CMainDlg::OnTaskPhotograph() { RequestScan(true); }
void CMainDlg::OnTaskMagazine() { RequestScan(true); }
void CMainDlg::OnTaskOcr() { RequestScan(true); }
void CMainDlg::OnTaskWeb() { RequestScan(true); }
void CMainDlg::OnTaskCustom() { RequestScan(true); }

BOOL CMainDlg::ConfirmLargeImage() {
    const bool panel = m_multiScan.GetSafeHwnd() != nullptr;
    if (panel) m_multiScan.EnableWindow(FALSE);
    const INT_PTR answer = m_largeImageWarn.DoModal();
    if (panel) m_multiScan.EnableWindow(TRUE);
    return answer == IDOK;
}
