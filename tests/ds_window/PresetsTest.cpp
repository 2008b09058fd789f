// The one-touch presets dialog through the real host: what it shows without Settings.dat, the
// descreen rule, the 70 bytes OK writes, Cancel writing nothing and restoring the presets, the
// 8-bit host mode's colour list, and a stored preset driving its task button's scan.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdint.h>

#include <cstdio>
#include <string>
#include <vector>

#include "HostWindowFixture.h"
#include "ScanBitmap.h"
#include "Screenshot.h"
#include "WindowDriver.h"

using namespace z58win;

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kPresetsButton = 10007;
constexpr int kColourMode = 10025, kResolution = 10026, kDescreen = 10027, kScanSize = 10028;
constexpr int kPresetButton0 = 10052, kClose = 10002;

// Settings.dat in its order on disk: the five header values, then per preset its colour mode and
// descreen (bytes), scan size and resolution (int32).
struct Preset {
    int mode, descreen, size, resolution;
};
Bytes PresetFile(int mode, int descreen, int size, int resolution, int current, const std::vector<Preset>& presets) {
    Bytes f;
    auto put = [&f](int32_t v) {
        for (int i = 0; i < 4; ++i) f.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
    };
    for (int v : {mode, descreen, size, resolution, current}) put(v);
    for (const Preset& p : presets) {
        f.push_back(static_cast<unsigned char>(p.mode));
        f.push_back(static_cast<unsigned char>(p.descreen));
        put(p.size);
        put(p.resolution);
    }
    return f;
}

// The presets of a start without Settings.dat: Photograph colour 600 dpi, Magazine colour 300 dpi
// at 135 lpi, OCR black-and-white 300 dpi, Photo for Web colour 100 dpi, Custom colour 300 dpi.
const std::vector<Preset> kDefaults = {{3, 0, 0, 6}, {3, 2, 0, 4}, {0, 0, 0, 4}, {3, 0, 0, 1}, {3, 0, 0, 4}};

// What the four combos show: colour mode, resolution, descreen, scan size.
struct Shown {
    int mode, resolution, descreen, size;
    bool operator==(const Shown& o) const {
        return mode == o.mode && resolution == o.resolution && descreen == o.descreen && size == o.size;
    }
};
std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "{" << s.mode << ", " << s.resolution << ", " << s.descreen << ", " << s.size << "}";
}
Shown ShownBy(HWND dialog) {
    return {ComboSelection(GetDlgItem(dialog, kColourMode)), ComboSelection(GetDlgItem(dialog, kResolution)),
            ComboSelection(GetDlgItem(dialog, kDescreen)), ComboSelection(GetDlgItem(dialog, kScanSize))};
}

class Presets : public HostWindow {
public:
    // The presets button pressed in the main dialog; the dialog once it is up.
    HWND OpenPresets() {
        Click(main, kPresetsButton);
        HWND dialog = nullptr;
        EXPECT_TRUE(WaitUntil([&] { return (dialog = FindDialogWith(host->ProcessId(), kPresetButton0, main)) != nullptr; },
                              10000));
        return dialog;
    }
    // The dialog's button pressed; true once the dialog is gone.
    static bool EndWith(HWND dialog, int id) {
        Click(dialog, id);
        return WaitUntil([&] { return !IsWindow(dialog); }, 10000);
    }
    // A preset button clicked; true once the combos show what is expected.
    static bool Select(HWND dialog, int preset, const Shown& expected) {
        Click(dialog, kPresetButton0 + preset);
        return WaitUntil([&] { return ShownBy(dialog) == expected; }, 5000);
    }
};

}  // namespace

