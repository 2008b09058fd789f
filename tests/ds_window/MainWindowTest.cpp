// The main window through the real host: z58scan --ui opens and enables the data source through
// the stand-in Source Manager (the real adapter, library and simulated scanner behind it) and this
// program finds, drives and photographs the window in the host's process, in both languages.
// Screenshots of the named states go to the build's artefacts folder and are checked by the
// signature pixels of the bitmaps the controls show.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "HostSession.h"
#include "MessageBoxWatcher.h"
#include "Screenshot.h"
#include "WindowDriver.h"
#include "WindowExpectations.h"

using namespace z58win;

namespace {

const COLORREF kEmptyPreview = RGB(110, 110, 110);

std::string ShortLanguage(const std::string& language) { return language == "zh-CN" ? "zh" : "en"; }

class MainWindow : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(folder.Ready()) << "module folder " << folder.Path(); }

    std::string Language() const { return GetParam(); }
    std::wstring String(UINT id) const { return expect::ModuleString(folder.DsPath(), id); }
    std::string Artefact(const std::string& state) const {
        return ArtefactPath("window-" + state + "-" + ShortLanguage(Language()) + ".bmp");
    }

    // A screenshot of the main dialog with the mouse out of the way, saved under the state's name.
    Screenshot Photograph(HWND main, const std::string& state) {
        MoveMouse(GetDesktopWindow(), 1, 1);
        RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Screenshot shot;
        // The drawing reaches the screen a little after the window has painted.
        WaitUntil([&] {
            shot = Screenshot::OfWindow(main);
            return ShowsSignature(shot, main, 576, 4, 10011, Language());
        }, 5000);
        EXPECT_TRUE(shot.Save(Artefact(state))) << state;
        return shot;
    }

    void ExpectFaces(const Screenshot& shot, HWND main, const std::vector<expect::Face>& faces) {
        for (const expect::Face& f : faces) {
            const RECT r = RectIn(main, GetDlgItem(main, f.id));
            EXPECT_TRUE(ShowsSignature(shot, main, r.left, r.top, f.bitmap, Language()))
                << "control " << f.id << " shows bitmap " << f.bitmap;
        }
    }

    void ExpectShown(HWND main, const std::vector<int>& shown, const std::vector<int>& hidden) {
        for (int id : shown) EXPECT_TRUE(IsWindowVisible(GetDlgItem(main, id))) << id << " shown";
        for (int id : hidden) EXPECT_FALSE(IsWindowVisible(GetDlgItem(main, id))) << id << " hidden";
    }

    ModuleFolder folder{Language()};
};

// The controls of the other mode, which this mode hides.
std::vector<int> Others(const std::vector<int>& shown, const std::vector<int>& other) {
    std::vector<int> hidden = expect::kAlwaysHidden;
    for (int id : other)
        if (std::find(shown.begin(), shown.end(), id) == shown.end()) hidden.push_back(id);
    return hidden;
}

TEST_P(MainWindow, OpensInPrimaryModeWithItsShapeControlsAndTooltips) {
    z58test::MessageBoxWatcher boxes(IDOK, 20, 0);
    HostSession host(folder);
    ASSERT_TRUE(host.Started());
    HWND main = host.WaitForMainDialog();
    ASSERT_NE(main, nullptr) << host.Errors();

    // One top-level window of 600 x 505 at the centre of the screen.
    int windows = 0;
    FindTopLevel(host.ProcessId(), [&](HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        windows += r.right - r.left == 600 && r.bottom - r.top == 505;
        return false;
    });
    EXPECT_EQ(windows, 1);
    RECT w{};
    GetWindowRect(main, &w);
    EXPECT_EQ(w.left, GetSystemMetrics(SM_CXSCREEN) / 2 - 300);
    EXPECT_EQ(w.top, GetSystemMetrics(SM_CYSCREEN) / 2 - 252);

    // Its region: a rounded rectangle over the top half united with a plain rectangle.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(main, region), ERROR);
    HRGN top = CreateRoundRectRgn(0, 0, 600, 252, 22, 22), body = CreateRoundRectRgn(0, 168, 600, 673, 1, 1);
    HRGN expected = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(expected, top, body, RGN_OR);
    EXPECT_TRUE(EqualRgn(region, expected));
    EXPECT_FALSE(PtInRegion(region, 0, 0)) << "rounded top corner";
    EXPECT_TRUE(PtInRegion(region, 0, 504)) << "square bottom corner";
    for (HRGN r : {region, top, body, expected}) DeleteObject(r);

    for (const expect::ControlRect& c : expect::kControls) {
        const RECT r = RectIn(main, GetDlgItem(main, c.id));
        EXPECT_EQ(r.left, c.x) << c.id;
        EXPECT_EQ(r.top, c.y) << c.id;
        if (c.id == 10086) continue;  // a drop-down list's height holds its list
        EXPECT_EQ(r.right - r.left, c.width) << c.id;
        EXPECT_EQ(r.bottom - r.top, c.height) << c.id;
    }
    ExpectShown(main, expect::kShownPrimary, Others(expect::kShownPrimary, expect::kShownAdvanced));

    const Screenshot shot = Photograph(main, "primary-fresh");
    ExpectFaces(shot, main, expect::kPrimaryFaces);
    EXPECT_TRUE(ShowsSignature(shot, main, 0, 0, 10010, Language()) ||
                shot.At(main, 3, 3) == Signature(10010, Language()))
        << "Primary background";
    EXPECT_EQ(shot.At(main, 27 + 130, 104 + 180), kEmptyPreview) << "the empty preview";

    // Tooltips show over the active window.
    ASSERT_TRUE(Activate(main));
    EXPECT_EQ(HoverTooltip(GetDlgItem(main, 10001)), String(44));
    EXPECT_EQ(HoverTooltip(GetDlgItem(main, 10002)), String(45));
    EXPECT_EQ(HoverTooltip(GetDlgItem(main, 10009)), String(34));

    // Quit: one close request, and the host closes the source.
    Click(main, 10001);
    EXPECT_NE(host.WaitForExit(), STILL_ACTIVE);
    EXPECT_EQ(folder.CountLogLines({"notify CLOSEDSREQ"}), 1);
    EXPECT_EQ(folder.CountLogLines({"dat=0x0009 msg=0x0501", "-> 0"}), 1) << "MSG_DISABLEDS";
    EXPECT_EQ(folder.CountLogLines({"dat=0x0003 msg=0x0402", "-> 0"}), 1) << "MSG_CLOSEDS";
    EXPECT_EQ(boxes.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Languages, MainWindow, ::testing::Values("en", "zh-CN"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             return std::string(p.param) == "en" ? std::string("English") : std::string("Chinese");
                         });

}  // namespace
