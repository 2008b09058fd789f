// The road through the stand-in Source Manager: a host opens the source, enables it with and
// without its window, gets its notifications in its message loop, disables and closes it; and a
// second process meets the user-interface mutex.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DsHost.h"
#include "MessageBoxWatcher.h"

using namespace dstest;

namespace {

const char kMutexName[] = "Corvex KOVALTE Z58 Twain User Interface Mutex Object";

using Host = SourceManagerHost;

// Runs the probe program: "mutex" answers 0 when it could take the mutex, 1 when it is held.
DWORD Probe(const std::string& args) {
    std::string cmd = "\"" + ProgramFolder() + "ds_core_probe.exe\" " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back(0);
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0xFFFF;
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 0xFFFF;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

class ThroughSourceManager : public ::testing::Test {
protected:
    z58test::MessageBoxWatcher watcher;
    DsFolder folder;
    HostWindow window;
};

TEST_F(ThroughSourceManager, EnableWithoutWindowAnnouncesOneTransferBeforeItReturns) {
    Host host(window.Handle());
    ASSERT_TRUE(host.Ready());
    ASSERT_EQ(host.OpenSource(), TWRC_SUCCESS);
    EXPECT_STREQ(host.source.ProductName, "KOVALTE Z58");
    ASSERT_EQ(host.Enable(0), TWRC_SUCCESS);
    // Queued by the Source Manager from inside the enable, with the ids it assigned.
    EXPECT_EQ(CountLines(folder.DsmLog(), {"notify XFERREADY", "queued"}), 1);
    std::vector<TW_UINT16> notes = host.Loop(300);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], MSG_XFERREADY);
    // State 600: a reset is accepted (and leads to 500), the transfer group still answers.
    TW_UINT32 group = 0;
    EXPECT_EQ(host.Ds(DG_CONTROL, DAT_XFERGROUP, MSG_GET, &group), TWRC_SUCCESS);
    TW_PENDINGXFERS pending{};
    EXPECT_EQ(host.Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
    EXPECT_EQ(host.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);
    EXPECT_EQ(host.Dsm(DAT_IDENTITY, MSG_CLOSEDS, &host.source), TWRC_SUCCESS);
    EXPECT_EQ(watcher.Count(), 0u);
}

TEST_F(ThroughSourceManager, EnableWithWindowShowsItAndTheWindowTakesItsMessages) {
    Host host(window.Handle());
    ASSERT_EQ(host.OpenSource(), TWRC_SUCCESS);
    ASSERT_EQ(host.Enable(1), TWRC_SUCCESS);
    HWND main = FindMainDialog();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(IsWindowVisible(main));
    // A message for the dialog is the source's; one for the host's window is not.
    MSG forDialog = {main, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    TW_EVENT ev = {&forDialog, 0x4242};
    EXPECT_EQ(host.Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev), TWRC_DSEVENT);
    EXPECT_EQ(ev.TWMessage, MSG_NULL);
    // The Scan button first asks the still-image service for the scanner; without one listed
    // the user is told and the host is asked to close the source.
    {
        z58test::MessageBoxWatcher boxes;
        PostMessageA(main, WM_COMMAND, MAKEWPARAM(10015, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(main, 10015)));
        std::vector<TW_UINT16> scan = host.Loop(300);
        ASSERT_EQ(scan.size(), 1u);
        EXPECT_EQ(scan[0], MSG_CLOSEDSREQ);
    }
    EXPECT_TRUE(IsWindowVisible(main)) << "the window stays until the host disables the source";
    // The Quit button asks the host to close the source.
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(10001, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(main, 10001)));
    std::vector<TW_UINT16> notes = host.Loop(300);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], MSG_CLOSEDSREQ);
    EXPECT_EQ(host.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);
    EXPECT_EQ(FindMainDialog(), nullptr);
    MSG any = {window.Handle(), WM_NULL, 0, 0, 0, {0, 0}};
    ev = {&any, 0x4242};
    EXPECT_EQ(host.Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev), TWRC_NOTDSEVENT);
    EXPECT_EQ(ev.TWMessage, 0x4242);
    EXPECT_EQ(host.Dsm(DAT_IDENTITY, MSG_CLOSEDS, &host.source), TWRC_SUCCESS);
}

