#include <algorithm>
#include <vector>

#include "ControllerFixture.h"
#include "ShadingProfiles.h"

using CalibrationSequenceTest = ControllerTest;

TEST_F(CalibrationSequenceTest, FirstScanRunsEverythingInOrderAndConverges) {
    ASSERT_TRUE(StartUpToCalibration());
    // Order of the passes: mark, white profile, dark profile (lamp off and on), upload.
    const size_t mark = Find("mark pass"), white = Find("white pass"), darkPass = Find("dark pass"),
                 shading = Find("shading");
    ASSERT_LT(mark, white);
    ASSERT_LT(white, darkPass);
    ASSERT_LT(darkPass, shading);
    EXPECT_LT(Find("lamp off", white), darkPass);
    EXPECT_LT(Find("lamp on", darkPass), shading);

    // The mark where the scene put it: first bright pixel 53 at 300 dpi, first bright line 65.
    EXPECT_EQ(c->markFound, 1);
    EXPECT_EQ(c->glassEdgePixel, 53 * 4 + 66 + 76);
    EXPECT_EQ(c->glassEdgeLine, 65 * 4 + 326 + 8);
    EXPECT_EQ(c->stripOffset, int(1200 * -5.0 / 25.4 + 65 * 4 + 8));

    // Offsets: the dark level at the final codes within one offset step of 768.
    for (int ch = 0; ch < 3; ++ch) {
        const double level = fake->Level(ch, 30, 0, c->gainCodes, c->offsetCodes);
        EXPECT_NEAR(level, 768, 44.547 * FakeAsic::Gain(c->gainCodes[ch]) / 2 + 1) << ch;
    }
    // Gains: the strip's brightest pixels driven to the aim above full scale, without warning 26.
    for (int ch = 0; ch < 3; ++ch) {
        const double peak = FakeAsic::Gain(c->gainCodes[ch]) * fake->lampWhite * (ch == 2 ? 0.975 : 1.0) * 1.02;
        EXPECT_GT(peak, 65535 * 0.98) << ch;
        EXPECT_LT(peak, 1.2 * 65535) << ch;
    }
    EXPECT_EQ(c->profilePixels, 2716);
    EXPECT_EQ(c->profileYDpi, 200);
    EXPECT_GT(std::strlen(c->reportText), 1500u);
    // The cache holds this calibration's raw dark profile (stored after both passes).
    std::vector<uint16_t> raw(3 * 43008);
    shading::MeanProfile(reinterpret_cast<const uint16_t*>(c->darkSampleArea), 3, c->profilePixels, 20, raw.data());
    EXPECT_TRUE(std::equal(raw.begin(), raw.begin() + c->profilePixels, c->profileCache[5].dark));
    EXPECT_STREQ(c->profileCache[5].key, c->creationText);

    // Shading: a scanned white strip (and a 88 % document) comes out flat across the glass, pixels
    // whose raw level clipped aside.
    ASSERT_EQ(fake->shadingPixels, c->profilePixels);
    uint8_t scanGains[3];
    for (int ch = 0; ch < 3; ++ch) scanGains[ch] = uint8_t(c->GainCodeFromValue(c->scanGainValues[ch]));
    for (int y : {100, 2000}) {
        for (int ch = 0; ch < 3; ++ch) {
            std::vector<double> out;
            for (int j = c->glassEdgePixel / 4; j < (c->glassEdgePixel + 10296) / 4 && j < c->profilePixels; ++j) {
                const double raw = fake->Level(ch, 4 * j, y, scanGains, c->offsetCodes);
                const double white = fake->Level(ch, 4 * j, 100, scanGains, c->offsetCodes);
                if (white >= 65535) continue;  // clipped while calibrating
                const size_t k = size_t(ch) * 43008 + j;
                const double v = std::max(0.0, raw - fake->shadingDark[k]) * fake->shadingGain[k];
                out.push_back(std::min(v, 65535.0));
            }
            ASSERT_GT(out.size(), 300u) << "too few unclipped pixels to judge";
            const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
            EXPECT_LT((*hi - *lo) / 256, 4.0) << "channel " << ch << " at step " << y;  // within a few 8-bit levels
        }
    }
}

