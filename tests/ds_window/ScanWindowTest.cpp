// Scanning from the window through the real host: z58scan --ui with the simulated scanner, whose
// chart lies on the glass (millimetres from the glass origin) with its red, green and blue patches
// at x 15..35, 35..55, 55..75, y 15..35, the black registration square at x 15..65, y 75..125 and
// white paper at y 70 between the grey ramp and the square. The view shows A4 (8.5 x 11.69 in) in
// its 267 x 365 client at zoom 1.0, so a frame drawn from view (x0, y0) to (x1, y1) covers
// x0 / 267 x 8.5 in ... and y0 / 365 x 11.69 in ... of the glass.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "HostSession.h"
#include "MessageBoxWatcher.h"
#include "ScanBitmap.h"
#include "Screenshot.h"
#include "WindowDriver.h"
#include "WindowSession.h"

using namespace z58win;

namespace {

constexpr int kViewId = 1000, kScanButton = 10015;
constexpr int kBw = 0, kGrey = 1, kColour = 3;  // colour-mode combo items
constexpr int kDpi100 = 1, kDpi150 = 2;         // resolution combo items

int Luma(COLORREF c) { return (GetRValue(c) * 3 + GetGValue(c) * 6 + GetBValue(c)) / 10; }
bool IsGrey(COLORREF c) { return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c); }
std::string Describe(COLORREF c) {
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
}

class ScanWindow : public ::testing::Test {
public:
    ScanWindow() : folder("en") {}
    void SetUp() override { ASSERT_TRUE(folder.Ready()) << "module folder " << folder.Path(); }

    // Advanced mode (the window starts in the mode it was left in).
    static void Advanced(HWND main) { EXPECT_TRUE(EnsureAdvanced(main)); }

    HWND AdvancedPreview(HostSession& host, HWND main) {
        Advanced(main);
        EXPECT_TRUE(PreviewAndWait(folder, main)) << host.Output() << host.Errors();
        HWND view = GetDlgItem(main, kViewId);
        RECT client{};
        GetClientRect(view, &client);
        EXPECT_EQ(client.right, 267);
        EXPECT_EQ(client.bottom, 365);
        EXPECT_TRUE(Activate(main));
        return view;
    }

    void Choose(HWND main, int mode, int resolution) { ASSERT_TRUE(ChooseScanMode(main, mode, resolution)); }

    // Scan pressed; the host's frames once `total` have come and the window is enabled again.
    std::vector<HostFrame> ScanUntil(HostSession& host, HWND main, size_t total,
                                     const z58test::MessageBoxWatcher& boxes) {
        ClickScan(main);
        return WaitForFrames(host, main, total, boxes);
    }

    // The host's frames once `total` have come and the window is enabled again.
    std::vector<HostFrame> WaitForFrames(HostSession& host, HWND main, size_t total,
                                         const z58test::MessageBoxWatcher& boxes) {
        const std::vector<HostFrame> frames = WaitForHostFrames(host, main, total);
        const bool came = frames.size() >= total;
        if (!came) Screenshot::OfWindow(main).Save(ArtefactPath("scan-missing-" + std::to_string(total) + ".bmp"));
        EXPECT_TRUE(came) << host.Errors() << (boxes.Count() ? boxes.Seen().back().text : std::string("no box"));
        return frames;
    }

    // Scan pressed once the button's repeat guard (1000 ms since it last started a scan) is over.
    void ClickScan(HWND main) { scanButton.Press(main); }

    std::string Image(int n) const { return folder.File(n <= 1 ? "scan.bmp" : "scan-" + std::to_string(n) + ".bmp"); }