TEST_F(ThroughSourceManager, SecondProcessMeetsTheMutexUntilClose) {
    EXPECT_EQ(Probe("mutex"), 0u) << "free before anyone enabled";
    Host host(window.Handle());
    ASSERT_EQ(host.OpenSource(), TWRC_SUCCESS);
    ASSERT_EQ(host.Enable(0), TWRC_SUCCESS);
    EXPECT_EQ(Probe("mutex"), 1u) << "held while enabled";
    // A second process enabling the source waits 100 ms, is told, and fails as not connected.
    DWORD enable = Probe("enable \"" + folder.DsPath() + "\"");
    EXPECT_EQ(enable, 100u * TWRC_FAILURE + TWCC_OPERATIONERROR);
    EXPECT_EQ(host.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);
    EXPECT_EQ(Probe("mutex"), 1u) << "a disable keeps it";
    EXPECT_EQ(host.Dsm(DAT_IDENTITY, MSG_CLOSEDS, &host.source), TWRC_SUCCESS);
    EXPECT_EQ(Probe("mutex"), 0u) << "given up at close";
}

TEST(Mutex, AbandonedByACrashedHostFailsOneEnableAndIsGivenBack) {
    z58test::MessageBoxWatcher watcher;
    DsFolder folder;
    // Our handle keeps the mutex alive while the probe takes it and ends without releasing it.
    HANDLE keep = CreateMutexA(nullptr, FALSE, kMutexName);
    ASSERT_NE(keep, nullptr);
    ASSERT_EQ(Probe("abandon"), 0u);
    {
        DirectDs ds(folder);
        ASSERT_EQ(ds.Open(), TWRC_SUCCESS);
        EXPECT_EQ(ds.Enable(0), TWRC_FAILURE);
        EXPECT_EQ(ds.Status(), TWCC_OPERATIONERROR);
        ASSERT_TRUE(watcher.WaitFor(2));
        EXPECT_EQ(watcher.Seen()[0].text,
                  "Can't open data source, Please make sure that no other application is using it.");
        EXPECT_EQ(watcher.Seen()[0].caption, "KOVALTE Z58") << "under the application's title";
        EXPECT_EQ(watcher.Seen()[1].text, "Please make sure that the scanner is connected correctly.");
        EXPECT_EQ(Probe("mutex"), 0u) << "the failed enable gave the mutex back";
        EXPECT_EQ(ds.Enable(0), TWRC_SUCCESS) << "the next enable takes it";
        EXPECT_EQ(Probe("mutex"), 1u);
        EXPECT_EQ(ds.Close(), TWRC_SUCCESS);
    }
    EXPECT_EQ(Probe("mutex"), 0u);
    CloseHandle(keep);
}

