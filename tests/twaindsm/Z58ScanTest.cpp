// z58scan end to end through the stand-in Source Manager with the bench's minimal source.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "ChildProcess.h"

using bench::RunChild;
using bench::ScopedEnv;
using bench::TempFolder;

namespace {

// Resolves a path against the test process's current directory, so that its meaning no longer
// depends on the directory of the process that reads it later.
std::string Full(const char* rel) {
    char buf[MAX_PATH];
    GetFullPathNameA(rel, MAX_PATH, buf, nullptr);
    return buf;
}

// Load must succeed before At is used. At checks no bounds, so the tests first assert the size and
// depth that they are about to walk.
struct Bmp {
    int width = 0, height = 0, bits = 0;
    std::vector<uint8_t> data;
    uint32_t offBits = 0;
    // Fails on fewer than 54 bytes, the 14-byte file header plus the 40-byte info header, or
    // without the BM mark. The fields read below lie within those 54 bytes.
    bool Load(const std::string& path) {
        data.clear();
        std::string s = bench::ReadText(path);
        data.assign(s.begin(), s.end());
        if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return false;
        // BMP numbers are little-endian: the bytes 54, 0, 0, 0 at offset 10 give 54.
        auto u32 = [&](size_t at) { return uint32_t(data[at] | data[at + 1] << 8 | data[at + 2] << 16 | data[at + 3] << 24); };
        offBits = u32(10);
        width = int(u32(18));
        height = int(u32(22));
        // The low byte of the 16-bit depth field is enough for 1, 8 and 24.
        bits = data[28];
        return true;
    }
    // Sample c (0 = R for colour; the grey level or 0/1 otherwise) at column x, row y from the top.
    int At(int x, int y, int c) const {
        // Rows are padded to a multiple of 4 bytes. 40 pixels take 120 bytes at 24 bits, and at 1
        // bit (40 + 31) / 32 * 4 = 8 bytes, although 5 hold the pixels.
        const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
        // The file stores the bottom row first, so with a height of 20 the top row, y = 0, is
        // stored row 19.
        const uint8_t* row = data.data() + offBits + size_t(height - 1 - y) * stride;
        // Colour is stored blue, green, red, hence c = 0 reads the third byte.
        if (bits == 24) return row[3 * x + (2 - c)];
        // This is the stored index; the palette is not consulted.
        if (bits == 8) return row[x];
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 5.
        return (row[x / 8] >> (7 - x % 8)) & 1;
    }
};

// GoogleTest builds a new fixture for each test, so the folder and both variables are set up again
// every time. A ScopedEnv declared in a test body is destroyed before these members, so the
// overrides nest.
class Z58ScanTest : public ::testing::Test {
protected:
    std::string Scan(const std::string& args) { return "z58scan.exe " + args; }
    TempFolder tmp{"scan"};
    ScopedEnv path{"Z58_DSM_PATH", Full("fakes\\testsource").c_str()};
    ScopedEnv mode{"Z58_TESTSRC", nullptr};
};

TEST_F(Z58ScanTest, HelpAndList) {
    auto help = RunChild(Scan("--help"), tmp);
    EXPECT_EQ(0u, help.exitCode);
    for (const char* opt : {"--pixel", "--bits", "--dpi", "--area", "--xfer", "--out", "--ui", "--frames", "--list"})
        EXPECT_NE(std::string::npos, help.out.find(opt)) << opt;

    auto list = RunChild(Scan("--list"), tmp);
    EXPECT_EQ(0u, list.exitCode) << list.err;
    EXPECT_NE(std::string::npos, list.out.find("Z58 Test Source (Z58 Bench, Bench)")) << list.out;

    // Points the host at a folder without sources. It stays in force to the end of the test, so
    // the successful listing has to come first.
    ScopedEnv none("Z58_DSM_PATH", tmp.Path().c_str());
    auto empty = RunChild(Scan("--list"), tmp);
    EXPECT_EQ(1u, empty.exitCode);
    EXPECT_NE(std::string::npos, empty.out.find("no TWAIN data sources found")) << empty.out;

    // A bad argument gives exit code 2, distinct from the 1 of a run that found no source.
    auto bad = RunChild(Scan("--xfer carrier-pigeon"), tmp);
    EXPECT_EQ(2u, bad.exitCode);
    EXPECT_NE(std::string::npos, bad.err.find("--xfer takes native, memory or file")) << bad.err;
}

// Every transfer of every pixel type gives the source's pattern, row for row.
TEST_F(Z58ScanTest, EachTransferWritesTheSourcesImage) {
    const char* xfers[] = {"native", "memory", "file"};
    struct Pixel {
        const char* name;
        int bits;
    } pixels[] = {{"rgb", 24}, {"gray", 8}, {"bw", 1}};
    for (const char* xfer : xfers)
        for (const Pixel& px : pixels) {
            SCOPED_TRACE(std::string(xfer) + " " + px.name);
            // Each combination has its own file, such as nativergb.bmp, so an image from one
            // cannot pass for another's.
            std::string out = tmp / (std::string(xfer) + px.name + ".bmp");
            auto r = RunChild(Scan(std::string("--dpi 40 --source \"Z58 Test Source\" --xfer ") + xfer + " --pixel " +
                                   px.name + " --out \"" + out + "\""),
                              tmp);
            ASSERT_EQ(0u, r.exitCode) << r.err;
            EXPECT_NE(std::string::npos, r.out.find("frame 1: 40 x 20 pixels, 40 x 40 dpi")) << r.out;
            EXPECT_NE(std::string::npos, r.out.find(std::string(xfer) + " transfer")) << r.out;
            Bmp bmp;
            ASSERT_TRUE(bmp.Load(out));
            // These are fatal checks because the loops below index the pixels by these dimensions.
            ASSERT_EQ(40, bmp.width);
            ASSERT_EQ(20, bmp.height);
            ASSERT_EQ(px.bits, bmp.bits);
            // Counts mismatches, so a broken image gives one failure instead of up to 800.
            int wrong = 0;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 40; ++x) {
                    // Red holds the column, green the row and blue 0 in a first frame: pixel (3,
                    // 2) is 3, 2, 0. Swapped channels or flipped rows therefore show up.
                    if (px.bits == 24)
                        wrong += bmp.At(x, y, 0) != x || bmp.At(x, y, 1) != y || bmp.At(x, y, 2) != 0;
                    else if (px.bits == 8)
                        wrong += bmp.At(x, y, 0) != ((x + y) & 255);
                    else
                        wrong += bmp.At(x, y, 0) != ((x + y) & 1);
                }
            EXPECT_EQ(0, wrong);
        }
}

