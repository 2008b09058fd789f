// Locks and threads of the components on plain Win32 (no C++ thread library, so the components
// build with any threading model of the compiler).
#pragma once
#include <windows.h>

#include <functional>

namespace fxl {

class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&m_cs); }
    ~CriticalSection() { DeleteCriticalSection(&m_cs); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void Enter() { EnterCriticalSection(&m_cs); }
    void Leave() { LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION m_cs;
};

class Lock {
public:
    explicit Lock(CriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
    ~Lock() { m_cs.Leave(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CriticalSection& m_cs;
};

// One run of a function on a thread of its own. The owner waits for it (bounded) before the
// object goes.
class WorkerThread {
public:
    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // false when a run is still going or the thread cannot be made.
    bool Start(std::function<void()> run);
    bool Started() const { return m_thread != nullptr; }
    // Waits up to timeoutMs for the run to end; meanwhile messages sent to the calling thread
    // are served when serveSent is set (the run may wait for them). true when it ended (or none
    // was started); the thread handle is then released.
    bool Wait(DWORD timeoutMs, bool serveSent);
    // Last resort after a wait ran out: ends the thread where it is.
    void Kill();

private:
    static DWORD WINAPI Entry(LPVOID self);
    HANDLE m_thread = nullptr;
    std::function<void()> m_run;
};

}  // namespace fxl
