// A host loads a framework DLL: the application object's init and exit, the module's own
// resources and name, and a modeless dialog driven only through the host's loop and the
// pre-translate call.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include "FwTestIds.h"
#include "MessageBoxWatcher.h"

namespace {

// Casts an export to the signature named by the caller. Nothing checks that signature, so it has
// to match the DLL's definition.
template <typename T>
T Fn(HMODULE m, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

TEST(FwDllHost, InitInstanceFalseFailsTheLoad) {
    // The DLL's InitInstance looks at this variable during LoadLibrary. It is removed right after,
    // since the next test loads the same DLL and needs that load to succeed.
    SetEnvironmentVariableA("Z58_FW_FAIL_INIT", "1");
    HMODULE m = LoadLibraryA("fw_testdll.dll");
    SetEnvironmentVariableA("Z58_FW_FAIL_INIT", nullptr);
    EXPECT_EQ(m, nullptr);
    if (m) FreeLibrary(m);
}

TEST(FwDllHost, ModelessDialogRunsInTheHostLoop) {
    z58test::MessageBoxWatcher watcher;
    HMODULE m = LoadLibraryA("fw_testdll.dll");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Fn<int (*)()>(m, "FwDllInitCount")(), 1);  // the framework's DllMain ran InitInstance
    EXPECT_STREQ(Fn<const char* (*)()>(m, "FwDllAppName")(), "fw_testdll");
    EXPECT_EQ(Fn<HINSTANCE (*)()>(m, "FwDllResourceHandle")(), (HINSTANCE)m);
    char text[64] = {};
    EXPECT_EQ(Fn<int (*)(UINT, char*, int)>(m, "FwDllLoadString")(IDS_FW_DLL_ONLY, text, sizeof text), 1);
    EXPECT_STREQ(text, "Only in the DLL");

    auto processEvent = Fn<BOOL (*)(MSG*)>(m, "FwDllProcessEvent");
    auto state = Fn<void (*)(int*, int*)>(m, "FwDllState");
    HWND dlg = Fn<HWND (*)()>(m, "FwDllShowDialog")();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Fn<HWND (*)()>(m, "FwDllMainWindow")(), dlg);

    int commands = 0, cancels = 0;
    // Pumps messages until done() holds or three seconds have passed. The counters are refreshed
    // after each message, and done() sees them through its captured references.
    auto loopUntil = [&](auto done) {
        DWORD start = GetTickCount();
        MSG msg;
        while (!done() && GetTickCount() - start < 3000) {
            if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                Sleep(1);
                continue;
            }
            // TRUE means the DLL has consumed the message; dispatching it as well would handle the
            // key twice.
            if (!processEvent(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            state(&commands, &cancels);
        }
        return done();
    };
    HWND button = GetDlgItem(dlg, IDC_FW_DLL_BUTTON);
    SetFocus(button);
    // The button's own pre-translate turns Enter into a command for the dialog, so this counts
    // only if the host passes messages to the DLL first.
    PostMessageA(button, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(loopUntil([&] { return commands == 1; }));
    // Escape goes to the edit control but must end in the dialog's OnCancel, which destroys the
    // window.
    PostMessageA(GetDlgItem(dlg, IDC_FW_DLL_EDIT), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(loopUntil([&] { return cancels == 1; }));
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_EQ(Fn<HWND (*)()>(m, "FwDllMainWindow")(), nullptr);
    MSG msg;
    // Closing the DLL's main window must not put a quit message in the host's queue, as that would
    // end the host's own loop.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));

    // A dialog still open at unload keeps working on the system's default procedures.
    HWND left = Fn<HWND (*)()>(m, "FwDllShowDialog")();
    ASSERT_NE(left, nullptr);
    int exited = 0;
    // The flag is handed over before FreeLibrary because ExitInstance writes it during the unload.
    Fn<void (*)(int*)>(m, "FwDllSetExitFlag")(&exited);
    FreeLibrary(m);
    EXPECT_EQ(exited, 1);
    // The DLL's code is gone by now, so the command, the repaint and the destruction must all work
    // without calling into it.
    SendMessageA(left, WM_COMMAND, MAKEWPARAM(IDC_FW_DLL_BUTTON, BN_CLICKED), 0);
    RedrawWindow(left, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(DestroyWindow(left));
    EXPECT_EQ(watcher.Count(), 0u);
}

}  // namespace
