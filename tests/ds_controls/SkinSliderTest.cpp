// The skinned slider in its dialog: the fitted rectangle and the drawn channel and thumb, clamping
// without notification, the key table with its scroll codes, presses off and on the thumb, the
// degenerate layouts that must not divide by zero, and the value map.
#include "ControlsFixture.h"
#include "SliderValueMap.h"

using namespace ctest;

namespace {
// The channel bitmap's pixel of a column; the thumb's colour.
COLORREF ChannelColumn(int column) { return RGB(column, 0x40, 0x80); }
const COLORREF kThumb = RGB(200, 30, 30);

CRect RectInParent(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}
}  // namespace

TEST_F(ControlsTest, SliderFitsItsChannelAndDrawsTheThumbAtItsPosition) {
    HWND slider = Item(IDC_T_SLIDER);
    // Laid out at (20, 90) 110 x 20 for a channel of 100 x 12: inset by 5 on each side.
    EXPECT_EQ(RectInParent(slider), CRect(25, 90, 125, 102));
    dlg.slider.SetPos(50);
    // Thumb 11 wide over a travel of 89: left edge 50 x 89 / 100 = 44.
    EXPECT_EQ(WaitForPixel(slider, 44, 5, kThumb), kThumb);
    EXPECT_EQ(ScreenPixel(slider, 54, 5), kThumb);
    EXPECT_EQ(ScreenPixel(slider, 43, 5), ChannelColumn(43));
    EXPECT_EQ(ScreenPixel(slider, 55, 5), ChannelColumn(55));

    // A layout narrower than the channel: 70 gives 60 pixels, the channel's two ends joined.
    ::MoveWindow(slider, 20, 90, 70, 20, TRUE);
    dlg.slider.SetBitmaps(IDB_T_CHANNEL, IDB_T_THUMB);
    dlg.slider.SetPos(0);
    ::InvalidateRect(slider, nullptr, TRUE);
    EXPECT_EQ(RectInParent(slider), CRect(25, 90, 85, 102));
    EXPECT_EQ(WaitForPixel(slider, 29, 5, ChannelColumn(29)), ChannelColumn(29));
    EXPECT_EQ(ScreenPixel(slider, 30, 5), ChannelColumn(70));
    EXPECT_EQ(ScreenPixel(slider, 59, 5), ChannelColumn(99));
    EXPECT_EQ(ScreenPixel(slider, 0, 5), kThumb);
}

TEST_F(ControlsTest, SliderClampsWithoutTellingItsParent) {
    dlg.slider.SetPos(105);
    EXPECT_EQ(dlg.slider.GetPos(), 100);
    dlg.slider.SetPos(-1);
    EXPECT_EQ(dlg.slider.GetPos(), 0);
    Pump();
    EXPECT_TRUE(dlg.hscrolls.empty());
    // The standard control's rectangle queries leave the caller's rectangle alone.
    RECT r = {1, 2, 3, 4};
    SendMessageA(Item(IDC_T_SLIDER), TBM_GETTHUMBRECT, 0, (LPARAM)&r);
    SendMessageA(Item(IDC_T_SLIDER), TBM_GETCHANNELRECT, 0, (LPARAM)&r);
    EXPECT_EQ(CRect(r), CRect(1, 2, 3, 4));
}

TEST_F(ControlsTest, SliderKeysMoveItAndReportTheirScrollCodes) {
    struct Case {
        int from;
        UINT key;
        int to;
        UINT code;
    };
    const Case cases[] = {
        {50, VK_PRIOR, 40, SB_PAGELEFT}, {3, VK_PRIOR, 0, SB_PAGELEFT},     {50, VK_NEXT, 60, SB_PAGERIGHT},
        {97, VK_NEXT, 100, SB_PAGERIGHT}, {50, VK_END, 100, SB_RIGHT},     {50, VK_HOME, 0, SB_LEFT},
        {50, VK_LEFT, 49, SB_LINELEFT},  {50, VK_UP, 49, SB_LINELEFT},     {0, VK_LEFT, 0, SB_LINELEFT},
        {50, VK_RIGHT, 51, SB_LINERIGHT}, {50, VK_DOWN, 51, SB_LINERIGHT}, {100, VK_RIGHT, 100, SB_LINERIGHT},
    };
    HWND slider = Item(IDC_T_SLIDER);
    ::SetFocus(slider);
    for (const Case& c : cases) {
        dlg.slider.SetPos(c.from);
        dlg.hscrolls.clear();
        PostMessageA(slider, WM_KEYDOWN, c.key, 1);
        Pump(20);
        EXPECT_EQ(dlg.slider.GetPos(), c.to) << c.key << " from " << c.from;
        ASSERT_EQ(dlg.hscrolls.size(), 1u) << c.key;
        EXPECT_EQ(dlg.hscrolls[0], std::make_pair(c.code, slider));
    }
    // Other keys: nothing; a key's release: the end of scrolling, nothing else.
    dlg.slider.SetPos(50);
    dlg.hscrolls.clear();
    PostMessageA(slider, WM_KEYDOWN, 'A', 1);
    Pump(20);
    EXPECT_EQ(dlg.slider.GetPos(), 50);
    EXPECT_TRUE(dlg.hscrolls.empty());
    PostMessageA(slider, WM_KEYUP, VK_RIGHT, 0xC0000001);
    Pump(20);
    EXPECT_EQ(dlg.slider.GetPos(), 50);
    ASSERT_EQ(dlg.hscrolls.size(), 1u);
    EXPECT_EQ(dlg.hscrolls[0].first, UINT(SB_ENDSCROLL));
}