TEST_F(CalibrationSequenceTest, StoredCalibrationSkipsTheFrontEndAndDarkPass) {
    ASSERT_TRUE(StartUpToCalibration());
    c->Record().storedMask[0] |= 1u << 5;  // what the start of scan stores after a calibration
    c->Record().calibrationResIndex = 5;
    c->Record().calibrationMode = 0;
    struct Case { uint8_t smart; bool white, upload; };
    const Case cases[] = {{0, true, true}, {1, false, false}};
    for (const auto& k : cases) {
        c->setup.smartOption = k.smart;
        if (k.smart) c->StoreProfileCache();  // the smart slot is filled by a smart calibration
        fake->log.clear();
        c->lampSteady = 1;
        c->carriagePosition = c->stripOffset;
        ASSERT_FALSE(c->RunCalibration());
        EXPECT_EQ(Find("dark pass"), fake->log.size());
        EXPECT_EQ(Find("sample pass"), fake->log.size());  // no front-end measurement
        EXPECT_EQ(Find("white pass") < fake->log.size(), k.white);
        EXPECT_EQ(Find("shading") < fake->log.size(), k.upload);
    }
    // A new scanner record (new stamp) invalidates the cache: everything is sampled again.
    std::strcpy(c->creationText, "[12/19/26-08:00:00]");
    c->setup.smartOption = 0;
    fake->log.clear();
    ASSERT_FALSE(c->RunCalibration());
    EXPECT_LT(Find("dark pass"), fake->log.size());
}

