// Size products at and beyond their caps: the checked product itself, the image block of each
// depth on both sides of the cap, and crafted BMP and TIFF headers with the largest and with
// wrapping dimensions of every depth each reader takes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CheckedSize.h"
#include "ImageFile.h"
#include "ImageProcessor.h"

namespace {

constexpr uint64_t kCap = 0x7FFF0000ull;  // 2,147,418,112 bytes

std::string Refusal() {
    const char* r = z58size::LastRefusal();
    return r ? r : "";
}

void Put16(std::vector<BYTE>& d, size_t at, uint32_t v) {
    d[at] = static_cast<BYTE>(v);
    d[at + 1] = static_cast<BYTE>(v >> 8);
}
void Put32(std::vector<BYTE>& d, size_t at, uint32_t v) {
    Put16(d, at, v);
    Put16(d, at + 2, v >> 16);
}

// A little-endian one-strip TIFF of `fileBytes` bytes in all: width and height as LONGs, the
// sample layout, the strip at offset 128 with StripByteCounts of what follows.
std::vector<BYTE> Tiff(uint32_t w, uint32_t h, uint16_t spp, uint16_t bps, size_t fileBytes) {
    std::vector<BYTE> d(fileBytes, 0x5A);
    d[0] = d[1] = 'I';
    Put16(d, 2, 42);
    Put32(d, 4, 8);
    const struct { uint16_t tag, type; uint32_t value; } e[] = {
        {256, 4, w}, {257, 4, h}, {258, 3, bps}, {259, 3, 1}, {262, 3, spp == 3 ? 2u : 1u},
        {273, 4, 128}, {277, 3, spp}, {279, 4, static_cast<uint32_t>(fileBytes - 128)},
    };
    Put16(d, 8, 8);
    for (int i = 0; i < 8; ++i) {
        const size_t at = 10 + 12 * i;
        Put16(d, at, e[i].tag);
        Put16(d, at + 2, e[i].type);
        Put32(d, at + 4, 1);
        Put32(d, at + 8, e[i].value);
    }
    Put32(d, 10 + 12 * 8, 0);
    return d;
}

// A bottom-up BMP of `fileBytes` bytes: headers, a full colour table, pixel data after it.
std::vector<BYTE> Bmp(int32_t w, int32_t h, uint16_t bitCount, size_t fileBytes) {
    std::vector<BYTE> d(fileBytes, 0x33);
    const uint32_t colours = bitCount == 24 ? 0 : 1u << bitCount;
    d[0] = 'B';
    d[1] = 'M';
    Put32(d, 2, static_cast<uint32_t>(fileBytes));
    Put32(d, 6, 0);
    Put32(d, 10, 54 + 4 * colours);
    Put32(d, 14, 40);
    Put32(d, 18, static_cast<uint32_t>(w));
    Put32(d, 22, static_cast<uint32_t>(h));
    Put16(d, 26, 1);
    Put16(d, 28, bitCount);
    for (size_t at = 30; at < 54; ++at) d[at] = 0;
    return d;
}

}  // namespace

TEST(SizeLimits, CheckedProductRefusesAboveTheCapAndNamesTheRoutine) {
    struct Case { std::initializer_list<uint64_t> f; uint64_t cap; bool ok; uint64_t product; } cases[] = {
        {{6, 357903018}, kCap, true, 2147418108ull},
        {{6, 357903019}, kCap, false, 0},
        {{kCap}, kCap, true, kCap},
        {{kCap + 1}, kCap, false, 0},
        {{0, ~0ull, ~0ull}, kCap, true, 0},                 // a zero factor: nothing to hold
        {{2147380029ull, 1431724848ull, 6}, kCap, false, 0},  // 6wh wraps 2^64 to 11,936
        {{1ull << 32, 1ull << 32}, ~0ull, false, 0},           // wraps to 0
        {{0xFFFFFFFFull, 1}, 0xFFFFFFFFull, true, 0xFFFFFFFFull},
        {{0x80000000ull, 2}, 0xFFFFFFFFull, false, 0},
    };
    for (const auto& c : cases) {
        z58size::ClearRefusal();
        uint64_t out = 12345;
        EXPECT_EQ(z58size::CheckedProduct("test routine", c.cap, c.f, &out), c.ok);
        EXPECT_EQ(out, c.product);
        EXPECT_EQ(Refusal(), c.ok ? "" : "test routine");
    }
}

