// Tone-table operations against their formulas, computed here independently for every entry: real
// arithmetic in double, single precision only for the values a formula names so (gamma, the scale
// gain, the contrast slope and offset), as a table of values computed apart from the code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "ImageProcessor.h"

namespace {

using Formula = std::function<double(double v, double M, double s)>;  // returns the new entry (already an integer)

// The NaN test has to come first: comparisons with NaN are false, so it would otherwise fall
// through and be returned as it is. Infinite values end at 0 or M.
double Clamp(double x, double M) { return std::isnan(x) ? 0 : x < 0 ? 0 : x > M ? M : x; }
// Clamping first turns an infinite quotient into a limit before it is truncated. Both limits are
// whole numbers, so truncation leaves them unchanged.
double Trunc(double x, double M) { return std::trunc(Clamp(x, M)); }

// Compares a whole table with f(v, M, s), where M is the largest entry and s scales a parameter
// given in 8-bit units to the table's units. Since s is 256 at 16 bits, a parameter of 255 means
// 65280 there, not 65535. A depth other than 8 is read as 16-bit, so an empty table must not be
// passed. The loop stops after five mismatches to keep a wrong formula from flooding the log.
void ExpectTable(const CLookupTable& t, const Formula& f, const std::string& what) {
    const double M = t.GetBits() == 8 ? 255 : 65535, s = t.GetBits() == 8 ? 1 : 256;
    int bad = 0;
    for (int v = 0; v <= M && bad < 5; ++v) {
        const int got = t.GetBits() == 8 ? t.GetData()[v] : t.GetData16()[v];
        const double want = f(v, M, s);
        if (got != want) {
            ADD_FAILURE() << what << " " << t.GetBits() << "-bit entry " << v << ": " << got << " != " << want;
            ++bad;
        }
    }
}

// Builds a colour image from samples listed pixel by pixel in red, green, blue order. The list may
// hold at most 3 * w * h values, because the index is not checked; samples left out stay 0 from
// Create.
std::unique_ptr<CScanImage> Colour(WORD bits, std::initializer_list<int> samples, LONG w, LONG h) {
    auto img = std::make_unique<CScanImage>();
    EXPECT_TRUE(img->Create(3, bits, w, h, 0, 0));
    int i = 0;
    for (int v : samples) {
        // The index counts samples, so at 16 bits it steps over words rather than bytes.
        if (bits == 8) img->GetBits()[i++] = static_cast<BYTE>(v);
        else reinterpret_cast<WORD*>(img->GetBits())[i++] = static_cast<WORD>(v);
    }
    return img;
}

}  // namespace

