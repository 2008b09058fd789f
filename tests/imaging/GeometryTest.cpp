// Mirroring, turning, rotation, cropping (exact, against direct pixel mappings) and scaling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "ImageProcessor.h"

namespace {

// The two resolutions differ so that swapping them shows. The palette, where the format has one,
// gets a changing pattern (0, 7, 14, wrapping at 256), because entries lost or moved would go
// unnoticed among equal bytes.
std::unique_ptr<CScanImage> Random(WORD ch, WORD bits, LONG w, LONG h, unsigned seed) {
    auto img = std::make_unique<CScanImage>();
    EXPECT_TRUE(img->Create(ch, bits, w, h, 300, 600));
    std::mt19937 rng(seed);
    for (uint64_t i = 0; i < img->GetBlockSize(); ++i) img->GetBits()[i] = static_cast<BYTE>(rng());
    if (BYTE* pal = img->GetPalette())
        for (size_t i = 0; i < CScanImage::PaletteSize(ch * bits); ++i) pal[i] = static_cast<BYTE>(i * 7);
    return img;
}

// Meant for whole bytes only: the division gives 0 for 1-bit and 4-bit images, and ExpectMapped
// would then compare nothing and pass.
size_t Bpp(const CScanImage& i) { return static_cast<size_t>(i.GetChannels() * i.GetBitsPerChannel() / 8); }
const BYTE* Px(const CScanImage& i, int x, int y) {
    // Rows follow each other without padding. Widening y first keeps the product from overflowing
    // int.
    return i.GetBits() + (static_cast<size_t>(y) * i.GetWidth() + x) * Bpp(i);
}

// The result must hold, at each (x, y), the source pixel that map(x, y) names.
template <class Map>
void ExpectMapped(const CScanImage& out, const CScanImage& src, Map map, const char* what) {
    // The loops run over the result's size, so a caller whose operation changes the size must
    // check it first: a result too small would be compared only in part. The map runs backwards,
    // from result to source, so that each result pixel is checked once. The ASSERT leaves this
    // helper only, and the test goes on.
    const size_t n = Bpp(src);
    for (int y = 0; y < out.GetHeight(); ++y)
        for (int x = 0; x < out.GetWidth(); ++x) {
            int sx, sy;
            map(x, y, sx, sy);
            ASSERT_EQ(std::memcmp(Px(out, x, y), Px(src, sx, sy), n), 0)
                << what << " depth " << src.GetDepth() << " " << src.GetWidth() << "x" << src.GetHeight() << " at "
                << x << "," << y;
        }
}

struct Format { WORD ch, bits; };
const Format kFormats[] = {{1, 8}, {1, 16}, {3, 8}, {3, 16}};
struct Dim { LONG w, h; };
const Dim kDims[] = {{1, 1}, {3, 2}, {5, 7}, {70, 3}, {129, 66}};

}  // namespace

