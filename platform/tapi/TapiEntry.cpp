// tapi32.dll: the line functions of the stand-in TAPI service. Lines are data modems whose calls
// are pass-through calls: the port is handed to the application ("comm/datamodem"), which dials
// itself; dialling by the service is not offered. Notifications go through a hidden window
// (LINEINITIALIZEEXOPTION_USEHIDDENWINDOW), so lineInitializeExA and lineShutdown belong on the
// thread that runs the application's message loop.
#include <cstring>
#include <string>

#include "TapiStandIn.h"

using namespace tapistandin;

namespace {

// Upper end of the version range this service accepts. lineNegotiateAPIVersion cuts a higher offer
// down to it, while lineGetDevCapsA and lineOpenA refuse a version above it.
constexpr DWORD kHighestVersion = TAPI_VERSION2_2;
// Used twice, so that what is reported and what is accepted agree: lineGetDevCapsA reports these
// modes and lineOpenA refuses an owner who asks for a bit outside them.
constexpr DWORD kLineMediaModes = LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM;
const char kProviderInfo[] = "Z58 stand-in data modem";
// sizeof counts 21 bytes: "comm" and its NUL (5), "comm/datamodem" and its NUL (15), and the
// closing NUL that ends the list.
const char kDeviceClasses[] = "comm\0comm/datamodem\0";  // with the list's final NUL: sizeof

// Turns a null or unwritable pointer into an error code instead of a fault. For variable-size
// records the callers use it twice: first on the leading DWORDs, so that dwTotalSize can be read,
// then on the whole size the record declares.
bool Valid(const void* p, size_t size) { return p && !IsBadWritePtr(const_cast<void*>(p), size); }

// Copies a variable part behind the fixed part of a TAPI record, when it fits.
void PutVariable(BYTE* record, DWORD total, DWORD& used, const void* data, DWORD size, DWORD& sizeField, DWORD& offsetField) {
    // A part that does not fit leaves its size and offset fields alone. They then read as zero,
    // because the callers clear the record first.
    if (used + size > total) return;
    std::memcpy(record + used, data, size);
    sizeField = size;
    // Offsets count from the start of the record. With used at 252 and a 6-byte name, the name
    // gets offset 252 and the next part starts at 258.
    offsetField = used;
    used += size;
}

}  // namespace

// Attaching creates the lock that every line function enters, so it has to happen before the first
// of them runs.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
        ModuleAttach(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        ModuleDetach();
    }
    return TRUE;
}

extern "C" LONG WINAPI lineInitializeExA(HLINEAPP* lphLineApp, HINSTANCE, LINECALLBACK lpfnCallback, LPCSTR lpszFriendlyAppName,
                                         DWORD* lpdwNumDevs, DWORD* lpdwAPIVersion, LINEINITIALIZEEXPARAMS* params) {
    if (!Valid(lphLineApp, sizeof *lphLineApp) || !Valid(lpdwNumDevs, sizeof *lpdwNumDevs) ||
        !Valid(lpdwAPIVersion, sizeof *lpdwAPIVersion) || !Valid(params, sizeof *params))
        return LINEERR_INVALPOINTER;
    // The size is checked before the options, so a caller refused for its options still gets
    // dwNeededSize and dwUsedSize filled in.
    if (params->dwTotalSize < sizeof *params) return LINEERR_STRUCTURETOOSMALL;
    params->dwNeededSize = params->dwUsedSize = sizeof *params;
    // Compared for equality, not as a bit test: the completion-port option is 3 and would pass a
    // test for bit 1. A missing callback is refused here too, since NotifyProc calls it without
    // checking.
    if (params->dwOptions != LINEINITIALIZEEXOPTION_USEHIDDENWINDOW || !lpfnCallback) {
        Log("lineInitializeExA options %lu -> refused (hidden-window notification only)", static_cast<unsigned long>(params->dwOptions));
        return LINEERR_INVALPARAM;
    }
    const std::string name = lpszFriendlyAppName ? lpszFriendlyAppName : "";
    ServiceLock lock;
    // AddApp creates the notification window on the calling thread, which ties this application's
    // callbacks to that thread's message loop. The output values are written only after it
    // succeeds.
    const HLINEAPP app = lock.s.AddApp(lpfnCallback, name);
    if (!app) return LINEERR_OPERATIONFAILED;
    const App* a = lock.s.FindApp(app);
    *lphLineApp = app;
    *lpdwNumDevs = static_cast<DWORD>(a->devices.size());
    *lpdwAPIVersion = kHighestVersion;
    Log("lineInitializeExA app %lu '%s' lines %lu", static_cast<unsigned long>(app), name.c_str(),
        static_cast<unsigned long>(a->devices.size()));
    return 0;
}

