// The per-job tone and curve tables, with expected entries worked out from the table formulas by
// hand (or by a separate script) for the values used.
#include <gtest/gtest.h>

#include <memory>

#include "ToneTables.h"

namespace {

int At(const CLookupTable& t, int i) { return t.GetBits() == 8 ? t.GetData()[i] : t.GetData16()[i]; }

void ExpectIdentity(const CLookupTable& t, const char* what) {
    ASSERT_EQ(t.GetBits(), 8) << what;
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t.GetData()[i], i) << what << " entry " << i;
}

ToneJob Job(int mode, int bits) {
    ToneJob j;
    j.mode = mode;
    j.bits = bits;
    return j;
}

// A 3-channel 8-bit image of w x h pixels, every sample from f(x).
std::unique_ptr<CScanImage> Ramp(int w, int h) {
    auto img = std::make_unique<CScanImage>();
    EXPECT_TRUE(img->Create(3, 8, w, h, 50, 50));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) img->GetBits()[(y * w + x) * 3 + c] = static_cast<BYTE>(60 + x * 100 / (w - 1));
    return img;
}

}  // namespace

TEST(ToneTables, NeutralValuesGiveTheIdentityAt8BitsAndTopOutAt65280At16) {
    ToneContext ctx;
    CLookupTable t[4];
    EXPECT_EQ(BuildToneTables(ctx, Job(1, 8), t), ToneKind::Grey);
    ExpectIdentity(t[kToneMaster], "grey master");
    EXPECT_EQ(BuildToneTables(ctx, Job(3, 24), t), ToneKind::Colour);
    for (int c : {kToneRed, kToneGreen, kToneBlue}) ExpectIdentity(t[c], "colour");

    // 16 bits: the level whites 255 act as 65280 (input white v x 65535 / 65280, output white
    // 65280 v / 65535). A grey job runs each level once and tops out at 65280; a colour job's
    // tables take channel 0's value and then their own, so each runs twice: 65025 at the top.
    EXPECT_EQ(BuildToneTables(ctx, Job(2, 16), t), ToneKind::Grey);
    ASSERT_EQ(t[kToneMaster].GetBits(), 16);
    EXPECT_EQ(At(t[kToneMaster], 0), 0);
    EXPECT_EQ(At(t[kToneMaster], 1000), 999);
    EXPECT_EQ(At(t[kToneMaster], 32768), 32768);
    EXPECT_EQ(At(t[kToneMaster], 65535), 65280);
    EXPECT_EQ(BuildToneTables(ctx, Job(4, 48), t), ToneKind::Colour);
    for (int c : {kToneRed, kToneGreen, kToneBlue}) {
        ASSERT_EQ(t[c].GetBits(), 16);
        EXPECT_EQ(At(t[c], 1000), 998);
        EXPECT_EQ(At(t[c], 32768), 32767);
        EXPECT_EQ(At(t[c], 65535), 65025);
    }
}

