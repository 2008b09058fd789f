// Buttons, lamps, NVRAM, gain scale, options and the instant warm-up state.
#include <string.h>

#include <algorithm>

#include "MessageBoxWatcher.h"
#include "ModelIdentity.h"
#include "PelcoreApi.h"
#include "PelcoreFixture.h"
#include "UsbDriverTable.h"

namespace {

using Aux = PelcoreTest;
using Calls = std::vector<std::string>;

// Minutes above 50 are stored as 50, so 60 and 65535 both end there, while 0 passes through
// unchanged.
TEST_F(Aux, LightTimerIsClampedAndHandedToTheModule) {
    MakeOpen();
    const struct {
        uint16_t minutes, stored;
    } cases[] = {{0, 0}, {1, 1}, {20, 20}, {50, 50}, {60, 50}, {65535, 50}};
    for (const auto& tc : cases) {
        fake.calls.clear();
        EXPECT_EQ(Pel_SetLightTimer(tc.minutes), 0) << tc.minutes;
        EXPECT_EQ(c->settings.Lamp_AutoOff_Time, tc.stored);
        // The module gets a timer of 0 before the new one: 60 minutes gives SetLampTimer(0), then
        // SetLampTimer(50). For 0 minutes the same call therefore appears twice.
        EXPECT_EQ(fake.calls, (Calls{"SetLampTimer(0)", "SetLampTimer(" + std::to_string(tc.stored) + ")"}));
    }
    fake.lampTimerOk = 0;
    // 44 is a marker that differs from the returned 1, so the last check can tell an untouched
    // last error from one the failure overwrote.
    c->lastError = 44;
    EXPECT_EQ(Pel_SetLightTimer(10), 1);
    EXPECT_EQ(c->lastError, 44) << "a module failure leaves the last error";
}

TEST_F(Aux, NvramRangesAndWords) {
    const struct {
        // The result counts the bytes of whole words, not the bytes asked for. Three bytes from
        // address 4 need words 2 and 3, so the answer is 4; byte 127 alone needs word 63 and gives
        // 2. A range that ends past 128 bytes gives 0, as does 250 + 10 = 260, which would wrap to
        // 4 in 8 bits.
        uint8_t address, count, result;
        const char* read;  // the word request, or null when nothing is read
    } cases[] = {
        {127, 1, 2, "ReadNvramWords(63,1)"},
        {127, 2, 0, nullptr},
        {4, 3, 4, "ReadNvramWords(2,2)"},
        {0, 128, 128, "ReadNvramWords(0,64)"},
        {0, 0, 0, nullptr},
        {250, 10, 0, nullptr},  // the end is not computed in 8 bits
    };
    uint8_t bytes[256] = {};
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.address) + "+" + std::to_string(tc.count));
        fake.calls.clear();
        EXPECT_EQ(Pel_ReadNvram(tc.address, tc.count, bytes), tc.result);
        if (tc.read) {
            // The read is bracketed twice: idle mode goes off first and on last, and the two lock
            // calls sit directly around the word request.
            EXPECT_EQ(fake.calls, (Calls{"SetIdleMode(0)", "LockNvram(0)", tc.read, "LockNvram(1)", "SetIdleMode(1)"}));
            EXPECT_EQ(fake.calls.back(), "SetIdleMode(1)") << "idle mode again afterwards";
            EXPECT_EQ(c->idleMode, 1);
        } else {
            // A refused range is turned down before idle mode or the lock is touched, so no module
            // call may be recorded at all.
            EXPECT_TRUE(fake.calls.empty());
        }
    }
    EXPECT_EQ(Pel_ReadNvram(0, 4, nullptr), 0);
}

