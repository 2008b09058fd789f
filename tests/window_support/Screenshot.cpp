/*
 * Copies part of the display into memory and polls it until it shows what a test expects. Take
 * does the copying, and the window and waiting functions are built on it. Pixels are looked up by
 * screen position, and At converts client points with the window's position at the time of the
 * call, so the window must not move between shot and lookup. A shot that could not be taken has no
 * pixels and an empty area, and its lookups give 0.
 */
#include "Screenshot.h"

#include <cstdio>

#include "HostSession.h"
#include "WindowDriver.h"

namespace z58win {

Screenshot Screenshot::Take(const RECT& screen) {
    Screenshot shot;
    const int w = screen.right - screen.left, h = screen.bottom - screen.top;
    if (w <= 0 || h <= 0) return shot;
    HDC display = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(display);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down, so that its rows run in the same order as
    // m_pixels.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(display, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib && bits) {
        HGDIOBJ old = SelectObject(memory, dib);
        BitBlt(memory, 0, 0, w, h, display, screen.left, screen.top, SRCCOPY);
        // GDI may batch its drawing, so the copy has to be finished before the bits are read
        // directly.
        GdiFlush();
        // The bitmap's rows are padded to 4 bytes, m_pixels' rows are not: at w = 5 the stride is
        // 16 and 15 bytes are kept.
        const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t(3);
        shot.m_pixels.resize(static_cast<size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y)
            memcpy(&shot.m_pixels[static_cast<size_t>(y) * w * 3], static_cast<uint8_t*>(bits) + y * stride,
                   static_cast<size_t>(w) * 3);
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(memory, old);
        shot.m_area = screen;
    }
    if (dib) DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, display);
    return shot;
}

Screenshot Screenshot::OfWindow(HWND window) {
    RECT r{};
    // If this fails, r stays all zero and Take returns an empty shot.
    GetWindowRect(window, &r);
    return Take(r);
}

COLORREF Screenshot::AtScreen(int x, int y) const {
    const int w = m_area.right - m_area.left;
    // Right and bottom are exclusive. The empty area of a failed shot contains no point, so
    // m_pixels is not indexed then.
    if (x < m_area.left || x >= m_area.right || y < m_area.top || y >= m_area.bottom) return 0;
    const uint8_t* p = &m_pixels[(static_cast<size_t>(y - m_area.top) * w + (x - m_area.left)) * 3];
    return RGB(p[2], p[1], p[0]);
}

COLORREF Screenshot::At(HWND window, int x, int y) const {
    POINT p = {x, y};
    ClientToScreen(window, &p);
    return AtScreen(p.x, p.y);
}

bool Screenshot::Save(const std::string& path) const {
    if (Empty()) return false;
    const int w = m_area.right - m_area.left, h = m_area.bottom - m_area.top;
    const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    const uint32_t image = stride * static_cast<uint32_t>(h);
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER header = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + image;
    header.biSize = sizeof header;
    header.biWidth = w;
    // A positive height means bottom row first, which is why the loop below counts y down.
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biSizeImage = image;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(&file, sizeof file, 1, f) == 1 && std::fwrite(&header, sizeof header, 1, f) == 1;
    // Only the first w * 3 bytes are overwritten per row, so the padding stays zero.
    std::vector<uint8_t> row(stride, 0);
    for (int y = h - 1; ok && y >= 0; --y) {
        memcpy(row.data(), &m_pixels[static_cast<size_t>(y) * w * 3], static_cast<size_t>(w) * 3);
        ok = std::fwrite(row.data(), 1, stride, f) == stride;
    }
    // The file is closed even after a failed write, and the close counts too, because buffered
    // data may only be written then.
    return std::fclose(f) == 0 && ok;
}

COLORREF Signature(unsigned bitmapId, const std::string& language) {
    // Number 300 in the English build gives red 1, green 44, blue 0x5A. Any language other than
    // "zh-CN" gets the English blue.
    return RGB(bitmapId >> 8, bitmapId & 0xFF, language == "zh-CN" ? 0xA5 : 0x5A);
}

bool ShowsSignature(const Screenshot& shot, HWND window, int x, int y, unsigned bitmapId, const std::string& language) {
    // The comparison is exact, so one differing pixel of the 16 is enough for a miss.
    const COLORREF want = Signature(bitmapId, language);
    for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx)
            if (shot.At(window, x + dx, y + dy) != want) return false;
    return true;
}

bool ScreenshotWhen(HWND window, Screenshot& shot, const std::function<bool(const Screenshot&)>& shown, DWORD timeoutMs) {
    // WaitUntil tests the condition before the clock, so at least one shot is taken even with a
    // timeout of 0. After a timeout, shot holds the last miss, which can still be saved.
    return WaitUntil([&] {
        shot = Screenshot::OfWindow(window);
        return shown(shot);
    }, timeoutMs);
}

bool ScreenshotWhen(HWND window, const std::function<bool(const Screenshot&)>& shown, DWORD timeoutMs) {
    Screenshot shot;
    return ScreenshotWhen(window, shot, shown, timeoutMs);
}

bool PhotographWhen(HWND window, Screenshot& shot, const std::function<bool(const Screenshot&)>& shown, HWND whole,
                    DWORD timeoutMs) {
    MoveMouse(GetDesktopWindow(), 1, 1);
    if (!whole) whole = window;
    DWORD redrawn = 0;
    auto redraw = [&] {
        // RDW_ALLCHILDREN takes in the controls, so neighbours that overlap are painted again
        // together.
        RedrawWindow(whole, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        redrawn = GetTickCount();
    };
    redraw();
    constexpr DWORD kSettleMs = 250;  // not again before the last redraw has had time to reach the screen
    return ScreenshotWhen(window, shot, [&](const Screenshot& s) {
        if (shown(s)) return true;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (GetTickCount() - redrawn >= kSettleMs) redraw();
        return false;
    }, timeoutMs);
}

std::string ArtefactPath(const std::string& name) {
    const std::string folder = ProgramFolder() + "..\\artefacts\\";
    // The result is ignored because the call also fails when the folder already exists.
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder + name;
}

}  // namespace z58win
