// Writes the fuzzers' seed corpus: files of every depth made by the writer, small ones and ones
// large enough (up to 24 KB) that mutated size fields still find their data in the file; and the
// crafted headers each reader must refuse (MakeSeeds BMPDIR TIFFDIR CRAFTEDDIR).
#include <cstdio>
#include <string>
#include <vector>

#include "ImageFile.h"

namespace {
bool Save(const std::string& path, const std::vector<BYTE>& d) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::fwrite(d.data(), 1, d.size(), out);
    std::fclose(out);
    return true;
}
void Put32(std::vector<BYTE>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = static_cast<BYTE>(v >> (8 * i));
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::string bmpDir = argv[1], tiffDir = argv[2], craftedDir = argv[3];
    struct Form { WORD ch, bits; } forms[] = {{1, 1}, {1, 4}, {1, 8}, {1, 16}, {3, 8}, {3, 16}};
    struct Size { LONG w, h; } sizes[] = {{1, 2}, {3, 2}, {9, 2}, {64, 64}};
    int n = 0;
    for (const auto& f : forms)
        for (const auto& sz : sizes) {
            CScanImage img;
            if (!img.Create(f.ch, f.bits, sz.w, sz.h, 300, 300)) return 1;
            for (uint64_t i = 0; i < img.GetBlockSize(); ++i) img.GetBits()[i] = static_cast<BYTE>(i * 37 + sz.w);
            for (int k = 0; k < 2; ++k) {
                CMemoryImageStream s;
                CImageFile codec;
                if ((k ? codec.WriteTiff(&img, &s) : codec.WriteBmp(&img, &s)) != 0) continue;
                const std::string path = (k ? tiffDir : bmpDir) + "/seed" + std::to_string(n++) + (k ? ".tif" : ".bmp");
                if (!Save(path, s.Data())) return 1;
                if (k == 0 || sz.w != 64 || f.ch != 3 || f.bits != 16) continue;
                // Crafted from the 48-bit 64 x 64 TIFF (24,832 bytes): 2147380029 x 1431724848 pixels,
                // whose 6-byte block wraps 2^64 to 11,936 bytes, well inside the file.
                std::vector<BYTE> d = s.Data();
                Put32(d, 10 + 12 * 1 + 8, 2147380029u);   // ImageWidth (the whole value field)
                Put32(d, 10 + 12 * 2 + 8, 1431724848u);   // ImageLength
                Put32(d, 10 + 12 * 8 + 8, 1431724848u);   // RowsPerStrip
                Put32(d, 10 + 12 * 9 + 8, 11936u);        // StripByteCounts
                if (!Save(craftedDir + "/wrapping48.tif", d)) return 1;
            }
        }
    // A 24-bit BMP of 2^16 x (2^16 + 1) pixels: 3 x 2^32 + 3 x 2^16 bytes, 196,608 in 32 bits.
    std::vector<BYTE> b(54 + 196608, 0x44);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 6, 0);
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, 0x10000);
    Put32(b, 22, 0x10001);
    Put32(b, 26, 1 | (24 << 16));
    for (size_t at = 30; at < 54; ++at) b[at] = 0;
    return Save(craftedDir + "/wrapping24.bmp", b) ? 0 : 1;
}