TEST(ToneTable, OperationsFollowTheirFormulas) {
    CImageProcessor p;
    // The operation returns 1 when accepted. ScaleLut gives no result to check, so its entries
    // return 1 themselves.
    struct Case {
        const char* name;
        std::function<int(CLookupTable*)> op;
        Formula f;
    };
    // For example, input black 40 at 8 bits takes entry 100 to (100 - 40) * 255 / 215 = 71.16, so
    // 71. At 16 bits the same parameter stands for 40 * 256 = 10240. Note the rounding: gamma and
    // contrast round up, levels and scale truncate.
    const Case cases[] = {
        {"brightness -10", [&](auto* t) { return p.LutBrightness(-10, t); },
         [](double v, double M, double s) { return Clamp(v - 10 * s, M); }},
        {"brightness 127", [&](auto* t) { return p.LutBrightness(127, t); },
         [](double v, double M, double s) { return Clamp(v + 127 * s, M); }},
        {"gamma 2.2", [&](auto* t) { return p.LutGamma(2.2f, t); },
         [](double v, double M, double) { return std::min(M, std::ceil(std::pow(v / M, 1.0 / 2.2f) * M)); }},
        {"gamma 0.25", [&](auto* t) { return p.LutGamma(0.25f, t); },
         [](double v, double M, double) { return std::min(M, std::ceil(std::pow(v / M, 4.0) * M)); }},
        {"gamma 1", [&](auto* t) { return p.LutGamma(1.0f, t); }, [](double v, double, double) { return v; }},
        {"input black 40", [&](auto* t) { return p.LutInputBlack(40, t); },
         [](double v, double M, double s) { return Trunc((v - 40 * s) * M / (M - 40 * s), M); }},
        {"input white 200", [&](auto* t) { return p.LutInputWhite(200, t); },
         [](double v, double M, double s) { return Trunc(v * M / (200 * s), M); }},
        {"output black 30", [&](auto* t) { return p.LutOutputBlack(30, t); },
         [](double v, double M, double s) { return Trunc(v + (M - v) / M * 30 * s, M); }},
        {"output white 255", [&](auto* t) { return p.LutOutputWhite(255, t); },
         [](double v, double M, double s) { return Trunc(255 * s * v / M, M); }},
        {"stretch 20 200", [&](auto* t) { return p.StretchLut(20, 200, t); },
         [](double v, double M, double s) { return Trunc((v - 20 * s) * M / (180 * s), M); }},
        {"stretch reversed", [&](auto* t) { return p.StretchLut(200, 20, t); },
         [](double v, double M, double s) { return Trunc((v - 200 * s) * M / (-180 * s), M); }},
        // v' = clamp(truncate(v * gain)): the entry times the single-precision gain, in double
        {"scale 0.5", [&](auto* t) { p.ScaleLut(t, 0.5f); return 1; },
         [](double v, double M, double) { return Clamp(std::trunc(v * double(0.5f)), M); }},
        {"scale 1.7", [&](auto* t) { p.ScaleLut(t, 1.7f); return 1; },
         [](double v, double M, double) { return Clamp(std::trunc(v * double(1.7f)), M); }},
        {"scale 3.3", [&](auto* t) { p.ScaleLut(t, 3.3f); return 1; },
         [](double v, double M, double) { return Clamp(std::trunc(v * double(3.3f)), M); }},
        {"scale huge", [&](auto* t) { p.ScaleLut(t, 1e30f); return 1; },
         [](double v, double M, double) { return v ? M : 0; }},
        {"invert", [&](auto* t) { return p.InvertLut(t); }, [](double v, double M, double) { return M - v; }},
        {"contrast lut 128", [&](auto* t) { return p.BuildContrastLut(128, t); },
         [](double v, double M, double s) {
             // k = 255 and c = L - 255L (8-bit); k = 128.24853515625, c = 256L - 256kL kept in
             // single precision (16-bit); v' = clamp(ceil(kv + c))
             if (M == 255) return Clamp(std::ceil(255.0 * v + (128.0 - 255.0 * 128)), M);
             // This is 65535 / 511 rounded to single precision, and 511 is 65535 - 512 * 127. It
             // equals the slope that the 16-bit formula of LutContrast has at level 127, just as
             // 255 / (255 - 254) gives the 8-bit slope of 255.
             const double k = 128.24853515625;
             // With this k the offset is -4169680, a whole number that single precision holds
             // exactly, so the line passes through 32768 at entry 32768.
             const double c = double(float(256.0 * 128 - 256.0 * k * 128));
             return Clamp(std::ceil(k * v + c), M);
         }},
        // zero divisors: the clamp takes an infinite quotient to M or 0, 0/0 to 0
        {"input black 255", [&](auto* t) { return p.LutInputBlack(255, t); },
         [](double v, double M, double s) { return M == 255 ? 0 : Trunc((v - 255 * s) * M / (M - 255 * s), M); }},
        {"input white 0", [&](auto* t) { return p.LutInputWhite(0, t); },
         [](double v, double M, double) { return v ? M : 0; }},
        {"stretch 50 50", [&](auto* t) { return p.StretchLut(50, 50, t); },
         [](double v, double M, double s) { return v > 50 * s ? M : 0; }},
    };
    for (const auto& c : cases)
        for (int bits : {8, 16}) {
            // A fresh table for each case starts as the identity, so entry v holds v and the
            // formula describes the complete result.
            CLookupTable t(bits);
            EXPECT_EQ(c.op(&t), 1) << c.name;
            ExpectTable(t, c.f, c.name);
        }
}