TEST(SizeLimits, ImageBlockOnBothSidesOfTheCap) {
    // Block sizes from the depth table: 1: ceil(wh/8), 4: ceil(wh/2), 8: wh, 16: 2wh, 24: 3wh, 48: 6wh.
    struct Case { int depth; int64_t w, h; uint64_t block; } cases[] = {
        {1, 0x7FFF0000, 8, kCap},           {1, 0x7FFF0000, 9, 0},
        {1, 0x7FFFFFFF, 0x7FFFFFFF, 0},
        {4, 0x7FFF0000, 2, kCap},           {4, 0x7FFF0001, 2, 0},
        {8, 0x7FFF0000, 1, kCap},           {8, 0x7FFF0001, 1, 0},
        {16, 0x3FFF8000, 1, kCap},          {16, 0x3FFF8001, 1, 0},
        {24, 715806037, 1, 2147418111ull},  {24, 715806038, 1, 0},
        {48, 357903018, 1, 2147418108ull},  {48, 357903019, 1, 0},
        {48, 2147380029, 1431724848, 0},    // the product wraps 2^64 to a small block
        {48, 40800, 56160, 0},              // 48-bit full glass at 4800 dpi, 13.75 GB
    };
    for (const auto& c : cases) {
        z58size::ClearRefusal();
        EXPECT_EQ(CScanImage::BlockSize(c.depth, c.w, c.h, "block"), c.block) << c.depth << " " << c.w << "x" << c.h;
        EXPECT_EQ(Refusal(), c.block ? "" : "block");
    }
    // Create refuses the oversized image without allocating, under its own name.
    CScanImage img;
    z58size::ClearRefusal();
    EXPECT_FALSE(img.Create(3, 16, 2147380029, 1431724848, 0, 0));
    EXPECT_EQ(img.GetBits(), nullptr);
    EXPECT_EQ(Refusal(), "CScanImage::AllocBits");
}

TEST(SizeLimits, TiffHeadersWithTheLargestAndWrappingDimensions) {
    struct Form { uint16_t spp, bps; } forms[] = {{1, 1}, {1, 8}, {1, 16}, {3, 8}, {3, 16}};
    for (const auto& f : forms) {
        const unsigned bytes = f.spp * f.bps;  // bits per pixel
        // Accepted: a small image whose strip fills the file exactly.
        const uint32_t w = 64, h = 4;
        const size_t strip = bytes == 1 ? w / 8 * h : size_t(w) * h * bytes / 8;
        CScanImage ok;
        CImageFile codec;
        EXPECT_EQ(codec.ReadTiff(nullptr, &ok), 1);
        CMemoryImageStream good(Tiff(w, h, f.spp, f.bps, 128 + strip));
        EXPECT_EQ(codec.ReadTiff(&good, &ok), 0) << bytes;
        EXPECT_EQ(ok.GetBlockSize(), strip);
        // One byte short of the strip: refused by the size check.
        z58size::ClearRefusal();
        CMemoryImageStream shortFile(Tiff(w, h, f.spp, f.bps, 128 + strip - 1));
        CScanImage img;
        EXPECT_EQ(codec.ReadTiff(&shortFile, &img), 1) << bytes;
        EXPECT_EQ(Refusal(), "CImageFile::ReadTiff");
        // The largest dimensions a LONG field may give, and dimensions whose block wraps 32 bits to
        // a few bytes: 2^16 x (2^16 + 1) pixels at 8 bits is 2^32 + 2^16 bytes.
        const struct { uint32_t w, h; } huge[] = {{0x7FFFFFFF, 0x7FFFFFFF}, {0x7FFFFFFF, 1}, {1, 0x7FFFFFFF},
                                                  {0x10000, 0x10001}, {2147380029, 1431724848}};
        for (const auto& d : huge) {
            z58size::ClearRefusal();
            CMemoryImageStream file(Tiff(d.w, d.h, f.spp, f.bps, 12 * 1024));
            CScanImage big;
            EXPECT_EQ(codec.ReadTiff(&file, &big), 1) << bytes << " " << d.w << "x" << d.h;
            EXPECT_EQ(big.GetBits(), nullptr);
            EXPECT_EQ(codec.GetErrorText(), CImageFile::kErrFormat);
            EXPECT_EQ(Refusal(), "CImageFile::ReadTiff") << bytes << " " << d.w << "x" << d.h;
        }
        // Beyond what a signed width holds: refused before any size is formed.
        CMemoryImageStream wide(Tiff(0x80000000u, 1, f.spp, f.bps, 12 * 1024));
        EXPECT_EQ(codec.ReadTiff(&wide, &img), 1);
    }
}

