// The tone a window scan carries: the General Adjust and Curves values typed into the Image Adjust
// page reach the scanned image through the job's tone tables, and its sharpening choice and
// black-and-white threshold reach the scan too. Expected values come from the table
// rules applied to the unadjusted scan of the same area: gamma g maps e to ceil((e / 255)^(1 / g)
// x 255), brightness b to e + b, contrast c >= 0 to ceil(e k + m - m k) with k = 255 / (255 - 2c)
// and m the mean luma (19 r + 38 g + 7 b) / 64 of the unadjusted 50-dpi preview, each limited to
// 0..255; a curve is the cubic through (0, 0), its two points and (255, 255), truncated.
#include <algorithm>
#include <cmath>
#include <functional>

#include "ScanWindowFixture.h"
#include "Screenshot.h"
#include "WindowDriver.h"

using namespace z58win;
using namespace scanwin;

namespace {

enum { kImageAdjust = 10080, kGeneralPage = 10105, kCurvesPage = 10107, kCurvesTab = 10031 };
enum { kBrightness = 10040, kGamma = 10042, kContrast = 10047, kThreshold = 10049, kSharpness = 10102, kCurveOutput = 10043 };

// The ramp's eleven steps at 50 dpi: the mean of each channel over the middle of each step (8 mm
// wide, twice the half height high about y 55 mm), and the same of the pixels mapped through a
// table.
struct Wedge {
    double mean[11][3] = {};
};
Wedge Measure(const ScanBitmap& bmp, const ViewFrame& v, const std::function<int(int)>& table, double halfMm = 5) {
    Wedge w;
    for (int i = 0; i < 11; ++i) {
        const POINT a = v.At(22.5 + 15 * i - 4, 55 - halfMm, 50), b = v.At(22.5 + 15 * i + 4, 55 + halfMm, 50);
        int n = 0;
        for (int y = a.y; y <= b.y; ++y)
            for (int x = a.x; x <= b.x; ++x, ++n) {
                const COLORREF c = bmp.At(x, y);
                const int s[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
                for (int k = 0; k < 3; ++k) w.mean[i][k] += table(s[k]);
            }
        for (int k = 0; k < 3; ++k) w.mean[i][k] /= n;
    }
    return w;
}

int Clamp(double v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v); }
int Gamma(int e, double g) { return std::min(255, static_cast<int>(std::ceil(std::pow(e / 255.0, 1.0 / g) * 255.0))); }
int Brightness(int e, int b) { return Clamp(e + b); }
int Contrast(int e, int c, int m) {
    const double k = 255.0 / (255 - 2 * c);
    return Clamp(std::ceil(e * k + m - m * k));
}
// The cubic through (0, 0), (x1, y1), (x2, y2) and (255, 255) at e (Lagrange's form), truncated.
int Curve(int e, int x1, int y1, int x2, int y2) {
    const double X[4] = {0, double(x1), double(x2), 255}, Y[4] = {0, double(y1), double(y2), 255};
    double sum = 0;
    for (int p = 0; p < 4; ++p) {
        double term = Y[p];
        for (int q = 0; q < 4; ++q)
            if (q != p) term *= (e - X[q]) / (X[p] - X[q]);
        sum += term;
    }
    return sum < 0 ? 0 : sum > 255 ? 255 : static_cast<int>(sum);
}

// The mean luma of a 24-bit image by the contrast rule.
int MeanLuma(const ScanBitmap& bmp) {
    unsigned long long sum = 0, n = 0;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x, ++n) {
            const COLORREF c = bmp.At(x, y);
            sum += (19ull * GetRValue(c) + 38ull * GetGValue(c) + 7ull * GetBValue(c)) * 1;
        }
    return n ? static_cast<int>((sum / 64.0 + n / 2) / n) : 0;
}

class ScanTone : public ScanWindow {
public:
    HWND Adjust() const { return GetDlgItem(main, kImageAdjust); }
    HWND Edit(int page, int id) const { return GetDlgItem(GetDlgItem(Adjust(), page), id); }
    // The Image Adjust page shown.
    void ShowAdjust() {
        Click(main, kImageAdjustTab);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(Adjust()) != 0; }, 5000));
    }
    // A value typed whose text the page changes once it has stored it (validation runs late).
    void Type(HWND edit, const std::wstring& typed, const std::wstring& shown) {
        SetText(edit, typed);
        EXPECT_TRUE(WaitUntil([&] { return Text(edit) == shown; }, 5000)) << std::string(typed.begin(), typed.end());
    }
    // The Curves page's point 1 (80, 80) selected by a click and its output typed.
    void CurvePoint1(const std::wstring& typed, const std::wstring& shown) {
        ShowAdjust();
        Click(Adjust(), kCurvesTab);
        HWND curves = GetDlgItem(Adjust(), kCurvesPage);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(curves) != 0; }, 5000));
        ASSERT_TRUE(Activate(main));
        MoveMouse(curves, 80, 106);  // 42 + 40 x 122 / 127, 144 - 40 x 122 / 127
        MouseButton(true);
        MouseButton(false);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(Edit(kCurvesPage, kCurveOutput)) != 0; }, 5000));
        Type(Edit(kCurvesPage, kCurveOutput), typed, shown);
    }

    // The unadjusted scan of the ramp in the mode, then one scan for each adjustment.
    void ScanWedges(int mode);
    // In colour: the sharpening choice None against the default Sharpen, then black and white at
    // the default threshold and at a typed one; n frames so far.
    void ScanSharpnessAndThreshold(const ViewFrame& ramp, const ScanBitmap& sharpened, size_t n);

    Wedge colourDefault;
};

}  // namespace

