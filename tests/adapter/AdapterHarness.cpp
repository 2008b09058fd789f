/*
 * Loads the adapter library from the test program's own folder and looks up its exports, turning a
 * failed load or lookup into a test failure.
 */
#include "AdapterHarness.h"

namespace adaptertest {

std::string ExeDir() {
    std::string folder = z58test::ProgramFolder();
    return folder.substr(0, folder.size() - 1);
}

Adapter::Adapter() : m_module(LoadLibraryA((ExeDir() + "\\TOLMDRV.dll").c_str())) {
    EXPECT_NE(m_module, nullptr);
}

Adapter::~Adapter() {
    if (m_module) FreeLibrary(m_module);
}

FARPROC Adapter::Get(const char* name) const {
    FARPROC p = GetProcAddress(m_module, name);
    EXPECT_NE(p, nullptr) << name;
    return p;
}

}  // namespace adaptertest