TEST_F(Aux, SaveAndSingleByteWritesKeepTheNeighbouringByte) {
    MakeOpen();
    auto* raw = reinterpret_cast<uint8_t*>(fake.nvram);
    // Every byte gets its own value, 0x80 up to 0xFF, so a neighbour that was shifted or cleared
    // shows up by its number.
    for (int i = 0; i < 128; ++i) raw[i] = uint8_t(0x80 + i);
    uint8_t one = 0xAB;
    // Byte 5 is the high half of word 2, so the whole word is written, the result is 2 and byte 4
    // must come back as 0x84.
    EXPECT_EQ(Pel_SaveNvram(5, 1, &one), 2);
    EXPECT_EQ(raw[4], 0x84);
    EXPECT_EQ(raw[5], 0xAB);
    uint8_t three[3] = {1, 2, 3};
    // Bytes 9 to 11 touch words 4 and 5, which start at byte 8. That makes the result 4, with byte
    // 8 merged back in and byte 12 outside the write.
    EXPECT_EQ(Pel_SaveNvram(9, 3, three), 4);
    EXPECT_EQ(raw[8], 0x88);
    EXPECT_EQ(raw[9], 1);
    EXPECT_EQ(raw[11], 3);
    EXPECT_EQ(raw[12], 0x8C);
    uint8_t back[3] = {};
    EXPECT_EQ(Pel_ReadNvram(9, 3, back), 4);
    EXPECT_EQ(memcmp(back, three, 3), 0);

    // Bytes 112 and 113 share word 56, so storing the warm-up state at 112 has to write 113 as
    // well; the marker shows that its old value was kept.
    raw[113] = 0x5A;
    ASSERT_EQ(Pel_SetLampInstantWarmupState(1), 0);
    EXPECT_EQ(raw[112], 1);
    EXPECT_EQ(raw[113], 0x5A) << "byte 113 survives the instant warm-up write";
    EXPECT_EQ(c->instantWarmup, 1);
    ASSERT_EQ(fake.writtenBlock.size(), 512u);
    const SystemRecord& rec = *reinterpret_cast<const SystemRecord*>(fake.writtenBlock.data());
    EXPECT_EQ(rec.instantWarmup, 1);
    uint32_t sum = 0;
    // The checksum is a plain sum of the 464 bytes from 4 to 467. It can reach 464 * 255 = 118320,
    // which needs more than 16 bits.
    for (size_t i = 4; i < 468; ++i) sum += fake.writtenBlock[i];
    EXPECT_EQ(rec.checksum, sum);
    // The preset 9 shows that the call really writes the state, which it also gives as its return
    // value.
    uint8_t state = 9;
    EXPECT_EQ(Pel_GetLampPreHeatState(&state), 1);
    EXPECT_EQ(state, 1);
}

TEST_F(Aux, InstantWarmupMismatchIsAWarning) {
    z58test::MessageBoxWatcher boxes;
    MakeOpen();
    c->diagnosticSwitch = 1;
    uint8_t state = 9;
    EXPECT_EQ(Pel_GetLampInstantWarmupState(&state), 0) << "a module that leaves its answer is consistent";
    EXPECT_EQ(state, 0);
    // Message boxes are noticed with a delay, so the count of zero means something only after a
    // wrongly raised box has had time to appear.
    Sleep(60);
    EXPECT_EQ(boxes.Count(), 0u);
    fake.instantWarmupAnswer = 1;
    EXPECT_EQ(Pel_GetLampInstantWarmupState(&state), 0);
    ASSERT_TRUE(boxes.WaitFor(1));
    EXPECT_EQ(boxes.Seen()[0].text, PelCodeText(33));
    // The mismatch reaches the user only as the text of code 33: the call still returns 0 and
    // records no error.
    EXPECT_EQ(c->lastError, 0);
}

TEST_F(Aux, ButtonsOfTheServedModel) {
    MakeOpen();
    uint16_t out = 0xFFFF;
    const struct {
        uint16_t code, state;
    } states[] = {{0x10, 0x0002}, {0x04, 0x0001}, {0x02, 0x0008}, {0x20, 0}, {0, 0}};
    // The variable out is not reset between rows, so the 0 expected for code 0x20 must overwrite
    // the 0x0008 left by the row before.
    for (const auto& tc : states) {
        fake.buttonCode = tc.code;
        EXPECT_EQ(Pel_GetButtonState(&out), 0);
        EXPECT_EQ(out, tc.state) << tc.code;
    }
    const struct {
        uint16_t bits, phase;
    } phases[] = {{0x7A, 0x0001}, {0x7E, 0}, {0x6E, 0x0002}, {0x70, 0x000D}};
    // The phase bits are active low: 0x7E gives phase 0, and a cleared bit reports its button.
    // 0x70 clears 0x02, 0x04 and 0x08, which gives 8 + 1 + 4 = 0x000D.
    for (const auto& tc : phases) {
        fake.buttonBits = tc.bits;
        EXPECT_EQ(Pel_GetButtonPhase(&out), 0);
        EXPECT_EQ(out, tc.phase) << tc.bits;
    }
}

