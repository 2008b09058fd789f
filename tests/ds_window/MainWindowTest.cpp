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

// A window test in one language build, with a fresh module folder.
class WindowTest : public ::testing::Test {
public:
    explicit WindowTest(const std::string& language) : m_language(language), folder(language) {}
    void SetUp() override { ASSERT_TRUE(folder.Ready()) << "module folder " << folder.Path(); }

    const std::string& Language() const { return m_language; }
    std::wstring String(UINT id) const { return expect::ModuleString(folder.DsPath(), id); }
    std::string Artefact(const std::string& state) const {
        return ArtefactPath("window-" + state + "-" + ShortLanguage(Language()) + ".bmp");
    }

    // Whether the screenshot shows every face.
    bool ShowsFaces(const Screenshot& shot, HWND main, const std::vector<expect::Face>& faces) const {
        for (const expect::Face& f : faces) {
            const RECT r = RectIn(main, GetDlgItem(main, f.id));
            if (!ShowsSignature(shot, main, r.left, r.top, f.bitmap, Language())) return false;
        }
        return true;
    }

    // A screenshot of the main dialog with the mouse out of the way, saved under the state's name,
    // once it shows the faces (the drawing of a change reaches the screen a little later).
    Screenshot Photograph(HWND main, const std::string& state, const std::vector<expect::Face>& faces = {}) {
        std::vector<expect::Face> wanted = faces;
        wanted.push_back({10001, 10011});
        Screenshot shot;
        PhotographWhen(main, shot, [&](const Screenshot& s) { return ShowsFaces(s, main, wanted); });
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

    const std::string m_language;
    ModuleFolder folder;
};

class MainWindow : public WindowTest, public ::testing::WithParamInterface<const char*> {
public:
    MainWindow() : WindowTest(GetParam()) {}
};

// What does not depend on the language.
class EnglishWindow : public WindowTest {
public:
    EnglishWindow() : WindowTest("en") {}
};

// The controls of the other mode, which this mode hides.
std::vector<int> Others(const std::vector<int>& shown, const std::vector<int>& other) {
    std::vector<int> hidden = expect::kAlwaysHidden;
    for (int id : other)
        if (std::find(shown.begin(), shown.end(), id) == shown.end()) hidden.push_back(id);
    return hidden;
}

// The first enable: Primary mode, the window's shape, every control at its place with its bitmap,
// the tooltips.
void CheckFreshWindow(WindowTest& t, HostSession& host, HWND main) {
    int windows = 0;
    FindTopLevel(host.ProcessId(), [&](HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        windows += r.right - r.left == 600 && r.bottom - r.top == 505;
        return false;
    });
    EXPECT_EQ(windows, 1) << "one top-level window of 600 x 505";
    RECT w{};
    GetWindowRect(main, &w);
    EXPECT_EQ(w.left, GetSystemMetrics(SM_CXSCREEN) / 2 - 300);
    EXPECT_EQ(w.top, GetSystemMetrics(SM_CYSCREEN) / 2 - 252);

    // The region: a rounded rectangle over the top half united with a plain rectangle.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(main, region), ERROR);
    HRGN top = CreateRoundRectRgn(0, 0, 600, 252, 22, 22), body = CreateRoundRectRgn(0, 168, 600, 673, 1, 1);
    HRGN expected = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(expected, top, body, RGN_OR);
    EXPECT_TRUE(EqualRgn(region, expected));
    EXPECT_FALSE(PtInRegion(region, 0, 0)) << "rounded top corner";
    EXPECT_TRUE(PtInRegion(region, 0, 504)) << "square bottom corner";
    EXPECT_TRUE(PtInRegion(region, 598, 504));
    EXPECT_FALSE(PtInRegion(region, 599, 504)) << "the 1 x 1 rounded rectangle leaves out the last column";
    for (HRGN r : {region, top, body, expected}) DeleteObject(r);

    for (const expect::ControlRect& c : expect::kControls) {
        const RECT r = RectIn(main, GetDlgItem(main, c.id));
        EXPECT_EQ(r.left, c.x) << c.id;
        EXPECT_EQ(r.top, c.y) << c.id;
        if (c.id == 10086) continue;  // a drop-down list's height holds its list
        EXPECT_EQ(r.right - r.left, c.width) << c.id;
        EXPECT_EQ(r.bottom - r.top, c.height) << c.id;
    }
    t.ExpectShown(main, expect::kShownPrimary, Others(expect::kShownPrimary, expect::kShownAdvanced));

    const Screenshot shot = t.Photograph(main, "primary-fresh", expect::kPrimaryFaces);
    t.ExpectFaces(shot, main, expect::kPrimaryFaces);
    EXPECT_EQ(shot.At(main, 3, 3), Signature(10010, t.Language())) << "the Primary background";
    EXPECT_EQ(shot.At(main, 27 + 130, 104 + 180), kEmptyPreview) << "the empty preview";

    // Tooltips show over the active window.
    ASSERT_TRUE(Activate(main));
    EXPECT_EQ(HoverTooltip(GetDlgItem(main, 10001)), t.String(44));
    EXPECT_EQ(HoverTooltip(GetDlgItem(main, 10002)), t.String(45));
    EXPECT_EQ(HoverTooltip(GetDlgItem(main, 10009)), t.String(34));
}

// Advanced mode and its three pages; a mode switch on the About page keeps Load, Save and Reset
// hidden.
void CheckModesAndPages(WindowTest& t, HWND main) {
    Click(main, 10002);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(GetDlgItem(main, 10015)) != 0; }, 5000));
    t.ExpectShown(main, expect::kShownAdvanced, Others(expect::kShownAdvanced, expect::kShownPrimary));
    EXPECT_EQ(HoverTooltip(GetDlgItem(main, 10002)), t.String(46));

    struct Page {
        int tab, page;
        RECT rect;
        unsigned background;  // 0: the page draws nothing of its own yet
        unsigned generalTab, imageTab, aboutTab;
        bool settingsButtons;
        const char* state;
    } pages[] = {
        {10020, 10074, {320, 132, 553, 368}, 10076, 10066, 10068, 10147, true, "advanced-generalsetting"},
        {10021, 10080, {320, 132, 575, 357}, 0, 10065, 10069, 10147, true, "advanced-imageadjust"},
        {10025, 10146, {325, 132, 558, 371}, 10150, 10065, 10068, 10148, false, "advanced-about"},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.state);
        Click(main, p.tab);
        HWND page = GetDlgItem(main, p.page);
        // The host runs the tab's handler while this program looks: wait for its last step (the
        // settings buttons) as well as the page.
        ASSERT_TRUE(WaitUntil([&] {
            const RECT at = RectIn(main, page);
            return IsWindowVisible(page) != 0 && EqualRect(&at, &p.rect) &&
                   (IsWindowVisible(GetDlgItem(main, 10017)) != 0) == p.settingsButtons;
        }, 5000));
        const RECT r = RectIn(main, page);
        EXPECT_TRUE(EqualRect(&r, &p.rect)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        for (const Page& other : pages) {
            if (other.page != p.page) {
                EXPECT_FALSE(IsWindowVisible(GetDlgItem(main, other.page))) << other.page;
            }
        }
        for (int id : {10017, 10018, 10019}) EXPECT_EQ(IsWindowVisible(GetDlgItem(main, id)) != 0, p.settingsButtons) << id;
        std::vector<expect::Face> tabs = {{10020, p.generalTab}, {10021, p.imageTab}, {10025, p.aboutTab}};
        if (p.page == 10074) tabs = expect::kAdvancedFaces;
        const Screenshot shot = t.Photograph(main, p.state, tabs);
        if (p.background) {
            EXPECT_TRUE(ShowsSignature(shot, main, r.left, r.top, p.background, t.Language()));
        }
        t.ExpectFaces(shot, main, tabs);
        if (p.page == 10074) {
            EXPECT_EQ(shot.At(main, 3, 3), Signature(10009, t.Language())) << "the Advanced background";
        }
    }
    // Still on the About page: to Primary mode and back.
    Click(main, 10002);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(GetDlgItem(main, 10009)) != 0; }, 5000));
    for (int page : {10074, 10080, 10146}) EXPECT_FALSE(IsWindowVisible(GetDlgItem(main, page))) << page;
    Click(main, 10002);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(GetDlgItem(main, 10146)) != 0; }, 5000));
    for (int id : {10017, 10018, 10019}) EXPECT_FALSE(IsWindowVisible(GetDlgItem(main, id))) << id << " on the About page";
    Click(main, 10020);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(GetDlgItem(main, 10074)) != 0; }, 5000));
}

