// Hue/saturation/lightness and channel operations.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "ImageProcessor.h"

namespace {

using Rgb = std::array<int, 3>;

// The hexcone model, written out here on the same normalised samples.
Rgb ModelAdjust(Rgb in, int hue, int sat, int light, bool sixteen) {
    // The tables come from the class under test, so model and code start from identical doubles
    // and the results can be compared for exact equality.
    const double* n = sixteen ? CImageProcessor::Norm16() : CImageProcessor::Norm8();
    const double Q = sixteen ? 65535 : 255;
    const double r = n[in[0]], g = n[in[1]], b = n[in[2]];
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    // H = -1 marks a colour without hue. It stays that way for greys, where all three samples are
    // equal and the divisions below would be by zero.
    double L = (mx + mn) / 2, S = 0, H = -1.0;
    if (mx != mn) {
        const double d = mx - mn;
        S = L > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
        // H is first counted in sixths of a turn: yellow is 1, green 2, cyan 3, blue 4, magenta 5.
        // Pure red comes out as 6, not 0, because its green equals the minimum and (mx - b) / d is
        // 1.
        if (r == mx) H = g == mn ? 5 + (mx - b) / d : 1 - (mx - g) / d;
        else if (g == mx) H = b == mn ? 1 + (mx - r) / d : 3 - (mx - b) / d;
        else H = r == mn ? 3 + (mx - g) / d : 5 - (mx - r) / d;
        H /= 6;
    }
    // Adjustments are fractions of 255. For 16 bits the factor is 255 / 65535, that is 1 / 257, so
    // a lightness of 127 adds about 0.498 in 8 bits and 0.494 in 16. Sums outside 0 to 1 are
    // clamped.
    L = std::clamp(L + (sixteen ? light * 255.0 / 65535.0 : light / 255.0), 0.0, 1.0);
    S = std::clamp(S + (sixteen ? sat * 255.0 / 65535.0 : sat / 255.0), 0.0, 1.0);
    // The hue turns only for a colour that has one, and not when hue is 360 or the saturation
    // change is 0. So hue 90 with saturation 0 leaves the hue alone.
    if (H != -1.0 && hue != 360 && sat != 0) {
        H += sixteen ? hue * 255.0 / 65535.0 : hue / 255.0;
        // Keeps the fraction of a turn, which also brings negative sums into range: pure red at
        // 1.0 plus 300 / 255 is 2.176 and becomes 0.176.
        H -= std::floor(H);
    }
    // Rounds to the nearest sample, with halves going up: 127.5 becomes 128.
    auto out = [Q](double x) { return static_cast<int>(std::floor(x * Q + 0.5)); };
    // m2 is the largest channel of the result and m1 the smallest. The third lies between them,
    // rising or falling with the position f inside the sector.
    const double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    // Must come before the sector is worked out, since H may still be -1 here. Such a colour
    // becomes a grey of its lightness, whatever saturation was added.
    if (S == 0 || H == -1.0) return {out(L), out(L), out(L)};
    const double m1 = 2 * L - m2, h = 6 * H;
    const int i = static_cast<int>(h);
    const double f = h - i, rise = m1 + (m2 - m1) * f, fall = m2 - (m2 - m1) * f;
    // Sector 0 falls to the default, and so does 6, which an unturned pure red reaches. With f = 0
    // both give (m2, m1, m1), which is red again.
    switch (i) {
    case 1: return {out(fall), out(m2), out(m1)};
    case 2: return {out(m1), out(m2), out(rise)};
    case 3: return {out(m1), out(fall), out(m2)};
    case 4: return {out(rise), out(m1), out(m2)};
    case 5: return {out(m2), out(m1), out(fall)};
    default: return {out(m2), out(rise), out(m1)};
    }
}

// Builds an image one row high from a list of colours. Samples are stored in the order given, at
// the width that bits selects; values too large for that width would be cut off.
std::unique_ptr<CScanImage> Pixels(WORD bits, const std::vector<Rgb>& px) {
    auto img = std::make_unique<CScanImage>();
    EXPECT_TRUE(img->Create(3, bits, static_cast<LONG>(px.size()), 1, 0, 0));
    for (size_t i = 0; i < px.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            if (bits == 8) img->GetBits()[3 * i + c] = static_cast<BYTE>(px[i][c]);
            else reinterpret_cast<WORD*>(img->GetBits())[3 * i + c] = static_cast<WORD>(px[i][c]);
        }
    return img;
}
// Reads pixel i back in the same channel order as Pixels wrote it. The index runs straight through
// the buffer, so rows must follow each other without padding.
Rgb At(const CScanImage& img, size_t i) {
    Rgb v;
    for (int c = 0; c < 3; ++c)
        v[c] = img.GetBitsPerChannel() == 8 ? img.GetBits()[3 * i + c]
                                             : reinterpret_cast<const WORD*>(img.GetBits())[3 * i + c];
    return v;
}

}  // namespace

