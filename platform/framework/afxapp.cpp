// The application object of a DLL: the module entry that runs InitInstance and ExitInstance,
// module handles, the application name, message boxes, the wait cursor and window classes.
#include "afxwin.h"
#include <mutex>
#include <stdio.h>
#include <set>
#include <string>
#include <algorithm>

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {
// The application object constructed last; not owned. It stays null in a module that has none, and
// the functions below allow for that.
CWinApp* g_pApp = nullptr;
HINSTANCE g_hInstance = nullptr;
HINSTANCE g_hResource = nullptr;
// While this is false, AfxModuleDetach does nothing.
bool g_initialized = false;  // InitInstance succeeded, ExitInstance still due
}  // namespace

CWinApp::CWinApp(LPCSTR lpszAppName)
    : m_pszAppName(nullptr),
      m_pszExeName(nullptr),
      m_hInstance(nullptr),
      m_pMainWnd(nullptr),
      m_nWaitCursorCount(0),
      m_hcurWaitCursorRestore(nullptr) {
    if (lpszAppName) {
        // Keeps a copy, so the caller's string may go away. m_pszAppName points into m_strAppName
        // and has to be set again whenever that string changes.
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName;
    }
    // A global application object gets here before DllMain sees the attach, because the C runtime
    // constructs globals first; that is how AfxModuleAttach finds it.
    g_pApp = this;
}

CWinApp::~CWinApp() {
    // Another application object may have registered since, and its entry must stay.
    if (g_pApp == this) g_pApp = nullptr;
}

CWinApp* AfxGetApp() { return g_pApp; }

CWnd* AfxGetMainWnd() { return g_pApp ? g_pApp->m_pMainWnd : nullptr; }

// Before the attach has stored a handle, the executable's handle serves.
HINSTANCE AfxGetInstanceHandle() { return g_hInstance ? g_hInstance : ::GetModuleHandleA(nullptr); }

HINSTANCE AfxGetResourceHandle() { return g_hResource ? g_hResource : AfxGetInstanceHandle(); }

void AfxSetResourceHandle(HINSTANCE hInstResource) { g_hResource = hInstResource; }

LPCSTR AfxGetAppName() {
    // Static, so the returned pointer outlives the call. The application's own name is checked
    // first each time, so it takes over as soon as it is set.
    static std::string fallback;
    if (g_pApp && g_pApp->m_pszAppName) return g_pApp->m_pszAppName;
    if (fallback.empty()) {
        char path[MAX_PATH] = {};
        ::GetModuleFileNameA(AfxGetInstanceHandle(), path, MAX_PATH);
        std::string name = path;
        size_t slash = name.find_last_of("\\/");
        if (slash != std::string::npos) name.erase(0, slash + 1);
        size_t dot = name.rfind('.');
        // Cuts at the last dot only, and not at a leading one: "fax.v2.dll" becomes "fax.v2",
        // while ".dll" stays whole.
        if (dot != std::string::npos && dot > 0) name.erase(dot);
        fallback = name;
    }
    return fallback.c_str();
}

void AfxInitCommonControls() {
    static std::once_flag once;
    std::call_once(once, [] {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_TAB_CLASSES};
        ::InitCommonControlsEx(&icc);
    });
}

