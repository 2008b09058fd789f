// 3 x 3 filters on images, planes and line rings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "ImageProcessor.h"

namespace {

// Reference: one channel of an image filtered from an untouched copy.
std::vector<double> Reference(const std::vector<double>& in, int w, int h, const float* k, float f, double M) {
    // Starting from a copy leaves the outermost rows and columns as they came, since the loops
    // visit only samples with all eight neighbours. A plane under three samples wide or high comes
    // back unchanged.
    std::vector<double> out = in;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            // The index i walks the kernel row by row, so k[0] weighs the upper left neighbour and
            // k[4] the sample itself. Reading from in, not out, keeps results already written from
            // entering later sums.
            double sum = 0;
            int i = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) sum += static_cast<double>(k[i++]) * in[(y + dy) * w + x + dx];
            // The float factor is widened, not worked out again as a double, because its rounding
            // can decide the cut below: (float)(1/9) lies just above 1/9, so 9 x v x f does not
            // fall to v - 1.
            const double v = static_cast<double>(f) * sum;
            out[y * w + x] = v <= 0 ? 0 : v >= M ? M : std::trunc(v);
        }
    return out;
}

// std::mt19937 yields the same sequence for a given seed on every platform, so a failing case can
// be repeated exactly. The whole block is filled byte by byte, whatever the sample depth.
std::unique_ptr<CScanImage> Random(WORD ch, WORD bits, LONG w, LONG h, unsigned seed) {
    auto img = std::make_unique<CScanImage>();
    EXPECT_TRUE(img->Create(ch, bits, w, h, 0, 0));
    std::mt19937 rng(seed);
    for (uint64_t i = 0; i < img->GetBlockSize(); ++i) img->GetBits()[i] = static_cast<BYTE>(rng());
    return img;
}

// The index counts samples, not bytes or pixels: channel c of pixel n is at n * channels + c.
// Depths other than 8 are read as 16-bit words, so this must not be used on 4-bit images.
double Sample(const CScanImage& img, uint64_t i) {
    return img.GetBitsPerChannel() == 8 ? img.GetBits()[i] : reinterpret_cast<const WORD*>(img.GetBits())[i];
}

}  // namespace

