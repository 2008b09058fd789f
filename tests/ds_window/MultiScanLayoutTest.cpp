// The multi-scan panel's arithmetic: the panel's place beside the window, the thumbnail's box for
// every source shape (empty sources included), the region a job frame shows, the list's scrolling
// and height, the selection after a delete, and the job information text.
#include <gtest/gtest.h>

#include <string>

#include "MultiScanLayout.h"

using namespace z58ui;

namespace {

std::string Show(const Box& b) {
    return "(" + std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.right) + "," +
           std::to_string(b.bottom) + ")";
}

const JobInfoTexts kEnglish = {L"KOVALTE Z58", L"Job", L"XDPI:", L"YDPI:", L"Descreen:", L"ON", L"OFF"};

}  // namespace

TEST(MultiScanLayout, ThePanelGoesLeftOfTheWindowAndTheWindowMovesWhenThereIsNoRoom) {
    const SidePanelPlace room = PlaceSidePanel({212, 131, 812, 636});
    EXPECT_EQ(Show(room.panel), Show({12, 131, 212, 636}));
    EXPECT_EQ(Show(room.dialog), Show({212, 131, 812, 636}));
    const SidePanelPlace exact = PlaceSidePanel({200, 10, 800, 515});
    EXPECT_EQ(Show(exact.panel), Show({0, 10, 200, 515}));
    EXPECT_EQ(Show(exact.dialog), Show({200, 10, 800, 515}));
    // 150 pixels from the screen's left edge: the panel at 0, the window 50 pixels further right.
    const SidePanelPlace none = PlaceSidePanel({150, 20, 750, 525});
    EXPECT_EQ(Show(none.panel), Show({0, 20, 200, 525}));
    EXPECT_EQ(Show(none.dialog), Show({200, 20, 800, 525}));
}

TEST(MultiScanLayout, ThumbnailBoxesOfEverySourceShape) {
    struct Case {
        int w, h;
        Box box;
    };
    // Portrait: w' = trunc(w / (h / 86)), box (8 + (86 - w') / 2, 34)-(... + w', 116); otherwise
    // h' = trunc(h / (w / 86)), box (10, 32 + (86 - h') / 2)-(92, ... + h').
    const Case cases[] = {
        {100, 100, {10, 32, 92, 118}},  // square: 82 wide from x 10, h' 86 from y 32
        {50, 100, {29, 34, 72, 116}},   // w' 43
        {200, 100, {10, 53, 92, 96}},   // h' 43
        {40, 20, {10, 53, 92, 96}},     // sides under 86: h' 43, no integer division by zero
        {1, 1000, {51, 34, 51, 116}},   // w' 0: an empty box in the middle
        {267, 365, {20, 34, 82, 116}},  // the whole A4 preview: w' 62
        {1000, 1, {10, 75, 92, 75}},    // h' 0
    };
    for (const Case& c : cases) {
        Box box{};
        ASSERT_TRUE(ThumbnailBox(c.w, c.h, box)) << c.w << " x " << c.h;
        EXPECT_EQ(Show(box), Show(c.box)) << c.w << " x " << c.h;
    }
    // No positive width and height: nothing to draw (a 1-pixel job at zoom 4 truncates to 0 x 0).
    for (auto [w, h] : {std::pair{0, 0}, {0, 50}, {50, 0}, {-5, 20}, {20, -5}}) {
        Box box{-1, -1, -1, -1};
        EXPECT_FALSE(ThumbnailBox(w, h, box)) << w << " x " << h;
    }
}

