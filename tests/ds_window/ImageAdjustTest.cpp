// The Image Adjust page through the real host: its tabs, pages and channel combo where the user
// sees them, the typed values with the range messages the pages answer, per-channel values and
// the gamma shared by the General Adjust and Level pages; screenshots of each page in both
// languages, checked by the signature pixels of their bitmaps.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "HostSession.h"
#include "MessageBoxWatcher.h"
#include "Screenshot.h"
#include "WindowDriver.h"
#include "WindowExpectations.h"

using namespace z58win;

namespace {

enum { kImageAdjust = 10080, kGeneral = 10105, kCurves = 10107, kLevel = 10108, kHsb = 10109 };

struct Tab {
    int button, page;
    unsigned normal, pressed, background;
    int width, height;
    const char* name;
};
const Tab kTabs[4] = {
    {10030, kGeneral, 10092, 10093, 10106, 255, 170, "generaladjust"},
    {10031, kCurves, 10095, 10096, 10110, 260, 186, "curves"},
    {10032, kLevel, 10098, 10099, 10111, 260, 186, "level"},
    {10033, kHsb, 10101, 10102, 10112, 260, 186, "hsb"},
};
const int kTabX[4] = {7, 50, 91, 131};

std::string Short(const std::string& language) { return language == "zh-CN" ? "zh" : "en"; }

class AdjustWindow : public ::testing::Test {
public:
    explicit AdjustWindow(const std::string& language) : language(language), folder(language) {}
    void SetUp() override {
        ASSERT_TRUE(folder.Ready());
        host = std::make_unique<HostSession>(folder);
        ASSERT_TRUE(host->Started());
        main = host->WaitForMainDialog();
        ASSERT_NE(main, nullptr) << host->Errors();
        Click(main, 10002);  // Advanced mode
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(GetDlgItem(main, 10015)) != 0; }, 5000));
        Click(main, 10021);  // the Image Adjust page
        adjust = GetDlgItem(main, kImageAdjust);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(adjust) != 0; }, 5000));
    }
    void TearDown() override {
        if (host && main) Click(main, 10001);
        if (host) host->WaitForExit();
    }

    std::wstring String(UINT id) const { return expect::ModuleString(folder.DsPath(), id); }
    HWND Page(int id) const { return GetDlgItem(adjust, id); }
    HWND Edit(int page, int id) const { return GetDlgItem(Page(page), id); }

    void ShowTab(int t) {
        Click(adjust, kTabs[t].button);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(Page(kTabs[t].page)) != 0; }, 5000)) << kTabs[t].name;
    }
    // The edit's text once the page has validated it.
    bool Shows(HWND edit, const std::wstring& text) {
        return WaitUntil([&] { return Text(edit) == text; }, 5000);
    }
    // Tab t shown with its page's faces and every tab button's face (the shown one pressed), once
    // the page has drawn them; the last screenshot taken.
    bool ShowsTab(int t, const std::vector<expect::PageFace>& faces, Screenshot& shot) {
        return PhotographWhen(adjust, shot, [&](const Screenshot& s) {
            for (const expect::PageFace& f : faces)
                if (!ShowsSignature(s, Page(f.page), f.x, f.y, f.bitmap, language)) return false;
            for (int k = 0; k < 4; ++k)
                if (!ShowsSignature(s, adjust, kTabX[k], 12, k == t ? kTabs[k].pressed : kTabs[k].normal, language))
                    return false;
            return true;
        }, main);
    }
    std::wstring IntRange(int low, int high) const {
        return String(25) + L" " + std::to_wstring(low) + String(26) + L" " + std::to_wstring(high) + String(27);
    }

    const std::string language;
    ModuleFolder folder;
    std::unique_ptr<HostSession> host;
    HWND main = nullptr;
    HWND adjust = nullptr;
};

class ImageAdjustPages : public AdjustWindow, public ::testing::WithParamInterface<const char*> {
public:
    ImageAdjustPages() : AdjustWindow(GetParam()) {}
};

class EnglishAdjust : public AdjustWindow {
public:
    EnglishAdjust() : AdjustWindow("en") {}
};

}  // namespace

