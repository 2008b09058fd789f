// The scanner device in this program against the scripted fake adapter beside it: a private
// folder for the adapter's script and log and the colour library's log, and the core started as
// the module would be.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "CoreGlobals.h"
#include "MessageBoxWatcher.h"
#include "ScanParam.h"
#include "ScanState.h"
#include "ScannerDevice.h"

namespace devtest {

// One log line of the fake adapter without its sequence number: "<entry> <arguments> -> <result>".
struct Call {
    std::string entry;
    std::string line;
};

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Script(const char* key, int value) const;
    std::vector<Call> Calls() const;
    std::vector<std::string> Entries() const;
    int Count(const char* entry) const;
    // Lines of the colour library's log that start with the given word.
    int ColourLines(const char* word) const;
    void ClearLogs() const;

    // A record for the fake: resolutions, area in 1/1200 inch, type 0/2/4, source 0/2, bits.
    static CScanParam Record(int xres, int yres, int width, int height, int type, int source, int bits,
                             int negative = 0);

    std::string m_dir;
    z58test::MessageBoxWatcher watcher;
};

// Runs a probe from a 10 ms timer whenever the device pumps its messages, until the probe returns
// false (or 10,000 runs).
class PumpProbe {
public:
    explicit PumpProbe(std::function<bool()> probe);
    ~PumpProbe();
    int Passes() const { return m_passes; }

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    HWND m_window = nullptr;
    std::function<bool()> m_probe;
    int m_passes = 0;
};

// True when another thread can take and give back the user-interface mutex at once.
bool MutexFreeForAnotherThread();

}  // namespace devtest
