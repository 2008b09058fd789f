/*
 * Applies a frame's image settings to its samples and lays the result out as a Windows bitmap in
 * memory. For a bitmap, FinishForBitmap comes first, then MirrorInPlace, then either
 * MakeDibInPlace, if DibFitsInPlace agrees, or FillDib into a block of DibSize bytes. For a file,
 * FinishForFile alone changes the samples, row by row, without mirroring or turning. The steps
 * work on the same CScanImage, so each sees what the one before left; mirroring must precede the
 * conversion, which may turn the samples into bitmap order.
 */
#include "ImageFinishing.h"

#include <string.h>

#include <vector>

#include "ImageProcessor.h"
#include "LookupTable.h"
#include "PixelRows.h"
#include "ScanImage.h"
#include "TransferGeometry.h"

namespace xfer {

namespace {

// 8-bit sample through a table of either depth.
inline uint8_t Map8(const CLookupTable* t, uint8_t v) {
    // A 16-bit table is indexed over its full range: v * 257 takes 0..255 to 0..65535 (128 becomes
    // 32896), and the shift keeps the high byte of the entry.
    if (t->GetBits() == 8) return t->GetData()[v];
    if (t->GetBits() == 16) return static_cast<uint8_t>(t->GetData16()[v * 257u] >> 8);
    return v;
}

// A missing table or one of another depth leaves the samples as they are; this check also lets
// Map8 use the pointer without testing it.
bool Usable(const CLookupTable* t) { return t && (t->GetBits() == 8 || t->GetBits() == 16); }

// The stride picks the channel: starting at byte 1 with stride 3 touches only the greens of a
// colour row.
void MapSamples(uint8_t* p, uint64_t n, size_t stride, const CLookupTable* t) {
    if (!Usable(t)) return;
    for (uint64_t i = 0; i < n; ++i, p += stride) *p = Map8(t, *p);
}

// Tables of 8-bit samples through the image-wide operations (whole image) ...
void ApplyTablesWhole(CScanImage& image, const FinishSettings& s) {
    CImageProcessor ip;
    const int depth = image.GetDepth();
    uint64_t pixels = 0;
    z58size::CheckedBytes("xfer::ApplyTablesWhole", {uint64_t(image.GetWidth()), uint64_t(image.GetHeight())}, &pixels);
    BYTE* bits = image.GetBits();
    if (!bits) return;
    if (depth == 8) {
        if (s.adjustTables) MapSamples(bits, pixels, 1, s.adjust.master);
        if (s.curveTables) MapSamples(bits, pixels, 1, s.curve.master);
    } else if (depth == 24) {
        // The adjust master table is not applied to colour here, unlike in ApplyRowSettings.
        if (s.adjustTables) {
            MapSamples(bits + 0, pixels, 3, s.adjust.red);
            MapSamples(bits + 1, pixels, 3, s.adjust.green);
            MapSamples(bits + 2, pixels, 3, s.adjust.blue);
        }
        // The curve tables work on the output of the adjust tables, and the master curve runs
        // before the channel curves. Lookups do not commute, so the order shows in the result.
        if (s.curveTables) {
            for (int c = 0; c < 3; ++c) MapSamples(bits + c, pixels, 3, s.curve.master);
            MapSamples(bits + 0, pixels, 3, s.curve.red);
            MapSamples(bits + 1, pixels, 3, s.curve.green);
            MapSamples(bits + 2, pixels, 3, s.curve.blue);
        }
    }
    (void)ip;
}

// ... and row by row for the file (the adjust master table first on colour rows).
void ApplyRowSettings(uint8_t* row, uint32_t width, int depth, const FinishSettings& s, CImageProcessor& ip) {
    if (depth == 8) {
        if (s.adjustTables) MapSamples(row, width, 1, s.adjust.master);
        if (s.curveTables) MapSamples(row, width, 1, s.curve.master);
        // Brightness is passed on unshifted here, while FinishForBitmap hands AdjustHslAny the
        // value less 128.
        if (s.colourAdjust)
            for (uint32_t x = 0; x < width; ++x) ip.AdjustHslColor(row + x, s.hue, s.saturation, s.brightness, 8);
    } else if (depth == 24) {
        // A null entry marks a set that is switched off; the adjust set runs before the curve set.
        const FrameTables* sets[2] = {s.adjustTables ? &s.adjust : nullptr, s.curveTables ? &s.curve : nullptr};
        for (const FrameTables* t : sets) {
            if (!t) continue;
            MapSamples(row, uint64_t(width) * 3, 1, t->master);
            MapSamples(row + 0, width, 3, t->red);
            MapSamples(row + 1, width, 3, t->green);
            MapSamples(row + 2, width, 3, t->blue);
        }
        if (s.colourAdjust)
            for (uint32_t x = 0; x < width; ++x) ip.AdjustHslColor(row + 3 * x, s.hue, s.saturation, s.brightness, 24);
    }
}

// The leftmost pixel is the highest bit: x = 10 is byte 1, mask 0x20.
inline bool GetBit(const uint8_t* row, uint32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// The units that a left-right mirror swaps: whole bytes for 1-bit images, pixels otherwise. A
// 1-bit width of 100 gives 12 units.
uint32_t UnitsPerRow(const CScanImage& image) {
    const int depth = image.GetDepth();
    return depth == 1 ? uint32_t(image.GetWidth()) / 8 : uint32_t(image.GetWidth());
}

}  // namespace

// Sharpening comes before the depth test and before the tables, so it works on the samples as
// scanned. Tables and colour changes are for 8 and 24 bits only. The descreen setting plays no
// part on this path.
void FinishForBitmap(CScanImage& image, const FinishSettings& s) {
    CImageProcessor ip;
    if (s.sharpness != 0) {
        float k[9], f;
        if (ip.GetSharpenKernel(s.sharpness, k, &f)) ip.ConvolveImage(&image, k, f);
    }
    const int depth = image.GetDepth();
    if (depth != 8 && depth != 24) return;
    ApplyTablesWhole(image, s);
    if (s.colourAdjust) ip.AdjustHslAny(&image, s.hue, s.saturation, s.brightness - 128);
}

// Bit 0 of mirror reverses each row, bit 1 reverses the order of the rows; 3 does both, which
// equals a half turn.
void MirrorInPlace(CScanImage& image, int mirror) {
    BYTE* bits = image.GetBits();
    const int depth = image.GetDepth();
    if (!bits || (depth != 1 && depth != 8 && depth != 24)) return;
    const uint32_t unit = depth == 24 ? 3 : 1;
    const uint32_t units = UnitsPerRow(image);
    const uint64_t rowBytes = RowBytes(uint32_t(image.GetWidth()), depth);
    const uint32_t H = uint32_t(image.GetHeight());
    if (mirror & 1) {
        for (uint32_t y = 0; y < H; ++y) {
            uint8_t* row = bits + y * rowBytes;
            for (uint32_t m = 0; m < units / 2; ++m) {
                uint8_t* a = row + m * unit;
                uint8_t* b = row + (units - 1 - m) * unit;
                for (uint32_t i = 0; i < unit; ++i) {
                    uint8_t t = a[i];
                    a[i] = b[i];
                    b[i] = t;
                }
                // Swapping bytes puts groups of eight pixels in place; the pixels inside each byte
                // must be reversed as well.
                if (depth == 1) {
                    ReverseBits(a);
                    ReverseBits(b);
                }
            }
            // With an odd count the middle byte has no partner but its pixels still need
            // reversing: of 5 bytes, that is byte 2.
            if (depth == 1 && (units & 1)) ReverseBits(row + units / 2);
        }
    }
    if (mirror & 2) {
        std::vector<uint8_t> tmp(rowBytes);
        for (uint32_t l = 0; l < H / 2; ++l) {
            uint8_t* a = bits + l * rowBytes;
            uint8_t* b = bits + (H - 1 - l) * rowBytes;
            memcpy(tmp.data(), a, rowBytes);
            memcpy(a, b, rowBytes);
            memcpy(b, tmp.data(), rowBytes);
        }
    }
}

// Rows of 8 and 24 bits are padded up to four bytes: 5 colour pixels are 15 bytes and take 16.
// Rows of 1 bit are cut down instead: 104 pixels are 13 bytes and give 12, hence 96 pixels. Other
// depths give 0.
uint64_t DibRowLength(int depth, uint32_t width) {
    if (depth == 8) return (uint64_t(width) + 3) / 4 * 4;
    if (depth == 24) return (uint64_t(width) * 3 + 3) / 4 * 4;
    if (depth == 1) return (width / 8) % 4 == 0 ? width / 8 : (width / 32) * 4;
    return 0;
}

// The 40-byte header plus four bytes per colour entry: 40 + 2 x 4 = 48 and 40 + 256 x 4 = 1064.
// Zero says that the depth has no bitmap form.
uint32_t DibHeaderBytes(int depth) { return depth == 1 ? 48 : depth == 8 ? 1064 : depth == 24 ? 40 : 0; }

// Quarter turns exchange the sides. The cut to whole bytes follows the exchange, since it concerns
// the final width: 100 becomes 96.
void OrientedSize(const CScanImage& image, int rotation, uint32_t* width, uint32_t* height) {
    uint32_t w = uint32_t(image.GetWidth()), h = uint32_t(image.GetHeight());
    if (rotation == 1 || rotation == 3) {
        uint32_t t = w;
        w = h;
        h = t;
    }
    if (image.GetDepth() == 1) w = w / 8 * 8;
    *width = w;
    *height = h;
}

// Writes row y of the turned image, counted from the top, with the channels in the image's own
// order. For 8 and 24 bits the coordinates are not range-checked, so outWidth must be the width
// OrientedSize gives.
void OrientedRow(const CScanImage& image, int rotation, uint32_t y, uint32_t outWidth, uint8_t* out) {
    const int depth = image.GetDepth();
    const BYTE* bits = image.GetBits();
    const uint32_t W = uint32_t(image.GetWidth()), H = uint32_t(image.GetHeight());
    const uint64_t rowBytes = RowBytes(W, depth);
    if (!bits) return;
    auto src = [&](uint32_t x, uint32_t& col, uint32_t& row) {
        switch (rotation) {
        // Code 1 is a clockwise quarter turn: the first output row is the source's first column
        // read from the bottom up. Code 3 turns the other way.
        case 1: col = y; row = outWidth - 1 - x; break;   // outWidth = H (depth 1: cut to R)
        case 2: col = W - 1 - x; row = H - 1 - y; break;
        case 3: col = W - 1 - y; row = x; break;
        default: col = x; row = y; break;
        }
    };
    if (depth == 1) {
        const uint32_t n = outWidth / 8;
        memset(out, 0, n);
        if (rotation == 0) {
            memcpy(out, bits + y * rowBytes, n <= rowBytes ? n : rowBytes);
            return;
        }
        for (uint32_t x = 0; x < outWidth; ++x) {
            uint32_t c, r;
            src(x, c, r);
            if (rotation == 2) c = uint32_t(rowBytes * 8) - 1 - x;  // whole bytes, as the row holds them
            // Positions outside the source stay 0, because out was cleared above.
            if (c < rowBytes * 8 && r < H && GetBit(bits + r * rowBytes, c)) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
        return;
    }
    const uint32_t B = uint32_t(depth / 8);
    if (rotation == 0) {
        memcpy(out, bits + y * rowBytes, size_t(outWidth) * B);
        return;
    }
    for (uint32_t x = 0; x < outWidth; ++x) {
        uint32_t c, r;
        src(x, c, r);
        memcpy(out + size_t(x) * B, bits + r * rowBytes + size_t(c) * B, B);
    }
}

// Zero stands for a depth without a bitmap form or a size above the cap. The header is taken off
// the cap first, so that header and rows together stay within it.
uint64_t DibSize(const CScanImage& image, int rotation) {
    const int depth = image.GetDepth();
    if (depth != 1 && depth != 8 && depth != 24) return 0;
    uint32_t w, h;
    OrientedSize(image, rotation, &w, &h);
    const uint64_t header = DibHeaderBytes(depth);
    uint64_t rows = 0;
    if (!z58size::CheckedProduct("xfer::DibSize", kMaxDibBytes - header, {DibRowLength(depth, w), h}, &rows)) return 0;
    return header + rows;
}

namespace {

// Bitmap pixels (blue, green, red) from w red, green, blue pixels in reverse order.
void BgrRowReversed(BYTE* __restrict dst, const uint8_t* __restrict src, uint32_t w) {
    // Starts one past the last pixel and steps back before each read. The two rows must not
    // overlap; ReverseRowSwapRedBlue serves the in-place case.
    src += 3 * uint64_t(w);
    for (uint32_t x = 0; x < w; ++x, dst += 3) {
        src -= 3;
        const uint8_t r = src[0], g = src[1], b = src[2];
        dst[0] = b;
        dst[1] = g;
        dst[2] = r;
    }
}

// Pixels of a row in reverse order, each with red and blue exchanged, in place.
void ReverseRowSwapRedBlue(uint8_t* row, uint32_t w) {
    for (uint32_t x = 0; x < w / 2; ++x) {
        uint8_t* p = row + 3 * uint64_t(x);
        uint8_t* q = row + 3 * uint64_t(w - 1 - x);
        // The left pixel is saved first, because the next three lines overwrite it.
        const uint8_t r = p[0], g = p[1], b = p[2];
        p[0] = q[2];
        p[1] = q[1];
        p[2] = q[0];
        q[0] = b;
        q[1] = g;
        q[2] = r;
    }
    // The middle pixel of an odd width keeps its place but still needs red and blue exchanged, so
    // it is passed as both rows.
    if (w & 1) z58img::ExchangeRowsSwapRedBlue(row + 3 * uint64_t(w / 2), row + 3 * uint64_t(w / 2), 1);
}

// The bitmap's header and colour table at the block's start.
void WriteDibHeader(const CScanImage& image, int rotation, BYTE* block) {
    const int depth = image.GetDepth();
    uint32_t w, h;
    OrientedSize(image, rotation, &w, &h);
    const uint64_t rowLen = DibRowLength(depth, w);
    DisplayInfoHeader hdr{};
    hdr.biSize = 40;
    // Taken from the row length for 1 bit, so that the stated width agrees with rows cut to four
    // bytes.
    hdr.biWidth = depth == 1 ? LONG(rowLen * 8) : LONG(w);
    // A positive height means that the bottom row is stored first, which is why FillDib and
    // MakeDibInPlace reverse the row order.
    hdr.biHeight = LONG(h);
    hdr.biPlanes = 1;
    hdr.biBitCount = WORD(depth);
    // Dots per inch to pixels per metre: 300 x 1000 / 25.4 is 11811 after the cut to an integer.
    const float xm = float(image.GetXResolution()) * 1000.0f / 25.4f;
    const float ym = float(image.GetYResolution()) * 1000.0f / 25.4f;
    hdr.biXPelsPerMeter = LONG(xm);
    hdr.biYPelsPerMeter = LONG(ym);
    memcpy(block, &hdr, sizeof hdr);
    const int entries = depth == 1 ? 2 : depth == 8 ? 256 : 0;
    const BYTE* pal = image.GetPalette();
    for (int i = 0; i < entries; ++i) {
        BYTE* q = block + 40 + 4 * i;
        if (pal) {
            // The palette holds red, green, blue triples; a bitmap's colour entry is blue, green,
            // red and a zero.
            q[0] = pal[3 * i + 2];
            q[1] = pal[3 * i + 1];
            q[2] = pal[3 * i + 0];
        }
        q[3] = 0;
    }
}

}  // namespace

// The block must hold DibSize bytes for the same image and rotation. Padding bytes at the row ends
// are not written and keep what the block held, so BuildDib allocates it zeroed.
void FillDib(const CScanImage& image, int rotation, BYTE* block) {
    const int depth = image.GetDepth();
    uint32_t w, h;
    OrientedSize(image, rotation, &w, &h);
    const uint64_t rowLen = DibRowLength(depth, w);
    WriteDibHeader(image, rotation, block);
    BYTE* rows = block + DibHeaderBytes(depth);
    const uint32_t outPixels = depth == 1 ? uint32_t(rowLen * 8) : w;
    // Colour rows upright or turned half way are converted straight from the image's rows.
    const bool direct = depth == 24 && (rotation == 0 || rotation == 2) && image.GetBits();
    std::vector<uint8_t> line(direct ? 0 : size_t(RowBytes(outPixels, depth)) + 4);
    const uint64_t imageRowBytes = RowBytes(uint32_t(image.GetWidth()), depth);
    for (uint32_t y = 0; y < h; ++y) {
        BYTE* dst = rows + uint64_t(h - 1 - y) * rowLen;
        if (direct) {
            // For a half turn, output row y is source row h - 1 - y read backwards, so no
            // intermediate line is needed.
            const uint8_t* src = image.GetBits() + (rotation == 0 ? y : h - 1 - y) * imageRowBytes;
            if (rotation == 0) z58img::SwapRedBlue(dst, src, w);
            else BgrRowReversed(dst, src, w);
            continue;
        }
        OrientedRow(image, rotation, y, outPixels, line.data());
        if (depth == 24) {
            z58img::SwapRedBlue(dst, line.data(), w);
        } else {
            memcpy(dst, line.data(), depth == 1 ? size_t(rowLen) : w);
        }
    }
}

// In place works only if nothing has to move apart: the space before the samples must be exactly
// the header's 40 bytes, and the bitmap's rows must be as long as the image's. A width of 100
// needs 300 bytes without padding, but 101 needs 304. Quarter turns change the row length and are
// left to FillDib.
bool DibFitsInPlace(const CScanImage& image, int rotation) {
    const uint32_t w = uint32_t(image.GetWidth());
    return image.GetDepth() == 24 && image.GetBits() && (rotation == 0 || rotation == 2) &&
           image.GetHeadroom() == DibHeaderBytes(24) && DibRowLength(24, w) == RowBytes(w, 24);
}

// Call only after DibFitsInPlace has agreed, since the header goes into the bytes just before the
// first sample. Afterwards the samples are in bitmap order and no longer fit the other image
// operations.
void MakeDibInPlace(CScanImage& image, int rotation) {
    BYTE* bits = image.GetBits();
    const uint32_t w = uint32_t(image.GetWidth()), h = uint32_t(image.GetHeight());
    const uint64_t rowBytes = RowBytes(w, 24);
    WriteDibHeader(image, rotation, bits - DibHeaderBytes(24));
    if (rotation == 2) {
        // Bitmap row k (from the bottom) is the turned image's row h - 1 - k: image row k reversed.
        for (uint32_t y = 0; y < h; ++y) ReverseRowSwapRedBlue(bits + y * rowBytes, w);
        return;
    }
    // Rounding up includes the middle row of an odd height, which is exchanged with itself to swap
    // its red and blue: for h = 5 the rows are 0, 1 and 2.
    for (uint32_t y = 0; y < (h + 1) / 2; ++y)
        z58img::ExchangeRowsSwapRedBlue(bits + y * rowBytes, bits + uint64_t(h - 1 - y) * rowBytes, w);
}

// Returns 0 only when the row buffer cannot be had. An image with nothing to finish, such as a
// 1-bit one, counts as success. Sharpness is not applied on this path.
int FinishForFile(CScanImage& image, const FinishSettings& s) {
    const int depth = image.GetDepth();
    BYTE* bits = image.GetBits();
    if ((depth != 8 && depth != 24) || !bits) return 1;
    CImageProcessor ip;
    const uint32_t W = uint32_t(image.GetWidth()), H = uint32_t(image.GetHeight());
    const uint32_t B = uint32_t(depth / 8);
    const uint64_t rowBytes = RowBytes(W, depth);
    if (s.descreen == 0) {
        for (uint32_t y = 0; y < H; ++y) ApplyRowSettings(bits + y * rowBytes, W, depth, s, ip);
        return 1;
    }
    // Ring of three rows, each with one border pixel on either side, sized for this image.
    std::vector<uint8_t> store;
    uint64_t ringBytes = 0;
    // One extra pixel at each end of a row: with rows of 300 bytes in 24 bits, a slot takes 306
    // and the ring 918.
    if (!z58size::CheckedBytes("xfer::FinishForFile", {rowBytes + 2 * B, 3}, &ringBytes)) return 0;
    try {
        store.resize(size_t(ringBytes));
    } catch (...) {
        return 0;
    }
    BYTE* ring[3] = {store.data(), store.data() + rowBytes + 2 * B, store.data() + 2 * (rowBytes + 2 * B)};
    // Settings are applied to the copy in the ring, so smoothing sees adjusted samples in all
    // three rows while the image still holds the scanned ones.
    auto put = [&](int slot, uint32_t y) {
        BYTE* r = ring[slot];
        memcpy(r + B, bits + y * rowBytes, rowBytes);
        ApplyRowSettings(r + B, W, depth, s, ip);
        // The edge pixels are repeated outwards, giving the first and last pixel a neighbour on
        // both sides.
        memcpy(r, r + B, B);
        memcpy(r + B + rowBytes, r + rowBytes, B);
    };
    if (H == 0) return 1;
    // Slot 0 holds the row above, slot 1 the row itself, slot 2 the row below.
    put(0, 0);
    // The first row has none above it, so its own copy stands in; the last row is doubled the same
    // way in the loop.
    memcpy(ring[1], ring[0], rowBytes + 2 * B);
    int above = 0;
    for (uint32_t y = 0; y < H; ++y) {
        // The roles move round the ring instead of the data: for y = 0 the slots are 0, 1, 2 and
        // for y = 1 they are 1, 2, 0, so only the slot no longer needed is refilled.
        const int self = (above + 1) % 3, below = (above + 2) % 3;
        if (y + 1 < H) put(below, y + 1);
        else memcpy(ring[below], ring[self], rowBytes + 2 * B);
        // Row y may be overwritten now: its samples are in the ring, and the row below was copied
        // before this call.
        ip.SmoothRow(bits + y * rowBytes, ring, int(W), above, int(B), s.descreen);
        above = self;
    }
    return 1;
}

}  // namespace xfer
