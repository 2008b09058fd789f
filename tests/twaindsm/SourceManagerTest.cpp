// The stand-in Source Manager with the bench's minimal test source.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "ChildProcess.h"
#include "DsmHost.h"

using bench::DsmHost;
using bench::ScopedEnv;
using bench::TempFolder;

namespace {

const char* kDsm = "TWAIN_32.DLL";
const char* kSourceFolder = "fakes\\testsource";
const char* kSourceFile = "fakes\\testsource\\Z58TestSource.ds";

// Makes the path absolute from the current directory. GetModuleHandleA given a full path looks for
// that very file, where a bare name would match any loaded module so called.
std::string Full(const char* rel) {
    char buf[MAX_PATH];
    GetFullPathNameA(rel, MAX_PATH, buf, nullptr);
    return buf;
}

// The tmp member is built before SetUp runs and removed after TearDown. Hosts local to a test body
// are gone by then, so DLL copies in the folder are unloaded and can be deleted.
class SourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableA("Z58_DSM_PATH", Full(kSourceFolder).c_str());
        SetEnvironmentVariableA("Z58_DSM_LOG", (tmp / "dsm.log").c_str());
        // A null value deletes the variable, so a setting inherited from the shell or an earlier
        // test can't change how the source behaves.
        SetEnvironmentVariableA("Z58_TESTSRC", nullptr);
        SetEnvironmentVariableA("Z58_DSM_KEEPLOADED", nullptr);
    }
    void TearDown() override {
        SetEnvironmentVariableA("Z58_DSM_PATH", nullptr);
        SetEnvironmentVariableA("Z58_DSM_LOG", nullptr);
        SetEnvironmentVariableA("Z58_TESTSRC", nullptr);
    }
    // Opens the Source Manager and the test source.
    void OpenSource(DsmHost& host, TW_IDENTITY& src) {
        // Fatal assertions need a function returning void, hence the identity comes back through
        // src. A failure here ends this helper, not the test that called it.
        ASSERT_TRUE(host.Loaded());
        ASSERT_EQ(TWRC_SUCCESS, host.OpenDsm());
        std::memset(&src, 0, sizeof src);
        ASSERT_EQ(TWRC_SUCCESS, host.Identity(MSG_GETFIRST, &src));
        // Passes on the identity that MSG_GETFIRST has just filled in; its id and name tell the
        // manager which source to open.
        ASSERT_EQ(TWRC_SUCCESS, host.Identity(MSG_OPENDS, &src));
    }
    // Reads the file afresh on each call, so a test sees the lines written so far. A missing log
    // gives an empty string.
    std::string Log() { return bench::ReadText(tmp / "dsm.log"); }

    TempFolder tmp{"dsm"};
};

// Walks one full session with a single source in the folder, so the list ends after its first
// entry and that entry is also the default.
TEST_F(SourceManagerTest, ListsSelectsOpensAndClosesTheSource) {
    DsmHost host(kDsm);
    ASSERT_TRUE(host.Loaded());
    ASSERT_EQ(TWRC_SUCCESS, host.OpenDsm());
    // DsmHost zeroes its identity and passes a pointer to it with each call, so a nonzero id must
    // have been written by the manager during MSG_OPENDSM.
    EXPECT_NE(0u, host.app.Id);

    TW_IDENTITY first = {}, next = {}, def = {}, chosen = {};
    ASSERT_EQ(TWRC_SUCCESS, host.Identity(MSG_GETFIRST, &first));
    EXPECT_STREQ("Z58 Test Source", first.ProductName);
    EXPECT_STREQ("Z58 Bench", first.Manufacturer);
    EXPECT_NE(0u, first.Id);
    // Notifications name both parties by id, so the application and the source must not share one.
    EXPECT_NE(host.app.Id, first.Id);
    EXPECT_EQ(TWRC_ENDOFLIST, host.Identity(MSG_GETNEXT, &next));
    ASSERT_EQ(TWRC_SUCCESS, host.Identity(MSG_GETDEFAULT, &def));
    EXPECT_EQ(first.Id, def.Id);
    // Only the product name is filled in. The matching id afterwards, and the failure for an
    // unknown name below, show that the choice is made by name.
    std::strcpy(chosen.ProductName, "Z58 Test Source");
    ASSERT_EQ(TWRC_SUCCESS, host.Identity(MSG_USERSELECT, &chosen));
    EXPECT_EQ(first.Id, chosen.Id);
    TW_IDENTITY unknown = {};
    std::strcpy(unknown.ProductName, "No Such Source");
    EXPECT_EQ(TWRC_FAILURE, host.Identity(MSG_USERSELECT, &unknown));
    EXPECT_EQ(TWCC_NODS, host.Condition());

    // Opens a copy, which leaves first unchanged for comparing the ids.
    TW_IDENTITY src = first;
    ASSERT_EQ(TWRC_SUCCESS, host.Identity(MSG_OPENDS, &src));
    EXPECT_EQ(first.Id, src.Id);
    EXPECT_NE(nullptr, GetModuleHandleA(Full(kSourceFile).c_str()));
    // The refused close must leave the session intact: the source can still be closed, and the
    // second CloseDsm then succeeds.
    EXPECT_EQ(TWRC_FAILURE, host.CloseDsm()) << "a source is still open";
    EXPECT_EQ(TWCC_SEQERROR, host.Condition());
    ASSERT_EQ(TWRC_SUCCESS, host.Identity(MSG_CLOSEDS, &src));
    EXPECT_EQ(nullptr, GetModuleHandleA(Full(kSourceFile).c_str())) << "unloaded after the close";
    EXPECT_EQ(TWRC_SUCCESS, host.CloseDsm());
}

