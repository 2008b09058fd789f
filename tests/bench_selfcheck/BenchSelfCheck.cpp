/*
 * Checks the bench the other tests rely on: a 32-bit process on a 32-bit system, and message boxes
 * answered without a user.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "MessageBoxWatcher.h"

TEST(Bench, RunsUnderWine32) {
    EXPECT_EQ(sizeof(void*), 4u);
    SYSTEM_INFO si;
    // GetSystemInfo would report x86 to a 32-bit process on 64-bit Windows too.
    GetNativeSystemInfo(&si);
    EXPECT_EQ(si.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
}

TEST(Bench, WatcherAnswersModalBoxes) {
    z58test::MessageBoxWatcher watcher(IDCANCEL);
    int r = MessageBoxA(nullptr, "first text", "KOVALTE Z58", MB_OKCANCEL);
    EXPECT_EQ(r, IDCANCEL);
    watcher.SetAnswer(IDOK);
    r = MessageBoxA(nullptr, "second text", "KOVALTE", MB_OK);
    EXPECT_EQ(r, IDOK);
    auto seen = watcher.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "KOVALTE Z58");
    EXPECT_EQ(seen[0].text, "first text");
    EXPECT_EQ(seen[1].text, "second text");
}
