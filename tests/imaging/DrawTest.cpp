// Drawing an image into a device context (Windows only).
#include <gtest/gtest.h>

#include <windows.h>

#include "ScanImage.h"

namespace {
// A 32-bit top-down DIB section in a memory DC, w x h pixels, filled with 0x11.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    DWORD* px = nullptr;
    int w, h;
    Surface(int width, int height) : w(width), h(height) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        px = static_cast<DWORD*>(bits);
        old = SelectObject(dc, bmp);
        for (int i = 0; i < w * h; ++i) px[i] = 0x111111;
    }
    ~Surface() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    DWORD At(int x, int y) const { return px[y * w + x] & 0xFFFFFF; }
};
}  // namespace

TEST(Draw, ColourAndGreyImagesReachTheSurface) {
    // 24-bit: 2 x 2, drawn 1:1 and stretched 2:1
    CScanImage c;
    ASSERT_TRUE(c.Create(3, 8, 2, 2, 300, 300));
    const BYTE rgb[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    memcpy(c.GetBits(), rgb, 12);
    Surface s(4, 4);
    ASSERT_NE(s.px, nullptr);
    RECT dst = {0, 0, 2, 2}, src = {0, 0, 2, 2};
    EXPECT_EQ(c.Draw(s.dc, &dst, &src, SRCCOPY), TRUE);
    GdiFlush();
    EXPECT_EQ(s.At(0, 0), 0xFF0000u);  // red, as 0x00RRGGBB
    EXPECT_EQ(s.At(1, 0), 0x00FF00u);
    EXPECT_EQ(s.At(0, 1), 0x0000FFu);
    EXPECT_EQ(s.At(1, 1), 0x0A141Eu);
    EXPECT_EQ(s.At(2, 0), 0x111111u);
    RECT big = {0, 0, 4, 4}, part = {1, 1, 2, 2};
    EXPECT_EQ(c.Draw(s.dc, &big, &part, SRCCOPY), TRUE);
    GdiFlush();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(s.At(x, y), 0x0A141Eu);

    // 16-bit grey shows its high bytes; 48-bit colour too; a rectangle past the image is limited
    CScanImage g;
    ASSERT_TRUE(g.Create(1, 16, 1, 1, 0, 0));
    reinterpret_cast<WORD*>(g.GetBits())[0] = 0x80FF;
    Surface s2(2, 2);
    RECT one = {0, 0, 1, 1}, beyond = {0, 0, 5, 5};
    EXPECT_EQ(g.Draw(s2.dc, &one, &beyond, SRCCOPY), TRUE);
    GdiFlush();
    EXPECT_EQ(s2.At(0, 0), 0x808080u);
    CScanImage c48;
    ASSERT_TRUE(c48.Create(3, 16, 1, 1, 0, 0));
    WORD* w = reinterpret_cast<WORD*>(c48.GetBits());
    w[0] = 0x1234; w[1] = 0x5678; w[2] = 0x9ABC;
    EXPECT_EQ(c48.Draw(s2.dc, &one, &one, SRCCOPY), TRUE);
    GdiFlush();
    EXPECT_EQ(s2.At(0, 0), 0x12569Au);
}
