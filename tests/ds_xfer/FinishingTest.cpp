// The finished bitmap (layout, mirroring, rotation) and the file transfer's row settings.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "ImageFinishing.h"
#include "ImageProcessor.h"
#include "LookupTable.h"
#include "ScanImage.h"

namespace {

// An image whose samples count up from 1 (8- and 24-bit) or a given bit pattern.
void Make(CScanImage& im, int channels, int bits, int w, int h) {
    ASSERT_TRUE(im.Create(WORD(channels), WORD(bits), w, h, 300, 200));
    const uint64_t n = im.GetBlockSize();
    for (uint64_t i = 0; i < n; ++i) im.GetBits()[i] = BYTE(i + 1);
}

std::vector<BYTE> Dib(CScanImage& im, int rotation, int mirror) {
    if (mirror) xfer::MirrorInPlace(im, mirror);
    std::vector<BYTE> block(size_t(xfer::DibSize(im, rotation)));
    xfer::FillDib(im, rotation, block.data());
    return block;
}

const DisplayInfoHeader& Header(const std::vector<BYTE>& b) { return *reinterpret_cast<const DisplayInfoHeader*>(b.data()); }

TEST(Bitmap, ColourRowsAreBottomUpInBlueGreenRed) {
    CScanImage im;
    Make(im, 3, 8, 5, 2);
    std::vector<BYTE> b = Dib(im, 0, 0);
    ASSERT_EQ(b.size(), 40u + 16 * 2);
    const DisplayInfoHeader& h = Header(b);
    EXPECT_EQ(h.biWidth, 5);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biXPelsPerMeter, LONG(300.0f * 1000.0f / 25.4f));
    EXPECT_EQ(h.biYPelsPerMeter, 7874);
    // Bitmap row 0 is image row 1 (samples 16..30): first pixel 16, 17, 18 as 18, 17, 16.
    EXPECT_EQ(b[40], 18);
    EXPECT_EQ(b[41], 17);
    EXPECT_EQ(b[42], 16);
    EXPECT_EQ(b[40 + 16], 3) << "bitmap row 1 is image row 0";
    EXPECT_EQ(b[40 + 15], 0) << "row padding";
}

TEST(Bitmap, RotationsTurnImagesClockwiseAndBack) {
    // 3 wide, 2 high: pixels 1 2 3 in row 0, 4 5 6 in row 1 (grey: the sample; colour: pixel v holds
    // red, green, blue = 3v - 2, 3v - 1, 3v).
    const struct {
        int rotation;
        int w, h;
        std::vector<BYTE> topDown;  // output rows top-down, without padding
    } cases[] = {
        {0, 3, 2, {1, 2, 3, 4, 5, 6}},
        {1, 2, 3, {4, 1, 5, 2, 6, 3}},
        {2, 3, 2, {6, 5, 4, 3, 2, 1}},
        {3, 2, 3, {3, 6, 2, 5, 1, 4}},
    };
    for (int channels : {1, 3})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << channels << " channels, rotation " << c.rotation);
            CScanImage im;
            Make(im, channels, 8, 3, 2);
            if (channels == 1)
                for (int i = 0; i < 256; ++i) im.GetPalette()[3 * i] = im.GetPalette()[3 * i + 1] = im.GetPalette()[3 * i + 2] = BYTE(i);
            std::vector<BYTE> b = Dib(im, c.rotation, 0);
            ASSERT_EQ(Header(b).biWidth, c.w);
            ASSERT_EQ(Header(b).biHeight, c.h);
            if (channels == 1) EXPECT_EQ(b[40 + 4 * 7], 7) << "grey ramp colour table";
            const int rowLen = (c.w * channels + 3) / 4 * 4;
            ASSERT_EQ(b.size(), size_t((channels == 1 ? 1064 : 40) + rowLen * c.h));
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    const BYTE* px = b.data() + (channels == 1 ? 1064 : 40) + (c.h - 1 - y) * rowLen + x * channels;
                    const int v = c.topDown[y * c.w + x];
                    if (channels == 1) EXPECT_EQ(px[0], v) << x << "," << y;
                    else EXPECT_EQ((std::vector<int>{px[0], px[1], px[2]}), (std::vector<int>{3 * v, 3 * v - 1, 3 * v - 2})) << x << "," << y;
                }
        }
}

