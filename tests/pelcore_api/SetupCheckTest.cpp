// Scan setup check and conversion, resolution lookups and code texts (window-free).
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include "ModelIdentity.h"
#include "PelTypes.h"
#include "SetupValues.h"

namespace {

// Builds the context that these tests hand to ApplyScanSetup, together with a setup from Grey. It
// comes back by value, so a test can change one field, such as the accessory query or the glass
// width, without affecting the others.
SetupContext ServedContext() {
    SetupContext c;
    c.opticalResolution = 1200;
    c.motorResolution = 1200;
    // By MillimetresToInches the glass is 8.58 by 11.73 inches. That is why the table below
    // accepts a right edge of 8.5 but refuses 8.6, and refuses a bottom edge of 11.8.
    c.fullWidthMm = 218.0f;
    c.fullLengthMm = 298.0f;
    c.xMask = kZ58XResolutionMask;
    c.yMask = kZ58YResolutionMask;
    c.accessoryPresent = [](uint8_t) { return true; };
    return c;
}

// Edges are in inches and come in the order top, bottom, left, right. The zero initialisation
// matters: source, smartScan, planar and the result fields start at 0, and the rejection checks
// rely on that.
ScanSetup Grey(float top, float bottom, float left, float right, uint16_t xdpi, uint16_t ydpi) {
    ScanSetup s = {};
    s.top = top, s.bottom = bottom, s.left = left, s.right = right;
    s.xResolution = xdpi, s.yResolution = ydpi;
    s.colorMode = 1, s.bitCode = 0x08;
    return s;
}

// The pixels and lines columns are compared only when code is PEL_OK; rejected rows carry 0 as a
// filler.
struct SetupCase {
    const char* what;
    ScanSetup setup;
    uint8_t code;
    uint16_t pixels, lines;
};

TEST(SetupCheck, AcceptsAndRejectsTableOfSetups) {
    // The setup is taken by value, so each row alters its own copy and inch stays the valid base
    // for the next row.
    auto with = [](ScanSetup s, auto change) { change(s); return s; };
    const ScanSetup inch = Grey(0, 1, 0, 1, 300, 300);
    // Lines are height times vertical dpi: 0.5 × 4800 = 2400. Pixels start as width times
    // horizontal dpi and are then adjusted: 8.5 × 50 = 425 is expected as 424, 300 in line art as
    // 296, and 0.001 × 300 = 0.3 as the minimum of 16.
    const SetupCase cases[] = {
        {"grey 300x300 over one inch", inch, PEL_OK, 300, 300},
        {"line art rounds to 8 pixels", with(inch, [](ScanSetup& s) { s.colorMode = 2, s.bitCode = 1; }), PEL_OK, 296, 300},
        {"colour 16-bit", with(inch, [](ScanSetup& s) { s.colorMode = 0, s.bitCode = 0x80; }), PEL_OK, 300, 300},
        {"tiny window gives 16 pixels", Grey(0, 1, 0, 0.001f, 300, 300), PEL_OK, 16, 300},
        {"4800 dpi down, 1200 across", Grey(0, 0.5f, 0, 1, 1200, 4800), PEL_OK, 1200, 2400},
        {"most of the glass at 50 dpi", Grey(0, 11.0f, 0, 8.5f, 50, 50), PEL_OK, 424, 550},
        {"line art with 8-bit code", with(inch, [](ScanSetup& s) { s.colorMode = 2; }), PEL_ERR_PARAMETER, 0, 0},
        {"colour with 1-bit code", with(inch, [](ScanSetup& s) { s.colorMode = 0, s.bitCode = 1; }), PEL_ERR_PARAMETER, 0, 0},
        {"undefined mode", with(inch, [](ScanSetup& s) { s.colorMode = 3; }), PEL_ERR_PARAMETER, 0, 0},
        {"undefined bit code", with(inch, [](ScanSetup& s) { s.bitCode = 0x10; }), PEL_ERR_PARAMETER, 0, 0},
        {"smart-scan option with grey", with(inch, [](ScanSetup& s) { s.smartScan = 1; }), PEL_ERR_PARAMETER, 0, 0},
        {"350 dpi not in the table", Grey(0, 1, 0, 1, 350, 300), PEL_ERR_PARAMETER, 0, 0},
        {"1600 dpi not offered across", Grey(0, 1, 0, 1, 1600, 300), PEL_ERR_PARAMETER, 0, 0},
        {"left not below right", Grey(0, 1, 1, 1, 300, 300), PEL_ERR_PARAMETER, 0, 0},
        {"top below bottom required", Grey(1, 0.5f, 0, 1, 300, 300), PEL_ERR_PARAMETER, 0, 0},
        {"negative edge", Grey(0, 1, -0.5f, 1, 300, 300), PEL_ERR_PARAMETER, 0, 0},
        {"NaN edge", Grey(0, 1, 0, NAN, 300, 300), PEL_ERR_PARAMETER, 0, 0},
        {"right past the glass", Grey(0, 1, 0, 8.6f, 300, 300), PEL_ERR_PARAMETER, 0, 0},
        {"bottom past the glass", Grey(0, 11.8f, 0, 1, 300, 300), PEL_ERR_PARAMETER, 0, 0},
        {"transparency without a film window", with(inch, [](ScanSetup& s) { s.source = 2; }), PEL_ERR_PARAMETER, 0, 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        // ApplyScanSetup writes the pixel and line counts into the record it is given, so it needs
        // a copy of the const table row. Fresh values and switches keep one row's results out of
        // the next.
        ScanSetup s = tc.setup;
        SetupValues v;
        SetupSwitches sw;
        EXPECT_EQ(ApplyScanSetup(s, ServedContext(), v, sw), tc.code);
        if (tc.code == PEL_OK) {
            EXPECT_EQ(s.pixelsPerLine, tc.pixels);
            EXPECT_EQ(s.lines, tc.lines);
            EXPECT_EQ(v.pixelsPerLine, tc.pixels);
            EXPECT_EQ(v.linesToReport, tc.lines);
        } else {
            // Grey left this field at 0, so any other value means that a rejected setup was
            // written back.
            EXPECT_EQ(s.pixelsPerLine, 0) << "nothing before the pixel count writes the record";
        }
    }
}

TEST(SetupCheck, LineArtIsScannedAsGreyWithTwoExtraLines) {
    ScanSetup s = Grey(0, 1, 0, 1, 300, 300);
    s.colorMode = 2, s.bitCode = 1;
    SetupValues v;
    SetupSwitches sw;
    ASSERT_EQ(ApplyScanSetup(s, ServedContext(), v, sw), PEL_OK);
    EXPECT_EQ(v.mode, 1);
    EXPECT_EQ(v.bitCode, 0x08);
    EXPECT_EQ(v.lineArtFlag, 1);
    EXPECT_EQ(v.planar, 1);
    // 300 reported lines plus 2 for the line filters. The caller is told 300, so linesToScan and
    // linesToReport must not be used for one another.
    EXPECT_EQ(v.linesToScan, 302u);
    EXPECT_EQ(v.linesToReport, 300u);
    // Delivered line art packs 8 pixels to a byte: 296 / 8 = 37.
    EXPECT_EQ(v.deliveredBytesPerLine, 37u);
    // The total counts one grey byte for each pixel over the 300 reported lines, neither the
    // packed 37 bytes nor the 302 scanned lines.
    EXPECT_DOUBLE_EQ(v.totalBytes, 300.0 * 296.0);

    SetupContext none = ServedContext();
    none.shadingTreatNone = 1;
    ASSERT_EQ(ApplyScanSetup(s, none, v, sw), PEL_OK);
    EXPECT_EQ(v.linesToScan, 300u) << "no line filters without shading treatment";
}

TEST(SetupCheck, OptionsOrderAndSwitches) {
    ScanSetup s = Grey(0, 1, 0, 1, 300, 300);
    s.colorMode = 0, s.bitCode = 0x80, s.colorOrder = 1, s.quality = 1;
    SetupValues v;
    SetupSwitches sw;
    ASSERT_EQ(ApplyScanSetup(s, ServedContext(), v, sw), PEL_OK);
    // The caller's order 1 is stored as 6 and order 0, further down, as 36; the value is
    // translated, not copied.
    EXPECT_EQ(v.colorOrder, 6);
    EXPECT_EQ(v.planar, 0);
    EXPECT_EQ(v.sixteenBit, 1);
    EXPECT_EQ(sw.gammaCorrectSoft, 1);
    EXPECT_EQ(sw.qualitySpeed, 1);
    // 300 pixels × 3 colours × 2 bytes = 1800.
    EXPECT_DOUBLE_EQ(v.bytesPerLine, 1800.0);

    s.colorOrder = 0, s.planar = 1, s.bitCode = 0x08;
    // A new object, so that the 1 the 16-bit call left in sw cannot affect the 0 expected for 8
    // bits.
    SetupSwitches sw2;
    ASSERT_EQ(ApplyScanSetup(s, ServedContext(), v, sw2), PEL_OK);
    EXPECT_EQ(v.colorOrder, 36);
    EXPECT_EQ(v.planar, 1);
    EXPECT_EQ(sw2.gammaCorrectSoft, 0);
}

TEST(SetupCheck, AccessoryMissingAndLongLinesRejected) {
    ScanSetup s = Grey(0, 1, 0, 1, 300, 300);
    s.source = 4;
    SetupContext c = ServedContext();
    // Starts at 0, so reading 4 afterwards proves both that the query ran and that it received the
    // source value.
    uint8_t asked = 0;
    c.accessoryPresent = [&](uint8_t type) { asked = type; return false; };
    SetupValues v;
    SetupSwitches sw;
    EXPECT_EQ(ApplyScanSetup(s, c, v, sw), PEL_ERR_ACCESSORY_MISSING);
    EXPECT_EQ(asked, 4);
    // The query still answers false; with detection off that answer no longer blocks the setup.
    c.accessoryDetection = 0;
    EXPECT_EQ(ApplyScanSetup(s, c, v, sw), PEL_OK);

    // A window wider than any line buffer (43008 pixels) is refused.
    SetupContext wide = ServedContext();
    // 2000 mm is more than 78 inches, so the 9 inch right edge lies on the glass and the refusal
    // must come from the pixel count.
    wide.fullWidthMm = 2000.0f;
    wide.opticalResolution = 4800;
    wide.xMask = 1u << 20;  // 4800 dpi
    // 9 × 4800 = 43200 pixels, 192 over the limit, at a resolution that the mask above does offer.
    ScanSetup big = Grey(0, 1, 0, 9.0f, 4800, 300);
    EXPECT_EQ(ApplyScanSetup(big, wide, v, sw), PEL_ERR_PARAMETER);
}

TEST(SetupCheck, DynamicTimeoutIsClamped) {
    SetupContext c = ServedContext();
    c.scanTimerDynamic = 1;
    SetupValues v;
    SetupSwitches sw;
    ScanSetup small = Grey(0, 1, 0, 1, 300, 300);
    ASSERT_EQ(ApplyScanSetup(small, c, v, sw), PEL_OK);
    EXPECT_EQ(v.timeoutSeconds, 120);
    c.scanTimerDynamic = 0;
    // With the dynamic timer off, the timeout already in the values must survive the call, so a
    // preset of 600 is expected back unchanged.
    v.timeoutSeconds = 600;
    ASSERT_EQ(ApplyScanSetup(small, c, v, sw), PEL_OK);
    EXPECT_EQ(v.timeoutSeconds, 600);
}

TEST(ResolutionLookups, LowestIndexFactorAndInches) {
    EXPECT_EQ(LowestResolution(kZ58XResolutionMask, false), 50);
    // With true, bits below 100 dpi are passed over as long as a higher one follows.
    EXPECT_EQ(LowestResolution(kZ58XResolutionMask, true), 100);
    EXPECT_EQ(LowestResolution(0b11, true), 50) << "the last set bit stays when none follows";
    EXPECT_EQ(LowestResolution(0, false), 0);
    EXPECT_EQ(ResolutionIndex(50), 0);
    EXPECT_EQ(ResolutionIndex(1200), 9);
    // The table index is not the mask bit: 4800 dpi has index 13 here but bit 20 in the mask of
    // the wide-window test.
    EXPECT_EQ(ResolutionIndex(4800), 13);
    // An unlisted resolution gives 0, the same as 50 dpi, so the index alone cannot tell a caller
    // that the value was unknown.
    EXPECT_EQ(ResolutionIndex(350), 0);
    EXPECT_EQ(FactorIndex(4), 3);
    EXPECT_EQ(FactorIndex(24), 8);
    EXPECT_EQ(FactorIndex(5), 0);
    // 218 / 25.4 = 8.583, kept to hundredths of an inch as 858. The expected value is built by the
    // same float multiplication instead of being typed as 8.58.
    EXPECT_FLOAT_EQ(MillimetresToInches(218.0f), float(858) * 0.01f);
    EXPECT_FLOAT_EQ(MillimetresToInches(298.0f), float(1173) * 0.01f);
    EXPECT_FLOAT_EQ(MillimetresToInches(-1.0f), 0.0f);
}

TEST(CodeTexts, EveryCodeHasKindAndBoundedText) {
    const struct {
        unsigned code;
        char kind;
        const char* text;
    } samples[] = {
        {0, 'S', "None error."},
        {5, 'E', "Command is not acceptable because of last error condition."},
        {11, 'W', "The Asic HW/FW might had corrupted."},
        {28, 'S', "The end of scan page has been met before scanning over."},
        {33, 'W', "The internal Lamp Instant Warmup States aren't consistent."},
    };
    for (const auto& s : samples) {
        EXPECT_EQ(PelCodeKind(s.code), s.kind) << s.code;
        EXPECT_STREQ(PelCodeText(s.code), s.text);
    }
    int warnings = 0;
    for (unsigned c = 0; c < kPelCodeCount; ++c) {
        EXPECT_GT(strlen(PelCodeText(c)), 0u) << c;
        // Strictly less than the slot size, which leaves room for the terminating zero.
        EXPECT_LT(strlen(PelCodeText(c)), kPelCodeTextSlot) << c;
        warnings += PelCodeKind(c) == 'W';
    }
    EXPECT_EQ(warnings, 7);
    // Code 34 has to lie beyond kPelCodeCount, since the loop demands a non-empty text for each
    // code below it. Codes out of range give an empty string and kind 0.
    EXPECT_STREQ(PelCodeText(34), "");
    EXPECT_EQ(PelCodeKind(240), 0);
}

}  // namespace
