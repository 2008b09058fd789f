// One host process scans 300 times (open, a small scan, close) and loads and unloads every module
// of the chain 1,500 times, more often than a process has thread-local-storage slots: the slots,
// handles and memory it holds stay flat. The bounds are on the growth per session or cycle, the
// least-squares slope of samples taken as it goes (bench/soak runs longer and prints the slopes).
#include <gtest/gtest.h>

#include "MessageBoxWatcher.h"
#include "SoakRun.h"

namespace {

// Growth per step that is left: none for slots and handles; memory within what heaps and the
// resident pages move (before, a session left 512 KB of memory behind, and a module load a slot
// and two handles). The working set, resident pages, moves more than the committed memory does:
// on a busy machine sessions touched 38 KB more of shared pages each while private memory grew
// under 1 KB, so its bound leaves room for that and the private bound catches a leak.
constexpr double kSlotsPerStep = 0.01, kHandlesPerStep = 0.02;
struct Kb {
    double privatePerStep, workingSetPerStep;
};
constexpr Kb kPerSession = {8, 128}, kPerCycle = {1, 4}, kPerScannerCycle = {64, 256};

void ExpectFlat(const soak::Series& s, Kb bound, const std::string& what) {
    SCOPED_TRACE(what + ": " + soak::Describe(s));
    EXPECT_LT(s.SlotSlope(), kSlotsPerStep);
    EXPECT_LT(s.HandleSlope(), kHandlesPerStep);
    EXPECT_LT(s.PrivateSlopeKb(), bound.privatePerStep);
    EXPECT_LT(s.WorkingSetSlopeKb(), bound.workingSetPerStep);
}

TEST(Soak, SessionsAndModuleLoadsLeaveNothingBehind) {
    z58test::MessageBoxWatcher watcher;
    soak::Installation installed;
    ASSERT_TRUE(installed.Ready());
    std::string error;
    soak::Series sessions;
    ASSERT_TRUE(soak::RunSessions(installed, 300, 25, &sessions, &error)) << error;
    ExpectFlat(sessions, kPerSession, "sessions");
    std::vector<soak::ModuleSeries> modules;
    ASSERT_TRUE(soak::CycleModules(installed, 1500, 500, &modules, &error)) << error;
    for (const auto& m : modules) ExpectFlat(m.series, kPerCycle, m.module);
    // The simulated scanner's machine goes with its module (it once stayed: 13 MB a load).
    soak::Series scanner;
    ASSERT_TRUE(soak::CycleSimulatedScanner(installed, 30, &scanner, &error)) << error;
    ExpectFlat(scanner, kPerScannerCycle, "simulated scanner");
    EXPECT_EQ(watcher.Count(), 0u) << "no message box";
}

}  // namespace