extern "C" LONG WINAPI lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD low, DWORD high, DWORD* lpdwAPIVersion,
                                               LINEEXTENSIONID* lpExtensionID) {
    if (!Valid(lpdwAPIVersion, sizeof *lpdwAPIVersion) || !Valid(lpExtensionID, sizeof *lpExtensionID)) return LINEERR_INVALPOINTER;
    ServiceLock lock;
    const App* a = lock.s.FindApp(hLineApp);
    if (!a) return LINEERR_INVALAPPHANDLE;
    if (dwDeviceID >= a->devices.size()) return LINEERR_BADDEVICEID;
    // The ranges [low, high] and [1.4, 2.2] must overlap. The answer is the smaller of the two
    // upper ends: an offer of 1.4 to 3.0 gives 0x00020002, an offer of 1.4 to 2.0 gives
    // 0x00020000.
    if (high < TAPI_VERSION1_4 || low > kHighestVersion || low > high) return LINEERR_INCOMPATIBLEAPIVERSION;
    *lpdwAPIVersion = high < kHighestVersion ? high : kHighestVersion;
    // An all-zero extension ID tells the application that the line has no device-specific
    // extensions.
    std::memset(lpExtensionID, 0, sizeof *lpExtensionID);
    Log("lineNegotiateAPIVersion line %lu -> %08lx", static_cast<unsigned long>(dwDeviceID), static_cast<unsigned long>(*lpdwAPIVersion));
    return 0;
}

