// The stand-in TAPI service: applications, open lines and calls, the devices it offers and the
// notifications it sends through each application's hidden window. Its lines are data modems on
// COM ports: Z58_TAPI_LINES lists them as "name=COMn" items separated by ';'. Z58_TAPI_LOG names
// a call log.
#pragma once
#include <string>
#include <vector>

#include "tapiline.h"

namespace tapistandin {

struct Device {
    std::string name;
    std::string port;  // "COM7"
};

struct App {
    HLINEAPP id = 0;
    HWND window = nullptr;  // notifications run the callback from its thread's message loop
    LINECALLBACK callback = nullptr;
    std::string name;
    std::vector<Device> devices;  // as listed when the application started
};

struct Line {
    HLINE id = 0;
    HLINEAPP app = 0;
    DWORD device = 0;
    DWORD_PTR instance = 0;
};

struct Call {
    HCALL id = 0;
    HLINE line = 0;
    HANDLE port = INVALID_HANDLE_VALUE;
    DWORD state = 0;
};

// The service's state; every entry point holds it for the time of the call.
class Service {
public:
    static Service& Locked();  // enters the lock; Unlock() leaves it
    static void Unlock();

    std::vector<Device> ReadDevices() const;
    App* FindApp(HLINEAPP id);
    Line* FindLine(HLINE id);
    Call* FindCall(HCALL id);
    Call* CallOnLine(HLINE line);

    HLINEAPP AddApp(LINECALLBACK callback, const std::string& name);
    HLINE AddLine(HLINEAPP app, DWORD device, DWORD_PTR instance);
    HCALL AddCall(HLINE line, HANDLE port);
    void RemoveCall(HCALL id);   // closes its port
    void RemoveLine(HLINE id);   // and its calls
    void RemoveApp(HLINEAPP id); // and its lines; destroys its window
    DWORD NextRequest() { return ++m_requests; }

    // Queues a callback message for the application and wakes its window.
    void Notify(HLINEAPP app, DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR p3);
    // A call's new state, logged and notified.
    void SetCallState(Call& call, DWORD state, DWORD mode);

private:
    std::vector<App> m_apps;
    std::vector<Line> m_lines;
    std::vector<Call> m_calls;
    DWORD m_nextHandle = 0;
    DWORD m_requests = 0;
};

class ServiceLock {
public:
    ServiceLock() : s(Service::Locked()) {}
    ~ServiceLock() { Service::Unlock(); }
    ServiceLock(const ServiceLock&) = delete;
    ServiceLock& operator=(const ServiceLock&) = delete;
    Service& s;
};

void Log(const char* fmt, ...);
const char* CallStateName(DWORD state);
std::string MediaModeNames(DWORD modes);

// Module lifetime: the window class of the notification windows.
void ModuleAttach(HINSTANCE module);
void ModuleDetach();

}  // namespace tapistandin