    // The received frame n against the drawn frame at the dpi: its size and the chart at its place.
    void CheckImage(const HostFrame& f, const ViewFrame& v, int dpi, int bits) {
        SCOPED_TRACE("frame " + std::to_string(f.number));
        // A pixel of the view is 3 to 5 pixels of the image: the frame's truncations on the way.
        const int w = v.Width(dpi, bits), h = v.Height(dpi, bits), slack = bits == 1 ? 32 : 8;
        EXPECT_NEAR(f.width, w, slack + w / 100);
        EXPECT_NEAR(f.height, h, slack + h / 100);
        EXPECT_EQ(f.xDpi, dpi);
        EXPECT_EQ(f.bits, bits);
        const ScanBitmap bmp = ScanBitmap::FromFile(Image(f.number));
        ASSERT_TRUE(bmp.Valid()) << Image(f.number);
        EXPECT_EQ(bmp.Width(), f.width);
        EXPECT_EQ(bmp.Height(), f.height);
        // The chart where the frame holds it: black inside the registration square, white paper
        // right of it, the red, green and blue patches in colour.
        auto inside = [&](POINT p) { return p.x >= 3 && p.y >= 3 && p.x < f.width - 3 && p.y < f.height - 3; };
        const POINT white = v.At(75, 100, dpi);
        if (inside(white)) {
            const COLORREF c = bmp.At(white.x, white.y);
            EXPECT_GT(Luma(c), 190) << "paper: " << Describe(c);
            if (bits == 8) EXPECT_TRUE(IsGrey(c)) << Describe(c);
        }
        for (double x : {23.0, 40.0, 57.0}) {
            const POINT black = v.At(x, 100, dpi);
            if (inside(black))
                EXPECT_LT(Luma(bmp.At(black.x, black.y)), 60) << "square at " << x << ": " << Describe(bmp.At(black.x, black.y));
        }
        const POINT red = v.At(25, 25, dpi), green = v.At(45, 25, dpi), blue = v.At(65, 25, dpi);
        if (bits == 24 && inside(red) && inside(blue)) {
            const COLORREF r = bmp.At(red.x, red.y), g = bmp.At(green.x, green.y), b = bmp.At(blue.x, blue.y);
            EXPECT_TRUE(GetRValue(r) > 150 && GetGValue(r) < 110 && GetBValue(r) < 110) << "red " << Describe(r);
            EXPECT_TRUE(GetGValue(g) > 150 && GetRValue(g) < 110 && GetBValue(g) < 110) << "green " << Describe(g);
            EXPECT_TRUE(GetBValue(b) > 150 && GetRValue(b) < 110 && GetGValue(b) < 110) << "blue " << Describe(b);
        }
    }

    ModuleFolder folder;
    ScanButton scanButton;
};

}  // namespace

TEST_F(ScanWindow, TheFrameDrawnResizedAndMovedIsTheAreaTheHostReceives) {
    HostSession host(folder, {"--xfer", "native", "--frames", "4"});
    HWND main = host.WaitForMainDialog();
    ASSERT_NE(main, nullptr) << "no window: " << host.Errors();
    z58test::MessageBoxWatcher boxes(IDOK, 20, host.ProcessId());
    HWND view = AdvancedPreview(host, main);

    // The whole preview (267 x 365) is the selection: its bottom-right corner dragged by
    // (-145, -183), its top-left one by (5, 5) (the rulers lie over the view's first pixels).
    DragMouse(view, {265, 363}, {120, 180});
    DragMouse(view, {3, 3}, {8, 8});
    const ViewFrame resized = {5, 5, 122, 182};
    Choose(main, kColour, kDpi100);
    std::vector<HostFrame> frames = ScanUntil(host, main, 1, boxes);
    ASSERT_EQ(frames.size(), 1u);
    CheckImage(frames[0], resized, 100, 24);

    // A press outside the selection draws a new one, from the press point up and left.
    DragMouse(view, {200, 300}, {20, 40});
    const ViewFrame drawn = {20, 40, 200, 300};
    Choose(main, kColour, kDpi150);
    frames = ScanUntil(host, main, 2, boxes);
    ASSERT_EQ(frames.size(), 2u);
    CheckImage(frames[1], drawn, 150, 24);

    // A press inside moves it.
    DragMouse(view, {110, 170}, {98, 138});
    const ViewFrame moved = {8, 8, 188, 268};
    Choose(main, kGrey, kDpi100);
    frames = ScanUntil(host, main, 3, boxes);
    ASSERT_EQ(frames.size(), 3u);
    CheckImage(frames[2], moved, 100, 8);

    Choose(main, kBw, kDpi150);
    frames = ScanUntil(host, main, 4, boxes);
    ASSERT_EQ(frames.size(), 4u);
    CheckImage(frames[3], moved, 150, 1);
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
    ClickScan(main);
    Click(main, kScanButton);
    std::vector<HostFrame> frames = WaitForFrames(host, main, 1, boxes);
    ASSERT_EQ(frames.size(), 1u);
    frames = ScanUntil(host, main, 2, boxes);
    ASSERT_EQ(frames.size(), 2u) << "the second of the quick clicks scans nothing: " << host.Output();
    CheckImage(frames[1], {20, 40, 250, 350}, 100, 24);
    EXPECT_EQ(boxes.Count(), 1u);
    Click(main, 10001);
    EXPECT_NE(host.WaitForExit(), STILL_ACTIVE);
}