TEST_P(ImageAdjustPages, TabsShowOnePageAtATimeWithTheChannelCombo) {
    // The four tab buttons and the channel combo at their places, the combo's four channels.
    for (int t = 0; t < 4; ++t) {
        const RECT r = RectIn(adjust, GetDlgItem(adjust, kTabs[t].button));
        EXPECT_EQ(r.left, kTabX[t]) << kTabs[t].name;
        EXPECT_EQ(r.top, 12);
        EXPECT_EQ(r.right - r.left, 42);
        EXPECT_EQ(r.bottom - r.top, 40);
    }
    HWND combo = GetDlgItem(adjust, 10034);
    const RECT c = RectIn(adjust, combo);
    EXPECT_EQ(c.left, 172);
    EXPECT_EQ(c.top, 20);
    EXPECT_EQ(c.right - c.left, 68);
    ASSERT_EQ(ComboCount(combo), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ComboItem(combo, i), String(76 + i));
    EXPECT_EQ(ComboSelection(combo), 0);
    EXPECT_TRUE(IsWindowEnabled(combo)) << "a colour mode edits each channel";

    for (int t : {1, 2, 3, 0, 0}) {  // the last: the tab already shown changes nothing
        SCOPED_TRACE(kTabs[t].name);
        ShowTab(t);
        for (int k = 0; k < 4; ++k)
            if (k != t) EXPECT_FALSE(IsWindowVisible(Page(kTabs[k].page))) << kTabs[k].name << " hidden";
        const RECT r = RectIn(adjust, Page(kTabs[t].page));
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 55);
        EXPECT_EQ(r.right - r.left, kTabs[t].width);
        EXPECT_EQ(r.bottom - r.top, kTabs[t].height);
        Screenshot shot;
        EXPECT_TRUE(ShowsTab(t, {{kTabs[t].page, 0, 0, kTabs[t].background}}, shot))
            << "the page's background and the tabs' faces";
        EXPECT_TRUE(shot.Save(ArtefactPath("imageadjust-" + std::string(kTabs[t].name) + "-colour-" + Short(language) +
                                           ".bmp")));
    }
    // The General Adjust page's controls where the page lays them out (pixels).
    const struct { int id, x, y, w, h; } controls[] = {
        {10040, 194, 22, 43, 20}, {10047, 194, 62, 43, 20}, {10042, 194, 106, 43, 20}};
    for (const auto& k : controls) {
        const RECT r = RectIn(Page(kGeneral), Edit(kGeneral, k.id));
        EXPECT_EQ(r.left, k.x) << k.id;
        EXPECT_EQ(r.top, k.y) << k.id;
        EXPECT_EQ(r.right - r.left, k.w) << k.id;
        EXPECT_EQ(r.bottom - r.top, k.h) << k.id;
    }
    EXPECT_EQ(Text(Edit(kGeneral, 10042)), L"1") << "gamma 1.0 in the framework's float format";
    HWND sharpness = Edit(kGeneral, 10102);
    ASSERT_EQ(ComboCount(sharpness), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ComboItem(sharpness, i), String(126 + i));
    EXPECT_EQ(ComboSelection(sharpness), 1) << "Sharpen";

    // Black and white chosen on the General Setting page: every panel in that mode, the General
    // Adjust page with its threshold; the HSB page keeps its brightness edit disabled.
    Click(main, 10020);
    ChooseComboItem(GetDlgItem(main, 10074), 10025, 0);
    Click(main, 10021);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(adjust) != 0; }, 5000));
    for (int t : {0, 1, 2, 3}) {
        SCOPED_TRACE(std::string(kTabs[t].name) + " in black and white");
        ShowTab(t);
        std::vector<expect::PageFace> faces;
        for (const expect::PageFace& f : expect::kAdjustBlackAndWhiteFaces)
            if (f.page == kTabs[t].page) faces.push_back(f);
        Screenshot shot;
        EXPECT_TRUE(ShowsTab(t, faces, shot)) << "the page's faces in black and white";
        EXPECT_TRUE(shot.Save(ArtefactPath("imageadjust-" + std::string(kTabs[t].name) + "-bw-" + Short(language) +
                                           ".bmp")));
    }
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowEnabled(Edit(kHsb, 10108)); }, 5000));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(adjust, 10034))) << "no channel combo in black and white";
}

INSTANTIATE_TEST_SUITE_P(Languages, ImageAdjustPages, ::testing::Values("en", "zh-CN"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "en" ? "English" : "Chinese";
                         });

