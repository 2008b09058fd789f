#include "DsHost.h"

#include <cstring>

#include "ProcessStart.h"

namespace dstest {

namespace {

void CopyIfPresent(const std::string& from, const std::string& to) {
    if (GetFileAttributesA(from.c_str()) != INVALID_FILE_ATTRIBUTES) CopyFileA(from.c_str(), to.c_str(), FALSE);
}

// Other runs in the same Wine server (another build's tests) may hold the source's mutex for a
// while; a test starts once it is free.
void WaitUntilMutexFree() {
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps. After 60
    // seconds the wait just ends and the caller goes on.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 60000) {
        HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, "Corvex KOVALTE Z58 Twain User Interface Mutex Object");
        if (!m) return;
        // A zero time-out only probes. An abandoned mutex is owned by the waiter as well, so both
        // results need the release before the handle is closed.
        DWORD w = WaitForSingleObject(m, 0);
        if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) ReleaseMutex(m);
        CloseHandle(m);
        if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) return;
        Sleep(50);
    }
}

}  // namespace

DsFolder::DsFolder(const char* language) {
    WaitUntilMutexFree();
    // The path has to end in a backslash, because file names are appended to it directly.
    m_path = z58test::FreshTempFolder("z58core");
    const std::string bin = ProgramFolder();
    CopyFileA((bin + language + "\\KOVALTE Z58.ds").c_str(), DsPath().c_str(), FALSE);
    CopyIfPresent(bin + "fakes\\TOLMDRV.dll", m_path + "TOLMDRV.dll");
    CopyIfPresent(bin + "Vexmura.dll", m_path + "Vexmura.dll");
    SetEnvironmentVariableA("Z58_DSM_PATH", m_path.c_str());
    SetEnvironmentVariableA("Z58_DSM_LOG", DsmLog().c_str());
    SetEnvironmentVariableA("Z58_STI_LOG", StiLog().c_str());
    SetEnvironmentVariableA("Z58_STI_MODE", "empty");
    SetEnvironmentVariableA("FAKE_TOLMDRV_SCRIPT", (m_path + "TOLMDRV.ini").c_str());
    SetEnvironmentVariableA("FAKE_TOLMDRV_LOG", DriverLog().c_str());
}

DsFolder::~DsFolder() { z58test::RemoveTree(m_path); }

// Each call replaces one key in the [fake] section and leaves the others alone; the ini file is
// created by the first call.
void DsFolder::Script(const char* key, int value) const {
    WritePrivateProfileStringA("fake", key, std::to_string(value).c_str(), (m_path + "TOLMDRV.ini").c_str());
}

void DsFolder::RemoveDriver() const { DeleteFileA((m_path + "TOLMDRV.dll").c_str()); }

TW_IDENTITY HostIdentity(TW_UINT32 id, TW_UINT16 protocolMinor, const char* product) {
    TW_IDENTITY identity{};
    identity.Id = id;
    identity.Version.MajorNum = 1;
    identity.ProtocolMajor = 1;
    identity.ProtocolMinor = protocolMinor;
    identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    // The structure starts zeroed and one byte less than the field is copied, so a long name is
    // cut but stays terminated.
    std::strncpy(identity.Manufacturer, "Tests", sizeof identity.Manufacturer - 1);
    std::strncpy(identity.ProductFamily, "Tests", sizeof identity.ProductFamily - 1);
    std::strncpy(identity.ProductName, product, sizeof identity.ProductName - 1);
    return identity;
}

DirectDs::DirectDs(const DsFolder& folder) : app(HostIdentity()), source{} {
    // The altered search path makes the loader look for the module's dependencies beside the .ds
    // instead of beside the test program.
    m_module = LoadLibraryExA(folder.DsPath().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (m_module) m_entry = reinterpret_cast<DSENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(m_module, "DS_Entry")));
    if (m_entry) {
        m_entry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GET, &source);
        // A recognisable Id in place of one assigned by a Source Manager; after Open, the module's
        // identity can be compared with it.
        source.Id = 77;
    }
}

DirectDs::~DirectDs() {
    if (m_module) FreeLibrary(m_module);
}

TW_UINT16 DirectDs::CallFrom(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    // 0xFFFF says that no entry point was found and nothing was called.
    return m_entry ? m_entry(origin, dg, dat, msg, data) : 0xFFFF;
}

TW_UINT16 DirectDs::Call(TW_UINT16 dat, TW_UINT16 msg, void* data, TW_UINT32 dg) {
    return CallFrom(&app, dg, dat, msg, data);
}

