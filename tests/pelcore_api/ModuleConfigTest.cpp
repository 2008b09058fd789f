// The built-in module's fixed answers and conversions, and the registry configuration reader.
#include <windows.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "PelcoreFixture.h"
#include "RegistryHardwareConfig.h"
#include "SystemRecordCodec.h"
#include "Tl842Module.h"

namespace {

TEST(Tl842ModuleFixed, AnswersWithoutHardware) {
    // The caller owns the created module and gives it back through DeleteAsicModule, which also
    // accepts null.
    AsicModule* m = CreateAsicModule();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->IsLampReady(), 1);
    EXPECT_EQ(m->HasAccessory(2), 1);
    EXPECT_EQ(m->GetCarriagePosition(), 252);
    EXPECT_EQ(m->CheckPaperFeed(), 0);
    EXPECT_EQ(m->SetLampPwm(7), 1);
    EXPECT_EQ(m->SetBulbState(1, 1), 1);
    EXPECT_EQ(m->SetHomingMode(1, 1), 1);
    EXPECT_EQ(m->SetMotionMode(1, 2), 1);
    EXPECT_EQ(m->LockNvram(0), 1);
    EXPECT_EQ(m->SetIdleMode(1), 1);
    EXPECT_EQ(m->SetScanActive(0), 1);
    EXPECT_EQ(m->SetInstantWarmup(1), 1);
    EXPECT_EQ(m->PrepareOpen(), 1);
    EXPECT_EQ(m->SetController(nullptr), 1);
    // The markers show that the read reports success without filling the buffer, so the 1 alone
    // does not mean that data arrived.
    uint16_t words[2] = {0x1111, 0x2222};
    EXPECT_EQ(m->ReadNvramWords(0, 2, words), 1);
    EXPECT_EQ(words[0], 0x1111) << "the buffer is left as it was";
    EXPECT_EQ(m->WriteNvramWords(0, 2, words), 1);
    uint8_t state = 7, a = 5, b = 6;
    EXPECT_EQ(m->GetInstantWarmup(&state), 1);
    EXPECT_EQ(state, 7);
    EXPECT_EQ(m->QueryScanStatus(&a, &b), 0);
    EXPECT_EQ(a, 5);
    // The elements of a braced list are evaluated from left to right, so the answers line up with
    // the expected bytes below.
    const uint8_t reserved[] = {m->Reserved10(), m->Reserved11(), m->Reserved21(0), m->Reserved47(0, 0),
                                m->Reserved48(0, 0), m->Reserved49(0), m->Reserved51(0), m->Reserved52(),
                                m->Reserved53()};
    const uint8_t expected[] = {0, 0, 1, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(memcmp(reserved, expected, sizeof expected), 0);
    EXPECT_EQ(m->ReadScanData(1, nullptr, 0), 1) << "failure is nonzero for this one operation";

    // The transparency lamp is not the selected one after creation.
    EXPECT_EQ(m->GetLampState(1), 0);
    EXPECT_EQ(m->GetLastCode(), kAsicCodeLampState);
    EXPECT_EQ(m->SetLamp(1, 0), 0) << "switching off a lamp that is not selected writes nothing and fails";

    // The wait time is read through a free function, outside any module object, and starts at
    // 5000.
    EXPECT_EQ(GetReaderWaitTime(), 5000u);
    EXPECT_EQ(m->SetWaitTime(1000), 1);
    EXPECT_EQ(GetReaderWaitTime(), 1000u);
    // The default is put back because the setting is not tied to this module, and a later test
    // could otherwise start with 1000.
    m->SetWaitTime(5000);
    DeleteAsicModule(m);
    DeleteAsicModule(nullptr);
}

TEST(Tl842ModuleFixed, WatchdogCountsAndScanRequests) {
    const struct {
        uint16_t seconds, count;
    } timers[] = {{0, 0}, {1, 1}, {30, 1}, {120, 4}, {150, 5}, {600, 21}, {1200, 30}, {65535, 30}};
    for (const auto& t : timers) EXPECT_EQ(Tl842Module::WatchdogCount(t.seconds), t.count) << t.seconds;
    Tl842Module module;
    // Before any timer is set the count is 2; SetScanTimer then stores the converted value, 5 for
    // 150 seconds.
    EXPECT_EQ(module.Watchdog(), 2);
    module.SetScanTimer(150);
    EXPECT_EQ(module.Watchdog(), 5);

    const struct {
        uint8_t depth;
        uint32_t bits;
    } depths[] = {{1, 1}, {2, 2}, {4, 4}, {8, 8}, {16, 10}, {32, 12}, {64, 14}, {0x80, 16}, {3, 8}};
    for (const auto& d : depths) EXPECT_EQ(Tl842Module::BitsPerSample(d.depth), d.bits) << int(d.depth);

    ScanBlock b = {};
    // 70000 lines do not fit in 16 bits, so the line count must keep its full width on the way
    // into the request.
    b.startPixel = 354, b.pixels = 2552, b.startLine = 12, b.lines = 70000, b.xDpi = 300, b.yDpi = 600;
    b.colorMode = 0, b.monoChannel = 1, b.depthCode = 0x80, b.lineTime = 5.5f;
    // The 9 in the B times is a decoy: the request has to carry the A times 1, 2 and 3.
    b.channelTimesA[0] = 1, b.channelTimesA[1] = 2, b.channelTimesA[2] = 3, b.channelTimesB[0] = 9;
    b.pixelRatio = 4, b.dummyLines = 2;
    b.flags = SBF_REPEAT | SBF_MOTOR_OFF | SBF_AUTO_HOME | SBF_FAST_MOTION | SBF_NO_RAW_DUMP | SBF_HW_SHADING_13 |
              SBF_HW_GAMMA | SBF_READER_THREAD;
    ScanRequest r = Tl842Module::BuildRequest(b, 21);
    EXPECT_EQ(r.startPixel, 354u);
    EXPECT_EQ(r.pixelsPerLine, 2552u);
    EXPECT_EQ(r.lineCount, 70000u);
    EXPECT_EQ(r.bitsPerSample, 16u);
    EXPECT_EQ(r.channels, 3u);
    EXPECT_EQ(r.channelTimes[2], 3.0f);
    // Some of these bits report that something is absent. The block has neither SBF_ACCEL_CURVE
    // nor SBF_MOTOR_REVERSE, which sets bits here; the second request has both flags and ends at
    // 0.
    EXPECT_EQ(r.motionFlags, 0x1u | 0x2u | 0x4u | 0x10u | 0x20u) << "no curve and not reversed";
    // The speed code sits above the low four flag bits, so ratio 4 adds 4 << 4 = 0x40 and the
    // whole value is 0x4D.
    EXPECT_EQ(r.processingFlags, 0x1u | 0x4u | 0x8u | (4u << 4));
    EXPECT_EQ(r.runFlags, 0x3u);
    // The count is passed through as given; BuildRequest does not convert it from seconds.
    EXPECT_EQ(r.watchdogCount, 21u);
    b.flags = SBF_ACCEL_CURVE | SBF_MOTOR_REVERSE | SBF_HW_SHADING_12;
    b.pixelRatio = 8;
    b.colorMode = 1;
    // Reusing the block shows that the flags are worked out anew: colour mode 1 cuts the channels
    // from three to one, and SBF_HW_SHADING_12 alone leaves 0x2.
    r = Tl842Module::BuildRequest(b, 0);
    EXPECT_EQ(r.motionFlags, 0u);
    EXPECT_EQ(r.processingFlags, 0x2u) << "pixel ratio 8 gives speed code 0";
    EXPECT_EQ(r.channels, 1u);
}

TEST(Tl842ModuleFixed, ConfigureTouchesTheRegistryOnlyWhenAskedTo) {
    Tl842Module module;
    ASSERT_TRUE(module.HasScanner());
    AsicConfigure cfg = {};
    cfg.modelName = "Yarrick";
    cfg.useBuiltinDefaults = 0;
    uint8_t size = 0;
    // Success depends on whether this machine has the key, so the result is not fixed; only the
    // path and the match between result and last code are checked.
    uint8_t ok = module.Configure(&size, &cfg);
    EXPECT_EQ(size, 20);
    EXPECT_STREQ(module.RegistryPath(), "Software\\Tessaly Logic\\ScanDriver\\Yarrick");
    EXPECT_EQ(module.GetLastCode(), ok ? kAsicCodeOk : kAsicCodeOpenFailed);

    // A second module is used so that an empty path cannot be confused with one left by the first
    // Configure.
    Tl842Module builtin;
    cfg.useBuiltinDefaults = 1;
    size = 0;
    EXPECT_EQ(builtin.Configure(&size, &cfg), 1);
    EXPECT_EQ(size, 20);
    EXPECT_STREQ(builtin.RegistryPath(), "") << "the default configuration reads no registry key";
    EXPECT_EQ(builtin.GetLastCode(), kAsicCodeOk);
    AsicIdentity id = {};
    // The size is cleared again so that the 16 must come from GetIdentity and not from the 20 left
    // by Configure.
    size = 0;
    builtin.GetIdentity(&size, &id);
    EXPECT_EQ(size, 16);
    EXPECT_STREQ(id.asicName, "TL842U2");
}

// ---- Registry configuration reader ---------------------------------------------------------------

const char kBase[] = "Software\\Tessaly Logic\\ScanDriver\\Z58Test";
// All test values lie under one base key, so deleting that key removes everything the tests
// created.
const std::string kProperty = std::string(kBase) + "\\Hardware Property";

// This opens the key, creating it and any missing parents first. The caller owns the handle and
// has to close it. Writing below HKEY_LOCAL_MACHINE needs a process with the rights for it.
HKEY Create(const std::string& path) {
    HKEY k = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    return k;
}
void SetText(const std::string& path, const char* name, const std::string& text) {
    HKEY k = Create(path);
    // A REG_SZ value is stored with its closing zero, hence the size plus one.
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
    RegCloseKey(k);
}
// Bytes are stored exactly as given, with no terminator added, so a caller that stores a name this
// way must include the zero itself.
void SetData(const std::string& path, const char* name, const std::vector<uint8_t>& bytes) {
    HKEY k = Create(path);
    RegSetValueExA(k, name, 0, REG_BINARY, bytes.data(), DWORD(bytes.size()));
    RegCloseKey(k);
}
// Only the value goes; the key stays, so a test can tell a missing value from a missing section.
void RemoveValue(const std::string& path, const char* name) {
    HKEY k = Create(path);
    RegDeleteValueA(k, name);
    RegCloseKey(k);
}

class RegistryReader : public ::testing::Test {
public:
    std::string file;
    // The paths are initialised in the order they are declared, and later ones are built from
    // earlier ones: mode needs sensor, and accel needs motor. Moving one up would use an
    // unfinished string.
    std::string sensor = kProperty + "\\Sensor Control Configure\\S1";
    std::string mode = sensor + "\\Speed 1";
    std::string motor = kProperty + "\\Motor Control Configure\\M1";
    std::string accel = motor + "\\Accelerated Table";
    std::string asic = kProperty + "\\ASIC Configure\\A1";

