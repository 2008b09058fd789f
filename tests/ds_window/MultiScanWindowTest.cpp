// The multi-scan panel through the real host: its place beside the window, the job list filled
// from the selection, frames drawn with the mouse and the Add button up to eight jobs (the ninth
// refused), jobs deleted by their delete icons (the selection following, the last one closing the
// panel), the job information popup, and three queued jobs scanned in one pass.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "HostSession.h"
#include "MessageBoxWatcher.h"
#include "ScanBitmap.h"
#include "Screenshot.h"
#include "WindowDriver.h"
#include "WindowExpectations.h"
#include "WindowSession.h"

using namespace z58win;

namespace {

constexpr unsigned kInfoIcon = 10206, kInfoHover = 10208, kDeleteIcon = 10209, kDeleteHover = 10211,
                   kThumbFrame = 10215, kAddFace = 10200, kPopupFace = 10213;
constexpr COLORREF kItemBackground = RGB(232, 232, 232);
constexpr int kColour24 = 3, kDpi100 = 1;

class MultiScanWindow : public ::testing::Test {
public:
    MultiScanWindow() : folder("en") {}
    void SetUp() override { ASSERT_TRUE(folder.Ready()) << "module folder " << folder.Path(); }

    // The client rows of the list where the icon shows at x 100 with its normal or hover face.
    std::vector<int> IconRows(HWND list, unsigned bitmap, unsigned hover = 0) const {
        std::vector<int> rows = SignatureRows(list, 100, bitmap, "en");
        if (hover) {
            const std::vector<int> hovered = SignatureRows(list, 100, hover, "en");
            rows.insert(rows.end(), hovered.begin(), hovered.end());
            std::sort(rows.begin(), rows.end());
        }
        return rows;
    }

    // The same once the list is painted: at least `least` rows, found alike in two screenshots in a
    // row (the preview's repaints repaint the list as well, and a screenshot may fall between its
    // background and its items).
    std::vector<int> ShownIconRows(HWND list, unsigned bitmap, unsigned hover, size_t least) const {
        std::vector<int> rows, last;
        WaitUntil([&] {
            rows = IconRows(list, bitmap, hover);
            const bool same = rows.size() >= least && rows == last;
            last = rows;
            return same;
        }, 3000);
        return rows;
    }

    // The list scrolled to its top (SB_TOP) or bottom; item icons then lie at known rows.
    void ScrollList(HWND list, int code) {
        PostMessage(list, WM_VSCROLL, code, 0);
        Settle(list);
        WaitUntil([&] { return !IconRows(list, kInfoIcon, kInfoHover).empty(); }, 3000);
    }

    // The items whose information icon the list shows from its top: all of them up to three
    // (while the preview's current job is one of the first two, which keeps the list at its top).
    size_t ItemsFromTop(HWND list) {
        ScrollList(list, SB_TOP);
        return IconRows(list, kInfoIcon, kInfoHover).size();
    }

    // A click on the icon at the client row; returns once the click is handled. The pointer
    // enters the icon until the icon shows its hover face (the view's hover state is set then; a
    // repaint of the item, as the preview draws the current job's thumbnail, may put the normal
    // face back, so the pointer leaves and enters again).
    void ClickIcon(HWND list, int row, unsigned hoverFace) {
        // Two clicks on one spot within the double-click time would be a double click, which
        // the list does not take: each click goes elsewhere on the icon.
        const int x = 106 + 8 * (m_clicks++ % 3);
        bool hovered = false;
        for (int i = 0; i < 20 && !hovered; ++i) {
            MoveMouse(list, 60, row + 18);
            Settle(list);
            MoveMouse(list, x, row + 18);
            Settle(list);
            hovered = ScreenshotWhen(list, [&](const Screenshot& s) {
                return ShowsSignature(s, list, 100, row, hoverFace, "en");
            }, 500);
        }
        EXPECT_TRUE(hovered) << "hover face " << hoverFace << " at row " << row;
        MouseButton(true);
        MouseButton(false);
        Settle(list);
    }

    // Deletes the last job: the lowest delete icon with the list at its bottom.
    void DeleteLast(HWND list) {
        ScrollList(list, SB_BOTTOM);
        const std::vector<int> rows = ShownIconRows(list, kDeleteIcon, kDeleteHover, 1);
        ASSERT_FALSE(rows.empty());
        ClickIcon(list, rows.back(), kDeleteHover);
    }

    // The item shows the selection outline on its left edge.
    bool Outlined(HWND list, int item) {
        ScrollList(list, SB_TOP);
        return ItemOutlined(list, item);
    }

