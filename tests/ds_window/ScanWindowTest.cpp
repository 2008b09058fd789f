// Scanning from the window through the real host: what the host receives of the frames drawn on
// the preview, the refused scans and the repeat guard, several job frames in one session, the
// scanner missing from the still-image list, and the progress window during a scan.
#include "ScanWindowFixture.h"

#include <fstream>

#include "Screenshot.h"
#include "WindowDriver.h"
#include "WindowSession.h"

using namespace z58win;
using namespace scanwin;

namespace {
// The lines of a text file that contain the text.
size_t CountLines(const std::string& path, const std::string& text) {
    std::ifstream in(path);
    std::string line;
    size_t n = 0;
    while (std::getline(in, line)) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}
}  // namespace

TEST_F(ScanWindow, TheFrameDrawnResizedAndMovedIsTheAreaTheHostReceives) {
    ASSERT_NO_FATAL_FAILURE(Start({"--xfer", "native", "--frames", "4"}));
    HWND view = AdvancedPreview();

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
        Choose(c.mode, c.resolution);
        ScanAndCheck(++n, c.frame, c.dpi, c.bits);
    }
    EXPECT_NE(host->WaitForExit(), STILL_ACTIVE);
    EXPECT_EQ(boxes->Count(), 0u) << (boxes->Count() ? boxes->Seen()[0].text : "");
}

TEST_F(ScanWindow, RefusedScansAndTheRepeatGuard) {
    ASSERT_NO_FATAL_FAILURE(Start({"--xfer", "file", "--frames", "3"}));
    HWND view = AdvancedPreview();

    // A frame 3 view pixels wide: 0.095 in, 4 pixels at 50 dpi, is refused.
    DragMouse(view, {265, 363}, {120, 180});
    DragMouse(view, {200, 300}, {203, 340});
    Choose(kColour, 0);
    ClickScan();
    ASSERT_TRUE(boxes->WaitFor(1, 10000));
    // The host's repeat guard counts from its handling of the click, before the message.
    scanButton.Restart();
    EXPECT_EQ(boxes->Seen()[0].wideText, L"Scan width is too small, please select at least 24 pixels.");
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main) != 0; }, 5000));

    // Two clicks in quick succession start one scan; the next click a second later another.
    DragMouse(view, {250, 350}, {20, 40});
    Choose(kColour, kDpi100);
    scanButton.PressTwice(main);
    const std::vector<HostFrame> frames = WaitForFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    ScanAndCheck(2, {20, 40, 250, 350}, 100, 24);
    EXPECT_EQ(boxes->Count(), 1u);
    Click(main, 10001);
    EXPECT_NE(host->WaitForExit(), STILL_ACTIVE);
}

TEST_F(ScanWindow, TwoAndThreeJobFramesGiveThatManyImagesEachWithItsOwnSettings) {
    ASSERT_NO_FATAL_FAILURE(Start({"--xfer", "native", "--frames", "5"}));
    HWND view = AdvancedPreview();

    // The selection, in colour at 100 dpi, becomes the first job of the batch; the multi-scan
    // panel sits left of the dialog, off the view.
    DragMouse(view, {265, 363}, {120, 180});
    DragMouse(view, {3, 3}, {8, 8});
    const ViewFrame first = {5, 5, 122, 182}, second = {150, 200, 250, 330}, third = {150, 40, 250, 150};
    Choose(kColour, kDpi100);
    HWND panel = StartBatch();
    ASSERT_NE(panel, nullptr);
    RECT panelRect{}, viewRect{};
    GetWindowRect(panel, &panelRect);
    GetWindowRect(view, &viewRect);
    RECT overlap{};
    EXPECT_FALSE(IntersectRect(&overlap, &panelRect, &viewRect)) << "the panel covers the view";
    ASSERT_TRUE(Activate(main));

    // A frame drawn takes the pages' settings; the settings chosen then are the current job's.
    DragMouse(view, {second.x0, second.y0}, {second.x1, second.y1});
    Choose(kGrey, kDpi150);
    ProgressWatcher twoJobs(host->ProcessId(), main);
    std::vector<HostFrame> frames = ScanUntil(2);
    ASSERT_EQ(frames.size(), 2u) << host->Output();
    CheckImage(frames[0], first, 100, 24);
    CheckImage(frames[1], second, 150, 8);

    DragMouse(view, {third.x0, third.y0}, {third.x1, third.y1});
    Choose(kBw, kDpi100);
    frames = ScanUntil(5);
    const std::vector<ProgressSight> sights = twoJobs.Stop();
    ASSERT_EQ(frames.size(), 5u) << host->Output();
    CheckImage(frames[2], first, 100, 24);
    CheckImage(frames[3], second, 150, 8);
    CheckImage(frames[4], third, 100, 1);
    EXPECT_EQ(frames[4].number, 3) << "the three frames of one transfer";

    // Each job's progress window counted it.
    std::vector<std::wstring> counters;
    for (const ProgressSight& p : sights)
        if (!p.jobCounter.empty() && (counters.empty() || counters.back() != p.jobCounter))
            counters.push_back(p.jobCounter);
    const std::vector<std::wstring> want = {L"Scan Job:1/2", L"Scan Job:2/2", L"Scan Job:1/3", L"Scan Job:2/3",
                                            L"Scan Job:3/3"};
    EXPECT_EQ(counters, want);
    EXPECT_EQ(boxes->Count(), 0u) << (boxes->Count() ? boxes->Seen()[0].text : "");
    EXPECT_NE(host->WaitForExit(), STILL_ACTIVE);
}

