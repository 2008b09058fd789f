// The soak of tests/soak at a longer length: open-scan-close sessions, then load/unload cycles of
// every module, with the figures of the process (thread-local-storage slots, handles, working set,
// committed private memory) before and after and their growth per session and per cycle.
// Run: bin/soak_bench.exe [sessions, 1000] [cycles, 3000]   (in the test prefix, modules built)
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "SoakRun.h"

int main(int argc, char** argv) {
    const int sessions = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int cycles = argc > 2 ? std::atoi(argv[2]) : 3000;
    soak::Installation installed;
    if (!installed.Ready()) {
        std::fprintf(stderr, "soak_bench: the modules are not all built beside this program\n");
        return 1;
    }
    std::string error;
    soak::Series s;
    DWORD t0 = GetTickCount();
    if (sessions > 0 && !soak::RunSessions(installed, sessions, sessions / 20 + 1, &s, &error)) {
        std::fprintf(stderr, "soak_bench: %s\n", error.c_str());
        return 1;
    }
    if (sessions > 0)
        std::printf("%d sessions in %.0f s (%.2f s each)\n  %s\n", sessions, (GetTickCount() - t0) / 1000.0,
                    (GetTickCount() - t0) / 1000.0 / sessions, soak::Describe(s).c_str());
    std::fflush(stdout);
    t0 = GetTickCount();
    std::vector<soak::ModuleSeries> modules;
    if (cycles > 0 && !soak::CycleModules(installed, cycles, cycles / 10 + 1, &modules, &error)) {
        std::fprintf(stderr, "soak_bench: %s\n", error.c_str());
        return 1;
    }
    if (cycles > 0) std::printf("%d load/unload cycles of each module in %.0f s\n", cycles, (GetTickCount() - t0) / 1000.0);
    for (const auto& m : modules) std::printf("  %-16s %s\n", m.module.c_str(), soak::Describe(m.series).c_str());
    soak::Series scanner;
    t0 = GetTickCount();
    if (cycles > 0 && !soak::CycleSimulatedScanner(installed, cycles / 50 + 1, &scanner, &error)) {
        std::fprintf(stderr, "soak_bench: %s\n", error.c_str());
        return 1;
    }
    if (cycles > 0)
        std::printf("%d cycles of the simulated scanner making its machine in %.0f s\n  %s\n", cycles / 50 + 1,
                    (GetTickCount() - t0) / 1000.0, soak::Describe(scanner).c_str());
    return 0;
}
