// Pel_SetupScan through the export (the field table is in SetupCheckTest) and Pel_GetProperty.
#include <string.h>

#include <vector>

#include "MessageBoxWatcher.h"
#include "ModelIdentity.h"
#include "PelcoreApi.h"
#include "PelcoreFixture.h"

namespace {

// A valid one-inch square at 300 dpi. The remaining fields are 0, so there are no tone tables and
// the source is 0 until a test sets them.
ScanSetup Grey300() {
    ScanSetup s = {};
    s.bottom = 1, s.right = 1, s.xResolution = 300, s.yResolution = 300, s.colorMode = 1, s.bitCode = 0x08;
    return s;
}

using SetupExport = PelcoreTest;

TEST_F(SetupExport, ClosedThenSizeThenFields) {
    ScanSetup s = Grey300();
    // The checks run in a fixed order: an unopened device gives 5, a wrong record size 7, and only
    // then do field errors give 8. Here both the device state and the size are wrong, and 5 must
    // win.
    EXPECT_EQ(Pel_SetupScan(35, &s), 5) << "a closed device is reported before the size";
    MakeOpen();
    EXPECT_EQ(Pel_SetupScan(35, &s), 7);
    EXPECT_EQ(c->lastError, 7);
    EXPECT_EQ(s.pixelsPerLine, 0);
    EXPECT_EQ(Pel_SetupScan(36, &s), 0);
    EXPECT_EQ(c->lastError, 0);
    EXPECT_EQ(c->setUp, 1);
    EXPECT_EQ(s.pixelsPerLine, 300);
    EXPECT_EQ(s.lines, 300);
    // The stored window is measured at 1200 units per inch whatever the scan resolution, so one
    // inch is 1200 here while pixelsPerLine is 300.
    EXPECT_EQ(c->setup.width, 1200);
    EXPECT_EQ(c->setup.height, 1200);
    EXPECT_EQ(c->settings.CalibraTest_Resolution, 300);
    EXPECT_EQ(c->scanTimeoutSeconds, 600);
}

TEST_F(SetupExport, RejectionClearsAnEarlierSetupAndShowsNoBox) {
    z58test::MessageBoxWatcher boxes;
    MakeOpen();
    ScanSetup s = Grey300();
    ASSERT_EQ(Pel_SetupScan(36, &s), 0);
    ASSERT_EQ(c->setUp, 1);
    s.xResolution = 350;
    EXPECT_EQ(Pel_SetupScan(36, &s), 8);
    EXPECT_EQ(c->setUp, 0) << "a start must not run on a mix of two setups";
    // Gives a message box time to appear and be counted; checking at once could miss a late one.
    Sleep(60);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(SetupExport, ResolutionsWithoutAnExposureAreRefusedAtSetup) {
    // The served model's reflective exposures by resolution slot (ms): 50 5.76, 75 none, 100 4.25,
    // 150 4.8, 200 6.0, 300 4.25, 400 7.0, 600 8.5, 800 none, 1200 8.5.
    MakeOpen();
    // Refused rows follow accepted ones (75 after 50, 800 after 600), so each refusal must also
    // clear setUp from the row before, and the next valid row must set it again and reset
    // lastError.
    const struct { uint16_t dpi; uint8_t status; } cases[] = {
        {50, 0}, {75, 8}, {100, 0}, {600, 0}, {800, 8}, {1200, 0},
    };
    for (const auto& k : cases) {
        ScanSetup s = Grey300();
        s.xResolution = s.yResolution = k.dpi;
        EXPECT_EQ(Pel_SetupScan(36, &s), k.status) << k.dpi << " dpi";
        EXPECT_EQ(c->lastError, k.status);
        EXPECT_EQ(c->setUp, k.status == 0 ? 1 : 0) << k.dpi << " dpi";
    }
}

TEST_F(SetupExport, AccessoryAndTransparencyFlags) {
    MakeOpen();
    ScanSetup s = Grey300();
    s.source = 8;
    fake.accessoryPresent = 0;
    EXPECT_EQ(Pel_SetupScan(36, &s), 9);
    ASSERT_FALSE(fake.calls.empty());
    // The caller's source 8 is asked of the device as accessory 4; the two numberings differ.
    EXPECT_EQ(fake.calls.back(), "HasAccessory(4)");
    // The flag is set although the call was refused: it is written before the accessory check, so
    // it does not show that a setup succeeded.
    EXPECT_EQ(c->setup.accessory8, 1);
    c->settings.accessoryDetection = 0;
    EXPECT_EQ(Pel_SetupScan(36, &s), 0);

    s.source = 2;  // the served model's accessory has no film window
    fake.accessoryPresent = 1;
    EXPECT_EQ(Pel_SetupScan(36, &s), 8);
    // Also written by a refused call. The next setup with source 0 has to put it back to 0, as
    // checked below.
    EXPECT_EQ(c->settings.XPA_Operation_Mode, 1);
    s.source = 0;
    EXPECT_EQ(Pel_SetupScan(36, &s), 0);
    EXPECT_EQ(c->settings.XPA_Operation_Mode, 0);
}

TEST_F(SetupExport, ToneTablesAreCopiedDuringTheCall) {
    MakeOpen();
    // Three tables of 65536 entries, one after another; the third starts at 65536 × 2.
    std::vector<uint16_t> tables(3 * 65536);
    for (size_t i = 0; i < tables.size(); ++i) tables[i] = uint16_t(i * 7);
    ScanSetup s = Grey300();
    s.toneTables = tables.data();
    ASSERT_EQ(Pel_SetupScan(36, &s), 0);
    tables.assign(tables.size(), 0);  // the caller's tables may go away after the call
    EXPECT_EQ(c->setup.toneTablesGiven, 1);
    EXPECT_EQ(c->toneTables[1], 7);
    // The product wraps to 16 bits: 131077 × 7 = 917539, which leaves 35. A pointer kept to the
    // caller's memory would read 0 instead.
    EXPECT_EQ(c->toneTables[65536 * 2 + 5], uint16_t((65536 * 2 + 5) * 7));
}

using PropertyExport = PelcoreTest;

TEST_F(PropertyExport, FillsEightyFourBytesAndLeavesTheRest) {
    MakeOpen();
    uint8_t buffer[92];
    // The fill pattern shows which bytes the call leaves alone. The buffer is 8 bytes longer than
    // the 84-byte record so that writes past its end show up too.
    memset(buffer, 0xCC, sizeof buffer);
    // The first byte is an input, the requested source, and must be set before the call.
    buffer[0] = 0;  // flatbed
    auto* p = reinterpret_cast<DeviceProperty*>(buffer);
    ASSERT_EQ(Pel_GetProperty(92, p), 0);
    EXPECT_EQ(p->grantedSource, 1);
    EXPECT_EQ(p->vendorId, kZ58UsbVendorId);
    EXPECT_EQ(p->productId, kZ58UsbProductId);
    EXPECT_FLOAT_EQ(p->areaWidth, float(858) * 0.01f);
    EXPECT_FLOAT_EQ(p->areaLength, float(1173) * 0.01f);
    EXPECT_EQ(p->opticalResolution, 1200);
    EXPECT_EQ(p->motorResolution4, 4800);
    EXPECT_EQ(p->lowestXResolution, 50);
    EXPECT_EQ(p->lowestYResolution, 50);
    EXPECT_EQ(p->xResolutionMask, kZ58XResolutionMask);
    EXPECT_EQ(p->yResolutionMask, kZ58YResolutionMask);
    EXPECT_EQ(p->fixed137, 137);
    EXPECT_STREQ(p->versionText, "PL-3.12.20X");
    EXPECT_STREQ(p->dateText, "2004/12/02");
    EXPECT_STREQ(p->makerText, "Corvex/M-Corridan");
    EXPECT_STREQ(p->modelName, "Yarrick");
    EXPECT_EQ(strlen(p->modelRow), 4u);
    EXPECT_STREQ(p->asicName, "TL842U2");
    EXPECT_STREQ(p->afeName, "RV8199");
    EXPECT_STREQ(p->sensorName, "MC8872");
    EXPECT_STREQ(p->interfaceName, "USB-2.X");
    EXPECT_EQ(p->contextTable[0], nullptr);
    EXPECT_EQ(p->contextTable[3], static_cast<void*>(c));
    // Bytes 6, 7 and 33 to 35 lie inside the record and are left unwritten; 84 onwards lie past
    // its end.
    for (int i : {6, 7, 33, 34, 35, 84, 85, 90, 91}) EXPECT_EQ(buffer[i], 0xCC) << "byte " << i;
}

TEST_F(PropertyExport, SourcesAndSmallBuffers) {
    uint8_t buffer[84];
    auto* p = reinterpret_cast<DeviceProperty*>(buffer);
    memset(buffer, 0xCC, sizeof buffer);
    EXPECT_EQ(Pel_GetProperty(83, p), 7) << "a short buffer is refused";
    EXPECT_EQ(buffer[1], 0xCC);

    // The area follows the requested source even when nothing is granted: source 8 with its
    // accessory absent grants 0 but still reports 110 × 162 mm. Callers must look at
    // grantedSource, because the status is 0 in each row.
    const struct {
        uint8_t requested, present, detection, opened, granted;
        float widthMm, lengthMm;
    } cases[] = {
        {0, 1, 1, 0, 0, 218, 298},  // closed: nothing granted
        {9, 1, 1, 1, 1, 218, 298},  // anything else is the flatbed
        {8, 1, 1, 1, 8, 110, 162},
        {8, 0, 1, 1, 0, 110, 162},
        {4, 0, 0, 1, 4, 218, 298},  // detection off grants the accessory
        {2, 1, 1, 1, 2, 0, 0},      // the film window of the served accessory is empty
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(int(tc.requested));
        MakeOpen();
        // Set after MakeOpen, which would otherwise leave the device open for the closed row.
        c->opened = tc.opened;
        fake.accessoryPresent = tc.present;
        c->settings.accessoryDetection = tc.detection;
        // Cleared for each row so that results of the previous one cannot satisfy the checks; the
        // requested source is therefore written afterwards.
        memset(buffer, 0, sizeof buffer);
        p->requestedSource = tc.requested;
        EXPECT_EQ(Pel_GetProperty(84, p), 0);
        EXPECT_EQ(p->grantedSource, tc.granted);
        EXPECT_FLOAT_EQ(p->areaWidth, MillimetresToInches(tc.widthMm));
        EXPECT_FLOAT_EQ(p->areaLength, MillimetresToInches(tc.lengthMm));
    }
    // Runs on the state left by the last row, an open device with the accessory present.
    c->xResolutionMask = 0b1110;  // 50, 75, 100
    p->requestedSource = 2;
    Pel_GetProperty(84, p);
    EXPECT_EQ(p->lowestXResolution, 100) << "the transparency unit passes over bits below 100 dpi";
}

}  // namespace
