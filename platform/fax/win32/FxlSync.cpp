/*
 * Holds one thread at a time and the function it runs. Wait closes the handle once the thread has
 * ended, which makes the object ready for another Start; Kill does so by force.
 */
#include "FxlSync.h"

namespace fxl {

WorkerThread::~WorkerThread() {
    if (!Wait(10000, false)) Kill();
}

bool WorkerThread::Start(std::function<void()> run) {
    // A thread that has ended is cleaned up here; a running one refuses the start, which keeps
    // m_run from being replaced while it executes.
    if (m_thread && !Wait(0, false)) return false;
    m_run = std::move(run);
    m_thread = CreateThread(nullptr, 0, Entry, this, 0, nullptr);
    return m_thread != nullptr;
}

DWORD WINAPI WorkerThread::Entry(LPVOID self) {
    static_cast<WorkerThread*>(self)->m_run();
    return 0;
}

bool WorkerThread::Wait(DWORD timeoutMs, bool serveSent) {
    if (!m_thread) return true;
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD waited = GetTickCount() - start;
        // Only the remaining time is waited, so served messages cannot stretch the limit: 3000 of
        // 10000 ms used leaves 7000.
        const DWORD left = waited >= timeoutMs ? 0 : timeoutMs - waited;
        const DWORD r = serveSent ? MsgWaitForMultipleObjects(1, &m_thread, FALSE, left, QS_SENDMESSAGE)
                                  : WaitForSingleObject(m_thread, left);
        if (r == WAIT_OBJECT_0) break;
        if (r == WAIT_OBJECT_0 + 1) {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // serves sent messages
            continue;
        }
        return false;
    }
    CloseHandle(m_thread);
    m_thread = nullptr;
    return true;
}

void WorkerThread::Kill() {
    if (!m_thread) return;
    TerminateThread(m_thread, 1);
    WaitForSingleObject(m_thread, 1000);
    CloseHandle(m_thread);
    m_thread = nullptr;
}

}  // namespace fxl
