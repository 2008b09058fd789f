// The codec on real files: C runtime files, and Win32 file handles with a mapping for reading.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ImageFile.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace {
// Per process: runs of the suite beside each other share the temporary folder.
std::string TempFile(const char* name) {
#ifdef _WIN32
    const int pid = _getpid();
#else
    const int pid = getpid();
#endif
    return std::string(::testing::TempDir()) + std::to_string(pid) + "_" + name;
}

// Leaves a file of the given length in place, so that a writer which does not cut off the old tail
// shows up in FileSize afterwards. With 0 bytes the file exists but is empty. The ASSERT returns
// from this helper only, not from the calling test.
void FillOld(const std::string& path, size_t bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::vector<char> junk(bytes, 'x');
    if (bytes) std::fwrite(junk.data(), 1, junk.size(), f);
    std::fclose(f);
}

// Gives -1 when the file cannot be opened, which no expected length can equal.
long FileSize(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fclose(f);
    return n;
}

// Rows of 7 x 3 bytes are 21 long, not a multiple of four, so the BMP needs row padding. Values
// wrap at 256: byte 52 holds 260 - 256 = 4.
std::unique_ptr<CScanImage> Image() {
    auto img = std::make_unique<CScanImage>();
    EXPECT_TRUE(img->Create(3, 8, 7, 3, 300, 300));
    for (int i = 0; i < 63; ++i) img->GetBits()[i] = static_cast<BYTE>(i * 5);
    return img;
}
}  // namespace

TEST(FileStream, StdioFilesAreRewrittenToTheirNewLength) {
    auto img = Image();
    for (int tiff = 0; tiff < 2; ++tiff) {
        const std::string path = TempFile(tiff ? "z58_stream.tif" : "z58_stream.bmp");
        FillOld(path, 10000);
        // Mode "r+b" keeps the 10000 old bytes; "wb" would empty the file on opening and leave
        // nothing for the stream to shorten.
        FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        CStdioImageStream out(f);
        CImageFile codec;
        ASSERT_EQ(tiff ? codec.WriteTiff(img.get(), &out) : codec.WriteBmp(img.get(), &out), 0);
        std::fclose(f);
        // The BMP has 54 bytes before its three rows, each padded from 21 to 24, so 126 in all;
        // the TIFF has 256 besides its 63 of pixels, 319. The file is closed before measuring
        // because the C runtime may still hold buffered output.
        EXPECT_EQ(FileSize(path), tiff ? 256 + 63 : 54 + 3 * 24);
        f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        CStdioImageStream in(f);
        CScanImage back;
        CScanImage* bmp = nullptr;
        ASSERT_EQ(tiff ? codec.ReadTiff(&in, &back) : codec.ReadBmp(&in, &bmp), 0);
        // ReadBmp hands back an image that the caller must delete, while ReadTiff fills one that
        // exists already; on the TIFF pass this owns null.
        std::unique_ptr<CScanImage> owned(bmp);
        const CScanImage& got = tiff ? back : *bmp;
        EXPECT_EQ(std::memcmp(got.GetBits(), img->GetBits(), 63), 0);
        std::fclose(f);
        std::remove(path.c_str());
    }
    // an empty file cannot be mapped
    const std::string empty = TempFile("z58_empty.tif");
    FillOld(empty, 0);
    FILE* f = std::fopen(empty.c_str(), "rb");
    CStdioImageStream in(f);
    CImageFile codec;
    CScanImage img2;
    EXPECT_EQ(codec.ReadTiff(&in, &img2), 1);
    EXPECT_EQ(codec.GetErrorText(), "File Mapping Error!");
    std::fclose(f);
    std::remove(empty.c_str());
}

#ifdef _WIN32
TEST(FileStream, Win32HandlesWriteAndMap) {
    auto img = Image();
    const std::string path = TempFile("z58_handle.bmp");
    FillOld(path, 5000);
    // OPEN_EXISTING keeps the 5000 old bytes, so the stream itself has to bring the file down to
    // 126.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    {
        CHandleImageStream s(h);
        ASSERT_EQ(CImageFile().WriteBmp(img.get(), &s), 0);
    }
    CloseHandle(h);
    EXPECT_EQ(FileSize(path), 54 + 3 * 24);
    h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    {
        // The inner block destroys the stream before its handle is closed. DeleteFileA would fail
        // while a view of the file is still mapped.
        CHandleImageStream s(h);
        CScanImage* back = nullptr;
        ASSERT_EQ(CImageFile().ReadBmp(&s, &back), 0);
        std::unique_ptr<CScanImage> owned(back);
        EXPECT_EQ(std::memcmp(back->GetBits(), img->GetBits(), 63), 0);
    }
    CloseHandle(h);
    DeleteFileA(path.c_str());
}
#endif
