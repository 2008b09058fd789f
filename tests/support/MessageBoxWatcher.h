// Finds message boxes (class #32770 with the text control 0xFFFF) of this process, or of another
// process, from a watcher thread, records their caption and text, and answers them, so that no
// test can hang on a modal box.
#pragma once
#include <windows.h>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace z58test {

struct SeenBox {
    std::string caption;
    std::string text;
    std::wstring wideText;  // the text as the box holds it, whatever the code page
    std::wstring wideCaption;
    DWORD seenAt = 0;       // GetTickCount when the box was found
};

class MessageBoxWatcher {
public:
    // answer: the command sent to each box found (IDOK, IDCANCEL, IDYES, IDNO...); process: whose
    // boxes (0: this process).
    explicit MessageBoxWatcher(int answer = IDOK, DWORD pollMs = 20, DWORD process = 0);
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    void SetAnswer(int answer) { m_answer = answer; }
    std::vector<SeenBox> Seen() const;
    size_t Count() const;
    void Clear();
    // Waits until at least n boxes were answered, or the time-out runs out.
    bool WaitFor(size_t n, DWORD timeoutMs = 10000) const;

private:
    static BOOL CALLBACK EnumProc(HWND hwnd, LPARAM self);
    void Run();
    void Handle(HWND hwnd);

    std::atomic<int> m_answer;
    DWORD m_pollMs;
    DWORD m_process;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<SeenBox> m_seen;
    std::vector<HWND> m_handled;
    bool m_prepared;
    std::thread m_thread;
};

}  // namespace z58test