TEST_F(CalibrationSequenceTest, SettingsThatSkipSteps) {
    struct Case { const char* name; void (*apply)(PelSettings&); bool profiles, upload; };
    const Case cases[] = {
        {"soft shading", [](PelSettings& s) { s.Shading_Treat_Soft = 1; }, true, false},
        {"no shading", [](PelSettings& s) { s.Shading_Treat_None = 1; }, false, false},
        {"profile lines", [](PelSettings& s) { s.Profile_ScanLines = 6; }, true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c->settings = PelSettings{};
        c->settings.Motor_FStep_Resolution = 1200;
        c->settings.Scan_Window_Full_Width = 218.0f;
        c->settings.Scan_Window_Full_Lenth = 298.0f;
        c->ApplyModelGeometry();
        k.apply(c->settings);
        c->pixelRatio = 4;
        c->resolutionIndex = 5;
        fake->log.clear();
        c->carriagePosition = c->stripOffset;
        ASSERT_FALSE(c->RunCalibration());
        EXPECT_EQ(Find("white pass") < fake->log.size(), k.profiles);
        EXPECT_EQ(Find("shading") < fake->log.size(), k.upload);
        if (k.profiles) {
            EXPECT_EQ(c->profileYDpi, c->settings.Profile_ScanLines ? 25 : 200);
        }
    }
    // An exposure-less resolution (800 dpi) is refused rather than timed with zeros.
    c->resolutionIndex = 8;
    EXPECT_TRUE(c->RunCalibration());
    EXPECT_EQ(c->lastError, PEL_ERR_PARAMETER);
}

TEST_F(CalibrationSequenceTest, FaultsGiveTheirCodes) {
    {   // No mark on the frame: warning 23, the defaults stay, the scan goes on.
        fake->mark = false;
        const uint16_t pixel = c->glassEdgePixel, line = c->glassEdgeLine;
        ASSERT_TRUE(StartUpToCalibration());
        EXPECT_EQ(c->markFound, 0);
        EXPECT_EQ(c->glassEdgePixel, pixel);
        EXPECT_EQ(c->glassEdgeLine, line);
    }
    {   // A weak lamp: luminance below 80 after the warm-up.
        fake->mark = true;
        fake->lampWhite = 6000;
        fake->dark = 500;
        c->settings.Lamp_WarmUp_Timer = 3000;  // a dim lamp never settles: bounded by the time-out
        c->pixelRatio = 4;
        c->resolutionIndex = 5;
        c->SwitchLampOn();
        ASSERT_FALSE(c->PrepareAfeForScan());
        EXPECT_EQ(c->CheckLampStability(), PEL_ERR_CARRIAGE_LOCK);
        EXPECT_EQ(c->lampSteady, 0);
    }
    {   // A front-end programming failure fails the preparation.
        fake->failSetGainAfter = 0;
        EXPECT_TRUE(c->PrepareAfeForScan());
    }
}

TEST_F(CalibrationSequenceTest, MeasurementsReadTheirPixels) {
    c->pixelRatio = 4;
    c->resolutionIndex = 5;
    const float none[3] = {0, 0, 0};
    // Dark: the 3 smallest of the 9 optical-black pixels 5..13 (optical 20..52) of 4 averaged lines.
    float dark[3];
    ASSERT_FALSE(c->MeasureDarkLevels(false, 4.25f, none, dark));
    for (int ch = 0; ch < 3; ++ch) {
        std::vector<double> v;
        for (int j = 5; j <= 13; ++j) v.push_back(fake->Level(ch, 4 * j, 0, fake->gain, fake->offset));
        std::sort(v.begin(), v.end());
        EXPECT_NEAR(dark[ch], (v[0] + v[1] + v[2]) / 3, 0.5) << ch;
    }
    EXPECT_EQ(fake->block.pixels, 16);
    EXPECT_EQ(fake->block.lines, 5u);  // 4 lines and the discarded first one
    // Bright: the mean of the 35 highest active pixels (16 .. 2715).
    fake->lampWhite = 20000;  // below full scale, so that the highest pixels differ
    float bright[3];
    ASSERT_FALSE(c->MeasureBrightLevels(false, 4.25f, none, bright));
    for (int ch = 0; ch < 3; ++ch) {
        std::vector<double> v;
        for (int j = 16; j < 2716; ++j) v.push_back(fake->Level(ch, 4 * j, 0, fake->gain, fake->offset));
        std::sort(v.rbegin(), v.rend());
        double sum = 0;
        for (int i = 0; i < 35; ++i) sum += v[i];
        EXPECT_NEAR(bright[ch], sum / 35, 0.5) << ch;
    }
    // Luminance: green at 50 dpi, the mean of pixels 51 .. 401 (the central 82 % of the glass) / 256.
    double L = 0;
    ASSERT_FALSE(c->MeasureLuminance(false, 5.8f, none, &L));
    double sum = 0;
    for (int j = 51; j < 51 + 351; ++j) sum += fake->Level(1, 24 * j, 0, fake->gain, fake->offset);
    EXPECT_NEAR(L, sum / 351 / 256, 1e-6);
    EXPECT_EQ(fake->block.pixels, 452);
    EXPECT_EQ(fake->block.colorMode, 1);
}

TEST_F(CalibrationSequenceTest, LampChecksWarmUpOnlyWhenTheStoredLuminanceDiffers) {
    c->pixelRatio = 4;
    c->resolutionIndex = 5;
    c->SwitchLampOn();
    const float none[3] = {0, 0, 0};
    double L = 0;
    ASSERT_FALSE(c->MeasureLuminance(false, 5.8f, none, &L));
    ASSERT_GE(L, 120);
    // First scan after a rebuilt record: neither stable nor steady, the warm-up runs and stores.
    fake->log.clear();
    EXPECT_EQ(c->CheckLampStability(), 0);
    const size_t passes = std::count(fake->log.begin(), fake->log.end(), "sample pass");
    EXPECT_GE(passes, 9u);  // one check, 4 baseline samples, 4 samples of the first iteration
    EXPECT_EQ(c->lampSteady, 0);
    EXPECT_EQ(c->Record().stableLuminance[0], uint16_t(L * 100));
    EXPECT_EQ(c->Record().calibrationLuminance[5], uint16_t(L * 100));
    // The same lamp again: stable and steady, one luminance pass and no warm-up.
    fake->log.clear();
    EXPECT_EQ(c->CheckLampStability(), 0);
    EXPECT_EQ(std::count(fake->log.begin(), fake->log.end(), "sample pass"), 1);
    EXPECT_EQ(c->lampStable, 1);
    EXPECT_EQ(c->lampSteady, 1);
    EXPECT_FLOAT_EQ(c->warmupProgress, 100.0f);
}

TEST_F(CalibrationSequenceTest, FailedPassesAndOversizedProfilesFailTheSequence) {
    c->pixelRatio = 4;
    c->resolutionIndex = 5;
    for (const char* pass : {"white pass", "dark pass", "sample pass"}) {
        SCOPED_TRACE(pass);
        fake->failPass = pass;
        fake->log.clear();
        c->carriagePosition = c->stripOffset;
        EXPECT_TRUE(c->RunCalibration());
        EXPECT_EQ(Find("shading"), fake->log.size());  // nothing stale is uploaded
    }
    fake->failPass.clear();
    fake->lampOn[0] = true;
    // 1200 dpi with 255 profile lines: (255 + 255) × 10866 × 6 bytes pass the 20 MB sample area.
    c->pixelRatio = 1;
    c->resolutionIndex = 9;
    c->settings.Profile_ScanLines = 255;
    fake->log.clear();
    EXPECT_TRUE(c->RunCalibration());
    EXPECT_EQ(c->lastError, PEL_ERR_INTERNAL);
    EXPECT_EQ(Find("white pass"), fake->log.size());
}

TEST_F(CalibrationSequenceTest, CacheKeysAreBoundedAndPerResolution) {
    c->pixelRatio = 4;
    c->resolutionIndex = 5;
    c->profilePixels = 2716;
    std::memcpy(c->creationText, "[12/18/26-23:00:00]X", 20);  // no terminator in the record's text
    for (int i = 0; i < 3 * 43008; ++i) c->darkProfile[i] = uint16_t(i & 0xFFF);
    c->StoreProfileCache();
    EXPECT_EQ(c->profileCache[5].key[19], '\0');
    std::fill(c->darkProfile, c->darkProfile + 3 * 43008, 0);
    EXPECT_FALSE(c->RestoreProfileCache());
    EXPECT_EQ(c->darkProfile[4000], 4000 & 0xFFF);
    c->resolutionIndex = 6;  // another resolution has no slot yet
    EXPECT_TRUE(c->RestoreProfileCache());
    c->resolutionIndex = 5;
    c->setup.lightPath = 1;  // another source kind
    EXPECT_TRUE(c->RestoreProfileCache());
}

TEST_F(CalibrationSequenceTest, FastForwardOnlyForFarStarts) {
    c->pixelRatio = 4;
    c->resolutionIndex = 5;
    struct Case { uint32_t yStart; uint8_t quickMoveDisable; bool forward; };
    const Case cases[] = {{591, 0, false}, {5000, 0, true}, {5000, 1, false}};
    for (const auto& k : cases) {
        c->yStart = k.yStart;
        c->settings.Quick_Move_Disable = k.quickMoveDisable;
        c->carriagePosition = c->stripOffset;
        fake->log.clear();
        ASSERT_FALSE(c->RunCalibration());
        EXPECT_EQ(c->fastForward, k.forward ? 1 : 0) << k.yStart;
        // Without fast-forward the carriage is sent home before the upload.
        EXPECT_EQ(Find("return", Find("dark pass")) < Find("shading"), !k.forward) << k.yStart;
        EXPECT_EQ(c->carriagePosition == 0, !k.forward);
    }
}

TEST_F(CalibrationSequenceTest, TestModeMeasuresItsOwnResultAndUploadsNothing) {
    c->testMode = 1;
    c->settings.Lamp_WarmUp_Timer = 1000;  // the open-ended lamp watch, bounded
    c->Record().storedMask[0] = 0xFFFF;    // a stored calibration is never used in test mode
    c->lampSteady = 1;
    ASSERT_TRUE(StartUpToCalibration());
    EXPECT_LT(Find("dark pass"), fake->log.size());
    EXPECT_EQ(Find("shading"), fake->log.size());
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_GT(c->quality[0][ch], 0.0f);   // dark non-uniformity of the raw profile
        EXPECT_LT(c->quality[0][ch], 1.0f);
        EXPECT_GT(c->quality[1][ch], 1.0f);   // the fall-off shows in the raw bright non-uniformity
        EXPECT_GT(c->quality[3][ch], 90.0f);  // shaded dark lines: uniform
        EXPECT_GT(c->quality[4][ch], 99.0f);  // shaded white lines: uniform
    }
}

