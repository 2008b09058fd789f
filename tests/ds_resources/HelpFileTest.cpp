// The help file of each build, installed in the product folder where the window opens it, shown
// through HTML Help at its default topic: the help window with its title and contents tree.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ProductFolder.h"

namespace {

constexpr UINT kDisplayTopic = 0x0000;  // HH_DISPLAY_TOPIC
constexpr UINT kCloseAll = 0x0012;      // HH_CLOSE_ALL
using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);

struct HelpCase {
    const char* language;
    UINT codePage;  // the ANSI code page of a system of that language, in which HTML Help reads the title
    const wchar_t* title;
    const wchar_t* first_topic;
};

std::wstring WindowText(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

std::wstring ItemText(HWND tree, HTREEITEM item) {
    wchar_t text[256] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 256;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

BOOL CALLBACK FindTree(HWND child, LPARAM param) {
    wchar_t cls[64] = {};
    GetClassNameW(child, cls, 64);
    if (std::wstring(cls) == L"SysTreeView32") {
        *reinterpret_cast<HWND*>(param) = child;
        return FALSE;
    }
    return TRUE;
}

class HelpFile : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpFile, OpensAtItsDefaultTopicWithItsContents) {
    const HelpCase& c = GetParam();
    // Each language runs on a system of its own language: ds_help_zh runs this program in a
    // Chinese locale (code page 936).
    if (GetACP() != c.codePage) GTEST_SKIP() << "runs where the ANSI code page is " << c.codePage;
    z58test::ProductFolderFile chm(z58test::ProgramFolder() + c.language + "\\Z58.chm", "Z58.chm");
    ASSERT_TRUE(chm.Installed());

    // Where the window opens it: the Windows folder + "\Twain_32\Q36M\Z58.chm".
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string path = std::string(windows) + "\\Twain_32\\Q36M\\Z58.chm";
    HMODULE hhctrl = LoadLibraryA("hhctrl.ocx");
    ASSERT_NE(hhctrl, nullptr);
    auto html_help = reinterpret_cast<HtmlHelpFn>(GetProcAddress(hhctrl, "HtmlHelpA"));
    ASSERT_NE(html_help, nullptr);

    HWND help = html_help(nullptr, path.c_str(), kDisplayTopic, 0);
    ASSERT_NE(help, nullptr);
    wchar_t cls[64] = {};
    GetClassNameW(help, cls, 64);
    EXPECT_EQ(std::wstring(cls), L"HH Parent");
    EXPECT_EQ(WindowText(help), c.title);

    // The contents tree fills while the window's messages run; wait for it, at most 10 s.
    HWND tree = nullptr;
    int count = 0;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        EnumChildWindows(help, FindTree, reinterpret_cast<LPARAM>(&tree));
        if (tree && (count = static_cast<int>(SendMessageW(tree, TVM_GETCOUNT, 0, 0))) > 0) break;
        Sleep(20);
    }
    ASSERT_NE(tree, nullptr) << "no contents tree";
    EXPECT_EQ(count, 7) << "one entry per topic";
    HTREEITEM first = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    EXPECT_EQ(ItemText(tree, first), c.first_topic);

    html_help(nullptr, nullptr, kCloseAll, 0);
    MSG msg;
    for (DWORD start = GetTickCount(); IsWindow(help) && GetTickCount() - start < 5000; Sleep(10))
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_FALSE(IsWindow(help));
}

INSTANTIATE_TEST_SUITE_P(Builds, HelpFile,
                         ::testing::Values(HelpCase{"en", 1252, L"KOVALTE Z58 Help", L"The KOVALTE Z58 window"},
                                           HelpCase{"zh-CN", 936, L"\u5c91\u6714 Z58 \u5e2e\u52a9",
                                                    L"\u5c91\u6714 Z58 \u626b\u63cf\u7a97\u53e3"}),
                         [](const auto& info) { return std::string(info.param.language) == "en" ? "English" : "Chinese"; });

}  // namespace