TEST_F(ControlsTest, SliderPressOffTheThumbCentresItAndOnTheThumbDrags) {
    HWND slider = Item(IDC_T_SLIDER);
    ::SetFocus(Item(IDC_T_NUMBER));
    dlg.slider.SetPos(0);  // thumb at 0..10
    // Off the thumb at x 60: 0 + 100 x (60 - 5) / 89 = 61.
    MoveMouseTo(slider, 60, 5);
    LeftDown();
    EXPECT_EQ(dlg.slider.GetPos(), 61);
    EXPECT_EQ(::GetFocus(), slider);
    EXPECT_EQ(::GetCapture(), slider);
    LeftUp();
    EXPECT_EQ(dlg.slider.GetPos(), 61) << "released on the thumb: stays";
    EXPECT_EQ(::GetCapture(), nullptr);
    // Code 0 for the press (and for any move while held), the end of scrolling for the release.
    ASSERT_GE(dlg.hscrolls.size(), 2u);
    for (size_t i = 0; i + 1 < dlg.hscrolls.size(); ++i) EXPECT_EQ(dlg.hscrolls[i].first, UINT(SB_LINELEFT));
    EXPECT_EQ(dlg.hscrolls.back().first, UINT(SB_ENDSCROLL));

    // On the thumb (54..64) at x 56: no move, still code 0; the drag follows the mouse.
    dlg.hscrolls.clear();
    MoveMouseTo(slider, 56, 5);
    LeftDown();
    EXPECT_EQ(dlg.slider.GetPos(), 61);
    ASSERT_FALSE(dlg.hscrolls.empty());
    EXPECT_EQ(dlg.hscrolls[0].first, UINT(SB_LINELEFT));
    MoveMouseTo(slider, 30, 5);  // 100 x 25 / 89 = 28
    EXPECT_EQ(dlg.slider.GetPos(), 28);
    MoveMouseTo(slider, 150, 5);
    EXPECT_EQ(dlg.slider.GetPos(), 100) << "beyond the end: the maximum";
    LeftUp();
    EXPECT_EQ(dlg.hscrolls.back().first, UINT(SB_ENDSCROLL));
    EXPECT_EQ(dlg.slider.GetPos(), 100);
}

TEST_F(ControlsTest, SliderWithAnEmptyRangeOrNoTravelDoesNotDivideByZero) {
    HWND slider = Item(IDC_T_SLIDER);
    // 21 wide: 11 pixels, exactly the thumb, so the thumb cannot travel.
    ::MoveWindow(slider, 20, 90, 21, 20, TRUE);
    dlg.slider.SetBitmaps(IDB_T_CHANNEL, IDB_T_THUMB);
    dlg.slider.SetRange(5, 5);
    dlg.slider.SetPos(7);
    EXPECT_EQ(dlg.slider.GetPos(), 5);
    ::UpdateWindow(slider);
    MoveMouseTo(slider, 5, 5);
    LeftDown();
    MoveMouseTo(slider, 8, 5);
    LeftUp();
    PostMessageA(slider, WM_KEYDOWN, VK_NEXT, 1);
    Pump();
    EXPECT_EQ(dlg.slider.GetPos(), 5);
    EXPECT_EQ(WaitForPixel(slider, 5, 5, kThumb), kThumb);
}

TEST_F(ControlsTest, ValueMapMovesTheSliderAndWritesTheEditBox) {
    CSliderValueMap map(CWnd::FromHandle(Item(IDC_T_VALUE)), &dlg.slider);
    map.SetPos(37);
    EXPECT_EQ(dlg.slider.GetPos(), 37);
    char text[16] = {};
    GetDlgItemTextA(dlg.m_hWnd, IDC_T_VALUE, text, sizeof text);
    EXPECT_STREQ(text, "37");
    map.SetValue(140);
    EXPECT_EQ(dlg.slider.GetPos(), 100);
    EXPECT_TRUE(dlg.hscrolls.empty());
}
