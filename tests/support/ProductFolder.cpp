#include "ProductFolder.h"

#include <windows.h>

namespace z58test {

std::string ProgramFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.find_last_of('\\') + 1);
}

std::string ProductFolder() {
    char win[MAX_PATH];
    GetWindowsDirectoryA(win, MAX_PATH);
    CreateDirectoryA((std::string(win) + "\\twain_32").c_str(), nullptr);
    std::string folder = std::string(win) + "\\twain_32\\Q36M";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

ProductFolderFile::ProductFolderFile(const std::string& source, const std::string& name) {
    m_target = ProductFolder() + "\\" + name;
    m_backup = m_target + ".testsaved";
    m_hadOriginal = MoveFileExA(m_target.c_str(), m_backup.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!source.empty()) m_installed = CopyFileA(source.c_str(), m_target.c_str(), FALSE) != 0;
}

ProductFolderFile::~ProductFolderFile() {
    // A library still mapped (the test's own reference to the simulator, or a library it left
    // loaded) is released first, so that the file can go.
    while (HMODULE m = GetModuleHandleA(m_target.c_str()))
        if (!FreeLibrary(m)) break;
    DeleteFileA(m_target.c_str());
    if (m_hadOriginal) MoveFileExA(m_backup.c_str(), m_target.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace z58test
