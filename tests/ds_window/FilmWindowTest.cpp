// Film through the real host: z58scan --ui with the simulated scanner's film holder holding a strip
// (a positive scene or its negative), the window started in film mode by its stored settings
// (SimpleSettings.dat film type, MainSettings.dat source). The scene, as it lies on the glass:
// the left half red, the right half blue; the top half bright, the bottom half at 40 %; a white
// band over the top 15 % and a black one under the bottom 15 % (so that the negative film's
// per-channel levels have white and black to go by). A new frame
// is shown and delivered turned three quarter turns (as the frame panel shows it): the glass' left
// comes out at the bottom, its top at the left.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HostSession.h"
#include "MessageBoxWatcher.h"
#include "ScanBitmap.h"
#include "Screenshot.h"
#include "WindowDriver.h"
#include "WindowSession.h"

using namespace z58win;

namespace {

using namespace z58win::film;
constexpr int kPreviewButton = 10014;
constexpr int kBrightnessEdit = 10040;  // General Adjust

int Get32(const std::vector<unsigned char>& b, size_t at) {
    int v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::string Describe(COLORREF c) {
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
}
int Sum(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

struct DescendantFinder {
    int id;
    HWND found;
};
BOOL CALLBACK FindDescendant(HWND w, LPARAM p) {
    auto* f = reinterpret_cast<DescendantFinder*>(p);
    if (GetDlgCtrlID(w) != f->id) return TRUE;
    f->found = w;
    return FALSE;
}
HWND Descendant(HWND main, int id) {
    DescendantFinder f{id, nullptr};
    EnumChildWindows(main, FindDescendant, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Describe(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

class FilmWindow : public ::testing::TestWithParam<const char*> {
public:
    FilmWindow() : folder(GetParam()) {}

    void SetUp() override { ASSERT_TRUE(folder.Ready()) << "module folder " << folder.Path(); }

    void StoreFilmSource(int source, bool autoCut = true) { ASSERT_TRUE(z58win::StoreFilmSource(folder, source, autoCut)); }
    std::string Scenario() const { return folder.File("film.ini"); }

    // The film preview through the window: the frame panels once one is shown.
    std::vector<HWND> Preview(HostSession& host, HWND main) {
        Click(main, kPreviewButton);
        std::vector<HWND> panels;
        EXPECT_TRUE(WaitUntil([&] {
            panels = VisibleFilmPanels(main);
            return !panels.empty() && IsWindowEnabled(GetDlgItem(main, kScanFilm));
        }, 90000)) << host.Output() << host.Errors();
        return panels;
    }

    // Scan Film; the host's n-th frame of the session as received (each scan writes scan.bmp).
    ScanBitmap ScanFilm(HostSession& host, HWND main, size_t n) {
        folder.Remove("scan.bmp");
        WaitUntil([&] { return GetTickCount() - lastScan > 1100; }, 2000);
        Click(main, kScanFilm);
        lastScan = GetTickCount();
        ScanBitmap bmp{std::vector<unsigned char>{}};
        EXPECT_TRUE(WaitUntil([&] {
            if (HostFrames(host.Output()).size() < n || !folder.Exists("scan.bmp")) return !host.Running();
            bmp = ScanBitmap::FromFile(folder.File("scan.bmp"));
            return bmp.Valid();
        }, 120000)) << host.Output() << host.Errors();
        WaitUntil([&] { return IsWindowEnabled(GetDlgItem(main, kScanFilm)) != 0; }, 20000);
        return bmp;
    }

    // One colour clearly above another: twice it and 8 levels more.
    static bool Dominates(int a, int b) { return a >= 2 * b + 8; }
    static bool Blue(COLORREF c) { return Dominates(GetBValue(c), GetRValue(c)) && Dominates(GetBValue(c), GetGValue(c)); }
    static bool Red(COLORREF c) { return Dominates(GetRValue(c), GetBValue(c)) && Dominates(GetRValue(c), GetGValue(c)); }

    // The negative frame's levels, turned as a new frame comes: the automatic film correction stretches
    // its tones between their clip points, so the white band comes out white and the black one black;
    // the bright half's colour at nearly full level over low others, the 40 % half's well below it.
    static void ExpectPositiveLevels(const ScanBitmap& bmp) {
        ASSERT_TRUE(bmp.Valid());
        const int w = bmp.Width(), h = bmp.Height();
        const COLORREF white = bmp.At(w / 20, h / 2), black = bmp.At(w * 19 / 20, h / 2);
        const COLORREF blue = bmp.At(w * 3 / 10, h / 4), red = bmp.At(w * 3 / 10, 3 * h / 4);
        const COLORREF dimBlue = bmp.At(w * 7 / 10, h / 4), dimRed = bmp.At(w * 7 / 10, 3 * h / 4);
        EXPECT_GE(std::min({GetRValue(white), GetGValue(white), GetBValue(white)}), 250) << Describe(white);
        EXPECT_LE(std::max({GetRValue(black), GetGValue(black), GetBValue(black)}), 5) << Describe(black);
        EXPECT_GE(GetBValue(blue), 200) << Describe(blue);
        EXPECT_GE(GetRValue(red), 200) << Describe(red);
        EXPECT_LE(std::max(GetRValue(blue), GetGValue(blue)), 64) << Describe(blue);
        EXPECT_LE(std::max(GetGValue(red), GetBValue(red)), 64) << Describe(red);
        EXPECT_LT(2 * GetBValue(dimBlue), GetBValue(blue)) << Describe(dimBlue);
        EXPECT_LT(2 * GetRValue(dimRed), GetRValue(red)) << Describe(dimRed);
        EXPECT_GT(GetBValue(dimBlue), std::max(GetRValue(dimBlue), GetBValue(black))) << Describe(dimBlue);
    }

    // The scene as the upright frame shows it: red below blue, bright at the left.
    static void ExpectTurnedScene(const ScanBitmap& bmp, bool flipped) {
        ASSERT_TRUE(bmp.Valid());
        ASSERT_GT(bmp.Width(), bmp.Height()) << "a new frame comes turned to landscape";
        const int w = bmp.Width(), h = bmp.Height();
        const COLORREF top = bmp.At(w / 4, h / 4), bottom = bmp.At(w / 4, 3 * h / 4);
        EXPECT_TRUE(Blue(top)) << "the glass' right half (blue) at the top: " << Describe(top);
        EXPECT_TRUE(Red(bottom)) << "the glass' left half (red) at the bottom: " << Describe(bottom);
        const COLORREF left = bmp.At(w / 5, h / 4), right = bmp.At(4 * w / 5, h / 4);
        if (flipped) EXPECT_LT(Sum(left), Sum(right)) << Describe(left) << " / " << Describe(right);
        else EXPECT_GT(Sum(left), Sum(right)) << "the glass' bright top at the left: " << Describe(left) << " / " << Describe(right);
    }

    ModuleFolder folder;
    DWORD lastScan = GetTickCount() - 5000;
};

TEST_P(FilmWindow, NegativeFrameScansAsPositiveTurnsFlipsAndIsRestored) {
    StoreFilmSource(1);
    {
        HostSession host(folder, {"--xfer", "native", "--frames", "8"}, {{"Z58_SIMULATOR", Scenario()}});
        HWND main = host.WaitForMainDialog();
        ASSERT_NE(main, nullptr) << "no window: " << host.Errors();
        z58test::MessageBoxWatcher boxes(IDOK, 20, host.ProcessId());
        EXPECT_TRUE(VisibleFilmPanels(main).empty()) << "no frame before a film preview";

        std::vector<HWND> panels = Preview(host, main);
        ASSERT_EQ(panels.size(), 1u);
        HWND panel = panels[0];
        EXPECT_TRUE(SameRect(RectIn(main, panel), RECT{37, 115, 287, 415})) << Describe(RectIn(main, panel));
        HWND view = FilmView(panel);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(SameRect(RectIn(panel, view), RECT{12, 37, 237, 187})) << "landscape view " << Describe(RectIn(panel, view));

        // The panel shows the negative as a positive, selected (red border) on its grey ground.
        ASSERT_TRUE(Activate(main));
        Screenshot shot;
        // Until the frame's picture is drawn (the view shows the panel's grey ground before it).
        ScreenshotWhen(main, shot, [&](const Screenshot& s) {
            return s.At(panel, 2, 150) == RGB(255, 0, 0) && Blue(s.At(view, 50, 30)) && Red(s.At(view, 50, 120));
        });
        shot.Save(ArtefactPath(std::string("film-one-panel-") + GetParam() + ".bmp"));
        EXPECT_EQ(shot.At(panel, 2, 150), RGB(255, 0, 0)) << "selection border";
        EXPECT_EQ(shot.At(panel, 8, 250), RGB(232, 232, 232)) << "panel ground";
        const COLORREF shownTop = shot.At(view, 50, 30), shownBottom = shot.At(view, 50, 120);
        EXPECT_TRUE(Blue(shownTop)) << "shown as a positive: " << Describe(shownTop);
        EXPECT_TRUE(Red(shownBottom)) << Describe(shownBottom);

        // One frame does not enlarge.
        SendMessageA(view, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 75));
        EXPECT_TRUE(SameRect(RectIn(main, panel), RECT{37, 115, 287, 415}));

        const ScanBitmap scanned = ScanFilm(host, main, 1);
        ExpectTurnedScene(scanned, false);
        ExpectPositiveLevels(scanned);

        // A flip of the landscape frame mirrors what the host receives left to right.
        Click(main, kFlip);
        ExpectTurnedScene(ScanFilm(host, main, 2), true);

        // A clockwise quarter turn makes the frame upright: portrait in the panel and delivered.
        Click(main, kRotateCw);
        WaitUntil([&] {
            const RECT r = RectIn(panel, view);
            return r.right - r.left < r.bottom - r.top;
        }, 5000);
        const RECT portrait = RectIn(panel, view);
        EXPECT_LT(portrait.right - portrait.left, portrait.bottom - portrait.top) << Describe(portrait);
        const ScanBitmap upright = ScanFilm(host, main, 3);
        ASSERT_TRUE(upright.Valid());
        EXPECT_LT(upright.Width(), upright.Height());
        const COLORREF left = upright.At(upright.Width() / 4, upright.Height() / 4);
        EXPECT_TRUE(Red(left)) << "upright again: red at the left " << Describe(left);
        EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? boxes.Seen().back().text : std::string());
    }
    // Quitting kept the frame: FilmSettings.dat with one record and the frame's image.
    const std::vector<unsigned char> saved = folder.Read("FilmSettings.dat");
    ASSERT_EQ(saved.size(), static_cast<size_t>(kHeadBytes + kRecordBytes));
    EXPECT_EQ(Get32(saved, 4), 1) << "frame count";
    EXPECT_EQ(Get32(saved, 8), 0) << "selected frame";
    const size_t orientation = kHeadBytes + 16 + 16;
    EXPECT_EQ(Get32(saved, orientation), 1) << "top-bottom mirror";
    EXPECT_EQ(Get32(saved, orientation + 4), 0) << "left-right mirror";
    EXPECT_EQ(Get32(saved, orientation + 8), 0) << "quarter turns";
    EXPECT_EQ(Get32(saved, orientation + 12), 1) << "turned";
    EXPECT_TRUE(folder.Exists("FilmImage0.tif"));
    const std::vector<unsigned char> frameImage = folder.Read("FilmImage0.tif");
    if (FILE* f = std::fopen(ArtefactPath("FilmImage0.tif").c_str(), "wb")) {
        std::fwrite(frameImage.data(), 1, frameImage.size(), f);
        std::fclose(f);
    }

    // Reopened, the frame comes back upright; under the other host mode, or damaged, nothing does.
    const int eightBit = Get32(saved, 0);
    std::vector<unsigned char> otherMode = saved, shortFile(saved.begin(), saved.begin() + 100), tooMany = saved;
    otherMode[0] = static_cast<unsigned char>(eightBit ? 0 : 1);
    tooMany[4] = 9;
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        size_t panels;
    };
    for (const Case& c : {Case{"as saved", saved, 1}, Case{"other host mode", otherMode, 0},
                          Case{"cut short", shortFile, 0}, Case{"nine frames", tooMany, 0}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(folder.Write("FilmSettings.dat", c.bytes));
        HostSession host(folder, {"--xfer", "native"}, {{"Z58_SIMULATOR", Scenario()}});
        HWND main = host.WaitForMainDialog();
        ASSERT_NE(main, nullptr) << host.Errors();
        const std::vector<HWND> panels = VisibleFilmPanels(main);
        EXPECT_EQ(panels.size(), c.panels);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(main, 10007))) << "presets stay disabled in film mode";
        if (!panels.empty()) {
            const RECT r = RectIn(panels[0], FilmView(panels[0]));
            EXPECT_LT(r.right - r.left, r.bottom - r.top) << "restored upright " << Describe(r);
        }
    }
}

TEST_P(FilmWindow, PositiveFrameScansAsItself) {
    StoreFilmSource(2);
    HostSession host(folder, {"--xfer", "native"}, {{"Z58_SIMULATOR", Scenario()}});
    HWND main = host.WaitForMainDialog();
    ASSERT_NE(main, nullptr) << "no window: " << host.Errors();
    z58test::MessageBoxWatcher boxes(IDOK, 20, host.ProcessId());
    const std::vector<HWND> panels = Preview(host, main);
    ASSERT_EQ(panels.size(), 1u);
    HWND view = FilmView(panels[0]);
    ASSERT_TRUE(Activate(main));
    Screenshot shot;
    ScreenshotWhen(main, shot, [&](const Screenshot& s) {
        return s.At(panels[0], 2, 150) == RGB(255, 0, 0) && Blue(s.At(view, 50, 30)) && Red(s.At(view, 50, 120));
    });
    shot.Save(ArtefactPath(std::string("film-positive-panel-") + GetParam() + ".bmp"));
    const COLORREF shownTop = shot.At(view, 50, 30), shownBottom = shot.At(view, 50, 120);
    EXPECT_TRUE(Blue(shownTop)) << Describe(shownTop);
    EXPECT_TRUE(Red(shownBottom)) << Describe(shownBottom);
    ExpectTurnedScene(ScanFilm(host, main, 1), false);
}

TEST_P(FilmWindow, SeveralFramesLayOutEnlargeAndScanWithTheirOwnSettings) {
    StoreFilmSource(2);
    {
        HostSession host(folder, {"--xfer", "native"}, {{"Z58_SIMULATOR", Scenario()}});
        HWND main = host.WaitForMainDialog();
        ASSERT_NE(main, nullptr) << "no window: " << host.Errors();
        ASSERT_EQ(Preview(host, main).size(), 1u);
    }
    const std::vector<unsigned char> saved = folder.Read("FilmSettings.dat");
    ASSERT_EQ(saved.size(), static_cast<size_t>(kHeadBytes + kRecordBytes));
    const std::vector<unsigned char> image = folder.Read("FilmImage0.tif");
    for (int i = 1; i < 4; ++i) ASSERT_TRUE(folder.Write("FilmImage" + std::to_string(i) + ".tif", image));

    // Two frames: the second one 100 brighter.
    ASSERT_TRUE(folder.Write("FilmSettings.dat", FilmFramesFile(saved, 2, {0, 100})));
    {
        HostSession host(folder, {"--xfer", "native", "--frames", "2"}, {{"Z58_SIMULATOR", Scenario()}});
        HWND main = host.WaitForMainDialog();
        ASSERT_NE(main, nullptr) << host.Errors();
        z58test::MessageBoxWatcher boxes(IDOK, 20, host.ProcessId());
        std::vector<HWND> panels = VisibleFilmPanels(main);
        ASSERT_EQ(panels.size(), 2u);
        EXPECT_TRUE(SameRect(RectIn(main, panels[0]), RECT{43, 150, 143, 275})) << Describe(RectIn(main, panels[0]));
        EXPECT_TRUE(SameRect(RectIn(main, panels[1]), RECT{179, 150, 279, 275})) << Describe(RectIn(main, panels[1]));
        ASSERT_TRUE(Activate(main));
        Screenshot shot;
        ScreenshotWhen(main, shot, [&](const Screenshot& s) {
            return s.At(panels[0], 2, 60) == RGB(255, 0, 0) && s.At(panels[1], 2, 60) == RGB(232, 232, 232);
        });
        shot.Save(ArtefactPath(std::string("film-two-panels-") + GetParam() + ".bmp"));
        EXPECT_EQ(shot.At(panels[0], 2, 60), RGB(255, 0, 0)) << "the stored selected frame is highlighted";
        EXPECT_EQ(shot.At(panels[1], 2, 60), RGB(232, 232, 232));

        // A double click enlarges the second frame alone; another one puts both back.
        HWND second = panels[1];
        SendMessageA(second, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 5));
        EXPECT_TRUE(SameRect(RectIn(main, second), RECT{35, 115, 290, 440})) << Describe(RectIn(main, second));
        EXPECT_EQ(VisibleFilmPanels(main).size(), 1u);
        SendMessageA(second, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 5));
        panels = VisibleFilmPanels(main);
        ASSERT_EQ(panels.size(), 2u);
        EXPECT_TRUE(SameRect(RectIn(main, panels[1]), RECT{179, 150, 279, 275})) << Describe(RectIn(main, panels[1]));

        // Each frame brings its own settings into the pages when it is selected (General Adjust's
        // brightness edit), and takes the pages' values back when another one is.
        HWND brightnessEdit = Descendant(main, kBrightnessEdit);
        ASSERT_NE(brightnessEdit, nullptr);
        SendMessageA(panels[1], WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 5));
        EXPECT_EQ(Text(brightnessEdit), L"100");
        SendMessageA(panels[0], WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 5));
        EXPECT_EQ(Text(brightnessEdit), L"0");
        SendMessageA(panels[1], WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 5));
        EXPECT_EQ(Text(brightnessEdit), L"100");

        // The double click checked the second frame: both scan.
        ASSERT_TRUE(WaitUntil([&] { return GetTickCount() - lastScan > 1100; }, 2000));
        folder.Remove("scan.bmp");
        folder.Remove("scan-2.bmp");
        Click(main, kScanFilm);
        ASSERT_TRUE(WaitUntil([&] { return HostFrames(host.Output()).size() >= 2 || !host.Running(); }, 120000))
            << host.Output() << host.Errors();
        ScanBitmap first{std::vector<unsigned char>{}}, brighter{std::vector<unsigned char>{}};
        ASSERT_TRUE(WaitUntil([&] {
            first = ScanBitmap::FromFile(folder.File("scan.bmp"));
            brighter = ScanBitmap::FromFile(folder.File("scan-2.bmp"));
            return first.Valid() && brighter.Valid();
        }, 20000)) << host.Output();
        ExpectTurnedScene(first, false);
        ExpectTurnedScene(brighter, false);
        // Frame 2's brightness +100 lifts every level of its own scan by 100 (up to 255); frame 1
        // keeps its black.
        EXPECT_LE(GetRValue(first.At(first.Width() * 19 / 20, first.Height() / 2)), 5) << "frame 1 without frame 2's brightness";
        for (int fy : {1, 3}) for (int fx = 1; fx < 10; fx += 2) {
            const COLORREF a = first.At(first.Width() * fx / 10, first.Height() * fy / 4);
            const COLORREF b = brighter.At(brighter.Width() * fx / 10, brighter.Height() * fy / 4);
            for (int k = 0; k < 3; ++k) {
                const int va = k == 0 ? GetRValue(a) : k == 1 ? GetGValue(a) : GetBValue(a);
                const int vb = k == 0 ? GetRValue(b) : k == 1 ? GetGValue(b) : GetBValue(b);
                EXPECT_NEAR(vb, std::min(255, va + 100), 1) << "at " << fx << "/10, " << fy << "/4, channel " << k;
            }
        }
        EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? boxes.Seen().back().text : std::string());
    }

    // Four frames in two rows.
    ASSERT_TRUE(folder.Write("FilmSettings.dat", FilmFramesFile(saved, 4, {})));
    HostSession host(folder, {"--xfer", "native"}, {{"Z58_SIMULATOR", Scenario()}});
    HWND main = host.WaitForMainDialog();
    ASSERT_NE(main, nullptr) << host.Errors();
    const std::vector<HWND> panels = VisibleFilmPanels(main);
    ASSERT_EQ(panels.size(), 4u);
    const RECT four[4] = {{43, 128, 143, 253}, {179, 128, 279, 253}, {43, 289, 143, 414}, {179, 289, 279, 414}};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(SameRect(RectIn(main, panels[i]), four[i])) << i << " " << Describe(RectIn(main, panels[i]));
    ASSERT_TRUE(Activate(main));
    // Every frame shows the scene, the selected one too: blue over red.
    auto scene = [&](const Screenshot& shot, HWND panel, bool report) {
        HWND view = FilmView(panel);
        RECT c{};
        if (view) GetClientRect(view, &c);
        const COLORREF top = view ? shot.At(view, c.right / 4, c.bottom / 4) : 0;
        const COLORREF bottom = view ? shot.At(view, c.right / 4, 3 * c.bottom / 4) : 0;
        if (report) {
            EXPECT_TRUE(Blue(top)) << Describe(top);
            EXPECT_TRUE(Red(bottom)) << Describe(bottom);
        }
        return Blue(top) && Red(bottom);
    };
    Screenshot shot;
    ScreenshotWhen(main, shot, [&](const Screenshot& s) {
        bool all = s.At(panels[0], 2, 60) == RGB(255, 0, 0) && s.At(panels[3], 2, 60) == RGB(232, 232, 232);
        for (HWND panel : panels) all = all && scene(s, panel, false);
        return all;
    });
    shot.Save(ArtefactPath(std::string("film-four-panels-") + GetParam() + ".bmp"));
    EXPECT_EQ(shot.At(panels[3], 2, 60), RGB(232, 232, 232));
    for (HWND panel : panels) scene(shot, panel, true);
}