TEST(ToneTable, SpotValues) {
    CImageProcessor p;
    CLookupTable t8(8), t16(16);
    p.BuildContrastLut(128, &t8);
    // The line is 255v + 128 - 255 * 128, which gives -127, 128 and 383 for entries 127 to 129;
    // the outer two are clamped.
    EXPECT_EQ(t8.GetData()[127], 0);
    EXPECT_EQ(t8.GetData()[128], 128);
    EXPECT_EQ(t8.GetData()[129], 255);
    CLookupTable s(8);
    p.ScaleLut(&s, 0.5f);
    EXPECT_EQ(s.GetData()[255], 127);
    p.LutInputWhite(255, &t16);
    // White 255 is 65280 in 16-bit units, so the gain is 65535 / 65280 = 257/256. Entry 65279
    // becomes 65533.996 and is truncated.
    EXPECT_EQ(t16.GetData16()[65279], 65533);
    EXPECT_EQ(t16.GetData16()[65280], 65535);
    CLookupTable w(16);
    p.LutOutputWhite(255, &w);
    // Output white 255 is not neutral at 16 bits: the top entry comes down to 255 * 256 = 65280.
    // That is why the neutral check that follows uses an 8-bit table.
    EXPECT_EQ(w.GetData16()[65535], 65280);
    // levels at their neutral values leave an 8-bit identity unchanged
    CLookupTable n(8);
    p.LutInputBlack(0, &n);
    p.LutInputWhite(255, &n);
    p.LutOutputBlack(0, &n);
    p.LutOutputWhite(255, &n);
    p.LutBrightness(0, &n);
    ExpectTable(n, [](double v, double, double) { return v; }, "neutral levels");
}

TEST(ToneTable, RefusedParametersChangeNothing) {
    CImageProcessor p;
    for (int bits : {8, 16}) {
        CLookupTable t(bits);
        EXPECT_EQ(p.LutBrightness(128, &t), 0);
        EXPECT_EQ(p.LutBrightness(-128, &t), 0);
        EXPECT_EQ(p.LutGamma(0.09f, &t), 0);
        EXPECT_EQ(p.LutGamma(10.01f, &t), 0);
        // NaN needs its own check, since a range test written as "below the minimum or above the
        // maximum" is false for it.
        EXPECT_EQ(p.LutGamma(NAN, &t), 0);
        // Checked after all five refusals, so a call that returned 0 but had already altered
        // entries would show here.
        ExpectTable(t, [](double v, double, double) { return v; }, "refused");
    }
    CLookupTable t(8);
    EXPECT_EQ(p.LutGamma(0.1f, &t), 1);  // the float nearest 0.1 is accepted
    CLookupTable empty(0);
    EXPECT_EQ(p.LutBrightness(5, &empty), 0);
    EXPECT_EQ(p.BuildContrastLut(5, &empty), 0);
    // InvertLut returns 1 for an empty table where the two calls before it return 0, so its result
    // does not tell whether there was anything to invert.
    EXPECT_EQ(p.InvertLut(&empty), 1);
    EXPECT_EQ(p.LutBrightness(5, nullptr), 0);
}

