// The project registry key and device discovery through a scripted driver table.
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>

#include "MessageBoxWatcher.h"
#include "ModelIdentity.h"
#include "PelcoreApi.h"
#include "PelcoreFixture.h"
#include "UsbDriverTable.h"

namespace {

// ---- Project registry --------------------------------------------------------------------------

const char kRootKey[] = "SOFTWARE\\Pelcore";

// Returns the stored text, or a marker that tells a missing key from a missing or non-string
// value, so a failed comparison shows which it was. A null sub means the root key. size is set
// only on success.
std::string ReadValue(const char* sub, const char* name, DWORD* size = nullptr) {
    std::string path = std::string(kRootKey) + (sub ? std::string("\\") + sub : "");
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
    char data[64] = {};
    // One byte of the zeroed buffer is held back, so text stored without a terminator still ends
    // in a NUL. A value longer than 63 bytes makes the query fail and gives the missing-value
    // marker.
    DWORD type = 0, bytes = sizeof data - 1;
    LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ) return "<no value>";
    if (size) *size = bytes;
    return data;
}

void WriteRoot(const char* version, const char* target) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRootKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Pelcore_Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), DWORD(strlen(version) + 1));
    // The length passed leaves out the NUL, unlike the version above, so an empty target is passed
    // as zero bytes.
    RegSetValueExA(key, "Target_Model_ID", 0, REG_SZ, reinterpret_cast<const BYTE*>(target), DWORD(strlen(target)));
    RegCloseKey(key);
}

// Each test starts with the controller attached and the project key absent. The real key under
// HKEY_LOCAL_MACHINE is used, so the process needs write access there and whatever the key held
// before is lost.
class ProjectRegistry : public PelcoreTest {
protected:
    void SetUp() override {
        PelcoreTest::SetUp();
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kRootKey);
    }
    void TearDown() override {
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kRootKey);
        PelcoreTest::TearDown();
    }
    uint8_t count = 0, width = 0, current = 0;
    const char* names = nullptr;
};

// A missing key is reported as 29, yet the outputs are filled. The list is one block of 16-byte
// names, so entry 8 starts at byte 128 and entry 11 at byte 176. A current value of 12 equals the
// count and so stands for no listed model.
TEST_F(ProjectRegistry, MissingKeyStillFillsTheList) {
    EXPECT_EQ(Pel_GetDeviceList(&count, &width, &current, &names), 29);
    EXPECT_EQ(c->lastError, 29);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(current, 12);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names, "Auto");
    EXPECT_STREQ(names + 8 * 16, "Yarrick");
    EXPECT_STREQ(names + 11 * 16, "Zolbe2");
    EXPECT_EQ(Pel_GetDeviceList(nullptr, &width, &current, &names), 6);
}

// The list has models 0 to 11, so 12 is refused before the registry is touched. A valid choice
// writes the defaults, which the list call then accepts with result 0.
TEST_F(ProjectRegistry, SelectDeviceWritesDefaultsAndListReadsThemBack) {
    EXPECT_EQ(Pel_SelectDevice(12), 3);
    EXPECT_EQ(ReadValue(nullptr, "Pelcore_Version"), "<no key>") << "nothing written for an unknown model";
    ASSERT_EQ(Pel_SelectDevice(5), 0);
    DWORD size = 0;
    EXPECT_EQ(ReadValue(nullptr, "Pelcore_Version", &size), "PL-3.12.20X");
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(ReadValue(nullptr, "Target_Model_ID", &size), "Oskel");
    EXPECT_EQ(size, 16u);
    const struct {
        const char* sub;
        const char* name;
        const char* text;
    } values[] = {
        {"Control Set", "Scan_Quality_Speed", "1"},
        {"Control Set", "Scan_Timer_Dynamic", "1"},
        {"Control Set", "Auto_GoHome_Enable", "0"},
        {"Control Set", "Image_Mask_Stagger", "1"},
        {"Control Set", "XPA_Detect_Disable", "0"},
        {"Parameter", "Lamp_AutoOff_Time", "30 (minute)"},
        {"Parameter", "Mono_Scan_Channel", "1  (R:0/G:1/B:2)"},
        {"Parameter", "Gamma_Curve_Index", "1, 1, 1  (R,G,B)"},
        {"Mechanism", "Scan_Window_Full_Lenth", "0  (milli-meter)"},
        {"Mechanism", "ReferMark_EdgeY_Offset", "0.0  (milli-meter)"},
        {"OpticElect", "Lamp_PWM_Code_Setting", "0  (0-FFh)"},
        {"OpticElect", "ExposureTime_0050_dpi", " 0.00 (milli-second)"},
        {"OpticElect", "ExposureTime_4800_dpi", " 0.00 (milli-second)"},
        {"Test ToolKit", "MotorTest_Steper_Phase", "0  (1:full/2:half/4:quarter)"},
        {"Test ToolKit", "CalibraTest_Resolution", "50  (dpi)"},
    };
    for (const auto& v : values) {
        EXPECT_EQ(ReadValue(v.sub, v.name, &size), v.text) << v.sub << "\\" << v.name;
        EXPECT_EQ(size, 32u) << "a NUL-padded 32-byte field";
    }
    EXPECT_EQ(Pel_GetDeviceList(&count, &width, &current, &names), 0);
    EXPECT_EQ(current, 5);

    ASSERT_EQ(Pel_SelectDevice(8), 0);
    EXPECT_EQ(ReadValue("OpticElect", "ExposureTime_0050_dpi"), " 5.76 (milli-second)");
    EXPECT_EQ(ReadValue("OpticElect", "ExposureTime_1200_dpi"), " 8.50 (milli-second)");
}