// The handles are stored before InitInstance runs, so that it can already load resources. FALSE
// makes the load of the DLL fail; a module without an application object loads successfully.
BOOL AfxModuleAttach(HINSTANCE hInstance) {
    g_hInstance = hInstance;
    g_hResource = hInstance;
    AfxInitCommonControls();
    CWinApp* app = g_pApp;
    if (!app) return TRUE;
    app->m_hInstance = hInstance;
    if (!app->m_pszAppName) {
        // The module file name without its extension.
        char path[MAX_PATH] = {};
        ::GetModuleFileNameA(hInstance, path, MAX_PATH);
        CString name = path;
        // The later of the two separators wins. With neither present the result is -1, and Mid(0)
        // keeps the whole name.
        int slash = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
        name = name.Mid(slash + 1);
        app->m_pszExeName = nullptr;
        int dot = name.ReverseFind('.');
        if (dot > 0) name = name.Left(dot);
        app->m_strAppName = name;
        // Taken after the assignment, which may move the characters to another buffer.
        app->m_pszAppName = app->m_strAppName;
    }
    BOOL ok = FALSE;
    try {
        // An exception must not leave DllMain, so one thrown here counts as a failed start.
        ok = app->InitInstance();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    // ExitInstance runs even after a failed start and must cope with a half-finished InitInstance.
    // g_initialized stays false, so the detach that Windows sends after a failed attach does not
    // run it again.
    if (!ok) {
        try {
            app->ExitInstance();
        } catch (...) {
        }
        return FALSE;
    }
    g_initialized = true;
    return TRUE;
}

void AfxReleaseAllWindows();

void AfxModuleDetach() {
    if (!g_initialized) return;
    // Cleared before the calls below, so that a second detach finds nothing to do.
    g_initialized = false;
    if (CWinApp* app = g_pApp) {
        try {
            app->ExitInstance();
        } catch (CException* e) {
            e->Delete();
        } catch (...) {
        }
    }
    // Comes last, so that ExitInstance can still use the windows.
    AfxReleaseAllWindows();
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    switch (dwReason) {
    case DLL_PROCESS_ATTACH:
        return AfxModuleAttach(hInstance);
    case DLL_PROCESS_DETACH:
        AfxModuleDetach();
        break;
    default:
        break;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
namespace {
// Message boxes of the framework: the type's usual icon when none is given, owned by the visible
// main window (or the active window) and its last active popup.
UINT WithDefaultIcon(UINT nType) {
    // An icon chosen by the caller is kept. MB_YESNO alone gains the question mark; types not
    // listed, such as MB_RETRYCANCEL, stay without an icon.
    if ((nType & MB_ICONMASK) == 0) {
        switch (nType & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL: nType |= MB_ICONEXCLAMATION; break;
        case MB_YESNO:
        case MB_YESNOCANCEL: nType |= MB_ICONQUESTION; break;
        default: break;
        }
    }
    return nType;
}

HWND MessageBoxOwner(CWnd* mainWnd) {
    HWND owner = nullptr;
    // The handle is tested because the window may already have been destroyed.
    if (mainWnd && ::IsWindow(mainWnd->m_hWnd) && ::IsWindowVisible(mainWnd->m_hWnd)) owner = mainWnd->m_hWnd;
    else owner = ::GetActiveWindow();
    if (owner) {
        HWND popup = ::GetLastActivePopup(owner);
        // A disabled popup is passed over and the owner found first is kept. With no active window
        // either, the result is null and the box has no owner.
        if (popup && ::IsWindowEnabled(popup)) owner = popup;
    }
    return owner;
}

// English texts of the framework's own prompts, for a module whose string table lacks them.
LPCWSTR FrameworkText(UINT nID) {
    switch (nID) {
    case AFX_IDP_PARSE_INT: return L"Please enter an integer.";
    case AFX_IDP_PARSE_REAL: return L"Please enter a number.";
    case AFX_IDP_PARSE_UINT: return L"Please enter a positive integer.";
    default: return nullptr;
    }
}
}  // namespace

int CWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT) {
    return ::MessageBoxA(MessageBoxOwner(m_pMainWnd), lpszPrompt ? lpszPrompt : "", AfxGetAppName(), WithDefaultIcon(nType));
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp) {
    if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(lpszText, nType, nIDHelp);
    return ::MessageBoxA(::GetActiveWindow(), lpszText ? lpszText : "", AfxGetAppName(), nType);
}

int AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT) {
    // Only the text arrives as UTF-16; the application name is kept in ANSI and is converted here
    // for the title.
    wchar_t title[MAX_PATH] = {};
    ::MultiByteToWideChar(CP_ACP, 0, AfxGetAppName(), -1, title, MAX_PATH);
    CWinApp* app = AfxGetApp();
    return ::MessageBoxW(app ? MessageBoxOwner(app->m_pMainWnd) : ::GetActiveWindow(), lpszText ? lpszText : L"",
                         title, app ? WithDefaultIcon(nType) : nType);
}

// The string-table text is shown wide, so that a module's language shows whatever the process's
// code page is.
int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT) {
    std::wstring text = AfxLoadStringW(nIDPrompt);
    if (text.empty()) {
        LPCWSTR fallback = FrameworkText(nIDPrompt);
        // An identifier with neither a resource nor a built-in text still shows something: 1234
        // gives "Message 1234".
        text = fallback ? std::wstring(fallback) : L"Message " + std::to_wstring(nIDPrompt);
    }
    return AfxMessageBox(text.c_str(), nType);
}