TEST_P(FilmWindow, StripViewWithoutAutoCutShowsTheWholeFilm) {
    StoreFilmSource(1, false);
    HostSession host(folder, {"--xfer", "native"}, {{"Z58_SIMULATOR", Scenario()}});
    HWND main = host.WaitForMainDialog();
    ASSERT_NE(main, nullptr) << "no window: " << host.Errors();
    z58test::MessageBoxWatcher boxes(IDOK, 20, host.ProcessId());
    HWND view = GetDlgItem(main, ctl::kView);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(SameRect(RectIn(main, view), RECT{112, 106, 202, 466})) << "the strip's view " << Describe(RectIn(main, view));
    Click(main, kPreviewButton);
    ASSERT_TRUE(WaitUntil([&] { return folder.Exists("FilmPreview.tif") && IsWindowEnabled(GetDlgItem(main, kPreviewButton)); }, 90000))
        << host.Output() << host.Errors();
    EXPECT_TRUE(VisibleFilmPanels(main).empty()) << "no frame panels without Auto cut";
    EXPECT_TRUE(SameRect(RectIn(main, view), RECT{112, 106, 202, 466})) << Describe(RectIn(main, view));
    ASSERT_TRUE(Activate(main));
    // The film's levels come from the selection: drawn over the whole strip (from outside the
    // preview's first 50 x 50 selection).
    DragMouse(view, {88, 358}, {1, 1});
    Screenshot shot;
    ScreenshotWhen(main, shot, [&](const Screenshot& s) {
        const COLORREF left = s.At(view, 20, 120);
        return std::abs(Sum(s.At(view, 45, 20)) - Sum(s.At(view, 45, 345))) > 450 && GetRValue(left) > GetBValue(left) + 100;
    });
    shot.Save(ArtefactPath(std::string("film-strip-") + GetParam() + ".bmp"));
    // The whole negative film fills the strip upright and corrected to a positive: its white band at
    // the top and black band at the bottom (neutral, far apart), between them the scene's red half on
    // the left and blue half on the right (a negative shown as it is would give cyan and yellow), the
    // bright half of another tone than the 40 % one.
    auto neutral = [](COLORREF c) {
        return std::max({GetRValue(c), GetGValue(c), GetBValue(c)}) - std::min({GetRValue(c), GetGValue(c), GetBValue(c)}) <= 20;
    };
    const COLORREF topBand = shot.At(view, 45, 20), bottomBand = shot.At(view, 45, 345);
    const COLORREF left = shot.At(view, 20, 120), right = shot.At(view, 70, 120), dimLeft = shot.At(view, 20, 250);
    EXPECT_TRUE(neutral(topBand) && neutral(bottomBand)) << Describe(topBand) << " / " << Describe(bottomBand);
    EXPECT_GT(std::abs(Sum(topBand) - Sum(bottomBand)), 450) << Describe(topBand) << " / " << Describe(bottomBand);
    EXPECT_GT(Sum(topBand), Sum(bottomBand) + 450) << "white on top: " << Describe(topBand) << " / " << Describe(bottomBand);
    EXPECT_GT(GetRValue(left), std::max(GetGValue(left), GetBValue(left)) + 100) << "red half " << Describe(left);
    EXPECT_GT(GetBValue(right), std::max(GetRValue(right), GetGValue(right)) + 100) << "blue half " << Describe(right);
    EXPECT_EQ(shot.At(view, 20, 75), shot.At(view, 20, 170)) << "one tone over the bright half";
    EXPECT_NE(shot.At(view, 20, 170), dimLeft) << "the 40 % half below it";
    EXPECT_TRUE(VisibleFilmPanels(main).empty());
    EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? boxes.Seen().back().text : std::string());
}

INSTANTIATE_TEST_SUITE_P(Languages, FilmWindow, ::testing::Values("en", "zh-CN"));

}  // namespace