TEST_F(Presets, WithoutSettingsDatTheDefaultsShowAndOkWritesTheSeventyBytes) {
    ASSERT_NO_FATAL_FAILURE(StartHost());
    HWND dialog = OpenPresets();
    ASSERT_NE(dialog, nullptr);

    // Centred 600 x 376 on the 1024 x 768 display, the buttons and combos where they belong.
    RECT window{};
    GetWindowRect(dialog, &window);
    EXPECT_EQ(window.left, 1024 / 2 - 300);
    EXPECT_EQ(window.top, 768 / 2 - 188);
    EXPECT_EQ(window.right - window.left, 600);
    EXPECT_EQ(window.bottom - window.top, 376);
    const struct {
        int id, x, y, w, h;
    } rects[] = {{10052, 340, 42, 229, 52}, {10056, 340, 242, 229, 52}, {IDOK, 323, 333, 118, 49},
                 {IDCANCEL, 458, 333, 118, 49}};
    for (const auto& r : rects) {
        const RECT got = RectIn(dialog, GetDlgItem(dialog, r.id));
        EXPECT_EQ(got.left, r.x) << r.id;
        EXPECT_EQ(got.top, r.y) << r.id;
        EXPECT_EQ(got.right - got.left, r.w) << r.id;
        EXPECT_EQ(got.bottom - got.top, r.h) << r.id;
    }
    for (int id : {kColourMode, kResolution, kDescreen, kScanSize}) {
        const RECT got = RectIn(dialog, GetDlgItem(dialog, id));
        EXPECT_EQ(got.left, 70) << id;
        EXPECT_EQ(got.right - got.left, 176) << id;
    }
    EXPECT_EQ(RectIn(dialog, GetDlgItem(dialog, kColourMode)).top, 98);
    EXPECT_EQ(RectIn(dialog, GetDlgItem(dialog, kScanSize)).top, 233);
    EXPECT_EQ(ComboCount(GetDlgItem(dialog, kColourMode)), 5);
    EXPECT_EQ(ComboItem(GetDlgItem(dialog, kDescreen), 2), L"Magazine(135lpi)");

    // The current preset 0 shows pressed (bitmap 10036), the others released (10038 for preset 1).
    ASSERT_TRUE(Activate(dialog));
    Screenshot shot;
    ASSERT_TRUE(ScreenshotWhen(dialog, shot, [&](const Screenshot& s) {
        return ShowsSignature(s, dialog, 340, 42, 10036, "en") && ShowsSignature(s, dialog, 340, 92, 10038, "en");
    }));
    shot.Save(ArtefactPath("presets-fresh-en.bmp"));

    EXPECT_EQ(ShownBy(dialog), (Shown{3, 6, 0, 0}));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kScanSize))) << "the scan size is always A4 when it opens";
    EXPECT_TRUE(Select(dialog, 1, {3, 4, 2, 0})) << "Magazine descreens at 135 lpi: " << ShownBy(dialog);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kDescreen)));
    EXPECT_TRUE(ScreenshotWhen(dialog, [&](const Screenshot& s) { return ShowsSignature(s, dialog, 340, 92, 10039, "en"); }))
        << "the chosen preset shows pressed";
    EXPECT_TRUE(Select(dialog, 2, {0, 4, 0, 0})) << "OCR is black-and-white at 300 dpi: " << ShownBy(dialog);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kDescreen))) << "no descreening in black-and-white";

    // Magazine at 4800 dpi: the descreen combo shows "None", disabled; OK takes it.
    EXPECT_TRUE(Select(dialog, 1, {3, 4, 2, 0}));
    ChooseComboItem(dialog, kResolution, 9);
    EXPECT_TRUE(WaitUntil([&] { return ShownBy(dialog) == Shown{3, 9, 0, 0}; }, 5000)) << ShownBy(dialog);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kDescreen)));
    EXPECT_FALSE(folder.Exists("Settings.dat")) << "nothing is written before OK";
    ASSERT_TRUE(EndWith(dialog, IDOK));

    std::vector<Preset> expected = kDefaults;
    expected[1] = {3, 0, 0, 9};
    EXPECT_EQ(folder.Read("Settings.dat"), PresetFile(3, 0, 0, 9, 1, expected));
    EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(Presets, CancelAndCloseRestoreThePresetsAndWriteNothing) {
    // Current preset 2 stored with Letter: the dialog opens on it with A4.
    std::vector<Preset> stored = kDefaults;
    stored[2] = {1, 0, 2, 5};
    const Bytes file = PresetFile(1, 0, 2, 5, 2, stored);
    ASSERT_TRUE(folder.Write("Settings.dat", file));
    ASSERT_NO_FATAL_FAILURE(StartHost(kNoWatcher));

    for (int end : {IDCANCEL, kClose}) {
        SCOPED_TRACE(end == IDCANCEL ? "Cancel" : "the close button");
        HWND dialog = OpenPresets();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(ShownBy(dialog), (Shown{1, 5, 0, 0}));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kScanSize)));
        // Preset 1 edited, preset 3 edited, then the dialog left without OK.
        ASSERT_TRUE(Select(dialog, 1, {3, 4, 2, 0}));
        ChooseComboItem(dialog, kColourMode, 1);
        ASSERT_TRUE(WaitUntil([&] { return ShownBy(dialog).mode == 1; }, 5000));
        ASSERT_TRUE(Select(dialog, 3, {3, 1, 0, 0}));
        ChooseComboItem(dialog, kResolution, 2);
        ASSERT_TRUE(WaitUntil([&] { return ShownBy(dialog).resolution == 2; }, 5000));
        ASSERT_TRUE(Select(dialog, 1, {1, 4, 2, 0})) << "the edit is kept while the dialog runs";
        ASSERT_TRUE(EndWith(dialog, end));
        EXPECT_EQ(folder.Read("Settings.dat"), file) << "nothing written";

        dialog = OpenPresets();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(Select(dialog, 1, {3, 4, 2, 0})) << "preset 1 restored: " << ShownBy(dialog);
        EXPECT_TRUE(Select(dialog, 3, {3, 1, 0, 0})) << "preset 3 restored: " << ShownBy(dialog);
        // Cancel keeps the current preset: preset 2 again, with its stored Letter back.
        EXPECT_TRUE(Select(dialog, 2, {1, 5, 0, 2})) << "preset 2 restored: " << ShownBy(dialog);
        ASSERT_TRUE(EndWith(dialog, IDCANCEL));
    }
    EXPECT_EQ(folder.Read("Settings.dat"), file);
}

