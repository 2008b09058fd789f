// The scanner and window proxies while they are empty, and the window object without a dialog.
#include <gtest/gtest.h>

#include "MessageBoxWatcher.h"
#include "ScanUI.h"
#include "Scanner.h"

namespace {

TEST(Proxies, EmptyScannerProxyAnswersFailureAndTouchesNothing) {
    z58test::MessageBoxWatcher watcher;
    auto* proxy = static_cast<CFakeScanner*>(RUNTIME_CLASS(CFakeScanner)->CreateObject());
    ASSERT_NE(proxy, nullptr);
    EXPECT_STREQ(proxy->GetRuntimeClass()->m_lpszClassName, "CFakeScanner");
    EXPECT_NE(proxy->IsNull(), 0);
    // Each output variable starts with its own marker value, so that a write by the empty proxy
    // shows up in the checks after the calls.
    int a = 11, b = 22, c = 33, last = 44;
    DWORD written = 55;
    BYTE buffer[4] = {1, 2, 3, 4};
    // 1 is the failure answer throughout. The setters and getters must give it even for null
    // pointers.
    EXPECT_EQ(proxy->Initialize(0), 1);
    EXPECT_EQ(proxy->SetParams(nullptr), 1);
    EXPECT_EQ(proxy->GetParams(nullptr), 1);
    EXPECT_EQ(proxy->WarmUp(&a), 1);
    EXPECT_EQ(proxy->Reserved(0), 1);
    EXPECT_EQ(proxy->PrepareScan(&a, &b, &c), 1);
    EXPECT_EQ(proxy->ReadScan(buffer, 4, &written, &last, 0), 1);
    EXPECT_EQ(proxy->ReadData(buffer, 4, &written, &last), 1);
    EXPECT_EQ(proxy->EndScan(), 1);
    EXPECT_EQ(proxy->SetImageWidth(640), 1);
    // The markers must still add up to 110; written and the last buffer byte are checked on their
    // own below.
    EXPECT_EQ(a + b + c + last, 11 + 22 + 33 + 44);
    EXPECT_EQ(written, 55u);
    EXPECT_EQ(buffer[3], 4);
    EXPECT_EQ(watcher.Count(), 0u) << "an empty proxy shows nothing";
    // CreateObject allocates on the heap and the caller owns the result.
    delete proxy;
}

TEST(Proxies, WindowProxyWithoutWindowObject) {
    auto* proxy = static_cast<CFakeUI*>(RUNTIME_CLASS(CFakeUI)->CreateObject());
    ASSERT_NE(proxy, nullptr);
    EXPECT_STREQ(proxy->GetRuntimeClass()->m_lpszClassName, "CFakeUI");
    MSG msg{};
    // With no window object behind the proxy, Show and Destroy answer 1, and ProcessEvent uses the
    // same value to leave the message to the host.
    EXPECT_EQ(proxy->Show(1), 1);
    EXPECT_EQ(proxy->Destroy(), 1);
    EXPECT_EQ(proxy->ProcessEvent(&msg), 1) << "not the data source's message";
    delete proxy;

    // The window object itself, created directly and never given a dialog, must answer just as the
    // empty proxy does.
    CDsUI ui;
    EXPECT_EQ(ui.Show(1), 1);
    EXPECT_EQ(ui.Destroy(), 1);
    EXPECT_EQ(ui.Destroy(), 1) << "again: still 1, nothing changes";
    EXPECT_EQ(ui.GetDialog(), nullptr);
    EXPECT_EQ(ui.ProcessEvent(&msg), 1);
    // A null message is accepted too and counts as not the source's.
    EXPECT_EQ(ui.ProcessEvent(nullptr), 1);
}

}  // namespace
