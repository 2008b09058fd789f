#include "StillImage.h"

#include <sti.h>

#include <cstring>

const char kStiDeviceName[] = "KOVALTE Z58";

namespace {
typedef HRESULT(WINAPI* StiCreateInstanceWFn)(HINSTANCE, DWORD, IStillImageW**, LPUNKNOWN);
constexpr DWORD kStiVersion = 2;
}  // namespace

StiOutcome SetScannerButtonNotifications(BOOL enable) {
    HMODULE sti = LoadLibraryA("sti.dll");
    if (!sti) return StiOutcome::ServiceFailed;
    auto create = reinterpret_cast<StiCreateInstanceWFn>(reinterpret_cast<void*>(GetProcAddress(sti, "StiCreateInstanceW")));
    IStillImageW* service = nullptr;
    if (!create || FAILED(create(GetModuleHandleA(nullptr), kStiVersion, &service, nullptr)) || !service) {
        FreeLibrary(sti);
        return StiOutcome::ServiceFailed;
    }

    DWORD count = 0;
    LPVOID buffer = nullptr;
    HRESULT hr = service->GetDeviceList(StiDeviceTypeDefault, 0, &count, &buffer);
    StiOutcome outcome;
    if (FAILED(hr) || !buffer) {
        outcome = count != 0 ? StiOutcome::ServiceFailed : StiOutcome::NoDevices;
    } else if (count == 0) {
        outcome = StiOutcome::NoDevices;
    } else {
        outcome = StiOutcome::NotListed;
        auto* entries = static_cast<STI_DEVICE_INFORMATIONW*>(buffer);
        for (DWORD i = 0; i < count; ++i) {
            char localName[129] = {};
            if (entries[i].pszLocalName)
                WideCharToMultiByte(CP_ACP, 0, entries[i].pszLocalName, -1, localName, sizeof localName - 1,
                                    nullptr, nullptr);
            if (std::strcmp(localName, kStiDeviceName) == 0) {
                service->EnableHwNotifications(entries[i].szDeviceInternalName, enable);
                outcome = StiOutcome::Switched;
                break;
            }
        }
    }
    if (buffer) LocalFree(buffer);
    service->Release();
    FreeLibrary(sti);
    return outcome;
}
