/*
 * Checks which depths give a usable table, when a change of depth keeps or rebuilds the entries,
 * and that copies own their memory. IsIdentity compares each entry with its own index, so a test
 * can tell a freshly built table from an edited one. The unsupported depths tried here leave depth
 * 0 and a null block, and SetBits with a supported depth brings such a table back into use.
 */
#include <gtest/gtest.h>

#include "LookupTable.h"

namespace {
bool IsIdentity(const CLookupTable& t) {
    if (t.GetBits() == 8) {
        for (int i = 0; i < 256; ++i)
            if (t.GetData()[i] != i) return false;
        return true;
    }
    if (t.GetBits() == 16) {
        for (int i = 0; i < 65536; ++i)
            if (t.GetData16()[i] != i) return false;
        return true;
    }
    return false;
}
}  // namespace

TEST(LookupTable, ConstructorsGiveIdentityOrEmpty) {
    EXPECT_EQ(CLookupTable().GetBits(), 16);
    EXPECT_TRUE(IsIdentity(CLookupTable()));
    for (int bits : {8, 16}) {
        CLookupTable t(bits);
        EXPECT_EQ(t.GetBits(), bits);
        EXPECT_TRUE(IsIdentity(t));
    }
    for (int bits : {0, 1, 12, 32, -8}) {
        CLookupTable t(bits);
        EXPECT_EQ(t.GetBits(), 0) << bits;
        EXPECT_EQ(t.GetData(), nullptr) << bits;
    }
}

TEST(LookupTable, SetBitsKeepsSameDepthAndRebuildsOthers) {
    CLookupTable t(8);
    // The changed entry is a marker: it must survive SetBits at the same depth and vanish when the
    // depth changes.
    t.GetData()[10] = 99;
    EXPECT_EQ(t.SetBits(8), 1);
    EXPECT_EQ(t.GetData()[10], 99);
    EXPECT_EQ(t.SetBits(16), 1);
    EXPECT_TRUE(IsIdentity(t));
    EXPECT_EQ(t.SetBits(12), 0);
    EXPECT_EQ(t.GetBits(), 0);
    EXPECT_EQ(t.GetData(), nullptr);
    EXPECT_EQ(t.SetBits(0), 0);
    EXPECT_EQ(t.SetBits(8), 1);
    EXPECT_TRUE(IsIdentity(t));
}

TEST(LookupTable, CopiesAreCompleteAndIndependent) {
    CLookupTable src(16);
    src.GetData16()[0] = 7;
    // Entry 65535 fills the last two bytes of the block, so a copy of 65536 bytes instead of
    // 131072 would miss it.
    src.GetData16()[65535] = 3;
    CLookupTable copy(src);
    CLookupTable assigned(8);
    assigned = src;
    for (CLookupTable* t : {&copy, &assigned}) {
        ASSERT_EQ(t->GetBits(), 16);
        EXPECT_EQ(t->GetData16()[0], 7);
        EXPECT_EQ(t->GetData16()[65535], 3);
        EXPECT_EQ(t->GetData16()[1234], 1234);
        EXPECT_NE(t->GetData(), src.GetData());
    }
    src.GetData16()[65535] = 1;
    EXPECT_EQ(copy.GetData16()[65535], 3);

    CLookupTable empty(5);
    assigned = empty;  // from an empty table: empty, no copy from a null block
    EXPECT_EQ(assigned.GetBits(), 0);
    EXPECT_EQ(assigned.GetData(), nullptr);
    CLookupTable copyOfEmpty(empty);
    EXPECT_EQ(copyOfEmpty.GetBits(), 0);
    assigned = assigned;
    CLookupTable self(8);
    self.GetData()[3] = 200;
    self = self;
    EXPECT_EQ(self.GetData()[3], 200);
}