TEST(ToneTables, AdjustmentsOfAGreyJob) {
    struct Case {
        const char* what;
        void (*set)(ToneValues&);
        int in[4];
        int out[4];
    } cases[] = {
        // ceil((v / 255)^(1 / 2) x 255)
        {"gamma 2.0", [](ToneValues& v) { v.gamma[0] = 2.0f; }, {0, 1, 64, 200}, {0, 16, 128, 226}},
        {"brightness 20", [](ToneValues& v) { v.brightness[0] = 20; }, {0, 100, 235, 250}, {20, 120, 255, 255}},
        // input white 200: v x 255 / 200; then output black 50: v + (255 - v) / 255 x 50
        {"input white 200, output black 50", [](ToneValues& v) { v.inputWhite[0] = 200; v.outputBlack[0] = 50; },
         {0, 100, 200, 255}, {50, 152, 255, 255}},
        // Values the table operations refuse leave the table as it was.
        {"gamma 12 and brightness 200 refused", [](ToneValues& v) { v.gamma[0] = 12.0f; v.brightness[0] = 200; },
         {0, 77, 200, 255}, {0, 77, 200, 255}},
        // Levels from a damaged file divide by zero: white 0 sends every entry above 0 to white,
        // black 255 sends every entry to black (an infinite quotient is limited, 0 / 0 is 0).
        {"input white 0", [](ToneValues& v) { v.inputWhite[0] = 0; }, {0, 1, 128, 255}, {0, 255, 255, 255}},
        {"input black 255", [](ToneValues& v) { v.inputBlack[0] = 255; }, {0, 1, 254, 255}, {0, 0, 0, 0}},
        // The red channel's values do not reach a grey job.
        {"channel 1 ignored", [](ToneValues& v) { v.brightness[1] = 50; }, {0, 77, 200, 255}, {0, 77, 200, 255}},
    };
    for (const Case& k : cases) {
        ToneJob job = Job(1, 8);
        k.set(job.values);
        CLookupTable t[4];
        ASSERT_EQ(BuildToneTables(ToneContext{}, job, t), ToneKind::Grey);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(At(t[kToneMaster], k.in[i]), k.out[i]) << k.what << " at " << k.in[i];
    }
}

TEST(ToneTables, EachColourTableTakesTheCompositeValueBeforeItsOwn) {
    // Red: +100 then -100: 200 -> 255 (limited) -> 155. In the other order it would stay 200.
    ToneJob job = Job(3, 24);
    job.values.brightness[0] = 100;
    job.values.brightness[1] = -100;
    job.values.inputWhite[3] = 128;  // blue only: v x 255 / 128 after the composite +100
    CLookupTable t[4];
    ASSERT_EQ(BuildToneTables(ToneContext{}, job, t), ToneKind::Colour);
    EXPECT_EQ(At(t[kToneRed], 200), 155);
    EXPECT_EQ(At(t[kToneRed], 10), 10);
    EXPECT_EQ(At(t[kToneGreen], 100), 200);
    EXPECT_EQ(At(t[kToneBlue], 0), 199);   // 100 x 255 / 128 = 199.2
    EXPECT_EQ(At(t[kToneBlue], 27), 253);  // 127 x 255 / 128 = 253.0
}

TEST(ToneTables, DepthFollowsTheJobAndTheFilm) {
    CLookupTable t[4];
    ToneContext negative;
    negative.film = negative.negative = true;
    for (int bits : {8, 24}) {
        EXPECT_NE(BuildToneTables(negative, Job(bits == 8 ? 1 : 3, bits), t), ToneKind::None);
        EXPECT_EQ(t[bits == 8 ? kToneMaster : kToneRed].GetBits(), 16) << "negative film, " << bits << " bits";
    }
    // A positive film's 8-bit job works in 16-bit scratch tables and is reduced: entry i takes
    // the 16-bit table's entry 256 i + 255 (shifted right by 8), so gamma 2.0 gives 15 at 0 where
    // an 8-bit table gives 0.
    ToneContext positive;
    positive.film = true;
    ToneJob job = Job(1, 8);
    job.values.gamma[0] = 2.0f;
    ASSERT_EQ(BuildToneTables(positive, job, t), ToneKind::Grey);
    ASSERT_EQ(t[kToneMaster].GetBits(), 8);
    EXPECT_EQ(At(t[kToneMaster], 0), 15);
    EXPECT_EQ(At(t[kToneMaster], 1), 22);
    EXPECT_EQ(At(t[kToneMaster], 64), 128);
    ASSERT_EQ(BuildToneTables(ToneContext{}, job, t), ToneKind::Grey);
    EXPECT_EQ(At(t[kToneMaster], 0), 0);
    EXPECT_EQ(At(t[kToneMaster], 1), 16);
}