TEST(Geometry, ExactOperationsMatchDirectMappings) {
    CImageProcessor p;
    for (const auto& f : kFormats)
        for (const auto& d : kDims) {
            auto src = Random(f.ch, f.bits, d.w, d.h, static_cast<unsigned>(d.w + 100 * f.bits + f.ch));
            const int W = d.w, H = d.h;
            {
                std::unique_ptr<CScanImage> img(src->Clone());
                ASSERT_EQ(p.Flip(img.get(), 1), 1);
                ExpectMapped(*img, *src, [&](int x, int y, int& sx, int& sy) { sx = W - 1 - x; sy = y; }, "mirror");
                // Mirroring the mirrored image must give back the source, so this second call
                // undoes the first and the whole block can be compared.
                ASSERT_EQ(p.Flip(img.get(), 1), 1);
                EXPECT_EQ(std::memcmp(img->GetBits(), src->GetBits(), src->GetBlockSize()), 0);
            }
            {
                std::unique_ptr<CScanImage> img(src->Clone());
                ASSERT_EQ(p.Flip(img.get(), 0), 1);
                ExpectMapped(*img, *src, [&](int x, int y, int& sx, int& sy) { sx = x; sy = H - 1 - y; }, "upside down");
            }
            {
                std::unique_ptr<CScanImage> img(src->Clone());
                ASSERT_EQ(p.Rotate(img.get(), 90.0f), 1);
                // The sides trade places and the resolutions go with them, 300 x 600 becoming 600
                // x 300, so the picture keeps its physical size. Source pixel (0, 0) lands in the
                // top right corner: a quarter turn clockwise.
                ASSERT_EQ(img->GetWidth(), H);
                ASSERT_EQ(img->GetHeight(), W);
                EXPECT_EQ(img->GetXResolution(), 600);
                EXPECT_EQ(img->GetYResolution(), 300);
                // target (X, Y) came from source (x, y) with X = H - 1 - y, Y = x
                ExpectMapped(*img, *src, [&](int X, int Y, int& sx, int& sy) { sx = Y; sy = H - 1 - X; }, "rotate 90");
                if (img->GetPalette()) {
                    EXPECT_EQ(std::memcmp(img->GetPalette(), src->GetPalette(), 768), 0);
                }
            }
            {
                std::unique_ptr<CScanImage> img(src->Clone());
                ASSERT_EQ(p.Rotate(img.get(), 180.0f), 1);
                ExpectMapped(*img, *src, [&](int x, int y, int& sx, int& sy) { sx = W - 1 - x; sy = H - 1 - y; },
                             "rotate 180");
                ASSERT_EQ(p.Rotate(img.get(), 180.0f), 1);
                EXPECT_EQ(std::memcmp(img->GetBits(), src->GetBits(), src->GetBlockSize()), 0);
            }
            // With a side of 1 the corner crop below would ask for W - 1 = 0 columns or H - 1 = 0
            // rows, and an empty rectangle is refused.
            if (W >= 2 && H >= 2) {
                std::unique_ptr<CScanImage> img(src->Clone());
                // Right and bottom are exclusive. A 5 x 7 image gives 1, 1, 4, 6 and so a 3 x 5
                // result. At height 2 the top is 0 and the last term lifts the bottom from 1 to 2,
                // which keeps both rows.
                const int l = W / 3, t = H / 4, r = W - W / 5, b = H - 1 + (H == 2);
                ASSERT_EQ(p.Crop(img.get(), l, t, r, b), 1);
                ASSERT_EQ(img->GetWidth(), r - l);
                ASSERT_EQ(img->GetHeight(), b - t);
                EXPECT_EQ(img->GetXResolution(), 300);
                ExpectMapped(*img, *src, [&](int x, int y, int& sx, int& sy) { sx = x + l; sy = y + t; }, "crop");
                if (img->GetPalette()) {
                    EXPECT_EQ(std::memcmp(img->GetPalette(), src->GetPalette(), 768), 0);
                }
                // from the top left corner, where every kept row overlaps where it came from
                std::unique_ptr<CScanImage> corner(src->Clone());
                // Row y moves towards the start of the buffer by y pixels. A crop working in the
                // same buffer has to go from the first row to the last, or it can overwrite rows
                // it has not moved yet.
                ASSERT_EQ(p.Crop(corner.get(), 0, 0, W - 1, H - 1), 1);
                ExpectMapped(*corner, *src, [&](int x, int y, int& sx, int& sy) { sx = x; sy = y; }, "crop at 0, 0");
            }
        }
}

TEST(Geometry, SpotCases) {
    CImageProcessor p;
    CScanImage img;
    ASSERT_TRUE(img.Create(1, 8, 3, 2, 300, 600));
    const BYTE v[] = {'a', 'b', 'c', 'd', 'e', 'f'};
    std::memcpy(img.GetBits(), v, 6);
    // The rows abc and def become da, eb, fc: each source column, read from the bottom up, turns
    // into a row.
    ASSERT_EQ(p.Rotate(&img, 90.0f), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(img.GetBits()), 6), "daebfc");
    // An angle of 45 is answered with 1 but moves nothing, and so is flip mode 7 below. A caller
    // cannot take 1 as proof that the pixels changed.
    ASSERT_EQ(p.Rotate(&img, 45.0f), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(img.GetBits()), 6), "daebfc");
    ASSERT_EQ(p.Flip(&img, 7), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(img.GetBits()), 6), "daebfc");

    CScanImage colour;
    ASSERT_TRUE(colour.Create(3, 8, 4, 2, 0, 0));
    for (int i = 0; i < 24; ++i) colour.GetBits()[i] = static_cast<BYTE>(i);
    // A source row is 4 x 3 = 12 bytes, and columns 1 and 2 are its bytes 3 to 8. The second row
    // therefore adds bytes 15 to 20.
    ASSERT_EQ(p.Crop(&colour, 1, 0, 3, 2), 1);
    const BYTE want[] = {3, 4, 5, 6, 7, 8, 15, 16, 17, 18, 19, 20};
    EXPECT_EQ(std::memcmp(colour.GetBits(), want, 12), 0);
}

