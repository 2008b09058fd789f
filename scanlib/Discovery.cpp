// Finding the scanner among the still-image USB devices.
#include <stdio.h>
#include <string.h>

#include "ModelIdentity.h"
#include "ModelTables.h"
#include "PelcoreApi.h"
#include "ScanController.h"
#include "UsbDriverTable.h"

namespace {
constexpr DWORD kIoctlGetDescriptor = 0x80002018;
// Both values mean no handle: CreateFile reports failure with INVALID_HANDLE_VALUE, while a closed
// device leaves null in the field.
bool HandleHeld(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
}  // namespace

// Opens the path and reads the vendor and product numbers. When the descriptor request fails,
// deviceHandle stays set although the result is FALSE, so the caller has to close it.
BOOL ScanController::OpenUsbScanDevice(const char* path) {
    const UsbDriverTable* usb = GetUsbDriverTable();
    if (!usb || !path) return FALSE;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 2 && !HandleHeld(h); ++attempt)
        h = usb->CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_SYSTEM,
                             nullptr);
    if (!HandleHeld(h)) return FALSE;
    deviceHandle = h;

    // The handle is overlapped: the request gets its own OVERLAPPED and is waited for, so the
    // driver never writes the buffer after this function has returned.
    uint8_t descriptor[8] = {};
    DWORD returned = 0;
    OVERLAPPED ov = {};
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!ov.hEvent) return FALSE;
    BOOL ok = usb->DeviceIoControl(h, kIoctlGetDescriptor, descriptor, sizeof descriptor, descriptor,
                                   sizeof descriptor, &returned, &ov);
    // An overlapped request normally returns FALSE with ERROR_IO_PENDING, which is not a failure.
    // The error code has to be read before any other call can change it; the final TRUE then waits
    // for completion.
    if (!ok && GetLastError() == ERROR_IO_PENDING) ok = usb->GetOverlappedResult(h, &ov, &returned, TRUE);
    CloseHandle(ov.hEvent);
    if (!ok) return FALSE;
    // The numbers arrive low byte first, so the bytes 0x34 0x12 give 0x1234.
    usbVendorId = uint16_t(descriptor[0] | descriptor[1] << 8);
    usbProductId = uint16_t(descriptor[2] | descriptor[3] << 8);
    return TRUE;
}

// Closing when nothing is held counts as success. The field is cleared on every path, even after a
// failed close, so the same handle is not closed twice.
BOOL ScanController::CloseDeviceHandle() {
    if (!HandleHeld(deviceHandle)) {
        deviceHandle = nullptr;
        return TRUE;
    }
    const UsbDriverTable* usb = GetUsbDriverTable();
    BOOL ok = usb ? usb->CloseHandle(deviceHandle) : FALSE;
    deviceHandle = nullptr;
    return ok;
}

// Returns 0 with the device still open and the model fields set, or 1 when nothing suitable was
// found. A preset name is the only path tried; without one the numbers 0 to 127 are tried in turn.
uint8_t ScanController::DiscoverDevice() {
    const bool preset = presetDeviceName[0] != '\0';
    const int paths = preset ? 1 : 128;
    for (int n = 0; n < paths; ++n) {
        char path[MAX_PATH];
        if (preset) snprintf(path, sizeof path, "%s", presetDeviceName);
        else snprintf(path, sizeof path, "\\\\.\\UsbScan%d", n);
        if (!OpenUsbScanDevice(path)) {
            // Needed for an open that succeeded but whose descriptor request failed.
            if (HandleHeld(deviceHandle)) CloseDeviceHandle();
            continue;
        }
        if (usbVendorId != kZ58UsbVendorId || usbProductId != kZ58UsbProductId) {
            // A device that does not match must be released before the next path overwrites
            // deviceHandle; if that close fails, the whole search ends.
            if (!CloseDeviceHandle()) return 1;
            continue;
        }
        for (uint8_t m = 0; m < kModelCount; ++m) {
            const ModelDefaults& row = kModelDefaults[m];
            if (row.vendorId == usbVendorId && row.productId == usbProductId) {
                modelIndex = m;
                memcpy(modelName, kModelNames[m], kModelNameBytes);
                return 0;
            }
        }
        if (!CloseDeviceHandle()) return 1;
    }
    return 1;
}

uint8_t PELAPI Pel_FindDevice(void) {
    ScanController* c = g_controller;
    if (!c) return 1;
    // An open device is closed first, so that its handle and module are not left behind.
    if (c->opened) Pel_CloseDevice();
    // Clearing the preset name makes DiscoverDevice go through the numbered paths.
    c->presetDeviceName[0] = '\0';
    if (c->deviceHandle) c->CloseDeviceHandle();
    uint8_t result = c->DiscoverDevice();
    // The search leaves a found device open, so it is closed here; what remains for the caller is
    // the model index and name.
    c->CloseDeviceHandle();
    c->opened = 0;
    return result;
}