TEST(EntryPoint, OtherApplicationsAndEventsWithoutWindow) {
    z58test::MessageBoxWatcher watcher;
    DsFolder folder;
    DirectDs ds(folder);
    ASSERT_TRUE(ds.Loaded());
    // Before any open every caller is dispatched; an event finds no window.
    MSG msg = {nullptr, WM_NULL, 0, 0, 0, {0, 0}};
    TW_EVENT ev = {&msg, 0x1234};
    EXPECT_EQ(ds.Call(DAT_EVENT, MSG_PROCESSEVENT, &ev), TWRC_NOTDSEVENT);
    EXPECT_EQ(ev.TWMessage, 0x1234);
    // Recognised by its MSG alone, whatever the DAT; null records touch nothing.
    EXPECT_EQ(ds.Call(DAT_IDENTITY, MSG_PROCESSEVENT, &ev), TWRC_NOTDSEVENT);
    EXPECT_EQ(ds.Call(DAT_EVENT, MSG_PROCESSEVENT, nullptr), TWRC_NOTDSEVENT);
    TW_EVENT empty = {nullptr, 0x1234};
    EXPECT_EQ(ds.Call(DAT_EVENT, MSG_PROCESSEVENT, &empty), TWRC_NOTDSEVENT);
    EXPECT_EQ(ds.Status(), 0);

    ASSERT_EQ(ds.Open(), TWRC_SUCCESS);
    TW_IDENTITY other = HostIdentity(2);
    TW_UINT32 group = 0;
    EXPECT_EQ(ds.CallFrom(&other, DG_CONTROL, DAT_XFERGROUP, MSG_GET, &group), TWRC_FAILURE);
    EXPECT_EQ(group, 0u);
    EXPECT_EQ(ds.CallFrom(nullptr, DG_CONTROL, DAT_XFERGROUP, MSG_GET, &group), TWRC_FAILURE);
    TW_IDENTITY copy = ds.source;
    EXPECT_EQ(ds.CallFrom(&other, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &copy), TWRC_FAILURE);
    EXPECT_EQ(ds.Status(), 0) << "other callers leave the condition code alone";
    EXPECT_EQ(ds.Call(DAT_XFERGROUP, MSG_GET, &group), TWRC_SUCCESS) << "the first application is unaffected";
    EXPECT_EQ(ds.Close(), TWRC_SUCCESS);
    EXPECT_EQ(ds.CallFrom(&other, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &copy), TWRC_SUCCESS)
        << "after the close another application may open";
    EXPECT_EQ(watcher.Count(), 0u);
}

TEST(EntryPoint, ButtonNotificationsFollowEnableAndClose) {
    struct Case {
        const char* mode;
        TW_UINT16 enableRc, enableCc, closeRc;
        int offs, ons;
    };
    const Case cases[] = {
        {"list:KOVALTE Z58", TWRC_SUCCESS, 0, TWRC_SUCCESS, 1, 1},
        {"list:Other Scanner", TWRC_FAILURE, TWCC_SEQERROR, TWRC_SUCCESS, 0, 0},
        {"empty", TWRC_SUCCESS, 0, TWRC_SUCCESS, 0, 0},
        {"fail", TWRC_FAILURE, TWCC_SEQERROR, TWRC_FAILURE, 0, 0},
        {"listfail", TWRC_FAILURE, TWCC_SEQERROR, TWRC_FAILURE, 0, 0},
    };
    z58test::MessageBoxWatcher watcher;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        DsFolder folder;
        SetEnvironmentVariableA("Z58_STI_MODE", c.mode);
        DirectDs ds(folder);
        ASSERT_EQ(ds.Open(), TWRC_SUCCESS);
        EXPECT_EQ(ds.Enable(0), c.enableRc);
        EXPECT_EQ(ds.Status(), c.enableCc);
        // The transfer was announced before the service was asked (state 600 either way).
        TW_PENDINGXFERS p{};
        EXPECT_EQ(ds.Call(DAT_PENDINGXFERS, MSG_RESET, &p), TWRC_SUCCESS);
        EXPECT_EQ(ds.Close(), c.closeRc);
        EXPECT_EQ(ds.Status(), 0) << "the close sets no condition code";
        EXPECT_EQ(CountLines(folder.StiLog(), {"enable", "on=0", "ok"}), c.offs);
        EXPECT_EQ(CountLines(folder.StiLog(), {"enable", "on=1", "ok"}), c.ons);
        const int creates = CountLines(folder.StiLog(), {"create"});
        EXPECT_EQ(CountLines(folder.StiLog(), {"release"}), std::strcmp(c.mode, "fail") == 0 ? 0 : creates)
            << "every service object is released";
    }
    EXPECT_EQ(watcher.Count(), 0u);
}

}  // namespace
