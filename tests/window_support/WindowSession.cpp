/*
 * Steers the window by control id and judges the outcome from three sources: the text the host
 * prints, the files in the module folder, and pixels of screenshots. Actions are followed by
 * polling with a time limit, since the window belongs to another process and reacts in its own
 * time. The second half makes film test data as raw little-endian bytes and finds the film panels
 * by their child controls. Apart from the time ScanButton keeps, nothing is remembered between
 * calls, so window handles are looked up afresh.
 */
#include "WindowSession.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Screenshot.h"
#include "WindowDriver.h"

namespace z58win {

// Tries to parse at each "frame " in the text and keeps only places where all six numbers convert,
// so other lines with that word and half-printed lines drop out. "frame 1: 850 x 1169 pixels, 100
// x 100 dpi, 24 bits" gives number 1, 850 x 1169, xDpi 100, bits 24; the vertical dpi is read only
// to reach the bits.
std::vector<HostFrame> HostFrames(const std::string& output) {
    std::vector<HostFrame> frames;
    size_t at = 0;
    while ((at = output.find("frame ", at)) != std::string::npos) {
        HostFrame f;
        int yDpi = 0;
        if (std::sscanf(output.c_str() + at, "frame %d: %d x %d pixels, %d x %d dpi, %d bits", &f.number, &f.width,
                        &f.height, &f.xDpi, &yDpi, &f.bits) == 6)
            frames.push_back(f);
        // Steps over the six characters of "frame "; without this the search would find the same
        // place for ever.
        at += 6;
    }
    return frames;
}

namespace {
// GetDlgItem sees direct children only, so the match is the dialog that owns both combos and not
// one of its ancestors. FALSE ends the enumeration at the first match; with no match the caller's
// handle stays null.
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
    // Clicked only while Scan is hidden, so a window already in Advanced mode is left alone.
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
    // A Preview.bmp from an earlier run would satisfy the wait below at once, so it goes before
    // the click.
    folder.Remove("Preview.bmp");
    Click(main, ctl::kPreview);
    // The button is greyed while the preview runs; the file is written at its end.
    return WaitUntil([&] { return folder.Exists("Preview.bmp") && IsWindowEnabled(GetDlgItem(main, ctl::kPreview)); },
                     timeoutMs);
}

void ScanButton::Press(HWND main) {
    // The unsigned difference stays right when the tick count wraps round. The 1100 ms leave 100
    // ms over the guard, and the starting value of m_last, 5000 ms in the past, lets a first press
    // through without waiting.
    WaitUntil([&] { return GetTickCount() - m_last > 1100; }, 2000);
    Click(main, ctl::kScan);
    m_last = GetTickCount();
}

// The second click does not touch m_last, so the next Press counts from the first one.
void ScanButton::PressTwice(HWND main) {
    Press(main);
    Click(main, ctl::kScan);
}

std::vector<HostFrame> WaitForHostFrames(HostSession& host, HWND main, size_t total, DWORD timeoutMs) {
    // The end of the host also ends the wait, so a host that dies early does not cost the whole
    // timeout. The result can then hold fewer than `total` frames, which the caller has to check.
    WaitUntil([&] { return HostFrames(host.Output()).size() >= total || !host.Running(); }, timeoutMs);
    WaitUntil([&] { return !host.Running() || IsWindowEnabled(GetDlgItem(main, ctl::kScan)) != 0; }, 20000);
    return HostFrames(host.Output());
}

// One screenshot serves all rows, so they show the same moment. The last row tried is four above
// the client's bottom: a height of 100 gives y from 0 to 96.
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
    // Each byte becomes one wide character, which is right for ASCII paths only.
    SetText(nameBox(dialog), std::wstring(path.begin(), path.end()));
    Click(dialog, IDOK);
    return WaitUntil([&] { return !IsWindow(dialog); }, 10000);
}

// The outer window size is tested along with the buttons. If GetWindowRect fails, the rectangle
// stays zero and the window does not match.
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
    // NOT-XOR of pen and background, channel by channel: 18 ^ 232 = 250, inverted 5; 153 ^ 232 =
    // 113, inverted 142; 27 ^ 232 = 243, inverted 12. The outline therefore shows as RGB(5, 142,
    // 12), sampled halfway down the 150-pixel item.
    constexpr COLORREF kOutline = RGB(255 & ~(18 ^ 232), 255 & ~(153 ^ 232), 255 & ~(27 ^ 232));
    return Screenshot::OfWindow(list).At(list, 2, itemTop + 75) == kOutline;
}

bool ItemOutlined(HWND list, int item) { return OutlinedAt(list, item * 150); }

bool SelectItem(HWND list, int item) {
    // The middle of the item's height: item 1 is clicked at row 225. The list must be scrolled to
    // its top, as ItemOutlined assumes too.
    MoveMouse(list, 40, item * 150 + 75);
    Settle(list);
    MouseButton(true);
    MouseButton(false);
    Settle(list);
    return WaitUntil([&] { return ItemOutlined(list, item); }, 5000);
}