TEST_F(EnglishAdjust, TypedValuesAreCheckedKeptPerChannelAndShared) {
    z58test::MessageBoxWatcher boxes(IDOK, 20, host->ProcessId());
    size_t seen = 0;
    // A typed value, the message it brings (or none) and what the edit shows afterwards.
    auto type = [&](HWND edit, const std::wstring& typed, const std::wstring& message, const std::wstring& shown) {
        SCOPED_TRACE(std::string(typed.begin(), typed.end()));
        SetText(edit, typed);
        if (!message.empty()) {
            ASSERT_TRUE(boxes.WaitFor(seen + 1));
            EXPECT_EQ(boxes.Seen()[seen].wideText, message);
            ++seen;
        }
        const bool ok = Shows(edit, shown);
        const std::wstring now = Text(edit);
        EXPECT_TRUE(ok) << std::string(now.begin(), now.end());
    };
    const std::wstring gammaRange = String(29) + L" 0.1" + String(26) + L" 9.9" + String(27);

    // Each typed value ends in a message or a changed text, so the page has stored it before the
    // next step (validation runs late, on a timer).
    HWND brightness = Edit(kGeneral, 10040), gamma = Edit(kGeneral, 10042);
    type(brightness, L"128", IntRange(-127, 127), L"127");
    type(brightness, L"-300", IntRange(-127, 127), L"-127");
    type(gamma, L"2.25", L"", L"2.3");
    type(gamma, L"12", gammaRange, L"9.9");
    type(gamma, L"0", gammaRange, L"0.1");
    type(gamma, L"1.75", L"", L"1.8");

    // The red channel keeps its own values; RGB shows its own again.
    HWND combo = GetDlgItem(adjust, 10034);
    ChooseComboItem(adjust, 10034, 1);
    EXPECT_TRUE(Shows(brightness, L"0"));
    EXPECT_TRUE(Shows(gamma, L"1"));
    type(brightness, L"140", IntRange(-127, 127), L"127");
    ChooseComboItem(adjust, 10034, 0);
    EXPECT_TRUE(Shows(brightness, L"-127"));
    EXPECT_TRUE(Shows(gamma, L"1.8"));
    ChooseComboItem(adjust, 10034, 1);
    EXPECT_TRUE(Shows(brightness, L"127"));
    ChooseComboItem(adjust, 10034, 0);
    EXPECT_TRUE(Shows(brightness, L"-127"));
    EXPECT_EQ(ComboSelection(combo), 0);

    // The Level page: the RGB gamma typed on the General Adjust page, and its own ranges.
    ShowTab(2);
    EXPECT_TRUE(Shows(Edit(kLevel, 10042), L"1.8"));
    type(Edit(kLevel, 10044), L"250", IntRange(0, 245), L"0");
    type(Edit(kLevel, 10047), L"5", IntRange(10, 255), L"255");
    type(Edit(kLevel, 10048), L"250", IntRange(0, 245), L"0");
    type(Edit(kLevel, 10042), L"2.45", L"", L"2.5");
    // The markers where the values put them: output black 100 at x 100 x 225 / 255 + 20 = 108 on
    // the output bar (page y 137..149, drawn from page x 20); the middle of gamma 2.5,
    // 255 x 0.5^2.5 = 45, at x 59 on the input bar (drawn from page x 19, one pixel left).
    type(Edit(kLevel, 10044), L"0100", L"", L"100");
    HWND level = Page(kLevel);
    Screenshot shot;
    EXPECT_TRUE(ScreenshotWhen(level, shot, [&](const Screenshot& s) {
        return s.At(level, 108, 146) == RGB(0, 0, 0) && s.At(level, 58, 38) == RGB(119, 119, 119);
    })) << "output black marker and middle marker";
    EXPECT_EQ(shot.At(level, 70, 146), RGB(88, 88, 88)) << "the output bar beside the marker";
    EXPECT_EQ(shot.At(level, 45, 38), RGB(88, 88, 88)) << "the input bar beside the middle marker";
    EXPECT_TRUE(shot.Save(ArtefactPath("imageadjust-level-markers-en.bmp")));
    ShowTab(0);
    EXPECT_TRUE(Shows(gamma, L"2.5")) << "the Level page's gamma reaches the General Adjust page";

    // A grey mode works on the RGB channel alone: chosen while the red channel shows, the General
    // Adjust page shows the RGB values again and the Level page the RGB output black.
    HWND setting = GetDlgItem(main, 10074);
    ChooseComboItem(adjust, 10034, 1);
    EXPECT_TRUE(Shows(brightness, L"127"));
    ChooseComboItem(setting, 10025, 1);  // Grayscale(8bit)
    EXPECT_TRUE(Shows(brightness, L"-127"));
    EXPECT_TRUE(Shows(gamma, L"2.5"));
    EXPECT_TRUE(Shows(Edit(kLevel, 10044), L"100"));
    ChooseComboItem(setting, 10025, 3);  // Color(24bit)
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(combo) != 0; }, 5000));
    EXPECT_EQ(ComboSelection(combo), 0);

    // The HSB page.
    ShowTab(3);
    type(Edit(kHsb, 10043), L"400", IntRange(0, 360), L"360");
    type(Edit(kHsb, 10108), L"-5", IntRange(0, 255), L"0");
    type(Edit(kHsb, 10044), L"300", IntRange(0, 255), L"255");

    // The Curves page: a click on point 1 (80, 80) selects it and shows its values; an output
    // above 254 is limited.
    ShowTab(1);
    HWND curves = Page(kCurves);
    EXPECT_FALSE(IsWindowEnabled(Edit(kCurves, 10042))) << "no point selected";
    ASSERT_TRUE(Activate(main));
    MoveMouse(curves, 80, 106);  // 42 + 40 x 122 / 127, 144 - 40 x 122 / 127
    INPUT press[2] = {};
    press[0].type = press[1].type = INPUT_MOUSE;
    press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, press, sizeof(INPUT));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(Edit(kCurves, 10043)) != 0; }, 5000));
    EXPECT_TRUE(Shows(Edit(kCurves, 10042), L"80"));
    EXPECT_TRUE(Shows(Edit(kCurves, 10043), L"80"));
    type(Edit(kCurves, 10043), L"300", IntRange(1, 254), L"254");
    type(Edit(kCurves, 10042), L"200", IntRange(1, 178), L"178");
    EXPECT_EQ(boxes.Count(), seen) << "no other message";
}

