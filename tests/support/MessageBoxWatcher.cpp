#include "MessageBoxWatcher.h"

#include <algorithm>

namespace z58test {

namespace {
// Makes the creating thread a window thread before the watcher starts. Under Wine a thread's first
// window call made while it holds the loader lock (a module's start-up code creating its windows)
// would otherwise wait for the watcher thread, which waits for the loader lock.
bool PrepareWindowThread() {
    IsGUIThread(TRUE);
    GetDesktopWindow();
    return true;
}
}  // namespace

MessageBoxWatcher::MessageBoxWatcher(int answer, DWORD pollMs, DWORD process)
    : m_answer(answer),
      m_pollMs(pollMs),
      m_process(process ? process : GetCurrentProcessId()),
      m_prepared(PrepareWindowThread()),
      m_thread([this] { Run(); }) {}

MessageBoxWatcher::~MessageBoxWatcher() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

void MessageBoxWatcher::Run() {
    while (!m_stop) {
        EnumWindows(EnumProc, reinterpret_cast<LPARAM>(this));
        Sleep(m_pollMs);
    }
}

BOOL CALLBACK MessageBoxWatcher::EnumProc(HWND hwnd, LPARAM self) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != reinterpret_cast<MessageBoxWatcher*>(self)->m_process || !IsWindowVisible(hwnd)) return TRUE;
    char cls[16] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    // A message box is a dialog with the static text control 0xFFFF.
    if (strcmp(cls, "#32770") == 0 && GetDlgItem(hwnd, 0xFFFF))
        reinterpret_cast<MessageBoxWatcher*>(self)->Handle(hwnd);
    return TRUE;
}

void MessageBoxWatcher::Handle(HWND hwnd) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (std::find(m_handled.begin(), m_handled.end(), hwnd) != m_handled.end()) {
            // Already answered: ask again in case the first command was lost.
            PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(m_answer.load(), BN_CLICKED), 0);
            return;
        }
    }
    char caption[256] = {}, text[2048] = {};
    wchar_t wideText[2048] = {}, wideCaption[256] = {};
    GetWindowTextA(hwnd, caption, sizeof caption);
    GetDlgItemTextA(hwnd, 0xFFFF, text, sizeof text);
    GetDlgItemTextW(hwnd, 0xFFFF, wideText, 2048);
    GetWindowTextW(hwnd, wideCaption, 256);
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_handled.push_back(hwnd);
        m_seen.push_back({caption, text, wideText, wideCaption, GetTickCount()});
    }
    PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(m_answer.load(), BN_CLICKED), 0);
}

std::vector<SeenBox> MessageBoxWatcher::Seen() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_seen;
}

size_t MessageBoxWatcher::Count() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_seen.size();
}

void MessageBoxWatcher::Clear() {
    std::lock_guard<std::mutex> g(m_lock);
    m_seen.clear();
}

bool MessageBoxWatcher::WaitFor(size_t n, DWORD timeoutMs) const {
    DWORD start = GetTickCount();
    while (Count() < n) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(10);
    }
    return true;
}

}  // namespace z58test