TEST(ToneTable, OperationsComposeInCallOrder) {
    CImageProcessor p;
    CLookupTable a(8), b(8);
    // Each call maps the entries left by the one before, not the original index. Entry 100 of a
    // goes 100, 155, 165, while entry 250 of b goes to 260, is clamped to 255 and then inverted to
    // 0. Swapping calls therefore changes the curve.
    p.InvertLut(&a);
    p.LutBrightness(10, &a);
    p.LutBrightness(10, &b);
    p.InvertLut(&b);
    EXPECT_EQ(a.GetData()[0], 255);  // 255 + 10 clamped
    EXPECT_EQ(a.GetData()[100], 165);
    EXPECT_EQ(b.GetData()[0], 245);
    EXPECT_EQ(b.GetData()[250], 0);
}

TEST(ToneTable, ContrastAboutTheMeanLuma) {
    CImageProcessor p;
    // 8-bit: pixels (200,100,50) and (10,20,30): luma 19*200+38*100+7*50 = 7950/64, 19*10+38*20+7*30 = 1160/64
    auto img8 = Colour(8, {200, 100, 50, 10, 20, 30}, 2, 1);
    // The weights 19, 38 and 7 add up to 64. At 8 bits the fractions are kept, so the sum is
    // 124.21875 + 18.125 = 142.34375.
    const double sum8 = 7950 / 64.0 + 1160 / 64.0;
    // The 1 is half the pixel count and rounds the mean to nearest: 143.34375 / 2 is 71.67, so 71.
    const int m8 = static_cast<int>((1 + sum8) / 2);
    // 16-bit: integer luma per pixel
    auto img16 = Colour(16, {60000, 1000, 30000, 5, 65535, 12345}, 2, 1);
    // Here the shift drops the fraction of each pixel before adding, unlike the 8-bit sum. The
    // products stay below 64 * 65536, so 32 bits are enough.
    const double sum16 = ((19u * 60000 + 38u * 1000 + 7u * 30000) >> 6) + ((19u * 5 + 38u * 65535 + 7u * 12345) >> 6);
    const int m16 = static_cast<int>((1 + sum16) / 2);
    for (int level : {-127, -40, 0, 50, 127}) {
        CLookupTable t8(8), t16(16);
        ASSERT_EQ(p.LutContrast(img8.get(), level, &t8), 1);
        ASSERT_EQ(p.LutContrast(img16.get(), level, &t16), 1);
        // Returns the formula for a given mean, so that one definition serves both depths with
        // their different means.
        auto f = [level](int m) {
            return [level, m](double v, double M, double) {
                // L >= 0: slope k = M/(M - 2Ls) and offset c = m - mk, each stored in single
                // precision; v' = clamp(ceil(kv + c)) in double
                if (M == 255) {
                    // Negative levels pull entries towards the mean with slope (L + 127) / 127.
                    // With L = -40 and m = 71, entry 0 becomes ceil(22.36) = 23 and entry 255
                    // becomes ceil(197.05) = 198.
                    if (level < 0) return Clamp(std::ceil((level + 127.0) * (v - m) / 127 + m), M);
                    // The divisor is 1 at level 127 and would turn negative at 128, so the formula
                    // depends on the limit of 127 that the refused call below checks.
                    const double k = float(255.0 / (255 - 2 * level));
                    const double c = float(m - m * k);
                    return Clamp(std::ceil(k * v + c), M);
                }
                if (level < 0) return Clamp(std::ceil((256.0 * level + 32768) * (v - m) / 32768 + m), M);
                // At level 127 the divisor is 65535 - 65024 = 511. Level 0 gives slope 1 and
                // offset 0 at either depth, so the table stays the identity.
                const double k = float(65535.0 / (65535 - 512 * level));
                const double c = float(m - m * k);
                return Clamp(std::ceil(k * v + c), M);
            };
        };
        ExpectTable(t8, f(m8), "contrast " + std::to_string(level));
        ExpectTable(t16, f(m16), "contrast " + std::to_string(level));
        // Only the 8-bit slope reaches 0 at this level; the 16-bit one is still 256/32768, so its
        // table is not flat.
        if (level == -127) {
            EXPECT_EQ(t8.GetData()[0], m8);
            EXPECT_EQ(t8.GetData()[255], m8);
        }
    }
    // refused: wrong level, wrong image depth, one channel, empty image
    CLookupTable t(8);
    EXPECT_EQ(p.LutContrast(img8.get(), 128, &t), 0);
    EXPECT_EQ(p.LutContrast(img16.get(), 10, &t), 0);
    CScanImage grey;
    ASSERT_TRUE(grey.Create(1, 8, 2, 2, 0, 0));
    EXPECT_EQ(p.LutContrast(&grey, 10, &t), 0);
    CScanImage empty;
    EXPECT_EQ(p.LutContrast(&empty, 10, &t), 0);
    ExpectTable(t, [](double v, double, double) { return v; }, "refused contrast");
}

