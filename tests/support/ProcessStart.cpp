/*
 * Starts child processes with redirected output, and creates and deletes working folders.
 * StartProcess returns a process handle that stays null when the start fails, and closes the other
 * handles it opened. FreshTempFolder runs RemoveTree on its path before creating it; both build
 * paths by plain appending, so folders must end in a backslash.
 */
#include "ProcessStart.h"

#include <cstdio>

namespace z58test {

StartedProcess StartProcess(const std::string& commandLine, const std::string& outPath, const std::string& errPath,
                            const char* folder) {
    // The child can use the files only if their handles are inheritable and CreateProcessA is told
    // to inherit.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    auto open = [&](const std::string& path) {
        return path.empty() ? INVALID_HANDLE_VALUE
                            : CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    };
    HANDLE out = open(outPath), err = open(errPath);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out != INVALID_HANDLE_VALUE ? out : GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = err != INVALID_HANDLE_VALUE ? err : GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {};
    // CreateProcessA takes a writable buffer, hence the copy.
    std::string command = commandLine;
    StartedProcess started;
    if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, folder, &si, &pi)) {
        CloseHandle(pi.hThread);
        started.process = pi.hProcess;
        started.id = pi.dwProcessId;
    }
    // The child has its own inherited handles, so these can go whether or not it started.
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    return started;
}

void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            // Following these two entries would recurse into the same folder or climb to its
            // parent.
            if (name == "." || name == "..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(folder + name + "\\");
            else DeleteFileA((folder + name).c_str());
        } while (FindNextFileA(h, &found));
        // An open search can keep the folder in use, so it is closed before the removal.
        FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
}

std::string FreshTempFolder(const char* prefix) {
    static int counter = 0;
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    char name[64];
    std::snprintf(name, sizeof name, "%s-%lu-%d\\", prefix, GetCurrentProcessId(), ++counter);
    const std::string path = std::string(temp) + name;
    RemoveTree(path);
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

}  // namespace z58test
