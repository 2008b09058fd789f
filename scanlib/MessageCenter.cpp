/*
 * Shows the controller's message boxes and wraps global memory and library loading so that
 * failures are reported to the user before the caller hears of them. The boxes are modal, so a
 * failing call returns only after the user has answered.
 */
#include "MessageCenter.h"

#include <stdio.h>

#include <new>

// A failed allocation leaves the pointer null, which Constructed() reports.
MessageCenter::MessageCenter() { workArea_ = new (std::nothrow) uint8_t[kWorkAreaBytes](); }

MessageCenter::~MessageCenter() { delete[] workArea_; }

int MessageCenter::ShowDebugMessage(const char* title, const char* text) {
    char caption[300];
    snprintf(caption, sizeof caption, "%s Debugging Message", title ? title : "");
    return MessageBoxA(nullptr, text ? text : "", caption, MB_OK | MB_SYSTEMMODAL | MB_ICONWARNING);
}

int MessageCenter::ShowWarning(const char* name, const char* text) {
    char caption[300];
    snprintf(caption, sizeof caption, "%s Warning Message!", name ? name : "");
    MessageBeep(MB_ICONWARNING);
    return MessageBoxA(nullptr, text ? text : "", caption, MB_OK | MB_SYSTEMMODAL | MB_ICONWARNING);
}

int MessageCenter::ShowError(const char* name, unsigned code, const char* text) {
    char caption[300];
    snprintf(caption, sizeof caption, "%s Error Message! (Code:%02Xh)", name ? name : "", code);
    MessageBeep(MB_ICONWARNING);
    return MessageBoxA(nullptr, text ? text : "", caption, MB_OK | MB_SYSTEMMODAL | MB_ICONERROR);
}

void* MessageCenter::AllocLocked(size_t bytes, HGLOBAL* handle, const char* deviceName) {
    if (handle) *handle = nullptr;
    HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes);
    void* p = h ? GlobalLock(h) : nullptr;
    // A block smaller than requested counts as a failure too. Whatever was obtained is released
    // before the box appears, and the caller's handle is still null from the first line.
    if (!h || !p || GlobalSize(h) < bytes) {
        if (p) GlobalUnlock(h);
        if (h) GlobalFree(h);
        ShowError(deviceName, 240, "Insufficient memory for the program to work.");
        return nullptr;  // the caller fails its operation; the host process goes on
    }
    if (handle) *handle = h;
    return p;
}

bool MessageCenter::FreeLocked(HGLOBAL handle, const char* deviceName) {
    if (!handle) return true;
    GlobalUnlock(handle);
    // GlobalFree returns null on success and the handle itself on failure.
    if (GlobalFree(handle) != nullptr) {
        ShowError(deviceName, 255, "Unable to release allocated memory.");
        return false;
    }
    return true;
}

bool MessageCenter::LoadModule(const char* path, HMODULE* module, const char* deviceName) {
    HMODULE h = path ? LoadLibraryA(path) : nullptr;
    // Written before the check, so after a failure the caller holds null rather than an old
    // handle.
    if (module) *module = h;
    if (!h) {
        snprintf(text_, sizeof text_, "Fail to load specified module: %s", path ? path : "");
        ShowError(deviceName, 254, text_);
        return true;
    }
    return false;
}

void MessageCenter::FreeModule(HMODULE module) {
    if (module) FreeLibrary(module);
}

void MessageCenter::FormatElapsed(uint32_t ms, char* text, size_t size) {
    if (!text || !size) return;
    unsigned hours = ms / 3600000u;
    uint32_t rest = ms % 3600000u;
    unsigned minutes = rest / 60000u;
    rest %= 60000u;
    // Seconds keep one decimal and are padded to four characters: 3725500 ms gives 01:02:05.5.
    snprintf(text, size, "%02i:%02i:%04.1f", int(hours), int(minutes), double(rest) * 0.001);
}