TEST_F(ProjectRegistry, TargetModelTextsAndVersion) {
    const struct {
        const char* text;
        uint8_t model;
    } cases[] = {{"Auto", 0}, {"Yarrick", 8}, {"Zolbe2", 11}, {"", 12}, {"yarrick", 12}, {"Yarrick2x", 12}};
    // Matching is on the whole name and is case-sensitive: yarrick and Yarrick2x both end up as
    // 12, the same answer as an empty text.
    for (const auto& tc : cases) {
        WriteRoot("PL-3.12.20X", tc.text);
        EXPECT_EQ(Pel_GetDeviceList(&count, &width, &current, &names), 0) << tc.text;
        EXPECT_EQ(current, tc.model) << tc.text;
        EXPECT_EQ(c->modelIndex, tc.model) << "not open: the model follows the key";
    }
    // A text without its terminator in the registry is read bounded.
    HKEY key = nullptr;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRootKey, 0, KEY_ALL_ACCESS, &key);
    const char longName[40] = "YarrickYarrickYarrickYarrickYarrick";
    RegSetValueExA(key, "Target_Model_ID", 0, REG_SZ, reinterpret_cast<const BYTE*>(longName), 35);
    RegCloseKey(key);
    EXPECT_EQ(Pel_GetDeviceList(&count, &width, &current, &names), 0);
    EXPECT_EQ(current, 12);

    // While a device is open only the target model follows the key.
    MakeOpen();
    strcpy(c->modelName, "Yarrick");
    WriteRoot("PL-3.12.20X", "Vorlan");
    EXPECT_EQ(Pel_GetDeviceList(&count, &width, &current, &names), 0);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(c->modelIndex, kZ58ModelIndex);
    EXPECT_STREQ(c->modelName, "Yarrick");

    z58test::MessageBoxWatcher boxes;
    c->diagnosticSwitch = 1;
    WriteRoot("PL-3.11", "Yarrick");
    EXPECT_EQ(Pel_GetDeviceList(&count, &width, &current, &names), 0) << "an old version is a warning only";
    ASSERT_TRUE(boxes.WaitFor(1));
    EXPECT_EQ(boxes.Seen()[0].caption, "Pelcore Warning Message!");
    EXPECT_EQ(boxes.Seen()[0].text, PelCodeText(30));
}

// Opens the subkey without creating it, so Pel_SelectDevice must have run first. The text is
// stored at its own length, not padded to 32 bytes, so the parser also meets short values.
void SetValue(const char* sub, const char* name, const char* text) {
    std::string path = std::string(kRootKey) + "\\" + sub;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(strlen(text) + 1));
    RegCloseKey(key);
}