void ScanTone::ScanWedges(int mode) {
    // One session for the mode's scans (the host takes at most eight frames).
    ASSERT_NO_FATAL_FAILURE(Start({"--xfer", "native", "--frames", mode == kColour ? "8" : "5"}));
    HWND view = AdvancedPreview();
    const ScanBitmap preview = ScanBitmap::FromFile(folder.File("Preview.bmp"));
    ASSERT_TRUE(preview.Valid());
    const int m = MeanLuma(preview);

    // The selection over the grey ramp (glass x 9.9..190.7 mm, y 42.0..68.7 mm).
    DragMouse(view, {265, 363}, {230, 84});
    DragMouse(view, {3, 3}, {15, 55});
    const ViewFrame ramp = {12, 52, 232, 86};

    const struct {
        const char* what;
        std::function<void(ScanTone&)> set;
        std::function<int(int)> table;
    } cases[] = {
        {"gamma 2.0", [](ScanTone& t) { t.Type(t.Edit(kGeneralPage, kGamma), L"2.04", L"2"); },
         [](int e) { return Gamma(e, 2.0); }},
        {"brightness 40", [](ScanTone& t) { t.Type(t.Edit(kGeneralPage, kBrightness), L"040", L"40"); },
         [](int e) { return Brightness(e, 40); }},
        {"contrast 30", [](ScanTone& t) { t.Type(t.Edit(kGeneralPage, kContrast), L"030", L"30"); },
         [m](int e) { return Contrast(e, 30, m); }},
        {"curve through (80, 120)", [](ScanTone& t) { t.CurvePoint1(L"0120", L"120"); },
         [](int e) { return Curve(e, 80, 120, 180, 180); }},
    };
    // The window's defaults: the Reset button, then the mode at 50 dpi.
    ResetSettings();
    Choose(mode, kDpi50);
    size_t n = 0;
    const std::vector<HostFrame> base = ScanUntil(++n);
    ASSERT_EQ(base.size(), n) << host->Output();
    CheckImage(base.back(), ramp, 50, mode == kColour ? 24 : 8);
    const ScanBitmap unadjusted = ScanBitmap::FromFile(Image(base.back().number));
    ASSERT_TRUE(unadjusted.Valid());

    // The default tone: no tables of the window's own, so the driver's tables alone: identity for
    // colour, gamma 1.8 for grey. The grey ramp is then the colour one through gamma 1.8; compared
    // back in the colour scan's values (gamma 1.8 is steep near black).
    const Wedge plain = Measure(unadjusted, ramp, [](int e) { return e; });
    if (mode == kColour) colourDefault = plain;
    else
        for (int i = 0; i < 11; ++i)
            EXPECT_NEAR(255.0 * std::pow(plain.mean[i][0] / 255.0, 1.8), colourDefault.mean[i][1], 2.0)
                << "step " << i << ": grey " << plain.mean[i][0];

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSettings();
        Choose(mode, kDpi50);
        ShowAdjust();
        c.set(*this);
        const std::vector<HostFrame> frames = ScanUntil(++n);
        ASSERT_EQ(frames.size(), n) << host->Output();
        const ScanBitmap adjusted = ScanBitmap::FromFile(Image(frames.back().number));
        ASSERT_TRUE(adjusted.Valid());
        ASSERT_EQ(adjusted.Width(), unadjusted.Width());
        const Wedge want = Measure(unadjusted, ramp, c.table), got = Measure(adjusted, ramp, [](int e) { return e; });
        for (int i = 0; i < 11; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got.mean[i][k], want.mean[i][k], 2.5) << "step " << i << " channel " << k;
    }
    if (mode == kColour) ScanSharpnessAndThreshold(ramp, unadjusted, n);
    EXPECT_NE(host->WaitForExit(), STILL_ACTIVE);
    EXPECT_EQ(boxes->Count(), 0u) << (boxes->Count() ? boxes->Seen()[0].text : "");
}