TEST(ToneTables, ModesWithoutTables) {
    CLookupTable t[4];
    ToneContext host8;
    host8.hostMode8 = true;
    EXPECT_EQ(BuildToneTables(ToneContext{}, Job(0, 1), t), ToneKind::None);
    EXPECT_EQ(BuildToneTables(host8, Job(2, 24), t), ToneKind::Colour);
    EXPECT_EQ(BuildToneTables(host8, Job(3, 24), t), ToneKind::None) << "3 is no mode of the 8-bit host mode";
    EXPECT_EQ(BuildToneTables(ToneContext{}, Job(7, 24), t), ToneKind::None);
}

TEST(ToneTables, ContrastAndAutoRangeNeedAReferenceOfTheTablesDepth) {
    ToneJob job = Job(1, 8);
    job.values.contrast[0] = 60;
    CLookupTable without[4], with[4];
    BuildToneTables(ToneContext{}, job, without);
    ExpectIdentity(without[kToneMaster], "no preview: contrast skipped");

    const auto ref = Ramp(16, 4);
    ToneContext ctx;
    ctx.reference = ref.get();
    BuildToneTables(ctx, job, with);
    // More contrast spreads the table: dark entries fall, bright ones rise.
    EXPECT_LT(At(with[kToneMaster], 40), 40);
    EXPECT_GT(At(with[kToneMaster], 200), 200);

    // A 16-bit job on the glass works against a 48-bit copy of the 24-bit preview: the same
    // spread, on the 16-bit scale.
    CLookupTable deep[4];
    job.bits = 16;
    BuildToneTables(ctx, job, deep);
    ASSERT_EQ(deep[kToneMaster].GetBits(), 16);
    EXPECT_LT(At(deep[kToneMaster], 40 * 256), 40 * 256);
    EXPECT_GT(At(deep[kToneMaster], 200 * 256), 200 * 256);
    EXPECT_NEAR(At(deep[kToneMaster], 200 * 256) / 256.0, At(with[kToneMaster], 200), 2.0);

    // Auto range stretches the ramp's 60..160 towards 0..255.
    job = Job(3, 24);
    job.autoAdjust = true;
    BuildToneTables(ctx, job, with);
    EXPECT_LE(At(with[kToneRed], 60), 5);
    EXPECT_GE(At(with[kToneGreen], 160), 250);
}

TEST(CurveTables, EightBitCurvesAndTheirSixteenBitWidening) {
    int32_t curves[4][256];
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i) curves[c][i] = c == 1 ? 255 - i : i;
    curves[0][10] = 0x1234;  // only the low byte counts: 0x34
    CLookupTable t[4];
    EXPECT_EQ(BuildCurveTables(1, 8, false, curves, t), ToneKind::Grey);
    EXPECT_EQ(At(t[kToneMaster], 10), 0x34);
    EXPECT_EQ(At(t[kToneMaster], 11), 11);

    EXPECT_EQ(BuildCurveTables(0, 1, false, curves, t), ToneKind::None);

    curves[0][10] = 10;
    EXPECT_EQ(BuildCurveTables(4, 48, false, curves, t), ToneKind::Colour);
    for (int c = 0; c < 4; ++c) ASSERT_EQ(t[c].GetBits(), 16);
    // Segment i - 1 of the widened table runs 255 a + (b - a) j from entry a = curve[i - 1].
    EXPECT_EQ(At(t[kToneMaster], 256 + 7), 255 * 1 + 7);
    EXPECT_EQ(At(t[kToneMaster], 65279), 255 * 254 + 255);
    EXPECT_EQ(At(t[kToneRed], 0), 255 * 255);
    EXPECT_EQ(At(t[kToneRed], 65279), 0);
    // The top 256 entries continue at the last segment's end (an inverted curve stays inverted).
    EXPECT_EQ(At(t[kToneRed], 65535), 0);
    EXPECT_EQ(At(t[kToneMaster], 65535), 255 * 255);
}