TEST(Filter, Kernels) {
    CImageProcessor p;
    // The last column is the total of the nine weights, whose reciprocal is the factor: sharpening
    // type 1 has 17 - 8 x 1 = 9, smoothing type 2 has 5 + 4 x 1 + 4 x 3 = 21. Smoothing types 9
    // and 255 get the weights of type 3, while 0 and 256 get the identity.
    struct Case { bool sharpen; int type; float centre, corner, edge, sum; } cases[] = {
        {true, 0, 1, 0, 0, 1},   {true, 1, 17, -1, -1, 9}, {true, 2, 35, -3, -3, 11},
        {true, 7, 1, 0, 0, 1},   {true, -1, 1, 0, 0, 1},  // types that do not exist: identity
        {false, 1, 3, 0, 1, 7},  {false, 2, 5, 1, 3, 21}, {false, 3, 7, 3, 5, 39}, {false, 4, 6, 1, 1, 14},
        {false, 9, 7, 3, 5, 39}, {false, 255, 7, 3, 5, 39}, {false, 0, 1, 0, 0, 1}, {false, 256, 1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        float w[9], f = 0;
        // No expected weight is 99, so a checked entry that the call leaves unset fails below.
        for (float& v : w) v = 99;
        EXPECT_EQ(c.sharpen ? p.GetSharpenKernel(c.type, w, &f) : p.GetSmoothKernel(c.type, w, &f), 1);
        EXPECT_EQ(w[4], c.centre) << c.type;
        EXPECT_EQ(w[0], c.corner) << c.type;
        EXPECT_EQ(w[8], c.corner) << c.type;
        EXPECT_EQ(w[1], c.edge) << c.type;
        EXPECT_EQ(w[5], c.edge) << c.type;
        EXPECT_EQ(f, 1.0f / c.sum) << c.type;
    }
}

TEST(Filter, ConvolveImageMatchesThePlaneReference) {
    CImageProcessor p;
    // The sizes 2 x 5 and 5 x 2 have no inner samples and must come back unchanged. The last case
    // runs the identity kernel, type 0.
    struct Case { WORD ch, bits; LONG w, h; int type; } cases[] = {
        {1, 8, 7, 5, 1}, {1, 16, 6, 4, 2}, {3, 8, 5, 6, 1}, {3, 16, 9, 3, 2}, {3, 8, 2, 5, 1}, {1, 8, 5, 2, 2},
        {3, 8, 3, 3, 0},
    };
    for (const auto& c : cases) {
        auto img = Random(c.ch, c.bits, c.w, c.h, static_cast<unsigned>(c.w * 13 + c.type));
        // The image is filtered in place, so the reference needs a copy taken beforehand.
        std::unique_ptr<CScanImage> orig(img->Clone());
        float k[9], f;
        p.GetSharpenKernel(c.type, k, &f);
        ASSERT_EQ(p.ConvolveImage(img.get(), k, f), 1);
        const double M = c.bits == 8 ? 255 : 65535;
        for (int ch = 0; ch < c.ch; ++ch) {
            std::vector<double> plane(static_cast<size_t>(c.w * c.h));
            // Channels are interleaved. Each is pulled into a plane of its own, so a filter that
            // took the sample next door instead of the one c.ch further on would give a different
            // result.
            for (size_t i = 0; i < plane.size(); ++i) plane[i] = Sample(*orig, i * c.ch + ch);
            const auto want = Reference(plane, c.w, c.h, k, f, M);
            for (size_t i = 0; i < plane.size(); ++i)
                ASSERT_EQ(Sample(*img, i * c.ch + ch), want[i]) << c.ch << "x" << c.bits << " " << c.w << "x" << c.h
                                                                  << " channel " << ch << " sample " << i;
        }
    }
}

TEST(Filter, BrightSampleAndFlatPlanes) {
    CImageProcessor p;
    CScanImage img;
    ASSERT_TRUE(img.Create(1, 8, 5, 5, 0, 0));
    // Sample 12 is the middle of the 5 x 5 plane, row 2, column 2. It becomes 17 x 255 / 9 = 481,
    // held to 255; its eight neighbours become -255 / 9, held to 0.
    img.GetBits()[12] = 255;
    float k[9], f;
    p.GetSharpenKernel(1, k, &f);
    p.ConvolveImage(&img, k, f);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(img.GetBits()[i], i == 12 ? 255 : 0) << i;
    // a flat plane stays flat under every kernel
    for (int kind = 0; kind < 2; ++kind)
        for (int type = 0; type <= 4; ++type)
            for (int v : {0, 1, 77, 128, 254, 255}) {
                CScanImage flat;
                ASSERT_TRUE(flat.Create(1, 8, 4, 4, 0, 0));
                std::memset(flat.GetBits(), v, 16);
                // The factor's rounding matters here, as results are cut and not rounded.
                // Smoothing type 1 on 77 sums to 539, and 539 x (float)(1/7) is just above 77; a
                // factor just below 1/7 would give 76.
                kind ? p.GetSmoothKernel(type, k, &f) : p.GetSharpenKernel(type, k, &f);
                p.ConvolveImage(&flat, k, f);
                for (int i = 0; i < 16; ++i) ASSERT_EQ(flat.GetBits()[i], v) << kind << " " << type;
            }
}

TEST(Filter, RefusedAndUntouchedImages) {
    CImageProcessor p;
    float k[9], f;
    p.GetSharpenKernel(1, k, &f);
    auto two = Random(2, 8, 4, 4, 1);
    std::unique_ptr<CScanImage> twoCopy(two->Clone());
    EXPECT_EQ(p.ConvolveImage(two.get(), k, f), 0);
    EXPECT_EQ(std::memcmp(two->GetBits(), twoCopy->GetBits(), 32), 0);
    auto nib = Random(1, 4, 4, 4, 2);
    std::unique_ptr<CScanImage> nibCopy(nib->Clone());
    // A 4-bit image is answered with 1 although nothing is filtered, so the return value alone
    // does not tell that samples changed. Its 4 x 4 pixels take two bytes a row, 8 in all.
    EXPECT_EQ(p.ConvolveImage(nib.get(), k, f), 1);
    EXPECT_EQ(std::memcmp(nib->GetBits(), nibCopy->GetBits(), 8), 0);
    // planes
    CScanImage geom;
    // The samples are passed apart from the image, so the image is the only argument that can tell
    // the 3 x 3 size. Element 4 is the one sample with eight neighbours.
    ASSERT_TRUE(geom.Create(1, 8, 3, 3, 0, 0));
    BYTE plane[9] = {0, 0, 0, 0, 90, 0, 0, 0, 0};
    EXPECT_EQ(p.ConvolvePlane8(&geom, plane, k, f), 1);
    EXPECT_EQ(plane[4], 170);  // 17 * 90 / 9
    WORD plane16[9] = {0, 0, 0, 0, 9000, 0, 0, 0, 0};
    EXPECT_EQ(p.ConvolvePlane16(&geom, plane16, k, f), 1);
    EXPECT_EQ(plane16[4], 17000);  // 17 * 9000 * (float)(1/9) is just above 17000
}

namespace {
// Reference for one row of a ring: double or float arithmetic.
template <class Acc>
std::vector<double> RowReference(const std::vector<std::vector<double>>& lines, int count, int t, int ch,
                                 const float* k, float f, double M) {
    std::vector<double> out(static_cast<size_t>(count) * ch);
    for (int x = 0; x < count; ++x)
        for (int c = 0; c < ch; ++c) {
            Acc sum = 0;
            for (int r = 0; r < 3; ++r)
                for (int d = 0; d < 3; ++d)
                    sum += static_cast<Acc>(k[r * 3 + d]) * static_cast<Acc>(lines[(t + r) % 3][(x + d) * ch + c]);
            // The product is formed in Acc and widened only afterwards, so that it rounds where
            // arithmetic of that type would. The tests below use float against SmoothRow and
            // double against SharpenRow.
            const double v = static_cast<double>(static_cast<Acc>(f) * sum);
            out[x * ch + c] = v <= 0 ? 0 : v >= M ? M : std::trunc(v);
        }
    return out;
}
}  // namespace

TEST(Filter, RowsOfARing) {
    CImageProcessor p;
    struct Case { int bpp, count, t, type; bool smooth; } cases[] = {
        {1, 5, 0, 1, false}, {2, 4, 1, 2, false}, {3, 3, 2, 1, false}, {6, 2, 1, 2, false},
        {1, 5, 2, 1, true},  {3, 4, 0, 2, true},  {6, 3, 1, 3, true},  {2, 1, 0, 3, true},
    };
    std::mt19937 rng(5);
    for (const auto& c : cases) {
        // The bytes per pixel tell the format: 1 and 2 are grey, 3 and 6 colour; the odd ones hold
        // 8-bit samples, the even ones 16-bit.
        const int ch = c.bpp > 2 ? 3 : 1;
        const bool eight = c.bpp % 2 == 1;
        // Two pixels more than are produced give the first and last outputs their side neighbours.
        const size_t bytes = static_cast<size_t>(c.count + 2) * c.bpp;
        std::vector<std::vector<BYTE>> buf(3, std::vector<BYTE>(bytes));
        std::vector<std::vector<double>> vals(3);
        for (int l = 0; l < 3; ++l) {
            for (auto& b : buf[l]) b = static_cast<BYTE>(rng());
            for (size_t i = 0; i < bytes / (eight ? 1 : 2); ++i) {
                WORD w = 0;
                // Copying the two bytes reads the word in the machine's own byte order without
                // casting the byte buffer.
                if (!eight) std::memcpy(&w, &buf[l][2 * i], 2);
                vals[l].push_back(eight ? buf[l][i] : w);
            }
        }
        BYTE* ring[3] = {buf[0].data(), buf[1].data(), buf[2].data()};
        std::vector<BYTE> out(static_cast<size_t>(c.count) * c.bpp + 1, 0xEE);
        float k[9], f;
        if (c.smooth) {
            p.SmoothRow(out.data(), ring, c.count, c.t, c.bpp, c.type);
            p.GetSmoothKernel(c.type, k, &f);
        } else {
            p.SharpenRow(out.data(), ring, c.count, c.t, c.bpp, c.type);
            p.GetSharpenKernel(c.type, k, &f);
        }
        const double M = eight ? 255 : 65535;
        const auto want = c.smooth ? RowReference<float>(vals, c.count, c.t, ch, k, f, M)
                                   : RowReference<double>(vals, c.count, c.t, ch, k, f, M);
        for (size_t i = 0; i < want.size(); ++i) {
            WORD w = 0;
            if (!eight) std::memcpy(&w, &out[2 * i], 2);
            ASSERT_EQ(eight ? out[i] : w, want[i]) << "bpp " << c.bpp << " t " << c.t << " sample " << i;
        }
        EXPECT_EQ(out.back(), 0xEE);  // nothing past count pixels
    }
    // three lines (0, 30, 0), smoothing type 1: 150/7 cut toward zero
    BYTE l[3] = {0, 30, 0};
    // With the same line three times, the middle column is 30, 30, 30 under weights 1, 3, 1, which
    // makes 150; the other six weights meet zeros.
    BYTE* ring[3] = {l, l, l};
    BYTE out = 0;
    p.SmoothRow(&out, ring, 1, 0, 1, 1);
    EXPECT_EQ(out, 21);
}

TEST(Filter, ConvolveImageWithAnyKernel) {
    // Whole weights too large for the 8-bit output table, weights beyond the integer sums' range,
    // and weights with fractions: each against the double formula.
    CImageProcessor p;
    // On 8-bit samples the first kernel's sums can run from -1200 x 255 = -306000 to 2900 x 255 =
    // 739500, or -306 to 739 after its factor, so both limits can be reached.
    const float kernels[][9] = {
        {-300, 500, -300, 500, 900, 500, -300, 500, -300},
        {2000, -1, 0, 0, 1, 0, 0, -1, -2000},
        {0.5f, -1.25f, 0.5f, -1.25f, 6.0f, -1.25f, 0.5f, -1.25f, 0.5f},
    };
    // Each factor belongs to the kernel of the same index. All the weights are multiples of 0.25,
    // so the sums are exact in double and the order of adding cannot change them; that is why the
    // test can ask for equality.
    const float factors[] = {1.0f / 1000, 0.25f, 0.3f};
    struct Case { WORD ch, bits; LONG w, h; } cases[] = {{1, 8, 23, 17}, {3, 8, 19, 13}, {1, 16, 17, 11}, {3, 16, 13, 9}};
    for (int kn = 0; kn < 3; ++kn)
        for (const auto& c : cases) {
            auto img = Random(c.ch, c.bits, c.w, c.h, static_cast<unsigned>(kn * 31 + c.w));
            std::unique_ptr<CScanImage> orig(img->Clone());
            ASSERT_EQ(p.ConvolveImage(img.get(), kernels[kn], factors[kn]), 1);
            const double M = c.bits == 8 ? 255 : 65535;
            for (int ch = 0; ch < c.ch; ++ch) {
                std::vector<double> plane(static_cast<size_t>(c.w * c.h));
                for (size_t i = 0; i < plane.size(); ++i) plane[i] = Sample(*orig, i * c.ch + ch);
                const auto want = Reference(plane, c.w, c.h, kernels[kn], factors[kn], M);
                for (size_t i = 0; i < plane.size(); ++i)
                    ASSERT_EQ(Sample(*img, i * c.ch + ch), want[i]) << "kernel " << kn << " " << c.ch << "x" << c.bits
                                                                      << " sample " << i;
            }
        }
}

TEST(Filter, RowsOverEverySampleValue) {
    // Lines whose centre samples run through every value of their depth, beside falling and
    // scattered neighbours, for every kernel the row forms use.
    CImageProcessor p;
    for (int bpp : {1, 2, 3, 6}) {
        const int ch = bpp > 2 ? 3 : 1;
        const bool eight = bpp % 2 == 1;
        const int top = eight ? 255 : 65535;
        // For 8-bit grey the centre samples are numbers 1 to 256, and the last wraps to 0, so each
        // value comes up once.
        const int count = eight ? 256 : 65535;
        const size_t samples = static_cast<size_t>(count + 2) * ch;
        std::vector<std::vector<double>> vals(3, std::vector<double>(samples));
        std::vector<std::vector<BYTE>> buf(3, std::vector<BYTE>(samples * (eight ? 1 : 2)));
        for (size_t i = 0; i < samples; ++i) {
            // The first line falls while the second rises, which sets dark samples beside bright
            // ones. 7919 is odd and so shares no factor with 256 or 65536: the third line takes
            // each value once per period, in scattered order.
            const int v[3] = {top - static_cast<int>(i % (top + 1)), static_cast<int>(i % (top + 1)),
                              static_cast<int>((i * 7919) % (top + 1))};
            for (int l = 0; l < 3; ++l) {
                vals[l][i] = v[l];
                if (eight) buf[l][i] = static_cast<BYTE>(v[l]);
                else {
                    const WORD w = static_cast<WORD>(v[l]);
                    std::memcpy(&buf[l][2 * i], &w, 2);
                }
            }
        }
        BYTE* ring[3] = {buf[0].data(), buf[1].data(), buf[2].data()};
        std::vector<BYTE> out(static_cast<size_t>(count) * bpp);
        // Kind 0 sharpens with types 0 to 2, kind 1 smooths with types 1 to 4. The ring starts at
        // t = 0 in both, which makes the rising line the centre row.
        for (int kind = 0; kind < 2; ++kind)
            for (int type = kind; type <= (kind ? 4 : 2); ++type) {
                float k[9], f;
                if (kind) {
                    p.SmoothRow(out.data(), ring, count, 0, bpp, type);
                    p.GetSmoothKernel(type, k, &f);
                } else {
                    p.SharpenRow(out.data(), ring, count, 0, bpp, type);
                    p.GetSharpenKernel(type, k, &f);
                }
                const auto want = kind ? RowReference<float>(vals, count, 0, ch, k, f, top)
                                       : RowReference<double>(vals, count, 0, ch, k, f, top);
                for (size_t i = 0; i < want.size(); ++i) {
                    WORD w = 0;
                    if (!eight) std::memcpy(&w, &out[2 * i], 2);
                    ASSERT_EQ(eight ? out[i] : w, want[i]) << "bpp " << bpp << (kind ? " smooth " : " sharpen ") << type
                                                           << " sample " << i;
                }
            }
    }
}