// The General Setting page's resolution combo reaches the custom-resolution dialog.
HWND OpenCustomResolution(HostSession& host, HWND main) {
    HWND page = GetDlgItem(main, 10074);
    ChooseComboItem(page, 10026, 10);
    HWND dialog = nullptr;
    WaitUntil([&] { return (dialog = FindDialogWith(host.ProcessId(), 10075)) != nullptr; }, 10000);
    return dialog;
}

void CheckCustomResolution(WindowTest& t, HostSession& host, HWND main, z58test::MessageBoxWatcher& boxes) {
    HWND page = GetDlgItem(main, 10074);
    HWND combo = GetDlgItem(page, 10026);
    ASSERT_EQ(ComboCount(combo), 11);
    EXPECT_EQ(ComboItem(combo, 10), t.String(129));
    HWND descreen = GetDlgItem(page, 10027);
    EXPECT_TRUE(IsWindowEnabled(descreen)) << "colour 24-bit at 50 dpi can be descreened";

    // Opened and left with Esc: the combo returns to its entry.
    HWND dialog = OpenCustomResolution(host, main);
    ASSERT_NE(dialog, nullptr);
    Key(GetDlgItem(dialog, 10074), VK_ESCAPE);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 5000));
    EXPECT_EQ(ComboSelection(combo), 0);

    dialog = OpenCustomResolution(host, main);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(IsWindowEnabled(main)) << "modal over the main dialog";
    RECT w{}, m{};
    GetWindowRect(dialog, &w);
    GetWindowRect(main, &m);
    EXPECT_EQ(w.right - w.left, 400);
    EXPECT_EQ(w.bottom - w.top, 175);
    EXPECT_EQ((w.left + w.right) / 2, (m.left + m.right) / 2) << "centred over the main dialog";
    EXPECT_EQ((w.top + w.bottom) / 2, (m.top + m.bottom) / 2);
    const struct {
        int id;
        RECT r;
    } controls[] = {{10074, {155, 38, 227, 58}}, {IDOK, {135, 120, 253, 168}}, {10075, {95, 85, 275, 101}}};
    for (const auto& c : controls) {
        const RECT r = RectIn(dialog, GetDlgItem(dialog, c.id));
        EXPECT_TRUE(EqualRect(&r, &c.r)) << c.id << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // Shaped as the skinned pop-ups: a rounded band over the top and a plain rectangle.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(dialog, region), ERROR);
    HRGN band = CreateRoundRectRgn(0, 0, 400, 87, 26, 26), body = CreateRectRgn(0, 22, 400, 177);
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(shape, band, body, RGN_OR);
    EXPECT_TRUE(EqualRgn(region, shape));
    for (HRGN r : {region, band, body, shape}) DeleteObject(r);
    HWND edit = GetDlgItem(dialog, 10074);
    EXPECT_EQ(Text(edit), L"50") << "the page's custom resolution";
    MoveMouse(GetDesktopWindow(), 1, 1);
    Screenshot shot;
    ScreenshotWhen(dialog, shot, [&](const Screenshot& s) { return ShowsSignature(s, dialog, 135, 120, 10216, t.Language()); });
    EXPECT_TRUE(ShowsSignature(shot, dialog, 135, 120, 10216, t.Language()));
    EXPECT_TRUE(shot.Save(t.Artefact("customresolution")));

    const std::wstring range = t.String(25) + L" 50" + t.String(26) + L" 24000" + t.String(27);
    struct Typed {
        const wchar_t* text;
        const wchar_t* shown;  // what the box shows after the check
        bool late;             // checked 800 ms after the change
    } typed[] = {{L"30", L"50", true}, {L"123456", L"24000", false}};
    for (const Typed& c : typed) {
        SCOPED_TRACE(testing::Message() << "typed " << std::string(c.text, c.text + wcslen(c.text)));
        // A check at once may meet a busy moment of the machine: three tries for the prompt one.
        bool prompt = false;
        for (int attempt = 0; attempt < 3 && !prompt; ++attempt) {
            const size_t before = boxes.Count();
            SetText(edit, c.text);
            const DWORD typedAt = GetTickCount();
            ASSERT_TRUE(boxes.WaitFor(before + 1, 10000)) << "the range message";
            const z58test::SeenBox box = boxes.Seen()[before];
            EXPECT_EQ(box.wideText, range);
            const DWORD delay = box.seenAt - typedAt;
            if (c.late) {
                EXPECT_GE(delay, 750u) << "not before the 800 ms timer";
            }
            prompt = c.late || delay < 750;
            EXPECT_TRUE(WaitUntil([&] { return Text(edit) == c.shown; }, 5000)) << "corrected to the nearest bound";
        }
        EXPECT_TRUE(prompt) << "six characters are checked at once";
    }
    // An empty box gets the value back without a message; a text that is not a number brings the
    // framework's prompt and keeps the value.
    size_t before = boxes.Count();
    SetText(edit, L"");
    EXPECT_TRUE(WaitUntil([&] { return Text(edit) == L"24000"; }, 5000));
    EXPECT_EQ(boxes.Count(), before);
    SetText(edit, L"12a");
    ASSERT_TRUE(boxes.WaitFor(before + 1, 10000));
    EXPECT_EQ(boxes.Seen()[before].wideText, t.String(0xF110));
    EXPECT_TRUE(WaitUntil([&] { return Text(edit) == L"24000"; }, 5000));

    // OK before the check: the dialog ends with the typed value; the page limits it to 25600.
    SetText(edit, L"30000");
    Click(dialog, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 5000));
    EXPECT_EQ(ComboSelection(combo), 10);
    EXPECT_EQ(ComboItem(combo, 10), t.String(99) + L"25600" + t.String(98));
    EXPECT_FALSE(IsWindowEnabled(descreen)) << "no descreening above 3200 dpi";
    EXPECT_EQ(ComboSelection(descreen), 0);
}

