// The preview through the real host: z58scan --ui with the simulated scanner, whose chart lies
// 5 mm from the glass's corner with its red, green and blue patches 20 mm wide from chart x 10,
// y 10..30 mm. A 50-dpi preview of A4 (8.5 x 11.69 in) is 424 x 584 pixels; the view shows it in
// its 267 x 365 preview rectangle at (27,104) of the dialog. Checked: Preview.bmp, what the view
// and the rulers show, the tools at each zoom, turning and mirroring, the help window and the
// second enable with the restored preview; and, with the logging fake adapter, what the core asks
// of the driver for the preview.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HostWindowFixture.h"
#include "Screenshot.h"
#include "WindowDriver.h"

using namespace z58win;

namespace {

constexpr int kViewId = 1000, kHorzRuler = 109, kVertRuler = 111;
const COLORREF kRulerBackground = RGB(88, 88, 88), kRulerInk = RGB(157, 157, 157);

// The patches' centres in preview pixels (50 dpi): glass 25, 45 and 65 mm across, 25 mm down.
struct Patch {
    const char* name;
    int x, y;
    int channel;  // 0 red, 1 green, 2 blue
};
const Patch kPatches[] = {{"red", 49, 49, 0}, {"green", 88, 49, 1}, {"blue", 128, 49, 2}};

bool Shows(COLORREF c, int channel) {
    const int v[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
    for (int i = 0; i < 3; ++i)
        if (i == channel ? v[i] < 150 : v[i] > 110) return false;
    return true;
}

std::string Describe(COLORREF c) {
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
}

// A 24-bit BMP file read back: size and the pixel at (x, y) from the top.
struct Bmp {
    int width = 0, height = 0, bits = 0;
    std::vector<unsigned char> bytes;
    uint32_t offset = 0;
    explicit Bmp(std::vector<unsigned char> b) : bytes(std::move(b)) {
        if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return;
        auto u32 = [&](size_t at) {
            return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                   uint32_t(bytes[at + 3]) << 24;
        };
        offset = u32(10);
        width = static_cast<int32_t>(u32(18));
        height = static_cast<int32_t>(u32(22));
        bits = bytes[28] | bytes[29] << 8;
    }
    size_t Stride() const { return (static_cast<size_t>(width) * 3 + 3) & ~size_t(3); }
    COLORREF At(int x, int y) const {
        const size_t at = offset + static_cast<size_t>(height - 1 - y) * Stride() + static_cast<size_t>(x) * 3;
        if (at + 2 >= bytes.size()) return 0;
        return RGB(bytes[at + 2], bytes[at + 1], bytes[at]);
    }
};

class PreviewWindow : public HostWindow {
public:
    // A screenshot of the dialog once the condition on it holds (the drawing of a change reaches
    // the screen a little later), saved under the state's name.
    Screenshot Photograph(HWND main, const std::string& state, const std::function<bool(const Screenshot&)>& ready) {
        MoveMouse(GetDesktopWindow(), 1, 1);
        Screenshot shot;
        ScreenshotWhen(main, shot, ready);
        EXPECT_TRUE(shot.Save(ArtefactPath("preview-" + state + "-en.bmp"))) << state;
        return shot;
    }

    // The pixel of the preview image (x, y) as the upright view at zoom 1.0 shows it.
    static POINT InView(int x, int y) { return {27 + x * 267 / 424, 104 + y * 365 / 584}; }
};

// A ruler's pixel at a client point of the ruler window.
COLORREF RulerPixel(const Screenshot& shot, HWND main, int ruler, int x, int y) {
    const RECT r = RectIn(main, GetDlgItem(main, ruler));
    return shot.At(main, r.left + x, r.top + y);
}

// A tick of a ruler: drawn from the ruler's far edge (12) toward 0 for a major tick, 6 for a minor
// one and 9 for a small one, the end point left out; whether the pixels across the ruler from
// `first` to 10 show exactly that.
enum class Tick { Major, Minor, Small };
int TickStart(Tick kind) { return kind == Tick::Major ? 1 : kind == Tick::Minor ? 7 : 10; }
bool HorzTick(const Screenshot& s, HWND main, int x, Tick kind) {
    for (int y = 1; y <= 10; ++y)
        if ((RulerPixel(s, main, kHorzRuler, x, y) == kRulerInk) != (y >= TickStart(kind))) return false;
    return true;
}
// The vertical ruler's labels run down from the tick, the blank before the digits in the cell
// above it, which reaches over the tick's first columns: those are left out.
bool VertTick(const Screenshot& s, HWND main, int y, Tick kind) {
    for (int x = 4; x <= 10; ++x)
        if ((RulerPixel(s, main, kVertRuler, x, y) == kRulerInk) != (x >= TickStart(kind))) return false;
    return true;
}

// The wheel turned over the view notch by notch toward the user (positive: zoom in) or away, as
// the system posts it to the focus window's dialog.
void Wheel(HWND main, int notches) {
    const RECT view = ClientOnScreen(GetDlgItem(main, kViewId));
    const int x = (view.left + view.right) / 2, y = (view.top + view.bottom) / 2;
    const short delta = notches > 0 ? -120 : 120;
    for (int i = 0; i < (notches > 0 ? notches : -notches); ++i)
        PostMessageW(main, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(x, y));
}

bool ViewAt(HWND main, int left, int top, int right, int bottom) {
    const RECT r = RectIn(main, GetDlgItem(main, kViewId));
    return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

}  // namespace

TEST(PreviewRequest, TheAdapterIsAskedForTheWholeA4At50DpiIn24BitColour) {
    // The logging fake adapter in place of the real one: what the core sets for the preview.
    ModuleFolder folder("en", "fakes\\TOLMDRV.dll");
    ASSERT_TRUE(folder.Ready());
    HostSession host(folder);
    HWND main = host.WaitForMainDialog();
    ASSERT_NE(main, nullptr) << "no window: " << host.Errors();
    Click(main, 10016);
    ASSERT_TRUE(WaitUntil([&] { return folder.Exists("Preview.bmp") && IsWindowEnabled(GetDlgItem(main, 10016)); },
                          60000));
    const std::vector<unsigned char> log = folder.Read("TOLMDRV.log");
    const std::string text(log.begin(), log.end());
    const size_t at = text.find("SetScanParameter");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string line = text.substr(at, text.find('\n', at) - at);
    // 8.5 x 1200 and 11.69 x 1200 (truncated in single precision), 50 dpi, colour (4), 24 bits.
    EXPECT_NE(line.find("xres=50 yres=50 left=0 top=0 width=10200 height=14027 type=4 source=0 bits=24 "),
              std::string::npos)
        << line;
    EXPECT_EQ(text.find("SetScanParameter", at + 1), std::string::npos) << "one preview, one setting";
    Click(main, 10001);
    EXPECT_NE(host.WaitForExit(), STILL_ACTIVE);
}

TEST_F(PreviewWindow, FlatbedPreviewIsStoredShownTurnedZoomedAndRestored) {
    z58test::MessageBoxWatcher anyBoxes(IDOK, 20, 0);
    {
        ASSERT_NO_FATAL_FAILURE(StartHost());
        // No preview yet: no rulers and no Inch/Cm button.
        for (int id : {kHorzRuler, kVertRuler, 10061}) EXPECT_FALSE(IsWindowVisible(GetDlgItem(main, id))) << id;

        // Advanced mode, then Preview.
        Click(main, 10002);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(GetDlgItem(main, 10014)) != 0; }, 5000));
        Click(main, 10014);
        ASSERT_TRUE(WaitUntil([&] { return folder.Exists("Preview.bmp") && IsWindowEnabled(GetDlgItem(main, 10014)); },
                              60000))
            << host->Output() << host->Errors();

