/*
 * Presents a still-image service whose device list comes from environment variables and, in
 * simulator mode, from a probe of a simulator DLL. StiListedDevices builds the list anew on each
 * call, and GetDeviceList packs it into one block for the caller. Devices are known by an internal
 * name made from their position, which the notification methods check against the current list.
 * The on and off switches are shared by all StillImage objects in the process.
 */
#include <windows.h>
#include <initguid.h>
#include "StillImage.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "../win32/envlog.h"

namespace {

std::string Env(const char* name) {
    char buf[1024];
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    // For a buffer that is too small Windows returns the size needed, so a value of 1024
    // characters or more reads as empty, just like an unset one.
    return (n && n < sizeof buf) ? std::string(buf) : std::string();
}

bool SimulatorAttached() {
    // Only the presence of the variable counts: with no buffer the call returns the size needed,
    // and 0 means that it is not set.
    if (GetEnvironmentVariableA("Z58_SIMULATOR", nullptr, 0) == 0) return false;
    std::string path = Env("Z58_STI_SIMDLL");
    if (path.empty()) {
        char win[MAX_PATH];
        UINT n = GetWindowsDirectoryA(win, MAX_PATH);
        if (!n || n >= MAX_PATH) return false;
        path = std::string(win) + "\\twain_32\\Q36M\\UsbScanSim.dll";
    }
    // The flag lets the DLL's own dependencies be found in its folder, which requires a full path.
    HMODULE m = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m) return false;
    // No arguments, so either calling convention fits.
    auto attached = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(m, "SimIsAttached")));
    // A missing export counts as not attached. The answer must be fetched before FreeLibrary,
    // which may unmap the function.
    bool yes = attached && attached() != 0;
    FreeLibrary(m);
    return yes;
}

// Notification switches by internal name while the library is loaded (the service keeps them per
// device).
std::vector<std::pair<std::wstring, BOOL>>& Switches() {
    static std::vector<std::pair<std::wstring, BOOL>> s;
    return s;
}

std::string Narrow(LPCWSTR w) {
    if (!w) return "(null)";
    char buf[256];
    int n = WideCharToMultiByte(CP_ACP, 0, w, -1, buf, sizeof buf, nullptr, nullptr);
    // A zero count means that the conversion failed, for instance because the text does not fit
    // into 256 bytes.
    return n ? std::string(buf) : std::string("?");
}

bool Known(LPCWSTR name) {
    if (!name) return false;
    // Counted anew each time, so a name stops being known when its device leaves the list. With
    // two devices only the endings 0000 and 0001 match.
    size_t count = StiListedDevices().size();
    for (size_t i = 0; i < count; ++i)
        if (StiInternalName(i) == name) return true;
    return false;
}

}  // namespace

std::vector<std::string> StiListedDevices() {
    std::string mode = Env("Z58_STI_MODE");
    std::vector<std::string> names;
    // Modes other than these and the "list:" form, such as "listfail", give an empty list.
    if (mode.empty() || mode == "sim") {
        if (SimulatorAttached()) names.push_back("KOVALTE Z58");
    } else if (mode.rfind("list:", 0) == 0) {
        std::string rest = mode.substr(5);
        size_t start = 0;
        // Empty pieces are skipped: "list:A,,B" gives A and B. After the last piece start lies one
        // past the size, which ends the loop.
        while (start <= rest.size()) {
            size_t end = rest.find(',', start);
            if (end == std::string::npos) end = rest.size();
            if (end > start) names.push_back(rest.substr(start, end - start));
            start = end + 1;
        }
    }
    return names;
}

// The index is padded to four digits, so 3 ends in 0003. The name follows the position, not the
// device.
std::wstring StiInternalName(size_t i) {
    wchar_t buf[64];
    std::swprintf(buf, 64, L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\%04u", unsigned(i));
    return buf;
}

void StiLog(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    AppendEnvLogV("Z58_STI_LOG", fmt, ap);
    va_end(ap);
}

STDMETHODIMP StillImage::QueryInterface(REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IStillImageW)) {
        *ppv = static_cast<IStillImageW*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) StillImage::AddRef() { return ULONG(InterlockedIncrement(&m_refs)); }

STDMETHODIMP_(ULONG) StillImage::Release() {
    // The count is kept in a local because the object may be gone by the return.
    LONG n = InterlockedDecrement(&m_refs);
    if (n == 0) {
        StiLog("release");
        delete this;
    }
    return ULONG(n);
}

STDMETHODIMP StillImage::Initialize(HINSTANCE, DWORD) { return S_OK; }