TEST_P(MainWindow, OpensSwitchesPagesQuitsAndComesBackInItsMode) {
    z58test::MessageBoxWatcher boxes(IDOK, 20, 0);
    {
        HostSession host(folder);
        ASSERT_TRUE(host.Started());
        HWND main = host.WaitForMainDialog();
        ASSERT_NE(main, nullptr) << host.Errors();
        z58test::MessageBoxWatcher hostBoxes(IDOK, 20, host.ProcessId());
        CheckFreshWindow(*this, host, main);
        CheckModesAndPages(*this, main);
        CheckCustomResolution(*this, host, main, hostBoxes);

        // Esc on the window quits (a skinned button with the focus keeps its keys): one close
        // request; the host disables and closes the source.
        Key(main, VK_ESCAPE);
        EXPECT_NE(host.WaitForExit(), STILL_ACTIVE);
        EXPECT_EQ(folder.CountLogLines({"notify CLOSEDSREQ"}), 1);
        EXPECT_EQ(folder.CountLogLines({"dat=0x0009 msg=0x0501", "-> 0"}), 1) << "MSG_DISABLEDS";
        EXPECT_EQ(folder.CountLogLines({"dat=0x0003 msg=0x0402", "-> 0"}), 1) << "MSG_CLOSEDS";
        for (const z58test::SeenBox& box : hostBoxes.Seen())
            EXPECT_TRUE(box.wideText == String(0xF110) || box.wideText.find(String(25)) == 0)
                << "only the range messages and the prompt";
    }
    // What the quit kept: Advanced mode, film type 0 and the whole selection.
    const std::vector<unsigned char> simple = folder.Read("SimpleSettings.dat");
    const std::vector<unsigned char> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0x0A, 0x01, 0, 0, 0x6C, 0x01, 0, 0};
    EXPECT_EQ(simple, expected);
    {
        // The second enable comes back in Advanced mode.
        HostSession host(folder);
        HWND main = host.WaitForMainDialog();
        ASSERT_NE(main, nullptr) << host.Errors();
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(main, 10015)));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(main, 10074)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(main, 10009)));
        const Screenshot shot = Photograph(main, "advanced-reopened", {{10002, 10087}});
        EXPECT_TRUE(ShowsSignature(shot, main, 2, 35, 10087, Language())) << "the switch to Primary mode";
        Click(main, 10001);
        EXPECT_NE(host.WaitForExit(), STILL_ACTIVE);
        EXPECT_EQ(folder.CountLogLines({"notify CLOSEDSREQ"}), 2);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

