// The scan records: defaults and table ownership.
#include <gtest/gtest.h>

#include <set>

#include "LookupTable.h"
#include "ScanParam.h"
#include "ScanSettings.h"

// Each of the 8 frames has a red, green, blue and master table. Collecting the addresses in a set
// shows that none is shared: 8 * 4 = 32 distinct pointers, so editing one table cannot change
// another.
TEST(ScanSettings, StartsWithThirtySevenDistinctIdentityTablesAndDefaults) {
    CScanSettings s;
    EXPECT_EQ(s.GetMode(), 2);
    EXPECT_EQ(s.GetBitsPerPixel(), 8);
    EXPECT_EQ(s.GetXResolution(), 75);
    EXPECT_EQ(s.GetYResolution(), 75);
    EXPECT_FLOAT_EQ(s.GetAreaLeft(), 0.0f);
    EXPECT_FLOAT_EQ(s.GetAreaTop(), 0.0f);
    EXPECT_FLOAT_EQ(s.GetAreaRight(), 8.5f);
    EXPECT_FLOAT_EQ(s.GetAreaBottom(), 11.69f);
    EXPECT_EQ(s.GetSpareValue(2), 128);
    std::set<const CLookupTable*> tables;
    for (int i = 0; i < 8; ++i) {
        for (const CLookupTable* t : {s.GetJobLutR(i), s.GetJobLutG(i), s.GetJobLutB(i), s.GetJobLutMaster(i)}) {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->GetBits(), 8);
            // One entry stands for the whole identity table: input 200 maps to 200.
            EXPECT_EQ(t->GetData()[200], 200);
            tables.insert(t);
        }
    }
    EXPECT_EQ(tables.size(), 32u);
}

TEST(ScanSettings, TableSetterStoresACopyOfTheSameDepth) {
    CScanSettings s;
    CLookupTable deep(16);
    deep.GetData16()[40000] = 7;
    // Kept only to compare addresses. It is not read after the setter, which may have released the
    // old table.
    const CLookupTable* before = s.GetJobLutR(3);
    s.SetJobLutR(&deep, 3);
    ASSERT_NE(s.GetJobLutR(3), before);
    EXPECT_NE(s.GetJobLutR(3), &deep);
    EXPECT_EQ(s.GetJobLutR(3)->GetBits(), 16);
    EXPECT_EQ(s.GetJobLutR(3)->GetData16()[40000], 7);
    EXPECT_EQ(s.GetJobLutR(9), s.GetJobLutR(7)) << "frames past the last are clamped";
    // The values go in as left, right, top, bottom. All four differ, so a swapped pair would show
    // in the frame built below.
    s.SetJobArea(2, 1, 2, 0.5f, 1.5f, 0.25f, 2.25f);
    CScanSettings::Frame f = s.BuildJobFrame(2);
    EXPECT_FLOAT_EQ(f.top, 0.25f);
    EXPECT_FLOAT_EQ(f.left, 0.5f);
    EXPECT_FLOAT_EQ(f.right, 1.5f);
    EXPECT_FLOAT_EQ(f.bottom, 2.25f);
}

TEST(ScanParam, DefaultsDescribeAColourFlatbedScanAtFiftyDpi) {
    CScanParam p;
    const LldScanParameter& l = *p.Lld();
    EXPECT_EQ(l.flag, 0);
    EXPECT_EQ(l.xResolution, 50);
    EXPECT_EQ(l.yResolution, 50);
    EXPECT_EQ(l.left, 0);
    EXPECT_EQ(l.top, 0);
    // The defaults match the area in the settings test at 1200 units each: 8.5 * 1200 = 10200 and
    // 11.69 * 1200 = 14028.
    EXPECT_EQ(l.width, 10200);
    EXPECT_EQ(l.height, 14028);
    EXPECT_EQ(l.pixelType, 4);
    EXPECT_EQ(l.source, 0);
    EXPECT_EQ(l.bitsPerPixel, 24);
    EXPECT_EQ(p.block.reserved22[10], 128);
    // The block is packed, so its fields may be misaligned; the test macros bind references, hence
    // the local copies.
    const float gain = p.block.gain[1];
    const int32_t spare = p.block.spare[2];
    EXPECT_FLOAT_EQ(gain, 1.5f);
    EXPECT_EQ(spare, 128);
    const CLookupTable* negative = p.block.negativeTable[0];  // packed: read by value
    EXPECT_EQ(negative, nullptr);
    p.SetJobDescreen(8, 3);  // out of range: ignored
    p.SetJobDescreen(7, 3);
    const int32_t descreen = p.block.jobDescreen[7];
    EXPECT_EQ(descreen, 3);
}