        // Preview.bmp: the unadjusted 50-dpi preview of A4, 24 bits, the chart's patches where
        // they lie on the glass, the last row scanned (not the grey the read starts from).
        const Bmp bmp(folder.Read("Preview.bmp"));
        EXPECT_EQ(bmp.width, 424);
        EXPECT_EQ(bmp.height, 584);
        EXPECT_EQ(bmp.bits, 24);
        EXPECT_EQ(bmp.bytes.size(), 54u + 584u * 1272u);
        for (const Patch& p : kPatches) {
            // The patch is straight: the same at its top and bottom rows and 8 pixels in from its
            // edges, and absent 4 pixels outside them.
            for (int y : {p.y - 12, p.y, p.y + 12})
                for (int dx : {-12, 0, 12})
                    EXPECT_TRUE(Shows(bmp.At(p.x + dx, y), p.channel))
                        << p.name << " at " << p.x + dx << "," << y << ": " << Describe(bmp.At(p.x + dx, y));
            EXPECT_FALSE(Shows(bmp.At(p.x, p.y - 24), p.channel)) << p.name << " above";
            EXPECT_FALSE(Shows(bmp.At(p.x, p.y + 24), p.channel)) << p.name << " below";
        }
        EXPECT_FALSE(Shows(bmp.At(49 - 24, 49), 0)) << "left of the red patch";
        int grey = 0;
        for (int x = 0; x < 424; ++x) grey += bmp.At(x, 583) == RGB(110, 110, 110);
        EXPECT_LT(grey, 424) << "the last row holds image data";

