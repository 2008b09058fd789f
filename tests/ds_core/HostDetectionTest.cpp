// Host recognition at open through the real program file name: the probe program runs under
// several names, and one of them under a Windows of major version 4.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DsHost.h"

using namespace dstest;

namespace {

// Runs a copy of the probe named `name` and returns its line of output.
std::string RunAs(const std::string& folder, const std::string& name, const std::string& product) {
    // The host is recognised by its program file name, so the probe has to run from a copy that
    // really bears that name.
    const std::string exe = folder + name;
    CopyFileA((ProgramFolder() + "ds_core_hostprobe.exe").c_str(), exe.c_str(), FALSE);
    const std::string out = folder + "probe.txt";
    // The handle must be inheritable, and CreateProcess must be told to inherit, or the probe
    // could not write its output to the file.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE file = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = file;
    si.hStdError = file;
    PROCESS_INFORMATION pi{};
    std::string cmd = "\"" + exe + "\" \"" + product + "\"";
    // The command line parameter is not const, so the text goes into a writable buffer with its
    // own terminating zero.
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back(0);
    std::string result;
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, 60000);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(file);
    // If the probe did not start, the file is empty and so is the result, which then fails the
    // caller's comparison.
    FILE* f = std::fopen(out.c_str(), "r");
    char buffer[512] = {};
    if (f) {
        if (std::fgets(buffer, sizeof buffer, f)) result = buffer;
        std::fclose(f);
    }
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
    DeleteFileA(exe.c_str());
    return result;
}

TEST(HostDetection, ByProgramFileNameAndProductName) {
    DsFolder folder;
    struct Case {
        const char* name;
        const char* product;
        const char* expected;
    };
    // Either name can decide. GlimmerVault.exe is recognised by its file name although the product
    // is "Other", and its product name is replaced; anyhost.exe is recognised only with the
    // product "Imaging". The long name is cut to 33 characters, which with the zero fill the 34
    // bytes of a TW_STR32.
    const Case cases[] = {
        {"kodakimg.exe", "Kodak", "rc=0 eight=1 rewind=1 version4=0 program=[kodakimg.exe] product=[Kodak]"},
        {"ACDSEE5.EXE", "ACDSee", "rc=0 eight=1 rewind=1 version4=0 program=[ACDSEE5.EXE] product=[ACDSee]"},
        {"GlimmerVault.exe", "Other", "rc=0 eight=1 rewind=1 version4=0 program=[GlimmerVault.exe] product=[GLIMMERVAULT]"},
        {"Paint Shop Pro.exe", "PSP", "rc=0 eight=1 rewind=0 version4=0 program=[Paint Shop Pro.exe] product=[PSP]"},
        {"anyhost.exe", "Imaging", "rc=0 eight=1 rewind=0 version4=0 program=[anyhost.exe] product=[Imaging]"},
        {"anyhost.exe", "Some Editor", "rc=0 eight=0 rewind=0 version4=0 program=[anyhost.exe] product=[Some Editor]"},
        {"a_program_name_longer_than_the_field.exe", "P",
         "rc=0 eight=0 rewind=0 version4=0 program=[a_program_name_longer_than_the_fi] product=[P]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunAs(folder.Path(), c.name, c.product), c.expected);
    }
}

TEST(HostDetection, WindowsVersionFourSetsTheFlag) {
    DsFolder folder;
    // Wine reads this key per program name, so only the probe copy named here sees the other
    // Windows version.
    const char* key = "Software\\Wine\\AppDefaults\\z58nt4host.exe";
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
    // Five bytes: the four characters and the terminating zero.
    RegSetValueExA(k, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("nt40"), 5);
    RegCloseKey(k);
    std::string line = RunAs(folder.Path(), "z58nt4host.exe", "Host");
    // Removed as soon as the probe has ended, since the setting would otherwise outlast the test
    // in the user's registry.
    RegDeleteKeyA(HKEY_CURRENT_USER, key);
    EXPECT_EQ(line, "rc=0 eight=0 rewind=0 version4=1 program=[z58nt4host.exe] product=[Host]");
}

}  // namespace
