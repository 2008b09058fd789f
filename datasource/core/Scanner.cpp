/*
 * Passes scan requests from the proxy CFakeScanner through CScanner to the CScannerDevice that
 * does the work. Create has to succeed first: it builds the scanner through the factory, and the
 * device is set up inside CScanner's constructor. The proxy and the factory turn exceptions into a
 * result of 1, while CScanner itself lets them through.
 */
#include "Scanner.h"

#include "ScannerDevice.h"
#include "StatusMessages.h"
#include "UiStrings.h"

IMPLEMENT_DYNCREATE(CFakeScanner, CObject)

// --- CScanner ---------------------------------------------------------------------------------

CScanner::CScanner() { m_device = new CScannerDevice(); }

CScanner::~CScanner() { delete m_device; }

int CScanner::Initialize(int) { return m_device ? m_device->Initialize(0) : 1; }
int CScanner::SetParams(CScanParam* param) { return m_device ? m_device->SetParams(param) : 1; }
int CScanner::GetParams(CScanParam* param) { return m_device ? m_device->GetParams(param) : 0; }
// Here 0 is the negative answer, lamp not ready, so a missing device does not look warm.
int CScanner::WarmUp(int* firstFrame) { return m_device ? m_device->WarmUp(firstFrame) : 0; }
int CScanner::Reserved(int) { return 0; }
int CScanner::PrepareScan(int* out, int* ppl, int* lines) {
    return m_device ? m_device->PrepareScan(out, ppl, lines) : 1;
}
// The last argument is dropped, and the device gets 1 whatever the caller passed.
int CScanner::ReadScan(BYTE* buffer, DWORD size, DWORD* written, int* lastLine, int) {
    return m_device ? m_device->ReadScan(buffer, size, written, lastLine, 1) : 1;
}
int CScanner::ReadData(BYTE* buffer, DWORD size, DWORD* written, int* lastLine) {
    return m_device ? m_device->ReadData(buffer, size, written, lastLine) : 1;
}
int CScanner::EndScan() { return m_device ? m_device->EndScan() : 1; }
int CScanner::SetImageWidth(int) { return 1; }

// --- CScannerFactory --------------------------------------------------------------------------

int CScannerFactory::CreateScanner(IScanner** out) {
    // A throwing CScanner constructor ends in the catch with *out untouched, so callers should
    // start from a null pointer, as CFakeScanner::Create does.
    try {
        IScanner* scanner = new CScanner();
        *out = scanner;
        return 0;
    } catch (...) {
        // The device's failure texts are not shown; the caller reports in its own words.
        return 1;
    }
}

// --- CFakeScanner -----------------------------------------------------------------------------

CFakeScanner::~CFakeScanner() { delete m_scanner; }

// m_scanner is set only after success, so a failed attempt leaves IsNull as it was.
int CFakeScanner::Create() {
    CScannerFactory factory;
    IScanner* scanner = nullptr;
    if (factory.CreateScanner(&scanner) != 0 || !scanner) return 1;
    m_scanner = scanner;
    return 0;
}

// Every wrapper: 1 when empty, else the scanner's result inside a catch-all guard.
#define Z58_GUARDED(call)                 \
    if (!m_scanner) return 1;             \
    try {                                 \
        return m_scanner->call;           \
    } catch (...) {                       \
        return 1;                         \
    }

// The macro is the whole body: each of its paths returns, so nothing may follow it.
int CFakeScanner::Initialize(int unused) { Z58_GUARDED(Initialize(unused)) }
int CFakeScanner::GetParams(CScanParam* param) { Z58_GUARDED(GetParams(param)) }
int CFakeScanner::WarmUp(int* firstFrame) { Z58_GUARDED(WarmUp(firstFrame)) }
int CFakeScanner::Reserved(int unused) { Z58_GUARDED(Reserved(unused)) }
int CFakeScanner::PrepareScan(int* out, int* ppl, int* lines) { Z58_GUARDED(PrepareScan(out, ppl, lines)) }
int CFakeScanner::ReadScan(BYTE* buffer, DWORD size, DWORD* written, int* lastLine, int unused) {
    Z58_GUARDED(ReadScan(buffer, size, written, lastLine, unused))
}
int CFakeScanner::ReadData(BYTE* buffer, DWORD size, DWORD* written, int* lastLine) {
    Z58_GUARDED(ReadData(buffer, size, written, lastLine))
}
int CFakeScanner::EndScan() { Z58_GUARDED(EndScan()) }

#undef Z58_GUARDED

// Written out instead of using the macro because an exception also shows the parameter error box
// before 1 is returned. A plain nonzero result shows nothing.
int CFakeScanner::SetParams(CScanParam* param) {
    if (!m_scanner) return 1;
    try {
        return m_scanner->SetParams(param);
    } catch (...) {
        ShowMessageBox(LoadUiString(IDS_PARAMETER_ERROR), LoadUiString(IDS_BRAND), MB_OK);
        return 1;
    }
}

// Answers 1 whether the call worked, threw or had no scanner, so the result can't be used to
// detect failure.
int CFakeScanner::SetImageWidth(int width) {
    if (m_scanner) {
        try {
            m_scanner->SetImageWidth(width);
        } catch (...) {
        }
    }
    return 1;
}