TEST_F(Aux, LightStateSequences) {
    MakeOpen();
    EXPECT_EQ(Pel_SetLightState(2, 1), 6);
    EXPECT_TRUE(fake.calls.empty()) << "an undefined lamp changes nothing";

    ASSERT_EQ(Pel_SetLightState(0, 1), 0);
    // Switching on first switches the lamp off, then sets the PWM twice: once at full 255 and once
    // at the working value, which is also 255 here.
    EXPECT_EQ(fake.calls, (Calls{"SetIdleMode(0)", "GetLampState(0)", "SetLamp(0,0)", "SetLamp(0,1)",
                                 "SetLampPwm(255)", "SetLampPwm(255)", "SetIdleMode(1)"}));
    EXPECT_EQ(c->settings.XPA_Operation_Mode, 0);

    // The transparency lamp is not selected yet: its switch-off fails, and it is switched on anyway.
    fake.calls.clear();
    // Instant warm-up must be ended before the lamp is touched, so SetInstantWarmup(0) comes ahead
    // of GetLampState and the flag is 0 afterwards.
    c->instantWarmup = 1;
    ASSERT_EQ(Pel_SetLightState(1, 1), 0);
    EXPECT_EQ(fake.calls, (Calls{"SetIdleMode(0)", "SetInstantWarmup(0)", "GetLampState(1)", "SetLamp(1,0)",
                                 "SetLamp(1,1)", "SetLampPwm(255)", "SetLampPwm(255)", "SetIdleMode(1)"}));
    EXPECT_EQ(c->settings.XPA_Operation_Mode, 1);
    EXPECT_EQ(c->instantWarmup, 0);

    fake.calls.clear();
    // With the fixed PWM code in force the second PWM call carries the setting, 0x40 = 64, while
    // the first stays at 255. The lamp state 0xFF also drops the switch-off that otherwise comes
    // before the switch-on.
    c->settings.Fixed_Lamp_PWMCode = 1;
    c->settings.Lamp_PWM_Code_Setting = 0x40;
    fake.lampState = 0xFF;
    ASSERT_EQ(Pel_SetLightState(0, 1), 0);
    EXPECT_EQ(fake.calls, (Calls{"SetIdleMode(0)", "GetLampState(0)", "SetLamp(0,1)", "SetLampPwm(255)",
                                 "SetLampPwm(64)", "SetIdleMode(1)"}));

    fake.setLampOk = 0;
    c->lastError = 0;
    EXPECT_EQ(Pel_SetLightState(0, 1), 1);
    EXPECT_EQ(Pel_SetLightState(1, 0), 1) << "switching off a lamp that is not selected fails";

    // The record asks for instant warm-up while the current flag is off, so switching the lamp off
    // has to bring it back, just before idle mode returns.
    c->Record().instantWarmup = 1;
    c->instantWarmup = 0;
    fake.setLampOk = 1;
    fake.calls.clear();
    ASSERT_EQ(Pel_SetLightState(0, 0), 0);
    EXPECT_EQ(fake.calls, (Calls{"GetLampState(0)", "SetLamp(0,0)", "SetInstantWarmup(1)", "SetIdleMode(1)"}))
        << "idle mode stayed off after the failed calls";
    EXPECT_EQ(c->instantWarmup, 1);

    fake.calls.clear();
    // The nonzero 7 is handed to the module as a plain 1.
    EXPECT_EQ(Pel_SetBulbState(2, 7), 0);
    EXPECT_EQ(fake.calls, (Calls{"SetBulbState(2,1)"})) << "its answer is ignored";
}

// The lamp's settle waits run on the driver table's clock, so a virtual clock carries them.
DWORD g_ticks = 0;
// Each reading moves the clock on by one, so a loop that only polls the time still comes to an
// end.
DWORD WINAPI CountingTick() { return g_ticks++; }
// A sleep returns at once but adds its full length to the clock, so waits stay measurable without
// taking real time.
VOID WINAPI NoSleep(DWORD ms) { g_ticks += ms; }

TEST_F(Aux, LampSettleWaitsUseTheDriverClock) {
    // Only the two clock entries are filled, so the calls under test must not go through any of
    // the seven null entries before them.
    static const UsbDriverTable kClock = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, CountingTick, NoSleep};
    SetUsbDriverTableForTest(&kClock);
    MakeOpen();
    const struct {
        const char* what;
        uint8_t (*call)();
        DWORD minTicks;
    } cases[] = {
        {"lumen code", [] { return Pel_SetLampLumenCode(9); }, 30},
        {"lamp on", [] { return Pel_SetLightState(0, 1); }, 60},
    };
    for (const auto& tc : cases) {
        g_ticks = 0;
        EXPECT_EQ(tc.call(), 0) << tc.what;
        // Only a lower bound can be checked, because every reading of the clock adds a tick of its
        // own to the waits.
        EXPECT_GE(g_ticks, tc.minTicks) << tc.what;
    }
}

