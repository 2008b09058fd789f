// Fuzz target: the TIFF reader on arbitrary bytes. A file it accepts must mirror (which touches every
// sample of the block its header claims), write and read back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ImageFile.h"
#include "ImageProcessor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemoryImageStream file(std::vector<BYTE>(data, data + size));
    CImageFile codec;
    CScanImage img;
    if (codec.ReadTiff(&file, &img) != 0) return 0;
    CImageProcessor().Flip(&img, 1);
    CMemoryImageStream out;
    if (codec.WriteTiff(&img, &out) != 0) std::abort();
    CScanImage back;
    if (codec.ReadTiff(&out, &back) != 0) std::abort();
    if (back.GetBlockSize() != img.GetBlockSize() ||
        std::memcmp(back.GetBits(), img.GetBits(), static_cast<size_t>(img.GetBlockSize())) != 0)
        std::abort();
    return 0;
}
