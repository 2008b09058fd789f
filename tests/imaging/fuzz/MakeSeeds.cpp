// Writes the fuzzers' seed corpus: small files of every depth, made by the writer.
#include <cstdio>
#include <string>

#include "ImageFile.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string bmpDir = argv[1], tiffDir = argv[2];
    struct Form { WORD ch, bits; } forms[] = {{1, 1}, {1, 4}, {1, 8}, {1, 16}, {3, 8}, {3, 16}};
    int n = 0;
    for (const auto& f : forms)
        for (LONG w : {1, 3, 9}) {
            CScanImage img;
            if (!img.Create(f.ch, f.bits, w, 2, 300, 300)) return 1;
            for (uint64_t i = 0; i < img.GetBlockSize(); ++i) img.GetBits()[i] = static_cast<BYTE>(i * 37 + w);
            for (int k = 0; k < 2; ++k) {
                CMemoryImageStream s;
                CImageFile codec;
                if ((k ? codec.WriteTiff(&img, &s) : codec.WriteBmp(&img, &s)) != 0) continue;
                const std::string path = (k ? tiffDir : bmpDir) + "/seed" + std::to_string(n++) + (k ? ".tif" : ".bmp");
                FILE* out = std::fopen(path.c_str(), "wb");
                if (!out) return 1;
                std::fwrite(s.Data().data(), 1, s.Data().size(), out);
                std::fclose(out);
            }
        }
    return 0;
}