TEST(MultiScanLayout, TheRegionAJobFrameShowsAtEveryZoom) {
    // The 50-dpi A4 preview (425 x 584) in a 267 x 365 view.
    EXPECT_EQ(Show(ThumbnailRegion(425, 584, {0, 0, 267, 365}, 1.0f, 1.0f, 267, 365)), Show({0, 0, 425, 584}));
    // left trunc(425 x 10 / 267) = 15, top 584 x 20 / 365 = 32, width trunc(425 x 100 / 267) = 159,
    // height 584 x 200 / 365 = 320.
    EXPECT_EQ(Show(ThumbnailRegion(425, 584, {10, 20, 110, 220}, 1.0f, 1.0f, 267, 365)), Show({15, 32, 174, 352}));
    // The same frame on a canvas zoomed twice.
    EXPECT_EQ(Show(ThumbnailRegion(425, 584, {20, 40, 220, 440}, 2.0f, 2.0f, 267, 365)), Show({15, 32, 174, 352}));
    // A 1-pixel frame at zoom 4 is an empty region, a view without pixels too.
    const Box tiny = ThumbnailRegion(425, 584, {40, 40, 41, 41}, 4.0f, 4.0f, 267, 365);
    EXPECT_EQ(tiny.right - tiny.left, 0);
    EXPECT_EQ(tiny.bottom - tiny.top, 0);
    EXPECT_EQ(Show(ThumbnailRegion(425, 584, {0, 0, 50, 50}, 1.0f, 1.0f, 0, 0)), Show({0, 0, 0, 0}));
}

TEST(MultiScanLayout, TheListScrollsOnlyToItemsMoreThan25PixelsOutOfView) {
    struct Case {
        int number, y0;
        bool scrolls;
        int y;
    };
    const Case cases[] = {
        {1, 0, false, 0},   {2, 0, false, 0},     // 300 - 330: inside
        {3, 95, false, 0},  {3, 94, true, 120},   // 450 - 425 = 25 stays, 26 scrolls to 450 - 330
        {3, 0, true, 120},  {8, 0, true, 870},    // far below
        {1, 25, false, 0},  {1, 26, true, 0},     // 26 above scrolls back to the top
        {2, 200, true, 0},                        // max(300 - 330, 0)
    };
    for (const Case& c : cases) {
        int y = -1;
        EXPECT_EQ(ScrollForItem(c.number, c.y0, y), c.scrolls) << "item " << c.number << " from " << c.y0;
        if (c.scrolls) EXPECT_EQ(y, c.y) << "item " << c.number << " from " << c.y0;
    }
    for (auto [n, height] : {std::pair{0, 330}, {1, 330}, {2, 330}, {3, 450}, {8, 1200}}) EXPECT_EQ(ListScrollHeight(n), height) << n;
    EXPECT_EQ(ItemAt(449, 3), 2);
    EXPECT_EQ(ItemAt(450, 3), -1);  // below the last item
    EXPECT_EQ(ItemAt(0, 0), -1);
}

TEST(MultiScanLayout, TheSelectionAfterADelete) {
    struct Case {
        int deleted, selected, count, after;
    };
    const Case cases[] = {
        {0, 0, 1, -1},   // the only item
        {1, 2, 3, 1},    // below the selected one: the same job, one index lower
        {2, 2, 3, 1},    // the selected last item: the one before it
        {1, 1, 3, 1},    // the selected item, not the last: the next job takes its place
        {2, 0, 3, 0},    // after the selected one
        {0, -1, 3, -1},  // no selection stays none
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectionAfterDelete(c.deleted, c.selected, c.count), c.after)
            << "delete " << c.deleted << " of " << c.count << " with " << c.selected << " selected";
}

TEST(MultiScanLayout, TheJobInformationText) {
    EXPECT_EQ(JobInfoText(kEnglish, 1, 4, 0, 0), L"KOVALTE Z58\r\nJob2\r\nXDPI:300\r\nYDPI:300\r\nDescreen:OFF");
    EXPECT_EQ(JobInfoText(kEnglish, 2, 7, 0, 1), L"KOVALTE Z58\r\nJob3\r\nXDPI:1200\r\nYDPI:1200\r\nDescreen:ON");
    EXPECT_EQ(JobInfoText(kEnglish, 0, 10, 700, 3), L"KOVALTE Z58\r\nJob1\r\nXDPI:700\r\nYDPI:700\r\nDescreen:ON");
    EXPECT_EQ(JobInfoText(kEnglish, 7, 0, 0, 0), L"KOVALTE Z58\r\nJob8\r\nXDPI:50\r\nYDPI:50\r\nDescreen:OFF");
    // An index a damaged settings file can hold reads no table entry and shows no number.
    for (int index : {-1, 11, 1000})
        EXPECT_EQ(JobInfoText(kEnglish, 0, index, 600, 0), L"KOVALTE Z58\r\nJob1\r\nXDPI:\r\nYDPI:\r\nDescreen:OFF") << index;
}
