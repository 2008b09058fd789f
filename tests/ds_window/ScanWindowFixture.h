// Scanning from the window through the real host: z58scan --ui with the simulated scanner, whose
// chart lies on the glass (millimetres from the glass origin) with its red, green and blue patches
// at x 15..35, 35..55, 55..75, y 15..35, the grey ramp of 11 steps of 15 mm from x 15 at y 45..65
// (step i has the value round(255 i / 10)), the black registration square at x 15..65, y 75..125
// and white paper at y 70 between the ramp and the square. The view shows A4 (8.5 x 11.69 in) in
// its 267 x 365 client at zoom 1.0, so a frame drawn from view (x0, y0) to (x1, y1) covers
// x0 / 267 x 8.5 in ... and y0 / 365 x 11.69 in ... of the glass.
#pragma once
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "HostSession.h"
#include "MessageBoxWatcher.h"
#include "ScanBitmap.h"
#include "WindowSession.h"

namespace scanwin {

constexpr int kViewId = 1000, kQuitButton = 10001, kModeButton = 10002, kPreviewButton = 10014,
              kScanButton = 10015, kResetButton = 10019, kImageAdjustTab = 10021, kBatchButton = 10006;
constexpr int kColourMode = 10025, kResolution = 10026;
constexpr int kBw = 0, kGrey = 1, kColour = 3;    // colour-mode combo items
constexpr int kDpi50 = 0, kDpi100 = 1, kDpi150 = 2;  // resolution combo items

using z58win::HostFrame;
using z58win::SettingPage;
using z58win::ViewFrame;

int Luma(COLORREF c);
bool IsGrey(COLORREF c);
std::string Describe(COLORREF c);

// What the progress window showed while it was watched: each different state once, in order.
struct ProgressSight {
    RECT rect{};
    bool warmUp = false, bar = false, cancel = false;  // label 1042, bar 10001, Cancel 10003 shown
    std::wstring warmUpText, jobCounter;               // labels 1042 and 1043
    bool operator==(const ProgressSight& o) const {
        return EqualRect(&rect, &o.rect) && warmUp == o.warmUp && bar == o.bar && cancel == o.cancel &&
               warmUpText == o.warmUpText && jobCounter == o.jobCounter;
    }
};

// Watches the host's progress window (the pop-up with the Cancel button 10003) from a thread of
// its own until it is stopped.
class ProgressWatcher {
public:
    ProgressWatcher(DWORD process, HWND main);
    ~ProgressWatcher();
    std::vector<ProgressSight> Stop();
    // What it has seen so far.
    std::vector<ProgressSight> Seen() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class ScanWindow : public ::testing::Test {
public:
    ScanWindow() : folder("en") {}
    void SetUp() override { ASSERT_TRUE(folder.Ready()) << "module folder " << folder.Path(); }

    // A host started with the arguments (and variables for its environment alone), with its
    // window and a watcher that answers its message boxes with OK; an earlier one ends first.
    void Start(const std::vector<std::string>& arguments, const z58win::HostSession::Environment& environment = {});
    // Advanced mode (the window starts in the mode it was left in).
    void Advanced();
    // Advanced mode and a preview; the view's window.
    HWND AdvancedPreview();
    // The Reset button pressed and its handler run (sent, so that nothing posted later overtakes it).
    void ResetSettings();
    // The Batch button pressed: the multi-scan panel (200 x 505) once it shows, null after the wait.
    // The main dialog has moved to its place by then.
    HWND StartBatch();
    // The colour mode and resolution chosen on the General Setting page.
    void Choose(int mode, int resolution);
    // Scan pressed; the host's frames once `total` have come and the window is enabled again.
    std::vector<HostFrame> ScanUntil(size_t total);
    // The host's frames once `total` have come and the window is enabled again.
    std::vector<HostFrame> WaitForFrames(size_t total);
    // Scan pressed once the button's repeat guard (1000 ms since it last started a scan) is over.
    void ClickScan();
    // The file of the host's frame n.
    std::string Image(int n) const;
    // The received frame n against the drawn frame at the dpi: its size and the chart at its place.
    void CheckImage(const HostFrame& f, const ViewFrame& v, int dpi, int bits);
    // Scan pressed; the host's frame n, which must come, checked against the drawn frame.
    void ScanAndCheck(size_t n, const ViewFrame& v, int dpi, int bits);

    z58win::ModuleFolder folder;
    std::unique_ptr<z58win::HostSession> host;
    HWND main = nullptr;
    std::unique_ptr<z58test::MessageBoxWatcher> boxes;
    z58win::ScanButton scanButton;
};

}  // namespace scanwin