TEST_F(Z58ScanTest, SeveralFramesGoToNumberedFiles) {
    std::string out = tmp / "page.bmp";
    auto r = RunChild(Scan("--source \"Z58 Test Source\" --dpi 20 --frames 3 --xfer memory --out \"" + out + "\""), tmp);
    ASSERT_EQ(0u, r.exitCode) << r.err;
    // The first frame keeps the name as given; later ones get their number before the extension,
    // starting at 2.
    for (const char* name : {"page.bmp", "page-2.bmp", "page-3.bmp"}) {
        EXPECT_NE(std::string::npos, r.out.find(name)) << r.out;
        Bmp bmp;
        ASSERT_TRUE(bmp.Load(tmp / name)) << name;
        EXPECT_EQ(20, bmp.width);
    }
    // Frames count from 0 in the blue sample, so the third holds 2. This catches one frame being
    // written three times.
    Bmp third;
    ASSERT_TRUE(third.Load(tmp / "page-3.bmp"));
    EXPECT_EQ(2, third.At(5, 5, 2)) << "blue carries the frame number";
}

// What the source does that a host has to say: fewer frames than asked (a source with two), and a
// transfer held up (as by a scanner that stopped answering) that is cancelled from the command line
// by pressing the Cancel of the source's progress window.
TEST_F(Z58ScanTest, FewerFramesAndACancelledTransferAreReported) {
    const struct {
        const char* mode;
        const char* args;
        unsigned exitCode;
        std::vector<const char*> lines;
        // Null when the case should leave no image.
        const char* written;
        const char* notWritten;
    } cases[] = {
        {"two-frames", "--frames 5", 0, {"2 of the 5 frames asked for came"}, "out-2.bmp", "out-3.bmp"},
        {"held-up", "--cancel-after 0.5", 1,
         {"frame 1: Cancel pressed in the source's progress window after 0.5 s", "frame 1: cancelled by the source"},
         nullptr, "out.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Hides the fixture's member of the same name and lasts for one case.
        ScopedEnv mode("Z58_TESTSRC", c.mode);
        auto r = RunChild(Scan(std::string("--source \"Z58 Test Source\" --dpi 20 ") + c.args + " --out \"" +
                               (tmp / "out.bmp") + "\""),
                          tmp);
        EXPECT_EQ(c.exitCode, r.exitCode) << r.err;
        for (const char* line : c.lines) EXPECT_NE(std::string::npos, r.out.find(line)) << r.out;
        if (c.written) {
            EXPECT_TRUE(Bmp().Load(tmp / c.written));
        }
        EXPECT_FALSE(Bmp().Load(tmp / c.notWritten));
        // Both cases use the same names. Without this, out.bmp from the first would fail the
        // second's check that none was written.
        for (const char* f : {"out.bmp", "out-2.bmp"}) DeleteFileA((tmp / f).c_str());
    }
}

TEST_F(Z58ScanTest, TheAreaIsNegotiatedInInches) {
    std::string out = tmp / "area.bmp";
    // The area is left, top, right, bottom: (0.75 - 0.25) * 40 = 20 pixels across and 0.25 * 40 =
    // 10 down.
    auto r = RunChild(Scan("--source \"Z58 Test Source\" --dpi 40 --area 0.25,0,0.75,0.25 --out \"" + out + "\""), tmp);
    ASSERT_EQ(0u, r.exitCode) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("frame 1: 20 x 10 pixels")) << r.out;
    // The source refuses a right edge at 30 inches. The earlier scan already wrote this output
    // file, so its presence proves nothing here.
    auto bad = RunChild(Scan("--source \"Z58 Test Source\" --area 0,0,30,1 --out \"" + out + "\""), tmp);
    EXPECT_EQ(1u, bad.exitCode);
    EXPECT_NE(std::string::npos, bad.err.find("DG_IMAGE / DAT_IMAGELAYOUT / MSG_SET failed: TWRC_FAILURE, TWCC_BADVALUE"))
        << bad.err;
}

