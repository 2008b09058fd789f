// Every export of the interface, setup and auxiliary controls answers with its code in every
// library state, and records it as the last error (or leaves the last error for the ones that
// give no status).
#include <functional>

#include "PelcoreApi.h"
#include "PelcoreFixture.h"
#include "MessageBoxWatcher.h"

namespace {

// The values index both kStateNames and the expected columns of every row, so a new state goes
// before kStateCount and needs a name and a column in the same position.
enum State { kNotOpen, kOpen, kSetUp, kScanning, kStateCount };
const char* const kStateNames[kStateCount] = {"not open", "open", "set up", "scanning"};

// This gives a setup that an open library accepts. The Pel_SetupScan row takes a new one for each
// call, so it does not depend on what an earlier call left in the struct.
ScanSetup ValidSetup() {
    ScanSetup s = {};
    s.bottom = 1, s.right = 1, s.xResolution = 300, s.yResolution = 300, s.colorMode = 1, s.bitCode = 0x08;
    return s;
}

struct ExportRow {
    const char* name;
    // A std::function is needed because many rows capture the test's local buffers by reference,
    // which a plain function pointer cannot do.
    std::function<int()> call;
    // There is one answer per state, in the order of State. Calls that need an open device show 5
    // in the first column only, unless an argument is refused later.
    int expected[kStateCount];
    bool recordsStatus;  // the result is the last error afterwards
};

class ExportStates : public PelcoreTest {
protected:
    // This puts the controller into one state, whatever the row before left behind. All three
    // flags are cleared first, and the last two states are built on an open library; scanning is
    // entered without the set-up flag.
    void Enter(State s) {
        c->opened = c->setUp = c->scanning = 0;
        if (s == kNotOpen) return;
        MakeOpen();
        if (s == kSetUp) c->setUp = 1;
        if (s == kScanning) c->scanning = 1;
    }
};

// Every row runs in all four states, so the table is the full list of which calls depend on the
// state and which touch the last error.
TEST_F(ExportStates, AnswerPerLibraryState) {
    z58test::MessageBoxWatcher boxes;
    uint16_t u16 = 0;
    uint8_t u8 = 0, bytes[8] = {};
    ScanSetup setup = ValidSetup();
    DeviceProperty property = {};
    const ExportRow rows[] = {
        {"GetDevice", [] { return int(GetDevice()); }, {0, 0, 0, 0}, false},
        {"GetImage", [] { return int(GetImage()); }, {0, 0, 0, 0}, false},
        {"SetDevice", [] { return int(SetDevice()); }, {0, 0, 0, 0}, false},
        {"StartScan", [] { return int(StartScan()); }, {0, 0, 0, 0}, false},
        {"AbortScan", [] { AbortScan(); return 0; }, {0, 0, 0, 0}, false},
        {"Pel_GetButtonState", [&] { return int(Pel_GetButtonState(&u16)); }, {5, 0, 0, 0}, true},
        {"Pel_GetButtonPhase", [&] { return int(Pel_GetButtonPhase(&u16)); }, {5, 0, 0, 0}, true},
        {"Pel_GetLightState", [&] { return int(Pel_GetLightState(0, &u8)); }, {5, 0, 0, 0}, true},
        {"Pel_SetLightState", [&] { return int(Pel_SetLightState(0, 1)); }, {5, 0, 0, 0}, true},
        {"Pel_SetBulbState", [&] { return int(Pel_SetBulbState(1, 1)); }, {5, 0, 0, 0}, true},
        {"Pel_SetLightTimer", [&] { return int(Pel_SetLightTimer(20)); }, {5, 0, 0, 0}, true},
        {"Pel_GetLampInstantWarmupState", [&] { return int(Pel_GetLampInstantWarmupState(&u8)); }, {5, 0, 0, 0}, true},
        {"Pel_SetLampInstantWarmupState", [&] { return int(Pel_SetLampInstantWarmupState(0)); }, {5, 0, 0, 0}, true},
        {"Pel_SetupScan", [&] { setup = ValidSetup(); return int(Pel_SetupScan(36, &setup)); }, {5, 0, 0, 0}, true},
        {"Pel_SetupScan size 35", [&] { return int(Pel_SetupScan(35, &setup)); }, {5, 7, 7, 7}, true},
        {"Pel_GetProperty", [&] { return int(Pel_GetProperty(84, &property)); }, {0, 0, 0, 0}, true},
        {"Inquiry", [&] { return int(Inquiry(92, &property)); }, {0, 0, 0, 0}, true},
        {"Pel_SelectDevice 12", [] { return int(Pel_SelectDevice(12)); }, {3, 3, 3, 3}, true},
        {"Pel_SetLampLumenCode", [] { return int(Pel_SetLampLumenCode(0)); }, {0, 0, 0, 0}, false},
        {"Pel_ReadNvram", [&] { return int(Pel_ReadNvram(0, 2, bytes)); }, {2, 2, 2, 2}, false},
        {"Pel_SaveNvram", [&] { return int(Pel_SaveNvram(1, 2, bytes)); }, {4, 4, 4, 4}, false},
        {"Pel_GetLampPreHeatState", [&] { return int(Pel_GetLampPreHeatState(&u8)); }, {0, 0, 0, 0}, false},
        {"Pel_GetLampWarmupStatus", [&] { return int(Pel_GetLampWarmupStatus(&u8)); }, {0, 0, 0, 0}, false},
        {"Pel_SetScanThreadMethod", [] { return int(Pel_SetScanThreadMethod(3)); }, {1, 1, 1, 1}, false},
        {"Pel_SetMonoScanChannel", [] { return int(Pel_SetMonoScanChannel(2)); }, {2, 2, 2, 2}, false},
        {"Pel_SetFilmShutterGain", [] { return int(Pel_SetFilmShutterGain(1, 1, 1)); }, {0, 0, 0, 0}, false},
    };
    for (const auto& row : rows) {
        for (int s = 0; s < kStateCount; ++s) {
            SCOPED_TRACE(std::string(row.name) + " while " + kStateNames[s]);
            Enter(State(s));
            // 77 is not an expected answer in any row, so finding it afterwards proves that the
            // call left the last error alone. It is set after Enter so that opening cannot disturb
            // it.
            c->lastError = 77;
            EXPECT_EQ(row.call(), row.expected[s]);
            EXPECT_EQ(c->lastError, row.recordsStatus ? row.expected[s] : 77);
        }
    }
    EXPECT_EQ(boxes.Count(), 0u) << "no box without the diagnostic switch";
}

// Both first calls carry a bad lamp number, yet answer 5 while nothing is open. Once open, the
// same arguments give 6, so the order of the two checks is part of the interface.
TEST_F(ExportStates, StateCheckComesBeforeArgumentChecks) {
    EXPECT_EQ(Pel_GetLightState(2, nullptr), 5);
    EXPECT_EQ(Pel_SetBulbState(3, 1), 5);
    MakeOpen();
    EXPECT_EQ(Pel_GetLightState(2, nullptr), 6);
    EXPECT_EQ(Pel_SetBulbState(3, 1), 6);
    EXPECT_EQ(c->lastError, 6);
    // The sizes 36 and 84 used here are the accepted ones, so the null pointer alone is what gives
    // 6.
    EXPECT_EQ(Pel_GetButtonState(nullptr), 6);
    EXPECT_EQ(Pel_SetupScan(36, nullptr), 6);
    EXPECT_EQ(Pel_GetProperty(84, nullptr), 6);
    EXPECT_TRUE(fake.calls.empty()) << "rejected calls reach no module operation";
}

TEST_F(ExportStates, DiagnosticSwitchShowsRecordedErrorsWithCodeText) {
    z58test::MessageBoxWatcher boxes;
    c->diagnosticSwitch = 1;
    // The library is not open, so a valid timer value fails with 5, which the caption shows as the
    // two-digit hex code 05h.
    EXPECT_EQ(Pel_SetLightTimer(5), 5);
    // The box shows up some time after the call, and the assertion also guards the access to the
    // first element below.
    ASSERT_TRUE(boxes.WaitFor(1));
    auto seen = boxes.Seen();
    EXPECT_EQ(seen[0].caption, "Pelcore Error Message! (Code:05h)");
    EXPECT_EQ(seen[0].text, PelCodeText(5));
}

// The ordinals of the module file itself.
TEST(PelcoreModule, OrdinalsAndAnswersOfTheLoadedLibrary) {
    // The loaded library holds its own state, apart from the controller used by the fixture tests.
    HMODULE dll = LoadLibraryA("Pelcore.dll");
    ASSERT_NE(dll, nullptr);
    // The position in this list is the ordinal less one: the six plain names come first, then the
    // Pel_ names in alphabetical order. Inserting a name in the middle would move the ordinal of
    // each one after it and break programs that link by number.
    const char* const names[40] = {
        "AbortScan", "GetDevice", "GetImage", "Inquiry", "SetDevice", "StartScan", "Pel_AbortScan",
        "Pel_CloseDevice", "Pel_EjectADFPaper", "Pel_FeedADFPaper", "Pel_FindDevice", "Pel_GetAspGainCode",
        "Pel_GetAspGainValue", "Pel_GetButtonPhase", "Pel_GetButtonState", "Pel_GetDeviceList", "Pel_GetImage",
        "Pel_GetLampInstantWarmupState", "Pel_GetLampPreHeatState", "Pel_GetLampWarmupStatus", "Pel_GetLightState",
        "Pel_GetProperty", "Pel_HomeCarriage", "Pel_OpenDevice", "Pel_ReadNvram", "Pel_SaveNvram",
        "Pel_SelectDevice", "Pel_SetBulbState", "Pel_SetFilmShutterGain", "Pel_SetLampInstantWarmupState",
        "Pel_SetLampLumenCode", "Pel_SetLightState", "Pel_SetLightTimer", "Pel_SetMonoScanChannel",
        "Pel_SetScanThreadMethod", "Pel_SetTargetWhiteCode", "Pel_SetupScan", "Pel_ShowCalibrationInfo",
        "Pel_SmartScan", "Pel_StartScan"};
    for (int i = 0; i < 40; ++i) {
        FARPROC byName = GetProcAddress(dll, names[i]);
        EXPECT_NE(byName, nullptr) << names[i];
        // MAKEINTRESOURCEA packs the number into the name pointer, and ordinals start at 1, hence
        // i + 1. Name and number must lead to the same address.
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(i + 1))),
                  reinterpret_cast<void*>(byName))
            << "ordinal " << i + 1;
    }
    using SetupFn = uint8_t(__cdecl*)(uint8_t, ScanSetup*);
    using PropertyFn = uint8_t(__cdecl*)(uint8_t, DeviceProperty*);
    // The pointer type has to repeat the export's exact signature and __cdecl convention, since
    // nothing checks it at the call.
    auto setupScan = reinterpret_cast<SetupFn>(reinterpret_cast<void*>(GetProcAddress(dll, "Pel_SetupScan")));
    auto getProperty = reinterpret_cast<PropertyFn>(reinterpret_cast<void*>(GetProcAddress(dll, "Pel_GetProperty")));
    ScanSetup s = ValidSetup();
    EXPECT_EQ(setupScan(36, &s), 5) << "nothing is open after load";
    DeviceProperty p = {};
    // The preset 9 makes the 0 below meaningful: the call must have written the field, even with
    // no device open.
    p.grantedSource = 9;
    EXPECT_EQ(getProperty(84, &p), 0);
    EXPECT_EQ(p.grantedSource, 0);
    EXPECT_EQ(p.fixed137, 137);
    // The two function pointers are dead after this, so it has to come last.
    EXPECT_TRUE(FreeLibrary(dll));
}

}  // namespace