STDMETHODIMP StillImage::GetDeviceList(DWORD type, DWORD flags, DWORD* count, LPVOID* buffer) {
    if (!count || !buffer) return E_POINTER;
    *buffer = nullptr;
    // This mode reports a count of 1 along with a null buffer, so callers must go by the returned
    // error and not by the count.
    if (Env("Z58_STI_MODE") == "listfail") {
        *count = 1;
        StiLog("list -> fail");
        return E_FAIL;
    }
    std::vector<std::string> names = StiListedDevices();
    *count = 0;
    StiLog("list type=%lu flags=%lu count=%u", (unsigned long)type, (unsigned long)flags, unsigned(names.size()));
    // No devices is a success with a count of 0 and a null buffer, so there is nothing to free.
    if (names.empty()) return S_OK;
    // One LocalAlloc block: the records, then their texts (the caller frees it with LocalFree).
    const size_t textChars = 64;
    const size_t texts = 4;  // vendor, description, port, local name
    // Each device takes its record plus 4 texts of 64 two-byte characters, which is 512 bytes of
    // text.
    size_t bytes = names.size() * (sizeof(STI_DEVICE_INFORMATIONW) + texts * textChars * sizeof(WCHAR));
    // LPTR fills the block with zeros; the terminators of the names and texts below rely on that.
    auto* block = static_cast<BYTE*>(LocalAlloc(LPTR, bytes));
    if (!block) return E_OUTOFMEMORY;
    auto* info = reinterpret_cast<STI_DEVICE_INFORMATIONW*>(block);
    auto* text = reinterpret_cast<WCHAR*>(block + names.size() * sizeof(STI_DEVICE_INFORMATIONW));
    // Each text gets a fixed slot of 64 characters and at most 63 are written, so the last one
    // stays zero. Slots are used in call order, four per device.
    auto put = [&](const std::string& s) {
        WCHAR* at = text;
        MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, at, int(textChars - 1));
        text += textChars;
        return at;
    };
    for (size_t i = 0; i < names.size(); ++i) {
        STI_DEVICE_INFORMATIONW& d = info[i];
        d.dwSize = sizeof d;
        d.DeviceType = StiDeviceTypeScanner;
        std::wstring internal = StiInternalName(i);
        // At most one character less than the field holds is copied, so the zero at its end
        // remains.
        wcsncpy(d.szDeviceInternalName, internal.c_str(), STI_MAX_INTERNAL_NAME_LENGTH - 1);
        d.DeviceCapabilitiesA.dwGeneric = STI_GENCAP_NOTIFICATIONS | STI_GENCAP_POLLING_NEEDED;
        d.dwHardwareConfiguration = STI_HW_CONFIG_USB;
        d.pszVendorDescription = put("KOVALTE");
        d.pszDeviceDescription = put(names[i]);
        d.pszPortName = put("\\\\.\\UsbScan0");
        d.pszLocalName = put(names[i]);
    }
    *buffer = block;
    *count = DWORD(names.size());
    return S_OK;
}

STDMETHODIMP StillImage::GetDeviceInfo(LPWSTR, LPVOID* buffer) {
    if (buffer) *buffer = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP StillImage::CreateDevice(LPWSTR, DWORD, PSTIDEVICE* device, LPUNKNOWN) {
    if (device) *device = nullptr;
    return E_NOTIMPL;
}

// This group reports E_NOTIMPL without touching its arguments.
STDMETHODIMP StillImage::GetDeviceValue(LPWSTR, LPWSTR, LPDWORD, LPBYTE, LPDWORD) { return E_NOTIMPL; }
STDMETHODIMP StillImage::SetDeviceValue(LPWSTR, LPWSTR, DWORD, LPBYTE, DWORD) { return E_NOTIMPL; }
STDMETHODIMP StillImage::GetSTILaunchInformation(LPWSTR, DWORD*, LPWSTR) { return E_NOTIMPL; }
STDMETHODIMP StillImage::RegisterLaunchApplication(LPWSTR, LPWSTR) { return E_NOTIMPL; }
STDMETHODIMP StillImage::UnregisterLaunchApplication(LPWSTR) { return E_NOTIMPL; }

STDMETHODIMP StillImage::EnableHwNotifications(LPCWSTR name, WINBOOL on) {
    bool known = Known(name);
    StiLog("enable name=%s on=%d -> %s", Narrow(name).c_str(), on ? 1 : 0, known ? "ok" : "unknown");
    // Known also rejects a null name, so the comparisons and the copy below get a real string.
    if (!known) return STIERR_INVALID_DEVICE_NAME;
    for (auto& s : Switches())
        if (s.first == name) {
            s.second = on ? TRUE : FALSE;
            return S_OK;
        }
    // The first switch for a name adds an entry; later ones change it in place, so a name appears
    // once.
    Switches().push_back({name, on ? TRUE : FALSE});
    return S_OK;
}

STDMETHODIMP StillImage::GetHwNotificationState(LPCWSTR name, WINBOOL* state) {
    if (!state) return E_POINTER;
    // An unknown name leaves *state as the caller had it.
    if (!Known(name)) return STIERR_INVALID_DEVICE_NAME;
    *state = TRUE;  // on until switched off
    for (auto& s : Switches())
        if (s.first == name) *state = s.second;
    StiLog("state name=%s -> %d", Narrow(name).c_str(), *state ? 1 : 0);
    return S_OK;
}

// Accepted without doing anything, so callers see success, as with WriteToErrorLog below.
STDMETHODIMP StillImage::RefreshDeviceBus(LPCWSTR) { return S_OK; }
STDMETHODIMP StillImage::LaunchApplicationForDevice(LPWSTR, LPWSTR, LPSTINOTIFY) { return E_NOTIMPL; }
STDMETHODIMP StillImage::SetupDeviceParameters(PSTI_DEVICE_INFORMATIONW) { return E_NOTIMPL; }
STDMETHODIMP StillImage::WriteToErrorLog(DWORD, LPCWSTR) { return S_OK; }