TEST(Geometry, RefusedImagesAndRectangles) {
    CImageProcessor p;
    for (WORD bits : {1, 4}) {
        auto img = Random(1, bits, 9, 3, bits);
        std::unique_ptr<CScanImage> copy(img->Clone());
        EXPECT_EQ(p.Rotate(img.get(), 90.0f), 0);
        EXPECT_EQ(p.Rotate(img.get(), 180.0f), 0);
        EXPECT_EQ(p.Flip(img.get(), 1), 0);
        // The rectangle lies inside the 9 x 3 image, so the refusal comes from the depth and not
        // from the corners.
        EXPECT_EQ(p.Crop(img.get(), 0, 0, 2, 2), 0);
        EXPECT_EQ(img->GetWidth(), 9);
        EXPECT_EQ(std::memcmp(img->GetBits(), copy->GetBits(), copy->GetBlockSize()), 0);
    }
    auto img = Random(3, 8, 4, 4, 3);
    std::unique_ptr<CScanImage> copy(img->Clone());
    // Left, top, right, bottom against a 4 x 4 image: left below 0, right past the edge, bottom
    // past the edge, right before left, bottom before top, and left equal to right, which is
    // empty.
    const int rects[][4] = {{-1, 0, 2, 2}, {0, 0, 5, 2}, {0, 0, 2, 5}, {3, 0, 1, 2}, {0, 3, 2, 1}, {2, 2, 2, 3}};
    for (const auto& r : rects) EXPECT_EQ(p.Crop(img.get(), r[0], r[1], r[2], r[3]), 0);
    EXPECT_EQ(img->GetWidth(), 4);
    EXPECT_EQ(std::memcmp(img->GetBits(), copy->GetBits(), 48), 0);
    // An image on which Create was not called is refused with 0 as well.
    CScanImage empty;
    EXPECT_EQ(p.Flip(&empty, 1), 0);
}

TEST(Geometry, ScaleFactors) {
    CImageProcessor p;
    // Each side is judged by itself. Requests of 0, -1, 30001 and 40000 keep the source's side at
    // 100 percent, while 30000 is still taken: 30000 x 100 / 800 = 3750.
    struct Case { int sw, sh, w, h, ew, eh; double xp, yp; } cases[] = {
        {800, 600, 0, 40000, 800, 600, 100, 100}, {800, 600, 400, 300, 400, 300, 50, 50},
        {800, 600, 30000, 30001, 30000, 600, 3750, 100}, {3, 3, 7, -1, 7, 3, 700.0 / 3, 100},
    };
    for (const auto& c : cases) {
        const ScaleFactors f = p.ScaleFactors(c.sw, c.sh, c.w, c.h);
        EXPECT_EQ(f.method, 1);
        EXPECT_EQ(f.reserved, 0);
        EXPECT_EQ(f.width, c.ew);
        EXPECT_EQ(f.height, c.eh);
        EXPECT_DOUBLE_EQ(f.xPercent, c.xp);
        EXPECT_DOUBLE_EQ(f.yPercent, c.yp);
    }
}

