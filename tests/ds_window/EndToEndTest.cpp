// The window end to end, once per language build, as a user meets it: open, Primary mode, Advanced,
// colour 24-bit at 300 dpi, a preview, two frames drawn with the mouse (the second over the grey
// ramp of the first), the second selected and given a gamma and a curve on the Image Adjust page,
// the setting saved through the file dialog, both frames scanned with the progress window up, Quit
// (one close request, the host closes the source), and a reopen that brings the preview, the
// frames and the settings back. Screenshots of each state are kept in the build's artefacts.
//
// The film leg: a colour-negative film source, a film preview that makes one frame panel, Quit, a
// reopen with two frames kept, and the selected one scanned alone, delivered as a positive.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "HostSession.h"
#include "MessageBoxWatcher.h"
#include "ScanBitmap.h"
#include "Screenshot.h"
#include "WindowDriver.h"
#include "WindowExpectations.h"
#include "WindowSession.h"

using namespace z58win;

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kColour24 = 3, kDpi300 = 4, kDpi = 300;
constexpr int kImageAdjustTab = 10021, kSaveSetting = 10018, kImageAdjust = 10080, kGeneralAdjust = 10105,
              kCurves = 10107, kGammaEdit = 10042, kCurvesTab = 10031, kGeneralTab = 10030, kCurveOutput = 10043;
constexpr unsigned kInfoIcon = 10206, kProgressCancel = 10004, kColour24Text = 67;  // "Color(24bit)"
constexpr int kProgressCancelButton = 10003;
constexpr COLORREF kEmptyPreview = RGB(110, 110, 110);

// The gamma typed (1.54 shows and keeps one decimal) and the first curve point moved to (80, 120).
constexpr float kGamma = 1.5f;
constexpr int kCurveX1 = 80, kCurveY1 = 120, kCurveX2 = 180, kCurveY2 = 180;

// The gamma table of an 8-bit channel: ceil((v / 255)^(1 / g) x 255), at most 255.
int GammaEntry(int v, float g) {
    const double e = std::ceil(std::pow(v / 255.0, 1.0 / static_cast<double>(g)) * 255.0);
    return e > 255 ? 255 : static_cast<int>(e);
}
// The curve: the cubic through (0, 0), both points and (255, 255), truncated and limited to 0..255
// (Lagrange's form, independent of the page's elimination).
double CubicAt(int v) {
    const double X[4] = {0, kCurveX1, kCurveX2, 255}, Y[4] = {0, kCurveY1, kCurveY2, 255};
    double y = 0;
    for (int i = 0; i < 4; ++i) {
        double term = Y[i];
        for (int j = 0; j < 4; ++j)
            if (j != i) term *= (v - X[j]) / (X[i] - X[j]);
        y += term;
    }
    return y;
}
int Limited(int t) { return t < 0 ? 0 : (t > 255 ? 255 : t); }
int CurveEntry(int v) { return Limited(static_cast<int>(CubicAt(v))); }
// Where the cubic's value is a whole number (at the points), a fit in floating point may land a
// hair below it and truncate to one less.
bool IsCurveEntry(int v, int entry) {
    const double y = CubicAt(v);
    const bool whole = std::fabs(y - std::round(y)) < 1e-9;
    return entry == CurveEntry(v) || (whole && entry == Limited(static_cast<int>(std::round(y)) - 1));
}

int32_t WordAt(const Bytes& f, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | f.at(at + i);
    return static_cast<int32_t>(v);
}
float FloatAt(const Bytes& f, size_t at) {
    const int32_t w = WordAt(f, at);
    float v;
    std::memcpy(&v, &w, 4);
    return v;
}

// The Source Manager's log as the events a host and source exchange, in order: the triplets that
// move the state, the notifications, and the transfers (message pumping and capabilities left out).
std::vector<std::string> DsmEvents(const std::string& log) {
    struct Kind {
        const char* part;
        const char* name;
    };
    const Kind kinds[] = {{"dat=0x0003 msg=0x0401", "OPENDS"},       {"dat=0x0009 msg=0x0502", "ENABLEDS"},
                          {"notify XFERREADY", "XFERREADY"},         {"dat=0x0101 msg=0x0001", "IMAGEINFO"},
                          {"dat=0x0104 msg=0x0001", "NATIVEXFER"},   {"dat=0x0005 msg=0x0701", "ENDXFER"},
                          {"notify CLOSEDSREQ", "CLOSEDSREQ"},       {"dat=0x0009 msg=0x0501", "DISABLEDS"},
                          {"dat=0x0003 msg=0x0402", "CLOSEDS"}};
    std::vector<std::string> events;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line))
        for (const Kind& k : kinds)
            if (line.find(k.part) != std::string::npos) events.push_back(k.name);
    return events;
}

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& e : v) s += e + " ";
    return s;
}