extern "C" LONG WINAPI lineGetDevCapsA(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion, DWORD, LINEDEVCAPS* caps) {
    // Only the three size fields are tested here; the full length is not known until dwTotalSize
    // has been read.
    if (!Valid(caps, sizeof(DWORD) * 3)) return LINEERR_INVALPOINTER;
    // A 1.4 caller's fixed part ends before dwSettableDevStatus, at 240 bytes instead of 252.
    // Everything written below must stay inside the size chosen here. The version itself is
    // checked further down, once the handle and device are known to be good.
    const DWORD fixed = dwAPIVersion >= TAPI_VERSION2_0 ? sizeof(LINEDEVCAPS) : kLineDevCapsSize1_4;
    if (caps->dwTotalSize < fixed || !Valid(caps, caps->dwTotalSize)) return LINEERR_STRUCTURETOOSMALL;
    ServiceLock lock;
    const App* a = lock.s.FindApp(hLineApp);
    if (!a) return LINEERR_INVALAPPHANDLE;
    if (dwDeviceID >= a->devices.size()) return LINEERR_BADDEVICEID;
    if (dwAPIVersion < TAPI_VERSION1_4 || dwAPIVersion > kHighestVersion) return LINEERR_INCOMPATIBLEAPIVERSION;
    const Device& d = a->devices[dwDeviceID];
    const DWORD total = caps->dwTotalSize;
    // Starts behind dwTotalSize, which belongs to the caller, and stops at the caller's own fixed
    // size. Clearing sizeof(LINEDEVCAPS) for a 1.4 caller would overwrite 12 bytes that may hold
    // something else.
    std::memset(reinterpret_cast<BYTE*>(caps) + sizeof(DWORD), 0, fixed - sizeof(DWORD));
    caps->dwTotalSize = total;
    // Device IDs count from 0, permanent line IDs from 1. The ID follows the position in
    // Z58_TAPI_LINES, so reordering that list changes it.
    caps->dwPermanentLineID = dwDeviceID + 1;
    caps->dwStringFormat = STRINGFORMAT_ASCII;
    caps->dwAddressModes = LINEADDRESSMODE_ADDRESSID;
    caps->dwNumAddresses = 1;
    caps->dwBearerModes = LINEBEARERMODE_VOICE | LINEBEARERMODE_PASSTHROUGH;
    caps->dwMaxRate = 19200;
    caps->dwMediaModes = kLineMediaModes;
    caps->dwMaxNumActiveCalls = 1;
    const DWORD nameSize = static_cast<DWORD>(d.name.size() + 1);
    // For the name "Modem" (6 bytes with its NUL) a 2.x caller needs 252 + 6 + 24 + 21 = 303
    // bytes, a 1.4 caller 240 + 6 + 24 = 270.
    caps->dwNeededSize = fixed + nameSize + sizeof kProviderInfo + (fixed == sizeof(LINEDEVCAPS) ? sizeof kDeviceClasses : 0);
    DWORD used = fixed;
    BYTE* record = reinterpret_cast<BYTE*>(caps);
    // The strings are written all together or not at all. A buffer that is too small still returns
    // 0, with dwUsedSize equal to the fixed part; the caller sees dwNeededSize above dwTotalSize
    // and can repeat the call with a larger buffer.
    if (caps->dwNeededSize <= total) {
        PutVariable(record, total, used, d.name.c_str(), nameSize, caps->dwLineNameSize, caps->dwLineNameOffset);
        PutVariable(record, total, used, kProviderInfo, sizeof kProviderInfo, caps->dwProviderInfoSize, caps->dwProviderInfoOffset);
        // The device class fields lie beyond a 1.4 caller's fixed part, so they may be touched
        // only for the full record.
        if (fixed == sizeof(LINEDEVCAPS))
            PutVariable(record, total, used, kDeviceClasses, sizeof kDeviceClasses, caps->dwDeviceClassesSize, caps->dwDeviceClassesOffset);
    }
    caps->dwUsedSize = used;
    Log("lineGetDevCapsA line %lu '%s' media %s", static_cast<unsigned long>(dwDeviceID), d.name.c_str(),
        MediaModeNames(kLineMediaModes).c_str());
    return 0;
}

extern "C" LONG WINAPI lineOpenA(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* lphLine, DWORD dwAPIVersion, DWORD,
                                 DWORD_PTR dwCallbackInstance, DWORD dwPrivileges, DWORD dwMediaModes, const LINECALLPARAMS*) {
    if (!Valid(lphLine, sizeof *lphLine)) return LINEERR_INVALPOINTER;
    ServiceLock lock;
    const App* a = lock.s.FindApp(hLineApp);
    if (!a) return LINEERR_INVALAPPHANDLE;
    // LINEMAPPER is refused here as well: 0xFFFFFFFF is beyond any list index, and no line is
    // picked on the caller's behalf.
    if (dwDeviceID >= a->devices.size()) return LINEERR_BADDEVICEID;
    if (dwAPIVersion < TAPI_VERSION1_4 || dwAPIVersion > kHighestVersion) return LINEERR_INCOMPATIBLEAPIVERSION;
    // Accepts the values 1, 2, 4 and 6. NONE is a bit of its own, so 0 is refused, and so is NONE
    // combined with another privilege.
    if (dwPrivileges != LINECALLPRIVILEGE_NONE && dwPrivileges != LINECALLPRIVILEGE_OWNER &&
        dwPrivileges != LINECALLPRIVILEGE_MONITOR && dwPrivileges != (LINECALLPRIVILEGE_OWNER | LINECALLPRIVILEGE_MONITOR))
        return LINEERR_INVALCALLPRIVILEGE;
    // Media modes matter only to an owner, who must name at least one and only supported ones.
    // DATAMODEM (0x10) passes; DATAMODEM with G3FAX (0x30) is refused because 0x20 remains after
    // masking. Opening a line does not touch the port; lineMakeCallA does that.
    if ((dwPrivileges & LINECALLPRIVILEGE_OWNER) && (!dwMediaModes || (dwMediaModes & ~kLineMediaModes))) {
        Log("lineOpenA line %lu media %s -> refused", static_cast<unsigned long>(dwDeviceID), MediaModeNames(dwMediaModes).c_str());
        return LINEERR_INVALMEDIAMODE;
    }
    *lphLine = lock.s.AddLine(hLineApp, dwDeviceID, dwCallbackInstance);
    Log("lineOpenA line %lu '%s' handle %lu media %s", static_cast<unsigned long>(dwDeviceID), a->devices[dwDeviceID].name.c_str(),
        static_cast<unsigned long>(*lphLine), MediaModeNames(dwMediaModes).c_str());
    return 0;
}

