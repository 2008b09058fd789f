/*
 * Loads the scanner library from a fixed folder below the Windows directory and fills g_pel, the
 * table the scanner calls through. The table is global while the module handle belongs to an
 * object, so freeing one loaded object unbinds the calls of all. Failures show a message and
 * return 0.
 */
#include "PelcoreLibrary.h"

#include <afxwin.h>
#include <string.h>

PelEntryPoints g_pel;

namespace {
const char kLibraryName[] = "Pelcore.dll";
const char kProductFolder[] = "\\twain_32\\Q36M\\";

void ShowBindingError(const char* text) { AfxMessageBox(text, MB_OK | MB_ICONERROR); }
}  // namespace

CPelcoreLibrary::~CPelcoreLibrary() { Free(); }

int CPelcoreLibrary::Load() {
    char path[MAX_PATH];
    UINT n = GetWindowsDirectoryA(path, MAX_PATH);
    // Checked before the strcat calls; >= keeps room for the terminator. GetWindowsDirectoryA
    // returns 0 on failure and the needed size when the buffer is too small.
    if (n == 0 || n >= MAX_PATH || n + strlen(kProductFolder) + strlen(kLibraryName) >= MAX_PATH) {
        CString text;
        text.Format("Can't find \"%s\"", kLibraryName);
        ShowBindingError(text);
        return 0;
    }
    strcat(path, kProductFolder);
    strcat(path, kLibraryName);
    return LoadFrom(path);
}

int CPelcoreLibrary::LoadFrom(const char* path) {
    Free();
    g_pel = PelEntryPoints{};
    // With this flag the library's own dependencies are looked up in its folder, which requires a
    // full path.
    m_module = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m_module) {
        CString text;
        text.Format("Can't find \"%s\"", kLibraryName);
        ShowBindingError(text);
        return 0;
    }
    struct Slot {
        const char* name;
        FARPROC* slot;
    };
    const Slot slots[] = {
        {"Pel_GetDeviceList", reinterpret_cast<FARPROC*>(&g_pel.GetDeviceList)},
        {"Pel_SelectDevice", reinterpret_cast<FARPROC*>(&g_pel.SelectDevice)},
        {"Pel_OpenDevice", reinterpret_cast<FARPROC*>(&g_pel.OpenDevice)},
        {"Pel_CloseDevice", reinterpret_cast<FARPROC*>(&g_pel.CloseDevice)},
        {"Pel_GetProperty", reinterpret_cast<FARPROC*>(&g_pel.GetProperty)},
        {"Pel_SetupScan", reinterpret_cast<FARPROC*>(&g_pel.SetupScan)},
        {"Pel_StartScan", reinterpret_cast<FARPROC*>(&g_pel.StartScan)},
        {"Pel_GetImage", reinterpret_cast<FARPROC*>(&g_pel.GetImage)},
        {"Pel_AbortScan", reinterpret_cast<FARPROC*>(&g_pel.AbortScan)},
        {"Pel_GetButtonState", reinterpret_cast<FARPROC*>(&g_pel.GetButtonState)},
        {"Pel_HomeCarriage", reinterpret_cast<FARPROC*>(&g_pel.HomeCarriage)},
    };
    for (const Slot& s : slots) {
        FARPROC p = GetProcAddress(m_module, s.name);
        if (!p) {
            CString text;
            text.Format("%s fail", s.name);
            ShowBindingError(text);
            // Slots bound so far stay usable and the rest stay null: if Pel_SetupScan is missing,
            // the five before it work.
            return 0;
        }
        *s.slot = p;
    }
    return 1;
}

void CPelcoreLibrary::Free() {
    if (m_module) {
        // Cleared before unloading, so no slot points into unmapped code.
        g_pel = PelEntryPoints{};
        FreeLibrary(m_module);
        m_module = nullptr;
    }
}
