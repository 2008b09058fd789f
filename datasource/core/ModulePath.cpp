/*
 * Finds the module by an address inside its own code, then cuts the file name off its path.
 */
#include "ModulePath.h"

HMODULE DsModuleHandle() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&DsModuleHandle), &module);
    return module;
}

std::string DsModuleFolder() {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(DsModuleHandle(), path, MAX_PATH);
    // A count of MAX_PATH means a truncated path, treated like a failure.
    if (n == 0 || n >= MAX_PATH) return std::string();
    std::string full(path, n);
    std::string::size_type slash = full.find_last_of('\\');
    return slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
}
