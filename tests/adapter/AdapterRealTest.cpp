// TOLMDRV.dll over the real Pelcore.dll and the simulated scanner, both installed where the adapter
// looks for the library: complete scans of the test chart through the adapter's exports.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LldInterface.h"
#include "MessageBoxWatcher.h"

namespace {

typedef DWORD(WINAPI* Fn0)();
typedef DWORD(WINAPI* Fn1)(void*);
typedef DWORD(WINAPI* Fn3)(const WORD*, DWORD, DWORD);
typedef DWORD(WINAPI* ReadScanFn)(BYTE*, BYTE*, DWORD);

std::string ExeDir() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.find_last_of('\\'));
}

std::string ProductFolder() {
    char win[MAX_PATH];
    GetWindowsDirectoryA(win, MAX_PATH);
    return std::string(win) + "\\twain_32\\Q36M";
}

// Copies a file of the build into the product folder, and restores what was there afterwards.
class InstalledFile {
public:
    explicit InstalledFile(const std::string& name) {
        char win[MAX_PATH];
        GetWindowsDirectoryA(win, MAX_PATH);
        CreateDirectoryA((std::string(win) + "\\twain_32").c_str(), nullptr);
        CreateDirectoryA(ProductFolder().c_str(), nullptr);
        m_target = ProductFolder() + "\\" + name;
        m_backup = m_target + ".adapterrealtest";
        m_hadOriginal = MoveFileExA(m_target.c_str(), m_backup.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
        m_installed = CopyFileA((ExeDir() + "\\" + name).c_str(), m_target.c_str(), FALSE) != 0;
    }
    ~InstalledFile() {
        // A library still mapped (the simulator stays loaded once the library has bound it) is
        // released first, so that the file can go.
        while (HMODULE m = GetModuleHandleA(m_target.c_str()))
            if (!FreeLibrary(m)) break;
        DeleteFileA(m_target.c_str());
        if (m_hadOriginal) MoveFileExA(m_backup.c_str(), m_target.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    bool Installed() const { return m_installed; }

private:
    std::string m_target, m_backup;
    bool m_hadOriginal = false, m_installed = false;
};

class Adapter {
public:
    Adapter() : m_module(LoadLibraryA((ExeDir() + "\\TOLMDRV.dll").c_str())) {}
    ~Adapter() {
        if (m_module) FreeLibrary(m_module);
    }
    bool Loaded() const { return m_module != nullptr; }
    FARPROC Get(const char* name) const {
        FARPROC p = GetProcAddress(m_module, name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    DWORD Call0(const char* name) const { return reinterpret_cast<Fn0>(Get(name))(); }
    DWORD Call1(const char* name, void* a) const { return reinterpret_cast<Fn1>(Get(name))(a); }
    DWORD Gamma(const WORD* t, DWORD ch) const {
        return reinterpret_cast<Fn3>(Get("SetSecondGamma"))(t, ch, kToneTable16Bytes);
    }
    DWORD ReadScan(BYTE* state, BYTE* buf, DWORD n) const {
        return reinterpret_cast<ReadScanFn>(Get("ReadScan"))(state, buf, n);
    }

private:
    HMODULE m_module;
};

class AdapterRealTest : public ::testing::Test {
protected:
    AdapterRealTest() : m_library("Pelcore.dll"), m_sim("UsbScanSim.dll") {
        SetEnvironmentVariableA("Z58_SIMULATOR", "default");
    }
    ~AdapterRealTest() override { SetEnvironmentVariableA("Z58_SIMULATOR", nullptr); }
    InstalledFile m_library, m_sim;
    z58test::MessageBoxWatcher m_boxes;
};

// The darkest and the brightest sample of the scanned lines (line art: 0 or 255 per pixel).
struct Extremes {
    int low = 255, high = 0;
};

TEST_F(AdapterRealTest, ScansTheChartInEveryPixelType) {
    ASSERT_TRUE(m_library.Installed() && m_sim.Installed());
    // Over the chart's black and white patches: 50 x 12 mm at 300 dpi.
    const struct {
        const char* what;
        uint8_t pixelType, bits;
    } cases[] = {
        {"colour 24-bit", 4, 24},
        {"grey 8-bit", 2, 8},
        {"line art", 0, 1},
    };
    std::vector<WORD> identity(65536);
    for (int i = 0; i < 65536; ++i) identity[i] = WORD(i);
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        Adapter a;
        ASSERT_TRUE(a.Loaded());
        ASSERT_EQ(a.Call1("FindScannerEx", nullptr), 1u);
        ASSERT_EQ(a.Call0("InitializeScanner"), 0u);
        LldTpuMode tpu{};
        EXPECT_EQ(a.Call1("SetTPUMode", &tpu), 1u);
        for (DWORD ch = 0; ch < 3; ++ch) EXPECT_EQ(a.Gamma(identity.data(), ch), 1u) << ch;
        LldScanParameter p{};
        p.xResolution = p.yResolution = 300;
        p.left = 5900;  // about 125 mm
        p.top = 850;    // about 18 mm
        p.width = 2360;
        p.height = 570;
        p.pixelType = tc.pixelType;
        p.bitsPerPixel = tc.bits;
        ASSERT_EQ(a.Call1("SetScanParameter", &p), 1u);
        EXPECT_GT(p.pixelsPerLine, 0);
        EXPECT_GT(p.lines, 0);
        EXPECT_EQ(p.pixelsPerLine % 4, 0);
        EXPECT_EQ(p.lines % 4, 0);
        ASSERT_EQ(a.Call0("StartScan"), 0u);
        const DWORD stride = tc.bits == 1 ? p.pixelsPerLine / 8u : DWORD(p.pixelsPerLine) * (tc.bits / 8u);
        std::vector<BYTE> line(stride);
        Extremes e;
        for (uint16_t y = 0; y < p.lines; ++y) {
            BYTE state = 0;
            ASSERT_EQ(a.ReadScan(&state, line.data(), stride), 0u) << "line " << y;
            for (BYTE b : line) {
                if (tc.bits == 1) {
                    if (b != 0xFF) e.low = 0;
                    if (b != 0x00) e.high = 255;
                } else {
                    e.low = std::min<int>(e.low, b);
                    e.high = std::max<int>(e.high, b);
                }
            }
        }
        EXPECT_EQ(a.Call0("StopScan"), 1u);
        EXPECT_LT(e.low, 60) << "the black patch is missing";
        EXPECT_GT(e.high, 190) << "the white patch is missing";
    }
    EXPECT_EQ(m_boxes.Count(), 0u) << "no message box";
}

}  // namespace