TEST_F(Presets, DamagedSettingsDatGivesTheDefaultsAndOkWritesASoundFile) {
    const Bytes sound = PresetFile(1, 0, 0, 4, 2, kDefaults);
    auto with = [](Bytes f, size_t at, unsigned char v) {
        f[at] = v;
        return f;
    };
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"cut to 69 bytes", Bytes(sound.begin(), sound.end() - 1)},
        {"current preset 5", with(sound, 16, 5)},
        {"header descreen 4", with(sound, 4, 4)},
        {"preset 0 colour mode 5", with(sound, 20, 5)},
        {"preset 2 with the custom resolution", with(sound, 20 + 2 * 10 + 6, 10)},
        {"preset 4 scan size 3", with(sound, 20 + 4 * 10 + 2, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(folder.Write("Settings.dat", c.file));
        ASSERT_NO_FATAL_FAILURE(StartHost());
        HWND dialog = OpenPresets();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(ShownBy(dialog), (Shown{3, 6, 0, 0})) << "the Photograph preset of the defaults";
        EXPECT_TRUE(Select(dialog, 2, {0, 4, 0, 0})) << ShownBy(dialog);
        EXPECT_TRUE(Select(dialog, 0, {3, 6, 0, 0})) << ShownBy(dialog);
        ASSERT_TRUE(EndWith(dialog, IDOK));
        EXPECT_EQ(folder.Read("Settings.dat"), PresetFile(3, 0, 0, 6, 0, kDefaults));
        EXPECT_EQ(boxes->Count(), 0u) << "no message and no \"Create UI fail.\"";
        EndHost();  // before the next case's file
    }
}

