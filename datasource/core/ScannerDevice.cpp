/*
 * Opens the scanner through a driver DLL and holds what the device needs for its life: line
 * buffers, progress object, loaded library and a named mutex that marks the scanner as in use. The
 * constructor takes them in that order and throws a text if a step fails, after giving back what
 * it had. Scan parameters are kept as a copied block between SetParams and GetParams.
 */
#include "ScannerDevice.h"

#include <new>

#include "ColorManagement.h"
#include "CoreGlobals.h"
#include "ModulePath.h"
#include "ScanProgress.h"
#include "StatusMessages.h"
#include "UiStrings.h"

// Shared by the whole module although the device allocates and frees them, so only one device may
// be alive at a time.
BYTE* g_RawLineBuffer = nullptr;
BYTE* g_WorkBuffer[3] = {nullptr, nullptr, nullptr};

namespace {
const char kAdapterName[] = "TOLMDRV.dll";
const char kDeviceName[] = "Corvex Brisonvale";
}  // namespace

// Nothing is put between folder and name, so the folder has to end with its separator. The full
// path keeps LoadLibraryA from searching elsewhere for the DLL.
CString CScannerDevice::AdapterPath() { return CString(DsModuleFolder().c_str()) + kAdapterName; }

CScannerDevice::CScannerDevice() {
    AllocateBuffers();
    ResetColorMatchConfig();
    try {
        BindAdapter();
        // The two driver calls here report success as 1, whereas TakeMutexAndInitialize uses 0.
        if (m_FindScannerEx(kDeviceName) != 1) {
            UnloadAdapter();
            throw "Can't find scanner";
        }
        if (m_InitializeDriver() != 1) {
            UnloadAdapter();
            throw "Can't Initialize driver";
        }
        if (TakeMutexAndInitialize() != 0) {
            // The driver has been started by now, so it is terminated while its code is still
            // loaded.
            m_TerminateDriver();
            UnloadAdapter();
            throw "Can't Initialize scanner";
        }
    } catch (...) {
        // No destructor runs for a failed construction: give back what was taken.
        UnloadAdapter();
        FreeBuffers();
        delete m_progress;
        m_progress = nullptr;
        throw;
    }
}

CScannerDevice::~CScannerDevice() {
    // A host that unloads without closing leaves the mutex to us.
    if (g_UiMutex) {
        ReleaseMutex(g_UiMutex);
        CloseHandle(g_UiMutex);
        g_UiMutex = nullptr;
    }
    FreeBuffers();
    delete m_progress;
    m_progress = nullptr;
    if (m_adapter) {
        // The pointer leads into the DLL, so this has to come before the library is freed.
        if (m_TerminateDriver) m_TerminateDriver();
        UnloadAdapter();
    }
}

void CScannerDevice::AllocateBuffers() {
    // With nothrow a failed allocation becomes null, so one check below covers all four buffers
    // and the progress object.
    g_RawLineBuffer = new (std::nothrow) BYTE[kRawLineBufferSize];
    for (BYTE*& buffer : g_WorkBuffer) buffer = new (std::nothrow) BYTE[kWorkBufferSize];
    try {
        m_progress = new CScanProgress();
    } catch (...) {
        m_progress = nullptr;
    }
    m_calibrationCheck = 1;
    m_adapter = nullptr;
    if (!g_RawLineBuffer || !g_WorkBuffer[0] || !g_WorkBuffer[1] || !g_WorkBuffer[2] || !m_progress) {
        ShowMessageBox(LoadUiString(IDS_MEMORY_NOT_ENOUGH), LoadUiString(IDS_BRAND), MB_OK);
        // Without its buffers the device could not read a line: refuse to exist.
        FreeBuffers();
        delete m_progress;
        m_progress = nullptr;
        throw "Memory not enough";
    }
}

void CScannerDevice::FreeBuffers() {
    // Deleting null does nothing, so with the pointers cleared this can run after a partial
    // allocation and more than once.
    delete[] g_RawLineBuffer;
    g_RawLineBuffer = nullptr;
    for (BYTE*& buffer : g_WorkBuffer) {
        delete[] buffer;
        buffer = nullptr;
    }
}

