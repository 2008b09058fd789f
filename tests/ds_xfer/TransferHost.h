// A test host for the transfers: negotiates a frame, enables without the window and pulls the
// image by each mechanism into top-down rows.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DsHost.h"
#include "FakePattern.h"
#include "MessageBoxWatcher.h"

namespace xfertest {

using namespace dstest;

// Scales to 16.16 fixed point; the added half makes the truncating cast round to nearest for
// values from zero up. 0.1 becomes 6553.6, then 6554, so Whole is 0 and Frac 6554. The value has
// to stay below 32768 to fit the 32 bits.
inline TW_FIX32 Fix(float v) {
    const int32_t s = int32_t(v * 65536.0f + 0.5f);
    TW_FIX32 f;
    f.Whole = TW_INT16(s >> 16);
    f.Frac = TW_UINT16(s & 0xFFFF);
    return f;
}

// What Ready negotiates. bits counts the whole pixel, 24 for 8-bit RGB, and dpi applies to both
// axes.
struct Frame {
    TW_UINT16 pixel;
    int bits;
    float dpi;
    float area[4];  // left, top, right, bottom
};

// The pixel (x, y) of an image as the host received it, in the source's sample order (colour:
// red, green, blue; grey one byte; black-and-white 0 or 1).
struct HostImage {
    // Zero bits marks an image that was not filled, such as the one FromDib returns for a short
    // bitmap.
    int width = 0, height = 0, bits = 0;
    std::vector<BYTE> rows;  // top-down, packed
    uint32_t Sample(int x, int y, int c) const {
        // Rows carry no padding. A 1-bit width has to be a multiple of 8, since the division drops
        // a partial byte.
        const size_t rb = bits == 1 ? size_t(width) / 8 : size_t(width) * (bits / 8);
        const BYTE* r = rows.data() + size_t(y) * rb;
        // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. The sample index c
        // plays no part here.
        if (bits == 1) return (r[x / 8] >> (7 - x % 8)) & 1;
        return r[size_t(x) * (bits / 8) + c];
    }
};

// What the fake adapter delivers at (x, y) of a scan at the scanner's own resolution.
inline uint32_t Pattern(int bits, int x, int y, int c) {
    if (bits == 1) return fakelld::Bit(x, y) ? 1 : 0;
    return fakelld::Sample8(uint32_t(x), uint32_t(y), c, bits == 24 ? 3 : 1);
}

// Counts every wrong sample but prints just the first four, so a shifted image does not flood the
// log. An empty image compares nothing and passes; its size is for the caller to check.
inline void ExpectPattern(const HostImage& im) {
    const int channels = im.bits == 24 ? 3 : 1;
    int wrong = 0;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            for (int c = 0; c < channels; ++c)
                if (im.Sample(x, y, c) != Pattern(im.bits, x, y, c) && ++wrong < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " sample " << c << ": " << im.Sample(x, y, c)
                                  << " instead of " << Pattern(im.bits, x, y, c);
    EXPECT_EQ(wrong, 0);
}

// A BMP in memory (file or global-memory DIB without its file header) back to top-down rows.
inline HostImage FromDib(const BYTE* info, size_t size) {
    HostImage im;
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(info);
    im.width = h->biWidth;
    im.height = h->biHeight;
    im.bits = h->biBitCount;
    // Colour table entries, four bytes each, that lie between the header and the pixels; 24-bit
    // images have none.
    const size_t table = im.bits == 1 ? 2 : im.bits == 8 ? 256 : 0;
    // DIB rows are padded to four bytes: 10 pixels of 24 bits take 30 bytes and a stride of 32.
    const size_t stride = ((size_t(im.width) * im.bits + 31) / 32) * 4;
    const size_t rb = im.bits == 1 ? size_t(im.width) / 8 : size_t(im.width) * (im.bits / 8);
    const BYTE* px = info + h->biSize + table * 4;
    // Checked before a pixel is read. Extra bytes at the end are accepted, as GlobalSize may
    // report more than was asked for.
    if (px + stride * im.height > info + size) {
        ADD_FAILURE() << "bitmap shorter than its header says";
        return HostImage();
    }
    im.rows.resize(rb * im.height);
    for (int y = 0; y < im.height; ++y) {
        // A DIB with positive height stores its bottom row first, so row 0 of 48 is read from
        // stored row 47.
        const BYTE* src = px + stride * (im.height - 1 - y);
        BYTE* dst = im.rows.data() + rb * y;
        if (im.bits == 24)
            for (int x = 0; x < im.width; ++x) {
                // DIB pixels are blue, green, red; Sample expects red first.
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        else
            std::memcpy(dst, src, rb);
    }
    return im;
}

// Each test gets a freshly opened source. The test itself calls Ready, then Info and a transfer,
// then EndXfer; TearDown unwinds whatever state it stopped in.
class TransferHost : public ::testing::Test {
protected:
    void SetUp() override {
        ds = std::make_unique<DirectDs>(folder);
        ASSERT_TRUE(ds->Loaded());
        ASSERT_EQ(ds->Open(), TWRC_SUCCESS);
    }
    void TearDown() override {
        if (ds) {
            TW_PENDINGXFERS p{};
            // Reset, disable and close step down through the TWAIN states in that order. Their
            // answers are ignored because a test may already have left some of those states.
            ds->Call(DAT_PENDINGXFERS, MSG_RESET, &p);
            ds->Disable();
            ds->Close();
        }
        ds.reset();
    }
    bool SetOne(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 item) {
        // GHND memory is movable and zeroed, so it has to be locked before the container is
        // written.
        TW_CAPABILITY c = {cap, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
        auto* one = static_cast<pTW_ONEVALUE>(GlobalLock(c.hContainer));
        one->ItemType = type;
        one->Item = item;
        GlobalUnlock(c.hContainer);
        const TW_UINT16 rc = ds->Call(DAT_CAPABILITY, MSG_SET, &c);
        GlobalFree(c.hContainer);
        // TWRC_CHECKSTATUS means the source took the setting but adjusted the value, which still
        // counts as set.
        return rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS;
    }
    // Negotiates the frame and enables without the window (state 6).
    void Ready(const Frame& f, TW_UINT16 mech) {
        TW_FIX32 dpi = Fix(f.dpi);
        TW_UINT32 item;
        // Item carries the fixed-point value as raw bits, not as a number: a cast from the float
        // would lose the fraction and the field order.
        std::memcpy(&item, &dpi, 4);
        // The pixel type goes before the bit depth, because TWAIN ties the permitted depths to the
        // current pixel type. A failed ASSERT here leaves Ready but not the calling test.
        ASSERT_TRUE(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, f.pixel));
        ASSERT_TRUE(SetOne(ICAP_BITDEPTH, TWTY_UINT16, TW_UINT32(f.bits)));
        ASSERT_TRUE(SetOne(ICAP_XRESOLUTION, TWTY_FIX32, item));
        ASSERT_TRUE(SetOne(ICAP_YRESOLUTION, TWTY_FIX32, item));
        ASSERT_TRUE(SetOne(ICAP_XFERMECH, TWTY_UINT16, mech));
        TW_IMAGELAYOUT layout = {};
        layout.Frame.Left = Fix(f.area[0]);
        layout.Frame.Top = Fix(f.area[1]);
        layout.Frame.Right = Fix(f.area[2]);
        layout.Frame.Bottom = Fix(f.area[3]);
        ASSERT_EQ(ds->Call(DAT_IMAGELAYOUT, MSG_SET, &layout, DG_IMAGE), TWRC_SUCCESS);
        ASSERT_EQ(ds->Enable(0, host.Handle()), TWRC_SUCCESS);
    }
    // Uses EXPECT, so after a refused call the test goes on with whatever the zeroed structure
    // holds.
    TW_IMAGEINFO Info() {
        TW_IMAGEINFO info{};
        EXPECT_EQ(ds->Call(DAT_IMAGEINFO, MSG_GET, &info, DG_IMAGE), TWRC_SUCCESS);
        return info;
    }
    TW_UINT16 EndXfer() {
        TW_PENDINGXFERS p{};
        return ds->Call(DAT_PENDINGXFERS, MSG_ENDXFER, &p);
    }
    // Counts from the start of the log, so the number adds up over several transfers in one test.
    int CloseRequests() const { return CountLines(folder.DsmLog(), {"notify CLOSEDSREQ"}); }

    // Strips into the host's buffer of the given length; handle or pointer memory.
    TW_UINT16 Memory(HostImage& im, const TW_IMAGEINFO& info, TW_UINT32 length, bool handle, int* strips) {
        im.width = info.ImageWidth;
        im.height = info.ImageLength;
        im.bits = info.BitsPerPixel;
        const size_t rb = im.bits == 1 ? size_t(im.width) / 8 : size_t(im.width) * (im.bits / 8);
        im.rows.assign(rb * im.height, 0);
        // The 64 bytes beyond the announced length are a guard: the source is told of length
        // alone, and a changed 0xA5 there shows an overrun.
        std::vector<BYTE> buffer(length + 64, 0xA5);
        HGLOBAL h = handle ? GlobalAlloc(GMEM_MOVEABLE, length + 64) : nullptr;
        uint32_t nextRow = 0;
        TW_UINT16 rc;
        *strips = 0;
        do {
            TW_IMAGEMEMXFER mx{};
            mx.Memory.Flags = TWMF_APPOWNS | (handle ? TWMF_HANDLE : TWMF_POINTER);
            mx.Memory.Length = length;
            if (handle) {
                std::memset(GlobalLock(h), 0xA5, length + 64);
                GlobalUnlock(h);
            }
            mx.Memory.TheMem = handle ? TW_MEMREF(h) : buffer.data();
            rc = ds->Call(DAT_IMAGEMEMXFER, MSG_GET, &mx, DG_IMAGE);
            // Leaves before counting, so *strips holds the strips that were delivered and the
            // failure code is returned.
            if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
            ++*strips;
            const BYTE* data = handle ? static_cast<BYTE*>(GlobalLock(h)) : buffer.data();
            EXPECT_LE(mx.BytesWritten, length);
            for (size_t i = length; i < length + 64; ++i)
                if (data[i] != 0xA5) {
                    ADD_FAILURE() << "written past the buffer's length";
                    break;
                }
            EXPECT_EQ(mx.Memory.Flags, TW_UINT32(TWMF_APPOWNS | (handle ? TWMF_HANDLE : TWMF_POINTER)));
            EXPECT_EQ(mx.YOffset, nextRow) << "strips follow each other";
            // XOffset is in pixels; this turns it into a byte position within the packed row.
            const size_t off = im.bits == 1 ? mx.XOffset / 8 : size_t(mx.XOffset) * (im.bits / 8);
            EXPECT_EQ(mx.BytesWritten, mx.Rows * mx.BytesPerRow);
            // Rows beyond the announced height are dropped, which keeps the copy inside im.rows.
            for (uint32_t r = 0; r < mx.Rows && mx.YOffset + r < uint32_t(im.height); ++r)
                std::memcpy(im.rows.data() + (mx.YOffset + r) * rb + off, data + r * mx.BytesPerRow, mx.BytesPerRow);
            // A buffer shorter than a row may get the image in side-by-side pieces, so the
            // expected row moves on when a piece reaches the right edge. With 300-byte rows, a
            // 150-byte piece at offset 0 leaves nextRow alone and the one at offset 150 advances
            // it.
            if (off + mx.BytesPerRow >= rb) nextRow = mx.YOffset + mx.Rows;
            if (handle) GlobalUnlock(h);
        } while (rc == TWRC_SUCCESS);
        if (h) GlobalFree(h);
        return rc;
    }

    // The image by a mechanism (memory strips into a 65535-byte buffer); the transfer's answer.
    TW_UINT16 Pull(TW_UINT16 mech, const TW_IMAGEINFO& info, HostImage& im) {
        if (mech == TWSX_MEMORY) {
            int strips = 0;
            return Memory(im, info, 65535, false, &strips);
        }
        if (mech == TWSX_NATIVE) {
            HGLOBAL dib = nullptr;
            const TW_UINT16 rc = ds->Call(DAT_IMAGENATIVEXFER, MSG_GET, &dib, DG_IMAGE);
            // On another answer im stays as the caller passed it.
            if (rc == TWRC_XFERDONE && dib) {
                im = FromDib(static_cast<const BYTE*>(GlobalLock(dib)), GlobalSize(dib));
                GlobalUnlock(dib);
                // The host owns the bitmap after the transfer; FromDib has copied the pixels by
                // now.
                GlobalFree(dib);
            }
            return rc;
        }
        const std::string path = folder.Path() + "pull.bmp";
        TW_SETUPFILEXFER setup{};
        // Copying one byte less than the array leaves the zeroed last byte as terminator.
        std::strncpy(setup.FileName, path.c_str(), sizeof setup.FileName - 1);
        if (ds->Call(DAT_SETUPFILEXFER, MSG_SET, &setup) != TWRC_SUCCESS) return TWRC_FAILURE;
        const TW_UINT16 rc = ds->Call(DAT_IMAGEFILEXFER, MSG_GET, nullptr, DG_IMAGE);
        if (rc == TWRC_XFERDONE) {
            FILE* in = std::fopen(path.c_str(), "rb");
            std::vector<BYTE> file;
            if (in) {
                std::fseek(in, 0, SEEK_END);
                file.resize(size_t(std::ftell(in)));
                std::fseek(in, 0, SEEK_SET);
                file.resize(std::fread(file.data(), 1, file.size(), in));
                std::fclose(in);
            }
            // 54 bytes are the 14-byte file header and the 40-byte info header; FromDib starts at
            // the latter.
            if (file.size() > 54) im = FromDib(file.data() + 14, file.size() - 14);
        }
        return rc;
    }

    z58test::MessageBoxWatcher boxes;
    DsFolder folder;
    HostWindow host;
    // Built from folder and released in TearDown, while folder and host still exist.
    std::unique_ptr<DirectDs> ds;
};

}  // namespace xfertest