// The good source lies two folders deep and a text file named as a source lies one folder deep.
// The bad file must be logged and passed over without ending the search.
TEST_F(SourceManagerTest, FindsSourcesInNestedFoldersAndSkipsBrokenOnes) {
    CreateDirectoryA((tmp / "a").c_str(), nullptr);
    CreateDirectoryA((tmp / "a\\b").c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(Full(kSourceFile).c_str(), (tmp / "a\\b\\Nested.ds").c_str(), FALSE));
    FILE* f = std::fopen((tmp / "a\\Broken.ds").c_str(), "wb");
    std::fputs("not a module", f);
    std::fclose(f);
    // Replaces the folder chosen in SetUp. It is declared before the host, so it is still in force
    // while the host is destroyed.
    ScopedEnv path("Z58_DSM_PATH", tmp.Path().c_str());
    DsmHost host(kDsm);
    ASSERT_EQ(TWRC_SUCCESS, host.OpenDsm());
    TW_IDENTITY id = {};
    ASSERT_EQ(TWRC_SUCCESS, host.Identity(MSG_GETFIRST, &id));
    EXPECT_STREQ("Z58 Test Source", id.ProductName);
    // The list ends after one entry, so the broken file does not count as a source.
    EXPECT_EQ(TWRC_ENDOFLIST, host.Identity(MSG_GETNEXT, &id));
    EXPECT_NE(std::string::npos, Log().find("Broken.ds: cannot load")) << Log();
    EXPECT_EQ(TWRC_SUCCESS, host.CloseDsm());
}

TEST_F(SourceManagerTest, TransferReadyPostedInsideTheEnableArrivesWithTheNextEvent) {
    DsmHost host(kDsm);
    TW_IDENTITY src;
    OpenSource(host, src);
    ASSERT_EQ(TWRC_SUCCESS, host.Enable(&src, false));
    // Announced from inside the enable; queued, with a wake-up in the host's queue.
    EXPECT_NE(std::string::npos, Log().find("notify XFERREADY origin=" + std::to_string(src.Id) + " dest=" +
                                            std::to_string(host.app.Id) + " queued"))
        << Log();
    MSG woke;
    // A host waiting in its message loop needs this posted message to wake up; only then does it
    // call MSG_PROCESSEVENT and learn of the transfer.
    EXPECT_TRUE(PeekMessageA(&woke, host.Window(), 0, 0, PM_REMOVE));
    TW_UINT16 note = 0xBEEF;
    EXPECT_EQ(TWRC_DSEVENT, host.ProcessEvent(&src, &note));
    EXPECT_EQ(MSG_XFERREADY, note);
    // The first event took the queued notification, so this one finds none and reports MSG_NULL.
    EXPECT_EQ(TWRC_NOTDSEVENT, host.ProcessEvent(&src, &note)) << "delivered once";
    EXPECT_EQ(MSG_NULL, note);

    TW_PENDINGXFERS pending = {};
    HGLOBAL dib = nullptr;
    EXPECT_EQ(TWRC_XFERDONE, host.Call(&src, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib));
    // After TWRC_XFERDONE the DIB handle belongs to the application, which has to free it.
    GlobalFree(dib);
    EXPECT_EQ(TWRC_SUCCESS, host.Call(&src, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending));
    // A count of zero means no more images wait, so the source can be disabled and closed.
    EXPECT_EQ(0, pending.Count);
    TW_USERINTERFACE ui = {0, 0, host.Window()};
    EXPECT_EQ(TWRC_SUCCESS, host.Call(&src, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui));
    EXPECT_EQ(TWRC_SUCCESS, host.Identity(MSG_CLOSEDS, &src));
    EXPECT_EQ(TWRC_SUCCESS, host.CloseDsm());
    // Every log line carries the next sequence number.
    std::string log = Log();
    int expected = 1;
    for (size_t at = 0; at < log.size(); at = log.find('\n', at) + 1, ++expected)
        ASSERT_EQ(expected, std::atoi(log.c_str() + at)) << log;
    // The counter ends one above the number of lines, so this asks for at least 8 lines and also
    // catches an empty log, which would skip the loop.
    EXPECT_GT(expected, 8);
}