TEST_F(ScanWindow, WithoutTheScannerInTheStillImageListTheScanIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Start({"--xfer", "native"}, {{"Z58_STI_MODE", "empty"}}));
    Advanced();
    ClickScan();
    ASSERT_TRUE(boxes->WaitFor(1, 10000));
    EXPECT_EQ(boxes->Seen()[0].wideText, L"Please make sure that the scanner is connected correctly.");
    EXPECT_NE(host->WaitForExit(), STILL_ACTIVE) << "the host closes the source on its request";
    EXPECT_EQ(folder.CountLogLines({"notify CLOSEDSREQ"}), 1);
    EXPECT_EQ(folder.CountLogLines({"notify XFERREADY"}), 0) << "no transfer";
    EXPECT_TRUE(HostFrames(host->Output()).empty()) << host->Output();
    EXPECT_EQ(boxes->Count(), 1u);
}

TEST_F(ScanWindow, TheProgressWindowAndCancel) {
    const std::string trace = folder.File("sim-trace.txt");
    ASSERT_NO_FATAL_FAILURE(Start({"--xfer", "memory", "--frames", "1"}, {{"Z58_SIMULATOR_TRACE", trace}}));
    Advanced();

    // Without a preview the whole page is scanned: colour at 300 dpi, long enough to cancel.
    Choose(kColour, 4);
    ProgressWatcher watcher(host->ProcessId(), main);
    ClickScan();
    HWND progress = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        progress = FindDialogWith(host->ProcessId(), 10003, main);
        return progress && IsWindowVisible(GetDlgItem(progress, 10001)) && IsWindowEnabled(GetDlgItem(progress, 10003));
    }, 60000)) << host->Output();
    // The watcher has seen the scanning face before it goes.
    EXPECT_TRUE(WaitUntil([&] {
        for (const ProgressSight& p : watcher.Seen())
            if (p.bar && p.cancel) return true;
        return false;
    }, 10000));
    const size_t homesBefore = CountLines(trace, "auto home");
    Click(progress, 10003);
    EXPECT_TRUE(WaitUntil([&] { return host->Output().find("cancelled by the source") != std::string::npos; }, 20000))
        << host->Output();
    // A cancelled scan ends in a close request, on which the host closes the source.
    EXPECT_NE(host->WaitForExit(), STILL_ACTIVE);
    const std::vector<ProgressSight> sights = watcher.Stop();
    EXPECT_EQ(folder.CountLogLines({"notify CLOSEDSREQ"}), 1);
    EXPECT_GT(CountLines(trace, "auto home"), homesBefore) << "the carriage returns after the cancel";

    // The window at the screen's centre, 400 x 175: first the warm-up face (its text, no bar, no
    // Cancel), then the scanning face with the bar, the Cancel button and the job counter.
    ASSERT_FALSE(sights.empty());
    const int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
    const ProgressSight* warm = nullptr;
    const ProgressSight* scanning = nullptr;
    for (const ProgressSight& p : sights) {
        EXPECT_EQ(p.rect.left, sx / 2 - 200);
        EXPECT_EQ(p.rect.top, sy / 2 - 87);
        EXPECT_EQ(p.rect.right - p.rect.left, 400);
        EXPECT_EQ(p.rect.bottom - p.rect.top, 175);
        if (p.warmUp && !warm) warm = &p;
        if (p.bar && p.cancel && !scanning) scanning = &p;
    }
    ASSERT_NE(warm, nullptr) << "no warm-up face";
    EXPECT_EQ(warm->warmUpText, L"Warm up. Please wait......");
    EXPECT_FALSE(warm->bar);
    EXPECT_FALSE(warm->cancel);
    ASSERT_NE(scanning, nullptr) << "no scanning face";
    EXPECT_FALSE(scanning->warmUp);
    EXPECT_EQ(scanning->jobCounter, L"Scan Job: 1/1");

    EXPECT_EQ(boxes->Count(), 0u) << (boxes->Count() ? boxes->Seen()[0].text : "");

    // The next scan works: a frame of the chart at 100 dpi.
    ASSERT_NO_FATAL_FAILURE(Start({"--xfer", "native"}));
    HWND view = AdvancedPreview();
    DragMouse(view, {265, 363}, {120, 180});
    DragMouse(view, {3, 3}, {8, 8});
    Choose(kColour, kDpi100);
    ScanAndCheck(1, {5, 5, 122, 182}, 100, 24);
    EXPECT_NE(host->WaitForExit(), STILL_ACTIVE);
    EXPECT_EQ(boxes->Count(), 0u) << (boxes->Count() ? boxes->Seen()[0].text : "");
}