// A message sent to the window as the system sends it; the window's answer.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 10000, &answer);
    return static_cast<LRESULT>(answer);
}

// A scan from the window (the Primary mode's first task); the progress window once it shows.
HWND StartScan(HostSession& host, HWND main) {
    // The Photograph task: its preset, colour at 600 dpi over A4, is over 100 MiB, so the
    // large-image warning (its check 10108) comes first and is answered with OK.
    Click(main, 10009);
    HWND warning = nullptr;
    if (WaitUntil([&] { return (warning = FindDialogWith(host.ProcessId(), 10108, main)) != nullptr; }, 10000))
        Click(warning, IDOK);
    HWND progress = nullptr;
    WaitUntil([&] { return (progress = FindDialogWith(host.ProcessId(), 10003, main)) != nullptr; }, 20000);
    return progress;
}

// The frame the host reports as cancelled.
bool HostReportsCancelledFrames(HostSession& host, int n) {
    return WaitUntil([&] {
        const std::string out = host.Output();
        int count = 0;
        for (size_t at = out.find("cancelled by the source"); at != std::string::npos;
             at = out.find("cancelled by the source", at + 1))
            ++count;
        return count >= n;
    }, 20000);
}

// A host whose long scan (1200 dpi over 4 x 4 inches) runs while the window is asked.
std::vector<std::string> LongScan() { return {"--dpi", "1200", "--area", "0,0,4,4"}; }