class EndToEnd : public ::testing::TestWithParam<const char*> {
public:
    EndToEnd() : language(GetParam()), folder(language) {}
    void SetUp() override { ASSERT_TRUE(folder.Ready()) << "module folder " << folder.Path(); }

    std::string Short() const { return language == "zh-CN" ? "zh" : "en"; }
    std::wstring String(UINT id) const { return expect::ModuleString(folder.DsPath(), id); }
    std::string Artefact(const std::string& state) const { return ArtefactPath("session-" + state + "-" + Short() + ".bmp"); }

    // The window photographed once it shows the faces, with the pointer out of the way.
    void Photograph(HWND window, const std::string& state, const std::vector<expect::Face>& faces) {
        Screenshot shot;
        const bool all = PhotographWhen(window, shot, [&](const Screenshot& s) {
            for (const expect::Face& f : faces) {
                const RECT r = RectIn(window, GetDlgItem(window, f.id));
                if (!ShowsSignature(s, window, r.left, r.top, f.bitmap, language)) return false;
            }
            return true;
        });
        EXPECT_TRUE(shot.Save(Artefact(state))) << state;
        EXPECT_TRUE(all) << state << ": a control does not show its face";
    }

    // A value typed into a page's edit; the page validates it late and shows `shown`.
    bool Type(HWND edit, const std::wstring& text, const std::wstring& shown) {
        SetText(edit, text);
        return WaitUntil([&] { return Text(edit) == shown; }, 5000);
    }

    // The mean of a 9 x 9 patch around a glass point (mm) of the image scanned from the frame.
    static double Mean(const ScanBitmap& bmp, const ViewFrame& frame, double xMm, double yMm, int channel) {
        const POINT c = frame.At(xMm, yMm, kDpi);
        double sum = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const COLORREF p = bmp.At(c.x + dx, c.y + dy);
                sum += channel == 0 ? GetRValue(p) : channel == 1 ? GetGValue(p) : GetBValue(p);
            }
        return sum / 81;
    }
    // The same patch through a table.
    template <class Table>
    static double MeanThrough(const ScanBitmap& bmp, const ViewFrame& frame, double xMm, double yMm, int channel,
                              Table table) {
        const POINT c = frame.At(xMm, yMm, kDpi);
        double sum = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const COLORREF p = bmp.At(c.x + dx, c.y + dy);
                sum += table(channel == 0 ? GetRValue(p) : channel == 1 ? GetGValue(p) : GetBValue(p));
            }
        return sum / 81;
    }

    const std::string language;
    ModuleFolder folder;
    ScanButton scan;
};

// The two frames (view pixels): the first from the selection's corners, the second drawn from
// outside it back over the grey ramp (glass y 45..65 mm, steps of 15 mm from x 15 mm).
const ViewFrame kFirst = {5, 5, 122, 182}, kSecond = {20, 45, 150, 150};

}  // namespace

