/*
 * Builds a temporary folder around one language build of the data source and runs the scanning
 * program against it in a child process. A ModuleFolder comes first and must outlive its
 * HostSession, which keeps only a reference to it. The folder's paths reach the child through
 * environment variables, set in this process just before the start. What the child prints lands in
 * files of that folder, where Output and Errors read it.
 */
#include "HostSession.h"

#include <fstream>
#include <iterator>

#include "LogLines.h"
#include "ProcessStart.h"
#include "WindowDriver.h"

namespace z58win {

namespace {

// Each carriage return is dropped after a binary read, so "a\r\n" comes back as "a\n". A file that
// cannot be opened gives an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string t;
    for (char c : s)
        if (c != '\r') t += c;
    return t;
}

}  // namespace

std::string ProgramFolder() { return z58test::ProgramFolder(); }

ModuleFolder::ModuleFolder(const std::string& language, const std::string& adapter) : m_language(language) {
    m_path = z58test::FreshTempFolder("z58window");
    CreateDirectoryA((m_path + "ColorICM").c_str(), nullptr);
    CreateDirectoryA((m_path + "OriginalICM").c_str(), nullptr);
    const std::string bin = ProgramFolder();
    // The chain stops at the first copy that fails and leaves m_ready false, so a caller learns of
    // it through Ready().
    m_ready = CopyFileA((bin + language + "\\KOVALTE Z58.ds").c_str(), DsPath().c_str(), FALSE) &&
              CopyFileA((bin + adapter).c_str(), File("TOLMDRV.dll").c_str(), FALSE) &&
              CopyFileA((bin + "Vexmura.dll").c_str(), File("Vexmura.dll").c_str(), FALSE);
    m_library = std::make_unique<z58test::ProductFolderFile>("Pelcore.dll");
    m_simulator = std::make_unique<z58test::ProductFolderFile>("UsbScanSim.dll");
    // The help file of the language, where the window's Help button opens it.
    m_help = std::make_unique<z58test::ProductFolderFile>(bin + language + "\\Z58.chm", "Z58.chm");
    // The three installs above are attempted even after a failed copy; here they can only lower
    // m_ready, not raise it again.
    m_ready = m_ready && m_library->Installed() && m_simulator->Installed() && m_help->Installed();
}

ModuleFolder::~ModuleFolder() {
    // Reset by hand, in reverse order of creation, because the members would otherwise be
    // destroyed only after this body, when the folder is already gone.
    m_help.reset();
    m_simulator.reset();
    m_library.reset();
    z58test::RemoveTree(m_path);
}

bool ModuleFolder::Exists(const std::string& name) const {
    return GetFileAttributesA(File(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<unsigned char> ModuleFolder::Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool ModuleFolder::Write(const std::string& name, const std::vector<unsigned char>& bytes) const {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

void ModuleFolder::Remove(const std::string& name) const { DeleteFileA(File(name).c_str()); }

int ModuleFolder::CountLogLines(const std::vector<std::string>& parts) const {
    return z58test::CountLines(DsmLog(), parts);
}

HostSession::HostSession(const ModuleFolder& folder, const std::vector<std::string>& arguments,
                         const Environment& environment, const std::string& program)
    : m_folder(folder) {
    // The child inherits the environment: the stand-ins find the folder and write their logs there.
    SetEnvironmentVariableA("Z58_DSM_PATH", folder.Path().c_str());
    SetEnvironmentVariableA("Z58_DSM_LOG", folder.DsmLog().c_str());
    SetEnvironmentVariableA("Z58_STI_LOG", folder.File("sti.log").c_str());
    // A null value deletes the variable, so a mode left in this process's environment does not
    // reach the child.
    SetEnvironmentVariableA("Z58_STI_MODE", nullptr);
    SetEnvironmentVariableA("Z58_SIMULATOR", "default");
    // A failed copy returns with m_process still null, which Started() reports as false.
    if (program != "z58scan.exe" &&
        !CopyFileA((ProgramFolder() + "z58scan.exe").c_str(), (ProgramFolder() + program).c_str(), FALSE))
        return;
    // The paths are quoted because they may hold spaces. The extra arguments are appended as they
    // are, so one with a space must bring its own quotes.
    std::string command = "\"" + ProgramFolder() + program + "\" --ui --out \"" + folder.File("scan.bmp") + "\"";
    for (const std::string& a : arguments) command += " " + a;
    // Set after the defaults so that they win: a Z58_SIMULATOR given here replaces "default".
    for (const auto& v : environment) SetEnvironmentVariableA(v.first.c_str(), v.second.c_str());
    const z58test::StartedProcess child =
        z58test::StartProcess(command, folder.File("host.out"), folder.File("host.err"), ProgramFolder().c_str());
    // Deleted, not put back to an earlier value; the next session sets Z58_SIMULATOR afresh.
    for (const auto& v : environment) SetEnvironmentVariableA(v.first.c_str(), nullptr);
    m_process = child.process;
    m_processId = child.id;
}

HostSession::~HostSession() {
    if (!m_process) return;
    if (Running()) {
        // The dialog is searched for again, since m_main is null if nobody waited for it and may
        // be out of date.
        if (HWND main = FindMainDialog(m_processId)) Click(main, 10001);
        if (WaitForExit(15000) == STILL_ACTIVE) TerminateProcess(m_process, 99);
        // TerminateProcess returns before the process is gone, so its end is waited for here.
        // After a normal exit this returns at once.
        WaitForSingleObject(m_process, 5000);
    }
    CloseHandle(m_process);
}

bool HostSession::Running() const { return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }

HWND HostSession::WaitForMainDialog(DWORD timeoutMs) {
    m_main = nullptr;
    // Also stops when the host ends, so an early exit does not cost the whole timeout; the result
    // is then null.
    WaitUntil([&] { return (m_main = FindMainDialog(m_processId)) != nullptr || !Running(); }, timeoutMs);
    return m_main;
}

DWORD HostSession::WaitForExit(DWORD timeoutMs) {
    // A host that never started also gives 0, so Started() is needed to tell it from an exit code
    // of 0.
    if (!m_process) return 0;
    WaitForSingleObject(m_process, timeoutMs);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(m_process, &code);
    return code;
}

std::string HostSession::Output() const { return ReadText(m_folder.File("host.out")); }
std::string HostSession::Errors() const { return ReadText(m_folder.File("host.err")); }

}  // namespace z58win