    // This builds a complete configuration that loads without error. The malformed cases call it
    // again by hand, so it must also work on a spoiled tree.
    void SetUp() override {
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        file = std::string(dir) + "z58_accel_test.txt";
        WriteFile("[Fast]\n100 900 2500\n[Slow]\n50, 300\n");
        // Whatever an earlier run or a spoiled case left is removed first; otherwise extra keys
        // would survive, since the writes below only add or replace.
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kBase);
        SetText(kProperty, "Available Resolutions", "1200, 600");
        const char* ints[7][2] = {{"Stagger Pixel Align First", "0"}, {"Sensor Resolution", "1200"},
                                  {"Shading Pixel Offset", "2"},      {"BGR Line Sequence", "1"},
                                  {"Line Difference", "24"},         {"Stagger Difference", "4"},
                                  {"Stagger Sensor", "1"}};
        for (auto& v : ints) SetText(sensor, v[0], v[1]);
        SetText(sensor, "Sensor Type", "ccd");
        SetText(sensor, "Pixel Merge Resolution", "2400 800");
        // The bytes are register and value in turn, so these four make two pairs, the second being
        // register 0x02 with 0x24.
        SetData(mode, "AFE Setting", {0x01, 0x23, 0x02, 0x24});
        SetData(mode, "Control Setting", {0x16, 0x33});
        SetText(mode, "Pixel Merge", "1");
        SetText(mode, "Scanner Controller Speed", "40");
        // This value may be negative, unlike the items of a list, where a minus sign spoils the
        // text.
        SetText(mode, "Dummy Pixel Reparation", "-3");
        SetText(motor, "Mechanistic Resolution", "1200");
        SetText(motor, "Quick Move Speed", "2500");
        SetText(motor, "Decreased Voltage Control", "1");
        SetText(accel, "AccelerationTableFile", file);
        // Each use refers to a section of the table file by name. The fast table is entered first
        // on purpose, so the loader has to sort by top speed, 300 before 2500.
        SetText(accel + "\\Use1", "Table", "Fast");
        SetText(accel + "\\Use1", "Phase Style", "4");
        SetData(accel + "\\Use1", "Rollback Steps", {'r', '1', 0});
        SetData(accel + "\\Use1", "Vref Control", {'v', '1', 0});
        // This use has no phase style, rollback set or voltage set, and the configuration still
        // loads.
        SetText(accel + "\\Use2", "Table", "Slow");
        // Here the value's name is the speed and its data the steps. 500 is written before 150, so
        // the order of writing cannot produce the right answer by itself.
        SetText(motor + "\\Rollback Steps\\r1", "500", "192");
        SetText(motor + "\\Rollback Steps\\r1", "150", "80");
        SetText(motor + "\\Reference Voltage", "v1", "250, 1700");
        // With a record size of 3 these nine bytes are three records. The middle one, register
        // 0x02, has a zero third byte and is dropped, which leaves two pairs or 4 bytes.
        SetData(asic, "Default Register Setting", {0x01, 0x22, 0x01, 0x02, 0x38, 0x00, 0x03, 0x9D, 0x01});
        SetText(asic, "Asic Register Record Size", "3");
        SetText(asic, "System Clock Speed", "30");
        SetText(asic, "Lamp PWM Frequency", "125000.5");
        // The eight bytes are two 32-bit numbers with the low byte first: 1 and 2.
        SetData(asic, "Key Map", {1, 0, 0, 0, 2, 0, 0, 0});
        SetText(asic + "\\Scan Resolution Map\\Map1", "2400", "1200");
    }
    void TearDown() override {
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kBase);
        DeleteFileA(file.c_str());
    }
    void WriteFile(const char* text) {
        // The assertion leaves only this helper, not the test that called it. Binary mode keeps
        // the line ends as they are written.
        FILE* f = fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs(text, f);
        fclose(f);
    }
};

