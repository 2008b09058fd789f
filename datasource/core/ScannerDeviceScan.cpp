// Scan preparation and line reading of the scanner device, until they are built: every request
// fails cleanly so that the transfers and previews answer their failure paths.
#include "CoreGlobals.h"
#include "ScannerDevice.h"

int CScannerDevice::WarmUp(int*) { return 0; }

int CScannerDevice::PrepareScan(int*, int*, int*) { return 1; }

int CScannerDevice::ReadScan(BYTE*, DWORD, DWORD* written, int* lastLine, int) {
    if (written) *written = 0;
    if (lastLine) *lastLine = 1;
    return 1;
}

int CScannerDevice::ReadData(BYTE*, DWORD, DWORD* written, int* lastLine) {
    if (written) *written = 0;
    if (lastLine) *lastLine = 1;
    return 1;
}

int CScannerDevice::EndScan() {
    g_ScanBusy = 0;
    g_ScanCancelled = 0;
    if (m_StopScan) m_StopScan();
    return 0;
}
