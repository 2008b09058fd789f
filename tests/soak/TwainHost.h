// A host that scans as a program does all day: the Source Manager TWAIN_32.DLL loaded once, its
// own window and message loop, and for each session the source opened, a small scan negotiated
// (without the source's window), transferred by the chosen mechanism and the source closed again.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "DsmHost.h"

namespace soak {

struct ScanPlan {
    TW_UINT16 mech = TWSX_NATIVE;
    TW_UINT16 pixelType = TWPT_RGB;
    int bits = 24;
    double dpi = 100;
    double frame[4] = {1.0, 1.0, 3.0, 1.5};  // left, top, right, bottom in inches
};

// The system libraries a window program has loaded for its whole life (the common controls, OLE),
// held while the object lives.
class SystemLibraries {
public:
    SystemLibraries();
    ~SystemLibraries();
    SystemLibraries(const SystemLibraries&) = delete;
    SystemLibraries& operator=(const SystemLibraries&) = delete;

private:
    std::vector<HMODULE> m_held;
};

class TwainHost {
public:
    TwainHost();
    ~TwainHost();
    TwainHost(const TwainHost&) = delete;
    TwainHost& operator=(const TwainHost&) = delete;

    // Loads TWAIN_32.DLL from the program's folder and opens the Source Manager; false with why.
    bool Start(std::string* error);
    void Stop();
    // One open-scan-close session; false with the step that failed.
    bool Session(const ScanPlan& plan, std::string* error);

private:
    TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return m_dsm->Call(&m_src, dg, dat, msg, data);
    }
    bool Fail(std::string* error, const char* step, TW_UINT16 rc);
    bool Negotiate(const ScanPlan& plan);
    // Passes the window messages through the source until it announces a transfer.
    bool AwaitTransfer(std::string* error);
    bool Transfer(const ScanPlan& plan, std::string* error);
    void Drain();

    std::unique_ptr<SystemLibraries> m_system;
    std::unique_ptr<bench::DsmHost> m_dsm;
    TW_IDENTITY m_src{};
    bool m_managerOpen = false;
};

}  // namespace soak
