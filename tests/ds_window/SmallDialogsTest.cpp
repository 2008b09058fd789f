// The main dialog and its small dialogs in this program, which holds the data source's code and
// one language's resources: the large-image warning as the scan checks run it, and what the
// window does about the system's power requests while a scan runs and when it goes.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "CoreGlobals.h"
#include "MainDlg.h"
#include "Screenshot.h"
#include "WindowDriver.h"
#include "WindowProbe.h"

BOOL AfxModuleAttach(HINSTANCE hInstance);

using namespace z58win;

namespace {

const std::string kLanguage = Z58_TEST_LANGUAGE;

class CountingSink : public IDsSink {
public:
    int RequestClose(int) override { return ++closeRequests; }
    int StartPreview(int*, int*, int*) override { return 0; }
    int ReadPreview(unsigned, BYTE*, unsigned*, int*) override { return 0; }
    int EndPreview() override { return 0; }
    int Scan(CScanSettings*, CScanSettings*) override { return ++scans; }
    int ScanDone() override { return 0; }
    int closeRequests = 0;
    int scans = 0;
};

// The process's execution state, read without changing it (a request without ES_CONTINUOUS leaves a
// continuous state as it is).
EXECUTION_STATE CurrentExecutionState() { return SetThreadExecutionState(0); }

std::wstring ModuleText(UINT id) {
    wchar_t text[512] = {};
    LoadStringW(GetModuleHandleA(nullptr), id, text, 512);
    return text;
}

class SmallDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        static const BOOL attached = AfxModuleAttach(GetModuleHandleA(nullptr));
        ASSERT_TRUE(attached);
        dialog = new CMainDlg(nullptr);
        ASSERT_EQ(dialog->CreateUI(&sink, nullptr, nullptr, nullptr), 1);
        dialog->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        g_ScanBusy = 0;
        g_ScanCancelled = 0;
        delete dialog;
    }

    CountingSink sink;
    CMainDlg* dialog = nullptr;
};

// What the driver thread found in the warning: the answer is given by the step list.
struct WarningRun {
    bool found = false, placed = false, faces = false, ticked = false, panelDisabled = false;
};

// Drives one run of the warning from another thread: optionally ticks the toggle, then sends the
// command (IDOK, IDCANCEL, or Esc as a key).
WarningRun DriveWarning(CMainDlg* main, bool tick, int finish, const char* state) {
    WarningRun run;
    HWND warning = nullptr;
    run.found = WaitUntil([&] { return (warning = FindDialogWith(GetCurrentProcessId(), 10108)) != nullptr; }, 10000);
    if (!run.found) return run;
    run.panelDisabled = !IsWindowEnabled(main->GetMultiScanDlg()->GetSafeHwnd());
    RECT w{};
    GetWindowRect(warning, &w);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const RECT expected = {sw / 2 - 205, sh / 2 - 110, sw / 2 + 205, sh / 2 + 110};
    const RECT ok = RectIn(warning, GetDlgItem(warning, IDOK)), cancel = RectIn(warning, GetDlgItem(warning, IDCANCEL));
    const RECT toggle = RectIn(warning, GetDlgItem(warning, 10108));
    const RECT okAt = {53, 179, 171, 228}, cancelAt = {245, 179, 363, 228}, toggleAt = {79, 120, 95, 136};
    run.placed = EqualRect(&w, &expected) && EqualRect(&ok, &okAt) && EqualRect(&cancel, &cancelAt) &&
                 EqualRect(&toggle, &toggleAt);
    MoveMouse(GetDesktopWindow(), 1, 1);
    Screenshot shot;
    run.faces = ScreenshotWhen(warning, shot, [&](const Screenshot& s) {
        return ShowsSignature(s, warning, 0, 0, 10178, kLanguage) && ShowsSignature(s, warning, 53, 179, 10124, kLanguage) &&
               ShowsSignature(s, warning, 245, 179, 10137, kLanguage) && ShowsSignature(s, warning, 79, 120, 10078, kLanguage);
    });
    if (state) shot.Save(ArtefactPath(std::string("window-") + state + "-" + (kLanguage == "zh-CN" ? "zh" : "en") + ".bmp"));
    run.ticked = true;
    if (tick) {
        Click(warning, 10108);
        run.ticked = ScreenshotWhen(warning, [&](const Screenshot& s) {
            return ShowsSignature(s, warning, 79, 120, 10079, kLanguage);
        });
    }
    if (finish == VK_ESCAPE) Key(warning, VK_ESCAPE);
    else Click(warning, finish);
    return run;
}

