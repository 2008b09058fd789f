// Message boxes, locked memory blocks and module loading for the controller.
#pragma once
#include <windows.h>
#include <stdint.h>

// windows.h maps FreeModule to FreeLibrary; here it names our own operation.
#ifdef FreeModule
#undef FreeModule
#endif

class MessageCenter {
public:
    MessageCenter();
    ~MessageCenter();
    MessageCenter(const MessageCenter&) = delete;
    MessageCenter& operator=(const MessageCenter&) = delete;
    bool Constructed() const { return workArea_ != nullptr; }

    // "%s Debugging Message", system-modal, warning icon, no sound. Returns the box's answer.
    int ShowDebugMessage(const char* title, const char* text);
    // Beep, then "%s Warning Message!", system-modal, warning icon.
    int ShowWarning(const char* name, const char* text);
    // Beep, then "%s Error Message! (Code:%02Xh)", system-modal, error icon.
    int ShowError(const char* name, unsigned code, const char* text);

    // Zero-filled fixed global memory, locked. On failure the error box (code 240) is shown and
    // null returned; the caller fails its operation (the process is never ended).
    void* AllocLocked(size_t bytes, HGLOBAL* handle, const char* deviceName);
    // Unlock and free; on failure the error box (code 255) and false.
    bool FreeLocked(HGLOBAL handle, const char* deviceName);
    // Load a library; on failure "Fail to load specified module: %s" is shown with code 254.
    // Returns true on failure (the module handle in *module, null then).
    bool LoadModule(const char* path, HMODULE* module, const char* deviceName);
    void FreeModule(HMODULE module);
    // "%02i:%02i:%04.1f" of hours, minutes and seconds.
    static void FormatElapsed(uint32_t milliseconds, char* text, size_t size);

    uint8_t* WorkArea() { return workArea_; }
    char* Text() { return text_; }
    uint32_t value = 0;

    static constexpr size_t kWorkAreaBytes = 262144;
    static constexpr size_t kTextBytes = 256;

private:
    uint8_t* workArea_ = nullptr;
    char text_[kTextBytes] = {};
};