// Puts good and bad texts over the model 8 defaults and reads them once. Settings that are not
// overwritten here show how the default texts themselves are parsed.
TEST_F(ProjectRegistry, ProjectSettingsAreParsedAndMalformedOnesIgnored) {
    ASSERT_EQ(Pel_SelectDevice(8), 0);
    SetValue("Parameter", "Lamp_WarmUp_Timer", "3  (second)");
    SetValue("Parameter", "Mono_Scan_Channel", "7  (R:0/G:1/B:2)");
    SetValue("Parameter", "Gamma_Curve_Index", "2.2, 1.8, 1.0  (R,G,B)");
    SetValue("Parameter", "Target_White_Code", "273, 271, 266  (R,G,B)");
    SetValue("Parameter", "Film_Shutter_Gain", "1, two, 3");
    SetValue("OpticElect", "Lamp_PWM_Code_Setting", "A0  (0-FFh)");
    SetValue("OpticElect", "AFE_Gain_Code_Setting", "300, 1, 2  (R,G,B)");
    SetValue("Control Set", "XPA_Detect_Disable", "1");
    SetValue("Control Set", "Shading_Treat_Soft", "1");
    SetValue("Control Set", "Calibration_Enable", "yes");
    SetValue("Mechanism", "Motor_FStep_Resolution", "2400  (dpi)");
    // Planted so that keeping the old value can be told apart from storing a number: the bad
    // second item in the text must leave this 5 in place.
    c->settings.Film_Shutter_Gain[1] = 5;
    c->ReadProjectSettings();
    const PelSettings& s = c->settings;
    EXPECT_EQ(s.Scan_Timer_Dynamic, 1) << "the written defaults differ from the construction values";
    EXPECT_EQ(s.Auto_GoHome_Enable, 0);
    EXPECT_EQ(s.Image_Mask_Stagger, 1);
    EXPECT_EQ(s.Lamp_AutoOff_Time, 30);
    // The text is in seconds and the setting is 1000 times that, so 3 becomes 3000.
    EXPECT_EQ(s.Lamp_WarmUp_Timer, 3000);
    // 7 is outside the channels 0 to 2, so the default 1 stays.
    EXPECT_EQ(s.Mono_Scan_Channel, 1);
    EXPECT_FLOAT_EQ(s.Gamma_Curve_Index[0], 2.2f);
    // White codes are scaled by 256 on reading: 271 becomes 69376.
    EXPECT_FLOAT_EQ(s.Target_White_Code[1], 271.0f * 256.0f);
    EXPECT_FLOAT_EQ(s.Film_Shutter_Gain[1], 5.0f) << "a malformed triple keeps the values";
    // This field is read as hexadecimal, so the text A0 gives 160.
    EXPECT_EQ(s.Lamp_PWM_Code_Setting, 0xA0);
    // Read as decimal and cut to the low byte: 300 becomes 44 rather than being refused.
    EXPECT_EQ(s.AFE_Gain_Code_Setting[0], 300 & 0xFF);
    EXPECT_EQ(s.AFE_Gain_Code_Setting[2], 2);
    // The sense is inverted: a 1 in XPA_Detect_Disable turns this setting to 0.
    EXPECT_EQ(s.accessoryDetection, 0);
    EXPECT_EQ(s.Gamma_Correct_Soft, 1);
    EXPECT_EQ(s.Calibration_Enable, 1) << "a flag that is not a number keeps its value";
    EXPECT_EQ(s.Motor_FStep_Resolution, 2400);
    EXPECT_EQ(s.MotorTest_Steper_Phase, 2) << "0 means half steps";
    EXPECT_EQ(s.CalibraTest_Resolution, 50);
    EXPECT_FLOAT_EQ(s.ExposureTime[0], 5.76f);
    EXPECT_FLOAT_EQ(s.MotorTest_RunIn_Length, 10.0f);
}

// ---- Discovery through a scripted driver table --------------------------------------------------

struct FakeDevice {
    uint16_t vid, pid;
    bool descriptorOk;
};
// Global because the fake driver functions are plain function pointers with no context argument.
// Assigning a fresh Script drops devices, logs and counters together.
struct Script {
    std::map<int, FakeDevice> devices;  // by device number
    std::vector<std::string> opened;    // every CreateFile path
    std::vector<int> closed;            // device numbers
    // Rises on a successful open and falls on every close, even one reported as failed.
    int open = 0;                       // handles held
    bool closeOk = true;
} g_script;

// Reverses the handle made in FakeCreateFileA. The 0x100 offset keeps device 0 from having a null
// handle; device 57 has handle 0x139.
int NumberOf(HANDLE h) { return int(reinterpret_cast<uintptr_t>(h)) - 0x100; }

