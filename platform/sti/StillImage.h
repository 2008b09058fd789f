// The stand-in still-image object: device list, hardware-notification switch, release.
// Which devices it lists (Z58_STI_MODE):
//   unset or "sim"   "KOVALTE Z58" exactly when the simulated scanner is attached: Z58_SIMULATOR is
//                    set and UsbScanSim.dll (Z58_STI_SIMDLL, else <Windows>\twain_32\Q36M\) loads
//                    and its SimIsAttached() answers nonzero; otherwise an empty list
//   "list:A,B"       the devices A and B (local name and description)
//   "empty"          no device
//   "fail"           StiCreateInstanceW fails
//   "listfail"       GetDeviceList fails and reports one item
// Z58_STI_LOG names a file that receives one line per call of interest.
#pragma once
#include <windows.h>

#include <sti.h>

#include <string>
#include <vector>

// The device names the current mode lists (empty when none).
std::vector<std::string> StiListedDevices();
// The internal name the list gives device i.
std::wstring StiInternalName(size_t i);
void StiLog(const char* fmt, ...);

class StillImage : public IStillImageW {
public:
    StillImage() = default;
    virtual ~StillImage() = default;

    STDMETHODIMP QueryInterface(REFIID riid, LPVOID* ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Initialize(HINSTANCE hinst, DWORD version) override;
    STDMETHODIMP GetDeviceList(DWORD type, DWORD flags, DWORD* count, LPVOID* buffer) override;
    STDMETHODIMP GetDeviceInfo(LPWSTR name, LPVOID* buffer) override;
    STDMETHODIMP CreateDevice(LPWSTR name, DWORD mode, PSTIDEVICE* device, LPUNKNOWN outer) override;
    STDMETHODIMP GetDeviceValue(LPWSTR name, LPWSTR value, LPDWORD type, LPBYTE data, LPDWORD size) override;
    STDMETHODIMP SetDeviceValue(LPWSTR name, LPWSTR value, DWORD type, LPBYTE data, DWORD size) override;
    STDMETHODIMP GetSTILaunchInformation(LPWSTR name, DWORD* event, LPWSTR eventName) override;
    STDMETHODIMP RegisterLaunchApplication(LPWSTR app, LPWSTR command) override;
    STDMETHODIMP UnregisterLaunchApplication(LPWSTR app) override;
    STDMETHODIMP EnableHwNotifications(LPCWSTR name, WINBOOL on) override;
    STDMETHODIMP GetHwNotificationState(LPCWSTR name, WINBOOL* state) override;
    STDMETHODIMP RefreshDeviceBus(LPCWSTR name) override;
    STDMETHODIMP LaunchApplicationForDevice(LPWSTR name, LPWSTR app, LPSTINOTIFY notify) override;
    STDMETHODIMP SetupDeviceParameters(PSTI_DEVICE_INFORMATIONW info) override;
    STDMETHODIMP WriteToErrorLog(DWORD type, LPCWSTR message) override;

private:
    LONG m_refs = 1;
};
