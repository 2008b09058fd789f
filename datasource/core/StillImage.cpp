/*
 * Asks the Windows still-image service whether the scanner is listed, and switches its button
 * notifications. Both public functions go through one helper that loads sti.dll, fetches the
 * device list, runs the caller's action on the first device with the matching name and releases
 * everything again. They differ in the name field compared and in the action.
 */
#include "StillImage.h"

#include <sti.h>

#include <cstring>

const char kStiDeviceName[] = "KOVALTE Z58";

namespace {
typedef HRESULT(WINAPI* StiCreateInstanceWFn)(HINSTANCE, DWORD, IStillImageW**, LPUNKNOWN);
constexpr DWORD kStiVersion = 2;
}  // namespace

namespace {
// Runs the action on the listed scanner: the device whose name (from the entry's field, converted
// to the ANSI code page) is kStiDeviceName.
template <typename Action>
StiOutcome WithListedScanner(LPWSTR STI_DEVICE_INFORMATIONW::*name, Action action) {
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
        // A failed call that still reports devices is a service failure; with a count of 0 it is
        // taken as an empty list.
        outcome = count != 0 ? StiOutcome::ServiceFailed : StiOutcome::NoDevices;
    } else if (count == 0) {
        outcome = StiOutcome::NoDevices;
    } else {
        outcome = StiOutcome::NotListed;
        auto* entries = static_cast<STI_DEVICE_INFORMATIONW*>(buffer);
        for (DWORD i = 0; i < count; ++i) {
            // Zeroed, with only 128 of the 129 bytes offered to the conversion, so strcmp finds an
            // end even when a name does not fit.
            char text[129] = {};
            if (entries[i].*name)
                WideCharToMultiByte(CP_ACP, 0, entries[i].*name, -1, text, sizeof text - 1, nullptr, nullptr);
            if (std::strcmp(text, kStiDeviceName) == 0) {
                action(service, entries[i]);
                outcome = StiOutcome::Switched;
                break;
            }
        }
    }
    if (buffer) LocalFree(buffer);
    // The service goes before its library, since Release runs code inside sti.dll.
    service->Release();
    FreeLibrary(sti);
    return outcome;
}
}  // namespace

StiOutcome SetScannerButtonNotifications(BOOL enable) {
    return WithListedScanner(&STI_DEVICE_INFORMATIONW::pszLocalName,
                             [enable](IStillImageW* service, STI_DEVICE_INFORMATIONW& device) {
                                 service->EnableHwNotifications(device.szDeviceInternalName, enable);
                             });
}

BOOL IsScannerListed() {
    // With an empty action, Switched only means that a matching device was found.
    return WithListedScanner(&STI_DEVICE_INFORMATIONW::pszDeviceDescription,
                             [](IStillImageW*, STI_DEVICE_INFORMATIONW&) {}) == StiOutcome::Switched;
}
