// The state machine through DS_Entry: every control triplet in every reachable state, with the
// return and condition codes of the transition table.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "DsHost.h"
#include "MessageBoxWatcher.h"

using namespace dstest;

namespace {

// Selects the argument RunSteps passes with a triplet: kUi0 and kUi1 both pass a user-interface
// record, without and with the window, and kNone passes a null pointer.
enum Data { kNone, kUi0, kUi1, kOpen, kPending, kGroup };

// One call and its expected outcome: rc is the return code of the call itself, cc the condition
// code that the status query gives afterwards, 0 after a success.
struct Step {
    TW_UINT16 dat;
    TW_UINT16 msg;
    Data data;
    TW_UINT16 rc;
    TW_UINT16 cc;
    const char* what;
};

// Plays the rows in order against one source. The state lives in ds and carries over from row to
// row, and from one RunSteps call to the next, so a table may be run in pieces. The argument
// records are built anew for each row, so nothing a call writes into them reaches the next one.
void RunSteps(DirectDs& ds, HWND parent, const Step* steps, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(s.what);
        TW_USERINTERFACE ui = {TW_BOOL(s.data == kUi1 ? 1 : 0), 0, parent};
        // A copy, so that an open which writes to its identity leaves ds.source as it was.
        TW_IDENTITY id = ds.source;
        TW_PENDINGXFERS pending = {0xABCD, 0};
        TW_UINT32 group = 0;
        void* data = nullptr;
        switch (s.data) {
        case kUi0:
        case kUi1: data = &ui; break;
        case kOpen: data = &id; break;
        case kPending: data = &pending; break;
        case kGroup: data = &group; break;
        default: break;
        }
        EXPECT_EQ(ds.Call(s.dat, s.msg, data), s.rc);
        // The first query must return the row's condition code and the second must return 0, since
        // reading the status clears it. Another query placed before this one would swallow the
        // code.
        EXPECT_EQ(ds.Status(), s.cc);
        EXPECT_EQ(ds.Status(), 0) << "the status is reported once";
    }
}

constexpr TW_UINT16 OK = TWRC_SUCCESS, FAIL = TWRC_FAILURE;

// Each row starts in the state the rows before it left, and the number in its text names that
// state. The main path is open to 400, enable without window to 600, reset to 500, disable to 400
// and close to 300; the failing rows between must leave the state alone. A row added or moved
// shifts the starting state of those after it.
const Step kWithoutWindow[] = {
    {DAT_IDENTITY, MSG_CLOSEDS, kNone, FAIL, TWCC_SEQERROR, "300 close"},
    {DAT_USERINTERFACE, MSG_DISABLEDS, kNone, FAIL, TWCC_SEQERROR, "300 disable"},
    {DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, kUi0, FAIL, TWCC_BADPROTOCOL, "300 enable UI only"},
    {DAT_XFERGROUP, MSG_GET, kGroup, FAIL, TWCC_SEQERROR, "300 xfer group"},
    {DAT_PENDINGXFERS, MSG_GET, kPending, FAIL, TWCC_SEQERROR, "300 pending get"},
    {DAT_PENDINGXFERS, MSG_RESET, kPending, FAIL, TWCC_SEQERROR, "300 pending reset"},
    {DAT_IDENTITY, MSG_OPENDS, kOpen, OK, 0, "300 open -> 400"},
    {DAT_IDENTITY, MSG_OPENDS, kOpen, FAIL, TWCC_SEQERROR, "400 open"},
    {DAT_XFERGROUP, MSG_GET, kGroup, OK, 0, "400 xfer group"},
    {DAT_PENDINGXFERS, MSG_RESET, kPending, FAIL, TWCC_SEQERROR, "400 pending reset"},
    {DAT_USERINTERFACE, MSG_DISABLEDS, kNone, FAIL, TWCC_SEQERROR, "400 disable"},
    {DAT_USERINTERFACE, MSG_ENABLEDS, kUi0, OK, 0, "400 enable without window -> 600"},
    {DAT_USERINTERFACE, MSG_ENABLEDS, kUi0, OK, 0, "600 enable again: no effect"},
    {DAT_XFERGROUP, MSG_GET, kGroup, OK, 0, "600 xfer group"},
    {DAT_PENDINGXFERS, MSG_GET, kPending, OK, 0, "600 pending get"},
    {DAT_PENDINGXFERS, MSG_ENDXFER, kPending, OK, 0, "600 end transfer stays 600"},
    {DAT_PENDINGXFERS, MSG_RESET, kPending, OK, 0, "600 reset -> 500"},
    {DAT_PENDINGXFERS, MSG_RESET, kPending, FAIL, TWCC_SEQERROR, "500 reset"},
    {DAT_USERINTERFACE, MSG_DISABLEDS, kNone, OK, 0, "500 disable -> 400"},
    {DAT_USERINTERFACE, MSG_DISABLEDS, kNone, FAIL, TWCC_SEQERROR, "400 disable again"},
    {DAT_IDENTITY, MSG_CLOSEDS, kNone, OK, 0, "400 close -> 300"},
    {DAT_IDENTITY, MSG_CLOSEDS, kNone, FAIL, TWCC_SEQERROR, "300 close again"},
    {DAT_IDENTITY, MSG_OPENDS, kOpen, OK, 0, "reopen -> 400"},
    {DAT_USERINTERFACE, MSG_ENABLEDS, kUi0, OK, 0, "enable -> 600"},
    {DAT_IDENTITY, MSG_CLOSEDS, kNone, OK, 0, "600 close -> 300"},
    {DAT_XFERGROUP, MSG_GET, kGroup, FAIL, TWCC_SEQERROR, "back in 300"},
};