TW_UINT16 DirectDs::Status() {
    // The filler shows up in the result if the call succeeds without writing the record.
    TW_STATUS status = {0xBEEF, 0xBEEF};
    if (Call(DAT_STATUS, MSG_GET, &status) != TWRC_SUCCESS) return 0xFFFF;
    return status.ConditionCode;
}

TW_UINT16 DirectDs::Open() {
    // The module gets a copy, so whatever it writes there leaves source as the reference for later
    // checks.
    TW_IDENTITY copy = source;
    return Call(DAT_IDENTITY, MSG_OPENDS, &copy);
}

TW_UINT16 DirectDs::Enable(TW_BOOL showUI, HWND parent) {
    TW_USERINTERFACE ui = {showUI, 0, parent};
    return Call(DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
}

namespace {
LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }
}

HostWindow::HostWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Z58CoreTestHost";
    // The class outlives the window, so a second HostWindow finds it registered already; that
    // failure is harmless and creation still works.
    RegisterClassA(&wc);
    m_hwnd = CreateWindowA("Z58CoreTestHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

HostWindow::~HostWindow() {
    if (m_hwnd) DestroyWindow(m_hwnd);
}

SourceManagerHost::SourceManagerHost(HWND window) : app(HostIdentity(0)), m_window(window) {
    m_dsm = LoadLibraryA("TWAIN_32.DLL");
    if (m_dsm) m_entry = reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(m_dsm, "DSM_Entry")));
}

SourceManagerHost::~SourceManagerHost() {
    // Must precede FreeLibrary, which may unload the code behind m_entry.
    if (m_entry) m_entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &m_window);
    if (m_dsm) FreeLibrary(m_dsm);
}

TW_UINT16 SourceManagerHost::OpenSource() {
    if (Dsm(DAT_PARENT, MSG_OPENDSM, &m_window) != TWRC_SUCCESS) return TWRC_FAILURE;
    if (Dsm(DAT_IDENTITY, MSG_GETFIRST, &source) != TWRC_SUCCESS) return TWRC_FAILURE;
    return Dsm(DAT_IDENTITY, MSG_OPENDS, &source);
}

TW_UINT16 SourceManagerHost::Enable(TW_BOOL showUI) {
    TW_USERINTERFACE ui = {showUI, 0, m_window};
    return Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
}

bool SourceManagerHost::RunQueue(std::vector<TW_UINT16>& notes, UINT marker) {
    bool marked = false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The marker is taken out before the source or the window can see it, and the pass still
        // continues until the queue is empty.
        if (marker && msg.hwnd == m_window && msg.message == marker) {
            marked = true;
            continue;
        }
        TW_EVENT ev = {&msg, MSG_NULL};
        TW_UINT16 rc = Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev);
        if (ev.TWMessage != MSG_NULL) notes.push_back(ev.TWMessage);
        // Only messages the source did not claim are dispatched here; the others were handled
        // inside the call.
        if (rc == TWRC_NOTDSEVENT) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return marked;
}

std::vector<TW_UINT16> SourceManagerHost::Loop(DWORD ms) {
    std::vector<TW_UINT16> notes;
    DWORD start = GetTickCount();
    do {
        RunQueue(notes, 0);
        Sleep(5);
    } while (GetTickCount() - start < ms);
    return notes;
}

// Posted messages arrive in order, so once the marker comes by, those posted earlier have been
// handled. The time-out applies to each round, so the default allows about 6 seconds in all.
std::vector<TW_UINT16> SourceManagerHost::Drain(DWORD timeoutMs) {
    const UINT marker = WM_APP + 0x5A;
    std::vector<TW_UINT16> notes;
    // Twice: what the first round's messages posted (a notification's wake-up) is handled too.
    for (int round = 0; round < 2; ++round) {
        PostMessageA(m_window, marker, 0, 0);
        DWORD start = GetTickCount();
        while (!RunQueue(notes, marker) && GetTickCount() - start < timeoutMs) Sleep(5);
    }
    return notes;
}

namespace {
BOOL CALLBACK FindMain(HWND h, LPARAM out) {
    // Both controls must be present, so a message box or another dialog with just one of the ids
    // is passed over. Returning FALSE ends the enumeration at the first match.
    if (GetDlgItem(h, 10015) && GetDlgItem(h, 10001)) {
        *reinterpret_cast<HWND*>(out) = h;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

HWND FindMainDialog() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindMain, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Unlike Loop, this dispatches without asking the source first. The queue is emptied at least
// once, even for 0 ms.
void Pump(DWORD ms) {
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    } while (GetTickCount() - start < ms);
}

}  // namespace dstest
