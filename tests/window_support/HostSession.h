// The real host with the data source's window: a fresh module folder holding one language build of
// the data source with the real driver adapter, the scanner-ASIC library, the simulated scanner and
// the help file in the product folder, and a run of `z58scan --ui` through the stand-in Source
// Manager in a process of its own. Tests that use it take the resource locks z58_ui_mutex,
// windows_folder and pelcore_registry (cmake: z58_add_window_test) and run alone on the display.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ProductFolder.h"

namespace z58win {

// Folder of the running test program, with a trailing backslash.
std::string ProgramFolder();

class ModuleFolder {
public:
    // language: "en" or "zh-CN"; adapter: the driver adapter to put beside the data source, a path
    // below the test program's folder (the logging fake: "fakes\\TOLMDRV.dll").
    explicit ModuleFolder(const std::string& language, const std::string& adapter = "TOLMDRV.dll");
    ~ModuleFolder();
    ModuleFolder(const ModuleFolder&) = delete;
    ModuleFolder& operator=(const ModuleFolder&) = delete;

    bool Ready() const { return m_ready; }
    const std::string& Language() const { return m_language; }
    // With a trailing backslash.
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + name; }
    std::string DsPath() const { return File("KOVALTE Z58.ds"); }
    std::string DsmLog() const { return File("dsm.log"); }
    bool Exists(const std::string& name) const;
    std::vector<unsigned char> Read(const std::string& name) const;
    bool Write(const std::string& name, const std::vector<unsigned char>& bytes) const;
    void Remove(const std::string& name) const;
    // Lines of the Source Manager's log that contain every one of the parts.
    int CountLogLines(const std::vector<std::string>& parts) const;

private:
    std::string m_language;
    std::string m_path;
    bool m_ready = false;
    std::unique_ptr<z58test::ProductFolderFile> m_library, m_simulator, m_help;
};

class HostSession {
public:
    // Variables for the host's environment only (name, value), e.g. the still-image service's
    // Z58_STI_MODE, the simulator's scenario Z58_SIMULATOR or its Z58_SIMULATOR_TRACE.
    using Environment = std::vector<std::pair<std::string, std::string>>;
    // Starts z58scan --ui with the extra arguments (z58scan's options) against the folder. A
    // program name other than z58scan.exe runs a copy of it under that name beside it (the data
    // source tells hosts by their program's file name, e.g. "ACDSEE.EXE" for the 8-bit host mode).
    HostSession(const ModuleFolder& folder, const std::vector<std::string>& arguments = {},
                const Environment& environment = {}, const std::string& program = "z58scan.exe");
    // A host still running is asked to quit (the window's Quit), then ended.
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    bool Started() const { return m_process != nullptr; }
    DWORD ProcessId() const { return m_processId; }
    bool Running() const;
    // The visible main dialog (600 x 505 with controls 10001 and 10015), or null after the wait.
    HWND WaitForMainDialog(DWORD timeoutMs = 30000);
    HWND MainDialog() const { return m_main; }
    // The host's exit code, or STILL_ACTIVE when it has not ended within the wait.
    DWORD WaitForExit(DWORD timeoutMs = 20000);
    // What the host printed.
    std::string Output() const;
    std::string Errors() const;

private:
    const ModuleFolder& m_folder;
    HANDLE m_process = nullptr;
    DWORD m_processId = 0;
    HWND m_main = nullptr;
};

}  // namespace z58win
