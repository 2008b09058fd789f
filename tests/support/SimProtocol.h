// The simulated scanner's protocol warnings, read from its state (SimGetState): every test that
// drives the library against the simulator ends with none.
#pragma once
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace z58test {

// The "warnings" count of a state text; -1 when the state has none (no simulator answered).
inline int SimWarningCount(const std::string& state) {
    const std::string key = "\"warnings\":";
    const size_t at = state.find(key);
    return at == std::string::npos ? -1 : std::atoi(state.c_str() + at + key.size());
}

#ifdef _WIN32
// Keeps the simulator that the library loads (the same file) loaded for a whole test, so that its
// state and warnings outlive the library's unloads, and switches it to paced timing: moves and
// lines take their time on its virtual clock. Set Z58_SIMULATOR before constructing it.
class SimPin {
public:
    explicit SimPin(const std::string& path) : m_dll(LoadLibraryA(path.c_str())) {
        if (!m_dll) return;
        m_state = reinterpret_cast<DWORD(WINAPI*)(LPSTR, DWORD)>(GetProcAddress(m_dll, "SimGetState"));
        m_fault = reinterpret_cast<BOOL(WINAPI*)(LPCSTR)>(GetProcAddress(m_dll, "SimSetFault"));
        m_paced = m_fault && m_fault("timing=paced");
    }
    ~SimPin() {
        if (m_dll) FreeLibrary(m_dll);
    }
    SimPin(const SimPin&) = delete;
    SimPin& operator=(const SimPin&) = delete;
    bool Ready() const { return m_state && m_paced; }
    std::string State() const {
        char buf[4096] = "";
        if (m_state) m_state(buf, sizeof buf);
        return buf;
    }

private:
    HMODULE m_dll;
    DWORD(WINAPI* m_state)(LPSTR, DWORD) = nullptr;
    BOOL(WINAPI* m_fault)(LPCSTR) = nullptr;
    bool m_paced = false;
};
#endif

}  // namespace z58test
