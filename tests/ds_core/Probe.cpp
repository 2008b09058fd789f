// A second process for the tests of the user-interface mutex.
//   ds_core_probe mutex        exit 0 when the mutex could be taken (or does not exist), 1 when held
//   ds_core_probe abandon      takes the mutex and ends without giving it back (exit 0 when taken)
//   ds_core_probe enable <ds>  loads the source, opens and enables it without window; exit code
//                              100 * return code + condition code, plus 10000 when the box that
//                              says another application uses the source did not appear
#include <windows.h>

#include <cstring>
#include <string>

#include "MessageBoxWatcher.h"
#include "twain.h"

namespace {

int ProbeMutex() {
    HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, "Corvex KOVALTE Z58 Twain User Interface Mutex Object");
    if (!m) return 0;
    DWORD w = WaitForSingleObject(m, 0);
    int result = 1;
    if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) {
        ReleaseMutex(m);
        result = 0;
    }
    CloseHandle(m);
    return result;
}

int ProbeAbandon() {
    HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, "Corvex KOVALTE Z58 Twain User Interface Mutex Object");
    if (!m || WaitForSingleObject(m, 1000) != WAIT_OBJECT_0) return 1;
    ExitProcess(0);  // still owning it
}

int ProbeEnable(const char* path) {
    z58test::MessageBoxWatcher watcher;
    HMODULE ds = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!ds) return 9999;
    auto entry = reinterpret_cast<DSENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(ds, "DS_Entry")));
    TW_IDENTITY app{}, source{};
    app.Id = 1;
    app.ProtocolMajor = 1;
    app.ProtocolMinor = 8;
    entry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GET, &source);
    source.Id = 5;
    entry(&app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source);
    TW_USERINTERFACE ui = {0, 0, nullptr};
    TW_UINT16 rc = entry(&app, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    TW_STATUS status{};
    entry(&app, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    watcher.WaitFor(2, 5000);
    bool told = false;
    for (const auto& box : watcher.Seen())
        told = told || box.text == "Can't open data source, Please make sure that no other application is using it.";
    entry(&app, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, nullptr);
    FreeLibrary(ds);
    return rc * 100 + status.ConditionCode + (told ? 0 : 10000);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "mutex") == 0) return ProbeMutex();
    if (argc >= 2 && std::strcmp(argv[1], "abandon") == 0) return ProbeAbandon();
    if (argc >= 3 && std::strcmp(argv[1], "enable") == 0) return ProbeEnable(argv[2]);
    return 9998;
}
