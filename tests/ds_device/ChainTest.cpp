// The device over the real chain: TOLMDRV.dll beside this program, Pelcore.dll and the simulated
// scanner in the product folder. One small scan, prepared, read whole and ended.
#include <gtest/gtest.h>

#include "ProductFolder.h"
#include "SimProtocol.h"
#include <windows.h>

#include <string>
#include <vector>

#include "CoreGlobals.h"
#include "FrameValues.h"
#include "MessageBoxWatcher.h"
#include "ScanState.h"
#include "ScannerDevice.h"

BOOL AfxModuleAttach(HINSTANCE hInstance);

namespace {

using z58test::ProgramFolder;
using Installed = z58test::ProductFolderFile;

// Waits while another program of the same Wine server holds the user-interface mutex.
void WaitForFreeMutex() {
    for (int i = 0; i < 1200; ++i) {
        HANDLE m = CreateMutexA(nullptr, FALSE, kUiMutexName);
        const DWORD r = WaitForSingleObject(m, 0);
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(m);
        CloseHandle(m);
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) return;
        Sleep(50);
    }
}

TEST(Chain, FlatbedColourScanThroughTheRealAdapter) {
    ASSERT_TRUE(AfxModuleAttach(GetModuleHandleA(nullptr)));
    z58test::MessageBoxWatcher watcher;
    Installed pelcore("Pelcore.dll"), sim("UsbScanSim.dll");
    ASSERT_TRUE(pelcore.Installed() && sim.Installed());
    SetEnvironmentVariableA("Z58_SIMULATOR", Z58_SIM_SCENARIO);
    z58test::SimPin pin(sim.Path());
    ASSERT_TRUE(pin.Ready());
    ResetFrameValues();
    g_NoUiMode = 1;
    g_FrameCounter = 1;
    g_RequestedXResolution = g_RequestedYResolution = 300;
    WaitForFreeMutex();
    {
        CScannerDevice device;
        CScanParam record;
        LldScanParameter& p = record.block.lld;
        p.xResolution = p.yResolution = 300;
        p.left = 1200;
        p.top = 1200;
        p.width = 1200;   // one inch
        p.height = 240;   // a fifth of an inch
        p.pixelType = 4;
        p.source = 0;
        p.bitsPerPixel = 24;
        device.SetParams(&record);
        int out = 0, ppl = 0, lines = 0;
        ASSERT_EQ(device.PrepareScan(&out, &ppl, &lines), 0);
        EXPECT_EQ(out, ppl);
        ASSERT_GT(ppl, 0);
        ASSERT_GT(lines, 0);
        g_ImageWidth = ppl;
        std::vector<uint8_t> image;
        std::vector<uint8_t> line(size_t(ppl) * 3);
        int last = 0, reads = 0;
        while (!last && reads < 10000) {
            DWORD written = 0;
            ASSERT_EQ(device.ReadScan(line.data(), DWORD(line.size()), &written, &last, 1), 0) << "line " << reads;
            ASSERT_EQ(written, line.size());
            image.insert(image.end(), line.begin(), line.end());
            ++reads;
        }
        EXPECT_EQ(reads, lines);
        EXPECT_EQ(device.EndScan(), 0);
        uint8_t lo = 255, hi = 0;
        for (uint8_t v : image) lo = v < lo ? v : lo, hi = v > hi ? v : hi;
        EXPECT_GT(hi - lo, 32) << "the glass shows something";
    }
    EXPECT_EQ(watcher.Count(), 0u);
    const std::string state = pin.State();
    EXPECT_EQ(z58test::SimWarningCount(state), 0) << "protocol warnings: " << state;
    g_NoUiMode = 0;
}

}  // namespace
