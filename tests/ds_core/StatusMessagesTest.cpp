// The scanner-status messages and the message-box functions, linked from the core: every box
// carries the application's title (here this program's name), never the caption it is given.
#include <gtest/gtest.h>

#include <string>

#include "CoreGlobals.h"
#include "MessageBoxWatcher.h"
#include "StatusMessageTable.h"
#include "StatusMessages.h"

namespace {

// Takes the text after the last backslash and before the last dot, so C:\t\core.exe gives core. A
// path without a backslash stays whole, because npos + 1 wraps to 0.
std::string ProgramTitle() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name(path);
    name = name.substr(name.find_last_of('\\') + 1);
    return name.substr(0, name.find_last_of('.'));
}

// One watcher serves the whole loop, so its count runs on from case to case, and expected grows
// just for the cases that list a text.
TEST(StatusMessages, EveryCodeSetsTheFlagAndListedCodesShowTheirText) {
    z58test::MessageBoxWatcher watcher;
    // The table keeps pointers into this string, so it must outlive cases and stay unmodified.
    const std::string replug = "Please plug the USB cable and power cable again!";
    const struct {
        int code;
        const char* text;  // nullptr: nothing shown
    } cases[] = {
        {11, "Please unlock the protection lock!"}, {1, replug.c_str()},    {13, replug.c_str()},
        {23, replug.c_str()},  {25, replug.c_str()}, {0xE0, replug.c_str()}, {0xF1, replug.c_str()},
        {26, nullptr},         {33, nullptr},        {0x1A, nullptr},        {0xDF, nullptr},
        {0xF2, nullptr},       {0xFF, nullptr},
    };
    size_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Cleared before each call, so the 1 checked below must come from this call and not from
        // an earlier case.
        g_StatusShown = 0;
        ShowScannerStatus(static_cast<BYTE>(c.code));
        EXPECT_EQ(g_StatusShown, 1) << "set whether or not a text is shown";
        if (!c.text) {
            EXPECT_EQ(watcher.Count(), expected) << "codes outside the list show nothing";
            continue;
        }
        ++expected;
        // A fatal check, since back() on an empty list would be undefined.
        ASSERT_EQ(watcher.Count(), expected);
        const z58test::SeenBox box = watcher.Seen().back();
        EXPECT_EQ(box.caption, ProgramTitle());
        EXPECT_EQ(box.text, c.text);
    }
}

TEST(StatusMessages, BoxesCarryTheApplicationTitleNotTheGivenCaption) {
    z58test::MessageBoxWatcher watcher;
    EXPECT_EQ(ShowMessageBox("first", "Some Caption", MB_OK), IDOK);
    EXPECT_EQ(ShowMessage(nullptr, "second", "Other Caption", MB_OKCANCEL), IDOK);
    // Both calls above expect IDOK, even the one with a Cancel button; from here on the watcher
    // answers IDCANCEL, which ShowMessage must hand back.
    watcher.SetAnswer(IDCANCEL);
    EXPECT_EQ(ShowMessage(nullptr, "third", nullptr, MB_OKCANCEL), IDCANCEL) << "the button pressed";
    auto seen = watcher.Seen();
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& box : seen) EXPECT_EQ(box.caption, ProgramTitle());
    EXPECT_EQ(seen[0].text, "first");
    EXPECT_EQ(seen[2].text, "third");
}

}  // namespace
