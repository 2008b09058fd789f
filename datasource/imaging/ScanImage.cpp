/*
 * Holds an image as one locked global memory block of tightly packed samples plus an optional
 * palette, and converts rectangles of it into bottom-up, four-byte aligned bitmap rows for
 * display. Creation stores the format and size first, because palette and block sizes are computed
 * from those fields. The samples pointer is the block's start plus the headroom, so handle,
 * pointer and headroom must change together. The display copy has its own handle and header;
 * replacing the samples does not refresh it, so BuildDisplay must be called again.
 */
#include "ScanImage.h"

#include <algorithm>
#include <utility>
#include <cstring>
#include <new>
#include <vector>

#include "PixelRows.h"

CScanImage::CScanImage() { Init(); }

CScanImage::~CScanImage() { Free(); }

void CScanImage::Init() {
    m_channels = m_bitsPerChannel = 0;
    m_width = m_height = m_xResolution = m_yResolution = 0;
    m_samples = m_palette = m_displayRows = nullptr;
    m_samplesHandle = m_displayHandle = nullptr;
    m_displayInfo = new BYTE[kDisplayInfoBytes]();
}

// Rows are not padded, so the pixels of the whole image are counted before rounding up to bytes:
// 10 x 3 pixels at depth 1 are 30 bits and take 4 bytes, not 2 per row. A zero width or height
// also gives 0, which callers treat as failure.
uint64_t CScanImage::BlockSize(int depth, int64_t width, int64_t height, const char* who) {
    if (width < 0 || height < 0) return 0;
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    uint64_t n = 0;
    switch (depth) {
    case 1: return z58size::CheckedProduct(who, kMaxBlockBytes * 8, {w, h}, &n) ? (n + 7) / 8 : 0;
    case 4: return z58size::CheckedProduct(who, kMaxBlockBytes * 2, {w, h}, &n) ? (n + 1) / 2 : 0;
    case 8: case 16: case 24: case 48:
        return z58size::CheckedBytes(who, {w, h, static_cast<uint64_t>(depth / 8)}, &n) ? n : 0;
    default: return 0;
    }
}

size_t CScanImage::PaletteSize(int depth) {
    switch (depth) {
    case 1: return 6;
    case 4: return 48;
    case 8: return 768;
    default: return 0;
    }
}

BOOL CScanImage::Create(WORD channels, WORD bitsPerChannel, LONG width, LONG height, LONG xResolution,
                        LONG yResolution) {
    return CreateImage(channels, bitsPerChannel, width, height, xResolution, yResolution, true);
}

BOOL CScanImage::CreateForOverwrite(WORD channels, WORD bitsPerChannel, LONG width, LONG height, LONG xResolution,
                                    LONG yResolution, uint32_t headroom) {
    return CreateImage(channels, bitsPerChannel, width, height, xResolution, yResolution, false, headroom);
}

// The old palette and samples go first, so a failure does not bring them back. If the block cannot
// be had, the image still reports the new size and format, and its samples pointer is null.
BOOL CScanImage::CreateImage(WORD channels, WORD bitsPerChannel, LONG width, LONG height, LONG xResolution,
                             LONG yResolution, bool zeroFill, uint32_t headroom) {
    delete[] m_palette;
    m_palette = nullptr;
    FreeBits();
    m_width = width;
    m_height = height;
    m_xResolution = xResolution;
    m_yResolution = yResolution;
    m_bitsPerChannel = bitsPerChannel;
    m_channels = channels;
    CreatePalette();
    return AllocBlock(zeroFill, headroom);
}

BOOL CScanImage::CreatePalette() {
    const size_t n = PaletteSize(GetDepth());
    // Depths without a palette succeed here and leave the pointer null.
    if (!n) return TRUE;
    m_palette = new (std::nothrow) BYTE[n]();
    if (!m_palette) throw "Create Pallette: Out of Memory!";
    return TRUE;
}

BOOL CScanImage::AllocBits() { return AllocBlock(true); }