TEST_F(Aux, OptionsAndGainScale) {
    const struct {
        // Channels 0 to 2 are kept and anything higher becomes 1, which is why 3 and 7 both store
        // 1.
        uint8_t channel, stored;
    } channels[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {7, 1}};
    for (const auto& tc : channels) {
        EXPECT_EQ(Pel_SetMonoScanChannel(tc.channel), tc.stored);
        EXPECT_EQ(c->settings.Mono_Scan_Channel, tc.stored);
    }
    EXPECT_EQ(Pel_SetScanThreadMethod(0), 0);
    // The answer is only 0 or 1, but the method is stored as given, so 9 returns 1 and stays 9.
    EXPECT_EQ(Pel_SetScanThreadMethod(9), 1);
    EXPECT_EQ(c->scanThreadMethod, 9);

    c->setup.negativeFilm = 1;
    // Codes are stored multiplied by 256: 273 becomes 69888, too large for 16 bits. Setting them
    // also clears both negative film flags.
    Pel_SetTargetWhiteCode(273, 271, 266);
    EXPECT_FLOAT_EQ(c->settings.Target_White_Code[0], 273.0f * 256.0f);
    EXPECT_FLOAT_EQ(c->settings.Target_White_Code[2], 266.0f * 256.0f);
    EXPECT_EQ(c->setup.negativeFilm, 0);
    EXPECT_EQ(c->setup.negativeFilmKept, 0);

    // Shutter gains are taken only while XPA_Operation_Mode is 1; before that the call returns 0
    // and leaves them out of force.
    EXPECT_EQ(Pel_SetFilmShutterGain(1.5f, 2, 3), 0);
    EXPECT_EQ(c->shutterGainsInForce, 0);
    c->settings.XPA_Operation_Mode = 1;
    EXPECT_EQ(Pel_SetFilmShutterGain(1.5f, 2, 3), 1);
    EXPECT_EQ(c->shutterGainsInForce, 1);
    EXPECT_FLOAT_EQ(c->settings.Film_Shutter_Gain[0], 1.5f);

    EXPECT_FLOAT_EQ(Pel_GetAspGainValue(120), 1.0f) << "no model found yet";
    c->modelIndex = kZ58ModelIndex;
    // The gain follows 208 / (283 - code), so code 120 gives 208 / 163. The top code 255 reaches
    // only about 7.4, so a wanted gain of 100 ends at 255.
    EXPECT_FLOAT_EQ(Pel_GetAspGainValue(120), 208.0f / 163.0f);
    EXPECT_EQ(Pel_GetAspGainCode(208.0f / 163.0f), 120u);
    EXPECT_EQ(Pel_GetAspGainCode(100.0f), 255u);

    // The progress is rounded, not cut off: 41.6 has to read as 42.
    c->warmupProgress = 41.6f;
    uint8_t v = 0;
    EXPECT_EQ(Pel_GetLampWarmupStatus(&v), 42);
    EXPECT_EQ(v, 42);
    fake.calls.clear();
    EXPECT_EQ(Pel_SetLampLumenCode(0), 0);
    fake.pwmOk = 0;
    EXPECT_EQ(Pel_SetLampLumenCode(9), 1);
}

TEST_F(Aux, CalibrationInfoShowsTheReport) {
    z58test::MessageBoxWatcher boxes;
    strcpy(c->reportText, "Offsets 1 2 3");
    // The report box appears although this test never turns on the diagnostic switch.
    Pel_ShowCalibrationInfo();
    ASSERT_TRUE(boxes.WaitFor(1));
    EXPECT_EQ(boxes.Seen()[0].caption, "Pelcore Calibration Information Debugging Message");
    EXPECT_EQ(boxes.Seen()[0].text, "Offsets 1 2 3");
}

TEST(MessageCenterText, ElapsedTime) {
    const struct {
        uint32_t ms;
        // 3723400 ms is 1 h, 2 min and 3.4 s. Hours do not wrap at a day, so 90061000 ms reads as
        // 25 hours.
        const char* text;
    } cases[] = {{0, "00:00:00.0"}, {3723400, "01:02:03.4"}, {59999, "00:00:60.0"}, {90061000, "25:01:01.0"}};
    char text[32];
    for (const auto& tc : cases) {
        MessageCenter::FormatElapsed(tc.ms, text, sizeof text);
        EXPECT_STREQ(text, tc.text) << tc.ms;
    }
}

TEST_F(Aux, ScanCounterWords) {
    // The counter is kept low word first: 0x5678 in word 0 and 0x1234 in word 1 make 0x12345678,
    // and writing 0x00020003 puts 3 before 2.
    fake.nvram[0] = 0x5678;
    fake.nvram[1] = 0x1234;
    c->ReadScanCounter();
    EXPECT_EQ(c->scanCounter, 0x12345678u);
    c->scanCounter = 0x00020003;
    c->settings.XPA_Operation_Mode = 1;
    c->WriteScanCounter();
    EXPECT_EQ(fake.nvram[0], 3);
    EXPECT_EQ(fake.nvram[1], 2);
    EXPECT_EQ(c->idleMode, 0) << "left out of idle mode with the transparency flag";
}

}  // namespace
