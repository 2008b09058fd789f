/*
 * Puts load on the current process in three ways (scan sessions, load cycles of the modules, load
 * cycles of the simulated scanner) and adds what Measure() reports to a Series as it goes. An
 * Installation has to be built and ready first, since the functions take module paths from it.
 * Each one stops at the first failure, returning false with the reason in *error, and samples
 * already added to a Series stay there.
 */
#include "SoakRun.h"

#include <windows.h>

#include "TwainHost.h"

namespace soak {
namespace {

// The two tables have 3 and 4 entries, which share no factor, so 12 sessions in a row pair each
// mechanism with each kind. Session 5 gives 5 % 3 = 2, a file transfer, and 5 % 4 = 1, 8-bit gray.
ScanPlan PlanFor(int session) {
    static const TW_UINT16 kMechs[] = {TWSX_NATIVE, TWSX_MEMORY, TWSX_FILE};
    static const struct {
        TW_UINT16 type;
        int bits;
    } kKinds[] = {{TWPT_RGB, 24}, {TWPT_GRAY, 8}, {TWPT_BW, 1}, {TWPT_RGB, 24}};
    ScanPlan plan;
    plan.mech = kMechs[session % 3];
    plan.pixelType = kKinds[session % 4].type;
    plan.bits = kKinds[session % 4].bits;
    return plan;
}

}  // namespace

Installation::Installation()
    : m_source("soak-source"), m_folder(m_source.Path() + "\\"), m_pelcore("Pelcore.dll"),
      m_simulator("UsbScanSim.dll") {
    const std::string bin = z58test::ProgramFolder();
    m_ready = m_pelcore.Installed() && m_simulator.Installed();
    for (const char* file : {"KOVALTE Z58.ds", "TOLMDRV.dll", "Vexmura.dll"}) {
        const std::string from = bin + (std::string(file) == "KOVALTE Z58.ds" ? "en\\" : "") + file;
        // CopyFileA stands before m_ready in the && so that the copy is tried even after an
        // earlier one failed; m_ready then stays false.
        m_ready = CopyFileA(from.c_str(), (m_folder + file).c_str(), FALSE) && m_ready;
    }
    SetEnvironmentVariableA("Z58_DSM_PATH", m_folder.c_str());
    SetEnvironmentVariableA("Z58_SIMULATOR", "default");
}

Installation::~Installation() = default;

bool RunSessions(const Installation& installed, int sessions, int sampleEvery, Series* series, std::string* error) {
    const HMODULE scanner = LoadLibraryExA(installed.Simulator().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // Declared before the host, so on each return it is destroyed after it: the host closes the
    // Source Manager while the scanner's module is still held.
    struct Unplug {
        HMODULE m;
        ~Unplug() {
            if (m) FreeLibrary(m);
        }
    } unplug{scanner};
    if (!scanner) {
        *error = "cannot load the simulated scanner " + installed.Simulator();
        return false;
    }
    TwainHost host;
    if (!host.Start(error)) return false;
    for (int i = 0; i < sessions; ++i) {
        if (!host.Session(PlanFor(i), error)) {
            *error = "session " + std::to_string(i + 1) + ": " + *error;
            return false;
        }
        // The count is one-based and the last session is sampled as well. 300 sessions with
        // sampleEvery 25 give x = 1, 26, ... 276, 300, which is 13 samples.
        if (i % sampleEvery == 0 || i + 1 == sessions) series->Add(i + 1, Measure());
    }
    return true;
}

bool CycleModules(const Installation& installed, int cycles, int sampleEvery, std::vector<ModuleSeries>* out,
                  std::string* error) {
    const std::string bin = z58test::ProgramFolder(), product = z58test::ProductFolder() + "\\";
    const struct {
        const char* name;
        std::string path;
    } modules[] = {{"data source (en)", installed.SourceFolder() + "KOVALTE Z58.ds"},
                   {"data source (zh)", bin + "zh-CN\\KOVALTE Z58.ds"},
                   {"Vexmura.dll", bin + "Vexmura.dll"},
                   {"TOLMDRV.dll", bin + "TOLMDRV.dll"},
                   {"Pelcore.dll", product + "Pelcore.dll"},
                   {"UsbScanSim.dll", product + "UsbScanSim.dll"},
                   {"TWAIN_32.DLL", bin + "TWAIN_32.DLL"},
                   {"sti.dll", bin + "sti.dll"}};
    // In a host process, which has the system libraries they use loaded already.
    const SystemLibraries system;
    for (const auto& [name, path] : modules) {
        ModuleSeries m;
        m.module = name;
        for (int i = 0; i < cycles; ++i) {
            HMODULE h = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
            if (!h) {
                *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
                return false;
            }
            FreeLibrary(h);
            // Measured after FreeLibrary, so a sample holds what the module left behind and not
            // the loaded module. 1,500 cycles with sampleEvery 500 give x = 1, 501, 1001 and 1500.
            if (i % sampleEvery == 0 || i + 1 == cycles) m.series.Add(i + 1, Measure());
        }
        // Reached only when the module's cycles all succeeded, so after a failure *out holds the
        // modules before it.
        out->push_back(m);
    }
    return true;
}

bool CycleSimulatedScanner(const Installation& installed, int cycles, Series* series, std::string* error) {
    for (int i = 0; i < cycles; ++i) {
        HMODULE h = LoadLibraryExA(installed.Simulator().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        auto attached = h ? reinterpret_cast<BOOL(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(h, "SimIsAttached")))
                          : nullptr;
        // The answer is taken before FreeLibrary, after which the function pointer must not be
        // called.
        const bool ok = attached && attached();
        if (h) FreeLibrary(h);
        if (!ok) {
            *error = "the simulated scanner " + installed.Simulator() + " did not load and answer";
            return false;
        }
        series->Add(i + 1, Measure());
    }
    return true;
}

}  // namespace soak