TEST(ToneTable, ConversionsBetweenDepths) {
    CImageProcessor p;
    CLookupTable t8(8), t16(16);
    p.Lut16To8(&t8, &t16);
    ExpectTable(t8, [](double v, double, double) { return v; }, "16 to 8 of identity");
    CLookupTable wide(16);
    p.Lut8To16(&t8, &wide);
    EXPECT_EQ(wide.GetData16()[65279], 65025);
    EXPECT_EQ(wide.GetData16()[65535], 65025);  // continues the last segment
    ExpectTable(wide, [](double v, double, double) {
        // Each 8-bit entry covers a block of 256 and the values run linearly towards the next
        // entry, with steps of 255 between blocks. Entry 1000 is block 3, offset 232, so 255 * 3 +
        // 232 = 997. The last block has no next entry and stays at 255 * 255 = 65025.
        const int i = static_cast<int>(v) / 256 + 1, j = static_cast<int>(v) % 256;
        return i > 255 ? 65025.0 : std::min(65535.0, 255.0 * (i - 1) + j);
    }, "8 to 16");
    // an inverted curve: the brightest 16-bit samples become dark too
    uint32_t quads[256];
    // The curve value sits in the low byte. The 0xABCD above it must have no effect on the
    // resulting tables.
    for (int i = 0; i < 256; ++i) quads[i] = 0xABCD0000u | static_cast<uint32_t>(255 - i);
    CLookupTable inv16(16), inv8(8);
    p.LutFromQuads(&inv16, quads);
    p.LutFromQuads(&inv8, quads);
    EXPECT_EQ(inv8.GetData()[0], 255);
    EXPECT_EQ(inv8.GetData()[255], 0);
    EXPECT_EQ(inv16.GetData16()[0], 65025);
    EXPECT_EQ(inv16.GetData16()[65279], 0);
    EXPECT_EQ(inv16.GetData16()[65535], 0);
    // 16 to 8 of a curve whose top block is not the identity's
    CLookupTable back(8);
    p.Lut16To8(&back, &inv16);
    EXPECT_EQ(back.GetData()[255], 0);
    EXPECT_EQ(back.GetData()[0], (inv16.GetData16()[255] >> 8));
    // a jump of a full 255 in the high byte adds the correction term
    CLookupTable step(16);
    // Block 0 is all 0 and the rest all 65535, so the high byte goes from 0 to 255 between the
    // first two blocks. Entry 0 then becomes 1 instead of 0, while entry 1 sees no jump and stays
    // 255.
    for (int i = 0; i < 65536; ++i) step.GetData16()[i] = i < 256 ? 0 : 65535;
    p.Lut16To8(&back, &step);
    EXPECT_EQ(back.GetData()[0], 1);
    EXPECT_EQ(back.GetData()[1], 255);
}

