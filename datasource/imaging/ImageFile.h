// BMP and TIFF reader and writer for CScanImage on a file that the caller opens and closes.
// Readers validate every header field against the file size and the supported forms before they
// allocate or copy anything.
#pragma once
#include <cstdint>
#include <string>

#include "ImageStream.h"
#include "ScanImage.h"

class CImageFile {
public:
    CImageFile() = default;
    virtual ~CImageFile() = default;

    // 0 success (a new image, owned by the caller, in *image), 1 failure (*image untouched).
    int ReadBmp(IImageStream* file, CScanImage** image);
    // 0 success, 1 failure (unsupported or empty image, file too large for the format, write error).
    // 16- and 48-bit images are written as 8- and 24-bit files of their high bytes.
    int WriteBmp(const CScanImage* image, IImageStream* file);
    // 0 success, 1 failure with the error text set. The image is re-created with the file's geometry.
    int ReadTiff(IImageStream* file, CScanImage* image);
    // 0 success, 1 failure (depths other than 1, 8, 16, 24, 48, empty image, write error).
    int WriteTiff(const CScanImage* image, IImageStream* file);
    // The 256-byte header of a one-strip little-endian TIFF.
    int WriteTiffHeader(const CScanImage* image, IImageStream* file);

    // The same readers on bytes in memory.
    int ReadBmpMemory(const BYTE* data, uint64_t size, CScanImage** image);
    int ReadTiffMemory(const BYTE* data, uint64_t size, CScanImage* image);

    const std::string& GetErrorText() const { return m_errorText; }
    int IsLittleEndian() const { return m_littleEndian; }

    static constexpr const char* kErrMapping = "File Mapping Error!";
    static constexpr const char* kErrCompressed = "The file is compressed!";
    static constexpr const char* kErrPaletteColour = "Not support 8bits color format!";
    static constexpr const char* kErrFormat = "This TIFF Format don't support!";

private:
    std::string m_errorText;
    int32_t m_littleEndian = 0;
    BYTE m_paletteTiffAsGrey = 0;
};