// The window test runs the first two rows, looks at the dialog, then runs the other five. The
// split is by position, so the enable must remain the second row.
const Step kWithWindow[] = {
    {DAT_IDENTITY, MSG_OPENDS, kOpen, OK, 0, "open -> 400"},
    {DAT_USERINTERFACE, MSG_ENABLEDS, kUi1, OK, 0, "enable with window -> 500"},
    {DAT_USERINTERFACE, MSG_ENABLEDS, kUi1, OK, 0, "500 enable again: no effect"},
    {DAT_PENDINGXFERS, MSG_RESET, kPending, FAIL, TWCC_SEQERROR, "500 reset"},
    {DAT_XFERGROUP, MSG_GET, kGroup, OK, 0, "500 xfer group"},
    {DAT_USERINTERFACE, MSG_DISABLEDS, kNone, OK, 0, "500 disable -> 400"},
    {DAT_IDENTITY, MSG_CLOSEDS, kNone, OK, 0, "close -> 300"},
};

// Another thread can take the source's mutex (a holder in another process lets go in time; a
// hold left on this thread never does).
bool MutexFreeForAnotherThread() {
    bool taken = false;
    // A Windows mutex belongs to a thread, and its owner can take it again without waiting. A test
    // on the calling thread would therefore succeed even with a hold left behind; a second thread
    // is made to wait.
    std::thread other([&] {
        HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, "Corvex KOVALTE Z58 Twain User Interface Mutex Object");
        // The open fails when no mutex of that name exists, and then nobody can be holding it, so
        // this counts as free.
        if (!m) {
            taken = true;
            return;
        }
        DWORD w = WaitForSingleObject(m, 10000);
        // An abandoned mutex, whose owner ended without releasing it, also passes to the waiter,
        // so it counts as taken and must be released as well.
        taken = w == WAIT_OBJECT_0 || w == WAIT_ABANDONED;
        if (taken) ReleaseMutex(m);
        CloseHandle(m);
    });
    // The thread writes taken through a reference, so the result may be read only after the join.
    other.join();
    return taken;
}

// Knows the main dialog by its having both controls, 10015 and 10001. The LPARAM carries the
// address of the caller's int counter, and returning TRUE keeps the enumeration going to the last
// window.
BOOL CALLBACK CountMainDialogs(HWND h, LPARAM n) {
    if (GetDlgItem(h, 10015) && GetDlgItem(h, 10001)) ++*reinterpret_cast<int*>(n);
    return TRUE;
}