TEST(ToneTable, ComposeAllowsTheOutputToBeAnInput) {
    CImageProcessor p;
    CLookupTable first(16), second(16);
    p.InvertLut(&first);
    p.LutBrightness(-1, &second);  // second[i] = max(0, i - 256)
    CLookupTable out(16);
    p.ComposeLut16(&first, &second, &out);
    // The result is first[second[i]]: a value passes through the second argument before the first.
    // For i = 1000 that is 65535 - 744 = 64791; the opposite order would give 64279.
    for (int i : {0, 255, 256, 1000, 65535}) EXPECT_EQ(out.GetData16()[i], 65535 - std::max(0, i - 256));
    CLookupTable f2(first);
    // This is the harder overlap. The lookup index i - 256 lies below i, so a single ascending
    // pass writing into f2 would read entries it had already replaced.
    p.ComposeLut16(&f2, &second, &f2);
    CLookupTable s2(second);
    // Here the output replaces the table read at i itself, so each entry has to be read before it
    // is written.
    p.ComposeLut16(&first, &s2, &s2);
    // The step of 97 shares no factor with 256, so the sampled entries fall at varying offsets
    // within the blocks of 256.
    for (int i = 0; i < 65536; i += 97) {
        ASSERT_EQ(f2.GetData16()[i], out.GetData16()[i]);
        ASSERT_EQ(s2.GetData16()[i], out.GetData16()[i]);
    }
}

TEST(ToneTable, ApplyingTablesToImages) {
    CImageProcessor p;
    CLookupTable inv8(8), inv16(16);
    p.InvertLut(&inv8);
    p.InvertLut(&inv16);
    auto c8 = Colour(8, {1, 2, 3, 4, 5, 6}, 2, 1);
    EXPECT_EQ(p.ApplyLutToChannel(c8.get(), 1, &inv8), 1);
    // Only the middle sample of each pixel is inverted: 255 - 2 = 253 and 255 - 5 = 250.
    const BYTE want8[] = {1, 253, 3, 4, 250, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c8->GetBits()[i], want8[i]);
    auto c16 = Colour(16, {1, 2, 3}, 1, 1);
    EXPECT_EQ(p.ApplyLutToChannel(c16.get(), 2, &inv16), 1);
    EXPECT_EQ(reinterpret_cast<WORD*>(c16->GetBits())[2], 65532);
    // refused: sample index 3, mismatched table depth, one-channel image
    EXPECT_EQ(p.ApplyLutToChannel(c8.get(), 3, &inv8), 0);
    EXPECT_EQ(p.ApplyLutToChannel(c8.get(), -1, &inv8), 0);
    EXPECT_EQ(p.ApplyLutToChannel(c8.get(), 0, &inv16), 0);
    // The first sample is still 1, so the refused calls for channel 0 and for the invalid indexes
    // left it alone.
    EXPECT_EQ(c8->GetBits()[0], 1);

    CScanImage g8, g16;
    ASSERT_TRUE(g8.Create(1, 8, 3, 1, 0, 0));
    ASSERT_TRUE(g16.Create(1, 16, 3, 1, 0, 0));
    g8.GetBits()[2] = 10;
    reinterpret_cast<WORD*>(g16.GetBits())[1] = 1000;
    // The two functions divide the images between them: a one-channel image is refused here even
    // for channel 0 and goes through ApplyLutGray, which in turn refuses colour and 1-bit images.
    EXPECT_EQ(p.ApplyLutToChannel(&g8, 0, &inv8), 0);
    EXPECT_EQ(p.ApplyLutGray(&g8, &inv8), 1);
    EXPECT_EQ(g8.GetBits()[2], 245);
    EXPECT_EQ(g8.GetBits()[0], 255);
    EXPECT_EQ(p.ApplyLutGray(&g16, &inv16), 1);
    EXPECT_EQ(reinterpret_cast<WORD*>(g16.GetBits())[1], 64535);
    EXPECT_EQ(p.ApplyLutGray(&g16, &inv8), 0);
    EXPECT_EQ(p.ApplyLutGray(c8.get(), &inv8), 0);
    CScanImage bw;
    ASSERT_TRUE(bw.Create(1, 1, 8, 1, 0, 0));
    EXPECT_EQ(p.ApplyLutGray(&bw, &inv8), 0);
}

