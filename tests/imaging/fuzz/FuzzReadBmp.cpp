// Fuzz target: the BMP reader on arbitrary bytes. A file it accepts must mirror (which touches every
// sample of the block its header claims), write and read back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ImageFile.h"
#include "ImageProcessor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemoryImageStream file(std::vector<BYTE>(data, data + size));
    CImageFile codec;
    CScanImage* raw = nullptr;
    if (codec.ReadBmp(&file, &raw) != 0) return 0;
    std::unique_ptr<CScanImage> img(raw);
    CImageProcessor().Flip(img.get(), 1);
    CMemoryImageStream out;
    if (codec.WriteBmp(img.get(), &out) != 0) std::abort();
    CScanImage* again = nullptr;
    if (codec.ReadBmp(&out, &again) != 0) std::abort();
    std::unique_ptr<CScanImage> back(again);
    if (back->GetBlockSize() != img->GetBlockSize() ||
        std::memcmp(back->GetBits(), img->GetBits(), static_cast<size_t>(img->GetBlockSize())) != 0)
        std::abort();
    return 0;
}