TEST_F(SourceManagerTest, NotificationsWithWrongIdsAreRefused) {
    struct Case {
        // The mode is the value given to Z58_TESTSRC, and the verdict is the word the log must
        // then hold. The two verdicts differ, so a line from the first round can't satisfy the
        // second.
        const char* mode;
        const char* verdict;
    } cases[] = {{"bad-origin", "bad-origin"}, {"bad-dest", "bad-dest"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ScopedEnv mode("Z58_TESTSRC", c.mode);
        DsmHost host(kDsm);
        TW_IDENTITY src;
        OpenSource(host, src);
        // Enabling still succeeds with a wrong id; the refusal shows only in the log and in the
        // missing event.
        ASSERT_EQ(TWRC_SUCCESS, host.Enable(&src, false));
        TW_UINT16 note = 0;
        EXPECT_EQ(TWRC_NOTDSEVENT, host.ProcessEvent(&src, &note));
        EXPECT_EQ(MSG_NULL, note);
        EXPECT_NE(std::string::npos, Log().find(std::string("notify XFERREADY") )) << Log();
        EXPECT_NE(std::string::npos, Log().find(c.verdict)) << Log();
        TW_PENDINGXFERS pending = {};
        // No image was fetched, so MSG_RESET drops what is pending before the source is disabled
        // and closed.
        host.Call(&src, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
        TW_USERINTERFACE ui = {0, 0, host.Window()};
        host.Call(&src, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        EXPECT_EQ(TWRC_SUCCESS, host.Identity(MSG_CLOSEDS, &src));
        EXPECT_EQ(TWRC_SUCCESS, host.CloseDsm());
    }
}

TEST_F(SourceManagerTest, RefusesTripletsOutOfTurnOrForUnknownParties) {
    DsmHost host(kDsm);
    TW_IDENTITY id = {};
    EXPECT_EQ(TWRC_FAILURE, host.Identity(MSG_GETFIRST, &id)) << "before MSG_OPENDSM";
    EXPECT_EQ(TWCC_SEQERROR, host.Condition());
    ASSERT_EQ(TWRC_SUCCESS, host.OpenDsm());
    EXPECT_EQ(TWRC_FAILURE, host.OpenDsm()) << "opened twice";
    EXPECT_EQ(TWCC_SEQERROR, host.Condition());
    // Reading the condition code clears it: the first read gives the sequence error, the second
    // gives success.
    EXPECT_EQ(TWCC_SUCCESS, host.Condition()) << "reported once";

    TW_IDENTITY stranger = {};
    // An id the manager has not given to any source.
    stranger.Id = 999;
    TW_UINT32 value = 0;
    // Here the stranger is the destination, hence TWCC_BADDEST. In the MSG_CLOSEDS below it is the
    // data of a call to the manager itself, hence TWCC_NODS.
    EXPECT_EQ(TWRC_FAILURE, host.Call(&stranger, DG_CONTROL, DAT_XFERGROUP, MSG_GET, &value));
    EXPECT_EQ(TWCC_BADDEST, host.Condition());
    EXPECT_EQ(TWRC_FAILURE, host.Identity(MSG_GETFIRST, nullptr));
    EXPECT_EQ(TWCC_BADVALUE, host.Condition());
    EXPECT_EQ(TWRC_FAILURE, host.Identity(MSG_CLOSEDS, &stranger));
    EXPECT_EQ(TWCC_NODS, host.Condition());

    TW_IDENTITY src = {};
    ASSERT_EQ(TWRC_SUCCESS, host.Identity(MSG_GETFIRST, &src));
    TW_IDENTITY otherApp = host.app;
    // DsmHost sends its app member as the origin, so changing the id makes the next call come from
    // another application. The saved identity must be back before CloseDsm, which is sent with the
    // same member.
    otherApp.Id += 7;
    TW_IDENTITY saved = host.app;
    host.app = otherApp;
    EXPECT_EQ(TWRC_FAILURE, host.Identity(MSG_OPENDS, &src)) << "not the host that opened the manager";
    host.app = saved;
    EXPECT_EQ(TWRC_SUCCESS, host.CloseDsm());
}

TEST_F(SourceManagerTest, FailedOpenReportsTheSourcesConditionAndUnloadsIt) {
    ScopedEnv mode("Z58_TESTSRC", "fail-open");
    DsmHost host(kDsm);
    ASSERT_EQ(TWRC_SUCCESS, host.OpenDsm());
    TW_IDENTITY src = {};
    // In this mode the source can still be listed; only opening it fails.
    ASSERT_EQ(TWRC_SUCCESS, host.Identity(MSG_GETFIRST, &src));
    EXPECT_EQ(TWRC_FAILURE, host.Identity(MSG_OPENDS, &src));
    // Asks the manager, not the source, which is already unloaded at this point.
    EXPECT_EQ(TWCC_OPERATIONERROR, host.Condition());
    EXPECT_EQ(nullptr, GetModuleHandleA(Full(kSourceFile).c_str()));
    // A failed open must not count as an open source, or this close would be refused as out of
    // sequence.
    EXPECT_EQ(TWRC_SUCCESS, host.CloseDsm());
}

TEST_F(SourceManagerTest, KeepLoadedSwitchKeepsTheSourceAcrossCloseAndReopen) {
    ScopedEnv keep("Z58_DSM_KEEPLOADED", "1");
    DsmHost host(kDsm);
    TW_IDENTITY src;
    OpenSource(host, src);
    ASSERT_EQ(TWRC_SUCCESS, host.Identity(MSG_CLOSEDS, &src));
    // Without the switch the module is gone after MSG_CLOSEDS, as the first test checks.
    EXPECT_NE(nullptr, GetModuleHandleA(Full(kSourceFile).c_str()));
    ASSERT_EQ(TWRC_SUCCESS, host.Identity(MSG_OPENDS, &src));
    ASSERT_EQ(TWRC_SUCCESS, host.Identity(MSG_CLOSEDS, &src));
    EXPECT_EQ(TWRC_SUCCESS, host.CloseDsm());
}

// The source loads "TWAIN_32.DLL" by name for each notification. When the host runs the manager
// under another module name, that load is a separate instance with fresh memory: the notification
// must still reach the host through the state kept outside the module.
TEST_F(SourceManagerTest, NotificationFromASeparatelyLoadedManagerIsDelivered) {
    // Windows matches a module loaded by bare name against the base names already loaded, so the
    // new name keeps the source's load from finding the host's instance.
    std::string copy = tmp / "hostdsm.dll";
    ASSERT_TRUE(CopyFileA(Full(kDsm).c_str(), copy.c_str(), FALSE));
    DsmHost host(copy);
    TW_IDENTITY src;
    OpenSource(host, src);
    ASSERT_EQ(TWRC_SUCCESS, host.Enable(&src, false));
    EXPECT_EQ(nullptr, GetModuleHandleA("TWAIN_32.DLL")) << "the source's load was given back";
    TW_UINT16 note = 0;
    EXPECT_EQ(TWRC_DSEVENT, host.ProcessEvent(&src, &note));
    EXPECT_EQ(MSG_XFERREADY, note);
    TW_PENDINGXFERS pending = {};
    host.Call(&src, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    TW_USERINTERFACE ui = {0, 0, host.Window()};
    host.Call(&src, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    EXPECT_EQ(TWRC_SUCCESS, host.Identity(MSG_CLOSEDS, &src));
    EXPECT_EQ(TWRC_SUCCESS, host.CloseDsm());
}

// Whether the module's import address table holds addresses (a module mapped without resolving
// its imports still holds the name table's entries there).
bool ImportsResolved(HMODULE m) {
    // A module handle is the address at which the image is mapped, and the offsets in its headers
    // count from there.
    auto* base = reinterpret_cast<const BYTE*>(m);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The descriptor array ends with an entry whose Name is zero. Testing the directory address as
    // well covers a module that has no import table.
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); dir.VirtualAddress && d->Name; ++d)
        if (d->OriginalFirstThunk)
            return reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->FirstThunk)->u1.Function !=
                   reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk)->u1.AddressOfData;
    return true;
}

// The strict mode, run under the standard Source Manager's module name as a host loads it.
class StrictManagerTest : public SourceManagerTest {
protected:
    void SetUp() override {
        SourceManagerTest::SetUp();
        ASSERT_TRUE(CopyFileA(Full(kDsm).c_str(), strictDsm.c_str(), FALSE));
    }
    // The base class and its tmp are built before this member, so the folder already exists here.
    std::string strictDsm = tmp / "TWAINDSM.DLL";
};

TEST_F(StrictManagerTest, MapsTwain32WithoutItsImportsForEveryOpenSource) {
    ScopedEnv strict("Z58_DSM_STRICT", "1");
    {
        // The inner block unloads this manager before the child processes start.
        DsmHost host(strictDsm);
        TW_IDENTITY src;
        OpenSource(host, src);
        HMODULE legacy = GetModuleHandleA("TWAIN_32.DLL");
        ASSERT_NE(nullptr, legacy);
        EXPECT_FALSE(ImportsResolved(legacy));
        // The manager itself was loaded normally, so this also shows that the check can tell the
        // two states apart.
        EXPECT_TRUE(ImportsResolved(GetModuleHandleA("TWAINDSM.DLL")));
        ASSERT_EQ(TWRC_SUCCESS, host.Identity(MSG_CLOSEDS, &src));
        EXPECT_EQ(nullptr, GetModuleHandleA("TWAIN_32.DLL")) << "given back with the source";
        EXPECT_EQ(TWRC_SUCCESS, host.CloseDsm());
    }
    // The bench's source announces through TWAIN_32.DLL: a host meets the crash the standard
    // Source Manager causes; under our own lenient one the same host transfers its frame.
    const std::string cmd = "dsm_blocking_host.exe \"" + strictDsm + "\" \"Z58 Test Source\" native \"" +
                            (tmp / "out.bmp") + "\"";
    bench::ChildResult r = bench::RunChild(cmd, tmp);
    // RunChild yields 99 for a child it stopped after the timeout and 0xFFFFFFFF for one that did
    // not start, so 3 can't be mistaken for either. Exception c0000005 is an access violation.
    EXPECT_EQ(3u, r.exitCode) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.out.find("crash: exception c0000005")) << r.out;
    // Cleared before the second child starts, so that it runs in the lenient mode.
    SetEnvironmentVariableA("Z58_DSM_STRICT", nullptr);
    r = bench::RunChild("dsm_blocking_host.exe TWAIN_32.DLL \"Z58 Test Source\" native \"" + (tmp / "out.bmp") + "\"",
                        tmp);
    EXPECT_EQ(0u, r.exitCode) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.out.find("frame 200 x 100")) << r.out;
}

