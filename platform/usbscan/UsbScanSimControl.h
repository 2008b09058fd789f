// The simulator's control calls (UsbScanSim.dll, WINAPI, undecorated), for tests and the test
// bench. Load the DLL and resolve them by name; the pointer types below match the exports.
// At load the DLL reads its scenario from Z58_SIMULATOR (a file path, or "default"; a file that
// cannot be read leaves the scanner unplugged, with the message in SimGetState's "error") and,
// when Z58_SIMULATOR_TRACE names a file, traces every request into it from the start.
//
//   SimLoadScenario(path)      load a scenario file (or "default") and power-cycle; FALSE on a bad
//                              file (the message is in SimGetState's "error")
//   SimReset(powerCycle)       drop transfers and pending requests; with powerCycle also the chip,
//                              its memory, lamps and carriage
//   SimSetFault(setting)       one switch "key=value" as in the [faults] section of a scenario
//                              (every key: platform/usbscan/scenarios/reference.ini)
//                              (also lamp=dead|weak|normal, pending=0|1, mark=0|1, tpu=0|1,
//                              timing=paced|instant)
//   SimPressButton(code)       hold a button (its code bit clears in the input byte) and complete a
//                              waiting device-event request with the code; 0 releases
//   SimGetRegister(reg)        last value written to a register
//   SimGetAfe(reg)             front-end register value
//   SimReadMemory(addr, buf, n) / SimWriteMemory(addr, data, n): chip memory at a start address;
//                              with bit 31 of addr set, the gamma-table space. Read returns the
//                              bytes the stored region holds (the rest of buf gets the fill byte)
//   SimGetState(buf, size)     JSON state (carriage, motor power, lamps, scan, the protocol-warning
//                              count and the first warnings, the set and reset operations on the
//                              callers' request events, the device's time on the requests); returns
//                              the length needed including the terminator
//   SimAdvanceClock(ms)        move the virtual clock on
//   SimTracePath(path)         write the request trace to this file (null or "" stops it)
//   SimIsAttached()            the scanner is plugged in
#pragma once
#include <windows.h>

#define USBSIM_TABLE_SPACE 0x80000000u

typedef BOOL(WINAPI* PFN_SimLoadScenario)(LPCSTR path);
typedef VOID(WINAPI* PFN_SimReset)(BOOL powerCycle);
typedef BOOL(WINAPI* PFN_SimSetFault)(LPCSTR setting);
typedef VOID(WINAPI* PFN_SimPressButton)(BYTE code);
typedef BYTE(WINAPI* PFN_SimGetRegister)(BYTE reg);
typedef WORD(WINAPI* PFN_SimGetAfe)(BYTE reg);
typedef DWORD(WINAPI* PFN_SimReadMemory)(DWORD address, LPVOID buf, DWORD len);
typedef BOOL(WINAPI* PFN_SimWriteMemory)(DWORD address, LPCVOID data, DWORD len);
typedef DWORD(WINAPI* PFN_SimGetState)(LPSTR buf, DWORD size);
typedef VOID(WINAPI* PFN_SimAdvanceClock)(DWORD ms);
typedef BOOL(WINAPI* PFN_SimTracePath)(LPCSTR path);
typedef BOOL(WINAPI* PFN_SimIsAttached)(void);
