/*
 * Checks how scenario text becomes a ScenarioConfig, without opening a device. ParseScenario takes
 * the text itself, LoadScenario takes a file path or the word "default", and ApplyFault changes
 * one setting in a configuration that already exists. They return false on bad input and leave a
 * message in err, which the tests search for a fragment and do not compare whole. A configuration
 * that nothing has touched holds the defaults, and the last test compares the reference file with
 * it.
 */
#include <gtest/gtest.h>

#include "Scenario.h"

using namespace usbsim;

// Mixes the accepted spellings on purpose: vid is hexadecimal and pid decimal, a switch may be 1
// or yes, and dy_steps is negative. Most values differ from their neighbours, so a key stored in
// the wrong field shows up.
TEST(Scenario, ParsesEverySection) {
    const char* ini =
        "; a comment\n"
        "[device]\nindex = 3\nvid = 0x1234\npid = 42\nbcd = 0x0300\nspeed = full\npending = 1\nmem_fill = 0\n"
        "foreign_index = 1\nrecord = valid\n"
        "[lamp]\nb_w = 60\ntau_on = 4\nwarm = yes\n"
        "[chassis]\ndx_px = 12\ndy_steps = -7\nmark = 0\nstart_y = 500\n"
        "[sensor]\nprnu = 0\nfalloff = 0\ndsnu = 0\nseed = 7\n"
        "[scene]\nbackground = 0.5\ndoc1 = chart.bmp, 10, 20, 150\npattern = 1\n"
        "[film]\nholder = 1\nreflector = 0.8\n"
        "[tpu]\nattached = 1\n"
        "[timing]\nmode = paced\nwarp = 0\n"
        "[faults]\ncarriage_lock = 1\nhome_sensor = none\nbulk_read_fail_at = 1000\nshort_read = 100\n";
    ScenarioConfig c;
    std::string err;
    ASSERT_TRUE(ParseScenario(ini, c, err)) << err;
    EXPECT_EQ(c.index, 3);
    EXPECT_EQ(c.vid, 0x1234);
    EXPECT_EQ(c.pid, 42);
    EXPECT_EQ(c.bcd, 0x300);
    EXPECT_TRUE(c.fullSpeed && c.pending);
    EXPECT_EQ(c.memFill, 0);
    EXPECT_EQ(c.foreignIndex, 1);
    EXPECT_EQ(c.record, "valid");
    EXPECT_DOUBLE_EQ(c.brightness, 60);
    EXPECT_TRUE(c.warm);
    EXPECT_DOUBLE_EQ(c.dxPx, 12);
    EXPECT_DOUBLE_EQ(c.dySteps, -7);
    EXPECT_FALSE(c.mark);
    ASSERT_EQ(c.docs.size(), 1u);
    EXPECT_EQ(c.docs[0].file, "chart.bmp");
    // The entry reads file, x, y, dpi, so 20 is the y position and 150 the resolution. The blanks
    // after the commas must not matter.
    EXPECT_DOUBLE_EQ(c.docs[0].yMm, 20);
    EXPECT_DOUBLE_EQ(c.docs[0].dpi, 150);
    EXPECT_TRUE(c.pattern && c.filmHolder && c.tpuAttached && c.paced);
    EXPECT_FALSE(c.warp);
    EXPECT_TRUE(c.faults.carriageLock);
    // The word none is stored as the number 1.
    EXPECT_EQ(c.faults.homeSensor, 1);
    EXPECT_EQ(c.faults.bulkReadFailAt, 1000);
    EXPECT_EQ(c.faults.shortRead, 100u);
}

TEST(Scenario, DefaultsMatchTheServedModel) {
    ScenarioConfig c;
    std::string err;
    ASSERT_TRUE(LoadScenario("default", c, err));
    EXPECT_TRUE(c.present);
    EXPECT_EQ(c.index, 0);
    EXPECT_EQ(c.vid, kZ58UsbVendorId);
    EXPECT_EQ(c.pid, kZ58UsbProductId);
    EXPECT_LT(c.bcd, 0x300);
    EXPECT_FALSE(c.paced);
    EXPECT_TRUE(c.warp);
    EXPECT_TRUE(c.mark);
}

TEST(Scenario, RejectsBadEntriesNamingTheLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[device]\nindex = 128\n", "line 2: bad value for 'index'"},
        {"[device]\nspeed = warp\n", "bad value for 'speed'"},
        {"[nosuch]\n", "line 1: unknown section"},
        {"[lamp]\ncolour = red\n", "unknown key 'colour'"},
        {"index = 1\n", "line 1: expected key = value"},
        {"[device\n", "bad section header"},
        {"[device]\nvid = 0x10000\n", "bad value for 'vid'"},
        {"[scene]\ndoc1 = ,1,2\n", "bad value for 'doc1'"},
        {"[faults]\nhome_sensor = maybe\n", "bad value for 'home_sensor'"},
        {"[device]\nrecord = shiny\n", "bad value for 'record'"},
    };
    for (const auto& c : cases) {
        // A new configuration and message for each case, so that no case can pass on text left by
        // the one before.
        ScenarioConfig cfg;
        std::string err;
        EXPECT_FALSE(ParseScenario(c.text, cfg, err)) << c.text;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.text << " -> " << err;
    }
    ScenarioConfig cfg;
    std::string err;
    EXPECT_FALSE(LoadScenario("/nonexistent/scenario.ini", cfg, err));
    EXPECT_NE(err.find("cannot open"), std::string::npos);
}

TEST(Scenario, FaultSwitches) {
    ScenarioConfig c;
    std::string err;
    // One configuration runs through all these calls. After dead has taken the brightness below
    // 40, weak must bring it back up to between 40 and 80, so a switch sets the value and does not
    // just lower it.
    EXPECT_TRUE(ApplyFault("lamp=dead", c, err));
    EXPECT_LT(c.brightness, 40);
    EXPECT_TRUE(ApplyFault("lamp=weak", c, err));
    EXPECT_LT(c.brightness, 80);
    EXPECT_GE(c.brightness, 40);
    // Blanks around the key, the equals sign and the value are ignored.
    EXPECT_TRUE(ApplyFault(" stall_at = 4096 ", c, err));
    EXPECT_EQ(c.faults.stallAt, 4096);
    EXPECT_FALSE(ApplyFault("nonsense", c, err));
    EXPECT_FALSE(ApplyFault("explode=1", c, err));
    EXPECT_NE(err.find("unknown fault"), std::string::npos);
}

// Whoever changes one of the defaults compared here must change reference.ini as well.
TEST(Scenario, ReferenceFileListsTheDefaults) {
    ScenarioConfig c;
    std::string err;
    ASSERT_TRUE(LoadScenario(std::string(USBSCAN_SOURCE_DIR) + "/scenarios/reference.ini", c, err)) << err;
    ScenarioConfig d;
    EXPECT_EQ(c.vid, d.vid);
    EXPECT_EQ(c.bcd, d.bcd);
    EXPECT_EQ(c.record, d.record);
    EXPECT_DOUBLE_EQ(c.brightness, d.brightness);
    EXPECT_DOUBLE_EQ(c.tauOn, d.tauOn);
    EXPECT_DOUBLE_EQ(c.prnu, d.prnu);
    EXPECT_DOUBLE_EQ(c.falloff, d.falloff);
    EXPECT_EQ(c.seed, d.seed);
    EXPECT_EQ(c.faults.bulkReadFailAt, d.faults.bulkReadFailAt);
    EXPECT_EQ(c.faults.stallAt, d.faults.stallAt);
    EXPECT_EQ(c.warp, d.warp);
}
