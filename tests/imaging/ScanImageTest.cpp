/*
 * Checks the image container from creation to display: the sizes it allocates, the layouts it
 * refuses, deep copies, handing the sample block to the caller, and the display copy. Samples are
 * packed without row padding, so a row of a 1-bit or 4-bit image may start inside a byte, while
 * display rows are bottom-up and padded to 4 bytes. The samples exist once Create or
 * CreateForOverwrite has succeeded; BuildDisplay then fills the header and rows that the display
 * tests read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ScanImage.h"

TEST(ScanImage, EmptyAfterConstruction) {
    CScanImage img;
    EXPECT_EQ(img.GetDepth(), 0);
    EXPECT_EQ(img.GetBits(), nullptr);
    EXPECT_EQ(img.GetPalette(), nullptr);
    EXPECT_EQ(img.GetWidth(), 0);
    EXPECT_EQ(img.Clone(), nullptr);
}

// The bits of the whole image are summed before rounding up to bytes: 10 x 3 pixels at 1 bit are
// 30 bits, so 4 bytes, and 3 x 3 at 4 bits are 36 bits, so 5. A palette has 3 bytes for each
// possible value, such as 16 * 3 = 48 at 4 bits; 16-bit grey and colour have none.
TEST(ScanImage, BlockAndPaletteSizesByDepth) {
    struct Case { WORD ch, bits; LONG w, h; uint64_t block; size_t palette; } cases[] = {
        {1, 1, 10, 3, 4, 6},     {1, 4, 3, 3, 5, 48},  {1, 8, 5, 2, 10, 768},
        {1, 16, 5, 2, 20, 0},    {3, 8, 5, 2, 30, 0},  {3, 16, 5, 2, 60, 0},
    };
    for (const auto& c : cases) {
        CScanImage img;
        ASSERT_TRUE(img.Create(c.ch, c.bits, c.w, c.h, 300, 600));
        EXPECT_EQ(img.GetBlockSize(), c.block) << c.ch * c.bits;
        EXPECT_EQ(CScanImage::PaletteSize(img.GetDepth()), c.palette);
        EXPECT_EQ(img.GetPalette() != nullptr, c.palette != 0);
        for (uint64_t i = 0; i < c.block; ++i) ASSERT_EQ(img.GetBits()[i], 0);
        for (size_t i = 0; i < c.palette; ++i) ASSERT_EQ(img.GetPalette()[i], 0);  // defined, zero
        EXPECT_EQ(img.GetXResolution(), 300);
        EXPECT_EQ(img.GetYResolution(), 600);
    }
}

TEST(ScanImage, RefusesUnsupportedAndOversizedImages) {
    struct Case { WORD ch, bits; LONG w, h; } cases[] = {
        {3, 4, 10, 10}, {2, 16, 10, 10}, {3, 1, 10, 10}, {1, 12, 4, 4}, {1, 8, -5, 4}, {1, 8, 4, -1},
        {1, 8, 0, 4},
        // 48-bit full glass at 4800 dpi: 13.75 GB, wraps to 864 MB in 32 bits
        {3, 16, 40800, 56160},
        {3, 16, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        CScanImage img;
        EXPECT_FALSE(img.Create(c.ch, c.bits, c.w, c.h, 0, 0)) << c.ch << "x" << c.bits << " " << c.w << "x" << c.h;
        EXPECT_EQ(img.GetBits(), nullptr);
        EXPECT_EQ(img.Clone(), nullptr);
    }
    EXPECT_EQ(CScanImage::BlockSize(48, 40800, 56160), 0u);  // 13.75 GB: above the cap
}

TEST(ScanImage, CloneCopiesPaletteAndWholeBlock) {
    CScanImage img;
    ASSERT_TRUE(img.Create(1, 1, 10, 3, 100, 200));
    img.GetBits()[3] = 0xC0;  // bits 24, 25: row 2, pixels 4 and 5; the last pixel is bit 29
    // 0x04 is bit 5 counted from the top of byte 3, so bit 24 + 5 = 29. It lies in the byte gained
    // by rounding 30 bits up, which a copy rounding down to 3 bytes would lose.
    img.GetBits()[3] |= 0x04;
    img.GetPalette()[3] = 255;
    std::unique_ptr<CScanImage> c(img.Clone());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetChannels(), 1);
    EXPECT_EQ(c->GetBitsPerChannel(), 1);
    EXPECT_EQ(c->GetWidth(), 10);
    EXPECT_EQ(c->GetHeight(), 3);
    EXPECT_EQ(c->GetXResolution(), 100);
    EXPECT_EQ(c->GetYResolution(), 200);
    EXPECT_EQ(std::memcmp(c->GetBits(), img.GetBits(), 4), 0);
    EXPECT_EQ(c->GetPalette()[3], 255);
    EXPECT_NE(c->GetBits(), img.GetBits());
    // re-creating drops the old block
    ASSERT_TRUE(img.Create(3, 16, 2, 2, 1, 1));
    EXPECT_EQ(img.GetPalette(), nullptr);
    EXPECT_EQ(img.GetBlockSize(), 24u);
}

// Room before the samples: kept through a shrink, and handed over with the block, after which the
// image keeps its form without samples.
TEST(ScanImage, HeadroomBeforeTheSamplesGoesWithTheReleasedBlock) {
    CScanImage img;
    ASSERT_TRUE(img.CreateForOverwrite(3, 8, 4, 3, 300, 300, 40));
    EXPECT_EQ(img.GetHeadroom(), 40u);
    EXPECT_EQ(img.GetBlockSize(), 36u);
    for (int i = 0; i < 36; ++i) img.GetBits()[i] = BYTE(i + 1);
    // The width stays 4, so the rows do not move: the 2 * 4 * 3 = 24 bytes kept are the first 24
    // of the old 36.
    ASSERT_TRUE(img.ShrinkTo(4, 2));
    EXPECT_EQ(img.GetHeadroom(), 40u);
    for (int i = 0; i < 24; ++i) ASSERT_EQ(img.GetBits()[i], i + 1);
    HGLOBAL h = img.ReleaseBlock();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(img.GetBits(), nullptr);
    EXPECT_EQ(img.GetHeadroom(), 0u);
    EXPECT_EQ(img.GetDepth(), 24);
    EXPECT_EQ(img.GetWidth(), 4);
    EXPECT_EQ(img.GetHeight(), 2);
    // 40 bytes of headroom plus 24 of samples. GlobalSize may report more than was asked for, so
    // this is a lower bound.
    EXPECT_GE(GlobalSize(h), SIZE_T(64));
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    // The handle addresses the start of the headroom, not the samples, so the first sample is at
    // byte 40.
    for (int i = 0; i < 24; ++i) ASSERT_EQ(p[40 + i], i + 1);
    GlobalUnlock(h);
    // After ReleaseBlock the handle belongs to the caller, who has to free it.
    GlobalFree(h);
    EXPECT_EQ(img.ReleaseBlock(), nullptr) << "nothing left to hand over";
    ASSERT_TRUE(img.Create(3, 8, 2, 2, 1, 1));
    EXPECT_EQ(img.GetHeadroom(), 0u) << "a new block has none unless asked";
}

namespace {
// Views the start of the display info as its header. The reference is valid only once BuildDisplay
// has succeeded, as it has at each use here.
const DisplayInfoHeader& Header(const CScanImage& img) {
    return *reinterpret_cast<const DisplayInfoHeader*>(img.GetDisplayInfo());
}
}  // namespace

TEST(ScanImage, DisplayCopyByDepth) {
    // 24-bit 5 wide: rows of 16 bytes, bottom-up, blue-green-red
    CScanImage c24;
    ASSERT_TRUE(c24.Create(3, 8, 5, 2, 300, 300));
    for (int i = 0; i < 30; ++i) c24.GetBits()[i] = static_cast<BYTE>(i + 1);
    ASSERT_TRUE(c24.BuildDisplay(RECT{0, 0, 5, 2}));
    EXPECT_EQ(c24.GetDisplayRowLength(), 16u);
    EXPECT_EQ(Header(c24).biBitCount, 24);
    // 5 pixels take 15 bytes, padded to 16, and two rows make 32.
    EXPECT_EQ(Header(c24).biSizeImage, 32u);
    EXPECT_EQ(Header(c24).biHeight, 2);
    const BYTE* r = c24.GetDisplayRows();
    EXPECT_EQ(r[0], 18);  // first display row = image row 1, pixel 0 = (16,17,18) -> 18,17,16
    EXPECT_EQ(r[2], 16);
    // Second display row, image row 0: its first pixel (1,2,3) is stored as 3,2,1. Byte 15,
    // checked next, is the padding of the first row.
    EXPECT_EQ(r[16], 3);
    EXPECT_EQ(r[15], 0);

    // 16-bit grey: high bytes through a grey ramp; height 1 is not flipped
    CScanImage g16;
    ASSERT_TRUE(g16.Create(1, 16, 3, 2, 0, 0));
    WORD* w = reinterpret_cast<WORD*>(g16.GetBits());
    // The samples are 0x1122, 0x2222 and so on to 0x6622. The rectangle takes columns 1 and 2 of
    // row 1, which are samples 4 and 5, so 0x55 and 0x66 remain once the low bytes are dropped.
    for (int i = 0; i < 6; ++i) w[i] = static_cast<WORD>(0x1100 * (i + 1) + 0x22);
    ASSERT_TRUE(g16.BuildDisplay(RECT{1, 1, 3, 2}));
    EXPECT_EQ(Header(g16).biBitCount, 8);
    EXPECT_EQ(g16.GetDisplayRows()[0], 0x55);
    EXPECT_EQ(g16.GetDisplayRows()[1], 0x66);
    // The colour table follows the 40-byte header with 4 bytes per entry, so this is the blue byte
    // of ramp entry 200.
    EXPECT_EQ(g16.GetDisplayInfo()[40 + 4 * 200], 200);

    // 48-bit: high bytes, swapped to blue-green-red
    CScanImage c48;
    ASSERT_TRUE(c48.Create(3, 16, 1, 1, 0, 0));
    w = reinterpret_cast<WORD*>(c48.GetBits());
    w[0] = 0x1011; w[1] = 0x2022; w[2] = 0x3033;
    ASSERT_TRUE(c48.BuildDisplay(RECT{0, 0, 1, 1}));
    EXPECT_EQ(c48.GetDisplayRows()[0], 0x30);
    EXPECT_EQ(c48.GetDisplayRows()[2], 0x10);

    // 1-bit, rows not byte-aligned: row 1 of a 10-wide image starts at bit 10
    CScanImage bw;
    ASSERT_TRUE(bw.Create(1, 1, 10, 2, 0, 0));
    bw.GetBits()[1] = 0x20;  // bit 10 = pixel (0, 1)
    // Palette entry 1 as red, green, blue. The display table holds the same colour in reverse
    // order with a fourth byte of 0.
    bw.GetPalette()[3] = 1; bw.GetPalette()[4] = 2; bw.GetPalette()[5] = 3;
    ASSERT_TRUE(bw.BuildDisplay(RECT{0, 0, 10, 2}));
    EXPECT_EQ(bw.GetDisplayRows()[0], 0x80);  // bottom-up: image row 1 first
    // Ten 1-bit pixels pad to a 4-byte row, so byte 4 starts the second display row, which is the
    // blank image row 0.
    EXPECT_EQ(bw.GetDisplayRows()[4], 0x00);
    const BYTE* table = bw.GetDisplayInfo() + 40;
    EXPECT_EQ(table[4], 3);  // blue, green, red, 0
    EXPECT_EQ(table[6], 1);

    // 4-bit with an odd start
    CScanImage n4;
    ASSERT_TRUE(n4.Create(1, 4, 3, 1, 0, 0));
    // The pixels are 1, 2, 3. Starting at pixel 1 means each output byte joins halves of two
    // source bytes, here 2 and 3 into 0x23.
    n4.GetBits()[0] = 0x12; n4.GetBits()[1] = 0x30;
    ASSERT_TRUE(n4.BuildDisplay(RECT{1, 0, 3, 1}));
    EXPECT_EQ(n4.GetDisplayRows()[0], 0x23);
}

TEST(ScanImage, DisplayRectangleIsLimitedToTheImage) {
    CScanImage img;
    ASSERT_TRUE(img.Create(1, 8, 4, 4, 0, 0));
    ASSERT_TRUE(img.BuildDisplay(RECT{2, 2, 100, 100}));
    EXPECT_EQ(Header(img).biWidth, 2);
    EXPECT_EQ(Header(img).biHeight, 2);
    EXPECT_FALSE(img.BuildDisplay(RECT{5, 0, 9, 4}));
    // Right and bottom lie before left and top, so the rectangle is empty although its corners are
    // inside the image.
    EXPECT_FALSE(img.BuildDisplay(RECT{3, 3, 1, 1}));
    CScanImage empty;
    EXPECT_FALSE(empty.BuildDisplay(RECT{0, 0, 1, 1}));
}