namespace {
void Button(DWORD flags) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof(INPUT));
}
}  // namespace

TEST_F(EnglishAdjust, SlidersWheelAndMiddleMarker) {
    z58test::MessageBoxWatcher boxes(IDOK, 20, host->ProcessId());
    ASSERT_TRUE(Activate(main));

    // The HSB page: the wheel's cross starts at the centre; dragged right it gives hue 0, up hue
    // 90, left hue 180, with the saturation of the distance from the centre (x 255 / 56).
    ShowTab(3);
    HWND hsb = Page(kHsb);
    MoveMouse(hsb, 131, 60);
    Button(MOUSEEVENTF_LEFTDOWN);
    const struct { int x, y; const wchar_t *hue, *saturation; } path[] = {
        {180, 59, L"0", L"227"},    // 50 x 255 / 56 = 227.7
        {130, 20, L"90", L"177"},   // 39 x 255 / 56 = 177.6
        {100, 59, L"180", L"136"},  // 30 x 255 / 56 = 136.6
    };
    for (const auto& p : path) {
        // The move is given again until it shows: on a busy display an earlier pointer motion can
        // still arrive after it.
        MoveMouse(hsb, p.x, p.y);
        EXPECT_TRUE(WaitUntil([&] {
            if (Text(Edit(kHsb, 10043)) == p.hue && Text(Edit(kHsb, 10044)) == p.saturation) return true;
            MoveMouse(hsb, p.x, p.y);
            return false;
        }, 5000)) << p.x << "," << p.y << ": " << Text(Edit(kHsb, 10043)) << " " << Text(Edit(kHsb, 10044));
    }
    Button(MOUSEEVENTF_LEFTUP);
    // Every channel took the values.
    ChooseComboItem(adjust, 10034, 2);
    EXPECT_TRUE(Shows(Edit(kHsb, 10043), L"180"));
    ChooseComboItem(adjust, 10034, 0);

    // The Level page: the RGB middle marker (value 58, x 71) dragged to value 64 (x 77) gives
    // gamma 1.9 (log(64/255) / log 0.5 = 1.995, one decimal truncated), which the General Adjust
    // page takes.
    ShowTab(2);
    HWND level = Page(kLevel);
    MoveMouse(level, 71, 42);
    Button(MOUSEEVENTF_LEFTDOWN);
    MoveMouse(level, 77, 42);
    EXPECT_TRUE(Shows(Edit(kLevel, 10042), L"1.9"));
    Button(MOUSEEVENTF_LEFTUP);
    ShowTab(0);
    EXPECT_TRUE(Shows(Edit(kGeneral, 10042), L"1.9"));

    // The sliders' keys: the gamma slider runs 1..99 (gamma x 10), the brightness slider moves its
    // edit with it.
    HWND gammaSlider = Edit(kGeneral, 10037), brightnessSlider = Edit(kGeneral, 10036);
    Key(gammaSlider, VK_END);
    EXPECT_TRUE(Shows(Edit(kGeneral, 10042), L"9.9"));
    Key(gammaSlider, VK_HOME);
    EXPECT_TRUE(Shows(Edit(kGeneral, 10042), L"0.1"));
    Key(gammaSlider, VK_NEXT);  // one page of 10: position 11
    EXPECT_TRUE(Shows(Edit(kGeneral, 10042), L"1.1"));
    Key(brightnessSlider, VK_NEXT);
    Key(brightnessSlider, VK_NEXT);
    EXPECT_TRUE(Shows(Edit(kGeneral, 10040), L"20"));
    ShowTab(2);
    EXPECT_TRUE(Shows(Edit(kLevel, 10042), L"1.1")) << "the Level page follows the gamma";
    EXPECT_EQ(boxes.Count(), 0u);
}