TEST_F(CalibrationSequenceTest, LumenSearchesFollowTheBrightLevel) {
    c->pixelRatio = 4;
    c->resolutionIndex = 5;
    struct Case { double white; bool decide; bool atLimit; };
    const Case cases[] = {{40000, true, false}, {40000, false, false}, {3000, true, true}, {3000, false, false}};
    for (const auto& k : cases) {
        fake->lampWhite = k.white;
        EXPECT_FALSE(k.decide ? c->DecideLumenCode() : c->AdjustLumenCode());
        if (k.atLimit) {
            EXPECT_EQ(c->lumenCode, 255);  // limited to the model's largest lumen byte
        } else if (k.white > 10000) {
            EXPECT_LE(c->lumenCode, 128);  // the strip already clips: less light, not more
        }
        EXPECT_EQ(c->lumenCode & (k.decide ? 0 : 3), 0);  // the bit search leaves bits 1 and 0 clear
    }
}

TEST_F(CalibrationSequenceTest, FixedGainCodesSkipTheGainSearch) {
    c->pixelRatio = 4;
    c->resolutionIndex = 5;
    c->settings.Fixed_AFE_GainCode = 1;
    const uint8_t fixed[3] = {120, 130, 140};
    std::memcpy(c->settings.AFE_Gain_Code_Setting, fixed, 3);
    c->carriagePosition = c->stripOffset;
    fake->log.clear();
    ASSERT_FALSE(c->RunCalibration());
    EXPECT_EQ(std::memcmp(c->gainCodes, fixed, 3), 0);
    EXPECT_EQ(std::memcmp(fake->gain, fixed, 3), 0);
    // One dark measurement for the offsets, no bright passes (a bright pass is a one-line sample).
    EXPECT_EQ(std::count(fake->log.begin(), fake->log.end(), "sample pass"), 1);
    // Profile lines from the setting for both passes.
    c->settings.Profile_ScanLines = 6;
    fake->log.clear();
    c->carriagePosition = c->stripOffset;
    ASSERT_FALSE(c->RunCalibration());
    EXPECT_EQ(c->profileLines[0], 6u);
    EXPECT_EQ(c->profileLines[1], 6u);
    EXPECT_EQ(fake->block.lines, 6u);  // the dark pass, last
}
