// What a user sees of a window: the screen's pixels (the Xvfb display reports exact colours) and
// the tooltips its owner shows. Read in this process (tooltip texts are not marshalled).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace z58test {

// The screen's pixel at a client point of the window.
COLORREF ScreenPixel(HWND window, int x, int y);

struct TooltipTool {
    HWND tooltip = nullptr;
    HWND covers = nullptr;  // the window a whole-window tool covers
    std::wstring text;
};
// Every tool of the tooltip windows that the top-level window owns.
std::vector<TooltipTool> TooltipTools(HWND owner);

}  // namespace z58test