HANDLE WINAPI FakeCreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                              DWORD flags, HANDLE) {
    // Logged before any check, so refused attempts count too and the tests can count retries.
    g_script.opened.push_back(name);
    int n = -1;
    // Wrong access, sharing or flags fail in the same way as an absent device, so a changed open
    // call shows up as a device not found.
    if (sscanf(name, "\\\\.\\UsbScan%d", &n) != 1 || !g_script.devices.count(n) ||
        access != (GENERIC_READ | GENERIC_WRITE) || share != (FILE_SHARE_READ | FILE_SHARE_WRITE) ||
        disposition != OPEN_EXISTING || flags != (FILE_FLAG_OVERLAPPED | FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_SYSTEM))
        return INVALID_HANDLE_VALUE;
    ++g_script.open;
    return reinterpret_cast<HANDLE>(uintptr_t(0x100 + n));
}
BOOL WINAPI FakeDeviceIoControl(HANDLE h, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                                LPDWORD returned, LPOVERLAPPED) {
    const FakeDevice& d = g_script.devices[NumberOf(h)];
    if (code != 0x80002018 || inSize != 8 || outSize != 8 || !in || !out || !d.descriptorOk) return FALSE;
    auto* b = static_cast<uint8_t*>(out);
    // Vendor and product numbers go out low byte first, so 0x1234 is sent as 34 then 12 (hex).
    // Only these four bytes are written, although eight are reported.
    b[0] = uint8_t(d.vid), b[1] = uint8_t(d.vid >> 8), b[2] = uint8_t(d.pid), b[3] = uint8_t(d.pid >> 8);
    if (returned) *returned = 8;
    return TRUE;
}
BOOL WINAPI FakeReadFile(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) { return FALSE; }
BOOL WINAPI FakeWriteFile(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) { return FALSE; }
BOOL WINAPI FakeGetOverlappedResult(HANDLE, LPOVERLAPPED, LPDWORD, BOOL) { return FALSE; }
BOOL WINAPI FakeCancelIo(HANDLE) { return TRUE; }
BOOL WINAPI FakeCloseHandle(HANDLE h) {
    g_script.closed.push_back(NumberOf(h));
    --g_script.open;
    return g_script.closeOk;
}
DWORD WINAPI FakeGetTickCount() { return GetTickCount(); }
VOID WINAPI FakeSleep(DWORD ms) { Sleep(ms); }

const UsbDriverTable kScripted = {FakeCreateFileA, FakeDeviceIoControl, FakeReadFile, FakeWriteFile,
                                  FakeGetOverlappedResult, FakeCancelIo, FakeCloseHandle, FakeGetTickCount,
                                  FakeSleep};

// The scripted table goes in after the base SetUp, and the base TearDown takes it out again, so no
// TearDown is needed here.
class Discovery : public PelcoreTest {
protected:
    void SetUp() override {
        PelcoreTest::SetUp();
        g_script = Script();
        SetUsbDriverTableForTest(&kScripted);
    }
};

const FakeDevice kScanner = {kZ58UsbVendorId, kZ58UsbProductId, true};
const FakeDevice kForeign = {kForeignUsbVendorId, kForeignUsbProductId, true};

TEST_F(Discovery, FindsTheScannerAtAnyNumber) {
    for (int n : {0, 1, 57, 127}) {
        SCOPED_TRACE(n);
        g_script = Script();
        g_script.devices[n] = kScanner;
        c->modelIndex = kModelNone;
        ASSERT_EQ(c->DiscoverDevice(), 0);
        EXPECT_EQ(NumberOf(c->deviceHandle), n) << "the device is left open for the open sequence";
        EXPECT_EQ(c->modelIndex, kZ58ModelIndex);
        EXPECT_STREQ(c->modelName, "Yarrick");
        // For n = 57, numbers 0 to 56 cost two opens each and the hit costs one, 115 in all.
        EXPECT_EQ(g_script.opened.size(), size_t(n) * 2 + 1) << "two attempts at each empty number";
        EXPECT_EQ(Pel_FindDevice(), 0);
        EXPECT_EQ(c->deviceHandle, nullptr);
        EXPECT_EQ(c->opened, 0);
        EXPECT_EQ(g_script.open, 0) << "Pel_FindDevice closes what it found";
    }
}

