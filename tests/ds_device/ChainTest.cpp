// The device over the real chain: TOLMDRV.dll beside this program, Pelcore.dll and the simulated
// scanner in the product folder. One small scan, prepared, read whole and ended.
#include <gtest/gtest.h>

#include "ProductFolder.h"
#include "SimProtocol.h"
#include <windows.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CoreGlobals.h"
#include "FrameValues.h"
#include "MessageBoxWatcher.h"
#include "ScanState.h"
#include "ScanProgress.h"
#include "ScannerDevice.h"
#include "UsbScanSimControl.h"
#include "ResourceIds.h"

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

// The library and the simulated scanner installed, the device made without the window.
class Chain : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AfxModuleAttach(GetModuleHandleA(nullptr)));
        ASSERT_TRUE(pelcore.Installed() && sim.Installed());
        SetEnvironmentVariableA("Z58_SIMULATOR", Z58_SIM_SCENARIO);
        ResetFrameValues();
        g_NoWindow = 1;
        g_FrameCounter = 1;
        g_RequestedXResolution = g_RequestedYResolution = 300;
        WaitForFreeMutex();
    }
    void TearDown() override {
        EXPECT_EQ(watcher.Count(), 0u);
        g_NoWindow = 0;
    }
    z58test::MessageBoxWatcher watcher;
    Installed pelcore{"Pelcore.dll"}, sim{"UsbScanSim.dll"};
};

TEST_F(Chain, FlatbedColourScanThroughTheRealAdapter) {
    z58test::SimPin pin(sim.Path());
    ASSERT_TRUE(pin.Ready());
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
    const std::string state = pin.State();
    EXPECT_EQ(z58test::SimWarningCount(state), 0) << "protocol warnings: " << state;
}

// A scanner that stops answering in the middle of the image: the user presses Cancel in the
// progress window while the read is held up; the scan ends as cancelled, without a message, once
// the library has given up on the scanner, and the next scan works.
TEST_F(Chain, CancelDuringAStalledScanEndsItQuietly) {
    // The library's own simulator module, loaded first to set the fault.
    HMODULE simModule = LoadLibraryExA(sim.Path().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(simModule, nullptr);
    auto fault = reinterpret_cast<PFN_SimSetFault>(reinterpret_cast<void*>(GetProcAddress(simModule, "SimSetFault")));
    auto state = reinterpret_cast<PFN_SimGetState>(reinterpret_cast<void*>(GetProcAddress(simModule, "SimGetState")));
    ASSERT_TRUE(fault && state);
    {
        CScannerDevice device;
        CScanParam record;
        LldScanParameter& p = record.block.lld;
        p.xResolution = p.yResolution = 300;
        p.left = p.top = 1200;
        p.width = 2400;   // two inches: a line of 1,800 bytes
        p.height = 1200;  // an inch
        p.pixelType = 4;
        p.source = 0;
        p.bitsPerPixel = 24;
        device.SetParams(&record);
        // The reader's second piece of 24 lines never comes.
        ASSERT_TRUE(fault("stall_image_at=100000"));
        int out = 0, ppl = 0, lines = 0;
        ASSERT_EQ(device.PrepareScan(&out, &ppl, &lines), 0);
        g_ImageWidth = ppl;
        ASSERT_NE(device.GetProgress(), nullptr);
        HWND dialog = device.GetProgress()->GetDialog()->GetSafeHwnd();
        HWND host = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        // Cancel once the read is held up: the scanner has a read pending and this thread has
        // stopped looking at its messages (bounded; pressed in any case at the end).
        std::thread user([&] {
            for (int i = 0; i < 600; ++i) {
                char s[1024] = "";
                state(s, sizeof s);
                DWORD_PTR r = 0;
                if (std::strstr(s, "\"pending_reads\":1") &&
                    !SendMessageTimeoutA(host, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 200, &r))
                    break;
                Sleep(50);
            }
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_CANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_PROGRESS_CANCEL)));
        });
        std::vector<uint8_t> line(size_t(ppl) * 3);
        int last = 0, reads = 0, result = 0;
        const DWORD start = GetTickCount();
        while (!last && reads < lines && (result = device.ReadScan(line.data(), DWORD(line.size()), nullptr, &last, 1)) == 0)
            ++reads;
        user.join();
        EXPECT_EQ(result, 1) << "the scan ends";
        EXPECT_EQ(last, 0);
        EXPECT_LT(reads, lines);
        EXPECT_EQ(g_ScanCancelled, 1) << "as cancelled";
        EXPECT_LT(GetTickCount() - start, 120000u);
        EXPECT_EQ(watcher.Count(), 0u) << "no message for a cancelled scan";
        device.EndScan();
        DestroyWindow(host);
        EXPECT_EQ(g_ScanCancelled, 0);

        ASSERT_TRUE(fault("stall_image_at=-1"));
        ASSERT_EQ(device.PrepareScan(&out, &ppl, &lines), 0);
        for (last = 0, reads = 0; !last && reads < lines + 1; ++reads)
            ASSERT_EQ(device.ReadScan(line.data(), DWORD(line.size()), nullptr, &last, 1), 0) << "line " << reads;
        EXPECT_EQ(reads, lines);
        EXPECT_EQ(device.EndScan(), 0);
    }
    FreeLibrary(simModule);
}

}  // namespace
