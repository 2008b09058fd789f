// The main of every test program (it replaces the sources of gtest_main). Under Windows gtest
// watches each thread that reports a result with a thread of its own, started on the first
// assertion. A program whose tests take a millisecond used to exit while that watcher was still
// starting; Wine's process exit then stops the starting thread with a signal before the thread can
// take it, and the whole process died (SIGSEGV) after all its tests had passed. So the watcher of
// the main thread is started here, before the tests, and its start is awaited (bounded).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#if defined(_WIN32) && GTEST_IS_THREADSAFE
#include <windows.h>

namespace {

volatile LONG g_threadsStarted = 0;
HANDLE g_threadStarted = nullptr;  // set at every thread start; made before any static initialiser

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_threadStarted = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    } else if (reason == DLL_THREAD_ATTACH) {
        InterlockedIncrement(&g_threadsStarted);
        if (g_threadStarted) SetEvent(g_threadStarted);
    }
}

void StartResultWatcher() {
    const LONG before = g_threadsStarted;
    {
        testing::TestPartResultArray ignored;
        testing::ScopedFakeTestPartResultReporter firstUse(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &ignored);
    }
    for (int i = 0; i < 100 && g_threadsStarted == before && g_threadStarted; ++i)
        WaitForSingleObject(g_threadStarted, 100);
}

}  // namespace

extern "C" __attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK z58_test_thread_events = OnThreadEvent;
#else
namespace {
void StartResultWatcher() {}
}  // namespace
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    StartResultWatcher();
    return RUN_ALL_TESTS();
}