TEST_F(RegistryReader, LoadsEveryKindOfRecord) {
    RegistryHardwareConfig r;
    ASSERT_EQ(r.Load(kBase), 0u);
    uint32_t diff = 0, bgr = 0, stagger = 0, align = 9, type = 9, mhz = 0, v = 0, lo = 0, hi = 0;
    EXPECT_EQ(r.GetSensorGeometry("S1", &diff, &bgr, &stagger, &align), kConfigFound);
    EXPECT_EQ(diff, 24u);
    EXPECT_EQ(bgr, 1u);
    EXPECT_EQ(stagger, 4u);
    EXPECT_EQ(r.GetSensorType("S1", &type), kConfigFound);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(r.GetPixelMergeLevel("S1", 1000), 2u);
    const RegisterPair* list = nullptr;
    uint32_t bytes = 0;
    ASSERT_EQ(r.GetModeAfeList("S1", "Speed 1", &list, &bytes), 0u);
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(list[1].value, 0x24);
    EXPECT_EQ(r.FindSensor("S1")->modes[0].dummyPixelReparation, -3);

    const AccelEntry* e = nullptr;
    // Both curves reach 200, so an unsorted list would give Fast, which was entered first; after
    // sorting, Slow with its top of 300 is met first.
    EXPECT_EQ(r.GetAccelEntry("M1", 200, &e), kConfigFound);
    EXPECT_EQ(e->table, "Slow") << "entries sorted by top speed";
    EXPECT_EQ(r.GetAccelEntry("M1", 1000, &e), kConfigFound);
    EXPECT_EQ(e->table, "Fast");
    EXPECT_EQ(e->Count(), 3u);
    EXPECT_EQ(e->topSpeed, 2500.0f);
    EXPECT_EQ(e->rollbackSet, "r1");
    EXPECT_EQ(e->vrefSet, "v1");
    // Speed 100 takes the first pair that reaches it, 150 with 80 steps; unsorted, the 500 pair
    // would have given 192.
    EXPECT_EQ(r.GetRollbackSteps("M1", "r1", 100, &v), kConfigFound);
    EXPECT_EQ(v, 80u) << "pairs sorted by speed";
    EXPECT_EQ(r.GetVrefIndex("M1", "v1", 300, &v), kConfigFound);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(r.GetMotorResolution("M1"), 1200u);

    RegisterPair* regs = nullptr;
    ASSERT_EQ(r.GetAsicRegisterList("A1", &regs, &bytes), 0u);
    EXPECT_EQ(bytes, 4u) << "3-byte records with a zero third byte are dropped";
    EXPECT_EQ(regs[1].reg, 0x03);
    EXPECT_EQ(r.GetSystemClock("A1", &mhz), 0u);
    EXPECT_EQ(mhz, 30u);
    EXPECT_EQ(r.MapResolution("A1", "Map1", 2400, &v), kConfigFound);
    EXPECT_EQ(v, 1200u);
    EXPECT_EQ(r.GetKeyMap("A1", &lo, &hi), 0u);
    EXPECT_EQ(lo, 1u);
    EXPECT_EQ(hi, 2u);
}