TEST_P(MainWindow, DuringAScanStandbyAndShutdownAreRefusedAndACloseCancels) {
    HostSession host(folder, LongScan());
    HWND main = host.WaitForMainDialog();
    ASSERT_NE(main, nullptr) << host.Errors();
    z58test::MessageBoxWatcher hostBoxes(IDOK, 20, host.ProcessId());

    // Outside a scan stand-by is allowed and nothing is said.
    EXPECT_NE(Send(main, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), BROADCAST_QUERY_DENY);
    EXPECT_EQ(FindDialogWith(host.ProcessId(), 10076), nullptr);

    ASSERT_NE(StartScan(host, main), nullptr) << host.Output() << host.Errors();
    EXPECT_EQ(Send(main, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), BROADCAST_QUERY_DENY);
    HWND info = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (info = FindDialogWith(host.ProcessId(), 10076)) != nullptr; }, 5000));
    EXPECT_EQ(Caption(info), String(100));
    EXPECT_EQ(Text(GetDlgItem(info, 10076)), String(31));
    EXPECT_TRUE(Screenshot::OfWindow(info).Save(Artefact("info-standby")));
    EXPECT_EQ(Send(main, WM_QUERYENDSESSION, 0, 0), 0) << "the session end is refused";
    EXPECT_TRUE(WaitUntil([&] { return Text(GetDlgItem(info, 10076)) == String(32); }, 5000));
    EXPECT_TRUE(Screenshot::OfWindow(info).Save(Artefact("info-shutdown")));

    // Closing the window cancels the scan and nothing else: the host lives on, is told that the
    // transfer was cancelled, and then closes the source on the request that follows a cancelled
    // scan.
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(HostReportsCancelledFrames(host, 1)) << host.Output();
    EXPECT_EQ(host.WaitForExit(), 1u) << "the host ends on its own (no frame written), not killed";
    EXPECT_EQ(folder.CountLogLines({"notify CLOSEDSREQ"}), 1);
    EXPECT_EQ(folder.CountLogLines({"dat=0x0003 msg=0x0402", "-> 0"}), 1) << "MSG_CLOSEDS";
    EXPECT_EQ(hostBoxes.Count(), 0u);
}

