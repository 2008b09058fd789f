/*
 * Keeps the tables of applications, lines and calls behind one lock and delivers callbacks to the
 * applications later, on their own threads. Notify puts a notice in a shared queue and posts a
 * wake message to the application's hidden window; NotifyProc then takes the notices out one by
 * one and calls the application. Handles of all three kinds come from one counter. Removal runs
 * downwards, from application to lines to calls, so a record does not outlive the one it refers
 * to. ModuleAttach has to run before anything takes the lock.
 */
#include "TapiStandIn.h"

#include <algorithm>
#include <cstdarg>
#include <deque>

#include "../win32/envlog.h"

namespace tapistandin {

namespace {

// Carries no data; it only tells the window to look into g_notices.
constexpr UINT kWakeMessage = WM_APP + 0x54;
const char kWindowClass[] = "Z58TapiNotify";

// Holds its own copy of the window and callback, so delivery needs no lookup in the application
// table.
struct Notice {
    HWND window;
    LINECALLBACK callback;
    DWORD device, message;
    DWORD_PTR instance, p1, p2, p3;
};

// Guards the service's tables and g_notices. A thread that already holds it may enter again, but
// each entry needs its own leave.
CRITICAL_SECTION g_lock;
HINSTANCE g_module = nullptr;
bool g_classRegistered = false;
std::deque<Notice> g_notices;  // waiting for their window's thread

std::string Env(const char* name) {
    char buf[2048];
    const DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    // A value that does not fit makes the API return the required size, which is not below sizeof
    // buf, so a value over 2047 characters counts as unset.
    return n && n < sizeof buf ? std::string(buf, n) : std::string();
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

// Runs the callbacks of the notices queued for this window, outside the lock: a callback may
// call back into the service.
LRESULT CALLBACK NotifyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != kWakeMessage) return DefWindowProcA(hwnd, msg, wp, lp);
    // One wake message may deliver several notices; later ones then find nothing and return. Each
    // pass searches from the front, which keeps the order of queuing and allows for a callback
    // that changed the queue, even by lineShutdown.
    for (;;) {
        Notice n{};
        bool found = false;
        EnterCriticalSection(&g_lock);
        for (auto it = g_notices.begin(); it != g_notices.end(); ++it)
            if (it->window == hwnd) {
                n = *it;
                g_notices.erase(it);
                found = true;
                break;
            }
        LeaveCriticalSection(&g_lock);
        if (!found) return 0;
        n.callback(n.device, n.message, n.instance, n.p1, n.p2, n.p3);
    }
}

bool RegisterWindowClass() {
    if (g_classRegistered) return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = NotifyProc;
    wc.hInstance = g_module;
    wc.lpszClassName = kWindowClass;
    g_classRegistered = RegisterClassA(&wc) != 0;
    return g_classRegistered;
}

}  // namespace

void ModuleAttach(HINSTANCE module) {
    g_module = module;
    InitializeCriticalSection(&g_lock);
}

void ModuleDetach() {
    // Applications that never shut down leave their windows: the class then stays, unused.
    if (g_classRegistered) UnregisterClassA(kWindowClass, g_module);
    g_notices.clear();
    DeleteCriticalSection(&g_lock);
}

// The reference may be used only until the matching Unlock; ServiceLock pairs the two.
Service& Service::Locked() {
    static Service service;
    EnterCriticalSection(&g_lock);
    return service;
}

void Service::Unlock() { LeaveCriticalSection(&g_lock); }

std::vector<Device> Service::ReadDevices() const {
    std::vector<Device> out;
    const std::string list = Env("Z58_TAPI_LINES");
    size_t start = 0;
    // With <= an empty list or a trailing ';' gives one last empty item, which is skipped below.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        const std::string item = list.substr(start, end - start);
        // The last '=' separates, so a name may contain one: "a=b=COM3" gives the name "a=b" and
        // port "COM3". Items lacking a name or port are skipped and take up no device ID.
        const size_t eq = item.rfind('=');
        if (eq != std::string::npos && !Trim(item.substr(0, eq)).empty() && !Trim(item.substr(eq + 1)).empty())
            out.push_back({Trim(item.substr(0, eq)), Trim(item.substr(eq + 1))});
        start = end + 1;
    }
    return out;
}

// Handle 0 matches nothing, so it can stand for "none". The pointer leads into the vector and is
// void once an element is added or removed.
template <typename T>
T* FindById(std::vector<T>& items, DWORD id) {
    auto it = std::find_if(items.begin(), items.end(), [id](const T& x) { return id && x.id == id; });
    return it == items.end() ? nullptr : &*it;
}

App* Service::FindApp(HLINEAPP id) { return FindById(m_apps, id); }
Line* Service::FindLine(HLINE id) { return FindById(m_lines, id); }
Call* Service::FindCall(HCALL id) { return FindById(m_calls, id); }

Call* Service::CallOnLine(HLINE line) {
    for (Call& c : m_calls)
        if (c.line == line) return &c;
    return nullptr;
}

