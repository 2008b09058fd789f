#include "DsAssistor.h"

#include <cstring>
#include <new>

#include "CoreGlobals.h"
#include "HostProfile.h"
#include "MainDlg.h"
#include "ScanUI.h"
#include "Scanner.h"
#include "StillImage.h"
#include "UiStrings.h"
#include "XferState.h"

IMPLEMENT_DYNCREATE(CDsAssistor, CObject)

namespace {

void SetIdentityText(TW_STR32& field, const char* text) {
    std::memset(field, 0, sizeof field);
    std::strncpy(field, text, sizeof field - 1);
}

// True while the process ends: the modules loaded after this one (the driver adapter and the
// scanner library) have already been detached, so nothing may call into them.
bool ProcessEnding() {
    typedef BOOLEAN(WINAPI * ShutdownFn)(void);
    auto fn = reinterpret_cast<ShutdownFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlDllShutdownInProgress")));
    return fn && fn();
}

}  // namespace

CDsAssistor::CDsAssistor() {
    g_LineBuffer = new (std::nothrow) BYTE[kLineBufferSize];
    m_transferBuffer = new (std::nothrow) BYTE[kTransferBufferSize];
    m_transferCursor = m_transferBuffer;
    if (!g_LineBuffer || !m_transferBuffer) {
        BrandMessageBox(IDS_MEMORY_NOT_ENOUGH, MB_OK | MB_ICONERROR);
        return;
    }
    m_dsIdentity.Id = 0;
    m_dsIdentity.Version.MajorNum = 1;
    m_dsIdentity.Version.MinorNum = 601;
    m_dsIdentity.Version.Language = TWLG_USA;
    m_dsIdentity.Version.Country = TWCY_USA;
    SetIdentityText(m_dsIdentity.Version.Info, "1.0.0.1");
    m_dsIdentity.ProtocolMajor = 1;
    m_dsIdentity.ProtocolMinor = 8;
    m_dsIdentity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    SetIdentityText(m_dsIdentity.Manufacturer, "Corvex Group");
    SetIdentityText(m_dsIdentity.ProductFamily, "TWAIN");
    SetIdentityText(m_dsIdentity.ProductName, "KOVALTE Z58");
    std::memset(&m_appIdentity, 0, sizeof m_appIdentity);
    m_state = kState3;
}

CDsAssistor::~CDsAssistor() {
    // A host that unloads the source in the middle of a transfer: the scan still ends. (Not while
    // the process ends: the system reclaims the device then.)
    if (m_scanner && !m_scanner->IsNull() && !ProcessEnding()) {
        LeaveImage();
        EndScanOnce();
    }
    delete[] g_LineBuffer;
    g_LineBuffer = nullptr;
    delete[] m_transferBuffer;
    m_transferBuffer = nullptr;
}

TW_UINT16 CDsAssistor::GetIdentity(TW_IDENTITY* destination) {
    std::memcpy(destination, &m_dsIdentity, sizeof m_dsIdentity);
    return TWRC_SUCCESS;
}

TW_UINT16 CDsAssistor::OpenDS(TwainTriplet* triplet) {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n >= MAX_PATH) n = 0;
    path[n] = 0;
    z58::CopyBoundedName(g_HostProgramName, z58::FileNamePart(path), z58::kHostNameField - 1);

    TW_UINT16 result;
    if (m_appIdentity.Id != 0) {
        m_conditionCode = TWCC_MAXCONNECTIONS;
        result = TWRC_FAILURE;
    } else {
        std::memcpy(&m_appIdentity, triplet->pOrigin, sizeof m_appIdentity);
        std::memcpy(&m_dsIdentity, triplet->pData, sizeof m_dsIdentity);
        result = TWRC_SUCCESS;
    }

    z58::CopyBoundedName(g_HostProductName, m_appIdentity.ProductName, sizeof m_appIdentity.ProductName);
    z58::HostProfile profile = z58::ClassifyHost(g_HostProgramName, g_HostProductName);
    if (profile.productOverride)
        z58::CopyBoundedName(g_HostProductName, profile.productOverride, z58::kHostNameField - 1);
    g_EightBitHost = profile.eightBitHost ? 1 : 0;
    if (profile.frameRewind) g_FrameRewind = 1;

    OSVERSIONINFOEXA extended{};
    extended.dwOSVersionInfoSize = sizeof extended;
    DWORD major = 0;
    if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended))) {
        major = extended.dwMajorVersion;
    } else {
        OSVERSIONINFOA basic{};
        basic.dwOSVersionInfoSize = sizeof basic;
        if (!GetVersionExA(&basic)) return result;  // an open that failed stays failed
        major = basic.dwMajorVersion;
    }
    if (major == 4) g_Version4 = 1;
    else if (major == 5) g_Version4 = 0;
    return result;
}