BOOL CScanImage::AllocBlock(bool zeroFill, uint32_t headroom) {
    FreeBits();
    const uint64_t size = BlockSize(GetDepth(), m_width, m_height, "CScanImage::AllocBits");
    // The headroom counts toward the limit as well, and the sum is formed in 64 bits, so it cannot
    // wrap.
    if (size == 0 || size + headroom > kMaxBlockBytes) return FALSE;
    // Movable memory is addressed through a handle, which ReleaseBlock can later hand over whole;
    // the lock below gives the pointer used meanwhile.
    HGLOBAL h = GlobalAlloc(zeroFill ? GMEM_MOVEABLE | GMEM_ZEROINIT : GMEM_MOVEABLE, static_cast<SIZE_T>(size + headroom));
    if (!h) return FALSE;
    BYTE* p = static_cast<BYTE*>(GlobalLock(h));
    if (!p) {
        GlobalFree(h);
        return FALSE;
    }
    m_samplesHandle = h;
    m_samples = p + headroom;
    m_headroom = headroom;
    return TRUE;
}

// The size check must run before the fields change, since GetBlockSize computes the current size
// from them. The depth stays, so the palette still fits.
BOOL CScanImage::ShrinkTo(LONG width, LONG height) {
    const uint64_t size = BlockSize(GetDepth(), width, height, "CScanImage::ShrinkTo");
    if (!m_samples || size == 0 || size > GetBlockSize()) return FALSE;
    m_width = width;
    m_height = height;
    // A smaller movable block keeps its contents; when it cannot be resized the larger one stays.
    GlobalUnlock(m_samplesHandle);
    if (HGLOBAL h = GlobalReAlloc(m_samplesHandle, static_cast<SIZE_T>(size + m_headroom), GMEM_MOVEABLE))
        m_samplesHandle = h;
    // Resizing may have moved the block, so pointers taken earlier from GetBits are no longer
    // valid and the address is fetched again.
    BYTE* p = static_cast<BYTE*>(GlobalLock(m_samplesHandle));
    m_samples = p ? p + m_headroom : nullptr;
    return TRUE;
}

void CScanImage::FreeBits() {
    if (HGLOBAL h = ReleaseBlock()) GlobalFree(h);
}

// Clearing the fields passes ownership on: a later FreeBits or the destructor finds no handle and
// does not free the block a second time.
HGLOBAL CScanImage::ReleaseBlock() {
    HGLOBAL h = m_samplesHandle;
    if (h) GlobalUnlock(h);
    m_samplesHandle = nullptr;
    m_samples = nullptr;
    m_headroom = 0;
    return h;
}

void CScanImage::FreeDisplayRows() {
    if (m_displayHandle) {
        GlobalUnlock(m_displayHandle);
        GlobalFree(m_displayHandle);
    }
    m_displayHandle = nullptr;
    m_displayRows = nullptr;
    m_displayRowLength = 0;
}

BOOL CScanImage::Free() {
    delete[] m_displayInfo;
    m_displayInfo = nullptr;
    delete[] m_palette;
    m_palette = nullptr;
    FreeBits();
    FreeDisplayRows();
    return TRUE;
}

// Every data member has to be listed here. One left out would stay with the wrong image, and for a
// handle or pointer that means a double free or a mismatched size.
void CScanImage::SwapContents(CScanImage& o) noexcept {
    std::swap(m_samplesHandle, o.m_samplesHandle);
    std::swap(m_samples, o.m_samples);
    std::swap(m_headroom, o.m_headroom);
    std::swap(m_palette, o.m_palette);
    std::swap(m_displayInfo, o.m_displayInfo);
    std::swap(m_displayHandle, o.m_displayHandle);
    std::swap(m_displayRows, o.m_displayRows);
    std::swap(m_displayRowLength, o.m_displayRowLength);
    std::swap(m_channels, o.m_channels);
    std::swap(m_bitsPerChannel, o.m_bitsPerChannel);
    std::swap(m_width, o.m_width);
    std::swap(m_height, o.m_height);
    std::swap(m_xResolution, o.m_xResolution);
    std::swap(m_yResolution, o.m_yResolution);
}

