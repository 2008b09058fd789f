#include "WindowSession.h"

#include <cstdio>

#include "Screenshot.h"
#include "WindowDriver.h"

namespace z58win {

std::vector<HostFrame> HostFrames(const std::string& output) {
    std::vector<HostFrame> frames;
    size_t at = 0;
    while ((at = output.find("frame ", at)) != std::string::npos) {
        HostFrame f;
        int yDpi = 0;
        if (std::sscanf(output.c_str() + at, "frame %d: %d x %d pixels, %d x %d dpi, %d bits", &f.number, &f.width,
                        &f.height, &f.xDpi, &yDpi, &f.bits) == 6)
            frames.push_back(f);
        at += 6;
    }
    return frames;
}

namespace {
BOOL CALLBACK FindPage(HWND w, LPARAM out) {
    if (GetDlgItem(w, ctl::kColourMode) && GetDlgItem(w, ctl::kResolution)) {
        *reinterpret_cast<HWND*>(out) = w;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

HWND SettingPage(HWND main) {
    HWND page = nullptr;
    EnumChildWindows(main, FindPage, reinterpret_cast<LPARAM>(&page));
    return page;
}

bool EnsureAdvanced(HWND main) {
    if (!IsWindowVisible(GetDlgItem(main, ctl::kScan))) Click(main, ctl::kMode);
    return WaitUntil([&] { return IsWindowVisible(GetDlgItem(main, ctl::kScan)) != 0; }, 5000);
}

bool ChooseScanMode(HWND main, int colourItem, int resolutionItem) {
    HWND page = SettingPage(main);
    if (!page) return false;
    ChooseComboItem(page, ctl::kColourMode, colourItem);
    ChooseComboItem(page, ctl::kResolution, resolutionItem);
    return WaitUntil([&] {
        return ComboSelection(GetDlgItem(page, ctl::kColourMode)) == colourItem &&
               ComboSelection(GetDlgItem(page, ctl::kResolution)) == resolutionItem;
    }, 3000);
}

bool PreviewAndWait(const ModuleFolder& folder, HWND main, DWORD timeoutMs) {
    folder.Remove("Preview.bmp");
    Click(main, ctl::kPreview);
    // The button is greyed while the preview runs; the file is written at its end.
    return WaitUntil([&] { return folder.Exists("Preview.bmp") && IsWindowEnabled(GetDlgItem(main, ctl::kPreview)); },
                     timeoutMs);
}

void ScanButton::Press(HWND main) {
    WaitUntil([&] { return GetTickCount() - m_last > 1100; }, 2000);
    Click(main, ctl::kScan);
    m_last = GetTickCount();
}

void ScanButton::PressTwice(HWND main) {
    Press(main);
    Click(main, ctl::kScan);
}

std::vector<HostFrame> WaitForHostFrames(HostSession& host, HWND main, size_t total, DWORD timeoutMs) {
    WaitUntil([&] { return HostFrames(host.Output()).size() >= total || !host.Running(); }, timeoutMs);
    WaitUntil([&] { return !host.Running() || IsWindowEnabled(GetDlgItem(main, ctl::kScan)) != 0; }, 20000);
    return HostFrames(host.Output());
}

std::vector<int> SignatureRows(HWND window, int x, unsigned bitmap, const std::string& language) {
    const Screenshot shot = Screenshot::OfWindow(window);
    RECT client{};
    GetClientRect(window, &client);
    std::vector<int> rows;
    for (int y = 0; y + 4 <= client.bottom; ++y)
        if (ShowsSignature(shot, window, x, y, bitmap, language)) rows.push_back(y);
    return rows;
}

bool AnswerFileDialog(DWORD process, const std::string& path) {
    HWND dialog = nullptr;
    auto nameBox = [](HWND d) {
        HWND box = GetDlgItem(d, 1148);  // the name combo of the explorer-style dialog
        return box ? box : GetDlgItem(d, 1152);
    };
    if (!WaitUntil([&] { return (dialog = FindTopLevel(process, [&](HWND w) { return nameBox(w) != nullptr; })) != nullptr; },
                   10000))
        return false;
    SetText(nameBox(dialog), std::wstring(path.begin(), path.end()));
    Click(dialog, IDOK);
    return WaitUntil([&] { return !IsWindow(dialog); }, 10000);
}

HWND FindMultiScanPanel(DWORD process) {
    return FindTopLevel(process, [](HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r.right - r.left == 200 && r.bottom - r.top == 505 && GetDlgItem(w, ctl::kAdd) &&
               GetDlgItem(w, ctl::kPanelQuit) && GetDlgItem(w, ctl::kPanelClose);
    });
}

HWND MultiScanList(HWND panel) {
    for (HWND child = GetWindow(panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgCtrlID(child) == 0) return child;
    return nullptr;
}

}  // namespace z58win

namespace z58win {

bool OutlinedAt(HWND list, int itemTop) {
    constexpr COLORREF kOutline = RGB(255 & ~(18 ^ 232), 255 & ~(153 ^ 232), 255 & ~(27 ^ 232));
    return Screenshot::OfWindow(list).At(list, 2, itemTop + 75) == kOutline;
}

bool ItemOutlined(HWND list, int item) { return OutlinedAt(list, item * 150); }

bool SelectItem(HWND list, int item) {
    MoveMouse(list, 40, item * 150 + 75);
    Settle(list);
    MouseButton(true);
    MouseButton(false);
    Settle(list);
    return WaitUntil([&] { return ItemOutlined(list, item); }, 5000);
}

}  // namespace z58win
