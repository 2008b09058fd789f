// What a user sees of a window: the screen's pixels (the Xvfb display reports exact colours) and
// the tooltips its owner shows. Read in this process (tooltip texts are not marshalled).
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace z58test {

// The screen's pixel at a client point of the window.
COLORREF ScreenPixel(HWND window, int x, int y);
// Runs pump() until the screen shows what is wanted (a window's drawing reaches the screen a
// little later) or the time-out; whether it did.
bool ScreenShows(const std::function<bool()>& wanted, const std::function<void()>& pump, DWORD timeoutMs = 2000);

struct TooltipTool {
    HWND tooltip = nullptr;
    HWND covers = nullptr;  // the window a whole-window tool covers
    std::wstring text;
};
// Every tool of the tooltip windows that the top-level window owns.
std::vector<TooltipTool> TooltipTools(HWND owner);

}  // namespace z58test
