// Entry point of Pelcore.dll: the controller lives from process attach to process detach.
#include <windows.h>

#include "ScanController.h"
#include "ScanDataPump.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return PelcoreAttach() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        // At process exit the other threads are gone and the system reclaims everything: nothing
        // is done. On an unload the scan is ended and the device closed first, under the loader
        // lock, which a thread needs to end: a reader thread still running is therefore never
        // joined here. It is told to stop, its pending read withdrawn, and its thread handle closed
        // once it has left its loop (bounded wait; the buffers of a reader that does not answer in
        // time are kept, not freed).
        if (!reserved) {
            ScanDataPump::SetUnloading(true);  // stays set: the library is going away
            PelcoreDetach();
        }
        break;
    default:
        break;
    }
    return TRUE;
}
