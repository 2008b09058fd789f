// Binding the adapter: construction failures give back everything they took, the mutex included,
// and the next attempt starts afresh.
#include <cstring>
#include <thread>

#include "DeviceFixture.h"
#include "Scanner.h"

namespace devtest {
namespace {

using Binding = DeviceTest;

TEST_F(Binding, FailedConstructionUnloadsTheAdapterAndFreesTheMutex) {
    struct Case {
        const char* key;
        int value;
        const char* thrown;
        std::vector<std::string> calls;
    };
    // The expected calls show how far construction got and what it undid. TerminateDriver appears
    // only in the third list, since only there had InitializeDriver succeeded.
    const Case cases[] = {
        {"FindScannerEx", 0, "Can't find scanner", {"attach", "FindScannerEx", "detach"}},
        {"InitializeDriver", 0, "Can't Initialize driver", {"attach", "FindScannerEx", "InitializeDriver", "detach"}},
        {"InitializeScanner", 0xE0, "Can't Initialize scanner",
         {"attach", "FindScannerEx", "InitializeDriver", "InitializeScanner", "TerminateDriver", "detach"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Removes the logs but not the script. The script needs no reset, because each pass ends
        // by setting its key back to success.
        ClearLogs();
        Script(c.key, c.value);
        std::string thrown;
        try {
            // When a constructor throws, the object's own destructor does not run, so everything
            // taken by then has to be given back during construction itself.
            CScannerDevice device;
        } catch (const char* text) {
            thrown = text;
        }
        EXPECT_EQ(thrown, c.thrown);
        EXPECT_EQ(Entries(), c.calls);
        EXPECT_EQ(g_UiMutex, nullptr);
        EXPECT_TRUE(MutexFreeForAnotherThread());
        EXPECT_EQ(g_RawLineBuffer, nullptr) << "buffers given back";

        // Through the proxy: the failure is absorbed silently and the next Create retries.
        CFakeScanner proxy;
        EXPECT_EQ(proxy.Create(), 1);
        EXPECT_NE(proxy.IsNull(), 0);
        // Success is 0 for InitializeScanner and 1 for the other two entries. Wrapping the literal
        // in std::string makes this a comparison of text, not of pointers.
        Script(c.key, c.key == std::string("InitializeScanner") ? 0 : 1);
        EXPECT_EQ(proxy.Create(), 0) << "the next attempt loads the adapter again";
        EXPECT_EQ(proxy.IsNull(), 0);
        EXPECT_NE(g_UiMutex, nullptr);
    }
    EXPECT_EQ(watcher.Count(), 0u) << "the thrown texts are never shown";
    // The proxy of each pass goes out of scope at the end of that pass, and its device with it.
    EXPECT_TRUE(MutexFreeForAnotherThread()) << "the device released the mutex with the proxy";
}

TEST_F(Binding, MutexHeldByAnotherOwnerRefusesTheDevice) {
    HANDLE taken = CreateEvent(nullptr, TRUE, FALSE, nullptr), done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The owner must be another thread, because the mutex would let its own thread in again at
    // once.
    std::thread owner([&] {
        HANDLE m = CreateMutexA(nullptr, TRUE, kUiMutexName);
        SetEvent(taken);
        WaitForSingleObject(done, 10000);
        ReleaseMutex(m);
        CloseHandle(m);
    });
    // Construction may start only when the other thread really owns the mutex.
    WaitForSingleObject(taken, 10000);
    std::string thrown;
    const DWORD start = GetTickCount();
    try {
        CScannerDevice device;
    } catch (const char* text) {
        thrown = text;
    }
    // The bound lies a little under 100 because GetTickCount advances in coarse steps.
    EXPECT_GE(GetTickCount() - start, 90u) << "waited about 100 ms";
    SetEvent(done);
    // Joined before the checks that can leave the test early; destroying a joinable std::thread
    // would end the program.
    owner.join();
    CloseHandle(taken);
    CloseHandle(done);
    EXPECT_EQ(thrown, "Can't Initialize scanner");
    // The refusal comes after the driver was initialised but before the scanner is, so there is a
    // driver to terminate and no scanner call in the log.
    EXPECT_EQ(Count("InitializeScanner"), 0);
    EXPECT_EQ(Count("TerminateDriver"), 1);
    ASSERT_TRUE(watcher.WaitFor(1));
    EXPECT_EQ(watcher.Seen()[0].text,
              "Can't open data source, Please make sure that no other application is using it.");
    EXPECT_EQ(g_UiMutex, nullptr);
}

TEST_F(Binding, DestructionTerminatesOnceAndUnloads) {
    {
        CScannerDevice device;
        EXPECT_NE(g_UiMutex, nullptr);
        EXPECT_NE(g_RawLineBuffer, nullptr);
        CScanParam in = Record(300, 300, 1200, 1200, 4, 0, 24), out;
        EXPECT_EQ(device.SetParams(&in), 0);
        EXPECT_EQ(device.GetParams(&out), 0);
        EXPECT_EQ(std::memcmp(&in.block, &out.block, sizeof in.block), 0);
        // Adds no entry to the log: the list below has InitializeScanner once, from construction.
        EXPECT_EQ(device.Initialize(7), 0);
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"attach", "FindScannerEx", "InitializeDriver", "InitializeScanner",
                                                    "TerminateDriver", "detach"}));
    // Index 1 is the FindScannerEx call, after attach.
    EXPECT_NE(Calls()[1].line.find("name=\"Corvex Brisonvale\""), std::string::npos);
    EXPECT_EQ(g_UiMutex, nullptr);
    EXPECT_EQ(g_RawLineBuffer, nullptr);
}

}  // namespace
}  // namespace devtest
