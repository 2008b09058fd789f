/*
 * Finishes single lines in memory: samples go through lookup tables, pixels through the colour
 * adjustment, and lines through a three-row ring for sharpening. The table and colour functions
 * change the line in place and keep no state. The ring does keep state: Reset comes first, then
 * one Push per line in order, then one Flush, because a line can be sharpened only once its lower
 * neighbour is stored.
 */
#include "LinePipeline.h"

#include <string.h>

#include "ImageProcessor.h"
#include "LookupTable.h"

namespace xfer {

namespace {

// A missing table, or one of another bit depth, leaves the samples unchanged.
bool Usable(const CLookupTable* t) { return t && (t->GetBits() == 8 || t->GetBits() == 16); }

void Map8(uint8_t* p, size_t n, size_t stride, const CLookupTable* t) {
    if (!Usable(t)) return;
    if (t->GetBits() == 8) {
        const BYTE* e = t->GetData();
        for (size_t i = 0; i < n; ++i, p += stride) *p = e[*p];
    } else {
        const WORD* e = t->GetData16();
        // Multiplying by 257 spreads 0..255 over the full 0..65535 index range, and the shift
        // brings the entry back to 8 bits: sample 128 looks up entry 32896.
        for (size_t i = 0; i < n; ++i, p += stride) *p = static_cast<uint8_t>(e[*p * 257u] >> 8);
    }
}

void Map16(uint8_t* p, size_t n, size_t strideSamples, const CLookupTable* t) {
    if (!Usable(t)) return;
    for (size_t i = 0; i < n; ++i, p += 2 * strideSamples) {
        uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
        if (t->GetBits() == 16) v = t->GetData16()[v];
        else v = static_cast<uint16_t>(t->GetData()[v >> 8] * 257u);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
}

// One table on channel c of a line (c < 0: every sample).
void MapChannel(uint8_t* line, size_t length, int bpp, int c, const CLookupTable* t) {
    const bool wide = bpp == 2 || bpp == 6;
    const int channels = (bpp == 3 || bpp == 6) ? 3 : 1;
    const size_t samples = wide ? length / 2 : length;
    if (c < 0) {
        if (wide) Map16(line, samples, 1, t);
        else Map8(line, samples, 1, t);
        return;
    }
    const size_t pixels = samples / channels;
    // The stride counts samples, while the start offset counts bytes, hence 2 * c: with bpp 6,
    // green starts at byte 2 and advances 6 bytes.
    if (wide) Map16(line + 2 * c, pixels, channels, t);
    else Map8(line + c, pixels, channels, t);
}

}  // namespace

void ApplyLineTables(uint8_t* line, size_t length, int bpp, const FinishSettings& s) {
    if (bpp != 1 && bpp != 2 && bpp != 3 && bpp != 6) return;
    const bool grey = bpp == 1 || bpp == 2;
    if (s.adjustTables) {
        if (grey) {
            MapChannel(line, length, bpp, -1, s.adjust.master);
        } else {
            MapChannel(line, length, bpp, 0, s.adjust.red);
            MapChannel(line, length, bpp, 1, s.adjust.green);
            MapChannel(line, length, bpp, 2, s.adjust.blue);
        }
    }
    if (s.curveTables) {
        MapChannel(line, length, bpp, -1, s.curve.master);
        if (!grey) {
            MapChannel(line, length, bpp, 0, s.curve.red);
            MapChannel(line, length, bpp, 1, s.curve.green);
            MapChannel(line, length, bpp, 2, s.curve.blue);
        }
    }
}

void AdjustLineColour(uint8_t* line, size_t pixels, int bpp, const FinishSettings& s) {
    // One-bit lines arrive from ReadData with bpp 0 and are left alone here.
    if (!s.colourAdjust || bpp <= 0) return;
    CImageProcessor ip;
    for (size_t x = 0; x < pixels; ++x)
        ip.AdjustHslColor(line + x * bpp, s.hue, s.saturation, s.brightness, bpp * 8);
}

bool SharpenRing::Reset(uint32_t width, int bpp, int type) {
    m_width = width;
    m_bpp = bpp;
    m_type = type;
    m_in = 0;
    m_flushed = false;
    uint64_t lineBytes = 0, storeBytes = 0;
    // Each row has one spare pixel at either end: a width of 100 at 3 bytes gives rows of 306
    // bytes and a store of 918.
    if (!z58size::CheckedBytes("SharpenRing::Reset", {uint64_t(width) + 2, uint64_t(bpp)}, &lineBytes) ||
        !z58size::CheckedBytes("SharpenRing::Reset", {lineBytes, 3}, &storeBytes))
        return false;
    try {
        m_store.assign(size_t(storeBytes), 0);
    } catch (...) {
        return false;
    }
    for (int i = 0; i < 3; ++i) m_ring[i] = m_store.data() + i * lineBytes;
    return true;
}

void SharpenRing::Store(int slot, const uint8_t* line) {
    uint8_t* r = m_ring[slot];
    const size_t n = size_t(m_width) * m_bpp;
    memcpy(r + m_bpp, line, n);
    // The edge pixels are repeated into the spare ones, so the outermost pixels have neighbours on
    // both sides.
    memcpy(r, r + m_bpp, m_bpp);
    memcpy(r + m_bpp + n, r + n, m_bpp);
}

void SharpenRing::Copy(int to, int from) { memcpy(m_ring[to], m_ring[from], (size_t(m_width) + 2) * m_bpp); }

void SharpenRing::Sharpen(int t, uint8_t* out) {
    CImageProcessor ip;
    ip.SharpenRow(out, m_ring, int(m_width), t, m_bpp, m_type);
}

bool SharpenRing::Push(const uint8_t* line, uint8_t* out) {
    const uint32_t i = m_in++;
    Store(int(i % 3), line);
    if (i == 0) {
        Copy(2, 0);  // the first line is its own upper neighbour
        return false;
    }
    Sharpen(int((i + 1) % 3), out);  // lines i-2 (or the copy), i-1, i
    return true;
}

bool SharpenRing::Flush(uint8_t* out) {
    if (m_in == 0 || m_flushed) return false;
    m_flushed = true;
    const uint32_t last = m_in - 1;
    // The slot overwritten here held the line three back, no longer needed. After a single line,
    // all three slots hold that line.
    Copy(int(m_in % 3), int(last % 3));  // the last line is its own lower neighbour
    Sharpen(int((last + 2) % 3), out);
    return true;
}

}  // namespace xfer