TW_UINT16 CDsAssistor::EnableDS(TW_USERINTERFACE* ui) {
    if (m_scanner->IsNull() && m_scanner->Create() != 0) {
        BrandMessageBox(IDS_NOT_CONNECTED, MB_OK);
        m_conditionCode = TWCC_OPERATIONERROR;
        return TWRC_FAILURE;
    }
    if (m_state != kState4) return TWRC_SUCCESS;

    m_parent = static_cast<HWND>(ui->hParent);
    m_hostThread = GetCurrentThreadId();
    g_NoUiMode = ui->ShowUI == 0 ? 1 : 0;
    TW_UINT16 result = TWRC_SUCCESS;

    if (m_ui->Create(this, m_parent) != 0) {
        BrandMessageBox(IDS_CREATE_UI_FAIL, MB_OK);
        m_conditionCode = TWCC_LOWMEMORY;
        result = TWRC_FAILURE;
    } else if (ui->ShowUI) {
        g_NoUiMode = 0;
        g_JobsPresent = 0;
        g_FrameSharpness = 0;
        m_ui->Show(1);
        m_state = kState5;
    } else {
        PostXferReady();
    }
    return SwitchButtonNotifications(FALSE, result, true);
}

TW_UINT16 CDsAssistor::DisableDS() {
    if (m_state != kState5 && m_state != kState6 && m_state != kState7) {
        m_conditionCode = TWCC_SEQERROR;
        return TWRC_FAILURE;
    }
    // Leaving state 7 (or 6) without MSG_ENDXFER ends the scan, so the next one starts clean.
    LeaveImage();
    EndScanOnce();
    if (CMainDlg* main = CMainDlg::Current()) {
        main->SaveSettings();
        m_ui->Destroy();
    }
    m_state = kState4;
    return TWRC_SUCCESS;
}

TW_UINT16 CDsAssistor::CloseDS() {
    LeaveImage();
    EndScanOnce();
    ForgetApplication();
    m_state = kState3;
    ClearCaps();
    if (g_UiMutex) {
        ReleaseMutex(g_UiMutex);
        CloseHandle(g_UiMutex);
        g_UiMutex = nullptr;
    }
    return SwitchButtonNotifications(TRUE, TWRC_SUCCESS, false);
}

TW_UINT16 CDsAssistor::SwitchButtonNotifications(BOOL enable, TW_UINT16 result, bool setConditionCodes) {
    switch (SetScannerButtonNotifications(enable)) {
    case StiOutcome::Switched:
    case StiOutcome::NoDevices:
        return result;
    case StiOutcome::NotListed:
        // The scanner is missing although the service lists devices.
        if (!setConditionCodes) return result;
        m_conditionCode = TWCC_SEQERROR;
        return TWRC_FAILURE;
    case StiOutcome::ServiceFailed:
    default:
        if (setConditionCodes) m_conditionCode = TWCC_SEQERROR;
        return TWRC_FAILURE;
    }
}

void CDsAssistor::Notify(TW_UINT16 msg) {
    // The Source Manager that drives the source: the standard one where the process has it
    // loaded (a TWAIN_32.DLL beside it may be mapped with its imports unresolved and is never
    // called then), otherwise TWAIN_32.DLL. Either module is held for the call.
    HMODULE dsm = nullptr;
    if (!GetModuleHandleExA(0, "TWAINDSM.DLL", &dsm)) dsm = LoadLibraryA("TWAIN_32.DLL");
    if (!dsm) return;
    auto entry = reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(dsm, "DSM_Entry")));
    if (entry) entry(&m_dsIdentity, &m_appIdentity, DG_CONTROL, DAT_NULL, msg, nullptr);
    FreeLibrary(dsm);
    // The standard Source Manager wakes a host only through its parent window: a host without one
    // that waits in GetMessage gets a message here, passes it on with MSG_PROCESSEVENT and so
    // receives the notification.
    if (entry && m_hostThread) PostThreadMessageA(m_hostThread, WM_NULL, 0, 0);
}

void CDsAssistor::PostXferReady() {
    m_state = kState6;
    g_MemoryXferEnded = 0;
    Notify(MSG_XFERREADY);
}

void CDsAssistor::PostCloseRequest() { Notify(MSG_CLOSEDSREQ); }

bool CDsAssistor::LeaveImage() {
    g_InfoAnswered = 0;
    return EndMemoryTransfer();
}

void CDsAssistor::EndScanOnce() {
    if (g_EndOfScanDone) return;
    if (!g_StatusShown) ScanDone();
    g_StatusShown = 0;
    g_EndOfScanDone = 1;
}

int CDsAssistor::RequestClose(int flag) {
    if (flag) g_KeepOpen = 0;
    else PostCloseRequest();
    return 1;
}