// Colour bitmaps filled into a second block and made in the image's own block: every pixel of the
// bitmap, bottom-up in blue, green, red, against the image's samples; widths of whole 16-pixel
// groups and with a tail, odd and even heights, upright and turned half way.
TEST(Bitmap, ColourBitmapsInTheirOwnBlockAndInASecondOne) {
    auto sample = [](uint32_t x, uint32_t y, int c) { return BYTE(x * 7 + y * 13 + c * 101 + 1); };
    const struct {
        uint32_t w, h;
    } sizes[] = {{68, 3}, {64, 4}, {20, 1}, {61, 3}};
    for (const auto& z : sizes)
        for (int rotation : {0, 2})
            for (bool inPlace : {false, true}) {
                SCOPED_TRACE(testing::Message() << z.w << " x " << z.h << ", rotation " << rotation
                                                << (inPlace ? ", own block" : ", second block"));
                CScanImage im;
                ASSERT_TRUE(im.CreateForOverwrite(3, 8, LONG(z.w), LONG(z.h), 300, 300, inPlace ? 40 : 0));
                for (uint32_t y = 0; y < z.h; ++y)
                    for (uint32_t x = 0; x < z.w; ++x)
                        for (int c = 0; c < 3; ++c) im.GetBits()[(y * z.w + x) * 3 + c] = sample(x, y, c);
                const bool fits = inPlace && z.w % 4 == 0;  // rows of 61 pixels need padding
                ASSERT_EQ(xfer::DibFitsInPlace(im, rotation), fits);
                if (inPlace && !fits) continue;
                const size_t size = size_t(xfer::DibSize(im, rotation));
                std::vector<BYTE> b;
                if (inPlace) {
                    xfer::MakeDibInPlace(im, rotation);
                    const BYTE* block = im.GetBits() - 40;
                    b.assign(block, block + size);
                    ASSERT_EQ(size, 40 + im.GetBlockSize());
                } else {
                    b = Dib(im, rotation, 0);
                }
                ASSERT_EQ(Header(b).biWidth, LONG(z.w));
                ASSERT_EQ(Header(b).biHeight, LONG(z.h));
                EXPECT_EQ(Header(b).biBitCount, 24);
                const uint32_t rowLen = (z.w * 3 + 3) / 4 * 4;
                ASSERT_EQ(size, 40 + rowLen * z.h);
                int wrong = 0;
                for (uint32_t k = 0; k < z.h; ++k)
                    for (uint32_t x = 0; x < z.w; ++x) {
                        // Bitmap row k from the bottom: upright, image row h - 1 - k; turned, image
                        // row k read from the right.
                        const uint32_t sy = rotation == 0 ? z.h - 1 - k : k, sx = rotation == 0 ? x : z.w - 1 - x;
                        const BYTE* px = b.data() + 40 + k * rowLen + x * 3;
                        for (int c = 0; c < 3; ++c)
                            if (px[c] != sample(sx, sy, 2 - c) && ++wrong < 5)
                                ADD_FAILURE() << "row " << k << " pixel " << x << " byte " << c;
                    }
                EXPECT_EQ(wrong, 0);
            }
    CScanImage im;
    ASSERT_TRUE(im.CreateForOverwrite(3, 8, 8, 2, 300, 300, 40));
    EXPECT_FALSE(xfer::DibFitsInPlace(im, 1)) << "a quarter turn moves pixels across rows";
    ASSERT_TRUE(im.CreateForOverwrite(3, 8, 8, 2, 300, 300));
    EXPECT_FALSE(xfer::DibFitsInPlace(im, 0)) << "no room for the header";
    ASSERT_TRUE(im.CreateForOverwrite(1, 8, 8, 2, 300, 300, 40));
    EXPECT_FALSE(xfer::DibFitsInPlace(im, 0)) << "grey bitmaps carry a colour table";
}

TEST(Bitmap, OneBitMirrorsReverseBytesAndBits) {
    CScanImage im;
    ASSERT_TRUE(im.Create(1, 1, 24, 2, 300, 300));
    const BYTE row[3] = {0x80, 0x0F, 0x01};
    memcpy(im.GetBits(), row, 3);
    memcpy(im.GetBits() + 3, row, 3);
    xfer::MirrorInPlace(im, 1);
    EXPECT_EQ(im.GetBits()[0], 0x80);
    EXPECT_EQ(im.GetBits()[1], 0xF0);
    EXPECT_EQ(im.GetBits()[2], 0x01);
    // Top-bottom on an 8-bit image exchanges the rows.
    CScanImage g;
    Make(g, 1, 8, 2, 3);
    xfer::MirrorInPlace(g, 2);
    EXPECT_EQ(g.GetBits()[0], 5);
    EXPECT_EQ(g.GetBits()[4], 1);
    EXPECT_EQ(g.GetBits()[2], 3);
}

TEST(Bitmap, OneBitRotationUsesWhole32PixelGroups) {
    // 32 wide, 40 high, pixel (x, y) set when x == y: turned clockwise the output is 40 wide, which
    // gives rows of 4 bytes (32 pixels) and biWidth 32.
    CScanImage im;
    ASSERT_TRUE(im.Create(1, 1, 32, 40, 300, 300));
    for (int y = 0; y < 32; ++y) im.GetBits()[y * 4 + y / 8] |= BYTE(0x80 >> (y % 8));
    std::vector<BYTE> b = Dib(im, 1, 0);
    EXPECT_EQ(Header(b).biWidth, 32);
    EXPECT_EQ(Header(b).biHeight, 32);
    ASSERT_EQ(b.size(), 48u + 4 * 32);
    // Output (x, y) = image (y, 31 - x): set where x = 31 - y.
    for (int y = 0; y < 32; ++y) {
        const BYTE* r = b.data() + 48 + (31 - y) * 4;
        for (int x = 0; x < 32; ++x) EXPECT_EQ((r[x / 8] >> (7 - x % 8)) & 1, x == 31 - y ? 1 : 0) << x << "," << y;
    }
    // 180 degrees: bitmap row k is image row k, each byte bit-reversed in reverse order.
    CScanImage h;
    ASSERT_TRUE(h.Create(1, 1, 32, 2, 300, 300));
    h.GetBits()[0] = 0x01;
    std::vector<BYTE> r = Dib(h, 2, 0);
    EXPECT_EQ(r[48 + 3], 0x80);
}

