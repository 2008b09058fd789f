// Scanning from the window through the real host: what the host receives of the frames drawn on
// the preview, the refused scans and the repeat guard.
#include "ScanWindowFixture.h"

#include "Screenshot.h"
#include "WindowDriver.h"

using namespace z58win;
using namespace scanwin;

TEST_F(ScanWindow, TheFrameDrawnResizedAndMovedIsTheAreaTheHostReceives) {
    HostSession host(folder, {"--xfer", "native", "--frames", "4"});
    HWND main = host.WaitForMainDialog();
    ASSERT_NE(main, nullptr) << "no window: " << host.Errors();
    z58test::MessageBoxWatcher boxes(IDOK, 20, host.ProcessId());
    HWND view = AdvancedPreview(host, main);

    // The whole preview (267 x 365) is the selection. Each case drags the mouse, chooses the mode
    // and resolution and scans; the host's next frame is the frame the drags leave.
    const struct {
        const char* what;
        std::vector<std::pair<POINT, POINT>> drags;
        ViewFrame frame;
        int mode, resolution, dpi, bits;
    } cases[] = {
        // Its bottom-right corner dragged by (-145, -183), its top-left one by (5, 5) (the rulers
        // lie over the view's first pixels).
        {"resized", {{{265, 363}, {120, 180}}, {{3, 3}, {8, 8}}}, {5, 5, 122, 182}, kColour, kDpi100, 100, 24},
        // A press outside the selection draws a new one, from the press point up and left.
        {"drawn", {{{200, 300}, {20, 40}}}, {20, 40, 200, 300}, kColour, kDpi150, 150, 24},
        // A press inside moves it.
        {"moved", {{{110, 170}, {98, 138}}}, {8, 8, 188, 268}, kGrey, kDpi100, 100, 8},
        {"moved, black and white", {}, {8, 8, 188, 268}, kBw, kDpi150, 150, 1},
    };
    size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& d : c.drags) DragMouse(view, d.first, d.second);
        Choose(main, c.mode, c.resolution);
        ScanAndCheck(host, main, ++n, boxes, c.frame, c.dpi, c.bits);
    }
    EXPECT_NE(host.WaitForExit(), STILL_ACTIVE);
    EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? boxes.Seen()[0].text : "");
}

TEST_F(ScanWindow, RefusedScansAndTheRepeatGuard) {
    HostSession host(folder, {"--xfer", "file", "--frames", "3"});
    HWND main = host.WaitForMainDialog();
    ASSERT_NE(main, nullptr) << "no window: " << host.Errors();
    z58test::MessageBoxWatcher boxes(IDOK, 20, host.ProcessId());
    HWND view = AdvancedPreview(host, main);

    // A frame 3 view pixels wide: 0.095 in, 4 pixels at 50 dpi, is refused.
    DragMouse(view, {265, 363}, {120, 180});
    DragMouse(view, {200, 300}, {203, 340});
    Choose(main, kColour, 0);
    ClickScan(main);
    ASSERT_TRUE(boxes.WaitFor(1, 10000));
    EXPECT_EQ(boxes.Seen()[0].wideText, L"Scan width is too small, please select at least 24 pixels.");
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main) != 0; }, 5000));

    // Two clicks in quick succession start one scan; the next click a second later another.
    DragMouse(view, {250, 350}, {20, 40});
    Choose(main, kColour, kDpi100);
    WaitUntil([&] { return GetTickCount() - lastScanClick > 1100; }, 2000);
    Click(main, kScanButton);
    Click(main, kScanButton);
    lastScanClick = GetTickCount();
    const std::vector<HostFrame> frames = WaitForFrames(host, main, 1, boxes);
    ASSERT_EQ(frames.size(), 1u);
    ScanAndCheck(host, main, 2, boxes, {20, 40, 250, 350}, 100, 24);
    EXPECT_EQ(boxes.Count(), 1u);
    Click(main, 10001);
    EXPECT_NE(host.WaitForExit(), STILL_ACTIVE);
}
