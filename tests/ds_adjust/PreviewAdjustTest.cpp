// The preview's adjustment chain on small images: neutral values keep the image, the order of
// matching, tables and curves, and what each colour mode leaves on the working image.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "PreviewAdjust.h"

namespace {

std::unique_ptr<CScanImage> Pixels(const std::vector<BYTE>& rgb) {
    auto img = std::make_unique<CScanImage>();
    EXPECT_TRUE(img->Create(3, 8, static_cast<LONG>(rgb.size() / 3), 1, 50, 50));
    std::memcpy(img->GetBits(), rgb.data(), rgb.size());
    return img;
}

std::vector<BYTE> Samples(const CScanImage& img) {
    return std::vector<BYTE>(img.GetBits(), img.GetBits() + img.GetWidth() * img.GetHeight() * 3);
}

const std::vector<BYTE> kChart = {10, 20, 30, 100, 150, 200, 250, 128, 0, 64, 64, 64};

}  // namespace

TEST(PreviewAdjust, NeutralValuesKeepTheImageAsMatchingLeftIt) {
    PreviewAdjustment neutral;
    int matched = 0;
    auto match = [&](CScanImage* image) {
        ++matched;
        image->GetBits()[0] = 11;  // matching's own change stays
    };
    auto colour = Pixels(kChart);
    AdjustColorPreview(colour.get(), neutral, nullptr, match);
    std::vector<BYTE> want = kChart;
    want[0] = 11;
    EXPECT_EQ(Samples(*colour), want);
    auto grey = Pixels(kChart);
    AdjustGrayPreview(grey.get(), neutral, grey.get(), match);
    EXPECT_EQ(Samples(*grey), want);
    EXPECT_EQ(matched, 2);
}

TEST(PreviewAdjust, TablesThenCurves) {
    PreviewAdjustment a;
    a.tone.brightness[0] = 20;    // every sample + 20
    a.tone.brightness[3] = -40;   // blue: then - 40
    for (int i = 0; i < 256; ++i) a.curves[1][i] = 255 - i;  // red curve inverted after the tables
    auto img = Pixels({10, 20, 30, 250, 128, 0});
    AdjustColorPreview(img.get(), a, nullptr, nullptr);
    EXPECT_EQ(Samples(*img), (std::vector<BYTE>{255 - 30, 40, 10, 0, 148, 0}));

    // The grey chain uses channel 0 only, the same table on all three samples.
    img = Pixels({10, 20, 30});
    a.curves[0][30] = 99;  // composite curve: entry 30 -> 99
    AdjustGrayPreview(img.get(), a, nullptr, nullptr);
    EXPECT_EQ(Samples(*img), (std::vector<BYTE>{99, 40, 50}));
}

TEST(PreviewAdjust, ContrastOnlyWithAnOriginalOfTheSameDepth) {
    PreviewAdjustment a;
    a.tone.contrast[0] = 100;
    auto img = Pixels(kChart);
    AdjustColorPreview(img.get(), a, nullptr, nullptr);
    EXPECT_EQ(Samples(*img), kChart) << "no preview: contrast skipped";
    auto original = Pixels(kChart);
    AdjustColorPreview(img.get(), a, original.get(), nullptr);
    EXPECT_NE(Samples(*img), kChart);
    EXPECT_EQ(img->GetBits()[6], 255) << "a bright sample goes to white";
    EXPECT_EQ(img->GetBits()[0], 0) << "a dark sample goes to black";
}

TEST(PreviewAdjust, PageRefreshByColourMode) {
    PreviewAdjustment a;
    a.threshold = 100;
    // Black and white: grey, then black or white about the threshold; no sharpening.
    auto img = Pixels(kChart);
    ASSERT_TRUE(RenderPagePreview(img.get(), a, nullptr, 0, false, false, nullptr));
    for (BYTE s : Samples(*img)) EXPECT_TRUE(s == 0 || s == 255) << int(s);
    // Grey modes: all three samples of a pixel alike.
    for (int mode : {1, 2}) {
        img = Pixels(kChart);
        a.sharpness = 0;
        ASSERT_TRUE(RenderPagePreview(img.get(), a, nullptr, mode, false, false, nullptr));
        const auto s = Samples(*img);
        for (size_t p = 0; p < s.size(); p += 3) {
            EXPECT_EQ(s[p], s[p + 1]) << "mode " << mode;
            EXPECT_EQ(s[p], s[p + 2]) << "mode " << mode;
        }
    }
    // Colour with the HSB brightness raised: every sample rises or stays at 255.
    img = Pixels(kChart);
    a.hsbBrightness = 168;
    ASSERT_TRUE(RenderPagePreview(img.get(), a, nullptr, 3, false, false, nullptr));
    const auto s = Samples(*img);
    for (size_t i = 0; i < s.size(); ++i) EXPECT_GE(s[i], kChart[i]) << i;
    EXPECT_NE(s, kChart);
    // Primary mode: the HSB step alone, the tables are not run.
    a = PreviewAdjustment();
    a.tone.brightness[0] = 100;
    img = Pixels(kChart);
    ASSERT_TRUE(RenderPagePreview(img.get(), a, nullptr, 3, false, true, nullptr));
    EXPECT_EQ(Samples(*img), kChart);
}
