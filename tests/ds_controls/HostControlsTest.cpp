// The data source's skinned toolbar buttons through a host: the host's window enables the source
// with its window through the Source Manager and runs its loop through MSG_PROCESSEVENT. Enter on
// the focused Quit button asks the host to close the source, Space does nothing; the buttons and
// their tooltips come back with every new window (enable, disable, enable). Also the framework
// prompts of both builds' string tables.
#include <gtest/gtest.h>

#include <windows.h>
#include <afxtextids.h>
#include <commctrl.h>

#include <string>

#include "DsHost.h"
#include "MessageBoxWatcher.h"
#include "WindowProbe.h"

using namespace dstest;

namespace {

const int kQuit = 10001;
const UINT kQuitTooltip = 44;
const UINT kQuitNormalBitmap = 10011;

std::wstring ModuleString(HMODULE module, UINT id) {
    wchar_t text[256] = {};
    LoadStringW(module, id, text, 256);
    return text;
}

// What the Quit button shows at a point: its normal bitmap's pixel, or the face colour while the
// module has no such bitmap.
COLORREF ExpectedQuitPixel(HMODULE module, int x, int y) {
    HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(kQuitNormalBitmap));
    if (!bitmap) return GetSysColor(COLOR_BTNFACE);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    COLORREF c = GetPixel(memory, x, y);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    return c;
}

class HostControls : public ::testing::Test {
protected:
    z58test::MessageBoxWatcher watcher;
    DsFolder folder;
    HostWindow window;
};

// One enabled window: its Quit button is skinned, has its tooltip, ignores Space and turns Enter
// into the close request.
void CheckQuitButton(SourceManagerHost& host, const DsFolder& folder, int closeRequestsBefore) {
    HWND main = FindMainDialog();
    ASSERT_NE(main, nullptr);
    HWND quit = GetDlgItem(main, kQuit);
    ASSERT_NE(quit, nullptr);
    HMODULE module = GetModuleHandleA(folder.DsPath().c_str());
    ASSERT_NE(module, nullptr);

    SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const COLORREF expected = ExpectedQuitPixel(module, 10, 10);
    EXPECT_TRUE(z58test::ScreenShows([&] { return z58test::ScreenPixel(quit, 10, 10) == expected; },
                                     [&] { host.Drain(); }));

    bool found = false;
    for (const z58test::TooltipTool& t : z58test::TooltipTools(main)) {
        if (t.covers != quit) continue;
        found = true;
        EXPECT_EQ(t.text, ModuleString(module, kQuitTooltip));
    }
    EXPECT_TRUE(found) << "the Quit button's tooltip covers it";

    SetFocus(quit);
    PostMessageA(quit, WM_KEYDOWN, VK_SPACE, 1);
    PostMessageA(quit, WM_KEYUP, VK_SPACE, 0xC0000001);
    EXPECT_TRUE(host.Drain().empty()) << "Space neither clicks nor closes";
    EXPECT_EQ(CountLines(folder.DsmLog(), {"notify CLOSEDSREQ"}), closeRequestsBefore);

    PostMessageA(quit, WM_KEYDOWN, VK_RETURN, 1);
    std::vector<TW_UINT16> notes = host.Drain();
    ASSERT_EQ(notes.size(), 1u) << "Enter on the focused Quit button";
    EXPECT_EQ(notes[0], MSG_CLOSEDSREQ);
    EXPECT_EQ(CountLines(folder.DsmLog(), {"notify CLOSEDSREQ"}), closeRequestsBefore + 1);
}

}  // namespace

TEST_F(HostControls, QuitButtonWorksInEveryNewWindow) {
    SourceManagerHost host(window.Handle());
    ASSERT_TRUE(host.Ready());
    ASSERT_EQ(host.OpenSource(), TWRC_SUCCESS);
    ASSERT_EQ(host.Enable(1), TWRC_SUCCESS);
    HWND first = FindMainDialog();
    CheckQuitButton(host, folder, 0);
    if (HasFatalFailure()) return;

    ASSERT_EQ(host.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);
    EXPECT_FALSE(IsWindow(first));
    ASSERT_EQ(host.Enable(1), TWRC_SUCCESS);
    EXPECT_NE(FindMainDialog(), first);
    CheckQuitButton(host, folder, 1);

    EXPECT_EQ(host.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);
    EXPECT_EQ(host.Dsm(DAT_IDENTITY, MSG_CLOSEDS, &host.source), TWRC_SUCCESS);
    EXPECT_EQ(watcher.Count(), 0u);
}

TEST(FrameworkPrompts, BothBuildsHoldThemInTheirLanguage) {
    struct Prompt {
        UINT id;
        const wchar_t* english;
    };
    const Prompt prompts[] = {{AFX_IDP_PARSE_INT, L"Please enter an integer."},
                              {AFX_IDP_PARSE_REAL, L"Please enter a number."},
                              {AFX_IDP_PARSE_UINT, L"Please enter a positive integer."}};
    HMODULE en = LoadLibraryExA((ProgramFolder() + "en\\KOVALTE Z58.ds").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HMODULE zh = LoadLibraryExA((ProgramFolder() + "zh-CN\\KOVALTE Z58.ds").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(en, nullptr);
    ASSERT_NE(zh, nullptr);
    for (const Prompt& p : prompts) {
        EXPECT_EQ(ModuleString(en, p.id), p.english);
        const std::wstring chinese = ModuleString(zh, p.id);
        EXPECT_FALSE(chinese.empty()) << p.id;
        EXPECT_NE(chinese, p.english) << p.id;
    }
    FreeLibrary(en);
    FreeLibrary(zh);
}