TEST(Colour, HslOfGreyAndPureRed) {
    double h, s, l;
    CImageProcessor::RgbToHsl8(77, 77, 77, h, s, l);
    // The greys are compared exactly: -1 is a marker, not a computed hue, and callers test for it
    // by equality.
    EXPECT_EQ(h, -1.0);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(l, CImageProcessor::Norm8()[77]);
    CImageProcessor::RgbToHsl8(255, 0, 0, h, s, l);
    EXPECT_EQ(h, 1.0);
    EXPECT_DOUBLE_EQ(s, 1.0);
    EXPECT_LE(l, 0.5);
    BYTE r, g, b;
    CImageProcessor::HslToRgb8(h, s, l, r, g, b);  // sector 6 is sector 0
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
}

TEST(Colour, AdjustHslMatchesTheModel) {
    CImageProcessor p;
    const std::vector<Rgb> px8 = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 200, 90}, {128, 128, 128},
                                  {250, 240, 5}, {3, 2, 1}, {255, 255, 255}, {0, 0, 0}, {90, 12, 200}};
    // Covers no change, lightness both ways, a hue with and without a saturation change, one full
    // turn (255), and sums that must be clamped: saturation -300 leaves grey and lightness 400
    // gives white.
    struct Case { int hue, sat, light; } cases[] = {
        {360, 0, 0}, {360, 0, 127}, {360, 0, -128}, {90, 0, 0}, {90, 1, 0}, {255, 1, 0},
        {300, 1, 0},  // far past one turn: a full wrap
        {360, 255, 0}, {30, -300, 0}, {0, 40, -20}, {10, 5, 400}, {180, 100, 30}, {359, 1, 0},
    };
    for (const auto& c : cases)
        for (WORD bits : {8, 16}) {
            std::vector<Rgb> px = px8;
            if (bits == 16)
                for (auto& v : px)
                    for (int& s : v) s = s * 257;
            // A new image for each case, because AdjustHsl changes the pixels in place.
            auto img = Pixels(bits, px);
            ASSERT_EQ(p.AdjustHsl(img.get(), c.hue, c.sat, c.light, 0), 1);
            for (size_t i = 0; i < px.size(); ++i)
                EXPECT_EQ(At(*img, i), ModelAdjust(px[i], c.hue, c.sat, c.light, bits == 16))
                    << "hue " << c.hue << " sat " << c.sat << " light " << c.light << " bits " << bits << " px " << i;
        }
}