void ScanTone::ScanSharpnessAndThreshold(const ViewFrame& ramp, const ScanBitmap& sharpened, size_t n) {
    ResetSettings();
    Choose(kColour, kDpi50);
    ShowAdjust();
    ChooseComboItem(GetDlgItem(Adjust(), kGeneralPage), kSharpness, 0);
    std::vector<HostFrame> frames = ScanUntil(++n);
    ASSERT_EQ(frames.size(), n) << host->Output();
    const ScanBitmap plain = ScanBitmap::FromFile(Image(frames.back().number));
    ASSERT_EQ(plain.Width(), sharpened.Width());
    // Sharpening deepens every rising edge of the ramp: just left of the edge between steps k - 1
    // and k (glass x 15 + 15 k mm) the sharpened scan is darker than the plain one.
    const int y = ramp.At(0, 55, 50).y;
    for (int k = 5; k <= 9; ++k) {
        const int edge = ramp.At(15 + 15 * k, 55, 50).x;
        int deepest = 0;
        for (int x = edge - 3; x <= edge; ++x)
            deepest = std::min(deepest, int(GetGValue(sharpened.At(x, y))) - int(GetGValue(plain.At(x, y))));
        EXPECT_LE(deepest, -3) << "edge " << k << " at x " << edge;
    }

    // Black and white: a ramp step is white when the colour scan's value lies above the threshold
    // (steps within 8 of it are left out); the image's width and height are whole multiples of 32
    // pixels, so the last step and the ramp's lower part lie outside it.
    for (const int threshold : {128, 50}) {
        SCOPED_TRACE("threshold " + std::to_string(threshold));
        ResetSettings();
        Choose(kBw, kDpi50);
        if (threshold != 128) {
            ShowAdjust();
            Type(Edit(kGeneralPage, kThreshold), L"0" + std::to_wstring(threshold), std::to_wstring(threshold));
        }
        frames = ScanUntil(++n);
        ASSERT_EQ(frames.size(), n) << host->Output();
        EXPECT_EQ(frames.back().bits, 1);
        const Wedge bw = Measure(ScanBitmap::FromFile(Image(frames.back().number)), ramp, [](int e) { return e; }, 2);
        for (int i = 0; i < 10; ++i) {
            const double v = colourDefault.mean[i][1];
            if (std::fabs(v - threshold) < 8) continue;
            if (v > threshold) EXPECT_GT(bw.mean[i][0], 225) << "step " << i << " (" << v << ") white";
            else EXPECT_LT(bw.mean[i][0], 30) << "step " << i << " (" << v << ") black";
        }
    }
}

TEST_F(ScanTone, TheJobsAdjustmentsReachTheScannedWedge) {
    for (const int mode : {kColour, kGrey}) {
        SCOPED_TRACE(mode == kColour ? "colour" : "grey");
        ScanWedges(mode);
    }
}

TEST_F(ScanTone, EachJobFrameCarriesItsOwnTone) {
    ASSERT_NO_FATAL_FAILURE(Start({"--xfer", "native", "--frames", "3"}));
    HWND view = AdvancedPreview();
    DragMouse(view, {265, 363}, {230, 84});
    DragMouse(view, {3, 3}, {15, 55});
    ResetSettings();
    Choose(kColour, kDpi50);
    std::vector<HostFrame> frames = ScanUntil(1);
    ASSERT_EQ(frames.size(), 1u) << host->Output();
    const ViewFrame ramp = {12, 52, 232, 86};
    const ScanBitmap unadjusted = ScanBitmap::FromFile(Image(frames.back().number));
    ASSERT_TRUE(unadjusted.Valid());

    // The ramp's left half (steps 0 to 4) with gamma 2.0 is the batch's first job; its right half
    // (steps 6 to 10), drawn as the second job, takes gamma 1.0 and brightness 40.
    DragMouse(view, {230, 84}, {118, 84});
    ShowAdjust();
    Type(Edit(kGeneralPage, kGamma), L"2.04", L"2");
    ASSERT_NE(StartBatch(), nullptr);
    ASSERT_TRUE(Activate(main));
    DragMouse(view, {128, 52}, {232, 86});
    Type(Edit(kGeneralPage, kGamma), L"1.01", L"1");
    Type(Edit(kGeneralPage, kBrightness), L"040", L"40");
    frames = ScanUntil(3);
    ASSERT_EQ(frames.size(), 3u) << host->Output();

    const struct {
        ViewFrame frame;
        int first, last;
        std::function<int(int)> table;
    } jobs[] = {{{12, 52, 120, 86}, 0, 4, [](int e) { return Gamma(e, 2.0); }},
                {{128, 52, 232, 86}, 6, 10, [](int e) { return Brightness(e, 40); }}};
    for (int j = 0; j < 2; ++j) {
        SCOPED_TRACE("job " + std::to_string(j + 1));
        const ScanBitmap adjusted = ScanBitmap::FromFile(Image(frames[1 + j].number));
        ASSERT_TRUE(adjusted.Valid());
        const Wedge want = Measure(unadjusted, ramp, jobs[j].table), got = Measure(adjusted, jobs[j].frame, [](int e) { return e; });
        for (int i = jobs[j].first; i <= jobs[j].last; ++i)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(got.mean[i][k], want.mean[i][k], 2.5) << "step " << i << " channel " << k;
    }
    EXPECT_NE(host->WaitForExit(), STILL_ACTIVE);
    EXPECT_EQ(boxes->Count(), 0u) << (boxes->Count() ? boxes->Seen()[0].text : "");
}