// The copy gets no headroom and no display rows. Its samples need no zero fill because the copy
// below overwrites the whole block.
CScanImage* CScanImage::Clone() const {
    const uint64_t size = BlockSize(GetDepth(), m_width, m_height);
    if (size == 0 || !m_samples) return nullptr;
    CScanImage* copy = new (std::nothrow) CScanImage;
    if (!copy) return nullptr;
    try {
        if (!copy->CreateForOverwrite(m_channels, m_bitsPerChannel, m_width, m_height, m_xResolution, m_yResolution)) {
            delete copy;
            return nullptr;
        }
    } catch (...) {
        delete copy;
        return nullptr;
    }
    if (const size_t n = PaletteSize(GetDepth()); n && m_palette) std::memcpy(copy->m_palette, m_palette, n);
    std::memcpy(copy->m_samples, m_samples, static_cast<size_t>(size));
    return copy;
}

// ---- display copy ----

namespace {
// Bits per pixel of the display copy: 16-bit samples are reduced to 8, so depths 16 and 48 become
// 8 and 24. 0 marks a depth that cannot be shown.
int DisplayBitCount(int depth) {
    switch (depth) {
    case 1: case 4: case 8: case 24: return depth;
    case 16: return 8;
    case 48: return 24;
    default: return 0;
    }
}
uint64_t DisplayRowBytes(int depth, int64_t w) {
    uint64_t b = 0;
    switch (depth) {
    case 1: b = (w + 7) / 8; break;
    case 4: b = (w + 1) / 2; break;
    case 8: case 16: b = w; break;
    case 24: case 48: b = 3 * static_cast<uint64_t>(w); break;
    }
    // Bitmap rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and
    // become 16.
    return (b + 3) & ~uint64_t(3);
}
}  // namespace

// The fields left at zero mean an uncompressed bitmap with a full colour table, and the positive
// height means bottom-up rows. The buffer is allocated again here if Free has dropped it.
void CScanImage::BuildDisplayHeader(LONG w, LONG h, uint64_t sizeImage) {
    if (!m_displayInfo) m_displayInfo = new BYTE[kDisplayInfoBytes]();
    DisplayInfoHeader hdr{};
    const int depth = GetDepth();
    hdr.biSize = 40;
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biPlanes = 1;
    hdr.biBitCount = static_cast<WORD>(DisplayBitCount(depth));
    hdr.biSizeImage = static_cast<DWORD>(sizeImage);
    hdr.biXPelsPerMeter = m_xResolution;
    hdr.biYPelsPerMeter = m_yResolution;
    std::memcpy(m_displayInfo, &hdr, sizeof hdr);
    BYTE* table = m_displayInfo + 40;
    if (const size_t n = PaletteSize(depth) / 3; n && m_palette) {
        for (size_t i = 0; i < n; ++i) {
            // The palette stores red, green, blue; bitmap colour tables want blue, green, red and
            // a zero byte.
            table[4 * i + 0] = m_palette[3 * i + 2];
            table[4 * i + 1] = m_palette[3 * i + 1];
            table[4 * i + 2] = m_palette[3 * i + 0];
            table[4 * i + 3] = 0;
        }
    } else if (depth == 16) {
        // Depth 16 has no palette, and its reduced samples are indices from 0 to 255, so a grey
        // ramp makes each index show as its own brightness.
        for (int i = 0; i < 256; ++i) {
            table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = static_cast<BYTE>(i);
            table[4 * i + 3] = 0;
        }
    }
}