TEST(ToneTable, NormalisationTablesAreRunningSums) {
    const double* n8 = CImageProcessor::Norm8();
    const double* n16 = CImageProcessor::Norm16();
    double s = 0;
    // The sum is built by repeated addition because rounding makes it differ in general from i /
    // 255. The exact comparison needs the same additions in the same order.
    for (int i = 1; i < 256; ++i) s += 1.0 / 255;
    EXPECT_EQ(n8[255], s);
    EXPECT_EQ(n8[0], 0.0);
    // 65535 rounded additions leave a small error, so the end is only close to 1.
    EXPECT_NEAR(n16[65535], 1.0, 1e-9);
    CImageProcessor a, b;  // constructing again leaves the shared tables as they are
    EXPECT_EQ(CImageProcessor::Norm8()[255], s);
}

// Entries computed apart from the code (from the formulas, in Python with single-precision values
// rounded through 32-bit floats). Single-precision arithmetic in place of double gets each of them
// wrong.
TEST(ToneTable, FixedEntriesOfThePrecisionSensitiveFormulas) {
    CImageProcessor p;
    CLookupTable scale(8);
    p.ScaleLut(&scale, 3.3f);
    // In single precision 3.3 is slightly less than 3.3, so entry 10 gives 32.9999995 and
    // truncates to 32. A product rounded to single precision would be 33.
    const int scaleAt[][2] = {{10, 32}, {20, 65}, {30, 98}, {50, 164}, {70, 230}};
    for (const auto& e : scaleAt) EXPECT_EQ(scale.GetData()[e[0]], e[1]) << "scale 3.3 entry " << e[0];

    // A flat image of 100: mean 100; contrast 64 lifts the entry 100 to 101.
    auto flat = Colour(8, {100, 100, 100, 100, 100, 100}, 2, 1);
    CLookupTable contrast(8);
    ASSERT_EQ(p.LutContrast(flat.get(), 64, &contrast), 1);
    // The slope is 255/127, about 2.008. Storing slope and offset in single precision leaves the
    // line a trace above 100 at entry 100, and rounding up makes that 101.
    const int contrastAt[][2] = {{0, 0}, {50, 0}, {99, 98}, {100, 101}, {101, 103}, {150, 201}};
    for (const auto& e : contrastAt) EXPECT_EQ(contrast.GetData()[e[0]], e[1]) << "contrast 64 entry " << e[0];

    CLookupTable steep(16);
    ASSERT_EQ(p.BuildContrastLut(128, &steep), 1);
    // The line climbs about 128.25 per entry from 32768 at entry 32768. Entry 33023 is 255 steps
    // up, at 65471.4, so 65472; one more step exceeds 65535 and is clamped.
    const int steepAt[][2] = {{32000, 0}, {32512, 0}, {32767, 32640}, {32768, 32768},
                              {32769, 32897}, {33023, 65472}, {33024, 65535}};
    for (const auto& e : steepAt) EXPECT_EQ(steep.GetData16()[e[0]], e[1]) << "contrast table 16 entry " << e[0];
}

