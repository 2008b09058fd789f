// Quillax.exe: the fax program.
#include <windows.h>

#include <shellapi.h>

#include "QxApp.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring first = (argv && argc > 1) ? argv[1] : L"";
    // The argument is copied into first before LocalFree releases the block that argv and its
    // strings live in.
    if (argv) LocalFree(argv);
    return quillax::RunQuillax(first);
}
