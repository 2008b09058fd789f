/*
 * Chooses the function table through which the library reaches the USB driver. A test table wins
 * over everything; otherwise the mere presence of the environment variable selects the simulator,
 * and its absence the Win32 calls. The simulator is loaded on first demand from the library's own
 * folder, and its table is published only when all of its functions were found.
 */
#include "UsbDriverTable.h"

#include <string.h>

#include <type_traits>

namespace {

const UsbDriverTable kWin32Table = {
    CreateFileA, DeviceIoControl, ReadFile, WriteFile, GetOverlappedResult, CancelIo, CloseHandle, GetTickCount, Sleep,
};

const UsbDriverTable* g_testTable = nullptr;
UsbDriverTable g_simTable;
bool g_simLoaded = false;

// The simulator stays loaded as long as the library: the library's unload gives it back (the last
// user's unload unloads it, its device state with it).
struct SimulatorReference {
    HMODULE module = nullptr;
    ~SimulatorReference() {
        if (module) FreeLibrary(module);
    }
} g_simulator;

// Folder of the module that holds this code (Pelcore.dll), with its trailing backslash.
bool OwnFolder(char* path, size_t size) {
    HMODULE self = nullptr;
    // Looks the module up by an address inside it, and leaves the reference count alone, so there
    // is nothing to release here.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&GetUsbDriverTable), &self))
        return false;
    DWORD n = GetModuleFileNameA(self, path, DWORD(size));
    // A result equal to the buffer size means the path was cut short.
    if (n == 0 || n >= size) return false;
    char* slash = strrchr(path, '\\');
    if (!slash) return false;
    slash[1] = '\0';
    return true;
}

bool LoadSimulator() {
    char path[MAX_PATH];
    // sizeof counts the name's terminator, so a path that passes this test has room for the strcat
    // below.
    if (!OwnFolder(path, sizeof path) || strlen(path) + sizeof(Z58_SIMULATOR_DLL) > sizeof path) return false;
    strcat(path, Z58_SIMULATOR_DLL);
    HMODULE sim = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!sim) return false;
    UsbDriverTable t = {};
    bool ok = true;
    auto bind = [&](auto& slot, const char* name) {
        FARPROC p = GetProcAddress(sim, name);
        // A missing export only clears ok, and the half-filled local table is then dropped
        // together with the module.
        if (!p) ok = false;
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(reinterpret_cast<void*>(p));
    };
    bind(t.CreateFileA, "SimCreateFileA");
    bind(t.DeviceIoControl, "SimDeviceIoControl");
    bind(t.ReadFile, "SimReadFile");
    bind(t.WriteFile, "SimWriteFile");
    bind(t.GetOverlappedResult, "SimGetOverlappedResult");
    bind(t.CancelIo, "SimCancelIo");
    bind(t.CloseHandle, "SimCloseHandle");
    bind(t.GetTickCount, "SimGetTickCount");
    bind(t.Sleep, "SimSleep");
    if (!ok) {
        FreeLibrary(sim);
        return false;
    }
    g_simTable = t;
    g_simulator.module = sim;
    return true;
}

}  // namespace

void SetUsbDriverTableForTest(const UsbDriverTable* table) { g_testTable = table; }

// Decided by the Sleep entry alone: a test table that holds the real Sleep counts as system clock,
// and so does null.
bool UsesSystemClock(const UsbDriverTable* table) { return !table || table->Sleep == kWin32Table.Sleep; }

const UsbDriverTable* GetUsbDriverTable() {
    if (g_testTable) return g_testTable;
    char value[8];
    // A variable set to an empty value also returns 0, so the error code, cleared beforehand, has
    // to tell it from a variable that is not set.
    SetLastError(0);
    DWORD n = GetEnvironmentVariableA(Z58_SIMULATOR_ENV, value, sizeof value);
    bool wantSim = n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    if (!wantSim) return &kWin32Table;
    // A failed load is not remembered; the next call tries again.
    if (!g_simLoaded) g_simLoaded = LoadSimulator();
    return g_simLoaded ? &g_simTable : nullptr;
}
