// TWAIN_32.DLL: the Source Manager's one export.
#include <windows.h>

#include "SourceManager.h"

namespace {
SourceManager* g_manager;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // On FreeLibrary (not at process end) give back the shared block's handles.
    if (reason == DLL_PROCESS_DETACH && !reserved) {
        delete g_manager;
        g_manager = nullptr;
    }
    return TRUE;
}

extern "C" TW_UINT16 WINAPI DSM_Entry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat,
                                      TW_UINT16 msg, TW_MEMREF data) {
    if (!g_manager) g_manager = new SourceManager();
    return g_manager->Entry(origin, dest, dg, dat, msg, data);
}
