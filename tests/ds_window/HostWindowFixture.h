// A window test's fresh English module folder and the real host started against it: its main
// dialog and, where the test wants one, a watcher that answers the host's message boxes.
#pragma once
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "HostSession.h"
#include "MessageBoxWatcher.h"

namespace z58win {

class HostWindow : public ::testing::Test {
public:
    static constexpr int kNoWatcher = 0;

    HostWindow() : folder("en") {}
    void SetUp() override { ASSERT_TRUE(folder.Ready()) << "module folder " << folder.Path(); }

    // The host started (one started before ends first) and its main dialog waited for; then a
    // watcher that gives each of the host's message boxes the answer (IDOK, IDCANCEL ...; none
    // with kNoWatcher). Call it in ASSERT_NO_FATAL_FAILURE.
    void StartHost(int answer = IDOK, const std::string& program = "z58scan.exe") {
        EndHost();
        host = std::make_unique<HostSession>(folder, std::vector<std::string>{}, HostSession::Environment{}, program);
        main = host->WaitForMainDialog();
        ASSERT_NE(main, nullptr) << host->Errors();
        if (answer != kNoWatcher) boxes = std::make_unique<z58test::MessageBoxWatcher>(answer, 20, host->ProcessId());
    }
    // The watcher stopped, then the host asked to quit and ended.
    void EndHost() {
        boxes.reset();
        host.reset();
        main = nullptr;
    }

    ModuleFolder folder;
    std::unique_ptr<HostSession> host;
    HWND main = nullptr;
    std::unique_ptr<z58test::MessageBoxWatcher> boxes;
};

}  // namespace z58win
