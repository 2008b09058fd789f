// Entry point of Pelcore.dll: the controller lives from process attach to process detach.
#include <windows.h>

#include "ScanController.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return PelcoreAttach() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        // At process exit the other threads are gone and the system reclaims everything; on an
        // unload the device is closed first.
        if (!reserved) PelcoreDetach();
        break;
    default:
        break;
    }
    return TRUE;
}