// GoogleTest builds a new fixture for every test, so the box count and the folder's log start
// afresh. Each test declares its DirectDs as a local, which is destroyed before the folder it was
// made from.
class Transitions : public ::testing::Test {
protected:
    z58test::MessageBoxWatcher watcher;
    DsFolder folder;
    HostWindow host;
};

TEST_F(Transitions, WithoutWindowFollowTheTable) {
    DirectDs ds(folder);
    ASSERT_TRUE(ds.Loaded());
    RunSteps(ds, host.Handle(), kWithoutWindow, std::size(kWithoutWindow));
    EXPECT_EQ(watcher.Count(), 0u);
    // Each enable in state 400 announced one transfer; the repeated enable announced none.
    EXPECT_EQ(CountLines(folder.DsmLog(), {"notify XFERREADY"}), 2);
    EXPECT_EQ(CountLines(folder.DsmLog(), {"notify CLOSEDSREQ"}), 0);
}

TEST_F(Transitions, WithWindowShowTheMainDialogUntilDisable) {
    DirectDs ds(folder);
    ASSERT_TRUE(ds.Loaded());
    RunSteps(ds, host.Handle(), kWithWindow, 2);
    // The source is now in state 500, with the dialog up and the repeated enable still to come.
    HWND main = FindMainDialog();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(IsWindowVisible(main));
    RunSteps(ds, host.Handle(), kWithWindow + 2, std::size(kWithWindow) - 2);
    EXPECT_EQ(FindMainDialog(), nullptr);
    // An enable with the window announces no transfer by itself, unlike the enable without one,
    // which goes straight to 600 and notifies.
    EXPECT_EQ(CountLines(folder.DsmLog(), {"notify"}), 0);
    EXPECT_EQ(watcher.Count(), 0u);
}

// Closing from state 500 leaves the dialog alive. The next enable with a window must replace it,
// which the dead first handle and the count of one dialog show together.
TEST_F(Transitions, CloseWithoutDisableKeepsTheWindowUntilTheNextEnable) {
    DirectDs ds(folder);
    ASSERT_EQ(ds.Open(), TWRC_SUCCESS);
    ASSERT_EQ(ds.Enable(1, host.Handle()), TWRC_SUCCESS);
    HWND first = FindMainDialog();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(ds.Close(), TWRC_SUCCESS);
    EXPECT_TRUE(IsWindow(first));
    ASSERT_EQ(ds.Open(), TWRC_SUCCESS);
    ASSERT_EQ(ds.Enable(1, host.Handle()), TWRC_SUCCESS);
    EXPECT_FALSE(IsWindow(first));
    int dialogs = 0;
    // Looks only at windows created by this thread, so dialogs of other programs cannot disturb
    // the count.
    EnumThreadWindows(GetCurrentThreadId(), CountMainDialogs, reinterpret_cast<LPARAM>(&dialogs));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(ds.Disable(), TWRC_SUCCESS);
    EXPECT_EQ(ds.Close(), TWRC_SUCCESS);
}

TEST_F(Transitions, EnableWithoutScannerShowsNotConnectedInAnyStateAndRetries) {
    // The adapter is told to find no scanner before the first enable, which is where the search
    // happens.
    folder.Script("FindScannerEx", 0);
    DirectDs ds(folder);
    // State 300: the scanner comes first, so the answer is "not connected", not a wrong state.
    EXPECT_EQ(ds.Enable(0), TWRC_FAILURE);
    EXPECT_EQ(ds.Status(), TWCC_OPERATIONERROR);
    ASSERT_EQ(ds.Open(), TWRC_SUCCESS);
    EXPECT_EQ(ds.Enable(0), TWRC_FAILURE);
    EXPECT_EQ(ds.Status(), TWCC_OPERATIONERROR);
    // Two failed enables, one in state 300 and one in 400, give one box each.
    ASSERT_TRUE(watcher.WaitFor(2));
    for (const auto& box : watcher.Seen()) {
        EXPECT_EQ(box.caption, "KOVALTE");
        EXPECT_EQ(box.text, "Please make sure that the scanner is connected correctly.");
    }
    EXPECT_EQ(CountLines(folder.DsmLog(), {"notify"}), 0) << "state unchanged, nothing announced";
    // The same source object is kept, so the success below shows that an earlier failure is not
    // remembered.
    folder.Script("FindScannerEx", 1);
    EXPECT_EQ(ds.Enable(0), TWRC_SUCCESS) << "the next enable tries again";
    EXPECT_EQ(CountLines(folder.DsmLog(), {"notify XFERREADY"}), 1);
    EXPECT_EQ(ds.Close(), TWRC_SUCCESS);
}

