// The steps of a user's session with the window that several window tests share: the frames the
// host reports, the General Setting page and its scan choices, Advanced mode, a preview waited for,
// the Scan button behind its repeat guard, and the multi-scan panel with its job list.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "HostSession.h"

namespace z58win {

// One "frame n: W x H pixels, X x Y dpi, B bits ..." line of the host.
struct HostFrame {
    int number = 0, width = 0, height = 0, xDpi = 0, bits = 0;
};
std::vector<HostFrame> HostFrames(const std::string& output);

// Controls of the main dialog and of the General Setting page.
namespace ctl {
constexpr int kQuit = 10001, kMode = 10002, kBatch = 10006, kPreview = 10014, kScan = 10015, kColourMode = 10025,
              kResolution = 10026, kView = 1000;
// The multi-scan panel and the job information popup.
constexpr int kAdd = 10076, kPanelQuit = 10077, kPanelClose = 10078, kInfoText = 10081, kInfoQuit = 10080;
}  // namespace ctl

// A frame in view pixels and what the host should receive of it. The view shows A4 (8.5 x 11.69 in)
// in its 267 x 365 client at zoom 1.0, so a frame from view (x0, y0) to (x1, y1) covers
// x0 / 267 x 8.5 in ... and y0 / 365 x 11.69 in ... of the glass.
struct ViewFrame {
    int x0, y0, x1, y1;
    double LeftMm() const { return x0 / 267.0 * 8.5 * 25.4; }
    double TopMm() const { return y0 / 365.0 * 11.69 * 25.4; }
    // Black-and-white images come in whole 32-pixel groups, rounded down.
    int Width(int dpi, int bits) const { return Whole(static_cast<int>((x1 - x0) / 267.0 * 8.5 * dpi), bits); }
    int Height(int dpi, int bits) const { return Whole(static_cast<int>((y1 - y0) / 365.0 * 11.69 * dpi), bits); }
    static int Whole(int n, int bits) { return bits == 1 ? n / 32 * 32 : n; }
    // A glass point (mm) in the scanned image.
    POINT At(double xMm, double yMm, int dpi) const {
        return {static_cast<int>((xMm - LeftMm()) / 25.4 * dpi), static_cast<int>((yMm - TopMm()) / 25.4 * dpi)};
    }
};

// The General Setting page: the main dialog's child dialog with the colour-mode combo.
HWND SettingPage(HWND main);
// Advanced mode (the window starts in the mode it was left in); whether the Scan button shows.
bool EnsureAdvanced(HWND main);
// The colour-mode and resolution items chosen on the page; whether both show.
bool ChooseScanMode(HWND main, int colourItem, int resolutionItem);
// Preview pressed; whether Preview.bmp came and the Preview button is enabled again in time.
bool PreviewAndWait(const ModuleFolder& folder, HWND main, DWORD timeoutMs = 60000);

// The Scan button, pressed only once its repeat guard (1000 ms since the last scan it started) is over.
class ScanButton {
public:
    void Press(HWND main);
    // Pressed twice at once (the second click inside the guard).
    void PressTwice(HWND main);
    // The guard counted from now (the host counts it from its own handling of a click).
    void Restart() { m_last = GetTickCount(); }

private:
    DWORD m_last = GetTickCount() - 5000;
};

// The host's frames once `total` have come (or the host ended) and the window is enabled again.
std::vector<HostFrame> WaitForHostFrames(HostSession& host, HWND main, size_t total, DWORD timeoutMs = 180000);

// The client rows of the window, top to bottom, where the bitmap's signature block shows with its
// left edge at x.
std::vector<int> SignatureRows(HWND window, int x, unsigned bitmap, const std::string& language);

// Types the path into the host's file dialog and presses its OK button; false when no dialog came.
bool AnswerFileDialog(DWORD process, const std::string& path);

// The visible multi-scan panel of the process (200 x 505 with its Add, Quit and Close buttons).
HWND FindMultiScanPanel(DWORD process);
// The panel's job list (its child without a control id).
HWND MultiScanList(HWND panel);
// Item `item` of the list (scrolled to its top) shows the selection outline on its left edge: the
// green RGB(18, 153, 27) drawn NOT-XOR on the item background RGB(232, 232, 232).
bool ItemOutlined(HWND list, int item);
// The same for the item whose top lies at the client row (a scrolled list).
bool OutlinedAt(HWND list, int itemTop);
// A click on item `item` of the list at its top; whether the item shows the outline afterwards.
bool SelectItem(HWND list, int item);

// Film. The holder's scene, 180 x 280 pixels (0.9 x 1.4 in) as it lies on the glass: the left half
// red, the right half blue; the top half bright, the bottom half at 40 %; a white band over the top
// 15 % and a black one under the bottom 15 %. As a 24-bit BMP, or its negative.
namespace film {
constexpr int kScanFilm = 10084, kFlip = 10088, kRotateCw = 10090;
constexpr int kPanelCheck = 10080;  // the hidden check picture that marks a film panel
constexpr int kRecordBytes = 4452, kHeadBytes = 12;  // FilmSettings.dat: head, one record a frame
}  // namespace film
std::vector<unsigned char> FilmSceneBitmap(bool negative);
// Advanced mode with a film source (1 colour negative, 2 colour positive): colour 24-bit at 100 dpi,
// Auto cut on (frame panels) or off (the film-strip view); the holder (scenario "film.ini") holds the
// scene as that film. Whether all was written.
bool StoreFilmSource(const ModuleFolder& folder, int source, bool autoCut = true);
// The visible film frame panels, left to right and top to bottom.
std::vector<HWND> VisibleFilmPanels(HWND main);
// The panel's film view (its only visible child without an id).
HWND FilmView(HWND panel);
// A FilmSettings.dat of `count` frames made from a saved one-frame file: frame i is frame 0 with the
// General Adjust brightness `brightness[i]` (0 past the list) on the RGB channel.
std::vector<unsigned char> FilmFramesFile(const std::vector<unsigned char>& saved, int count,
                                          const std::vector<int>& brightness);

}  // namespace z58win