        // The view shows the working preview; the rulers and the Inch/Cm button are shown and
        // placed at the preview's corner.
        for (int id : {kHorzRuler, kVertRuler, 10061}) EXPECT_TRUE(IsWindowVisible(GetDlgItem(main, id))) << id;
        EXPECT_TRUE(ViewAt(main, 27, 104, 294, 469));
        const RECT horz = RectIn(main, GetDlgItem(main, kHorzRuler)), vert = RectIn(main, GetDlgItem(main, kVertRuler));
        EXPECT_EQ(horz.left, 29);
        EXPECT_EQ(horz.top, 93);
        EXPECT_EQ(horz.right, 295);
        EXPECT_EQ(vert.left, 16);
        EXPECT_EQ(vert.bottom, 469);
        // (the buttons' faces too: one under the pointer before it moved away paints its own face
        // again a little later)
        Screenshot shot = Photograph(main, "scanned", [&](const Screenshot& s) {
            const POINT red = InView(49, 49);
            return Shows(s.At(main, red.x, red.y), 0) && HorzTick(s, main, 62, Tick::Major) &&
                   ShowsSignature(s, main, 40, 477, 10119, "en") && ShowsSignature(s, main, 17, 94, 10143, "en");
        });
        for (const Patch& p : kPatches) {
            const POINT at = InView(p.x, p.y);
            const COLORREF c = shot.At(main, at.x, at.y);
            EXPECT_TRUE(Shows(c, p.channel)) << p.name << ": " << Describe(c);
        }
        EXPECT_TRUE(ShowsSignature(shot, main, 40, 477, 10119, "en")) << "the information strip";
        EXPECT_TRUE(ShowsSignature(shot, main, 17, 94, 10143, "en")) << "the Inch button";

        // Inch rulers at zoom 1.0: a tick every 1/32 x 4 inch at trunc(i x 4 x 267 / (32 x 8.5))
        // along x and trunc(i x 4 x 365 / (32 x 11.69)) along y; every inch a full tick, every
        // quarter a 6-pixel one, every eighth a 3-pixel one.
        EXPECT_EQ(RulerPixel(shot, main, kHorzRuler, 40, 11), kRulerBackground);
        EXPECT_TRUE(HorzTick(shot, main, 62, Tick::Major)) << "2 inches";
        EXPECT_TRUE(HorzTick(shot, main, 23, Tick::Minor)) << "3/4 inch";
        EXPECT_TRUE(HorzTick(shot, main, 19, Tick::Small)) << "5/8 inch";
        EXPECT_TRUE(VertTick(shot, main, 31, Tick::Major)) << "1 inch";
        EXPECT_TRUE(VertTick(shot, main, 23, Tick::Minor)) << "3/4 inch";
        EXPECT_TRUE(VertTick(shot, main, 19, Tick::Small)) << "5/8 inch";

        // Centimetres at zoom 1.0: millimetre units, ticks every 5 mm at trunc(i x 5 x 267 /
        // (25.4 x 8.5)), full ones every 5 cm, 6-pixel ones every centimetre.
        Click(main, 10061);
        shot = Photograph(main, "centimetres", [&](const Screenshot& s) {
            return ShowsSignature(s, main, 17, 94, 10140, "en") && HorzTick(s, main, 61, Tick::Major);
        });
        EXPECT_TRUE(HorzTick(shot, main, 61, Tick::Major)) << "5 cm";
        EXPECT_TRUE(HorzTick(shot, main, 12, Tick::Minor)) << "1 cm";
        EXPECT_TRUE(HorzTick(shot, main, 18, Tick::Small)) << "1.5 cm";
        Click(main, 10061);
        ASSERT_TRUE(ScreenshotWhen(main, [&](const Screenshot& s) { return HorzTick(s, main, 62, Tick::Major); }));