// Each case breaks one thing in a configuration that otherwise loads, so a failure can be traced
// to that change alone.
TEST_F(RegistryReader, RejectsMalformedConfigurations) {
    const struct {
        const char* what;
        // The fixture is passed in so that a case can reach its key paths and the table file.
        std::function<void(RegistryReader&)> spoil;
    } cases[] = {
        {"no project key", [](RegistryReader&) { DeleteKeyTree(HKEY_LOCAL_MACHINE, kBase); }},
        {"no motor section",
         [](RegistryReader&) { DeleteKeyTree(HKEY_LOCAL_MACHINE, (kProperty + "\\Motor Control Configure").c_str()); }},
        {"sensor value missing", [](RegistryReader& t) { RemoveValue(t.sensor, "Line Difference"); }},
        {"unknown sensor type", [](RegistryReader& t) { SetText(t.sensor, "Sensor Type", "LED"); }},
        {"mode value missing", [](RegistryReader& t) { RemoveValue(t.mode, "Pixel Merge"); }},
        {"mode value not a number", [](RegistryReader& t) { SetText(t.mode, "Dummy Pixel Reparation", "abc"); }},
        {"too many register pairs", [](RegistryReader& t) { SetData(t.mode, "Control Setting", std::vector<uint8_t>(600, 1)); }},
        {"odd register list", [](RegistryReader& t) { SetData(t.mode, "AFE Setting", {1, 2, 3}); }},
        {"ASIC list of broken records", [](RegistryReader& t) { SetData(t.asic, "Default Register Setting", {1, 2, 3, 4}); }},
        {"resolution not a number", [](RegistryReader& t) { SetText(t.motor, "Mechanistic Resolution", "12x0"); }},
        {"acceleration file missing", [](RegistryReader& t) { DeleteFileA(t.file.c_str()); }},
        {"acceleration file without tables", [](RegistryReader& t) { t.WriteFile("100 200\n"); }},
        {"table use names no table", [](RegistryReader& t) { SetText(t.accel + "\\Use2", "Table", "Medium"); }},
        {"rollback speed 0", [](RegistryReader& t) { SetText(t.motor + "\\Rollback Steps\\r1", "0", "5"); }},
        {"reference voltage missing",
         [](RegistryReader& t) { DeleteKeyTree(HKEY_LOCAL_MACHINE, (t.motor + "\\Reference Voltage").c_str()); }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        // The tree is rebuilt for every case, since the one before left it damaged.
        SetUp();
        tc.spoil(*this);
        RegistryHardwareConfig r;
        // Only a nonzero result is required; the test does not fix which code belongs to which
        // fault.
        EXPECT_NE(r.Load(kBase), 0u);
    }
    SetUp();
    RemoveValue(asic, "System Clock Speed");
    RemoveValue(asic, "Key Map");
    RegistryHardwareConfig r;
    EXPECT_EQ(r.Load(kBase), 0u) << "an ASIC configuration with missing items is taken as read";
    // The preset 7 shows that the missing clock is really delivered as 0, together with a success
    // code, so callers have to handle a clock of 0 themselves.
    uint32_t mhz = 7;
    EXPECT_EQ(r.GetSystemClock("A1", &mhz), 0u);
    EXPECT_EQ(mhz, 0u);
}

}  // namespace

