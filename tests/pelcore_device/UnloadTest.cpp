// Pelcore.dll unloaded in the middle of a scan: the unload returns (the reader thread is never
// joined under the loader lock) and the scanner opens again afterwards.
#include <windows.h>
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "PelTypes.h"
#include "SimProtocol.h"
#include "UsbScanSimControl.h"

namespace {

// Frees Pelcore.dll while its scan is still running and checks that the same scanner can then be
// loaded and opened again. The DLL is loaded at run time through function pointers, because
// linking against it would leave the test no moment to unload it. For each case the test loads a
// scenario into the simulator, starts a scan, reads ten lines, optionally stalls the driver, and
// frees the library on a helper thread. The simulator keeps its state across the unload, so the
// stall has to be cleared before the reopening.
std::string BinFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    *strrchr(path, '\\') = '\0';
    return path;
}

struct Pel {
    HMODULE dll = nullptr;
    uint8_t(__cdecl* open)() = nullptr;
    uint8_t(__cdecl* close)() = nullptr;
    uint8_t(__cdecl* setup)(uint8_t, ScanSetup*) = nullptr;
    uint8_t(__cdecl* start)() = nullptr;
    uint8_t(__cdecl* image)(uint16_t, uint8_t*) = nullptr;

    bool Load() {
        dll = LoadLibraryA((BinFolder() + "\\Pelcore.dll").c_str());
        if (!dll) return false;
        open = reinterpret_cast<decltype(open)>(GetProcAddress(dll, "Pel_OpenDevice"));
        close = reinterpret_cast<decltype(close)>(GetProcAddress(dll, "Pel_CloseDevice"));
        setup = reinterpret_cast<decltype(setup)>(GetProcAddress(dll, "Pel_SetupScan"));
        start = reinterpret_cast<decltype(start)>(GetProcAddress(dll, "Pel_StartScan"));
        image = reinterpret_cast<decltype(image)>(GetProcAddress(dll, "Pel_GetImage"));
        // One missing export fails the load here, so the test never calls through a null pointer
        // later.
        return open && close && setup && start && image;
    }
};

DWORD WINAPI FreeEntry(LPVOID dll) {
    FreeLibrary(static_cast<HMODULE>(dll));
    return 0;
}

// Unloads from another thread; a deadlocked unload ends the whole test process at once (its exit
// would wait for the loader lock too).
void UnloadOrDie(HMODULE dll) {
    // FreeLibrary runs on its own thread so that this one can time the wait; called directly, a
    // deadlock would hang the test without a message.
    HANDLE t = CreateThread(nullptr, 0, FreeEntry, dll, 0, nullptr);
    ASSERT_NE(t, nullptr);
    if (WaitForSingleObject(t, 30000) != WAIT_OBJECT_0) {
        fprintf(stderr, "FreeLibrary during a scan did not return\n");
        fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    CloseHandle(t);
}

TEST(Unload, DuringAScanReturnsAndTheScannerOpensAgain) {
    SetEnvironmentVariableA("Z58_SIMULATOR", "default");
    HMODULE sim = LoadLibraryA((BinFolder() + "\\UsbScanSim.dll").c_str());
    ASSERT_NE(sim, nullptr);
    auto load = reinterpret_cast<PFN_SimLoadScenario>(GetProcAddress(sim, "SimLoadScenario"));
    auto fault = reinterpret_cast<PFN_SimSetFault>(GetProcAddress(sim, "SimSetFault"));
    auto state = reinterpret_cast<PFN_SimGetState>(GetProcAddress(sim, "SimGetState"));
    ASSERT_TRUE(load && fault && state);
    // The two cases differ in what the scan is doing at the unload: with null nothing is injected,
    // otherwise the fault string is sent after ten lines have arrived.
    const struct {
        const char* what;
        const char* fault;  // set once the scan runs, or null
    } cases[] = {
        {"reader waiting for room in the ring", nullptr},
        {"read pending in the driver", "stall_at=0"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        ASSERT_TRUE(load("default"));
        Pel pel;
        ASSERT_TRUE(pel.Load());
        ASSERT_EQ(pel.open(), 0);
        ScanSetup s = {};
        s.top = 0.2f, s.bottom = 10.0f, s.left = 0, s.right = 8.0f;
        s.xResolution = s.yResolution = 300;
        s.colorMode = 0, s.bitCode = 0x08;
        ASSERT_EQ(pel.setup(sizeof s, &s), 0);
        ASSERT_EQ(pel.start(), 0);
        // pixelsPerLine was zeroed above and is not set by the test, so the buffer size relies on
        // the value the setup call wrote back. Three bytes are reserved per pixel.
        std::vector<uint8_t> line(size_t(s.pixelsPerLine) * 3);
        for (int i = 0; i < 10; ++i) ASSERT_EQ(pel.image(1, line.data()), 0);
        if (tc.fault) {
            ASSERT_TRUE(fault(tc.fault));
        }
        // No close call comes first: the library has to cope with a scan that is still open.
        UnloadOrDie(pel.dll);
        // The simulator was loaded separately by this test and its handle is not freed, so this
        // pointer stays valid after Pelcore.dll is gone.
        ASSERT_TRUE(fault("stall_at=-1"));

        Pel again;
        ASSERT_TRUE(again.Load());
        EXPECT_EQ(again.open(), 0);
        EXPECT_EQ(again.close(), 0);
        UnloadOrDie(again.dll);
        char buf[4096] = "";
        state(buf, sizeof buf);
        EXPECT_EQ(z58test::SimWarningCount(buf), 0) << "protocol warnings: " << buf;
    }
}

}  // namespace