TEST(SizeLimits, The48BitTiffWhose64BitBlockWrapsIsRefused) {
    // 6 x 2147380029 x 1431724848 is 2^64 + 11,936: a 12 KB file holds the wrapped strip.
    CImageFile codec;
    CScanImage img;
    z58size::ClearRefusal();
    CMemoryImageStream file(Tiff(2147380029u, 1431724848u, 3, 16, 128 + 11936));
    ASSERT_EQ(codec.ReadTiff(&file, &img), 1);
    EXPECT_EQ(img.GetBits(), nullptr);
    EXPECT_EQ(Refusal(), "CImageFile::ReadTiff");
    // Its honest neighbour of 1989 x 1 pixels (11,934 bytes) reads and mirrors.
    CMemoryImageStream honest(Tiff(1989, 1, 3, 16, 128 + 11934));
    ASSERT_EQ(codec.ReadTiff(&honest, &img), 0);
    EXPECT_EQ(img.GetBlockSize(), 11934u);
    EXPECT_EQ(CImageProcessor().Flip(&img, 1), 1);  // mirror
}

TEST(SizeLimits, BmpHeadersWithTheLargestAndWrappingDimensions) {
    for (uint16_t bits : {1, 4, 8, 24}) {
        // Accepted: 32 x 4 pixels with rows padded to 4 bytes fill the file exactly.
        const uint64_t rowLen = (32ull * bits + 31) / 32 * 4;
        const size_t head = 54 + (bits == 24 ? 0 : 4u << bits);
        CImageFile codec;
        CMemoryImageStream good(Bmp(32, 4, bits, head + rowLen * 4));
        CScanImage* img = nullptr;
        ASSERT_EQ(codec.ReadBmp(&good, &img), 0) << bits;
        EXPECT_EQ(img->GetWidth(), 32);
        delete img;
        img = nullptr;
        // One byte short, the largest fields, a top-down image of the largest height, and a
        // 32-bit wrap (2^16 x (2^16 + 1) pixels): all refused by the size check.
        const struct { int32_t w, h; size_t size; } cases[] = {
            {32, 4, head + rowLen * 4 - 1}, {0x7FFFFFFF, 0x7FFFFFFF, 12 * 1024}, {0x7FFFFFFF, 1, 12 * 1024},
            {1, -0x7FFFFFFF, 12 * 1024},     {0x10000, 0x10001, 12 * 1024},
        };
        for (const auto& c : cases) {
            z58size::ClearRefusal();
            CMemoryImageStream file(Bmp(c.w, c.h, bits, c.size));
            EXPECT_EQ(codec.ReadBmp(&file, &img), 1) << bits << " " << c.w << "x" << c.h;
            EXPECT_EQ(img, nullptr);
            EXPECT_EQ(Refusal(), "CImageFile::ReadBmp") << bits << " " << c.w << "x" << c.h;
        }
    }
}