BOOL CScanImage::BuildDisplay(const RECT& src) {
    FreeDisplayRows();
    const int depth = GetDepth();
    if (!m_samples || !DisplayBitCount(depth)) return FALSE;
    // Limit the rectangle to the image.
    const LONG left = std::clamp<LONG>(src.left, 0, m_width);
    const LONG top = std::clamp<LONG>(src.top, 0, m_height);
    // Limiting right from left upward keeps the width from going negative: for an image 100 wide,
    // a source from 120 to 150 becomes 100 to 100, so nothing is left to show.
    const LONG right = std::clamp<LONG>(src.right, left, m_width);
    const LONG bottom = std::clamp<LONG>(src.bottom, top, m_height);
    const LONG w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0) return FALSE;
    const uint64_t rowLen = DisplayRowBytes(depth, w);
    uint64_t total = 0;
    const bool sized = z58size::CheckedBytes("CScanImage::BuildDisplay", {rowLen, static_cast<uint64_t>(h)}, &total);
    BuildDisplayHeader(w, h, total);
    // The zero fill is needed: depths 1 and 4 are combined into the rows with OR, and it clears
    // the padding bytes.
    HGLOBAL handle = sized ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(total)) : nullptr;
    BYTE* rows = handle ? static_cast<BYTE*>(GlobalLock(handle)) : nullptr;
    if (!rows) {
        if (handle) GlobalFree(handle);
        throw "Construct Display Data: Out of Memory!";
    }
    m_displayHandle = handle;
    m_displayRows = rows;
    m_displayRowLength = static_cast<uint32_t>(rowLen);
    ConvertDisplayRows(left, top, w, h);
    return TRUE;
}

// Relies on BuildDisplay having limited the rectangle and allocated the rows; nothing is checked
// again here.
void CScanImage::ConvertDisplayRows(LONG left, LONG top, LONG w, LONG h) {
    const int depth = GetDepth();
    const size_t rowLen = m_displayRowLength;
    const uint64_t W = static_cast<uint64_t>(m_width);
    // Display row i of the copy goes to display row h - 1 - i (rows stored bottom-up).
    for (LONG i = 0; i < h; ++i) {
        BYTE* out = m_displayRows + static_cast<size_t>(h - 1 - i) * rowLen;
        // Index of the row's first pixel counted through the whole image, in 64 bits. With width
        // 10, top 1 and left 3 it is 13, which at depth 1 is byte 1, mask 0x04.
        const uint64_t first = W * static_cast<uint64_t>(top + i) + static_cast<uint64_t>(left);
        switch (depth) {
        case 1:
            for (LONG x = 0; x < w; ++x) {
                const uint64_t n = first + x;
                if (m_samples[n >> 3] & (0x80 >> (n & 7))) out[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
            }
            break;
        case 4:
            for (LONG x = 0; x < w; ++x) {
                const uint64_t n = first + x;
                // Even pixels sit in the high half of a byte. Source and output parity can differ
                // when the row starts at an odd pixel, so the value is isolated first and then
                // placed.
                const BYTE v = (n & 1) ? (m_samples[n >> 1] & 0x0F) : (m_samples[n >> 1] >> 4);
                out[x >> 1] |= static_cast<BYTE>((x & 1) ? v : (v << 4));
            }
            break;
        case 8:
            std::memcpy(out, m_samples + first, static_cast<size_t>(w));
            break;
        case 16: {
            const BYTE* s = m_samples + 2 * first;
            // Samples are stored low byte first, so the second byte is the high one: 0xAB12 shows
            // as 0xAB.
            for (LONG x = 0; x < w; ++x) out[x] = s[2 * x + 1];
            break;
        }
        case 24: z58img::SwapRedBlue(out, m_samples + 3 * first, w > 0 ? static_cast<uint64_t>(w) : 0); break;
        case 48: {
            const BYTE* s = m_samples + 6 * first;
            for (LONG x = 0; x < w; ++x) {
                // Takes the high byte of each 16-bit sample and reverses the channel order, so the
                // third channel comes first, as bitmap rows expect.
                out[3 * x] = s[6 * x + 5];
                out[3 * x + 1] = s[6 * x + 3];
                out[3 * x + 2] = s[6 * x + 1];
            }
            break;
        }
        }
    }
}
