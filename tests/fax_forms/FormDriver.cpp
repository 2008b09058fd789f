#include "FormDriver.h"

#include <cstdio>

namespace faxtest {

namespace {

struct Sweep {
    bool close;
    bool found;
};

BOOL CALLBACK FindModalForm(HWND hwnd, LPARAM param) {
    auto* sweep = reinterpret_cast<Sweep*>(param);
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    const std::wstring c = cls;
    if (IsWindowVisible(hwnd) && (c == L"TqxFaxList" || c == L"TqxSetup" || c == L"TqxOptionForm")) {
        if (sweep->close) PostMessageW(hwnd, WM_CLOSE, 0, 0);
        sweep->found = true;
    }
    return TRUE;
}

}  // namespace

Driver::Driver(std::function<void(Driver&)> script) {
    const DWORD uiThread = GetCurrentThreadId();
    m_thread.Start([this, script, uiThread] {
        script(*this);
        // A script that stopped early must not leave the test thread in a modal loop.
        for (int i = 0; i < 300; ++i) {
            Sweep sweep{i >= 100, false};   // two seconds of grace for the last click
            EnumThreadWindows(uiThread, FindModalForm, reinterpret_cast<LPARAM>(&sweep));
            if (!sweep.found) break;
            if (sweep.close) Fail("a dialog was left open");
            Sleep(20);
        }
        m_done = true;
    });
}

Driver::~Driver() { Join(); }

void Driver::Join() {
    if (m_thread.Started()) {
        // The script may wait for the test thread's windows: keep them served.
        PumpUntil([this] { return m_done; }, 30000);
        m_thread.Wait(10000, true);
    }
}

void Driver::Fail(const std::string& what) {
    if (m_failure.empty()) m_failure = what;
}

bool Driver::WaitShown(const qxforms::Form& form, long count, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        if (form.ShowCount() >= count && form.Handle() && IsWindowVisible(form.Handle())) return true;
        Sleep(10);
    }
    char buf[200];
    snprintf(buf, sizeof buf, "form not shown (%ls shown %ld, waited for %ld)", form.ClassName(), form.ShowCount(), count);
    Fail(buf);
    return false;
}

bool Driver::WaitHidden(const qxforms::Form& form, DWORD timeoutMs) {
    const long shown = form.ShowCount();
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        if (!form.Handle() || !IsWindowVisible(form.Handle()) || form.ShowCount() > shown) return true;
        Sleep(10);
    }
    char buf[200];
    snprintf(buf, sizeof buf, "form not hidden (%ls shown %ld)", form.ClassName(), form.ShowCount());
    Fail(buf);
    return false;
}

void SetEditText(HWND edit, const std::wstring& text) {
    DWORD_PTR r = 0;
    SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, 10000, &r);
}

std::wstring WindowText(HWND hwnd) {
    wchar_t buf[1024] = {};
    DWORD_PTR r = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buf), SMTO_NORMAL, 10000, &r);
    return buf;
}

// The button's own notification, posted like a click would post it; a disabled or hidden button
// ignores it as it would ignore the mouse. (A posted BM_CLICK can lose its press to a focus change
// that the window manager delivers late.)
void Click(HWND button) {
    if (!button || !IsWindowEnabled(button) || !IsWindowVisible(button)) return;
    PostMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!cond()) {
        if (GetTickCount() - start >= timeoutMs) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
    return true;
}

}  // namespace faxtest