TEST_F(StrictManagerTest, WakesTheHostOnlyThroughItsParentWindow) {
    struct Case {
        bool strict, parent;
        // The two wake-ups expected. With a parent window both modes post to it; without one the
        // lenient manager posts to the thread and the strict one posts nothing.
        bool windowMessage, threadMessage;
    } cases[] = {
        {true, true, true, false},
        {true, false, false, false},
        {false, true, true, false},
        {false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.strict ? "strict" : "lenient") << (c.parent ? ", parent" : ", none"));
        ScopedEnv strict("Z58_DSM_STRICT", c.strict ? "1" : "0");
        DsmHost host(c.strict ? strictDsm : std::string(kDsm));
        ASSERT_TRUE(host.Loaded());
        // OpenSource can't be used here because it always passes a parent window.
        ASSERT_EQ(TWRC_SUCCESS, c.parent ? host.OpenDsm() : host.OpenDsmWithoutParent());
        TW_IDENTITY src = {};
        ASSERT_EQ(TWRC_SUCCESS, host.Identity(MSG_GETFIRST, &src));
        ASSERT_EQ(TWRC_SUCCESS, host.Identity(MSG_OPENDS, &src));
        MSG m;
        // Empties the thread's queue, so a message found below comes from the notification.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        // As a source that calls the Source Manager driving it.
        ASSERT_EQ(TWRC_SUCCESS, host.NotifyAs(&src, MSG_XFERREADY));
        // WM_NULL is 0, and a range of 0 to 0 filters nothing, so the window handle alone decides
        // which messages match.
        EXPECT_EQ(c.windowMessage, PeekMessageA(&m, host.Window(), WM_NULL, WM_NULL, PM_REMOVE) != FALSE);
        // The handle -1 selects only messages posted to the thread itself, with no window.
        EXPECT_EQ(c.threadMessage, PeekMessageA(&m, HWND(-1), WM_NULL, WM_NULL, PM_REMOVE) != FALSE);
        TW_UINT16 note = 0;
        EXPECT_EQ(TWRC_DSEVENT, host.ProcessEvent(&src, &note)) << "delivered with the next event all the same";
        EXPECT_EQ(MSG_XFERREADY, note);
        ASSERT_EQ(TWRC_SUCCESS, host.Identity(MSG_CLOSEDS, &src));
        EXPECT_EQ(TWRC_SUCCESS, host.CloseDsm());
    }
}

}  // namespace
