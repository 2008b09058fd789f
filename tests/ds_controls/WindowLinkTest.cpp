// The window link's event processing reaches the module's second top-level windows, and the data
// exchange's prompts come from the module's string table (this program holds the Chinese one).
#include <string>

#include "ControlsFixture.h"
#include "MainDlg.h"
#include "MessageBoxWatcher.h"
#include "ScanUI.h"

using namespace ctest;

namespace {
// The entry of the Chinese module's string table.
std::wstring ChineseModuleString(UINT id) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string ds(path);
    ds = ds.substr(0, ds.find_last_of('\\') + 1) + "zh-CN\\KOVALTE Z58.ds";
    HMODULE module = LoadLibraryExA(ds.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    wchar_t text[256] = {};
    if (module) {
        LoadStringW(module, id, text, 256);
        FreeLibrary(module);
    }
    return text;
}
}  // namespace

TEST_F(ControlsTest, EventsReachASecondTopLevelWindowOfTheModule) {
    HWND host = CreateWindowA("STATIC", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CDsUI ui;
    ASSERT_EQ(ui.Create(nullptr, host), 0);
    ASSERT_NE(ui.GetDialog()->GetSafeHwnd(), nullptr);

    HWND push = Item(IDC_T_PUSH);
    ::SetFocus(push);
    MSG enter = {push, WM_KEYDOWN, VK_RETURN, 1, GetTickCount(), {0, 0}};
    EXPECT_EQ(ui.ProcessEvent(&enter), 0) << "the data source's event";
    ASSERT_EQ(dlg.commands.size(), 1u);
    EXPECT_EQ(dlg.commands[0].first, UINT(IDC_T_PUSH));
    // The other dialog's own dialog processing: Tab moves its focus.
    MSG tab = {Item(IDC_T_NUMBER), WM_KEYDOWN, VK_TAB, 1, GetTickCount(), {0, 0}};
    ::SetFocus(Item(IDC_T_NUMBER));
    EXPECT_EQ(ui.ProcessEvent(&tab), 0);
    EXPECT_NE(::GetFocus(), Item(IDC_T_NUMBER));

    MSG foreign = {host, WM_KEYDOWN, VK_RETURN, 1, GetTickCount(), {0, 0}};
    EXPECT_EQ(ui.ProcessEvent(&foreign), 1) << "not the data source's window";
    ui.Destroy();
    DestroyWindow(host);
}

TEST_F(ControlsTest, DataExchangePromptsInTheModulesLanguage) {
    const std::wstring prompt = ChineseModuleString(AFX_IDP_PARSE_INT);
    ASSERT_FALSE(prompt.empty());
    EXPECT_NE(prompt, L"Please enter an integer.");

    z58test::MessageBoxWatcher watcher;
    dlg.exchangeInteger = true;
    SetDlgItemTextA(dlg.m_hWnd, IDC_T_INTEGER, "12x");
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    ASSERT_TRUE(watcher.WaitFor(1));
    EXPECT_EQ(watcher.Seen()[0].wideText, prompt);
    EXPECT_EQ(dlg.integer, 5) << "the value stays";
}
