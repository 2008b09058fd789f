// The skinned button on the screen: the bitmap of each state (normal, hover under the real mouse,
// pressed look, focus, disabled with and without a disabled bitmap), check and radio kinds with
// their group, Enter and Space, the tooltip; and the drawing options (draw modes, mask) into a
// memory context.
#include <string>

#include "ControlsFixture.h"
#include "ResourceIds.h"

using namespace ctest;

namespace {

const COLORREF kNormal = BitmapColour(IDB_T_NORMAL);
const COLORREF kPressed = BitmapColour(IDB_T_PRESSED);
const COLORREF kHover = BitmapColour(IDB_T_HOVER);
const COLORREF kDisabled = BitmapColour(IDB_T_DISABLED);
const COLORREF kFocus = BitmapColour(IDB_T_FOCUS);
const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0);

LRESULT Check(HWND button) { return SendMessageA(button, BM_GETCHECK, 0, 0); }

void ClickAt(HWND window, int x, int y) {
    MoveMouseTo(window, x, y);
    LeftDown();
    LeftUp();
}

}  // namespace

TEST_F(ControlsTest, EachStateShowsItsBitmap) {
    HWND push = Item(IDC_T_PUSH);
    EXPECT_EQ(WaitForPixel(push, 20, 12, kNormal), kNormal);

    // Hover follows the real mouse; a press takes the hover look away, the pressed bitmap shows
    // only with the pressed look.
    MoveMouseTo(push, 20, 12);
    EXPECT_EQ(WaitForPixel(push, 20, 12, kHover), kHover);
    LeftDown();
    EXPECT_EQ(WaitForPixel(push, 20, 12, kNormal), kNormal) << "pressing removes the hover look";
    LeftUp();
    ASSERT_EQ(dlg.commands.size(), 1u);
    EXPECT_EQ(dlg.commands[0], std::make_pair(UINT(IDC_T_PUSH), UINT(BN_CLICKED)));
    MoveMouseAway();
    EXPECT_EQ(WaitForPixel(push, 20, 12, kNormal), kNormal) << "leaving ends the hover look";

    dlg.push.SetPressed(TRUE);
    EXPECT_EQ(WaitForPixel(push, 20, 12, kPressed), kPressed);
    MoveMouseTo(push, 20, 12);
    EXPECT_EQ(WaitForPixel(push, 20, 12, kPressed), kPressed) << "the pressed look wins over hover";
    MoveMouseAway();
    dlg.push.SetPressed(FALSE);
    EXPECT_EQ(WaitForPixel(push, 20, 12, kNormal), kNormal);

    dlg.push.SetBitmaps(IDB_T_NORMAL, IDB_T_PRESSED, IDB_T_HOVER, IDB_T_DISABLED, IDB_T_FOCUS);
    ::SetFocus(Item(IDC_T_NUMBER));
    ::SetFocus(push);
    EXPECT_EQ(WaitForPixel(push, 20, 12, kFocus), kFocus);
    ::SetFocus(Item(IDC_T_NUMBER));
    EXPECT_EQ(WaitForPixel(push, 20, 12, kNormal), kNormal);

    ::EnableWindow(push, FALSE);
    EXPECT_EQ(WaitForPixel(push, 20, 12, kDisabled), kDisabled);
    for (int i = 0; i < 2; ++i) dlg.push.SetBitmaps(IDB_T_NORMAL, IDB_T_PRESSED, IDB_T_HOVER, IDB_T_DISABLED);
    ::InvalidateRect(push, nullptr, TRUE);
    EXPECT_EQ(WaitForPixel(push, 20, 12, kDisabled), kDisabled) << "the same bitmaps set again";
    dlg.push.SetBitmaps(IDB_T_NORMAL, IDB_T_PRESSED, IDB_T_HOVER, 0);
    ::InvalidateRect(push, nullptr, TRUE);
    EXPECT_EQ(WaitForPixel(push, 20, 12, kNormal), kNormal) << "no disabled bitmap: the normal one";
    dlg.push.SetBitmaps(0, 0, 0, 0);
    ::SetWindowTextA(push, "Go");
    ::InvalidateRect(push, nullptr, TRUE);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(WaitForPixel(push, 1, 1, face), face) << "no bitmaps: the face colour";
    EXPECT_EQ(ScreenPixel(push, 38, 22), face);
}

