// sti.dll: the still-image service's creation functions.
#include "StillImage.h"

#include <cstring>

// Creates the StillImage object; the out pointer is cleared first, so later failures leave it
// null. Setting Z58_STI_MODE to "fail" forces an error, even ahead of the aggregation check.
extern "C" HRESULT WINAPI StiCreateInstanceW(HINSTANCE hinst, DWORD version, IStillImageW** sti, LPUNKNOWN outer) {
    if (!sti) return E_POINTER;
    *sti = nullptr;
    char mode[16];
    DWORD n = GetEnvironmentVariableA("Z58_STI_MODE", mode, sizeof mode);
    StiLog("create version=%lu", (unsigned long)version);
    if (n && n < sizeof mode && std::strcmp(mode, "fail") == 0) return STIERR_NOT_INITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    *sti = new StillImage();
    return S_OK;
}
