// Run-time binding of Pelcore.dll: loaded from the product folder under the Windows folder, eleven
// Pel_ entry points resolved by name (C calling convention).
#pragma once
#include <windows.h>
#include <stdint.h>

// The library's records (ScanSetup, DeviceProperty) and status codes.
#include "PelTypes.h"

// Size of the property block the adapter asks for (the library fills the first 84 bytes).
constexpr int kPropertyBufferBytes = 92;

typedef uint8_t(__cdecl* PelNoArgFn)();
typedef uint8_t(__cdecl* PelGetPropertyFn)(uint8_t size, void* property);
typedef uint8_t(__cdecl* PelSetupScanFn)(uint8_t size, ScanSetup* setup);
typedef uint8_t(__cdecl* PelGetImageFn)(uint16_t lines, uint8_t* buffer);
typedef uint8_t(__cdecl* PelGetButtonStateFn)(uint16_t* bits);

// One process-wide slot per bound export, null until bound.
struct PelEntryPoints {
    PelNoArgFn GetDeviceList;
    PelNoArgFn SelectDevice;
    PelNoArgFn OpenDevice;
    PelNoArgFn CloseDevice;
    PelGetPropertyFn GetProperty;
    PelSetupScanFn SetupScan;
    PelNoArgFn StartScan;
    PelGetImageFn GetImage;
    PelNoArgFn AbortScan;
    PelGetButtonStateFn GetButtonState;
    PelNoArgFn HomeCarriage;
};
extern PelEntryPoints g_pel;

class CPelcoreLibrary {
public:
    CPelcoreLibrary() = default;
    virtual ~CPelcoreLibrary();
    CPelcoreLibrary(const CPelcoreLibrary&) = delete;
    CPelcoreLibrary& operator=(const CPelcoreLibrary&) = delete;

    // Builds <Windows>\twain_32\Q36M\Pelcore.dll and loads it; 1 when all entry points are bound.
    int Load();
    int LoadFrom(const char* path);
    void Free();
    bool IsLoaded() const { return m_module != nullptr; }

private:
    HMODULE m_module = nullptr;
};