extern "C" LONG WINAPI lineMakeCallA(HLINE hLine, HCALL* lphCall, LPCSTR lpszDestAddress, DWORD, const LINECALLPARAMS* params) {
    if (!Valid(lphCall, sizeof *lphCall)) return LINEERR_INVALPOINTER;
    ServiceLock lock;
    const Line* l = lock.s.FindLine(hLine);
    if (!l) return LINEERR_INVALLINEHANDLE;
    // dwTotalSize must cover the 1.4 record (112 bytes), so longer 2.0 records pass too. The
    // bearer mode has to be exactly PASSTHROUGH; combined with VOICE it is refused.
    const bool passThrough = params && params->dwTotalSize >= kLineCallParamsSize1_4 && params->dwBearerMode == LINEBEARERMODE_PASSTHROUGH;
    if (!passThrough) {
        Log("lineMakeCallA line %lu -> refused (pass-through calls only)", static_cast<unsigned long>(hLine));
        return params ? LINEERR_INVALBEARERMODE : LINEERR_OPERATIONUNAVAIL;
    }
    // The application dials by itself over the port, so a number given here is an error. Null and
    // "" both mean no number.
    if (lpszDestAddress && *lpszDestAddress) return LINEERR_INVALCALLPARAMS;
    // One call per line, whatever its state: an idle call still blocks the line until
    // lineDeallocateCall removes it.
    if (lock.s.CallOnLine(hLine)) return LINEERR_CALLUNAVAIL;
    const App* a = lock.s.FindApp(l->app);
    const Device& d = a->devices[l->device];
    // The number returned to the caller is the one LINE_REPLY later carries in dwParam1, which is
    // how the application matches the two.
    const DWORD request = lock.s.NextRequest();
    Log("lineMakeCallA line %lu PASSTHROUGH port %s request %lu", static_cast<unsigned long>(hLine), d.port.c_str(),
        static_cast<unsigned long>(request));
    // The device prefix lets CreateFile open ports above COM9: "COM12" becomes \\.\COM12.
    const std::string path = "\\\\.\\" + d.port;
    // Share mode 0 makes the open fail while anyone else holds the port, including an application
    // that kept its handle from an earlier call. The overlapped flag also applies to the copies
    // lineGetIDA gives out, so their users must do overlapped I/O.
    HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    *lphCall = 0;
    // A port that cannot be opened is reported through LINE_REPLY, not through the return value:
    // the caller gets a positive request id, and the call handle stays 0.
    if (port == INVALID_HANDLE_VALUE) {
        Log("LINE_REPLY request %lu port %s error %lu", static_cast<unsigned long>(request), d.port.c_str(), GetLastError());
        lock.s.Notify(l->app, 0, LINE_REPLY, l->instance, request, static_cast<DWORD_PTR>(LINEERR_RESOURCEUNAVAIL), 0);
        return static_cast<LONG>(request);
    }
    // From here the call record owns the port handle; lineDrop or RemoveCall closes it.
    const HCALL call = lock.s.AddCall(hLine, port);
    *lphCall = call;
    Log("LINE_REPLY request %lu ok call %lu", static_cast<unsigned long>(request), static_cast<unsigned long>(call));
    // The reply is queued before the state change, so the application hears that its request
    // succeeded before it sees CONNECTED. Neither can be delivered until the lock is released, by
    // which time the call handle has been written.
    lock.s.Notify(l->app, 0, LINE_REPLY, l->instance, request, 0, 0);
    lock.s.SetCallState(*lock.s.FindCall(call), LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE);
    return static_cast<LONG>(request);
}