TEST_F(Presets, TheEightBitHostModeOffersThreeColourModes) {
    // 48-bit and 24-bit colour stored by another host open as the three-entry list's Color(24bit).
    std::vector<Preset> stored = kDefaults;
    stored[0] = {4, 0, 0, 4};
    stored[1] = {3, 1, 0, 4};
    ASSERT_TRUE(folder.Write("Settings.dat", PresetFile(3, 0, 0, 4, 0, stored)));
    ASSERT_NO_FATAL_FAILURE(StartHost(kNoWatcher, "PHOTOSTUDIO.EXE"));
    HWND dialog = OpenPresets();
    ASSERT_NE(dialog, nullptr);
    HWND modes = GetDlgItem(dialog, kColourMode);
    ASSERT_EQ(ComboCount(modes), 3);
    EXPECT_EQ(ComboItem(modes, 0), L"Black and White");
    EXPECT_EQ(ComboItem(modes, 1), L"Grayscale(8bit)");
    EXPECT_EQ(ComboItem(modes, 2), L"Color(24bit)");
    EXPECT_EQ(ShownBy(dialog), (Shown{2, 4, 0, 0}));
    EXPECT_TRUE(Select(dialog, 1, {2, 4, 1, 0})) << ShownBy(dialog);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kDescreen))) << "colour has 8 bits per channel";
    EXPECT_TRUE(Select(dialog, 2, {0, 4, 0, 0})) << ShownBy(dialog);
    ASSERT_TRUE(EndWith(dialog, IDCANCEL));

    // The General Setting page's list in the same mode.
    Click(main, 10002);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(GetDlgItem(main, 10015)) != 0; }, 5000));
    HWND page = GetDlgItem(main, 10074);
    ASSERT_EQ(ComboCount(GetDlgItem(page, kColourMode)), 3);
    EXPECT_EQ(ComboItem(GetDlgItem(page, kColourMode), 2), L"Color(24bit)");
    EXPECT_EQ(ComboSelection(GetDlgItem(page, kColourMode)), 2);
}

// The Photo for Web preset set to Grayscale(8bit) at 50 dpi in the dialog; its task button scans
// the whole A4 page (8.5 x 11.69 in) in 8-bit grey at 50 dpi.
TEST_F(Presets, AStoredPresetDrivesItsTaskButtonsScan) {
    ASSERT_NO_FATAL_FAILURE(StartHost());
    HWND dialog = OpenPresets();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Select(dialog, 3, {3, 1, 0, 0}));
    ChooseComboItem(dialog, kColourMode, 1);
    ChooseComboItem(dialog, kResolution, 0);
    ASSERT_TRUE(WaitUntil([&] { return ShownBy(dialog) == Shown{1, 0, 0, 0}; }, 5000)) << ShownBy(dialog);
    ASSERT_TRUE(EndWith(dialog, IDOK));
    std::vector<Preset> expected = kDefaults;
    expected[3] = {1, 0, 0, 0};
    ASSERT_EQ(folder.Read("Settings.dat"), PresetFile(1, 0, 0, 0, 3, expected));

    Click(main, 10012);
    ASSERT_TRUE(WaitUntil([&] { return host->Output().find("frame 1:") != std::string::npos || !host->Running(); }, 120000))
        << host->Errors();
    int number = 0, width = 0, height = 0, xDpi = 0, yDpi = 0, bits = 0;
    const std::string out = host->Output();
    ASSERT_EQ(std::sscanf(out.c_str() + out.find("frame 1:"), "frame %d: %d x %d pixels, %d x %d dpi, %d bits", &number,
                          &width, &height, &xDpi, &yDpi, &bits),
              6)
        << out;
    EXPECT_EQ(xDpi, 50);
    EXPECT_EQ(bits, 8);
    EXPECT_NEAR(width, 425, 4);   // 8.5 in
    EXPECT_NEAR(height, 584, 4);  // 11.69 in
    WaitUntil([&] { return IsWindowEnabled(GetDlgItem(main, 10012)) != 0; }, 20000);
    const ScanBitmap bmp = ScanBitmap::FromFile(folder.File("scan.bmp"));
    ASSERT_TRUE(bmp.Valid());
    EXPECT_EQ(bmp.Bits(), 8);
    EXPECT_EQ(boxes->Count(), 0u);
}