TEST_P(EndToEnd, PreviewFramesAdjustSaveScanQuitAndReopen) {
    const size_t kShortBlock = 4384, kJob = 16 + kShortBlock, kIsdHeader = 19, kHead = 24;
    {
        // The host waits for more frames than the session scans, so that the window's Quit ends it.
        HostSession host(folder, {"--xfer", "native", "--frames", "3"});
        HWND main = host.WaitForMainDialog();
        ASSERT_NE(main, nullptr) << "no window: " << host.Errors();
        z58test::MessageBoxWatcher boxes(IDOK, 20, host.ProcessId());

        // A fresh folder opens in Primary mode.
        std::vector<expect::Face> primary = expect::kPrimaryFaces;
        Photograph(main, "primary", primary);
        ASSERT_TRUE(EnsureAdvanced(main));
        ASSERT_TRUE(ChooseScanMode(main, kColour24, kDpi300));
        HWND page = SettingPage(main);
        EXPECT_EQ(ComboItem(GetDlgItem(page, ctl::kColourMode), kColour24), String(kColour24Text)) << "the language's text";
        Photograph(main, "advanced", expect::kAdvancedFaces);

        ASSERT_TRUE(PreviewAndWait(folder, main)) << host.Errors();
        HWND view = GetDlgItem(main, ctl::kView);
        ASSERT_TRUE(Activate(main));
        Photograph(main, "preview", {{10001, 10011}});
        EXPECT_NE(Screenshot::OfWindow(view).At(view, 133, 182), kEmptyPreview) << "the preview shows";

        // The first frame from the selection's corners; the panel takes it as job 1; the second
        // frame drawn from outside it.
        DragMouse(view, {265, 363}, {120, 180});
        DragMouse(view, {3, 3}, {8, 8});
        Click(main, ctl::kBatch);
        HWND panel = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (panel = FindMultiScanPanel(host.ProcessId())) != nullptr; }, 5000));
        HWND list = MultiScanList(panel);
        DragMouse(view, {kSecond.x1, kSecond.y1}, {kSecond.x0, kSecond.y0});
        ASSERT_TRUE(WaitUntil([&] { return SignatureRows(list, 100, kInfoIcon, language).size() == 2; }, 5000))
            << "two jobs listed";
        // The second selected: the first item clicked, then the second.
        ASSERT_TRUE(SelectItem(list, 0));
        ASSERT_TRUE(SelectItem(list, 1));

        // Gamma 1.5 and the RGB curve's first point at (80, 120) on the Image Adjust page.
        Click(main, kImageAdjustTab);
        HWND adjust = GetDlgItem(main, kImageAdjust);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(adjust) != 0; }, 5000));
        Click(adjust, kGeneralTab);
        HWND general = GetDlgItem(adjust, kGeneralAdjust);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(general) != 0; }, 5000));
        EXPECT_TRUE(Type(GetDlgItem(general, kGammaEdit), L"1.54", L"1.5"));
        Click(adjust, kCurvesTab);
        HWND curves = GetDlgItem(adjust, kCurves);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(curves) != 0; }, 5000));
        ASSERT_TRUE(Activate(main));
        MoveMouse(curves, 80, 106);  // point 1 in the graph: 42 + 80 x 122 / 255, 144 - 80 x 122 / 255
        Settle(curves);
        MouseButton(true);
        MouseButton(false);
        Settle(curves);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(curves, kCurveOutput)) != 0; }, 5000));
        EXPECT_TRUE(Type(GetDlgItem(curves, kCurveOutput), L"0120", L"120"));
        Photograph(main, "adjusted", {{10001, 10011}});

        // Saved through the file dialog: the header, the multi-job head and both jobs.
        Click(main, kSaveSetting);
        ASSERT_TRUE(AnswerFileDialog(host.ProcessId(), folder.File("session.ISD")));
        const size_t isdSize = kIsdHeader + kHead + 4 + 2 * kJob;
        ASSERT_TRUE(WaitUntil([&] { return folder.Read("session.ISD").size() == isdSize; }, 5000))
            << folder.Read("session.ISD").size();
        const Bytes isd = folder.Read("session.ISD");
        EXPECT_EQ(std::string(isd.begin() + 1, isd.begin() + 12), "KOVALTE Z58");
        for (int w = 0; w < 6; ++w) EXPECT_EQ(WordAt(isd, kIsdHeader + 4 * w), w == 1 ? 1 : 0) << "head word " << w;
        EXPECT_EQ(WordAt(isd, kIsdHeader + kHead), 2) << "two jobs";
        const size_t first = kIsdHeader + kHead + 4, second = first + kJob;
        // Rectangles as top, bottom, left, right; then the short block: source, colour mode, bits,
        // both resolution indices, custom dpi, descreen ...
        for (auto [at, frame] : {std::pair{first, kFirst}, {second, kSecond}}) {
            EXPECT_EQ(WordAt(isd, at), frame.y0);
            EXPECT_EQ(WordAt(isd, at + 4), frame.y1);
            EXPECT_EQ(WordAt(isd, at + 8), frame.x0);
            EXPECT_EQ(WordAt(isd, at + 12), frame.x1);
            EXPECT_EQ(WordAt(isd, at + 16 + 4), kColour24);
            EXPECT_EQ(WordAt(isd, at + 16 + 8), 24);
            EXPECT_EQ(WordAt(isd, at + 16 + 12), kDpi300);
        }
        // The curves (entry i of RGB, red, green, blue), then per channel 13 words and two floats.
        const size_t curves1 = first + 16 + 40, curves2 = second + 16 + 40;
        int curveDiffers = 0;
        std::string curveFound;
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(WordAt(isd, curves1 + 16 * i), i) << "job 1 keeps the identity curve at " << i;
            if (!IsCurveEntry(i, WordAt(isd, curves2 + 16 * i))) {
                ++curveDiffers;
                curveFound += std::to_string(i) + ": " + std::to_string(WordAt(isd, curves2 + 16 * i)) + "/" +
                              std::to_string(CurveEntry(i)) + " ";
            }
            EXPECT_EQ(WordAt(isd, curves2 + 16 * i + 4), i) << "job 2's red curve stays the identity";
        }
        EXPECT_EQ(curveDiffers, 0) << "job 2's RGB curve is the cubic through (80, 120) and (180, 180): " << curveFound;
        const size_t rgb1 = curves1 + 4096, rgb2 = curves2 + 4096;
        EXPECT_EQ(WordAt(isd, rgb2), kCurveX1);
        EXPECT_EQ(WordAt(isd, rgb2 + 4), kCurveY1);
        EXPECT_FLOAT_EQ(FloatAt(isd, rgb2 + 52), kGamma) << "job 2's gamma";
        EXPECT_FLOAT_EQ(FloatAt(isd, rgb1 + 52), 1.0f) << "job 1's gamma";

        // Scan: both frames, the progress window seen meanwhile.
        scan.Press(main);
        HWND progress = nullptr;
        bool progressShown = false;
        WaitUntil([&] {
            if (!progressShown) {
                progress = FindTopLevel(host.ProcessId(), [](HWND w) {
                    RECT r{};
                    GetWindowRect(w, &r);
                    return r.right - r.left == 400 && r.bottom - r.top == 175;
                });
                if (progress) {
                    const Screenshot shot = Screenshot::OfWindow(progress);
                    HWND cancel = GetDlgItem(progress, kProgressCancelButton);
                    const RECT c = cancel ? RectIn(progress, cancel) : RECT{};
                    if (cancel && ShowsSignature(shot, progress, c.left, c.top, kProgressCancel, language)) {
                        progressShown = true;
                        shot.Save(Artefact("progress"));
                    }
                }
            }
            return HostFrames(host.Output()).size() >= 2 || !host.Running();
        }, 240000, 50);
        EXPECT_TRUE(progressShown) << "the progress window with its Cancel button";
        WaitUntil([&] { return IsWindowEnabled(GetDlgItem(main, ctl::kScan)) != 0; }, 20000);
        const std::vector<HostFrame> frames = HostFrames(host.Output());
        ASSERT_EQ(frames.size(), 2u) << host.Output() << host.Errors();
        const ViewFrame drawn[2] = {kFirst, kSecond};
        for (int i = 0; i < 2; ++i) {
            const int w = drawn[i].Width(kDpi, 24), h = drawn[i].Height(kDpi, 24);
            EXPECT_NEAR(frames[i].width, w, 8 + w / 100) << "frame " << i + 1;
            EXPECT_NEAR(frames[i].height, h, 8 + h / 100) << "frame " << i + 1;
            EXPECT_EQ(frames[i].xDpi, kDpi);
            EXPECT_EQ(frames[i].bits, 24);
        }
        const ScanBitmap one = ScanBitmap::FromFile(folder.File("scan.bmp"));
        const ScanBitmap two = ScanBitmap::FromFile(folder.File("scan-2.bmp"));
        ASSERT_TRUE(one.Valid() && two.Valid());
        EXPECT_EQ(one.Width(), frames[0].width);
        EXPECT_EQ(two.Height(), frames[1].height);
        // The grey ramp's steps 1 to 4 (glass x 37.5 .. 82.5 mm, y 55 mm) lie in both frames: the
        // first job keeps the identity, the second shows them through its gamma table and then its
        // curve (the adjustment tables first, the curve tables after them).
        std::string found;
        bool tablesApplied = true;
        for (int step = 1; step <= 4; ++step) {
            const double x = 22.5 + 15 * step, y = 55;
            for (int ch = 0; ch < 3; ++ch) {
                const double expected =
                    MeanThrough(one, kFirst, x, y, ch, [](int v) { return CurveEntry(GammaEntry(v, kGamma)); });
                const double got = Mean(two, kSecond, x, y, ch);
                if (std::fabs(got - expected) > 4) tablesApplied = false;
                found += "step " + std::to_string(step) + " channel " + std::to_string(ch) + ": " +
                         std::to_string(Mean(one, kFirst, x, y, ch)) + " -> " + std::to_string(got) + " (expected " +
                         std::to_string(expected) + ")\n";
            }
        }
        EXPECT_TRUE(tablesApplied) << found;

        // Quit: one close request, the host disables and closes the source.
        Click(main, ctl::kQuit);
        EXPECT_NE(host.WaitForExit(), STILL_ACTIVE);
        EXPECT_EQ(Join(DsmEvents(folder.DsmLog())),
                  "OPENDS ENABLEDS XFERREADY IMAGEINFO NATIVEXFER ENDXFER IMAGEINFO NATIVEXFER ENDXFER CLOSEDSREQ "
                  "DISABLEDS CLOSEDS ");
        EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? boxes.Seen()[0].text : "");
    }

    // What the quit kept: Param.dat holds the multi-job setting without the ISD header; the
    // General Setting page's choices in MainSettings.dat.
    const Bytes isd = folder.Read("session.ISD");
    const Bytes param = folder.Read("Param.dat");
    ASSERT_EQ(param.size(), kHead + 4 + 2 * kJob);
    EXPECT_TRUE(std::equal(param.begin(), param.end(), isd.begin() + kIsdHeader)) << "Param.dat is the saved setting";
    const Bytes mainSettings = folder.Read("MainSettings.dat");
    ASSERT_EQ(mainSettings.size(), 40u);
    EXPECT_EQ(WordAt(mainSettings, 4), kColour24);
    EXPECT_EQ(WordAt(mainSettings, 8), kDpi300);

    // Reopened: Advanced mode, the preview, both jobs in the panel, the choices and job 2's gamma.
    {
        HostSession host(folder, {"--xfer", "native", "--frames", "1"});
        HWND main = host.WaitForMainDialog();
        ASSERT_NE(main, nullptr) << "no window: " << host.Errors();
        z58test::MessageBoxWatcher boxes(IDOK, 20, host.ProcessId());
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(main, ctl::kScan))) << "Advanced mode";
        HWND view = GetDlgItem(main, ctl::kView);
        EXPECT_TRUE(ScreenshotWhen(view, [&](const Screenshot& s) { return s.At(view, 133, 182) != kEmptyPreview; }))
            << "the preview is back";
        HWND panel = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (panel = FindMultiScanPanel(host.ProcessId())) != nullptr; }, 5000))
            << "the panel with the restored jobs";
        HWND list = MultiScanList(panel);
        EXPECT_TRUE(WaitUntil([&] { return SignatureRows(list, 100, kInfoIcon, language).size() == 2; }, 5000));
        HWND page = SettingPage(main);
        EXPECT_EQ(ComboSelection(GetDlgItem(page, ctl::kColourMode)), kColour24);
        EXPECT_EQ(ComboSelection(GetDlgItem(page, ctl::kResolution)), kDpi300);
        ASSERT_TRUE(Activate(main));
        EXPECT_TRUE(ItemOutlined(list, 0)) << "job 1 current";
        EXPECT_TRUE(SelectItem(list, 1));
        HWND general = GetDlgItem(GetDlgItem(main, kImageAdjust), kGeneralAdjust);
        EXPECT_TRUE(WaitUntil([&] { return Text(GetDlgItem(general, kGammaEdit)) == L"1.5"; }, 5000))
            << "job 2's gamma: " << std::string(Text(GetDlgItem(general, kGammaEdit)).size(), '?');
        Photograph(main, "reopened", {{10001, 10011}});
        Screenshot::OfWindow(panel).Save(Artefact("reopened-panel"));
        Click(main, ctl::kQuit);
        EXPECT_NE(host.WaitForExit(), STILL_ACTIVE);
        EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? boxes.Seen()[0].text : "");
    }
}

