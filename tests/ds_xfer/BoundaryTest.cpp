// Bounds and correspondences of the transfers, each met from both sides: the memory strip's
// 65535-byte cap against host buffers on either side of it and of one row, and the rows a native
// transfer delivers when the scanner reports more or fewer lines than the image information
// announced (or than it would have announced).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "FakePattern.h"
#include "TransferHost.h"

using namespace xfertest;

namespace {

using Boundaries = TransferHost;

// 8-bit grey at 400 dpi over 2.5625 x 0.5 inch: rows of exactly 1024 bytes, 200 rows, so that 64
// whole rows would make a strip of 65536 bytes.
const Frame kPowerOfTwoRows = {TWPT_GRAY, 8, 400, {0.0f, 0.0f, 2.5625f, 0.5f}};

// The grey pattern the fake adapter delivers at (x, y).
BYTE Grey(int x, int y) { return fakelld::Sample8(uint32_t(x), uint32_t(y), 0, 1); }

}  // namespace

TEST_F(Boundaries, MemoryStripsStayWithinTheCapAndTheHostsBuffer) {
    const struct {
        TW_UINT32 length;
        uint32_t rowsPerStrip;  // 0: rows come in pieces
    } cases[] = {
        {65535, 63}, {65536, 63}, {131072, 63},  // the cap, not the larger buffer, bounds the strip
        {1025, 1},   {1024, 1},   {1023, 0},     // one row, and one byte less than a row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "buffer " << c.length);
        Ready(kPowerOfTwoRows, TWSX_MEMORY);
        TW_SETUPMEMXFER setup{};
        ASSERT_EQ(ds->Call(DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
        EXPECT_EQ(setup.MaxBufSize, 65535u);
        EXPECT_EQ(setup.Preferred, 65535u);
        const TW_IMAGEINFO info = Info();
        ASSERT_EQ(info.ImageWidth, 1024);
        ASSERT_EQ(info.ImageLength, 200);
        std::vector<BYTE> image(1024u * 200u, 0x11), buffer(c.length + 64);
        TW_UINT16 rc;
        uint32_t largest = 0, strips = 0;
        do {
            std::fill(buffer.begin(), buffer.end(), BYTE(0xA5));
            TW_IMAGEMEMXFER mx{};
            mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
            mx.Memory.Length = c.length;
            mx.Memory.TheMem = buffer.data();
            rc = ds->Call(DAT_IMAGEMEMXFER, MSG_GET, &mx, DG_IMAGE);
            if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
            ++strips;
            largest = std::max<uint32_t>(largest, mx.BytesWritten);
            EXPECT_EQ(mx.BytesWritten, mx.Rows * mx.BytesPerRow);
            EXPECT_TRUE(std::all_of(buffer.begin() + std::min<size_t>(c.length, 65535), buffer.end(),
                                    [](BYTE b) { return b == 0xA5; }))
                << "strip " << strips << " passes the cap or the buffer";
            if (c.rowsPerStrip) {
                EXPECT_EQ(mx.BytesPerRow, 1024u);
                if (mx.YOffset + c.rowsPerStrip <= 200) EXPECT_EQ(mx.Rows, c.rowsPerStrip) << "strip at " << mx.YOffset;
            } else {
                EXPECT_EQ(mx.Rows, 1u);
                EXPECT_LT(mx.Columns, 1024u) << "a row larger than the buffer comes in pieces";
            }
            for (uint32_t r = 0; r < mx.Rows && mx.YOffset + r < 200; ++r)
                std::memcpy(&image[(mx.YOffset + r) * 1024u + mx.XOffset], &buffer[r * mx.BytesPerRow], mx.BytesPerRow);
        } while (rc == TWRC_SUCCESS);
        ASSERT_EQ(rc, TWRC_XFERDONE);
        EXPECT_LE(largest, std::min<uint32_t>(c.length, 65535));
        if (c.rowsPerStrip) EXPECT_EQ(strips, (200 + c.rowsPerStrip - 1) / c.rowsPerStrip);
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 1024; ++x) wrong += image[y * 1024u + x] != Grey(x, y);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(EndXfer(), TWRC_SUCCESS);
        ASSERT_EQ(ds->Disable(), TWRC_SUCCESS);
    }
}

namespace {

// 8-bit grey at 100 dpi over 2 x 1 inch: 200 x 100 as the image information announces it.
const Frame kGrey100 = {TWPT_GRAY, 8, 100, {0.0f, 0.0f, 2.0f, 1.0f}};

}  // namespace

// One native transfer of kGrey100 with the scanner reporting `scannerLines` (0: as the frame's
// geometry gives): the bitmap has `rows` rows, the scanned ones carry the pattern and rows the
// scanner never delivered stay black.
class NativeRows : public TransferHost {
protected:
    void Expect(int scannerLines, bool askInfo, int rows) {
        SCOPED_TRACE(testing::Message() << "scanner lines " << scannerLines << (askInfo ? ", announced" : ""));
        folder.Script("Lines", scannerLines);
        Ready(kGrey100, TWSX_NATIVE);
        if (askInfo) {
            const TW_IMAGEINFO info = Info();
            EXPECT_EQ(info.ImageLength, 100);
            EXPECT_EQ(info.ImageWidth, 200);
        }
        HGLOBAL dib = nullptr;
        ASSERT_EQ(ds->Call(DAT_IMAGENATIVEXFER, MSG_GET, &dib, DG_IMAGE), TWRC_XFERDONE);
        ASSERT_NE(dib, nullptr);
        HostImage im = FromDib(static_cast<const BYTE*>(GlobalLock(dib)), GlobalSize(dib));
        GlobalUnlock(dib);
        GlobalFree(dib);
        EXPECT_EQ(im.width, 200);
        ASSERT_EQ(im.height, rows);
        const int scanned = scannerLines ? std::min(scannerLines, rows) : rows;
        int wrong = 0;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) wrong += im.Sample(x, y, 0) != (y < scanned ? Grey(x, y) : 0);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(EndXfer(), TWRC_SUCCESS);
        ASSERT_EQ(ds->Disable(), TWRC_SUCCESS);
    }
};

// The host gets the length it was told, whether the scanner reports more or fewer lines.
TEST_F(NativeRows, FollowTheAnnouncedLength) {
    Expect(0, true, 100);
    Expect(108, true, 100);
    Expect(92, true, 100);
}

// Without an image information (a freshly loaded source) the bitmap has the scanner's lines.
TEST_F(NativeRows, FollowTheScannerWhenNothingWasAnnounced) {
    Expect(108, false, 108);
    Expect(92, false, 92);
}