// ---------------------------------------------------------------------------------------------
// Wait cursor: counted per module; the cursor before the first begin comes back at the last end.
static int g_waitCount = 0;
// May be null when no cursor was set before; the last end then shows the arrow.
static HCURSOR g_waitRestore = nullptr;

void CWinApp::DoWaitCursor(int nCode) {
    if (nCode > 0) {
        HCURSOR prev = ::SetCursor(::LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
        // Only the outermost begin saves the cursor. For begin, begin, end, end the count runs 1,
        // 2, 1, 0; a save at the second begin would store the wait cursor itself.
        if (g_waitCount++ == 0) g_waitRestore = prev;
    } else if (nCode < 0) {
        // The test for a positive count ignores an end without a begin, which would otherwise
        // drive the count negative.
        if (g_waitCount > 0 && --g_waitCount == 0) ::SetCursor(g_waitRestore ? g_waitRestore : ::LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
    } else if (g_waitCount > 0) {
        ::SetCursor(::LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
    }
    // The members are only copies for readers; the file-level variables decide.
    m_nWaitCursorCount = g_waitCount;
    m_hcurWaitCursorRestore = g_waitRestore;
}

// Without an application object the same steps run on the same counter, so a begin made before the
// object exists still pairs with an end made after.
static void WaitCursor(int nCode) {
    if (CWinApp* app = AfxGetApp()) {
        app->DoWaitCursor(nCode);
        return;
    }
    if (nCode > 0) {
        HCURSOR prev = ::SetCursor(::LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
        if (g_waitCount++ == 0) g_waitRestore = prev;
    } else if (nCode < 0) {
        if (g_waitCount > 0 && --g_waitCount == 0) ::SetCursor(g_waitRestore ? g_waitRestore : ::LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
    } else if (g_waitCount > 0) {
        ::SetCursor(::LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
    }
}

void CCmdTarget::BeginWaitCursor() { WaitCursor(1); }
void CCmdTarget::EndWaitCursor() { WaitCursor(-1); }
void CCmdTarget::RestoreWaitCursor() { WaitCursor(0); }
CWaitCursor::CWaitCursor() { WaitCursor(1); }
CWaitCursor::~CWaitCursor() { WaitCursor(-1); }
void CWaitCursor::Restore() { WaitCursor(0); }

// ---------------------------------------------------------------------------------------------
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    static std::mutex lock;
    // A set does not move its elements when others are added, so the returned name pointers stay
    // valid while the module is loaded.
    static std::set<std::string> names;
    HINSTANCE hInst = AfxGetInstanceHandle();
    char name[128];
    // The name is built from all the properties, so equal requests share one window class and
    // different ones cannot collide.
    snprintf(name, sizeof name, "Afx:%p:%x:%p:%p:%p", (void*)hInst, nClassStyle, (void*)hCursor, (void*)hbrBackground, (void*)hIcon);
    std::lock_guard<std::mutex> g(lock);
    auto it = names.find(name);
    if (it != names.end()) return it->c_str();
    WNDCLASSA wc{};
    // The class may exist although this set does not list it; registering it again would fail, so
    // its name is only recorded.
    if (!::GetClassInfoA(hInst, name, &wc)) {
        wc.style = nClassStyle;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = hInst;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.hIcon = hIcon;
        wc.lpszClassName = name;
        // A failure is not recorded, so the next call with the same properties tries again.
        if (!::RegisterClassA(&wc)) return nullptr;
    }
    return names.insert(name).first->c_str();
}
