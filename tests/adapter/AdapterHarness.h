// Shared pieces of the adapter's tests: the adapter loaded fresh for a test, and files installed
// into the product folder where the adapter loads its library.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ProductFolder.h"

namespace adaptertest {

typedef DWORD(WINAPI* Fn0)();
typedef DWORD(WINAPI* Fn1)(void*);
typedef DWORD(WINAPI* Fn3)(const WORD*, DWORD, DWORD);
typedef DWORD(WINAPI* ReadScanFn)(BYTE*, BYTE*, DWORD);

// Folder of the running test program, without a trailing backslash.
std::string ExeDir();
using InstalledFile = z58test::ProductFolderFile;

// TOLMDRV.dll of the build, loaded for one test.
class Adapter {
public:
    Adapter();
    ~Adapter();
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;
    bool Loaded() const { return m_module != nullptr; }
    FARPROC Get(const char* name) const;
    DWORD Call0(const char* name) const { return reinterpret_cast<Fn0>(Get(name))(); }
    DWORD Call1(const char* name, void* a) const { return reinterpret_cast<Fn1>(Get(name))(a); }
    DWORD Gamma(const char* name, const WORD* t, DWORD ch, DWORD n) const {
        return reinterpret_cast<Fn3>(Get(name))(t, ch, n);
    }
    DWORD ReadScan(BYTE* state, BYTE* buf, DWORD n) const {
        return reinterpret_cast<ReadScanFn>(Get("ReadScan"))(state, buf, n);
    }

private:
    HMODULE m_module;
};

}  // namespace adaptertest