TEST_F(SmallDialogs, LargeImageWarningContinuesOrRefusesAndOnlyOkTurnsItOff) {
    const struct {
        bool tick;
        int finish;
        BOOL continues;
        int state;
        const char* screenshot;
    } cases[] = {
        {false, IDOK, TRUE, 1, "largeimagewarning"},
        {true, IDCANCEL, FALSE, 1, nullptr},  // a refused scan never turns the warning off
        {true, VK_ESCAPE, FALSE, 1, nullptr},
        {true, IDOK, TRUE, 0, nullptr},       // ticked and continued: never again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tick " << c.tick << ", finish " << c.finish);
        dialog->GetLargeImageWarnDlg().SetWarnState(1);
        WarningRun run;
        std::thread driver([&] { run = DriveWarning(dialog, c.tick, c.finish, c.screenshot); });
        const BOOL continues = dialog->ConfirmLargeImage();
        driver.join();
        ASSERT_TRUE(run.found);
        EXPECT_TRUE(run.placed) << "centred on the screen, 410 x 220, controls at their places";
        EXPECT_TRUE(run.faces) << "background, OK, Cancel and the unticked toggle";
        EXPECT_TRUE(run.ticked);
        EXPECT_TRUE(run.panelDisabled) << "the multi-scan panel waits meanwhile";
        EXPECT_EQ(continues, c.continues);
        EXPECT_EQ(dialog->GetLargeImageWarnDlg().GetWarnState(), c.state);
        EXPECT_TRUE(IsWindowEnabled(dialog->GetMultiScanDlg()->GetSafeHwnd()));
    }
}

TEST_F(SmallDialogs, TheWindowKeepsTheDisplayOnRefusesStandbyWhileScanningAndGivesBothBack) {
    SendMessageA(dialog->GetSafeHwnd(), WM_NULL, 0, 0);
    EXPECT_EQ(CurrentExecutionState(), ES_CONTINUOUS | ES_DISPLAY_REQUIRED) << "the display stays on";
    // Outside a scan stand-by is not refused.
    EXPECT_NE(SendMessageA(dialog->GetSafeHwnd(), WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), BROADCAST_QUERY_DENY);

    g_ScanBusy = 1;
    EXPECT_EQ(SendMessageA(dialog->GetSafeHwnd(), WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), BROADCAST_QUERY_DENY);
    EXPECT_EQ(CurrentExecutionState(), ES_CONTINUOUS | ES_SYSTEM_REQUIRED) << "the system stays up";
    HWND info = FindDialogWith(GetCurrentProcessId(), 10076);
    ASSERT_NE(info, nullptr);
    wchar_t text[256] = {};
    GetDlgItemTextW(info, 10076, text, 256);
    EXPECT_EQ(std::wstring(text), ModuleText(31));
    EXPECT_EQ(SendMessageA(dialog->GetSafeHwnd(), WM_QUERYENDSESSION, 0, 0), 0);
    GetDlgItemTextW(info, 10076, text, 256);
    EXPECT_EQ(std::wstring(text), ModuleText(32));
    // A close in the middle of the scan cancels it; this process goes on.
    SendMessageA(dialog->GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(g_ScanCancelled, 1);
    EXPECT_TRUE(IsWindow(dialog->GetSafeHwnd()));
    EXPECT_EQ(sink.closeRequests, 0);

    // The window goes in the middle of the scan: both requests are given back with it.
    HWND main = dialog->GetSafeHwnd();
    delete dialog;
    dialog = nullptr;
    EXPECT_FALSE(IsWindow(main));
    EXPECT_FALSE(IsWindow(info));
    EXPECT_EQ(CurrentExecutionState(), ES_CONTINUOUS) << "no display or system request is left";
}

}  // namespace
