/*
 * Runs closures on the thread that created the dispatcher, by way of a message-only window. Post
 * queues a closure, Send waits for it and After runs it once when a timer fires. All three end in
 * WndProc or Invoke, so the creating thread must pump messages for queued work and timers to run.
 */
#include "FxlUi.h"

#include <exception>
#include <memory>

namespace fxl {

namespace {
constexpr UINT WM_FXL_POSTED = WM_APP + 0x3A0;
constexpr UINT WM_FXL_SENT = WM_APP + 0x3A1;
const wchar_t kClass[] = L"FxlUiDispatcher";
}  // namespace

std::function<void(const std::string&)> g_FxlExceptionHandler = [](const std::string& message) {
    MessageBoxW(nullptr, Utf8ToWide(message).c_str(), L"Quillax", MB_OK | MB_ICONSTOP);
};

std::wstring Utf8ToWide(const std::string& s) {
    if (s.empty()) return {};
    // The explicit length keeps embedded zeros and leaves the terminator out of the count.
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string WideToUtf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

UiDispatcher::UiDispatcher() : m_thread(GetCurrentThreadId()) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);  // fails harmlessly when already registered
    // WndProc stores this pointer at WM_NCCREATE and needs it to find the timers.
    m_hwnd = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
}

UiDispatcher::~UiDispatcher() {
    // Closures still queued are dropped, not run.
    MSG msg;
    // Each queued message owns a heap closure that would leak if the window went first.
    while (PeekMessageW(&msg, m_hwnd, WM_FXL_POSTED, WM_FXL_POSTED, PM_REMOVE))
        delete reinterpret_cast<std::function<void()>*>(msg.lParam);
    for (const auto& t : m_timers) KillTimer(m_hwnd, t.first);
    DestroyWindow(m_hwnd);
}

UINT_PTR UiDispatcher::After(UINT ms, std::function<void()> f) {
    const UINT_PTR id = ++m_nextTimer;
    m_timers[id] = std::move(f);
    SetTimer(m_hwnd, id, ms, nullptr);
    return id;
}

void UiDispatcher::Cancel(UINT_PTR id) {
    // An id that has fired or is unknown does nothing. A WM_TIMER already queued finds no entry
    // and is ignored.
    if (m_timers.erase(id)) KillTimer(m_hwnd, id);
}

// Exceptions stop here, because they must not unwind through the system code that calls a window
// procedure.
void UiDispatcher::Invoke(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        g_FxlExceptionHandler(e.what());
    } catch (...) {
        g_FxlExceptionHandler("Unknown error");
    }
}

void UiDispatcher::Post(std::function<void()> f) {
    auto* p = new std::function<void()>(std::move(f));
    // The message owns the closure once queued; WndProc deletes it. If queueing fails, ownership
    // stays here.
    if (!PostMessageW(m_hwnd, WM_FXL_POSTED, 0, reinterpret_cast<LPARAM>(p))) delete p;
}

void UiDispatcher::Send(const std::function<void()>& f) {
    if (OnUiThread()) {
        Invoke(f);
        return;
    }
    // The pointer to f stays valid because SendMessageW returns only after the closure has run.
    SendMessageW(m_hwnd, WM_FXL_SENT, 0, reinterpret_cast<LPARAM>(&f));
}

LRESULT CALLBACK UiDispatcher::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_FXL_POSTED) {
        std::unique_ptr<std::function<void()>> f(reinterpret_cast<std::function<void()>*>(lp));
        Invoke(*f);
        return 0;
    }
    if (msg == WM_FXL_SENT) {
        Invoke(*reinterpret_cast<const std::function<void()>*>(lp));
        return 0;
    }
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    if (msg == WM_TIMER) {
        auto* self = reinterpret_cast<UiDispatcher*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Windows timers repeat, so this one is stopped before its closure can pump messages and
        // fire it again.
        KillTimer(hwnd, wp);
        if (!self) return 0;
        auto it = self->m_timers.find(wp);
        if (it == self->m_timers.end()) return 0;
        // Moved out and erased first, so the closure may itself call After or Cancel and change
        // the map.
        const std::function<void()> f = std::move(it->second);
        self->m_timers.erase(it);
        Invoke(f);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace fxl