void CScannerDevice::BindAdapter() {
    CString path = AdapterPath();
    m_adapter = LoadLibraryA(path);
    if (!m_adapter) throw "Can't Load Library <TOLMDRV.dll>";
#define Z58_RESOLVE(field, name) field = reinterpret_cast<decltype(field)>(reinterpret_cast<void*>(GetProcAddress(m_adapter, name)))
    // Nineteen names are looked up but sixteen are required. GetDataStatus, SetFirstGamma and
    // SetMaskingTable are not in the check below, so those pointers can be null and need a test
    // before any new call.
    Z58_RESOLVE(m_DoCalibration, "DoCalibration");
    Z58_RESOLVE(m_GetADFMode, "GetADFMode");
    Z58_RESOLVE(m_GetDataStatus, "GetDataStatus");
    Z58_RESOLVE(m_GetScannerStatus, "GetScannerStatus");
    Z58_RESOLVE(m_GetTPUMode, "GetTPUMode");
    Z58_RESOLVE(m_ReadScan, "ReadScan");
    Z58_RESOLVE(m_SetFirstGamma, "SetFirstGamma");
    Z58_RESOLVE(m_SetMaskingTable, "SetMaskingTable");
    Z58_RESOLVE(m_SetScanParameter, "SetScanParameter");
    Z58_RESOLVE(m_SetSecondGamma, "SetSecondGamma");
    Z58_RESOLVE(m_SetTPUMode, "SetTPUMode");
    Z58_RESOLVE(m_StartScan, "StartScan");
    Z58_RESOLVE(m_StopScan, "StopScan");
    Z58_RESOLVE(m_FindScannerEx, "FindScannerEx");
    Z58_RESOLVE(m_InitializeDriver, "InitializeDriver");
    Z58_RESOLVE(m_TerminateDriver, "TerminateDriver");
    Z58_RESOLVE(m_InitializeScanner, "InitializeScanner");
    Z58_RESOLVE(m_GetCalibrationStatus, "GetCalibrationStatus");
    Z58_RESOLVE(m_SetAGData, "SetAGData");
#undef Z58_RESOLVE
    // Every entry point that is ever called must exist, or a later call would jump to null.
    const bool complete = m_DoCalibration && m_GetADFMode && m_GetScannerStatus && m_GetTPUMode &&
                          m_ReadScan && m_SetScanParameter && m_SetSecondGamma && m_SetTPUMode &&
                          m_StartScan && m_StopScan && m_FindScannerEx && m_InitializeDriver &&
                          m_TerminateDriver && m_InitializeScanner && m_GetCalibrationStatus &&
                          m_SetAGData;
    if (!complete) {
        UnloadAdapter();
        throw "Can't Load Library <TOLMDRV.dll>";
    }
}

// Clearing m_adapter makes a second call harmless, which the constructor relies on when both a
// failed step and its handler unload. The resolved function pointers are not cleared, so test
// m_adapter before using one.
void CScannerDevice::UnloadAdapter() {
    if (m_adapter) FreeLibrary(m_adapter);
    m_adapter = nullptr;
}

int CScannerDevice::TakeMutexAndInitialize() {
    if (g_UiMutex) {
        // A held handle is never overwritten (it would leak and be taken twice).
        return 1;
    }
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, kUiMutexName);
    // FALSE leaves a new mutex unowned, so whether opened or created, ownership comes only from
    // the wait.
    if (!mutex) mutex = CreateMutexA(nullptr, FALSE, kUiMutexName);
    if (!mutex) return 1;

    int result = 1;
    bool owned = false;
    switch (WaitForSingleObject(mutex, 100)) {
    case WAIT_OBJECT_0:
        owned = true;
        // Only the low byte of the driver's answer counts, and 0 means success.
        result = static_cast<BYTE>(m_InitializeScanner());
        break;
    case WAIT_ABANDONED:
        owned = true;  // ownership came with the abandoned state; treated as busy all the same
        ShowMessageBox(LoadUiString(IDS_DS_IN_USE), LoadUiString(IDS_BRAND), MB_OK);
        break;
    case WAIT_TIMEOUT:
        ShowMessageBox(LoadUiString(IDS_DS_IN_USE), LoadUiString(IDS_BRAND), MB_OK);
        break;
    default:
        break;
    }
    if (result != 0) {
        // After a timeout this thread doesn't own the mutex and only the handle is closed; after
        // WAIT_ABANDONED it does and must release it first.
        if (owned) ReleaseMutex(mutex);
        CloseHandle(mutex);
        return result;
    }
    // Ownership is kept past the return and belongs to this thread, so the release has to happen
    // on the same thread.
    g_UiMutex = mutex;
    return 0;
}

int CScannerDevice::SetParams(CScanParam* param) {
    // Only block is copied; a null param is skipped and still answers 0.
    if (param) m_param.block = param->block;
    return 0;
}

int CScannerDevice::GetParams(CScanParam* param) {
    if (param) param->block = m_param.block;
    return 0;
}
int CScannerDevice::Initialize(int) { return 0; }

void CScannerDevice::ShowStatusMessage(BYTE status) { ShowScannerStatus(status); }
