#include "WindowDriver.h"

#include <commctrl.h>

#include <cstring>

namespace z58win {

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs, DWORD pollMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(pollMs);
    }
}

namespace {
struct Search {
    DWORD process;
    const std::function<bool(HWND)>* match;
    HWND found;
};

BOOL CALLBACK Visit(HWND h, LPARAM p) {
    auto* s = reinterpret_cast<Search*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != s->process || !IsWindowVisible(h) || !(*s->match)(h)) return TRUE;
    s->found = h;
    return FALSE;
}

bool IsDialog(HWND h) {
    char cls[16] = {};
    GetClassNameA(h, cls, sizeof cls);
    return std::strcmp(cls, "#32770") == 0;
}
}  // namespace

HWND FindTopLevel(DWORD process, const std::function<bool(HWND)>& match) {
    Search s{process, &match, nullptr};
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

HWND FindMainDialog(DWORD process) {
    return FindTopLevel(process, [](HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        return GetDlgItem(h, 10001) && GetDlgItem(h, 10015) && r.right - r.left == 600 && r.bottom - r.top == 505;
    });
}

HWND FindDialogWith(DWORD process, int controlId, HWND excluded) {
    return FindTopLevel(process, [&](HWND h) { return h != excluded && IsDialog(h) && GetDlgItem(h, controlId); });
}

void Click(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void Key(HWND window, UINT virtualKey) {
    PostMessageA(window, WM_KEYDOWN, virtualKey, 1);
    PostMessageA(window, WM_KEYUP, virtualKey, 0xC0000001);
}

void ChooseComboItem(HWND dialog, int id, int index) {
    HWND combo = GetDlgItem(dialog, id);
    SendMessageA(combo, CB_SETCURSEL, index, 0);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

void SetText(HWND control, const std::wstring& text) {
    SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring Text(HWND window) {
    // Sent, not GetWindowText: for another process's window that reads only a stored caption.
    wchar_t buffer[1024] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000, &copied);
    return buffer;
}

std::wstring Caption(HWND window) {
    wchar_t buffer[1024] = {};
    GetWindowTextW(window, buffer, 1024);
    return buffer;
}

std::wstring ComboItem(HWND combo, int index) {
    const LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
    if (n == CB_ERR || n > 1000) return L"";
    wchar_t buffer[1024] = {};
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

int ComboCount(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); }
int ComboSelection(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

RECT RectIn(HWND dialog, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT ClientOnScreen(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

namespace {
HWND VisibleTooltip(DWORD process) {
    return FindTopLevel(process, [](HWND h) {
        char cls[32] = {};
        GetClassNameA(h, cls, sizeof cls);
        return std::strcmp(cls, TOOLTIPS_CLASSA) == 0;
    });
}

// The text of the tool a tooltip of another process shows: its TTM_GETCURRENTTOOLW answer, in a
// block of the tooltip's own process (tooltip messages carry their pointers unmarshalled).
std::wstring CurrentToolText(HWND tooltip) {
    DWORD process = 0;
    GetWindowThreadProcessId(tooltip, &process);
    HANDLE target = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
    if (!target) return L"";
    constexpr SIZE_T kBlock = 4096, kTextAt = 512;
    auto* remote = static_cast<BYTE*>(VirtualAllocEx(target, nullptr, kBlock, MEM_COMMIT, PAGE_READWRITE));
    std::wstring text;
    if (remote) {
        TTTOOLINFOW info = {};
        info.cbSize = TTTOOLINFOW_V2_SIZE;
        info.lpszText = reinterpret_cast<LPWSTR>(remote + kTextAt);
        const wchar_t none = 0;
        WriteProcessMemory(target, remote, &info, sizeof info, nullptr);
        WriteProcessMemory(target, remote + kTextAt, &none, sizeof none, nullptr);
        DWORD_PTR found = 0;
        SendMessageTimeoutW(tooltip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 5000,
                            &found);
        wchar_t buffer[(kBlock - kTextAt) / sizeof(wchar_t)] = {};
        if (found && ReadProcessMemory(target, remote + kTextAt, buffer, sizeof buffer - sizeof(wchar_t), nullptr))
            text = buffer;
        VirtualFreeEx(target, remote, 0, MEM_RELEASE);
    }
    CloseHandle(target);
    return text;
}

// The mouse to a screen point, once the cursor is there.
void MouseToScreen(int x, int y) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in = {};
    in.type = INPUT_MOUSE;
    // Rounded up: the normalised coordinate maps back to this very pixel.
    in.mi.dx = (x * 65536 + w - 1) / w;
    in.mi.dy = (y * 65536 + h - 1) / h;
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
    WaitUntil([&] {
        POINT p{};
        GetCursorPos(&p);
        return p.x == x && p.y == y;
    }, 1000, 5);
}
}  // namespace

void MouseButton(bool down, bool right) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = right ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                          : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
    SendInput(1, &in, sizeof in);
}

void Settle(HWND window) {
    // A thread answers sent messages before it takes its input, so the second of two answers
    // comes after the input queued before the first was taken and dispatched. Each answer is
    // waited for: on a loaded machine the thread can be busy for seconds, and a posted or sent
    // message that follows must not overtake the input still queued (20 s in all).
    DWORD_PTR r = 0;
    const DWORD start = GetTickCount();
    for (int answers = 0; answers < 2;) {
        if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &r)) ++answers;
        else if (!IsWindow(window) || GetTickCount() - start > 20000) break;
    }
}

// The pointer moved to the window's point and held there: on a busy display the X server can
// still deliver an earlier motion after a move, so the move is given again until the pointer has
// stayed at the point for a few polls.
void HoldMouse(HWND window, POINT p) {
    POINT want = p;
    ClientToScreen(window, &want);
    int still = 0;
    MouseToScreen(want.x, want.y);
    Settle(window);
    WaitUntil([&] {
        POINT now{};
        GetCursorPos(&now);
        if (now.x == want.x && now.y == want.y) return ++still >= 3;
        still = 0;
        MouseToScreen(want.x, want.y);
        Settle(window);
        return false;
    }, 2000);
}

void DragMouse(HWND window, POINT from, POINT to, int steps) {
    auto settle = [&] { Settle(window); };
    HoldMouse(window, from);
    MouseButton(true);
    settle();
    if (steps < 1) steps = 1;
    for (int i = 1; i < steps; ++i) {
        MoveMouse(window, from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
        settle();
    }
    HoldMouse(window, to);
    MouseButton(false);
    settle();
}

bool Activate(HWND window, DWORD timeoutMs) {
    return WaitUntil([&] {
        if (GetForegroundWindow() == window) return true;
        SetForegroundWindow(window);
        return false;
    }, timeoutMs);
}

void MoveMouse(HWND window, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(window, &p);
    MouseToScreen(p.x, p.y);
}

std::wstring HoverTooltip(HWND control, DWORD timeoutMs) {
    DWORD process = 0;
    GetWindowThreadProcessId(control, &process);
    // Away first, so that no earlier tooltip is up and the control sees the mouse enter.
    MouseToScreen(1, 1);
    WaitUntil([&] { return VisibleTooltip(process) == nullptr; }, timeoutMs);
    RECT r{};
    GetClientRect(control, &r);
    MoveMouse(control, r.right / 2, r.bottom / 2);
    MoveMouse(control, r.right / 2 + 1, r.bottom / 2);
    std::wstring text;
    WaitUntil([&] {
        HWND tip = VisibleTooltip(process);
        return tip && !(text = CurrentToolText(tip)).empty();
    }, timeoutMs);
    MouseToScreen(1, 1);
    return text;
}

}  // namespace z58win
