/*
 * Builds, checks and tears down the single controller, and keeps its last-error state.
 * PelcoreAttach constructs the object and publishes it in g_controller only if every work area and
 * helper object could be had; PelcoreDetach ends scanning, closes the device and then deletes it.
 * In between, Fail, Warn and Succeed write lastError, which holds just the latest result.
 */
#include "ScanController.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <type_traits>

#include "PelcoreApi.h"

ScanController* g_controller = nullptr;

namespace {
// The work areas come zero-filled from the system (calloc), so that a loaded library touches no
// page of them before it uses them.
template <typename T>
T* Zeroed(size_t count) {
    // calloc and free run no constructors or destructors, so a type that needs either must not
    // compile here.
    static_assert(std::is_trivial_v<T>, "plain records only");
    return static_cast<T*>(calloc(count, sizeof(T)));
}
}  // namespace

ScanController::ScanController() {
    // Checksum and body pointers are views into systemRecord, so a write through one shows in the
    // other names. They point into this very object, which a member-wise copy would get wrong.
    recordChecksum = reinterpret_cast<uint32_t*>(systemRecord);
    recordBody = systemRecord + kSystemRecordBodyOffset;

    imageBuffer = Zeroed<uint8_t>(kWorkBufferBytes);
    imageReadPos = imageWritePos = imageBuffer;
    extraBuffer = Zeroed<uint8_t>(kExtraBufferBytes);
    averagedLine = Zeroed<uint16_t>(3 * kLinePixels);
    darkProfile = Zeroed<uint16_t>(3 * kLinePixels);
    whiteProfile = Zeroed<uint16_t>(3 * kLinePixels);
    gainRows = Zeroed<float>(3 * kLinePixels);
    maxRatioRow = Zeroed<float>(kLinePixels);
    minRatioRow = Zeroed<float>(kLinePixels);
    scratchRow = Zeroed<uint16_t>(kLinePixels);
    scratchRow2 = Zeroed<uint16_t>(kLinePixels);
    darkRows = Zeroed<uint16_t>(3 * kLinePixels);
    profileCache = Zeroed<ProfileCacheSlot>(kProfileCacheSlots);
    smartProfile = Zeroed<SmartProfileSlot>(1);
    // One entry for each 16-bit sample value per colour: 3 x 65536 x 2 = 393216 bytes.
    toneTables = Zeroed<uint16_t>(3 * 65536);

    // Working folders at the root of the Windows drive.
    char windows[MAX_PATH] = "";
    UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
    // Cuts "C:\\Windows" (n = 10) after its third character, leaving "C:\\". A result of 0 means
    // failure and one of MAX_PATH or more means the buffer was too small, so both take the
    // fallback.
    if (n >= 3 && n < MAX_PATH) windows[3] = '\0';
    else strcpy(windows, "C:\\");
    snprintf(workingFolder, sizeof workingFolder, "%sPelcore\\", windows);
    snprintf(testFolder, sizeof testFolder, "%sPelTest\\", workingFolder);
    if (diagnosticSwitch) CreateDirectoryA(workingFolder, nullptr);

    module = CreateAsicModule();

    // Allocation failures are gathered here instead of stopping the constructor; the destructor
    // can still run, as free accepts null.
    constructed_ = imageBuffer && extraBuffer && averagedLine && darkProfile && whiteProfile && gainRows &&
                   maxRatioRow && minRatioRow && scratchRow && scratchRow2 && darkRows && profileCache &&
                   smartProfile && toneTables && messages.Constructed() && lineConverter.Constructed() && module;
}

ScanController::~ScanController() {
    DeleteAsicModule(module);
    module = nullptr;
    free(imageBuffer);
    free(extraBuffer);
    free(averagedLine);
    free(darkProfile);
    free(whiteProfile);
    free(gainRows);
    free(maxRatioRow);
    free(minRatioRow);
    free(scratchRow);
    free(scratchRow2);
    free(darkRows);
    free(profileCache);
    free(smartProfile);
    free(toneTables);
}

uint8_t ScanController::Fail(uint8_t code) {
    lastError = code;
    if (diagnosticSwitch) {
        // The code's kind picks the box, so a warning code passed to Fail is still shown as a
        // warning.
        if (PelCodeKind(code) == 'W') messages.ShowWarning("Pelcore", PelCodeText(code));
        else messages.ShowError("Pelcore", code, PelCodeText(code));
    }
    return code;
}

void ScanController::Warn(uint8_t code) {
    lastError = code;
    if (diagnosticSwitch) messages.ShowWarning("Pelcore", PelCodeText(code));
}

uint8_t ScanController::Succeed() {
    lastError = PEL_OK;
    return PEL_OK;
}

// When open, lastError keeps its earlier value; only the failing path writes it.
uint8_t ScanController::RequireOpen() { return opened ? uint8_t(PEL_OK) : Fail(PEL_ERR_STATE); }

void ScanController::BusyWait(DWORD ms) { CalWait(ms); }

bool PelcoreAttach() {
    // Repeated attaches are not counted: the first detach deletes the controller.
    if (g_controller) return true;
    auto* c = new (std::nothrow) ScanController;
    if (!c) return false;
    if (!c->Constructed()) {
        delete c;
        return false;
    }
    g_controller = c;
    return true;
}

void PelcoreDetach() {
    if (!g_controller) return;
    // A running scan is ended before the device is closed, so nothing frees memory under the reader.
    if (g_controller->scanning) Pel_AbortScan();
    // Must precede the delete, because the exports work through g_controller.
    Pel_CloseDevice();
    delete g_controller;
    g_controller = nullptr;
}