TEST_F(Discovery, SkipsForeignAndBrokenDevicesAndReportsNone) {
    g_script.devices[0] = kForeign;
    g_script.devices[1] = {kZ58UsbVendorId, kZ58UsbProductId, false};
    g_script.devices[2] = kScanner;
    ASSERT_EQ(c->DiscoverDevice(), 0);
    EXPECT_EQ(NumberOf(c->deviceHandle), 2);
    EXPECT_EQ(g_script.closed, (std::vector<int>{0, 1}));
    EXPECT_EQ(c->modelIndex, kZ58ModelIndex);
    c->CloseDeviceHandle();

    g_script = Script();
    EXPECT_EQ(Pel_FindDevice(), 1);
    EXPECT_EQ(g_script.opened.size(), 256u) << "numbers 0 to 127, two attempts each";
    EXPECT_EQ(g_script.opened.back(), "\\\\.\\UsbScan127");

    g_script = Script();
    g_script.devices[0] = kForeign;
    g_script.devices[3] = kScanner;
    g_script.closeOk = false;
    // Device 0 is opened and rejected, its close fails, and device 3 is never tried.
    EXPECT_EQ(Pel_FindDevice(), 1) << "a failing close ends the search";
    EXPECT_EQ(g_script.opened.size(), 1u);
}

TEST_F(Discovery, FindWhileOpenClosesTheOpenDeviceFirst) {
    g_script.devices[2] = kScanner;
    ASSERT_EQ(c->DiscoverDevice(), 0);
    // Marks the discovered device as open without running the rest of the open sequence.
    // Pel_FindDevice must then release this handle as well as the one from its own search.
    c->opened = 1;
    EXPECT_EQ(Pel_FindDevice(), 0);
    EXPECT_EQ(c->opened, 0);
    EXPECT_EQ(g_script.open, 0) << "no handle is left behind";
}

TEST_F(Discovery, PresetNameIsTriedOnceAndFindForgetsIt) {
    g_script.devices[4] = kScanner;
    strcpy(c->presetDeviceName, "\\\\.\\UsbScan4");
    ASSERT_EQ(c->DiscoverDevice(), 0);
    // Scanning up to number 4 would take nine opens, so a count of one shows that the preset name
    // was used directly.
    EXPECT_EQ(g_script.opened.size(), 1u);
    c->CloseDeviceHandle();
    EXPECT_EQ(Pel_FindDevice(), 0);
    EXPECT_STREQ(c->presetDeviceName, "");
}

// Has no fixture, so it clears the table override and the variable itself and attaches only in the
// branch that needs a controller.
TEST(DriverTable, Win32ByDefaultSimulatorOnlyFromOwnFolder) {
    SetUsbDriverTableForTest(nullptr);
    SetEnvironmentVariableA(Z58_SIMULATOR_ENV, nullptr);
    const UsbDriverTable* t = GetUsbDriverTable();
    ASSERT_NE(t, nullptr);
    SetLastError(0);
    EXPECT_EQ(t->CreateFileA("\\\\.\\UsbScan999", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_NE(GetLastError(), 0u) << "the system's own answer";
    EXPECT_LE(GetTickCount() - t->GetTickCount(), 1000u);

    SetEnvironmentVariableA(Z58_SIMULATOR_ENV, "default");
    // The branch taken depends on whether the simulator file is on disk, so the test covers either
    // setup.
    const bool simPresent = GetFileAttributesA(Z58_SIMULATOR_DLL) != INVALID_FILE_ATTRIBUTES;
    const UsbDriverTable* sim = GetUsbDriverTable();
    if (simPresent) {
        ASSERT_NE(sim, nullptr);
        EXPECT_NE(sim, t);
    } else {
        EXPECT_EQ(sim, nullptr) << "no silent fallback to the Win32 driver";
        ASSERT_TRUE(PelcoreAttach());
        EXPECT_EQ(Pel_FindDevice(), 1) << "reported like a missing device";
        PelcoreDetach();
    }
    SetEnvironmentVariableA(Z58_SIMULATOR_ENV, nullptr);
    // With the variable gone the same Win32 table comes back, so the simulator choice does not
    // stick after the earlier call.
    EXPECT_EQ(GetUsbDriverTable(), t);
}

}  // namespace
