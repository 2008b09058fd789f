// Runs closures on the thread that created the dispatcher (the user-interface thread) through a
// message-only window: posted (asynchronous) or sent (the caller waits). Component events are
// raised only from here, never from a worker thread.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <string>

namespace fxl {

// Shown for an exception that escapes an event handler; the default is a stop box.
extern std::function<void(const std::string& message)> g_FxlExceptionHandler;

std::wstring Utf8ToWide(const std::string& s);
std::string WideToUtf8(const std::wstring& s);

class UiDispatcher {
public:
    UiDispatcher();
    ~UiDispatcher();
    UiDispatcher(const UiDispatcher&) = delete;
    UiDispatcher& operator=(const UiDispatcher&) = delete;

    void Post(std::function<void()> f);
    // Waits until f ran on the user-interface thread (runs it at once when called there).
    void Send(const std::function<void()>& f);
    // Runs f once on the user-interface thread after ms; the id cancels it. Call there only.
    UINT_PTR After(UINT ms, std::function<void()> f);
    void Cancel(UINT_PTR id);
    bool OnUiThread() const { return GetCurrentThreadId() == m_thread; }

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static void Invoke(const std::function<void()>& f);
    HWND m_hwnd = nullptr;
    DWORD m_thread = 0;
    UINT_PTR m_nextTimer = 0;
    std::map<UINT_PTR, std::function<void()>> m_timers;
};

}  // namespace fxl