TEST_P(EndToEnd, FilmLegPreviewsTwoFramePanelsAndScansOneNegative) {
    ASSERT_TRUE(StoreFilmSource(folder, 1));
    const std::string scenario = folder.File("film.ini");
    auto dominates = [](int a, int b) { return a >= 2 * b + 8; };
    {
        HostSession host(folder, {"--xfer", "native"}, {{"Z58_SIMULATOR", scenario}});
        HWND main = host.WaitForMainDialog();
        ASSERT_NE(main, nullptr) << "no window: " << host.Errors();
        z58test::MessageBoxWatcher boxes(IDOK, 20, host.ProcessId());
        EXPECT_TRUE(VisibleFilmPanels(main).empty()) << "no frame before a film preview";
        Click(main, ctl::kPreview);
        ASSERT_TRUE(WaitUntil([&] {
            return VisibleFilmPanels(main).size() == 1 && IsWindowEnabled(GetDlgItem(main, film::kScanFilm));
        }, 90000)) << host.Output() << host.Errors();
        ASSERT_TRUE(Activate(main));
        Screenshot::OfWindow(main).Save(Artefact("film-preview"));
        Click(main, ctl::kQuit);
        EXPECT_NE(host.WaitForExit(), STILL_ACTIVE);
        EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? boxes.Seen()[0].text : "");
    }
    const std::vector<unsigned char> saved = folder.Read("FilmSettings.dat");
    ASSERT_EQ(saved.size(), static_cast<size_t>(film::kHeadBytes + film::kRecordBytes)) << "one frame kept";
    ASSERT_TRUE(folder.Write("FilmSettings.dat", FilmFramesFile(saved, 2, {})));
    ASSERT_TRUE(folder.Write("FilmImage1.tif", folder.Read("FilmImage0.tif")));

    HostSession host(folder, {"--xfer", "native", "--frames", "1"}, {{"Z58_SIMULATOR", scenario}});
    HWND main = host.WaitForMainDialog();
    ASSERT_NE(main, nullptr) << "no window: " << host.Errors();
    z58test::MessageBoxWatcher boxes(IDOK, 20, host.ProcessId());
    const std::vector<HWND> panels = VisibleFilmPanels(main);
    ASSERT_EQ(panels.size(), 2u) << "two frame panels side by side";
    EXPECT_EQ(RectIn(main, panels[0]).top, RectIn(main, panels[1]).top);
    ASSERT_TRUE(Activate(main));
    Screenshot shot;
    const bool marked = ScreenshotWhen(main, shot, [&](const Screenshot& s) {
        return s.At(panels[0], 2, 60) == RGB(255, 0, 0) && s.At(panels[1], 2, 60) == RGB(232, 232, 232);
    });
    shot.Save(Artefact("film-two-panels"));
    EXPECT_TRUE(marked) << "the first frame selected, the second not";

    folder.Remove("scan.bmp");
    Click(main, film::kScanFilm);
    ASSERT_TRUE(WaitUntil([&] { return !HostFrames(host.Output()).empty() || !host.Running(); }, 120000))
        << host.Output() << host.Errors();
    ScanBitmap bmp{std::vector<unsigned char>{}};
    ASSERT_TRUE(WaitUntil([&] { return (bmp = ScanBitmap::FromFile(folder.File("scan.bmp"))).Valid(); }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(main, film::kScanFilm)) != 0; }, 20000));
    EXPECT_EQ(HostFrames(host.Output()).size(), 1u) << "only the checked frame scans";
    // The negative comes out as the positive scene, turned to landscape: blue above red.
    ASSERT_GT(bmp.Width(), bmp.Height());
    const COLORREF top = bmp.At(bmp.Width() / 4, bmp.Height() / 4), bottom = bmp.At(bmp.Width() / 4, 3 * bmp.Height() / 4);
    EXPECT_TRUE(dominates(GetBValue(top), GetRValue(top)) && dominates(GetBValue(top), GetGValue(top)))
        << int(GetRValue(top)) << "," << int(GetGValue(top)) << "," << int(GetBValue(top));
    EXPECT_TRUE(dominates(GetRValue(bottom), GetBValue(bottom)) && dominates(GetRValue(bottom), GetGValue(bottom)))
        << int(GetRValue(bottom)) << "," << int(GetGValue(bottom)) << "," << int(GetBValue(bottom));
    Click(main, ctl::kQuit);
    EXPECT_NE(host.WaitForExit(), STILL_ACTIVE);
    EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? boxes.Seen()[0].text : "");
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, EndToEnd, ::testing::Values("en", "zh-CN"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "en" ? std::string("English") : std::string("Chinese");
                         });
