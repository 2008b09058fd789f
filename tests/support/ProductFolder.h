// Files a test puts into the product folder <Windows>\twain_32\Q36M (where the adapter loads the
// scanner-ASIC library and the library its simulator), with what was there restored afterwards.
// Tests that use it share the prefix's Windows folder: give them the WINDOWS_FOLDER flag.
#pragma once
#include <string>

namespace z58test {

// Folder of the running test program, with a trailing backslash.
std::string ProgramFolder();
// <Windows>\twain_32\Q36M, without a trailing backslash; created when missing.
std::string ProductFolder();

class ProductFolderFile {
public:
    // Installs source as name; an empty source only moves the present file aside.
    ProductFolderFile(const std::string& source, const std::string& name);
    // Installs the file of that name from the test program's folder.
    explicit ProductFolderFile(const std::string& name) : ProductFolderFile(ProgramFolder() + name, name) {}
    ~ProductFolderFile();
    ProductFolderFile(const ProductFolderFile&) = delete;
    ProductFolderFile& operator=(const ProductFolderFile&) = delete;

    const std::string& Path() const { return m_target; }
    bool Installed() const { return m_installed; }

private:
    std::string m_target, m_backup;
    bool m_hadOriginal = false, m_installed = false;
};

}  // namespace z58test
