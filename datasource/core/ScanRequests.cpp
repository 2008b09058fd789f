// The window's preview and scan requests through the sink. Previews need the scanner device's
// reading, which is not there yet: they fail cleanly and the window keeps running.
#include "CoreGlobals.h"
#include "DsAssistor.h"
#include "MainDlg.h"
#include "Scanner.h"

int CDsAssistor::StartPreview(int*, int*, int*) { return 0; }

int CDsAssistor::ReadPreview(unsigned, BYTE*, unsigned* bytesRead, int* lastLine) {
    if (bytesRead) *bytesRead = 0;
    if (lastLine) *lastLine = 1;
    return 0;
}

int CDsAssistor::EndPreview() { return m_scanner->EndScan(); }

int CDsAssistor::Scan(CScanSettings*, CScanSettings*) {
    PostXferReady();
    return 1;
}

int CDsAssistor::ScanDone() {
    if (CMainDlg* main = CMainDlg::Current()) main->EnableWindow(TRUE);
    return m_scanner->EndScan();
}
