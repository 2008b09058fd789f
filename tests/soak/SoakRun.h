// The soak: one host process running open-scan-close sessions through the whole chain and then
// loading and unloading each module many times, sampling what the process holds as it goes.
#pragma once
#include <string>
#include <vector>

#include "DsmHost.h"
#include "ProcessFigures.h"
#include "ProductFolder.h"

namespace soak {

// The modules as the product installs them: the data source with the adapter and the colour
// library in a folder the Source Manager is pointed at, the library and the simulated scanner in
// the product folder (restored afterwards), the simulator attached.
class Installation {
public:
    Installation();
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;
    bool Ready() const { return m_ready; }
    const std::string& SourceFolder() const { return m_folder; }
    const std::string& Simulator() const { return m_simulator.Path(); }

private:
    bench::TempFolder m_source;
    std::string m_folder;  // with its trailing backslash
    z58test::ProductFolderFile m_pelcore, m_simulator;
    bool m_ready = false;
};

// Runs sessions (small scans, the transfer mechanism and pixel type changing from one to the
// next), sampling every sampleEvery sessions after the first; false with the failure. The
// simulated scanner stays plugged in meanwhile, as a scanner and its driver stay in the system:
// its module is held, and each session's library binds it and lets it go again.
bool RunSessions(const Installation& installed, int sessions, int sampleEvery, Series* series, std::string* error);

struct ModuleSeries {
    std::string module;
    Series series;
};

// Loads and unloads every module of the chain cycles times each, sampling every sampleEvery, with
// the system libraries a host program holds loaded meanwhile (as they are in a host).
bool CycleModules(const Installation& installed, int cycles, int sampleEvery, std::vector<ModuleSeries>* out,
                  std::string* error);

// Loads the simulated scanner, has it make its machine (as the still-image service's question
// whether it is attached does) and unloads it again, cycles times.
bool CycleSimulatedScanner(const Installation& installed, int cycles, Series* series, std::string* error);

}  // namespace soak