namespace {
// Low byte first, as BMP headers need; the cast to unsigned keeps the shift well defined for
// negative values. 258 becomes 2, 1, 0, 0.
void Put32(std::vector<unsigned char>& b, int v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(static_cast<unsigned>(v) >> (8 * i)));
}
struct PanelFinder {
    HWND main;
    std::vector<HWND> visible;
};
// EnumChildWindows also visits deeper descendants, so the parent test keeps direct children of the
// main window only. TRUE keeps the enumeration going to collect them all.
BOOL CALLBACK CollectPanel(HWND w, LPARAM p) {
    auto* f = reinterpret_cast<PanelFinder*>(p);
    if (GetParent(w) == f->main && GetDlgItem(w, film::kPanelCheck) && IsWindowVisible(w)) f->visible.push_back(w);
    return TRUE;
}
}  // namespace

std::vector<unsigned char> FilmSceneBitmap(bool negative) {
    // 180 pixels take 540 bytes, already a multiple of 4, so the rows need no padding. A change of
    // width has to keep that.
    const int w = 180, h = 280, row = w * 3;
    std::vector<unsigned char> b = {'B', 'M'};
    Put32(b, 54 + row * h);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, w);
    Put32(b, h);
    b.push_back(1), b.push_back(0), b.push_back(24), b.push_back(0);
    for (int v : {0, row * h, 7874, 7874, 0, 0}) Put32(b, v);
    // BMP rows run from the bottom up, so y, counted from the top of the scene, goes downwards.
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const double k = y < h / 2 ? 1.0 : 0.4;
            int r = x < w / 2 ? 200 : 60, g = 60, bl = x < w / 2 ? 60 : 200;
            r = static_cast<int>(r * k), g = static_cast<int>(g * k), bl = static_cast<int>(bl * k);
            // The bands are set after the dimming and so keep their full values: rows 0 to 41 are
            // 240, rows 238 to 279 are 10. The negative is taken last and turns them into 15 and
            // 245.
            if (y < h * 15 / 100) r = g = bl = 240;  // the white band
            if (y >= h * 85 / 100) r = g = bl = 10;  // the black one
            if (negative) r = 255 - r, g = 255 - g, bl = 255 - bl;
            b.push_back(static_cast<unsigned char>(bl)), b.push_back(static_cast<unsigned char>(g));
            b.push_back(static_cast<unsigned char>(r));
        }
    return b;
}

// Source 1 changes two things together: the second value of SimpleSettings.dat and the inversion
// of the scene. The first write that fails stops the rest.
bool StoreFilmSource(const ModuleFolder& folder, int source, bool autoCut) {
    std::vector<unsigned char> main;
    for (int v : {source, 2, 1, 0, 0, 0, autoCut ? 1 : 0, 50, 0, 1}) Put32(main, v);
    std::vector<unsigned char> simple;
    for (int v : {0, source == 1 ? 1 : 2, 0, 0, 266, 364}) Put32(simple, v);
    const std::string ini = "[film]\nholder = 1\nimage = film.bmp\n";
    return folder.Write("MainSettings.dat", main) && folder.Write("SimpleSettings.dat", simple) &&
           folder.Write("film.bmp", FilmSceneBitmap(source == 1)) &&
           folder.Write("film.ini", std::vector<unsigned char>(ini.begin(), ini.end()));
}

std::vector<HWND> VisibleFilmPanels(HWND main) {
    PanelFinder f{main, {}};
    EnumChildWindows(main, CollectPanel, reinterpret_cast<LPARAM>(&f));
    // Enumeration order says nothing about position, hence the sort. Panels count as one row only
    // when their tops are exactly equal.
    std::sort(f.visible.begin(), f.visible.end(), [main](HWND a, HWND b) {
        const RECT ra = RectIn(main, a), rb = RectIn(main, b);
        return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
    });
    return f.visible;
}

HWND FilmView(HWND panel) {
    for (HWND c = GetWindow(panel, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetDlgCtrlID(c) == 0 && IsWindowVisible(c)) return c;
    return nullptr;
}

// `saved` must hold at least the head and one record, 12 + 4452 bytes, and `count` must fit the
// single byte at offset 4. Three frames give 12 + 3 x 4452 = 13368 bytes.
std::vector<unsigned char> FilmFramesFile(const std::vector<unsigned char>& saved, int count,
                                          const std::vector<int>& brightness) {
    constexpr size_t kBrightness = 48 + 4140 + 44;  // in a frame record: after its own fields and the curves
    std::vector<unsigned char> out(saved.begin(), saved.begin() + film::kHeadBytes);
    out[4] = static_cast<unsigned char>(count);
    for (int i = 0; i < count; ++i) {
        std::vector<unsigned char> record(saved.begin() + film::kHeadBytes,
                                          saved.begin() + film::kHeadBytes + film::kRecordBytes);
        const int b = i < static_cast<int>(brightness.size()) ? brightness[static_cast<size_t>(i)] : 0;
        // The brightness lies 4232 bytes into the record; memcpy writes it there without any
        // demand on alignment.
        std::memcpy(record.data() + kBrightness, &b, 4);
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

}  // namespace z58win