    ModuleFolder folder;
    ScanButton scan;
    int m_clicks = 0;
};

}  // namespace

TEST_F(MultiScanWindow, EightJobsAtMostDeletedOneByOneAndThreeScannedInOnePass) {
    HostSession host(folder, {"--xfer", "native", "--frames", "8"});
    HWND main = host.WaitForMainDialog();
    ASSERT_NE(main, nullptr) << "no window: " << host.Errors();
    z58test::MessageBoxWatcher boxes(IDOK, 20, host.ProcessId());
    ASSERT_TRUE(EnsureAdvanced(main));
    ASSERT_TRUE(ChooseScanMode(main, kColour24, kDpi100));
    ASSERT_TRUE(PreviewAndWait(folder, main)) << host.Errors();
    HWND view = GetDlgItem(main, ctl::kView);
    ASSERT_TRUE(Activate(main));
    // The selection becomes (5, 5)-(122, 182): its corners dragged.
    DragMouse(view, {265, 363}, {120, 180});
    DragMouse(view, {3, 3}, {8, 8});

    // The panel opens at the window's left with the selection as its first job.
    Click(main, ctl::kBatch);
    HWND panel = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (panel = FindMultiScanPanel(host.ProcessId())) != nullptr; }, 5000));
    RECT p{}, m{};
    GetWindowRect(panel, &p);
    GetWindowRect(main, &m);
    EXPECT_EQ(p.right, m.left);
    EXPECT_EQ(p.top, m.top);
    EXPECT_GE(p.left, 0);
    EXPECT_LE(m.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(m.right - m.left, 600);
    HWND list = MultiScanList(panel);
    ASSERT_NE(list, nullptr);
    RECT listRect = RectIn(panel, list);
    EXPECT_EQ(listRect.left, 6);
    EXPECT_EQ(listRect.top, 32);
    EXPECT_EQ(listRect.right - listRect.left, 188);
    EXPECT_EQ(listRect.bottom - listRect.top, 380);
    for (auto [id, x, y] : {std::tuple{ctl::kAdd, 45, 420}, {ctl::kPanelQuit, 45, 460}, {ctl::kPanelClose, 178, 3}}) {
        const RECT r = RectIn(panel, GetDlgItem(panel, id));
        EXPECT_EQ(r.left, x) << id;
        EXPECT_EQ(r.top, y) << id;
    }
    EXPECT_TRUE(WaitUntil([&] { return IconRows(list, kDeleteIcon) == std::vector<int>{93}; }, 5000));
    {
        MoveMouse(GetDesktopWindow(), 1, 1);
        // (The panel's face has its signature in the corner its rounded shape cuts away; a
        // portrait thumbnail leaves the frame's corner, and so its signature, uncovered.) The
        // pointer's leaving repaints the list: its face is the first screenshot that shows it whole.
        Screenshot shot;
        ScreenshotWhen(panel, shot, [&](const Screenshot& s) {
            return ShowsSignature(s, panel, 45, 420, kAddFace, "en") && ShowsSignature(s, list, 8, 32, kThumbFrame, "en") &&
                   ShowsSignature(s, list, 100, 33, kInfoIcon, "en") && s.At(list, 100, 183) == kItemBackground;
        });
        shot.Save(ArtefactPath("multiscan-first-job-en.bmp"));
        EXPECT_TRUE(ShowsSignature(shot, panel, 45, 420, kAddFace, "en"));
        EXPECT_TRUE(ShowsSignature(shot, list, 8, 32, kThumbFrame, "en"));
        EXPECT_TRUE(ShowsSignature(shot, list, 100, 33, kInfoIcon, "en"));
        EXPECT_EQ(shot.At(list, 100, 183), kItemBackground) << "no second item";
        EXPECT_TRUE(Outlined(list, 0));
    }

    // Two frames drawn with the mouse, five default jobs from Add: eight; a ninth is refused.
    const ViewFrame selection = {5, 5, 122, 182}, upper = {140, 40, 240, 160}, lower = {140, 200, 250, 340};
    DragMouse(view, {upper.x0, upper.y0}, {upper.x1, upper.y1});
    DragMouse(view, {lower.x0, lower.y0}, {lower.x1, lower.y1});
    EXPECT_TRUE(WaitUntil([&] { return ItemsFromTop(list) == 3; }, 5000)) << "three items";
    for (int i = 0; i < 5; ++i) Click(panel, ctl::kAdd);
    EXPECT_FALSE(boxes.WaitFor(1, 1500)) << boxes.Seen()[0].text;
    Click(panel, ctl::kAdd);
    ASSERT_TRUE(boxes.WaitFor(1, 10000));
    EXPECT_EQ(boxes.Seen()[0].wideText, expect::ModuleString(folder.DsPath(), 91));
    EXPECT_EQ(boxes.Seen()[0].wideText, L"Only support eight tasks at the same time!");
    ScrollList(list, SB_BOTTOM);
    EXPECT_TRUE(Outlined(list, 0) == false);
    Screenshot::OfWindow(panel).Save(ArtefactPath("multiscan-eight-jobs-en.bmp"));

    // The five default jobs deleted from the last: the selection stays on the last item.
    for (int i = 0; i < 5; ++i) DeleteLast(list);
    Screenshot::OfWindow(panel).Save(ArtefactPath("multiscan-three-jobs-en.bmp"));
    // With three jobs the list works from its bottom: each repaint of the preview scrolls the
    // current (third) job back into view there.
    ScrollList(list, SB_BOTTOM);
    {
        const std::vector<int> rows = ShownIconRows(list, kDeleteIcon, kDeleteHover, 1);
        ASSERT_FALSE(rows.empty());
        EXPECT_TRUE(OutlinedAt(list, rows.back() - 93)) << "the third job selected";
    }

    // The second job's information: number, resolution and descreen; the panel waits meanwhile.
    ScrollList(list, SB_BOTTOM);
    const std::vector<int> infoRows = ShownIconRows(list, kInfoIcon, kInfoHover, 2);
    ASSERT_GE(infoRows.size(), 2u);
    ClickIcon(list, infoRows.back() - 150, kInfoHover);
    HWND popup = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (popup = FindDialogWith(host.ProcessId(), ctl::kInfoText)) != nullptr; }, 5000));
    EXPECT_EQ(Text(GetDlgItem(popup, ctl::kInfoText)), L"KOVALTE Z58\r\nJob2\r\nXDPI:100\r\nYDPI:100\r\nDescreen:OFF");
    EXPECT_FALSE(IsWindowEnabled(panel));
    RECT popupRect{};
    GetWindowRect(popup, &popupRect);
    EXPECT_EQ(popupRect.right - popupRect.left, 204);
    EXPECT_EQ(popupRect.bottom - popupRect.top, 241);
    MoveMouse(GetDesktopWindow(), 1, 1);
    EXPECT_TRUE(ScreenshotWhen(popup, [&](const Screenshot& s) {
        return ShowsSignature(s, popup, 0, 0, kPopupFace, "en");
    }, 3000));
    Click(popup, ctl::kInfoQuit);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(popup) || !IsWindowVisible(popup); }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(panel) != 0; }, 3000));

    // One Scan: the three jobs (no more), each its frame at 100 dpi in 24-bit colour, in one pass.
    scan.Press(main);
    WaitForHostFrames(host, main, 3);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(main, ctl::kScan)) != 0; }, 20000));
    const std::vector<HostFrame> frames = HostFrames(host.Output());
    ASSERT_EQ(frames.size(), 3u) << host.Output() << host.Errors();
    const ViewFrame jobs[] = {selection, upper, lower};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("job " + std::to_string(i + 1));
        const int w = jobs[i].Width(100, 24), h = jobs[i].Height(100, 24);
        EXPECT_NEAR(frames[i].width, w, 8 + w / 100);
        EXPECT_NEAR(frames[i].height, h, 8 + h / 100);
        EXPECT_EQ(frames[i].xDpi, 100);
        EXPECT_EQ(frames[i].bits, 24);
    }
    EXPECT_EQ(folder.CountLogLines({"notify XFERREADY"}), 1) << "one transfer-ready for the three jobs";

    // The second job deleted below the selected third: the same job stays selected, now second.
    ScrollList(list, SB_BOTTOM);
    const std::vector<int> deleteRows = ShownIconRows(list, kDeleteIcon, kDeleteHover, 2);
    ASSERT_GE(deleteRows.size(), 2u);
    ClickIcon(list, deleteRows.back() - 150, kDeleteHover);
    MoveMouse(GetDesktopWindow(), 1, 1);
    EXPECT_TRUE(WaitUntil([&] { return Outlined(list, 1) && !Outlined(list, 0); }, 5000));
    // The last two: the panel closes with the last one.
    ClickIcon(list, 93, kDeleteHover);
    ASSERT_TRUE(WaitUntil([&] { return IconRows(list, kDeleteIcon, kDeleteHover).size() == 1; }, 5000));
    ClickIcon(list, 93, kDeleteHover);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(panel); }, 5000));

    Click(main, ctl::kQuit);
    EXPECT_NE(host.WaitForExit(), STILL_ACTIVE);
    EXPECT_EQ(boxes.Count(), 1u) << "only the ninth job's refusal";
}