// The Level page's black and white markers dragged on the RGB channel: each stops at its bar's end
// and 10 levels from the opposite marker's value, inside 0..255 (value = 255 x (x - 20) / 225
// truncated, x = value x 225 / 255 + 20, so 0 and 255 sit at x 20 and 245); an input marker moves
// the middle to input black + (input white - input black) x 0.5^gamma.
TEST_F(EnglishAdjust, LevelMarkersStopAtTheBarEndsAndTenLevelsFromTheOppositeMarker) {
    z58test::MessageBoxWatcher boxes(IDOK, 20, host->ProcessId());
    ASSERT_TRUE(Activate(main));
    ShowTab(2);
    HWND level = Page(kLevel);
    constexpr int kOut = 143, kIn = 42;  // the bars' rows: output 137..149, input 36..48
    const struct {
        const char* what;
        int fromX, y, toX, edit;
        const wchar_t* shows;
        int middleX;  // where the middle marker shows afterwards (0: not looked at)
    } drags[] = {
        {"output white to x 150", 245, kOut, 150, 10046, L"147", 0},                    // then at x 149
        {"output black past output white: 10 below", 20, kOut, 200, 10044, L"137", 0},  // x 140
        {"output white past the bar's end 245", 149, kOut, 255, 10046, L"255", 0},
        {"output white past output black: 10 above", 245, kOut, 100, 10046, L"147", 0},  // x 148 gives 145
        {"output black past the bar's end 20", 140, kOut, 5, 10044, L"0", 0},
        {"input black to x 120", 20, kIn, 120, 10048, L"113", 182},  // the middle 184
        {"input white to x 200", 245, kIn, 200, 10047, L"204", 159},  // the middle 158
        // The middle 118 at x 124, under the white marker drawn last.
        {"input white past input black: 10 above", 200, kIn, 100, 10047, L"123", 0},
        {"input black past the bar's end 19 (value -1)", 115, kIn, 5, 10048, L"0", 73},  // the middle 61
    };
    // The middle marker (grey, apex down) where the input drags put it; the input bar is drawn
    // from page x 19, one pixel left of its x.
    auto middleAt = [&](int x) {
        return ScreenshotWhen(level, [&](const Screenshot& s) { return s.At(level, x - 1, 38) == RGB(119, 119, 119); });
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.what);
        DragMouse(level, {d.fromX, d.y}, {d.toX, d.y});
        EXPECT_TRUE(Shows(Edit(kLevel, d.edit), d.shows)) << Text(Edit(kLevel, d.edit));
        if (d.middleX) {
            EXPECT_TRUE(middleAt(d.middleX)) << "the middle at x " << d.middleX;
        }
    }
    EXPECT_TRUE(Shows(Edit(kLevel, 10042), L"1")) << "the gamma stays";

    // The values belong to the RGB channel: red shows its own, RGB its values again.
    HWND combo = GetDlgItem(adjust, 10034);
    const struct {
        int channel;
        const wchar_t *outBlack, *outWhite, *inBlack, *inWhite;
    } channels[] = {{1, L"0", L"255", L"0", L"255"}, {0, L"0", L"147", L"0", L"123"}};
    for (const auto& c : channels) {
        SCOPED_TRACE(c.channel);
        ChooseComboItem(adjust, 10034, c.channel);
        ASSERT_TRUE(WaitUntil([&] { return ComboSelection(combo) == c.channel; }, 5000));
        EXPECT_TRUE(Shows(Edit(kLevel, 10047), c.inWhite));
        EXPECT_EQ(Text(Edit(kLevel, 10044)), c.outBlack);
        EXPECT_EQ(Text(Edit(kLevel, 10046)), c.outWhite);
        EXPECT_EQ(Text(Edit(kLevel, 10048)), c.inBlack);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}