        // The wheel zooms through the five levels, whatever tool is chosen (the zoom tool stays
        // chosen); the drag tool is usable above zoom 1.0 only.
        Click(main, 10005);
        HWND drag = GetDlgItem(main, 10004);
        EXPECT_FALSE(IsWindowEnabled(drag));
        for (int level = 1; level <= 4; ++level) {
            Wheel(main, 1);
            ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(drag) != 0; }, 5000)) << "level " << level;
        }
        // A fifth notch keeps level 4; at zoom 2.0 the inch ticks are twice as far apart, over the
        // view less its scroll bar: trunc(8 x 4 x 2 x (267 - bar) / (32 x 8.5)) for the first inch.
        Wheel(main, 1);
        Wheel(main, -2);
        const int inch = static_cast<int>(8 * 4 * 2.0 * (267 - GetSystemMetrics(SM_CXVSCROLL)) / (32 * 8.5));
        const RECT dragAt = RectIn(main, drag);
        shot = Photograph(main, "zoom2", [&](const Screenshot& s) {
            return HorzTick(s, main, inch, Tick::Major) &&
                   ShowsSignature(s, main, dragAt.left, dragAt.top, 10026, "en");
        });
        EXPECT_TRUE(HorzTick(shot, main, inch, Tick::Major)) << "1 inch at zoom 2.0";
        EXPECT_TRUE(IsWindowEnabled(drag));
        EXPECT_TRUE(ShowsSignature(shot, main, dragAt.left, dragAt.top, 10026, "en")) << "the drag tool's face";
        const RECT zoomAt = RectIn(main, GetDlgItem(main, 10005));
        EXPECT_TRUE(ShowsSignature(shot, main, zoomAt.left, zoomAt.top, 10023, "en")) << "the zoom tool stays pressed";

        // Scrolling moves the vertical ruler with the view, and back.
        auto column = [&](const Screenshot& s) {
            std::vector<COLORREF> c;
            for (int y = 0; y < 360; ++y) c.push_back(RulerPixel(s, main, kVertRuler, 3, y));
            return c;
        };
        const std::vector<COLORREF> top = column(shot);
        HWND view = GetDlgItem(main, kViewId);
        PostMessageW(view, WM_VSCROLL, SB_PAGEDOWN, 0);
        EXPECT_TRUE(ScreenshotWhen(main, [&](const Screenshot& s) { return column(s) != top; })) << "the ruler follows";
        PostMessageW(view, WM_VSCROLL, SB_TOP, 0);
        EXPECT_TRUE(ScreenshotWhen(main, [&](const Screenshot& s) { return column(s) == top; })) << "and comes back";

        Wheel(main, -3);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(drag); }, 5000)) << "back at zoom 1.0";
        shot = Photograph(main, "zoom1", [&](const Screenshot& s) {
            return ShowsSignature(s, main, dragAt.left, dragAt.top, 10091, "en");
        });
        EXPECT_TRUE(ShowsSignature(shot, main, dragAt.left, dragAt.top, 10091, "en"));

        // A quarter turn clockwise: the view lies across (40,197)-(289,378), the rulers move to
        // its corner and the red patch to the top right; counter-clockwise brings it back.
        Click(main, 10090);
        ASSERT_TRUE(WaitUntil([&] { return ViewAt(main, 40, 197, 289, 378); }, 5000));
        EXPECT_TRUE(WaitUntil([&] {
            return RectIn(main, GetDlgItem(main, kHorzRuler)).top == 185 &&
                   RectIn(main, GetDlgItem(main, kVertRuler)).left == 28;
        }, 5000)) << "the rulers at the turned view's corner";
        // (583 - 49) x 249 / 584 and 49 x 181 / 424 in the turned view.
        shot = Photograph(main, "turned",
                          [&](const Screenshot& s) { return Shows(s.At(main, 40 + 227, 197 + 20), 0); });
        EXPECT_TRUE(Shows(shot.At(main, 40 + 227, 197 + 20), 0)) << Describe(shot.At(main, 40 + 227, 197 + 20));
        Click(main, 10089);
        ASSERT_TRUE(WaitUntil([&] { return ViewAt(main, 27, 104, 294, 469); }, 5000));
        const POINT red = InView(49, 49), mirrored = InView(423 - 49, 49);
        shot = Photograph(main, "upright", [&](const Screenshot& s) { return Shows(s.At(main, red.x, red.y), 0); });
        EXPECT_TRUE(Shows(shot.At(main, red.x, red.y), 0));

        // Mirrored left-right the red patch is at the right; mirrored again at the left.
        Click(main, 10088);
        shot = Photograph(main, "mirrored", [&](const Screenshot& s) { return Shows(s.At(main, mirrored.x, mirrored.y), 0); });
        EXPECT_TRUE(Shows(shot.At(main, mirrored.x, mirrored.y), 0)) << Describe(shot.At(main, mirrored.x, mirrored.y));
        EXPECT_FALSE(Shows(shot.At(main, red.x, red.y), 0));
        Click(main, 10088);
        EXPECT_TRUE(ScreenshotWhen(main, [&](const Screenshot& s) { return Shows(s.At(main, red.x, red.y), 0); }));

        // A preview taken while the view is turned comes out upright.
        Click(main, 10090);
        ASSERT_TRUE(WaitUntil([&] { return ViewAt(main, 40, 197, 289, 378); }, 5000));
        const std::vector<unsigned char> first = folder.Read("Preview.bmp");
        folder.Remove("Preview.bmp");
        Click(main, 10014);
        ASSERT_TRUE(WaitUntil([&] { return folder.Exists("Preview.bmp") && IsWindowEnabled(GetDlgItem(main, 10014)); },
                              60000));
        EXPECT_EQ(folder.Read("Preview.bmp").size(), first.size());
        EXPECT_TRUE(ViewAt(main, 27, 104, 294, 469));
        shot = Photograph(main, "previewed-upright", [&](const Screenshot& s) { return Shows(s.At(main, red.x, red.y), 0); });
        EXPECT_TRUE(Shows(shot.At(main, red.x, red.y), 0)) << Describe(shot.At(main, red.x, red.y));
        EXPECT_EQ(RectIn(main, GetDlgItem(main, kHorzRuler)).top, 93);

        // Help opens the help file in its own window.
        Click(main, 10008);
        EXPECT_TRUE(WaitUntil([&] {
            return FindTopLevel(host->ProcessId(), [](HWND h) {
                       char name[64] = {};
                       GetClassNameA(h, name, sizeof name);
                       return std::string(name) == "HH Parent";
                   }) != nullptr;
        }, 20000)) << "the help window";

        // Batch scan: the dialog is centred (over the host's window) and the multi-scan panel
        // opens 200 pixels left of it, at its top, 200 x 505; where that would leave the screen the
        // panel sits at 0 and the dialog moves right beside it.
        Click(main, 10006);
        HWND panel = nullptr;
        EXPECT_TRUE(WaitUntil([&] {
            return (panel = FindTopLevel(host->ProcessId(), [](HWND h) {
                        RECT r{};
                        GetWindowRect(h, &r);
                        return r.right - r.left == 200 && r.bottom - r.top == 505;
                    })) != nullptr;
        }, 5000)) << "the multi-scan panel";
        if (panel) {
            RECT p{}, d{};
            GetWindowRect(panel, &p);
            GetWindowRect(main, &d);
            EXPECT_GE(p.left, 0);
            EXPECT_EQ(p.left, d.left - 200);
            EXPECT_EQ(p.top, d.top);
        }

        Click(main, 10001);
        const DWORD exit = host->WaitForExit();
        EXPECT_NE(exit, STILL_ACTIVE);
        EXPECT_LT(exit, 0x100u) << "the host ends on its own, the help window closed with the dialog";
        EXPECT_EQ(boxes->Count(), 0u);
    }
    {
        // The second enable shows the restored preview with its rulers.
        ASSERT_NO_FATAL_FAILURE(StartHost(kNoWatcher));
        for (int id : {kHorzRuler, kVertRuler, 10061}) EXPECT_TRUE(IsWindowVisible(GetDlgItem(main, id))) << id;
        const POINT red = InView(49, 49);
        const Screenshot shot = Photograph(main, "restored", [&](const Screenshot& s) {
            return Shows(s.At(main, red.x, red.y), 0) && HorzTick(s, main, 62, Tick::Major);
        });
        for (const Patch& p : kPatches) {
            const POINT at = InView(p.x, p.y);
            EXPECT_TRUE(Shows(shot.At(main, at.x, at.y), p.channel)) << p.name;
        }
        EXPECT_TRUE(HorzTick(shot, main, 62, Tick::Major));
        EXPECT_TRUE(VertTick(shot, main, 31, Tick::Major));
        Click(main, 10001);
        EXPECT_NE(host->WaitForExit(), STILL_ACTIVE);
    }
    EXPECT_EQ(anyBoxes.Count(), 0u);
}
