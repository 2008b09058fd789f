/*
 * Gives each device test its own temporary folder and known global state, and turns the log files
 * written there into values a test can compare. SetUp publishes the script and log paths through
 * environment variables. Script then writes the adapter's answers, and Calls parses its log afresh
 * on every request, with Entries and Count built on top. PumpProbe and MutexFreeForAnotherThread
 * observe the device from a timer message and from a second thread.
 */
#include "DeviceFixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "ColorManagement.h"
#include "FrameValues.h"

BOOL AfxModuleAttach(HINSTANCE hInstance);

namespace devtest {
namespace {

class CoreInThisProgram : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(AfxModuleAttach(GetModuleHandleA(nullptr))); }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object, so it must not be deleted here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CoreInThisProgram);

// A file that does not exist gives an empty list, so a log not yet written reads as no calls.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

// Waits at most 1200 times 50 ms, about a minute, and then goes on even if the mutex is still
// held.
void DeviceTest::SetUp() {
    // Another program of the same Wine server may hold the user-interface mutex for a while.
    for (int i = 0; i < 1200 && !MutexFreeForAnotherThread(); ++i) Sleep(50);
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    static int counter = 0;
    char name[64];
    // The process id separates programs running at once, the counter the tests within one. The
    // name ends in a backslash, so file names are simply appended to m_dir.
    std::snprintf(name, sizeof name, "z58dev-%lu-%d\\", GetCurrentProcessId(), ++counter);
    m_dir = std::string(temp) + name;
    CreateDirectoryA(m_dir.c_str(), nullptr);
    SetEnvironmentVariableA("FAKE_TOLMDRV_SCRIPT", (m_dir + "TOLMDRV.ini").c_str());
    SetEnvironmentVariableA("FAKE_TOLMDRV_LOG", (m_dir + "TOLMDRV.log").c_str());
    SetEnvironmentVariableA("VEXMURA_LOG", (m_dir + "vexmura.log").c_str());
    g_NoUiMode = 0;
    g_IsPreviewScan = 0;
    g_FrameCounter = 1;
    g_ScanCancelled = 0;
    g_ScanBusy = 0;
    g_RequestedXResolution = g_RequestedYResolution = 300;
    g_ImageWidth = 0;
    ResetFrameValues();
}

void DeviceTest::TearDown() {
    g_ScanCancelled = 0;
    g_ScanBusy = 0;
    // RemoveDirectory works only on an empty folder, so any further file kept there has to join
    // this list.
    for (const char* file : {"TOLMDRV.ini", "TOLMDRV.log", "vexmura.log"}) DeleteFileA((m_dir + file).c_str());
    RemoveDirectoryA(m_dir.c_str());
}

void DeviceTest::Script(const char* key, int value) const {
    WritePrivateProfileStringA("fake", key, std::to_string(value).c_str(), (m_dir + "TOLMDRV.ini").c_str());
}

std::vector<Call> DeviceTest::Calls() const {
    std::vector<Call> calls;
    for (const std::string& line : ReadLines(m_dir + "TOLMDRV.log")) {
        // Cuts off the sequence number: "3 FindScannerEx a -> 1" gives the entry FindScannerEx and
        // the line "FindScannerEx a -> 1". A line without a space is skipped; with nothing after
        // the entry, the whole rest is the entry.
        const size_t a = line.find(' ');
        if (a == std::string::npos) continue;
        const std::string rest = line.substr(a + 1);
        calls.push_back({rest.substr(0, rest.find(' ')), rest});
    }
    return calls;
}

std::vector<std::string> DeviceTest::Entries() const {
    std::vector<std::string> entries;
    for (const Call& c : Calls()) entries.push_back(c.entry);
    return entries;
}

int DeviceTest::Count(const char* entry) const {
    int n = 0;
    for (const Call& c : Calls()) n += c.entry == entry;
    return n;
}

int DeviceTest::ColourLines(const char* word) const {
    int n = 0;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "open" would also count a line starting with "opened".
    for (const std::string& line : ReadLines(m_dir + "vexmura.log")) n += line.rfind(word, 0) == 0;
    return n;
}

void DeviceTest::ClearLogs() const {
    DeleteFileA((m_dir + "TOLMDRV.log").c_str());
    DeleteFileA((m_dir + "vexmura.log").c_str());
}

// The casts keep only the low 16 or 8 bits, so a width of 65537 would become 1.
CScanParam DeviceTest::Record(int xres, int yres, int width, int height, int type, int source, int bits,
                              int negative) {
    CScanParam p;
    LldScanParameter& l = p.block.lld;
    l.xResolution = uint16_t(xres);
    l.yResolution = uint16_t(yres);
    l.left = l.top = 0;
    l.width = uint16_t(width);
    l.height = uint16_t(height);
    l.pixelType = uint8_t(type);
    l.source = uint8_t(source);
    l.bitsPerPixel = uint8_t(bits);
    p.block.negativeFilm = uint8_t(negative);
    return p;
}

// The window stores this object's address, so the object must stay where it was built. Registering
// the class again for a later probe fails, but the first registration still serves.
PumpProbe::PumpProbe(std::function<bool()> probe) : m_probe(std::move(probe)) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Z58DevPumpProbe";
    RegisterClassA(&wc);
    m_window = CreateWindowA("Z58DevPumpProbe", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetTimer(m_window, 1, 10, nullptr);
}

// Destroying the window also ends its timer, so no tick can reach the object afterwards; this must
// happen on the thread that created it.
PumpProbe::~PumpProbe() { DestroyWindow(m_window); }

LRESULT CALLBACK PumpProbe::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        auto* self = reinterpret_cast<PumpProbe*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        // The pass is counted before the probe runs, and pass 10,000 stops the timer without
        // calling it.
        if (!self || ++self->m_passes >= 10000 || !self->m_probe()) KillTimer(hwnd, 1);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool MutexFreeForAnotherThread() {
    bool free = false;
    std::thread other([&free] {
        HANDLE m = CreateMutexA(nullptr, FALSE, kUiMutexName);
        // A zero timeout asks without waiting. A hold by the calling thread counts as taken too,
        // since the question comes from another thread.
        const DWORD r = WaitForSingleObject(m, 0);
        free = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
        if (free) ReleaseMutex(m);
        CloseHandle(m);
    });
    other.join();
    return free;
}

}  // namespace devtest