namespace {
// Keys' bicubic (a = -1) written out directly, weights recomputed for every pixel.
std::vector<BYTE> BicubicReference(const CScanImage& src, int W, int H) {
    const int sw = src.GetWidth(), sh = src.GetHeight();
    // The scale goes through percent and back instead of being W / sw, because each division
    // rounds. A position that lands just under a whole number makes floor pick the pixel before,
    // and the results are compared byte for byte.
    const double sx = (W * 100.0 / sw) / 100, sy = (H * 100.0 / sh) / 100;
    std::vector<BYTE> out(static_cast<size_t>(W) * H * 3);
    // For a fraction t from 0 up to 1 the four weights total 1. At t = 0.5 they are -0.125, 0.625,
    // 0.625, -0.125; the negative outer ones let a result leave the range 0 to 255.
    auto weights = [](double t, double* w) {
        const double a = -1.0;
        w[0] = a * t * t * t - 2 * a * t * t + a * t;
        w[1] = (a + 2) * t * t * t - (a + 3) * t * t + 1;
        w[2] = -(a + 2) * t * t * t + (2 * a + 3) * t * t - a * t;
        w[3] = -a * t * t * t + a * t * t;
    };
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            // There is no half-pixel shift: output pixel 0 lies on source pixel 0. Going from 7 to
            // 17 columns, j = 16 gives x = 6.59, so x0 is 6, the last source column.
            const double y = i * (1 / sy), x = j * (1 / sx);
            const int y0 = static_cast<int>(std::floor(y)), x0 = static_cast<int>(std::floor(x));
            double wy[4], wx[4];
            weights(y - y0, wy);
            weights(x - x0, wx);
            // Neighbours outside the image are replaced by the nearest edge row or column: with sh
            // = 5 and y0 = 4 the rows are 3, 4, 4, 4.
            const int ry[4] = {std::max(y0 - 1, 0), y0, std::min(y0 + 1, sh - 1), std::min(y0 + 2, sh - 1)};
            const int cx[4] = {std::max(x0 - 1, 0), x0, std::min(x0 + 1, sw - 1), std::min(x0 + 2, sw - 1)};
            for (int s = 0; s < 3; ++s) {
                double rows[4];
                for (int k = 0; k < 4; ++k) {
                    rows[k] = 0;
                    // The terms are added from left to right, and rows are combined before
                    // columns. Another order can change the last bits of a sum and, through the
                    // cut to a whole number, a byte of the result.
                    double acc = wx[0] * Px(src, cx[0], ry[k])[s];
                    for (int c = 1; c < 4; ++c) acc = acc + wx[c] * Px(src, cx[c], ry[k])[s];
                    rows[k] = acc;
                }
                double v = wy[0] * rows[0];
                for (int k = 1; k < 4; ++k) v = v + wy[k] * rows[k];
                // The limits come before the cast, since converting a double outside the range of
                // BYTE is undefined. Values between them are cut, so 99.9 gives 99.
                out[(static_cast<size_t>(i) * W + j) * 3 + s] = v <= 0 ? 0 : v >= 255 ? 255 : static_cast<BYTE>(v);
            }
        }
    return out;
}
}  // namespace

TEST(Geometry, BicubicScaling) {
    CImageProcessor p;
    auto src = Random(3, 8, 7, 5, 11);
    // Besides plain growing and shrinking, 10 x 4 widens while it lowers and 5 x 9 does the
    // opposite. In 1 x 1 both fractions are 0, so the result is the source's first pixel.
    struct Case { int w, h; } cases[] = {{7, 5}, {17, 12}, {3, 2}, {10, 4}, {5, 9}, {1, 1}};
    for (const auto& c : cases) {
        CScanImage out;
        ASSERT_EQ(p.ScaleImage(&out, src.get(), c.w, c.h), 1);
        ASSERT_EQ(out.GetWidth(), c.w);
        ASSERT_EQ(out.GetHeight(), c.h);
        EXPECT_EQ(out.GetXResolution(), 300);  // resolutions are not scaled
        const auto want = BicubicReference(*src, c.w, c.h);
        ASSERT_EQ(std::memcmp(out.GetBits(), want.data(), want.size()), 0) << c.w << "x" << c.h;
    }
    CScanImage same;
    ASSERT_EQ(p.ScaleImage(&same, src.get(), 7, 5), 1);
    EXPECT_EQ(std::memcmp(same.GetBits(), src->GetBits(), 105), 0);  // fraction 0: weights 0, 1, 0, 0
    // one pixel up to 3 x 3: nine copies for values where the cubic's sum does not fall short
    for (BYTE v : {0, 10, 200, 255}) {
        // All sixteen neighbours fall on the one pixel, so each result is v times weight totals
        // that should be 1. At fractions of 1/3 and 2/3 rounding can leave such a product just
        // under v, which the cut would turn into v - 1.
        CScanImage one, nine;
        ASSERT_TRUE(one.Create(3, 8, 1, 1, 0, 0));
        std::memset(one.GetBits(), v, 3);
        ASSERT_EQ(p.ScaleImage(&nine, &one, 3, 3), 1);
        for (int i = 0; i < 27; ++i) ASSERT_EQ(nine.GetBits()[i], v) << int(v);
    }
    // in place, and refused for anything but 8-bit colour
    std::unique_ptr<CScanImage> self(src->Clone());
    // Target and source are the same object here, so the old pixels must stay readable until the
    // new ones are worked out.
    ASSERT_EQ(p.ScaleImage(self.get(), self.get(), 17, 12), 1);
    EXPECT_EQ(self->GetWidth(), 17);
    auto grey = Random(1, 8, 4, 4, 2);
    auto c16 = Random(3, 16, 4, 4, 2);
    CScanImage out;
    EXPECT_EQ(p.ScaleImage(&out, grey.get(), 8, 8), 0);
    EXPECT_EQ(p.ScaleImage(&out, c16.get(), 8, 8), 0);
    // A refused call leaves the target as it was, here still without any pixels.
    EXPECT_EQ(out.GetBits(), nullptr);
}
