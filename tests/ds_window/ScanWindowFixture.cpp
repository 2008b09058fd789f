/*
 * Drives the scan dialog of a separate host process and compares the images it saves with the area
 * drawn in the preview. Start creates the host, the main window handle and the message box watcher
 * that the other methods use, so it has to come first. A scan then runs from the button press
 * through the wait for frames to CheckImage, which reads that frame's bitmap and samples the
 * chart. ProgressWatcher works beside this, polling on its own thread and sharing its list of
 * sights under a mutex.
 */
#include "ScanWindowFixture.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "Screenshot.h"
#include "WindowDriver.h"

using namespace z58win;

namespace scanwin {

// Integer weights 3, 6 and 1 over 10: white gives 2550 / 10 = 255, pure green 1530 / 10 = 153.
int Luma(COLORREF c) { return (GetRValue(c) * 3 + GetGValue(c) * 6 + GetBValue(c)) / 10; }
bool IsGrey(COLORREF c) { return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c); }
std::string Describe(COLORREF c) {
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
}

// The lock guards seen alone; stop is atomic, so the loop can test it without the lock.
struct ProgressWatcher::State {
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::vector<ProgressSight> seen;
    std::thread thread;
};

ProgressWatcher::ProgressWatcher(DWORD process, HWND main) : m_state(new State) {
    // The thread keeps this raw pointer, so it must be joined before m_state is freed; the
    // destructor does that through Stop.
    State* s = m_state.get();
    s->thread = std::thread([s, process, main] {
        while (!s->stop) {
            if (HWND w = FindDialogWith(process, 10003, main)) {
                ProgressSight p;
                GetWindowRect(w, &p.rect);
                HWND warm = GetDlgItem(w, 1042);
                p.warmUp = IsWindowVisible(warm) != 0;
                p.bar = IsWindowVisible(GetDlgItem(w, 10001)) != 0;
                p.cancel = IsWindowVisible(GetDlgItem(w, 10003)) != 0;
                if (p.warmUp) p.warmUpText = Text(warm);
                if (IsWindowVisible(GetDlgItem(w, 1043))) p.jobCounter = Text(GetDlgItem(w, 1043));
                // Locked only after the window queries, so a slow answer from the host does not
                // hold up Seen.
                std::lock_guard<std::mutex> hold(s->lock);
                // Compared with the last sight only: A, A, B, A is stored as A, B, A.
                if (s->seen.empty() || !(s->seen.back() == p)) s->seen.push_back(p);
            }
            Sleep(5);
        }
    });
}

ProgressWatcher::~ProgressWatcher() { Stop(); }

std::vector<ProgressSight> ProgressWatcher::Stop() {
    m_state->stop = true;
    // The joinable test lets Stop run twice, once from a test and again from the destructor.
    if (m_state->thread.joinable()) m_state->thread.join();
    return Seen();
}

std::vector<ProgressSight> ProgressWatcher::Seen() const {
    std::lock_guard<std::mutex> hold(m_state->lock);
    return m_state->seen;
}

void ScanWindow::Start(const std::vector<std::string>& arguments, const HostSession::Environment& environment) {
    // The earlier host is destroyed here because make_unique would otherwise start the new one
    // while the old still ran.
    boxes.reset();
    host.reset();
    host = std::make_unique<HostSession>(folder, arguments, environment);
    main = host->WaitForMainDialog();
    // A failure leaves only this function, with boxes still null, so callers need
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(main, nullptr) << "no window: " << host->Errors();
    boxes = std::make_unique<z58test::MessageBoxWatcher>(IDOK, 20, host->ProcessId());
}

void ScanWindow::Advanced() { EXPECT_TRUE(EnsureAdvanced(main)); }

HWND ScanWindow::AdvancedPreview() {
    Advanced();
    EXPECT_TRUE(PreviewAndWait(folder, main)) << host->Output() << host->Errors();
    HWND view = GetDlgItem(main, kViewId);
    RECT client{};
    GetClientRect(view, &client);
    // The tests drag at fixed view coordinates, which match the glass only at this client size.
    EXPECT_EQ(client.right, 267);
    EXPECT_EQ(client.bottom, 365);
    EXPECT_TRUE(Activate(main));
    return view;
}

void ScanWindow::ResetSettings() {
    DWORD_PTR result = 0;
    // Zero means the send failed or the handler took longer than 10 seconds.
    EXPECT_NE(SendMessageTimeoutA(main, WM_COMMAND, MAKEWPARAM(kResetButton, BN_CLICKED),
                                  reinterpret_cast<LPARAM>(GetDlgItem(main, kResetButton)), SMTO_NORMAL, 10000, &result),
              0);
}

