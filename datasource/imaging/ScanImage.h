// The in-memory image: one or three channels of 1, 4, 8 or 16 bits, rows packed end to end with no
// padding (top row first), samples in movable global memory kept locked for the block's life.
#pragma once
#include <cstdint>

#include "CheckedSize.h"
#include "platform/win32/winshim.h"

#pragma pack(push, 1)
// Layout of a BITMAPINFOHEADER, usable without the window headers.
struct DisplayInfoHeader {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(DisplayInfoHeader) == 40, "BITMAPINFOHEADER layout");

class CScanImage {
public:
    // Largest sample block an image may hold: what a 32-bit process can allocate as one block.
    static constexpr uint64_t kMaxBlockBytes = z58size::kMaxBlockBytes;
    static constexpr size_t kDisplayInfoBytes = 40 + 256 * 4;

    CScanImage();
    virtual ~CScanImage();
    CScanImage(const CScanImage&) = delete;
    CScanImage& operator=(const CScanImage&) = delete;

#ifdef _WIN32
    // Draws the source rectangle (image pixels) stretched into the destination rectangle.
    virtual BOOL Draw(HDC dc, const RECT* dst, const RECT* src, DWORD rop);
#endif
    // Drops the old samples and palette and allocates new ones (zero-filled). 0 for an unsupported
    // depth, a negative or zero size, a block above kMaxBlockBytes or no memory; the image is then
    // left without samples. Throws "Create Pallette: Out of Memory!" when the palette cannot be had.
    virtual BOOL Create(WORD channels, WORD bitsPerChannel, LONG width, LONG height, LONG xResolution,
                        LONG yResolution);
    // As Create, but the samples are not zero-filled: for a caller that writes every sample before
    // the image is used (a working copy, a turned, cut or scaled image, a decoded file).
    // headroom: bytes the block keeps free before the samples (for a header the block may become,
    // see ReleaseBlock).
    BOOL CreateForOverwrite(WORD channels, WORD bitsPerChannel, LONG width, LONG height, LONG xResolution,
                            LONG yResolution, uint32_t headroom = 0);
    // Bytes free before the samples in their block (0 unless created with headroom).
    uint32_t GetHeadroom() const { return m_samples ? m_headroom : 0; }
    // Hands the whole sample block (headroom and samples, unlocked) to the caller, who frees it; the
    // image keeps its channels, bits, size, resolutions and palette, without samples. Null when the
    // image has none.
    HGLOBAL ReleaseBlock();
    virtual BYTE* GetBits() const { return m_samples; }
    virtual BYTE* GetPalette() const { return m_palette; }
    virtual WORD GetChannels() const { return m_channels; }
    virtual WORD GetBitsPerChannel() const { return m_bitsPerChannel; }
    virtual LONG GetWidth() const { return m_width; }
    virtual LONG GetHeight() const { return m_height; }
    virtual LONG GetXResolution() const { return m_xResolution; }
    virtual LONG GetYResolution() const { return m_yResolution; }
    // A new image (owned by the caller) with the same values, palette and samples, or null.
    virtual CScanImage* Clone() const;
    virtual BOOL Free();
    virtual BOOL AllocBits();

    // Takes a new width and height whose sample block is not larger than the current one and gives
    // the block's end back, keeping its first bytes (the caller has moved the samples there).
    // Channels, bits, resolutions and palette stay. 0 when the new size needs a larger block.
    BOOL ShrinkTo(LONG width, LONG height);

    // Exchanges everything this image holds with another image (no copy, cannot fail).
    void SwapContents(CScanImage& other) noexcept;

    int GetDepth() const { return m_channels * m_bitsPerChannel; }
    // Bytes of the sample block for a depth and size: 0 for an unsupported depth, a negative size,
    // or a block above kMaxBlockBytes (refused under `who`).
    static uint64_t BlockSize(int depth, int64_t width, int64_t height, const char* who = "CScanImage::BlockSize");
    uint64_t GetBlockSize() const { return m_samples ? BlockSize(GetDepth(), m_width, m_height) : 0; }
    // Palette bytes for a depth: 6, 48 or 768 for depths 1, 4 and 8, else 0.
    static size_t PaletteSize(int depth);

    // The display copy of a source rectangle (left, top, right, bottom in image pixels), as Draw
    // builds it: header and colour table, and bottom-up rows in display format. The rectangle is
    // limited to the image. 0 when nothing is left to show or the depth is unsupported; throws
    // "Construct Display Data: Out of Memory!" when the rows cannot be allocated.
    BOOL BuildDisplay(const RECT& src);
    const BYTE* GetDisplayInfo() const { return m_displayInfo; }
    const BYTE* GetDisplayRows() const { return m_displayRows; }
    uint32_t GetDisplayRowLength() const { return m_displayRowLength; }

private:
    void Init();
    BOOL CreateImage(WORD channels, WORD bitsPerChannel, LONG width, LONG height, LONG xResolution,
                     LONG yResolution, bool zeroFill, uint32_t headroom = 0);
    BOOL AllocBlock(bool zeroFill, uint32_t headroom = 0);
    BOOL CreatePalette();
    void FreeBits();
    void FreeDisplayRows();
    void BuildDisplayHeader(LONG w, LONG h, uint64_t sizeImage);
    void ConvertDisplayRows(LONG left, LONG top, LONG w, LONG h);

    HGLOBAL m_samplesHandle = nullptr;
    BYTE* m_samples = nullptr;
    uint32_t m_headroom = 0;
    BYTE* m_palette = nullptr;
    BYTE* m_displayInfo = nullptr;
    HGLOBAL m_displayHandle = nullptr;
    BYTE* m_displayRows = nullptr;
    uint32_t m_displayRowLength = 0;
    WORD m_channels = 0;
    WORD m_bitsPerChannel = 0;
    LONG m_width = 0;
    LONG m_height = 0;
    LONG m_xResolution = 0;
    LONG m_yResolution = 0;
};
