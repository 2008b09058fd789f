// The scanner's 512-byte record: checksum, tag, rebuild and the creation text.
#include <gtest/gtest.h>

#include <string.h>

#include "SystemRecord.h"
#include "SystemRecordCodec.h"

namespace {

// Checks the record codec on plain byte arrays, with no device or simulator. Records are built
// with Rebuild and then judged by the checksum and tag tests, directly or after one byte of a copy
// is changed. The tests share no state and can run in any order.
TEST(SystemRecord, RebuildGivesAnIntactFreshRecord) {
    uint8_t rec[512];
    // Filled with a value that is neither 0 nor 0xFF, so a byte Rebuild failed to set would show
    // up in the checks below.
    memset(rec, 0x11, sizeof rec);
    const recordcodec::Geometry g = {94, 591, 0.24f, 354};
    recordcodec::Rebuild(rec, recordcodec::CreationText(12, 18, 2026, 23, 5, 9).c_str(), g, 1);
    EXPECT_TRUE(recordcodec::ChecksumMatches(rec));
    EXPECT_TRUE(recordcodec::TagMatches(rec));
    SystemRecord r;
    memcpy(&r, rec, sizeof r);
    EXPECT_STREQ(r.creationText, "[12/18/26-23:05:09]");
    EXPECT_EQ(r.scanCounter, 0u);
    EXPECT_EQ(r.calibrationResIndex, 0u);
    EXPECT_EQ(r.instantWarmup, 1);
    EXPECT_EQ(r.markFound, 0);
    EXPECT_EQ(r.stripOffset, 94);
    EXPECT_EQ(r.filmStripOffset, 591);
    EXPECT_FLOAT_EQ(r.stripLength, 0.24f);
    EXPECT_EQ(r.lightBoxPosition, 354);
    EXPECT_EQ(r.storedMask[0] | r.storedMask[1] | r.storedMask[2], 0);
    // Bytes no field covers are 0xFF.
    for (size_t i : {size_t(4), size_t(45), size_t(55), size_t(74), size_t(210), size_t(300), size_t(470),
                     size_t(511)})
        EXPECT_EQ(rec[i], 0xFF) << i;
}

TEST(SystemRecord, ChecksumCoversOnlyTheBody) {
    uint8_t rec[512];
    recordcodec::Rebuild(rec, "[01/01/26-00:00:00]", {0, 0, 0, 0}, 0);
    const struct {
        size_t offset;
        bool matches;
    } cases[] = {{4, false}, {100, false}, {467, false}, {468, true}, {511, true}};
    // Changing one byte always changes a plain sum. The mismatches at 4 and 467 and the matches at
    // 468 and 511 therefore fix the end of the summed range at byte 467.
    for (const auto& c : cases) {
        uint8_t copy[512];
        memcpy(copy, rec, sizeof copy);
        copy[c.offset] ^= 0x5A;
        EXPECT_EQ(recordcodec::ChecksumMatches(copy), c.matches) << c.offset;
    }
}

TEST(SystemRecord, TagIsComparedAsTwelveBytes) {
    uint8_t rec[512];
    recordcodec::Rebuild(rec, "", {0, 0, 0, 0}, 0);
    // First, eleventh and twelfth byte of the tag at 25 to 36. The tag text has 11 characters, so
    // offset 36 is its terminating NUL, which must match too.
    for (size_t off : {size_t(25), size_t(35), size_t(36)}) {
        uint8_t copy[512];
        memcpy(copy, rec, sizeof copy);
        copy[off] = 'Z';
        EXPECT_FALSE(recordcodec::TagMatches(copy)) << off;
    }
}

TEST(SystemRecord, CreationTextIsBoundedWithoutATerminator) {
    uint8_t rec[512];
    memset(rec, 'A', sizeof rec);  // no NUL anywhere near the text
    // Room for the 19 characters of a text such as [12/18/26-23:05:09] and the NUL that the copy
    // has to add itself.
    char text[20];
    recordcodec::CopyCreationText(rec, text);
    EXPECT_EQ(strlen(text), 19u);
}

}  // namespace
