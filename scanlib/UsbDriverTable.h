// The still-image USB driver as the library reaches it: one table of functions. By default it is
// bound to the Win32 calls on \\.\UsbScan<n>; with Z58_SIMULATOR set it is bound to the functions
// of the same names exported by UsbScanSim.dll (standard calling convention, as Win32).
#pragma once
#include <windows.h>

struct UsbDriverTable {
    HANDLE(WINAPI* CreateFileA)(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                DWORD disposition, DWORD flags, HANDLE templ);
    BOOL(WINAPI* DeviceIoControl)(HANDLE h, DWORD code, LPVOID in, DWORD inSize, LPVOID out,
                                  DWORD outSize, LPDWORD returned, LPOVERLAPPED ov);
    BOOL(WINAPI* ReadFile)(HANDLE h, LPVOID buf, DWORD size, LPDWORD read, LPOVERLAPPED ov);
    BOOL(WINAPI* WriteFile)(HANDLE h, LPCVOID buf, DWORD size, LPDWORD written, LPOVERLAPPED ov);
    BOOL(WINAPI* GetOverlappedResult)(HANDLE h, LPOVERLAPPED ov, LPDWORD transferred, BOOL wait);
    BOOL(WINAPI* CancelIo)(HANDLE h);
    BOOL(WINAPI* CloseHandle)(HANDLE h);
    DWORD(WINAPI* GetTickCount)(void);
    VOID(WINAPI* Sleep)(DWORD ms);
};

// Names of the simulator's exports, in table order (each is "Sim" + the Win32 name, WINAPI,
// undecorated): SimCreateFileA, SimDeviceIoControl, SimReadFile, SimWriteFile,
// SimGetOverlappedResult, SimCancelIo, SimCloseHandle, SimGetTickCount, SimSleep.
#define Z58_SIMULATOR_DLL "UsbScanSim.dll"
#define Z58_SIMULATOR_ENV "Z58_SIMULATOR"

// The table in force for this process (Win32 unless the simulator setting chose UsbScanSim.dll).
// Returns null when the simulator was asked for and cannot be loaded: the caller reports that like
// a missing device.
const UsbDriverTable* GetUsbDriverTable();

// Test hook: a scripted table used instead of the one above (null restores the normal choice).
void SetUsbDriverTableForTest(const UsbDriverTable* table);

// True when the table's clock is the system's, so that a wait on an event passes its time; the
// simulator's clock passes time only by its own sleep.
bool UsesSystemClock(const UsbDriverTable* table);
