/*
 * Reads pixels and tooltips back from the live desktop. ScreenShows polls a caller's condition and
 * pumps between checks. TooltipTools enumerates the top-level windows with CollectTools, which
 * appends to the ToolWalk passed through the enumeration's parameter.
 */
#include "WindowProbe.h"

#include <commctrl.h>

#include <cstring>

namespace z58test {

COLORREF ScreenPixel(HWND window, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(window, &p);
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return c;
}

bool ScreenShows(const std::function<bool()>& wanted, const std::function<void()>& pump, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (wanted()) return true;
        // The unsigned difference stays right when the tick count wraps; the condition is checked
        // first, so even a zero time-out gets one look.
        if (GetTickCount() - start > timeoutMs) return false;
        pump();
        Sleep(5);
    }
}

namespace {
struct ToolWalk {
    HWND owner;
    std::vector<TooltipTool> tools;
};

BOOL CALLBACK CollectTools(HWND h, LPARAM p) {
    auto* walk = reinterpret_cast<ToolWalk*>(p);
    char cls[32] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (std::strcmp(cls, TOOLTIPS_CLASSA) != 0 || GetWindow(h, GW_OWNER) != walk->owner) return TRUE;
    const int count = (int)SendMessageW(h, TTM_GETTOOLCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        TTTOOLINFOW ti{};
        ti.cbSize = TTTOOLINFOW_V2_SIZE;
        ti.lpszText = text;
        if (!SendMessageW(h, TTM_ENUMTOOLSW, i, (LPARAM)&ti)) continue;
        // The enumeration may have overwritten the text pointer, so it is aimed at the local
        // buffer again.
        ti.lpszText = text;
        SendMessageW(h, TTM_GETTEXTW, 256, (LPARAM)&ti);
        // uId is a window handle only with TTF_IDISHWND; otherwise it is a plain number.
        walk->tools.push_back({h, (ti.uFlags & TTF_IDISHWND) ? (HWND)ti.uId : nullptr, text});
    }
    return TRUE;
}
}  // namespace

std::vector<TooltipTool> TooltipTools(HWND owner) {
    ToolWalk walk{owner, {}};
    EnumWindows(CollectTools, reinterpret_cast<LPARAM>(&walk));
    return walk.tools;
}

}  // namespace z58test