TEST(Colour, AdjustHslOnALargeImageWithRepeatedColours) {
    // Many pixels, few distinct colours in runs and scattered: every pixel still gets its own result.
    CImageProcessor p;
    std::vector<Rgb> px;
    // A fixed seed makes the same pixels in each run, so a failing index can be reproduced.
    uint32_t seed = 7;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int v = static_cast<int>(seed >> 24);
        // Each colour depends on v alone, so the 20000 pixels hold at most 512 different colours.
        // One pixel in seven takes the more varied form, which breaks up the others.
        px.push_back(i % 7 == 0 ? Rgb{v, 255 - v, (v * 3) & 255} : Rgb{v & 0xF0, v & 0x3C, v & 0x0F});
    }
    // The samples are not scaled up here, so the 16-bit image is very dark, with values up to 255
    // out of 65535.
    for (WORD bits : {8, 16}) {
        auto img = Pixels(bits, px);
        ASSERT_EQ(p.AdjustHsl(img.get(), 120, 60, -15, 0), 1);
        for (size_t i = 0; i < px.size(); ++i)
            ASSERT_EQ(At(*img, i), ModelAdjust(px[i], 120, 60, -15, bits == 16)) << bits << " px " << i;
    }
    // pixel by pixel, with the adjustment changing between lines
    for (size_t i = 0; i < px.size(); ++i) {
        // The settings are constant over blocks of 1000 pixels. The hue repeats every two blocks
        // and the lightness every three, so their combinations repeat after six.
        const int hue = (i / 1000) % 2 ? 30 : 300, light = (i / 1000) % 3 ? 200 : 128;
        BYTE c[3] = {static_cast<BYTE>(px[i][0]), static_cast<BYTE>(px[i][1]), static_cast<BYTE>(px[i][2])};
        p.AdjustHslColor(c, hue, 20, light, 24);
        // AdjustHslColor takes lightness with 128 as neutral, whereas the model and AdjustHsl take
        // a signed change; hence the subtraction.
        ASSERT_EQ((Rgb{c[0], c[1], c[2]}), ModelAdjust(px[i], hue, 20, light - 128, false)) << i;
    }
}

TEST(Colour, AdjustHslSpotValues) {
    CImageProcessor p;
    auto img = Pixels(8, {{255, 0, 0}, {10, 200, 90}, {40, 40, 40}});
    auto copy = std::unique_ptr<CScanImage>(img->Clone());
    // Neutral settings must give back the same nine bytes, so converting to hue, saturation and
    // lightness and back loses nothing for these colours.
    ASSERT_EQ(p.AdjustHsl(img.get(), 360, 0, 0, 0), 1);
    EXPECT_EQ(std::memcmp(img->GetBits(), copy->GetBits(), 9), 0);
    ASSERT_EQ(p.AdjustHsl(img.get(), 255, 1, 0, 0), 1);  // one full turn on pure red
    EXPECT_EQ(At(*img, 0), (Rgb{255, 0, 0}));
    auto red = Pixels(8, {{255, 0, 0}});
    // Red starts at 1.0 and 300 / 255 is added; the fraction 0.176 is position 1.059 in sixths. In
    // sector 1 red falls to 1 - 0.059, giving 240, while green is full.
    ASSERT_EQ(p.AdjustHsl(red.get(), 300, 1, 0, 0), 1);
    EXPECT_EQ(At(*red, 0), (Rgb{240, 255, 0}));  // not (255, 15, 0)
    // Adding 255 / 255 brings the lightness to 1 for any starting colour, and at that lightness
    // hue and saturation no longer show.
    ASSERT_EQ(p.AdjustHsl(img.get(), 360, 0, 255, 0), 1);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(At(*img, i), (Rgb{255, 255, 255}));
    // grey stays grey under any hue and saturation; grey-only changes only the lightness
    auto grey = Pixels(8, {{40, 40, 40}, {10, 200, 90}});
    // With the last argument set to 1, hue 90 and saturation 200 have no effect. The second pixel
    // shows that this holds for coloured pixels too, not just for greys.
    ASSERT_EQ(p.AdjustHsl(grey.get(), 90, 200, 10, 1), 1);
    EXPECT_EQ(At(*grey, 0), ModelAdjust({40, 40, 40}, 0, 0, 10, false));
    EXPECT_EQ(At(*grey, 1), ModelAdjust({10, 200, 90}, 0, 0, 10, false));
    auto g2 = Pixels(8, {{40, 40, 40}});
    ASSERT_EQ(p.AdjustHsl(g2.get(), 90, 200, 0, 0), 1);
    EXPECT_EQ(At(*g2, 0), (Rgb{40, 40, 40}));
}