TEST(Bitmap, DepthsWithoutBitmapAndSizes) {
    CScanImage im;
    Make(im, 3, 16, 4, 4);
    EXPECT_EQ(xfer::DibSize(im, 0), 0u);
    EXPECT_EQ(xfer::DibRowLength(1, 40), 4u) << "40 px: 5 bytes is not a multiple of 4";
    EXPECT_EQ(xfer::DibRowLength(1, 64), 8u);
    EXPECT_EQ(xfer::DibRowLength(8, 3), 4u);
    EXPECT_EQ(xfer::DibRowLength(24, 100000), 300000u);
    EXPECT_EQ(xfer::DibHeaderBytes(8), 1064u);
}

TEST(Finishing, TablesApplyAdjustThenCurveInOrder) {
    CLookupTable invert(8), plus(8), master(8);
    for (int i = 0; i < 256; ++i) {
        invert.GetData()[i] = BYTE(255 - i);
        plus.GetData()[i] = BYTE(i < 250 ? i + 5 : 255);
        master.GetData()[i] = BYTE(i / 2);
    }
    xfer::FinishSettings s;
    s.adjustTables = true;
    s.adjust.red = &invert;
    s.curveTables = true;
    s.curve.master = &master;
    s.curve.green = &plus;
    CScanImage im;
    Make(im, 3, 8, 2, 1);  // 1 2 3 4 5 6
    xfer::FinishForBitmap(im, s);
    const BYTE want[6] = {BYTE((255 - 1) / 2), BYTE(2 / 2 + 5), BYTE(3 / 2), BYTE((255 - 4) / 2), BYTE(5 / 2 + 5), BYTE(6 / 2)};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(im.GetBits()[i], want[i]) << i;
    // The file path maps the adjust master table over the whole colour row as well.
    CScanImage f;
    Make(f, 3, 8, 2, 1);
    xfer::FinishSettings m;
    m.adjustTables = true;
    m.adjust.master = &invert;
    xfer::FinishForFile(f, m);
    EXPECT_EQ(f.GetBits()[0], 254);
    EXPECT_EQ(f.GetBits()[5], 249);
}

TEST(Finishing, HueSaturationBrightnessDefaultsChangeNothing) {
    CScanImage im;
    Make(im, 3, 8, 7, 3);
    std::vector<BYTE> before(im.GetBits(), im.GetBits() + im.GetBlockSize());
    xfer::FinishSettings s;
    s.colourAdjust = true;  // hue 0, saturation 0, brightness 128
    xfer::FinishForBitmap(im, s);
    xfer::FinishForFile(im, s);
    EXPECT_EQ(std::vector<BYTE>(im.GetBits(), im.GetBits() + im.GetBlockSize()), before);
}

TEST(Finishing, DescreenSmoothsEveryRowWithItsNeighbours) {
    const int W = 6, H = 4;
    CScanImage im;
    Make(im, 3, 8, W, H);
    for (uint64_t i = 0; i < im.GetBlockSize(); ++i) im.GetBits()[i] = BYTE((i * 37) % 251);
    std::vector<BYTE> src(im.GetBits(), im.GetBits() + im.GetBlockSize());
    xfer::FinishSettings s;
    s.descreen = 2;
    ASSERT_EQ(xfer::FinishForFile(im, s), 1);
    // Expected: each row smoothed from rows y-1, y, y+1 (edge rows stand in for themselves),
    // with border pixels copied from the row's ends.
    CImageProcessor ip;
    const int rb = W * 3;
    std::vector<std::vector<BYTE>> ring(3, std::vector<BYTE>(rb + 6));
    for (int y = 0; y < H; ++y) {
        const int rows[3] = {y > 0 ? y - 1 : 0, y, y + 1 < H ? y + 1 : H - 1};
        for (int k = 0; k < 3; ++k) {
            memcpy(ring[k].data() + 3, src.data() + rows[k] * rb, rb);
            memcpy(ring[k].data(), ring[k].data() + 3, 3);
            memcpy(ring[k].data() + 3 + rb, ring[k].data() + rb, 3);
        }
        BYTE* r[3] = {ring[0].data(), ring[1].data(), ring[2].data()};
        std::vector<BYTE> want(rb);
        ip.SmoothRow(want.data(), r, W, 0, 3, 2);
        EXPECT_EQ(std::vector<BYTE>(im.GetBits() + y * rb, im.GetBits() + (y + 1) * rb), want) << "row " << y;
    }
}

}  // namespace