TEST_F(EnglishWindow, AScanRequestOrAQuitDuringAScanCancelsIt) {
    const struct {
        int button;
        const char* what;
    } cases[] = {{10009, "a scan request"}, {10001, "a quit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int scans = folder.CountLogLines({"notify XFERREADY"});
        const int closeRequests = folder.CountLogLines({"notify CLOSEDSREQ"});
        HostSession host(folder, LongScan());
        HWND main = host.WaitForMainDialog();
        ASSERT_NE(main, nullptr) << host.Errors();
        ASSERT_NE(StartScan(host, main), nullptr) << host.Output();
        Click(main, c.button);
        EXPECT_TRUE(HostReportsCancelledFrames(host, 1)) << host.Output();
        EXPECT_EQ(host.WaitForExit(), 1u) << "the host ends on its own (no frame written)";
        EXPECT_EQ(folder.CountLogLines({"notify XFERREADY"}), scans + 1) << "the click started no second scan";
        EXPECT_GT(folder.CountLogLines({"notify CLOSEDSREQ"}), closeRequests);
    }
}

// A 24-bit or 8-bit bottom-up BMP file of the given size, cut to `keep` bytes when that is not 0.
std::vector<unsigned char> BmpFile(int width, int height, int bits, size_t keep = 0) {
    const uint32_t stride = (static_cast<uint32_t>(width) * bits / 8 + 3) & ~3u;
    const uint32_t palette = bits == 8 ? 1024 : 0;
    const uint32_t offset = 54 + palette, size = offset + stride * static_cast<uint32_t>(height);
    std::vector<unsigned char> f(size, 0x80);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    auto put16 = [&](size_t at, uint16_t v) {
        f[at] = static_cast<unsigned char>(v);
        f[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, size);
    put32(6, 0);
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    put16(26, 1);
    put16(28, static_cast<uint16_t>(bits));
    put32(30, 0);
    put32(34, stride * static_cast<uint32_t>(height));
    put32(38, 1969);
    put32(42, 1969);
    put32(46, bits == 8 ? 256 : 0);
    put32(50, 0);
    for (uint32_t i = 0; i < palette / 4; ++i) put32(54 + 4 * i, i * 0x010101u);
    if (keep) f.resize(keep);
    return f;
}

std::vector<unsigned char> SimpleSettings(int32_t mode, int32_t film) {
    std::vector<unsigned char> f;
    for (int32_t v : {mode, film, 0, 0, 266, 364})
        for (int i = 0; i < 4; ++i) f.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
    return f;
}

// Files a user's earlier session left beside the module, damaged or not: a damaged file counts as
// missing and the window starts (no "Create UI fail."), a good preview is restored.
TEST_F(EnglishWindow, StoredFilesThatCannotBeReadCountAsMissing) {
    const struct Case {
        const char* what;
        std::vector<unsigned char> simple, preview;
        bool primary, restored;
    } cases[] = {
        {"SimpleSettings.dat cut after 5 bytes", std::vector<unsigned char>(5, 0), {}, true, false},
        {"SimpleSettings.dat with mode 7", SimpleSettings(7, 0), {}, true, false},
        {"SimpleSettings.dat with film type 9", SimpleSettings(0, 9), {}, true, false},
        {"Preview.bmp cut after its header", SimpleSettings(0, 0), BmpFile(424, 584, 24, 60), false, false},
        {"Preview.bmp in grey", SimpleSettings(0, 0), BmpFile(424, 584, 8), false, false},
        {"a good Preview.bmp", SimpleSettings(1, 0), BmpFile(424, 584, 24), true, true},
    };
    z58test::MessageBoxWatcher boxes(IDOK, 20, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(folder.Write("SimpleSettings.dat", c.simple));
        folder.Remove("Preview.bmp");
        if (!c.preview.empty()) {
            ASSERT_TRUE(folder.Write("Preview.bmp", c.preview));
        }
        HostSession host(folder);
        HWND main = host.WaitForMainDialog();
        ASSERT_NE(main, nullptr) << host.Errors();
        z58test::MessageBoxWatcher hostBoxes(IDOK, 20, host.ProcessId());
        EXPECT_EQ(IsWindowVisible(GetDlgItem(main, 10009)) != 0, c.primary) << "Primary mode";
        EXPECT_EQ(IsWindowVisible(GetDlgItem(main, 10015)) != 0, !c.primary) << "Advanced mode";
        // A restored preview shows the rulers and the Inch/Cm button with the inch bitmaps.
        for (int id : {10061, 109, 111}) EXPECT_EQ(IsWindowVisible(GetDlgItem(main, id)) != 0, c.restored) << id;
        if (c.restored) {
            const Screenshot shot = Photograph(main, "primary-restoredpreview", {{10061, 10143}});
            // Drawing the preview placed it at the rulers' corner.
            EXPECT_TRUE(ShowsSignature(shot, main, 17, 94, 10143, Language()));
        }
        Click(main, 10001);
        EXPECT_NE(host.WaitForExit(), STILL_ACTIVE);
        EXPECT_EQ(hostBoxes.Count(), 0u);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Languages, MainWindow, ::testing::Values("en", "zh-CN"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             return std::string(p.param) == "en" ? std::string("English") : std::string("Chinese");
                         });

}  // namespace