TEST(Colour, AdjustHslRefusals) {
    CImageProcessor p;
    CScanImage one;
    ASSERT_TRUE(one.Create(1, 8, 4, 1, 0, 0));
    // A marker sample, so that each refusal can be checked for leaving the pixels alone as well as
    // for returning 0.
    one.GetBits()[0] = 100;
    EXPECT_EQ(p.AdjustHsl(&one, 10, 10, 10, 0), 0);  // three channels only
    EXPECT_EQ(one.GetBits()[0], 100);
    EXPECT_EQ(p.ThresholdRgb(&one, 10), 0);
    EXPECT_EQ(one.GetBits()[0], 100);
    CScanImage bw;
    ASSERT_TRUE(bw.Create(1, 1, 8, 1, 0, 0));
    EXPECT_EQ(p.AdjustHslAny(&bw, 0, 0, 10), 0);
    EXPECT_EQ(p.AdjustHsl(nullptr, 0, 0, 0, 0), 0);
    // a one-channel image through AdjustHslAny converts each sample as grey
    ASSERT_EQ(p.AdjustHslAny(&one, 90, 90, 20), 1);
    EXPECT_EQ(one.GetBits()[0], ModelAdjust({100, 100, 100}, 0, 0, 20, false)[0]);
    // This sample was not written by the test, so the expectation also depends on Create handing
    // out a zeroed buffer.
    EXPECT_EQ(one.GetBits()[1], ModelAdjust({0, 0, 0}, 0, 0, 20, false)[0]);
}

TEST(Colour, AdjustHslColorPerPixel) {
    CImageProcessor p;
    BYTE g = 77;
    // 128 is the neutral lightness, so the sample stays as it was; hue and saturation do not apply
    // to a single grey sample.
    p.AdjustHslColor(&g, 50, 50, 128, 8);
    EXPECT_EQ(g, 77);
    p.AdjustHslColor(&g, 50, 50, 255, 8);
    EXPECT_EQ(g, ModelAdjust({77, 77, 77}, 0, 0, 127, false)[0]);
    BYTE c[3] = {10, 200, 90};
    p.AdjustHslColor(c, 90, 30, 100, 24);
    EXPECT_EQ((Rgb{c[0], c[1], c[2]}), ModelAdjust({10, 200, 90}, 90, 30, -28, false));
    // 16-bit samples in an unaligned line buffer
    BYTE line[1 + 6];
    const WORD in[3] = {1000, 50000, 30000};
    std::memcpy(line + 1, in, 6);
    p.AdjustHslColor(line + 1, 200, 100, 140, 48);
    WORD out[3];
    std::memcpy(out, line + 1, 6);
    EXPECT_EQ((Rgb{out[0], out[1], out[2]}), ModelAdjust({1000, 50000, 30000}, 200, 100, 12, true));
    WORD grey = 4000;
    // Lightness 0 means a change of -128, about -0.498 at this depth. The grey of 4000 is only
    // about 0.061, so it is clamped to black.
    p.AdjustHslColor(reinterpret_cast<BYTE*>(&grey), 0, 0, 0, 16);
    EXPECT_EQ(grey, ModelAdjust({4000, 4000, 4000}, 0, 0, -128, true)[0]);
    BYTE other[3] = {1, 2, 3};
    // A depth of 32 is not among the handled ones (8, 16, 24 and 48), and the data must be left as
    // it is.
    p.AdjustHslColor(other, 90, 90, 0, 32);
    EXPECT_EQ(other[0], 1);
}

namespace {

// Colours for the per-pixel checks: a lattice through the whole cube, greys, and scattered ones.
std::vector<Rgb> ManyColours(int max) {
    std::vector<Rgb> px;
    // Both sample ranges divide evenly by 17, with steps of 15 and 3855. That puts 18 values on
    // each axis, both ends included, and 5832 colours in the lattice.
    const int step = max / 17;
    for (int r = 0; r <= max; r += step)
        for (int g = 0; g <= max; g += step)
            for (int b = 0; b <= max; b += step) px.push_back({r, g, b});
    uint32_t seed = 99;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Drops the lowest eight bits of the generator, which vary least, before reducing the
        // value to the sample range.
        const int v = static_cast<int>(seed >> 8) % (max + 1);
        px.push_back(i % 3 ? Rgb{v, (v * 7 + i) % (max + 1), (v ^ i) % (max + 1)} : Rgb{v, v, v});
    }
    return px;
}

