// Drives forms of the fax program from a second thread while the test thread runs their modal
// loops: waits for a showing, types into edits, clicks buttons.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include "FxlSync.h"
#include "forms/FormLayer.h"

namespace faxtest {

// Runs a script on its own thread; Join() waits for it. A step that times out records the failure.
class Driver {
public:
    explicit Driver(std::function<void(Driver&)> script);
    ~Driver();
    void Join();
    bool Done() const { return m_done; }
    const std::string& Failure() const { return m_failure; }
    void Fail(const std::string& what);

    // Waits until the form was shown at least `count` times and is visible.
    bool WaitShown(const qxforms::Form& form, long count, DWORD timeoutMs = 10000);
    // Waits until the form is hidden again (or already shown anew).
    bool WaitHidden(const qxforms::Form& form, DWORD timeoutMs = 10000);

private:
    fxl::WorkerThread m_thread;
    volatile bool m_done = false;
    std::string m_failure;
};

void SetEditText(HWND edit, const std::wstring& text);
std::wstring WindowText(HWND hwnd);
void Click(HWND button);   // posts the button's BN_CLICKED to its form

// On the test thread: pumps messages until cond holds or the time runs out.
bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs = 10000);

}  // namespace faxtest
