// The built-in hardware configuration, its look-ups and the configuration text formats.
#include <gtest/gtest.h>

#include "HardwareConfig.h"
#include "ModelTables.h"

namespace {

TEST(BuiltinConfig, RecordsOfTheServedModel) {
    HardwareConfig c;
    FillBuiltinHardwareConfig(c);
    RegisterPair* regs = nullptr;
    uint32_t bytes = 0;
    ASSERT_EQ(c.GetAsicRegisterList("Default", &regs, &bytes), 0u);
    // A register pair takes two bytes, so 188 bytes are 94 pairs and index 93 is the last one.
    EXPECT_EQ(bytes, 188u);
    EXPECT_EQ(regs[0].reg, 0x01);
    EXPECT_EQ(regs[0].value, 0x22);
    EXPECT_EQ(regs[4].value, 0x40) << "hardware-dpi code 1";
    EXPECT_EQ(regs[93].reg, 0x87);
    uint32_t mhz = 0;
    EXPECT_EQ(c.GetControllerClock("Default", &mhz), 0u);
    EXPECT_EQ(mhz, 30u);
    // An unknown name gives kConfigMissingCode, while these list and clock getters report success
    // as 0.
    EXPECT_EQ(c.GetSystemClock("Nope", &mhz), kConfigMissingCode);

    const RegisterPair* list = nullptr;
    ASSERT_EQ(c.GetModeControlList("Default", "Speed 2", &list, &bytes), 0u);
    // 54 bytes are 27 pairs; the 6 bytes of the AFE list below are 3 pairs, so index 2 is its
    // last.
    EXPECT_EQ(bytes, 54u);
    EXPECT_EQ(list[1].value, 0x11);
    EXPECT_EQ(list[16].value, 0x0A);
    ASSERT_EQ(c.GetModeAfeList("Default", "Speed 4", &list, &bytes), 0u);
    EXPECT_EQ(bytes, 6u);
    EXPECT_EQ(list[2].value, 0x2F);
    EXPECT_EQ(c.GetModeControlList("Default", "Speed 3", &list, &bytes), kConfigMissingCode);
    uint32_t speed = 0, merge = 0;
    EXPECT_EQ(c.GetModeSpeed("Default", "Speed 4", &speed, &merge), 0u);
    EXPECT_EQ(speed, 40u);
    EXPECT_EQ(merge, 4u);

    // The two values expected to be 0 start at 9 and the others at 0, so each check fails if the
    // look-up leaves its output unwritten.
    uint32_t diff = 0, bgr = 9, stagger = 0, align = 9;
    EXPECT_EQ(c.GetSensorGeometry("Default", &diff, &bgr, &stagger, &align), kConfigFound);
    EXPECT_EQ(diff, 24u);
    EXPECT_EQ(bgr, 0u);
    EXPECT_EQ(stagger, 4u);
    EXPECT_EQ(align, 0u);
    // These getters return the value itself and have no status, so 0 is the only sign of an
    // unknown motor.
    EXPECT_EQ(c.GetMotorResolution("Flatbed"), 1200u);
    EXPECT_EQ(c.GetQuickMoveSpeed("Flatbed"), 2500u);
    EXPECT_EQ(c.GetSelfStartSpeed("Flatbed"), 200u);
    EXPECT_EQ(c.GetMotorResolution("flatbed"), 0u) << "names compare case-sensitively";

    const MotorConfigRecord* m = c.FindMotor("Flatbed");
    ASSERT_NE(m, nullptr);
    const uint32_t counts[5] = {289, 333, 494, 494, 495};
    const float tops[5] = {1005, 1751, 2514, 3144, 4168};
    for (int i = 0; i < 5; ++i) {
        const AccelEntry& e = m->accel[i];
        EXPECT_EQ(e.Count(), counts[i]);
        EXPECT_EQ(e.topSpeed, tops[i]);
        // A curve has to end exactly at its top speed, because entries are chosen by topSpeed
        // alone.
        EXPECT_EQ(e.rates.back(), tops[i]);
        EXPECT_LE(e.Count(), kMaxCurveValues);
        // The rates must rise strictly; two equal neighbours already fail, and the first failure
        // ends the test.
        for (size_t k = 1; k < e.rates.size(); ++k) ASSERT_GT(e.rates[k], e.rates[k - 1]) << e.table << " at " << k;
    }
    EXPECT_EQ(m->accel[4].rates[5], 171.0f);
}

TEST(BuiltinConfig, LookupsOfTheEdgeCases) {
    HardwareConfig& c = BuiltinHardwareConfig();
    const AccelEntry* e = nullptr;
    // The slowest curve that reaches the speed is chosen: the tops 1005 and 1751 fall short of
    // 2500, and 2514 is the first to reach it.
    EXPECT_EQ(c.GetAccelEntry("Flatbed", 2500, &e), kConfigFound);
    EXPECT_EQ(e->table, "KQ2702");
    // Nothing reaches 5000, so the answer is 0 rather than kConfigFound, but the entry is still
    // set to the fastest curve.
    EXPECT_EQ(c.GetAccelEntry("Flatbed", 5000, &e), 0u);
    EXPECT_EQ(e->table, "KQ4168");
    EXPECT_EQ(c.GetAccelEntry("Flatbed", 10, &e), kConfigFound);
    EXPECT_EQ(e->table, "KQ945");

    uint32_t v = 99;
    EXPECT_EQ(c.GetVrefIndex("Flatbed", "default", 2500, &v), kConfigFound);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(c.GetVrefIndex("Flatbed", "default", 100, &v), kConfigFound);
    EXPECT_EQ(v, 3u);
    EXPECT_EQ(c.GetRollbackSteps("Flatbed", "default", 1000, &v), kConfigFound);
    EXPECT_EQ(v, 248u);
    // Unlike the curve look-up, a speed far above the fastest curve still counts as found here.
    EXPECT_EQ(c.GetRollbackSteps("Flatbed", "default", 20000, &v), kConfigFound);
    EXPECT_EQ(v, 255u);
    // 0 means that the map has no entry for this resolution; it is not a success code in this
    // look-up.
    EXPECT_EQ(c.MapResolution("Default", "Yarrick", 1200, &v), 0u);
    EXPECT_EQ(c.MapResolution("Default", "WenforPlus", 1600, &v), kConfigFound);
    EXPECT_EQ(v, 1600u);
    EXPECT_EQ(c.GetPixelMergeLevel("Default", 600), 2u);
    EXPECT_EQ(c.GetPixelMergeLevel("Default", 9600), 1u);
    // An unknown sensor gets level 1, the same answer as a resolution of 9600, so callers cannot
    // tell the two apart.
    EXPECT_EQ(c.GetPixelMergeLevel("None", 600), 1u);
}

// Choosing the first curve that is fast enough works only on ascending entries. The names are
// compared to show that whole entries move, not just their speeds.
TEST(BuiltinConfig, SortOrdersEntriesByTopSpeed) {
    HardwareConfig c;
    std::vector<AccelEntry> entries(3);
    const float tops[3] = {3000, 1000, 2000};
    for (int i = 0; i < 3; ++i) {
        entries[i].topSpeed = tops[i];
        entries[i].table = std::to_string(int(tops[i]));
    }
    c.SortAccelEntries(entries.data(), 3);
    EXPECT_EQ(entries[0].table, "1000");
    EXPECT_EQ(entries[1].table, "2000");
    EXPECT_EQ(entries[2].table, "3000");
}

TEST(ConfigText, ListValues) {
    const struct {
        const char* text;
        // An empty list stands for text that was refused as a whole: a foreign separator, a sign,
        // a number beyond 32 bits or 17 items. A doubled comma only ends the list, so "7,,8" keeps
        // the 7.
        std::vector<uint32_t> items;
    } cases[] = {
        {"12, 34 , 56  ", {12, 34, 56}},
        {"12;34", {}},
        {"1200 600 300", {1200, 600, 300}},
        {"0, 5", {0, 5}},
        {"7,,8", {7}},
        {"", {}},
        {"-5", {}},
        {"99999999999", {}},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", {}},
    };
    for (const auto& tc : cases) EXPECT_EQ(ParseConfigList(tc.text), tc.items) << '"' << tc.text << '"';
}

TEST(ConfigText, AccelerationTableFile) {
    // Text before the first header belongs to no table and is dropped. Commas, blanks, empty lines
    // and both kinds of line end are accepted.
    auto tables = ParseAccelTableText("ignored 1 2\n[Fast]\n100, 90, 80\n\n[Slow]\r\n200 180\r\n");
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].name, "Fast");
    EXPECT_EQ(tables[0].values, (std::vector<float>{100, 90, 80}));
    EXPECT_EQ(tables[1].name, "Slow");
    EXPECT_EQ(tables[1].values.back(), 180.0f);

    // In table A the values 10, 20 and 100 are collected, the 0 discards them and skips 50, and
    // the next line starts again with 30. A header without values makes no table.
    tables = ParseAccelTableText("[A]\n10 20\n100, 0, 50\n30\n[Empty]\n]\n[B]\n5\nx 7\n");
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].values, (std::vector<float>{30})) << "a 0 drops the values before it and the rest of its line";
    EXPECT_EQ(tables[1].name, "B");
    EXPECT_EQ(tables[1].values, (std::vector<float>{5})) << "a line not beginning with a number is skipped";

    std::string longTable = "[Long]\n";
    // A table over the limit is dropped whole instead of being cut to fit, so 600 values give
    // nothing by default and all 600 with a limit of 2048.
    for (int i = 1; i <= 600; ++i) longTable += std::to_string(i) + " ";
    EXPECT_TRUE(ParseAccelTableText(longTable).empty()) << "longer than the scanner's curve buffer";
    EXPECT_EQ(ParseAccelTableText(longTable, 2048).at(0).values.size(), 600u);
}