struct PerPixelCase {
    int hue, sat, light;  // light as AdjustHslColor takes it: 128 = no change
};
// Ordinary adjustments, the hue rule's cases, and values at and past the ends of what the panels
// give (hue 0 ... 1022, saturation and lightness -256 ... 255 and beyond).
const PerPixelCase kPerPixelCases[] = {
    {30, 20, 138}, {360, 0, 128}, {360, 0, 255}, {90, 0, 0},  {300, 1, 200}, {255, 1, 128}, {0, 255, 1},
    {1022, 5, 60}, {1023, 5, 60}, {-1, 5, 60},  {10, -256, 255}, {10, 255, -256}, {10, 256, 128},
    {10, -257, 128}, {10, 20, 256}, {10, 20, -257}, {100000, 3, 128},
};

// Adjusts one 8-bit colour by value. A new CImageProcessor is made for each call, so results
// remembered from earlier calls can reach it only through state shared between objects.
void Adjust24(const Rgb& in, const PerPixelCase& c, Rgb& out) {
    BYTE v[3] = {static_cast<BYTE>(in[0]), static_cast<BYTE>(in[1]), static_cast<BYTE>(in[2])};
    CImageProcessor().AdjustHslColor(v, c.hue, c.sat, c.light, 24);
    out = {v[0], v[1], v[2]};
}

}  // namespace

TEST(Colour, AdjustHslColorEqualsTheModelOverManyColours) {
    // Every colour twice under one adjustment (the second time from what was remembered), then the
    // same under the next adjustment, among the entries of the previous ones.
    const std::vector<Rgb> px = ManyColours(255);
    for (const auto& c : kPerPixelCases)
        for (int pass = 0; pass < 2; ++pass)
            for (const Rgb& in : px) {
                Rgb out;
                Adjust24(in, c, out);
                ASSERT_EQ(out, ModelAdjust(in, c.hue, c.sat, c.light - 128, false))
                    << c.hue << " " << c.sat << " " << c.light << " colour " << in[0] << "," << in[1] << "," << in[2];
            }
    CImageProcessor p;
    // The loops are nested the other way round here, so the adjustment changes with each call
    // while the colour stays the same.
    for (const Rgb& in16 : ManyColours(65535))
        for (const auto& c : kPerPixelCases) {
            BYTE line[1 + 6];  // unaligned, as in a line buffer
            const WORD w[3] = {static_cast<WORD>(in16[0]), static_cast<WORD>(in16[1]), static_cast<WORD>(in16[2])};
            std::memcpy(line + 1, w, 6);
            p.AdjustHslColor(line + 1, c.hue, c.sat, c.light, 48);
            WORD o[3];
            std::memcpy(o, line + 1, 6);
            ASSERT_EQ((Rgb{o[0], o[1], o[2]}), ModelAdjust(in16, c.hue, c.sat, c.light - 128, true))
                << c.hue << " " << c.sat << " " << c.light << " colour " << in16[0] << "," << in16[1] << "," << in16[2];
        }
    // one-sample greys: only the lightness counts
    for (int v = 0; v < 256; ++v)
        for (const auto& c : kPerPixelCases) {
            BYTE g = static_cast<BYTE>(v);
            p.AdjustHslColor(&g, c.hue, c.sat, c.light, 8);
            ASSERT_EQ(g, ModelAdjust({v, v, v}, 0, 0, c.light - 128, false)[0]) << v << " " << c.light;
            // The added 3 gives values that widening an 8-bit sample by 257 does not produce. The
            // limit is needed at the top: 255 * 257 + 3 is 65538.
            const int w = std::min(v * 257 + 3, 65535);
            WORD g16 = static_cast<WORD>(w);
            p.AdjustHslColor(reinterpret_cast<BYTE*>(&g16), c.hue, c.sat, c.light, 16);
            ASSERT_EQ(g16, ModelAdjust({w, w, w}, 0, 0, c.light - 128, true)[0]);
        }
}