TEST_F(Transitions, WindowThatCannotBeCreatedFailsTheEnableInState400) {
    DirectDs ds(folder);
    ASSERT_EQ(ds.Open(), TWRC_SUCCESS);
    // No such parent window: the dialog cannot be created. With an empty device list the
    // still-image step must not turn the failure into success.
    EXPECT_EQ(ds.Enable(1, reinterpret_cast<HWND>(0x0BAD0BAC)), TWRC_FAILURE);
    EXPECT_EQ(ds.Status(), TWCC_LOWMEMORY);
    // The window says so under the application's title, then the enable with the brand caption.
    ASSERT_TRUE(watcher.WaitFor(2));
    EXPECT_EQ(watcher.Seen()[0].caption, "KOVALTE Z58");
    EXPECT_EQ(watcher.Seen()[0].text, "Create UI fail.");
    EXPECT_EQ(watcher.Seen()[1].caption, "KOVALTE");
    EXPECT_EQ(watcher.Seen()[1].text, "Create UI fail.");
    // Disable serves as a probe of the state: it succeeds in 500 but gives a sequence error in
    // 400, so this failure shows that the enable did not move the state.
    EXPECT_EQ(ds.Disable(), TWRC_FAILURE) << "still in state 400";
    EXPECT_EQ(ds.Status(), TWCC_SEQERROR);
    EXPECT_EQ(ds.Enable(1, host.Handle()), TWRC_SUCCESS);
    EXPECT_NE(FindMainDialog(), nullptr);
    EXPECT_EQ(ds.Disable(), TWRC_SUCCESS);
    EXPECT_EQ(ds.Close(), TWRC_SUCCESS);
}

TEST_F(Transitions, AdapterFailuresFailTheEnableAndLeaveTheMutexFree) {
    struct Case {
        const char* key;
        int value;
    };
    // The two entries signal failure in opposite ways: InitializeDriver with 0, InitializeScanner
    // with a nonzero code such as 0xE0.
    const Case cases[] = {{"InitializeDriver", 0}, {"InitializeScanner", 0xE0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Every case has its own folder and source, so a scripted failure cannot leak into the
        // next case.
        DsFolder f;
        f.Script(c.key, c.value);
        DirectDs ds(f);
        ASSERT_EQ(ds.Open(), TWRC_SUCCESS);
        EXPECT_EQ(ds.Enable(0), TWRC_FAILURE);
        EXPECT_EQ(ds.Status(), TWCC_OPERATIONERROR);
        // Checked while ds still exists, so a hold kept by the failed enable would show here
        // before any cleanup by the destructor.
        EXPECT_TRUE(MutexFreeForAnotherThread()) << "this thread holds no part of the mutex";
    }
    {
        DsFolder f;
        // With the adapter library gone nothing can be scripted to fail, yet the caller must see
        // the same codes and the same message.
        f.RemoveDriver();
        DirectDs ds(f);
        ASSERT_EQ(ds.Open(), TWRC_SUCCESS);
        EXPECT_EQ(ds.Enable(0), TWRC_FAILURE);
        EXPECT_EQ(ds.Status(), TWCC_OPERATIONERROR);
    }
    // One box for each scripted case and one for the removed driver.
    ASSERT_TRUE(watcher.WaitFor(3));
    for (const auto& box : watcher.Seen())
        EXPECT_EQ(box.text, "Please make sure that the scanner is connected correctly.");
}

}  // namespace
