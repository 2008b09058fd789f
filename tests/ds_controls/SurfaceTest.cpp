// The drawing surfaces (off-screen bitmap, memory drawing context), the shared dialog brush and the
// text label.
#include "ControlsFixture.h"
#include "DialogBrush.h"
#include "MemDC.h"
#include "OffscreenBitmap.h"

using namespace ctest;

namespace {
// Larger than any display-compatible bitmap can be.
const int kHuge = 0x10000000;

// Asks GDI for the bitmap selected in the context at this moment, so the checks rest on the real
// selection and not on a size the surface object might have stored.
CSize SelectedSize(CDC* dc) {
    BITMAP bm{};
    GetObjectA(GetCurrentObject(dc->m_hDC, OBJ_BITMAP), sizeof bm, &bm);
    return CSize(bm.bmWidth, bm.bmHeight);
}
}  // namespace

TEST(OffscreenBitmap, ReplacesItsBitmapOnlyWithAGoodOne) {
    COffscreenBitmap surface;
    CDC* dc = nullptr;
    ASSERT_TRUE(surface.GetMemDC(&dc)) << "the context exists before any bitmap";
    ASSERT_NE(dc, nullptr);

    ASSERT_TRUE(surface.Create(CSize(30, 20)));
    HGDIOBJ first = GetCurrentObject(dc->m_hDC, OBJ_BITMAP);
    // The last pixel of the 30 x 20 bitmap serves as a mark: it must still be there after each
    // refused size below.
    dc->SetPixel(29, 19, RGB(10, 20, 30));
    // A zero side, a negative side, and a size that passes a sign check but cannot be allocated.
    for (CSize bad : {CSize(0, 10), CSize(10, -1), CSize(kHuge, kHuge)}) {
        EXPECT_FALSE(surface.Create(bad)) << bad.cx << " x " << bad.cy;
        EXPECT_EQ(GetCurrentObject(dc->m_hDC, OBJ_BITMAP), first);
        EXPECT_EQ(SelectedSize(dc), CSize(30, 20));
        EXPECT_EQ(dc->GetPixel(29, 19), RGB(10, 20, 30)) << "the picture survives a failed Create";
    }

    ASSERT_TRUE(surface.Create(CSize(40, 10)));
    EXPECT_EQ(SelectedSize(dc), CSize(40, 10));
    // GetObjectType gives 0 for a handle that is no longer a GDI object. GDI does not delete a
    // bitmap while it is selected in a context, so the old one has to be deselected first.
    EXPECT_EQ(GetObjectType(first), 0u) << "the first bitmap was deselected and deleted";
    HGDIOBJ second = GetCurrentObject(dc->m_hDC, OBJ_BITMAP);
    surface.Release();
    EXPECT_EQ(GetObjectType(second), 0u);
    // The context is still used after Release: only the bitmap goes, and dc stays usable with
    // another one selected.
    EXPECT_NE(GetCurrentObject(dc->m_hDC, OBJ_BITMAP), second);
}

TEST(MemDC, OneBitmapAliveAndFillCoversTheWholeStrip) {
    CMemDC strip;
    EXPECT_STREQ(strip.GetRuntimeClass()->m_lpszClassName, "CMemDC");
    CDC* dc = strip.GetDC();
    EXPECT_EQ(SelectedSize(dc), CSize(1, 1)) << "a new strip is 1 x 1";

    std::vector<HGDIOBJ> earlier;
    for (int i = 0; i < 5; ++i) {
        // Each handle is taken before Create replaces it: the first is the 1 x 1 bitmap, the other
        // four are strips. The strip from the fifth Create is not in the list, as it must stay
        // alive.
        earlier.push_back(GetCurrentObject(dc->m_hDC, OBJ_BITMAP));
        ASSERT_TRUE(strip.Create(12, 1456));
    }
    for (HGDIOBJ b : earlier) EXPECT_EQ(GetObjectType(b), 0u);
    EXPECT_EQ(SelectedSize(dc), CSize(12, 1456));

    strip.Fill(RGB(1, 2, 3));
    EXPECT_EQ(dc->GetPixel(0, 0), RGB(1, 2, 3));
    EXPECT_EQ(dc->GetPixel(11, 1455), RGB(1, 2, 3));
    // Right and bottom are exclusive, so this rectangle covers pixels 2 and 3 each way: (3, 3)
    // changes and (4, 4) keeps the first colour.
    RECT part = {2, 2, 4, 4};
    strip.Fill(RGB(9, 9, 9), &part);
    EXPECT_EQ(dc->GetPixel(3, 3), RGB(9, 9, 9));
    EXPECT_EQ(dc->GetPixel(4, 4), RGB(1, 2, 3));

    EXPECT_FALSE(strip.Create(0, 5));
    EXPECT_FALSE(strip.Create(kHuge, kHuge));
    EXPECT_EQ(SelectedSize(dc), CSize(12, 1456)) << "a failed Create keeps the strip";
    EXPECT_EQ(dc->GetPixel(11, 1455), RGB(1, 2, 3));
}

TEST(DialogBrush, OneSharedBrushOfThePlateColour) {
    HBRUSH brush = GetDialogBkBrush();
    // Both calls return the same handle, so a caller that deleted the brush would take it from the
    // other users too.
    EXPECT_EQ(GetDialogBkBrush(), brush);
    LOGBRUSH lb{};
    ASSERT_EQ(GetObjectA(brush, sizeof lb, &lb), (int)sizeof lb);
    EXPECT_EQ(lb.lbStyle, (UINT)BS_SOLID);
    EXPECT_EQ(lb.lbColor, RGB(212, 208, 199));
}

TEST_F(ControlsTest, TextLabelShowsTheNumberAtTheCornerOrTheTextBesideIt) {
    HWND label = Item(IDC_T_LABEL);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Whether anything was drawn in a client rectangle of the label (the dialog's face behind it).
    auto inked = [&](int left, int top, int right, int bottom) {
        // One pixel that differs from the face colour is enough, so the test does not depend on
        // the font's exact shapes.
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (ScreenPixel(label, x, y) != face) return true;
        return false;
    };
    auto repaint = [&] {
        // The dialog is erased along with its children, so that ink from the previous setting is
        // not counted in the next check.
        RedrawWindow(dlg.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
    };
    // Once the drawn part shows, the rest of the same picture is on the screen too.
    auto shows = [&](int left, int top, int right, int bottom) {
        return z58test::ScreenShows([&] { return inked(left, top, right, bottom); }, [] { Pump(5); });
    };
    dlg.label.SetText("8888");
    // 0 is a number to show, so ink is expected at the top left corner and none in the text's
    // area; -1 below switches to the text.
    dlg.label.SetNumber(0);
    repaint();
    EXPECT_TRUE(shows(0, 0, 10, 16));
    EXPECT_FALSE(inked(32, 10, 60, 26));
    dlg.label.SetNumber(-1);
    repaint();
    EXPECT_TRUE(shows(32, 10, 60, 26));
    EXPECT_FALSE(inked(0, 0, 10, 10));
}