// A missing or failing source: the failing triplet and its codes in words, and a non-zero exit.
TEST_F(Z58ScanTest, FailuresNameTheTripletAndCodes) {
    struct Case {
        const char* mode;
        const char* args;
        const char* expected;
    } cases[] = {
        {"", "--source \"No Such Scanner\"",
         "DG_CONTROL / DAT_IDENTITY / MSG_USERSELECT failed: TWRC_FAILURE, TWCC_NODS"},
        {"fail-open", "", "DG_CONTROL / DAT_IDENTITY / MSG_OPENDS failed: TWRC_FAILURE, TWCC_OPERATIONERROR"},
        {"fail-enable", "", "DG_CONTROL / DAT_USERINTERFACE / MSG_ENABLEDS failed: TWRC_FAILURE, TWCC_OPERATIONERROR"},
        {"fail-xfer", "--xfer memory", "DG_IMAGE / DAT_IMAGEMEMXFER / MSG_GET failed: TWRC_FAILURE, TWCC_OPERATIONERROR"},
        {"", "--pixel bw --bits 8", "DG_CONTROL / DAT_CAPABILITY / MSG_SET failed: TWRC_FAILURE, TWCC_BADVALUE\n"
                                  "z58scan: the source refused ICAP_BITDEPTH = 8"},
        {"closereq", "", "asked to be closed before it transferred a frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.args);
        ScopedEnv mode("Z58_TESTSRC", c.mode);
        std::string args = c.args;
        // Cases that name no source get the test source, as the host's own default is a different
        // one.
        if (args.find("--source") == std::string::npos) args += " --source \"Z58 Test Source\"";
        auto r = RunChild(Scan(args + " --dpi 20 --out \"" + (tmp / "x.bmp") + "\""), tmp);
        EXPECT_EQ(1u, r.exitCode) << r.out << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.expected)) << r.err;
        // The attributes are invalid when the file does not exist. The cases share this name, so
        // an image left by one would also fail those after it.
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((tmp / "x.bmp").c_str())) << "no image";
    }
}

// The default source is the scanner; without it installed the host says so.
TEST_F(Z58ScanTest, WithoutTheScannerTheDefaultSourceIsReportedMissing) {
    // The fixture still points at the test source's folder, so what is missing is the default
    // source by name.
    auto r = RunChild(Scan("--out \"" + (tmp / "y.bmp") + "\""), tmp);
    EXPECT_EQ(1u, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("the source \"KOVALTE Z58\" is not installed")) << r.err;
}

}  // namespace