TEST(ToneTable, ThreeTablesInOnePassEqualThreeChannelCalls) {
    CImageProcessor p;
    for (int bits : {8, 16}) {
        CLookupTable r(bits), g(bits), b(bits);
        p.LutGamma(2.2f, &r);
        p.LutBrightness(-20, &g);
        p.InvertLut(&b);
        CScanImage one, three;
        ASSERT_TRUE(one.Create(3, static_cast<WORD>(bits), 37, 11, 0, 0));
        std::mt19937 rng(static_cast<unsigned>(bits));
        for (uint64_t i = 0; i < one.GetBlockSize(); ++i) one.GetBits()[i] = static_cast<BYTE>(rng());
        ASSERT_TRUE(three.Create(3, static_cast<WORD>(bits), 37, 11, 0, 0));
        std::memcpy(three.GetBits(), one.GetBits(), static_cast<size_t>(one.GetBlockSize()));
        ASSERT_EQ(p.ApplyLutRgb(&one, &r, &g, &b), 1);
        // The single & makes all three calls run and gives 1 only if each returned 1. Their order
        // does not matter, since each changes a different channel.
        ASSERT_EQ(p.ApplyLutToChannel(&three, 0, &r) & p.ApplyLutToChannel(&three, 1, &g) &
                      p.ApplyLutToChannel(&three, 2, &b), 1);
        EXPECT_EQ(std::memcmp(one.GetBits(), three.GetBits(), static_cast<size_t>(one.GetBlockSize())), 0) << bits;
        // refused as the single calls are: a table of another depth, a one-channel image
        CLookupTable other(bits == 8 ? 16 : 8);
        // The table of the wrong depth is the middle one, so a routine that applied the red table
        // before checking the green would fail the comparison that follows.
        EXPECT_EQ(p.ApplyLutRgb(&one, &r, &other, &b), 0);
        EXPECT_EQ(std::memcmp(one.GetBits(), three.GetBits(), static_cast<size_t>(one.GetBlockSize())), 0) << bits;
        CScanImage grey;
        ASSERT_TRUE(grey.Create(1, static_cast<WORD>(bits), 3, 3, 0, 0));
        EXPECT_EQ(p.ApplyLutRgb(&grey, &r, &g, &b), 0);
    }
    // an image of neither 8 nor 16 bits per channel is left alone, with the single calls' result
    CScanImage empty;
    CLookupTable t(8);
    EXPECT_EQ(p.ApplyLutRgb(&empty, &t, &t, &t), p.ApplyLutToChannel(&empty, 0, &t));
}

TEST(ToneTable, ContrastMeanOfALargerImage) {
    // The mean as the formula forms it: the real lumas added pixel by pixel.
    CImageProcessor p;
    for (int bits : {8, 16}) {
        CScanImage img;
        ASSERT_TRUE(img.Create(3, static_cast<WORD>(bits), 61, 47, 0, 0));
        std::mt19937 rng(7u + bits);
        for (uint64_t i = 0; i < img.GetBlockSize(); ++i) img.GetBits()[i] = static_cast<BYTE>(rng());
        const uint64_t n = 61 * 47;
        double sum = 0;
        for (uint64_t i = 0; i < n; ++i) {
            if (bits == 8) {
                const BYTE* q = img.GetBits() + 3 * i;
                // These lumas are multiples of 1/64, and sums of this size are exact in double, so
                // the order in which pixels are added cannot change the mean.
                sum += (19.0 * q[0] + 38.0 * q[1] + 7.0 * q[2]) / 64.0;
            } else {
                const WORD* q = reinterpret_cast<const WORD*>(img.GetBits()) + 3 * i;
                sum += static_cast<double>((19u * q[0] + 38u * q[1] + 7u * q[2]) >> 6);
            }
        }
        // n / 2 is an integer division, 2867 / 2 = 1433, and rounds the mean to nearest before the
        // cast truncates.
        const int m = static_cast<int>((static_cast<double>(n / 2) + sum) / static_cast<double>(n));
        CLookupTable t(bits);
        ASSERT_EQ(p.LutContrast(&img, -127, &t), 1);
        if (bits == 8) {  // every entry becomes the mean
            EXPECT_EQ(t.GetData()[0], m);
            EXPECT_EQ(t.GetData()[255], m);
        } else {  // slope 256/32768 about the mean
            // At slope 1/128 entry m stays m while the ends almost reach it: a mean of 32000 would
            // take entry 0 to 31750. The three entries therefore expose a wrong mean.
            for (int v : {0, m, 65535})
                EXPECT_EQ(t.GetData16()[v], Clamp(std::ceil((256.0 * -127 + 32768) * (v - m) / 32768 + m), 65535)) << v;
        }
    }
}