TEST(Colour, AdjustHslColorFromSeveralThreadsAtOnce) {
    // Threads with different adjustments on the same colours share what is remembered: each must
    // still get its own adjustment's results.
    const std::vector<Rgb> px = ManyColours(255);
    // The other three differ from the first by 1 in a single setting, so a remembered result
    // looked up without one of the settings would be caught as a mismatch.
    const PerPixelCase cases[] = {{30, 20, 138}, {31, 20, 138}, {30, 21, 138}, {30, 20, 139}};
    std::vector<std::vector<Rgb>> expected;
    for (const auto& c : cases) {
        expected.emplace_back();
        // Worked out before the threads start. After that the table is only read, so it needs no
        // lock.
        for (const Rgb& in : px) expected.back().push_back(ModelAdjust(in, c.hue, c.sat, c.light - 128, false));
    }
    int wrong[4] = {0, 0, 0, 0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int pass = 0; pass < 4; ++pass)
                for (size_t i = 0; i < px.size(); ++i) {
                    Rgb out;
                    Adjust24(px[i], cases[t], out);
                    // Each thread writes to its own element, so the counters need no locking.
                    // Mismatches are counted here and asserted after the join.
                    wrong[t] += out != expected[t][i];
                }
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

TEST(Colour, ChannelOperations) {
    CImageProcessor p;
    auto img = Pixels(8, {{1, 2, 3}, {4, 5, 6}});
    // The green sample is copied over red and blue, in place.
    EXPECT_EQ(p.GreenToGray(img.get()), 1);
    EXPECT_EQ(At(*img, 0), (Rgb{2, 2, 2}));
    EXPECT_EQ(At(*img, 1), (Rgb{5, 5, 5}));
    auto img16 = Pixels(16, {{100, 60000, 3}});
    EXPECT_EQ(p.GreenToGray(img16.get()), 1);
    EXPECT_EQ(At(*img16, 0), (Rgb{60000, 60000, 60000}));
    CScanImage one;
    ASSERT_TRUE(one.Create(1, 8, 2, 1, 0, 0));
    EXPECT_EQ(p.GreenToGray(&one), 0);

    // The level itself still gives black: a luma of 100 is not above 100, while 101 is. Equal
    // samples keep their value as luma because the weights 19, 38 and 7 add up to 64.
    auto t = Pixels(8, {{100, 100, 100}, {101, 101, 101}, {255, 0, 0}});
    EXPECT_EQ(p.ThresholdRgb(t.get(), 100), 1);
    EXPECT_EQ(At(*t, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(*t, 1), (Rgb{255, 255, 255}));
    EXPECT_EQ(At(*t, 2), (Rgb{0, 0, 0}));  // luma 75
    auto t16 = Pixels(16, {{30000, 30000, 30000}});
    EXPECT_EQ(p.ThresholdRgb(t16.get(), 29999), 1);
    EXPECT_EQ(At(*t16, 0), (Rgb{65535, 65535, 65535}));

    // Only green decides: the third pixel turns white through 129, not through its full red and
    // blue. A sample equal to the level keeps its value.
    auto lineArt = Pixels(8, {{0, 127, 0}, {0, 128, 0}, {255, 129, 255}});
    EXPECT_EQ(p.ApplyContrast(lineArt.get(), 128), 1);
    EXPECT_EQ(At(*lineArt, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(*lineArt, 1), (Rgb{128, 128, 128}));
    EXPECT_EQ(At(*lineArt, 2), (Rgb{255, 255, 255}));
    EXPECT_EQ(p.ApplyContrast(&one, 128), 0);
}

TEST(Colour, ExtractAndExpand) {
    CImageProcessor p;
    auto c8 = Pixels(8, {{1, 2, 3}, {4, 5, 6}});
    CScanImage grey;
    ASSERT_TRUE(grey.Create(1, 8, 2, 1, 0, 0));
    EXPECT_EQ(p.ExtractChannelImage(c8.get(), &grey), 1);
    // In 8 bits the middle sample of each pixel is taken, here 2 and 5.
    EXPECT_EQ(grey.GetBits()[0], 2);
    EXPECT_EQ(grey.GetBits()[1], 5);
    // The target also receives a grey palette of three bytes per entry, so entry 200 holds the
    // value 200.
    EXPECT_EQ(grey.GetPalette()[3 * 200 + 1], 200);
    CScanImage small;
    ASSERT_TRUE(small.Create(1, 8, 1, 1, 0, 0));
    EXPECT_EQ(p.ExtractChannelImage(c8.get(), &small), 0);  // too small a target
    CScanImage empty;
    EXPECT_EQ(p.ExtractChannelImage(c8.get(), &empty), 0);
    auto c16 = Pixels(16, {{1000, 2000, 3000}, {4000, 5000, 6000}});
    // Unlike the 8-bit call above, the 16-bit one accepts an empty target and sets it up with 16
    // bits per pixel. It takes the first sample of each pixel, so the second pixel gives 4000.
    EXPECT_EQ(p.ExtractChannelImage(c16.get(), &empty), 1);
    ASSERT_EQ(empty.GetDepth(), 16);
    EXPECT_EQ(reinterpret_cast<WORD*>(empty.GetBits())[1], 4000);
    // Source and target must be different images.
    EXPECT_EQ(p.ExtractChannelImage(c16.get(), c16.get()), 0);
    EXPECT_EQ(p.ExtractChannelImage(&grey, &empty), 0);

    auto target = Pixels(8, {{0, 0, 0}, {0, 0, 0}});
    auto source = Pixels(8, {{255, 1, 0}, {7, 8, 9}});
    EXPECT_EQ(p.Expand8To16(target.get(), source.get()), 1);
    ASSERT_EQ(target->GetDepth(), 48);
    // Samples are multiplied by 256, not 257, so 255 becomes 65280 and full white is not reached.
    // The target's former contents are replaced and its depth doubles.
    EXPECT_EQ(At(*target, 0), (Rgb{65280, 256, 0}));
    EXPECT_EQ(At(*target, 1), (Rgb{7 * 256, 8 * 256, 9 * 256}));
    EXPECT_EQ(p.Expand8To16(&grey, source.get()), 0);  // one-channel target
    auto wrongSize = Pixels(8, {{0, 0, 0}});
    EXPECT_EQ(p.Expand8To16(wrongSize.get(), source.get()), 0);
    EXPECT_EQ(p.Expand8To16(source.get(), source.get()), 0);
    // The refused call on a single image must not have changed its depth.
    EXPECT_EQ(source->GetDepth(), 24);
    EXPECT_EQ(p.Expand8To16(wrongSize.get(), c16.get()), 0);
}

TEST(Colour, ThresholdAndLineArtOfLargerImages) {
    // Every pixel against the formulas: luma (19 R + 38 G + 7 B) div 64 above the level gives
    // white; the line art maps the green sample through the contrast table (0 below the level,
    // the level itself at it, white above).
    CImageProcessor p;
    for (WORD bits : {8, 16})
        for (int level : {0, 100, 128, 254}) {
            CScanImage img;
            // 23 pixels make rows of 69 samples, which is no multiple of the usual block sizes, so
            // code working in blocks has to deal with a remainder.
            ASSERT_TRUE(img.Create(3, bits, 23, 7, 0, 0));
            uint32_t seed = 17u + level;
            for (uint64_t i = 0; i < img.GetBlockSize(); ++i) img.GetBits()[i] = static_cast<BYTE>((seed = seed * 69069u + 1u) >> 24);
            // Both copies are taken before any operation, since each one overwrites its image.
            // orig supplies the input for the formulas.
            std::unique_ptr<CScanImage> orig(img.Clone()), art(img.Clone());
            // The 16-bit threshold is given in 16-bit units, so level 100 becomes 25600.
            // ApplyContrast receives the plain level at both depths.
            const int top = bits == 8 ? 255 : 65535, lv = bits == 8 ? level : 256 * level;
            ASSERT_EQ(p.ThresholdRgb(&img, static_cast<WORD>(lv)), 1);
            ASSERT_EQ(p.ApplyContrast(art.get(), level), 1);
            for (size_t i = 0; i < 23 * 7; ++i) {
                const Rgb s = At(*orig, i);
                const int y = (19 * s[0] + 38 * s[1] + 7 * s[2]) / 64, v = y > lv ? top : 0;
                ASSERT_EQ(At(img, i), (Rgb{v, v, v})) << bits << " level " << level << " pixel " << i;
                // For 16 bits the line art is checked by its return value alone; the table formula
                // here describes 8-bit samples.
                if (bits == 8) {
                    const int g = s[1] < level ? 0 : s[1] == level ? level : 255;
                    ASSERT_EQ(At(*art, i), (Rgb{g, g, g})) << "line art, level " << level << " pixel " << i;
                }
            }
        }
}