HLINEAPP Service::AddApp(LINECALLBACK callback, const std::string& name) {
    if (!RegisterWindowClass()) return 0;
    HWND window = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, g_module, nullptr);
    if (!window) return 0;
    App a;
    // Counting up first makes 1 the first handle and leaves 0 free to report failure.
    a.id = ++m_nextHandle;
    a.window = window;
    a.callback = callback;
    a.name = name;
    // Read once per application, so its device IDs keep their meaning even if the variable changes
    // later.
    a.devices = ReadDevices();
    m_apps.push_back(a);
    return a.id;
}

HLINE Service::AddLine(HLINEAPP app, DWORD device, DWORD_PTR instance) {
    Line l;
    l.id = ++m_nextHandle;
    l.app = app;
    l.device = device;
    l.instance = instance;
    m_lines.push_back(l);
    return l.id;
}

// Takes over the port handle. The state stays 0 until the caller sets one with SetCallState.
HCALL Service::AddCall(HLINE line, HANDLE port) {
    Call c;
    c.id = ++m_nextHandle;
    c.line = line;
    c.port = port;
    m_calls.push_back(c);
    return c.id;
}

void Service::RemoveCall(HCALL id) {
    for (auto it = m_calls.begin(); it != m_calls.end(); ++it)
        if (it->id == id) {
            if (it->port != INVALID_HANDLE_VALUE) CloseHandle(it->port);
            m_calls.erase(it);
            return;
        }
}

void Service::RemoveLine(HLINE id) {
    while (Call* c = CallOnLine(id)) RemoveCall(c->id);
    for (auto it = m_lines.begin(); it != m_lines.end(); ++it)
        if (it->id == id) {
            m_lines.erase(it);
            return;
        }
}

void Service::RemoveApp(HLINEAPP id) {
    // Searches afresh after each removal, because RemoveLine erases from the vector being walked.
    for (;;) {
        HLINE line = 0;
        for (const Line& l : m_lines)
            if (l.app == id) line = l.id;
        if (!line) break;
        RemoveLine(line);
    }
    for (auto it = m_apps.begin(); it != m_apps.end(); ++it)
        if (it->id == id) {
            // Without this, notices for the destroyed window would stay queued with nobody to take
            // them.
            for (auto n = g_notices.begin(); n != g_notices.end();)
                n = n->window == it->window ? g_notices.erase(n) : n + 1;
            DestroyWindow(it->window);
            m_apps.erase(it);
            break;
        }
    // The flag is cleared only if the class is really gone; the next AddApp then registers it
    // again.
    if (m_apps.empty() && g_classRegistered && UnregisterClassA(kWindowClass, g_module)) g_classRegistered = false;
}

void Service::Notify(HLINEAPP app, DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR p3) {
    App* a = FindApp(app);
    if (!a) return;
    g_notices.push_back({a->window, a->callback, device, message, instance, p1, p2, p3});
    // Posting returns at once. Sending could run the callback right here, while the lock is still
    // held.
    PostMessageA(a->window, kWakeMessage, 0, 0);
}

void Service::SetCallState(Call& call, DWORD state, DWORD mode) {
    call.state = state;
    Log("LINE_CALLSTATE call %lu %s", static_cast<unsigned long>(call.id), CallStateName(state));
    // The call's handle travels as the callback's hDevice, the state as dwParam1 and the mode as
    // dwParam2.
    if (const Line* l = FindLine(call.line)) Notify(l->app, call.id, LINE_CALLSTATE, l->instance, state, mode, 0);
}

void Log(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    AppendEnvLogV("Z58_TAPI_LOG", fmt, ap);
    va_end(ap);
}

const char* CallStateName(DWORD state) {
    switch (state) {
    case LINECALLSTATE_IDLE: return "IDLE";
    case LINECALLSTATE_DIALTONE: return "DIALTONE";
    case LINECALLSTATE_DIALING: return "DIALING";
    case LINECALLSTATE_PROCEEDING: return "PROCEEDING";
    case LINECALLSTATE_CONNECTED: return "CONNECTED";
    case LINECALLSTATE_DISCONNECTED: return "DISCONNECTED";
    }
    // Also the answer for state 0, which a call has before its first SetCallState.
    return "UNKNOWN";
}

// 0x14 gives "INTERACTIVEVOICE|DATAMODEM". Bits not in the table are left out, and if nothing
// remains the result is "0".
std::string MediaModeNames(DWORD modes) {
    std::string s;
    const struct {
        DWORD bit;
        const char* name;
    } names[] = {{LINEMEDIAMODE_UNKNOWN, "UNKNOWN"},
                 {LINEMEDIAMODE_INTERACTIVEVOICE, "INTERACTIVEVOICE"},
                 {LINEMEDIAMODE_AUTOMATEDVOICE, "AUTOMATEDVOICE"},
                 {LINEMEDIAMODE_DATAMODEM, "DATAMODEM"},
                 {LINEMEDIAMODE_G3FAX, "G3FAX"}};
    for (const auto& n : names)
        if (modes & n.bit) s += (s.empty() ? "" : "|") + std::string(n.name);
    return s.empty() ? "0" : s;
}

}  // namespace tapistandin