extern "C" LONG WINAPI lineGetIDA(HLINE hLine, DWORD, HCALL hCall, DWORD dwSelect, VARSTRING* id, LPCSTR lpszDeviceClass) {
    if (!Valid(id, sizeof(DWORD)) || !lpszDeviceClass) return LINEERR_INVALPOINTER;
    if (id->dwTotalSize < sizeof *id || !Valid(id, id->dwTotalSize)) return LINEERR_STRUCTURETOOSMALL;
    ServiceLock lock;
    // A line without a call is acceptable at this point and leaves c null. That is enough for
    // class "comm", while "comm/datamodem" needs a connected call.
    const Call* c = nullptr;
    if (dwSelect == LINECALLSELECT_CALL) c = lock.s.FindCall(hCall);
    else if (dwSelect == LINECALLSELECT_LINE) c = lock.s.FindLine(hLine) ? lock.s.CallOnLine(hLine) : nullptr;
    else return LINEERR_INVALCALLSELECT;
    if (dwSelect == LINECALLSELECT_CALL && !c) return LINEERR_INVALCALLHANDLE;
    if (dwSelect == LINECALLSELECT_LINE && !lock.s.FindLine(hLine)) return LINEERR_INVALLINEHANDLE;
    const Line* l = c ? lock.s.FindLine(c->line) : lock.s.FindLine(hLine);
    const std::string name = lock.s.FindApp(l->app)->devices[l->device].name;
    const bool datamodem = lstrcmpiA(lpszDeviceClass, "comm/datamodem") == 0;
    if (!datamodem && lstrcmpiA(lpszDeviceClass, "comm") != 0) return LINEERR_INVALDEVICECLASS;
    const DWORD total = id->dwTotalSize;
    // Clears the whole header, including dwTotalSize, which is why it was saved first.
    std::memset(id, 0, sizeof *id);
    id->dwTotalSize = total;
    id->dwUsedSize = sizeof *id;
    const DWORD nameSize = static_cast<DWORD>(name.size() + 1);
    BYTE* record = reinterpret_cast<BYTE*>(id);
    if (!datamodem) {
        id->dwStringFormat = STRINGFORMAT_ASCII;
        id->dwNeededSize = sizeof *id + nameSize;
        // Passing dwUsedSize itself as the running position updates the record directly. If the
        // name does not fit, only dwNeededSize tells the caller, and the result is still 0.
        PutVariable(record, total, id->dwUsedSize, name.c_str(), nameSize, id->dwStringSize, id->dwStringOffset);
        return 0;
    }
    // The port's handle (the caller's own copy, which it closes) and the device's name.
    if (!c || c->port == INVALID_HANDLE_VALUE || c->state != LINECALLSTATE_CONNECTED) return LINEERR_INVALCALLSTATE;
    id->dwStringFormat = STRINGFORMAT_BINARY;
    id->dwNeededSize = sizeof *id + sizeof(HANDLE) + nameSize;
    // Must come before DuplicateHandle: a caller with too small a buffer would never learn the
    // copied handle and could not close it.
    if (id->dwNeededSize > total) return 0;
    HANDLE copy = nullptr;
    // A separate copy keeps the application's handle usable after lineDrop has closed the
    // service's own.
    if (!DuplicateHandle(GetCurrentProcess(), c->port, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return LINEERR_OPERATIONFAILED;
    // The handle comes directly behind the 24-byte header and the name directly behind the handle.
    // With a 4-byte handle and "Modem" that makes 24 + 4 + 6 = 34 bytes.
    std::memcpy(record + sizeof *id, &copy, sizeof copy);
    std::memcpy(record + sizeof *id + sizeof copy, name.c_str(), nameSize);
    id->dwStringOffset = sizeof *id;
    id->dwStringSize = sizeof copy + nameSize;
    id->dwUsedSize = id->dwNeededSize;
    Log("lineGetIDA call %lu comm/datamodem '%s'", static_cast<unsigned long>(c->id), name.c_str());
    return 0;
}

extern "C" LONG WINAPI lineDrop(HCALL hCall, LPCSTR, DWORD) {
    ServiceLock lock;
    Call* c = lock.s.FindCall(hCall);
    if (!c) return LINEERR_INVALCALLHANDLE;
    // Only an idle call is refused, since it has already been dropped.
    if (c->state == LINECALLSTATE_IDLE) return LINEERR_INVALCALLSTATE;
    const DWORD request = lock.s.NextRequest();
    Log("lineDrop call %lu request %lu", static_cast<unsigned long>(hCall), static_cast<unsigned long>(request));
    // Hang-up: DTR off (a pseudo-terminal cannot), then the service lets go of the port; the line
    // drops when the application has closed its handle too.
    if (c->port != INVALID_HANDLE_VALUE) {
        // The outcome is only logged; the port is closed either way.
        if (EscapeCommFunction(c->port, CLRDTR)) Log("CLRDTR ok");
        else Log("CLRDTR failed %lu", GetLastError());
        CloseHandle(c->port);
        // Marks the port as gone, so that RemoveCall does not close the same handle a second time.
        c->port = INVALID_HANDLE_VALUE;
    }
    const Line* l = lock.s.FindLine(c->line);
    Log("LINE_REPLY request %lu ok", static_cast<unsigned long>(request));
    lock.s.Notify(l->app, 0, LINE_REPLY, l->instance, request, 0, 0);
    // Both changes are queued in this order, but the record is already IDLE when the first
    // callback runs, so the application may deallocate the call from within it. The record itself
    // stays until then.
    lock.s.SetCallState(*c, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL);
    lock.s.SetCallState(*c, LINECALLSTATE_IDLE, 0);
    return static_cast<LONG>(request);
}

extern "C" LONG WINAPI lineDeallocateCall(HCALL hCall) {
    ServiceLock lock;
    Call* c = lock.s.FindCall(hCall);
    if (!c) return LINEERR_INVALCALLHANDLE;
    // The call must have been dropped first; refusing here keeps a connected port from being
    // closed by a mere release of the handle.
    if (c->state != LINECALLSTATE_IDLE) {
        Log("lineDeallocateCall call %lu -> refused (%s)", static_cast<unsigned long>(hCall), CallStateName(c->state));
        return LINEERR_INVALCALLSTATE;
    }
    lock.s.RemoveCall(hCall);
    Log("lineDeallocateCall call %lu", static_cast<unsigned long>(hCall));
    return 0;
}

extern "C" LONG WINAPI lineClose(HLINE hLine) {
    ServiceLock lock;
    if (!lock.s.FindLine(hLine)) return LINEERR_INVALLINEHANDLE;
    // A remaining call does not prevent closing. RemoveLine closes its port and deletes it without
    // queuing DISCONNECTED or IDLE, so the log line is the only trace.
    if (const Call* c = lock.s.CallOnLine(hLine)) Log("lineClose drops call %lu", static_cast<unsigned long>(c->id));
    lock.s.RemoveLine(hLine);
    Log("lineClose line %lu", static_cast<unsigned long>(hLine));
    return 0;
}

extern "C" LONG WINAPI lineShutdown(HLINEAPP hLineApp) {
    ServiceLock lock;
    if (!lock.s.FindApp(hLineApp)) return LINEERR_INVALAPPHANDLE;
    // Lines and calls that are still open go with the application, and notices still queued for it
    // are discarded.
    lock.s.RemoveApp(hLineApp);
    Log("lineShutdown app %lu", static_cast<unsigned long>(hLineApp));
    return 0;
}
