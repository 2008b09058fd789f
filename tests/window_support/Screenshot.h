// What the screen shows: a rectangle of the display copied into memory (the Xvfb display gives
// exact colours), its pixels, and the generated bitmaps' signature blocks (the top-left 4 x 4
// pixels of every bitmap: red = number >> 8, green = number & 0xFF, blue 0x5A in the English
// and 0xA5 in the Chinese build). Screenshots of named states are kept as BMP files in the build
// folder's artefacts/ folder. Rendered text is never compared by its pixels.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace z58win {

class Screenshot {
public:
    // The screen's pixels inside the rectangle (screen coordinates), taken now.
    static Screenshot Take(const RECT& screen);
    // The window's rectangle.
    static Screenshot OfWindow(HWND window);

    bool Empty() const { return m_pixels.empty(); }
    const RECT& Area() const { return m_area; }
    // The pixel at a screen point (black outside the rectangle).
    COLORREF AtScreen(int x, int y) const;
    // The pixel at a client point of the window.
    COLORREF At(HWND window, int x, int y) const;
    // Writes a 24-bit BMP.
    bool Save(const std::string& path) const;

private:
    RECT m_area{};
    std::vector<uint8_t> m_pixels;  // top-down rows of blue, green, red
};

// The signature colour of a bitmap in a language build ("en" or "zh-CN").
COLORREF Signature(unsigned bitmapId, const std::string& language);
// The window shows the bitmap's signature block with its top-left corner at the client point.
bool ShowsSignature(const Screenshot& shot, HWND window, int x, int y, unsigned bitmapId, const std::string& language);
// Screenshots of the window taken until one satisfies shown or timeoutMs passes (the drawing of a
// change reaches the screen a little later); the last one kept in shot. True when one satisfied it.
bool ScreenshotWhen(HWND window, Screenshot& shot, const std::function<bool(const Screenshot&)>& shown,
                    DWORD timeoutMs = 5000);
// The same where only the answer counts.
bool ScreenshotWhen(HWND window, const std::function<bool(const Screenshot&)>& shown, DWORD timeoutMs = 5000);
// The same with the pointer out of the way (no control shows its hover face) and the window whole
// (window itself when null, or a parent of it) redrawn first and again after a shot that misses (at
// most every quarter second, so that a redraw reaches the screen before the next):
// controls that overlap by a pixel or two show the later one's edge, and one that repaints alone
// afterwards (its hover ending) covers its neighbour's.
bool PhotographWhen(HWND window, Screenshot& shot, const std::function<bool(const Screenshot&)>& shown,
                    HWND whole = nullptr, DWORD timeoutMs = 5000);
// The build folder's artefacts\ folder (created) + name.
std::string ArtefactPath(const std::string& name);

}  // namespace z58win
