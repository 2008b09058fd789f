// Host recognition at open and the scanner-status texts: window-free, so they run natively too.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "HostProfile.h"
#include "StatusMessageTable.h"

namespace {

// One row of the host table: the first two fields go into ClassifyHost, the other three are what
// must come out. A null productOverride means that no override may be reported, so it is checked
// and not skipped.
struct HostCase {
    const char* fileName;
    const char* productName;
    bool eightBit;
    bool rewind;
    const char* productOverride;
};

// The last two rows are near misses: ACDSEE5.EXE matches, but a suffix after it (.bak) or a letter
// before ACDSEE does not. The host.exe rows keep the file name neutral, so that the product name
// alone decides their result.
const HostCase kHostCases[] = {
    {"kodakimg.exe", "", true, true, nullptr},  // compared upper-cased
    {"ACDSEE5.EXE", "Whatever", true, true, nullptr},
    {"AcdSee7.exe", "", true, true, nullptr},
    {"GlimmerVault.exe", "Other", true, true, "GLIMMERVAULT"},
    {"PHOTOSTUDIO.EXE", "", true, false, nullptr},
    {"Paint Shop Pro.exe", "", true, false, nullptr},
    {"VISTRA~1.EXE", "", true, false, nullptr},
    {"host.exe", "Imaging", true, false, nullptr},
    {"host.exe", "imaging", false, false, nullptr},  // product names compare exactly
    {"host.exe", "\xCD\xBC\xCF\xF1", true, false, nullptr},
    {"host.exe", "\xD3\xB3\xCF\xF3", true, false, nullptr},
    {"host.exe", "", false, false, nullptr},
    {"ACDSEE5.EXE.bak", "", false, false, nullptr},
    {"XACDSEE.EXE", "", false, false, nullptr},
};

TEST(HostProfile, ClassifiesHostsByUpperCasedFileNameAndProduct) {
    for (const HostCase& c : kHostCases) {
        // Names the row in a failure message, since all rows share the same checks.
        SCOPED_TRACE(std::string(c.fileName) + " / " + c.productName);
        z58::HostProfile p = z58::ClassifyHost(c.fileName, c.productName);
        EXPECT_EQ(p.eightBitHost, c.eightBit);
        EXPECT_EQ(p.frameRewind, c.rewind);
        if (c.productOverride) {
            ASSERT_NE(p.productOverride, nullptr);
            EXPECT_STREQ(p.productOverride, c.productOverride);
        } else {
            EXPECT_EQ(p.productOverride, nullptr);
        }
    }
}

TEST(HostProfile, NamesAreBoundedAndTerminatedWithoutReadingPastTheField) {
    // A product name filling all 34 bytes without a terminator.
    char unterminated[34];
    // Without a zero byte in the source, the size argument alone can end the copy. 34 letters go
    // in and 33 come out, followed by the terminator.
    std::memset(unterminated, 'A', sizeof unterminated);
    char stored[z58::kHostNameField];
    z58::CopyBoundedName(stored, unterminated, sizeof unterminated);
    EXPECT_EQ(std::strlen(stored), 33u);

    // The reverse case: the limit of 100 is larger than the literal, so the copy has to stop at
    // the terminator.
    z58::CopyBoundedName(stored, "kodakimg.exe", 100);
    EXPECT_STREQ(stored, "kodakimg.exe");  // the stored name keeps its case
    // The buffer still holds kodakimg.exe here, so an empty result proves that a null source
    // clears the old name.
    z58::CopyBoundedName(stored, nullptr, 10);
    EXPECT_STREQ(stored, "");

    EXPECT_STREQ(z58::FileNamePart("C:\\Program Files\\Host\\KODAKIMG.EXE"), "KODAKIMG.EXE");
    EXPECT_STREQ(z58::FileNamePart("plain.exe"), "plain.exe");
    // A path ending in a backslash has nothing after its last separator and gives an empty string,
    // not the directory.
    EXPECT_STREQ(z58::FileNamePart("C:\\dir\\"), "");
}

TEST(StatusMessageTable, CodesSelectTheirEntries) {
    // Held as std::string so that EXPECT_EQ against a const char* compares the characters and not
    // the addresses.
    const std::string replug = "Please plug the USB cable and power cable again!";
    const std::string unlock = "Please unlock the protection lock!";
    using z58::StatusMessageTable;
    // Covers each value a status byte can have. The counter is an int because a uint8_t would wrap
    // from 255 to 0 and the loop would not end.
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const char* text = StatusMessageTable::TextFor(static_cast<uint8_t>(code));
        // Code 0 has an entry whose text is empty, which differs from the null of a code without
        // an entry.
        if (code == 0) {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, "");
        } else if (code == 11) {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text, unlock);
        } else if (code <= 25 || code == 0xE0 || code == 0xF0 || code == 0xF1) {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text, replug);
        } else {
            EXPECT_EQ(text, nullptr);  // 26..33, 0x1A..0xDF and the rest select nothing
        }
    }
    // Codes and entry numbers are separate ranges: code 23 selects entry 30, while 0xE0, 0xF0 and
    // 0xF1 select 26 to 28.
    EXPECT_EQ(StatusMessageTable::EntryFor(23), 30);
    EXPECT_EQ(StatusMessageTable::EntryFor(0xE0), 26);
    EXPECT_EQ(StatusMessageTable::EntryFor(0xF0), 27);
    EXPECT_EQ(StatusMessageTable::EntryFor(0xF1), 28);
    // Entry 29 has a text although no code leads to it: the loop above met no row of dots.
    EXPECT_STREQ(StatusMessageTable::Text(29), ".................");
    EXPECT_EQ(StatusMessageTable::Text(31), nullptr);
}

}  // namespace