TEST(ModelTables, GainScaleAndButtons) {
    const uint8_t rv8199 = ModelRowOf(8).afeIndex;
    EXPECT_FLOAT_EQ(AfeGainValue(rv8199, 120), 208.0f / 163.0f);
    EXPECT_EQ(AfeGainCode(rv8199, AfeGainValue(rv8199, 120)), 120u);
    EXPECT_EQ(AfeGainCode(rv8199, 100.0f), 255u);
    // Code 0 already gives 208 / 283, about 0.73, so a smaller gain such as 0.1 cannot be reached
    // and ends at code 0.
    EXPECT_EQ(AfeGainCode(rv8199, 0.1f), 0u);
    EXPECT_FLOAT_EQ(AfeGainValue(3, 6), 2.0f);
    EXPECT_EQ(AfeGainCode(3, 2.0f), 6u);
    // Index 0 has no gain scale: any code reads as 1.0 here, and a wanted gain of 3 still gives
    // code 0.
    EXPECT_FLOAT_EQ(AfeGainValue(0, 77), 1.0f);
    EXPECT_EQ(AfeGainCode(0, 3.0f), 0u);
    // Codes past the register's width read as its top code; no gain at or below 0 gives code 0.
    EXPECT_FLOAT_EQ(AfeGainValue(rv8199, 283), 208.0f / 28.0f);
    EXPECT_FLOAT_EQ(AfeGainValue(3, 99), 4.25f);
    EXPECT_EQ(AfeGainCode(rv8199, -2.0f), 0u);

    EXPECT_EQ(ButtonStateFromCode(8, 0x10), 0x0002);
    EXPECT_EQ(ButtonStateFromCode(8, 0x20), 0);
    EXPECT_EQ(ButtonStateFromCode(8, 0), 0);
    EXPECT_EQ(ButtonPhaseFromBits(8, 0x7A), 0x0001);
    EXPECT_EQ(ButtonPhaseFromBits(8, 0x7E), 0);
    EXPECT_EQ(ButtonStateFromCode(12, 0x04), 0) << "no model, no buttons";
    EXPECT_EQ(std::string(kModelNames[8]), "Yarrick");
    EXPECT_EQ(std::string(kAfeNames[rv8199]), "RV8199");
}

}  // namespace