// The start's cached-calibration step loads the record's edges only where the record says they were
// found: the edges of a search that found them where the record has none are kept.
TEST(CachedCalibration, RecordEdgesOnlyWhereTheRecordFoundThem) {
    ASSERT_TRUE(PelcoreAttach());
    ScanController& c = *g_controller;
    // The record gets consistent contents first; the loop then changes only the edge fields and
    // their found flags.
    recordcodec::Rebuild(c.systemRecord, "[01/01/26-00:00:00]", {94, 591, 0.24f, 354}, 0);
    c.settings.Scan_Bound_Default = 1;
    c.settings.Bound_Check_Always = 0;
    const struct {
        uint8_t recordFound;
        // 1234 stands for the edges of this start's search and 777 for those in the record, so the
        // number shows which source won.
        uint16_t expected;
    } cases[] = {{0, 1234}, {1, 777}};
    for (const auto& tc : cases) {
        SystemRecord& rec = c.Record();
        rec.markFound = rec.boxFound = tc.recordFound;
        if (tc.recordFound) rec.glassEdgePixel = rec.glassEdgeLine = rec.filmEdgePixel = rec.filmEdgeLine = 777;
        // These are set again in every round because the call under test may replace them.
        c.markFound = c.boxFound = 1;  // found by this start
        c.glassEdgePixel = c.glassEdgeLine = c.filmEdgePixel = c.filmEdgeLine = 1234;
        c.LoadCachedCalibration();
        EXPECT_EQ(c.glassEdgePixel, tc.expected) << int(tc.recordFound);
        EXPECT_EQ(c.glassEdgeLine, tc.expected) << int(tc.recordFound);
        EXPECT_EQ(c.filmEdgePixel, tc.expected) << int(tc.recordFound);
        EXPECT_EQ(c.filmEdgeLine, tc.expected) << int(tc.recordFound);
    }
    // This pairs with the attach at the top; the reference to the controller must not be used
    // after it.
    PelcoreDetach();
}