HWND ScanWindow::StartBatch() {
    Click(main, kBatchButton);
    HWND panel = nullptr;
    WaitUntil([&] {
        // The panel is recognised by its outer size; the last search result stays in panel, so a
        // timeout returns null.
        return (panel = FindTopLevel(host->ProcessId(), [&](HWND w) {
                    RECT r{};
                    GetWindowRect(w, &r);
                    return w != main && r.right - r.left == 200 && r.bottom - r.top == 505;
                })) != nullptr;
    }, 5000);
    return panel;
}

void ScanWindow::Choose(int mode, int resolution) { ASSERT_TRUE(ChooseScanMode(main, mode, resolution)); }

std::vector<HostFrame> ScanWindow::ScanUntil(size_t total) {
    // The total counts from the host's start, not from this press: a second scan waits for 2.
    ClickScan();
    return WaitForFrames(total);
}

std::vector<HostFrame> ScanWindow::WaitForFrames(size_t total) {
    const std::vector<HostFrame> frames = WaitForHostFrames(*host, main, total);
    const bool came = frames.size() >= total;
    if (!came) Screenshot::OfWindow(main).Save(ArtefactPath("scan-missing-" + std::to_string(total) + ".bmp"));
    // Not fatal: the caller receives the short list and must check its size before indexing.
    EXPECT_TRUE(came) << host->Errors() << (boxes->Count() ? boxes->Seen().back().text : std::string("no box"));
    return frames;
}

void ScanWindow::ClickScan() { scanButton.Press(main); }

std::string ScanWindow::Image(int n) const {
    return folder.File(n <= 1 ? "scan.bmp" : "scan-" + std::to_string(n) + ".bmp");
}

void ScanWindow::CheckImage(const HostFrame& f, const ViewFrame& v, int dpi, int bits) {
    SCOPED_TRACE("frame " + std::to_string(f.number));
    // A pixel of the view is 3 to 5 pixels of the image: the frame's truncations on the way.
    const int w = v.Width(dpi, bits), h = v.Height(dpi, bits), slack = bits == 1 ? 32 : 8;
    // At 8 or 24 bits a width of 850 pixels may differ by 8 + 850 / 100 = 16.
    EXPECT_NEAR(f.width, w, slack + w / 100);
    EXPECT_NEAR(f.height, h, slack + h / 100);
    EXPECT_EQ(f.xDpi, dpi);
    EXPECT_EQ(f.bits, bits);
    const ScanBitmap bmp = ScanBitmap::FromFile(Image(f.number));
    ASSERT_TRUE(bmp.Valid()) << Image(f.number);
    EXPECT_EQ(bmp.Width(), f.width);
    EXPECT_EQ(bmp.Height(), f.height);
    // The chart where the frame holds it: black inside the registration square, white paper
    // right of it, the red, green and blue patches in colour.
    auto inside = [&](POINT p) { return p.x >= 3 && p.y >= 3 && p.x < f.width - 3 && p.y < f.height - 3; };
    // This point lies 10 mm right of the black square. Points outside the frame are skipped, so a
    // selection over the ramp alone has just its size and format checked.
    const POINT white = v.At(75, 100, dpi);
    if (inside(white)) {
        const COLORREF c = bmp.At(white.x, white.y);
        EXPECT_GT(Luma(c), 190) << "paper: " << Describe(c);
        if (bits == 8) EXPECT_TRUE(IsGrey(c)) << Describe(c);
    }
    // The square spans 15 to 65 mm, so the outer points sit 8 mm inside its edges and catch a
    // larger sideways shift.
    for (double x : {23.0, 40.0, 57.0}) {
        const POINT black = v.At(x, 100, dpi);
        if (inside(black))
            EXPECT_LT(Luma(bmp.At(black.x, black.y)), 60) << "square at " << x << ": " << Describe(bmp.At(black.x, black.y));
    }
    const POINT red = v.At(25, 25, dpi), green = v.At(45, 25, dpi), blue = v.At(65, 25, dpi);
    // Green lies between red and blue on the same row, so it is inside when both are.
    if (bits == 24 && inside(red) && inside(blue)) {
        const COLORREF r = bmp.At(red.x, red.y), g = bmp.At(green.x, green.y), b = bmp.At(blue.x, blue.y);
        EXPECT_TRUE(GetRValue(r) > 150 && GetGValue(r) < 110 && GetBValue(r) < 110) << "red " << Describe(r);
        EXPECT_TRUE(GetGValue(g) > 150 && GetRValue(g) < 110 && GetBValue(g) < 110) << "green " << Describe(g);
        EXPECT_TRUE(GetBValue(b) > 150 && GetRValue(b) < 110 && GetGValue(b) < 110) << "blue " << Describe(b);
    }
}

void ScanWindow::ScanAndCheck(size_t n, const ViewFrame& v, int dpi, int bits) {
    const std::vector<HostFrame> frames = ScanUntil(n);
    // An extra frame fails as well as a missing one; n starts at 1.
    ASSERT_EQ(frames.size(), n) << host->Output();
    CheckImage(frames[n - 1], v, dpi, bits);
}

}  // namespace scanwin
