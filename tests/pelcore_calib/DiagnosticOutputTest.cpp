// With the diagnostic switch on, a calibration writes its report and bitmaps into the working
// folder. The files are checked here and, by an independent image reader, by check_diag_files.py.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "MessageBoxWatcher.h"

namespace {
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}
uint32_t U32(const std::vector<uint8_t>& b, size_t o) {
    return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24;
}
// The host folder of the build as a Windows path (Wine maps the host root to Z:).
std::string DiagFolder() {
    std::string p = "Z:" + std::string(Z58_CALIB_DIAG_DIR) + "/";
    for (auto& ch : p) if (ch == '/') ch = '\\';
    return p;
}
}  // namespace

using DiagnosticOutputTest = ControllerTest;

// Runs the start of scan twice on one controller: first with the switch off, to show that the log
// and the raw data bitmap stay absent, then with it on, to compare the files with the expected
// text and header values.
TEST_F(DiagnosticOutputTest, ReportAndBitmapsAreWrittenOnlyWithTheSwitch) {
    z58test::MessageBoxWatcher watcher;  // warnings show boxes with the switch on
    const std::string folder = DiagFolder();
    CreateDirectoryA(folder.c_str(), nullptr);
    // Files left by an earlier run would break the absence checks below, or pass for new output
    // later on.
    for (const char* f : {"Pelcore.log", "RefMark.bmp", "RawDark.bmp", "RawData.bmp", "ToneMap.txt"})
        DeleteFileA((folder + f).c_str());
    std::snprintf(c->workingFolder, sizeof c->workingFolder, "%s", folder.c_str());

    c->diagnosticSwitch = 0;
    ASSERT_TRUE(StartUpToCalibration());
    EXPECT_EQ(GetFileAttributesA((folder + "Pelcore.log").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((folder + "RawData.bmp").c_str()), INVALID_FILE_ATTRIBUTES);

    c->diagnosticSwitch = 1;
    // The first run has already searched for the mark. Clearing the flag lets the second run start
    // with no mark recorded as found, and RefMark.bmp is expected from it.
    c->markFound = 0;
    ASSERT_TRUE(StartUpToCalibration());
    // Three identity tables of 65536 entries lie back to back, at offsets 0, 65536 and 131072.
    for (int i = 0; i < 65536; ++i) c->toneTables[i] = c->toneTables[65536 + i] = c->toneTables[131072 + i] = uint16_t(i);
    c->WriteToneMapFile();

    auto log = ReadAll(folder + "Pelcore.log");
    std::string text(log.begin(), log.end());
    EXPECT_EQ(text.rfind("*****{ Pelcore Calibration & Qualification Report }*****             \r\n", 0), 0u);
    EXPECT_NE(text.find("Device Model: Yarrick"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 25), "***< End of Record >***\r\n");

    struct File { const char* name; uint32_t width, height; uint16_t bits; uint32_t dpi; };
    // At 300 dpi the fake module steps 4 optical pixels per sample, so 2716 samples span 10864, a
    // little more than the 10800 lit ones.
    const File files[] = {
        {"RefMark.bmp", 300, 106, 8, 1200},
        {"RawDark.bmp", 2716, 20, 24, 300},
        {"RawData.bmp", 2716, 48, 24, 300},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        auto b = ReadAll(folder + f.name);
        ASSERT_GT(b.size(), 54u);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(U32(b, 2), b.size());
        EXPECT_EQ(U32(b, 18), f.width);
        EXPECT_EQ(U32(b, 22), f.height);
        EXPECT_EQ(b[28], f.bits);
        // The header holds pixels per metre, rounded: 300 dpi gives 11811 and 1200 dpi gives
        // 47244.
        EXPECT_EQ(U32(b, 38), uint32_t(f.dpi * 39.37007874015748 + 0.5));
    }
    auto tone = ReadAll(folder + "ToneMap.txt");
    EXPECT_EQ(std::count(tone.begin(), tone.end(), '\n'), 257);
}