TEST_F(ControlsTest, CheckAndRadioKindsKeepTheirOwnState) {
    HWND push = Item(IDC_T_PUSH), check = Item(IDC_T_CHECK);
    SendMessageA(push, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(Check(push), 0) << "a push button stays unchecked";

    ClickAt(check, 20, 12);
    EXPECT_EQ(Check(check), 1);
    ClickAt(check, 20, 12);
    EXPECT_EQ(Check(check), 0);
    // Pressed on the button, released outside it: no toggle, no click.
    dlg.commands.clear();
    MoveMouseTo(check, 20, 12);
    LeftDown();
    MoveMouseTo(check, 20, 40);
    LeftUp();
    EXPECT_EQ(Check(check), 0);
    EXPECT_TRUE(dlg.commands.empty());
    // Space does nothing to a skinned button (its default processing never sees the key).
    ::SetFocus(check);
    PostMessageA(check, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageA(check, WM_KEYUP, VK_SPACE, 0xC0000001);
    Pump();
    EXPECT_EQ(Check(check), 0);
    EXPECT_TRUE(dlg.commands.empty());

    // A radio button that becomes checked unchecks the skinned buttons of its group; the plain
    // radio button of the group and the next group keep their state.
    HWND radio1 = Item(IDC_T_RADIO1), radio2 = Item(IDC_T_RADIO2);
    HWND plain = Item(IDC_T_PLAIN_RADIO), other = Item(IDC_T_RADIO_OTHER);
    SendMessageA(radio2, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(plain, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
    ClickAt(radio1, 20, 12);
    Pump();
    EXPECT_EQ(Check(radio1), 1);
    EXPECT_EQ(Check(radio2), 0);
    EXPECT_EQ(Check(plain), BST_CHECKED);
    EXPECT_EQ(Check(other), 1);
    ClickAt(radio1, 20, 12);
    EXPECT_EQ(Check(radio1), 1) << "a radio button stays checked when clicked again";

    // A hidden radio button is outside the dialog manager's cycle: checking it still ends.
    ::ShowWindow(radio2, SW_HIDE);
    SendMessageA(radio2, BM_SETCHECK, BST_CHECKED, 0);
    Pump();
    EXPECT_EQ(Check(radio2), 1);
    EXPECT_EQ(Check(radio1), 0);
}

TEST_F(ControlsTest, EnterOnAFocusedButtonIsItsCommandAndSpaceIsNothing) {
    HWND push = Item(IDC_T_PUSH);
    ::SetFocus(push);
    PostMessageA(push, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageA(push, WM_KEYUP, VK_SPACE, 0xC0000001);
    Pump();
    EXPECT_TRUE(dlg.commands.empty());
    PostMessageA(push, WM_KEYDOWN, VK_RETURN, 0);
    Pump();
    ASSERT_EQ(dlg.commands.size(), 1u);
    EXPECT_EQ(dlg.commands[0], std::make_pair(UINT(IDC_T_PUSH), 0u));
}

TEST_F(ControlsTest, TooltipCoversTheButtonAndShowsUnderTheMouse) {
    HWND push = Item(IDC_T_PUSH);
    dlg.push.SetTooltipText("Push me");
    std::vector<z58test::TooltipTool> tools = z58test::TooltipTools(dlg.m_hWnd);
    ASSERT_EQ(tools.size(), 1u) << "one tool";
    EXPECT_EQ(tools[0].covers, push);
    EXPECT_EQ(tools[0].text, L"Push me");
    // The module's text (this program holds the Chinese string table), wide, so that it survives
    // any code page.
    wchar_t chinese[64] = {};
    ASSERT_GT(LoadStringW(GetModuleHandleA(nullptr), IDS_CANCEL, chinese, 64), 0);
    ASSERT_GT(chinese[0], 0x7F) << "a text beyond the code page";
    dlg.push.SetTooltipText(IDS_CANCEL);
    tools = z58test::TooltipTools(dlg.m_hWnd);
    ASSERT_EQ(tools.size(), 1u) << "later calls replace the text";
    EXPECT_EQ(tools[0].text, chinese);

    // A tip shows while its owner is the active window.
    ASSERT_EQ(GetActiveWindow(), dlg.m_hWnd);
    MoveMouseTo(push, 20, 12);
    MoveMouseTo(push, 21, 12);
    HWND tooltip = tools[0].tooltip;
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(tooltip) != 0; }, 5000)) << "relayed mouse moves show the tip";
    MoveMouseAway();
}

TEST_F(ControlsTest, DrawModesAndMask) {
    // Drawn into a memory context filled with blue; the 8 x 8 bitmap is red left, green right.
    HWND button = Item(IDC_T_MODES);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP surface = CreateCompatibleBitmap(screen, 32, 16);
    HGDIOBJ old = SelectObject(memory, surface);
    auto draw = [&](short mode) {
        RECT all = {0, 0, 32, 16};
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(memory, &all, blue);
        DeleteObject(blue);
        dlg.modes.SetBitmaps(IDB_T_HALVES, 0, 0, 0, 0, 0, mode);
        DRAWITEMSTRUCT dis{ODT_BUTTON, IDC_T_MODES, 0, ODA_DRAWENTIRE, 0, button, memory, {0, 0, 32, 16}, 0};
        dlg.modes.DrawItem(&dis);
    };
    struct Case {
        short mode;
        COLORREF at2, at6, at10, at20;
    };
    const Case cases[] = {
        {5, kRed, kGreen, kRed, kGreen},                  // stored as 2: tiled
        {-3, kRed, kGreen, RGB(0, 0, 255), RGB(0, 0, 255)},  // stored as 0: natural size
        {1, kRed, kRed, kRed, kGreen},                    // stretched 4 times
    };
    for (const Case& c : cases) {
        draw(c.mode);
        EXPECT_EQ(GetPixel(memory, 2, 4), c.at2) << c.mode;
        EXPECT_EQ(GetPixel(memory, 6, 4), c.at6) << c.mode;
        EXPECT_EQ(GetPixel(memory, 10, 4), c.at10) << c.mode;
        EXPECT_EQ(GetPixel(memory, 20, 4), c.at20) << c.mode;
    }

    // A negative focus inset is 0: no focus rectangle; an inset of 3 draws one.
    dlg.modes.SetBitmaps(IDB_T_NORMAL, 0, 0, 0, 0, 0, 0, 0, -4);
    DRAWITEMSTRUCT focused{ODT_BUTTON, IDC_T_MODES, 0, ODA_DRAWENTIRE, ODS_FOCUS, button, memory, {0, 0, 32, 16}, 0};
    auto dottedOnRow3 = [&] {
        int dotted = 0;
        for (int x = 3; x < 12; ++x) dotted += GetPixel(memory, x, 3) != kNormal;
        return dotted;
    };
    dlg.modes.DrawItem(&focused);
    EXPECT_EQ(dottedOnRow3(), 0);
    dlg.modes.SetBitmaps(IDB_T_NORMAL, 0, 0, 0, 0, 0, 0, 0, 3);
    dlg.modes.DrawItem(&focused);
    EXPECT_GT(dottedOnRow3(), 0);

    // The mask: white pixels keep what was there, black ones show the image; in mode 0 the button
    // takes the mask's size and the window the region of its black pixels.
    RECT all = {0, 0, 32, 16};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(memory, &all, blue);
    DeleteObject(blue);
    dlg.modes.SetBitmaps(IDB_T_NORMAL, 0, 0, 0, 0, IDB_T_MASK, 0);
    DRAWITEMSTRUCT plain{ODT_BUTTON, IDC_T_MODES, 0, ODA_DRAWENTIRE, 0, button, memory, {0, 0, 32, 16}, 0};
    dlg.modes.DrawItem(&plain);
    EXPECT_EQ(GetPixel(memory, 5, 5), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(memory, 15, 5), kNormal);
    RECT r;
    GetWindowRect(button, &r);
    EXPECT_EQ(r.right - r.left, 40);
    EXPECT_EQ(r.bottom - r.top, 24);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(button, region), ERROR);
    EXPECT_FALSE(PtInRegion(region, 5, 5));
    EXPECT_TRUE(PtInRegion(region, 10, 5));
    EXPECT_TRUE(PtInRegion(region, 39, 5)) << "a run reaching the row's end includes its last pixel";
    EXPECT_TRUE(PtInRegion(region, 29, 1));
    EXPECT_FALSE(PtInRegion(region, 30, 1));
    DeleteObject(region);

    SelectObject(memory, old);
    DeleteObject(surface);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}
