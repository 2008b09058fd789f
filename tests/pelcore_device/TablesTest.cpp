// Motor-table words and lengths, step multipliers, curve copies and the gamma conversion.
#include <gtest/gtest.h>

#include <vector>

#include "GammaConversion.h"
#include "MotorTable.h"

namespace {

// Checks the motor-table and gamma calculations with numbers that can be worked out by hand,
// without a device. The motor tests turn step rates into 16-bit counts of pixel clocks, all based
// on this one pixel period, and then check how tables are padded, thinned and cut. The gamma tests
// feed 65536-entry curves to the conversion and check the 256 words and flags it returns.
constexpr float kPixelPeriod = 15.0f * (1.0f / 30e6f);  // divider 15 at 30 MHz: 0.5 us

TEST(MotorTable, WordsFollowThePixelClockRule) {
    // The word is the step time in pixel clocks, divided by step type and multiplier. A rate of
    // 1000 is 1 ms or 2000 clocks, and type 4 with multiplier 2 leaves 2000 / 8 = 250. A rate of
    // 10 would need 200000 clocks and is held at 65535, as is a rate of 0.
    const struct {
        float rate;
        uint32_t stepType, multiplier;
        uint16_t word;
    } cases[] = {
        {1000.0f, 1, 1, 2000},   // 1 ms per step = 2000 pixel clocks
        {1000.0f, 2, 1, 1000},
        {1000.0f, 4, 2, 250},
        {312.5f, 2, 1, 3200},    // the reference-mark pass
        {10.0f, 1, 1, 65535},    // capped
        {0.0f, 1, 1, 65535},
    };
    for (const auto& c : cases)
        EXPECT_EQ(motortable::Word(c.rate, kPixelPeriod, c.stepType, c.multiplier), c.word) << c.rate;
}

TEST(MotorTable, TablesAreLengthenedByTheirLastWord) {
    const float rates[5] = {1000, 2000, 4000, 5000, 8000};
    const struct {
        // The count is rounded up to a multiple of the rounding value and raised to the minimum: 5
        // with rounding 4 gives 8, and 3 with minimum 8 gives 8.
        uint32_t count, rounding, minimum, length;
    } cases[] = {{5, 2, 1, 6}, {4, 2, 1, 4}, {3, 1, 8, 8}, {5, 4, 1, 8}, {1, 2, 4, 4}};
    for (const auto& c : cases) {
        motortable::Table t = motortable::Build(rates, c.count, 1, 1, c.rounding, c.minimum, kPixelPeriod);
        ASSERT_EQ(t.Count(), c.length) << c.count << "/" << c.rounding << "/" << c.minimum;
        uint32_t sum = 0;
        for (uint32_t i = 0; i < t.Count(); ++i) {
            const uint16_t want = motortable::Word(rates[i < c.count ? i : c.count - 1], kPixelPeriod, 1, 1);
            EXPECT_EQ(t.words[i], want);
            sum += want;
        }
        // The sum covers the padding words as well, not just those made from the given rates.
        EXPECT_EQ(t.sum, sum);
    }
}

TEST(MotorTable, LongCurvesAreThinnedTo252Rates) {
    std::vector<float> rates(494);
    for (size_t i = 0; i < rates.size(); ++i) rates[i] = 16.0f + float(i) * 5.0f;
    // 494 rates exceed the limit and come out as 252, while the 100 below keep their number.
    EXPECT_EQ(motortable::BuildScaled(rates.data(), 494, 4, 1, kPixelPeriod).Count(), 252u);
    EXPECT_EQ(motortable::BuildScaled(rates.data(), 100, 4, 1, kPixelPeriod).Count(), 100u);
}

TEST(MotorTable, CopyCurveStopsBelowTheRate) {
    const float values[6] = {10, 20, 30, 40, 50, 60};
    float out[8] = {};
    EXPECT_EQ(motortable::CopyCurve(out, 8, 35.0f, values, 6), 4u);  // 10 20 30, then 35
    EXPECT_FLOAT_EQ(out[3], 35.0f);
    EXPECT_FLOAT_EQ(out[2], 30.0f);
    // The rate lies above the whole curve, so all 6 values are copied and the rate itself is added
    // as the seventh.
    EXPECT_EQ(motortable::CopyCurve(out, 8, 100.0f, values, 6), 7u);
    EXPECT_FLOAT_EQ(out[6], 100.0f);
    EXPECT_EQ(motortable::CopyCurve(out, 8, 5.0f, values, 6), 2u);  // value 0 is always kept
}

TEST(MotorTable, StepMultiplierCoversLongLinesAndSlowRates) {
    // The longest step is 65535 clocks of 0.5 us, about 32.8 ms. A line time of 0.04 s is 1.22
    // times that and needs multiplier 2, 0.1 s is 3.05 times and needs 4, and 1 s is 30.5 times
    // and needs 32.
    const float longest = kPixelPeriod * 65535.0f, lowest = 1.0f / longest;
    const struct {
        float lineTime, rate;
        uint32_t multiplier;
    } cases[] = {{0.0128f, 312.5f, 1}, {0.04f, 312.5f, 2}, {0.1f, 312.5f, 4}, {1.0f, 312.5f, 32},
                 {0.001f, 10.0f, 4}, {0.001f, 1.0f, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(motortable::StepMultiplier(c.lineTime, c.rate, longest, lowest), c.multiplier) << c.lineTime;
}

// Samples a 16-bit curve at every input and keeps the high byte of each result, the form Convert
// takes. The parameter is a plain function pointer, so lambdas passed here cannot capture
// anything.
std::vector<uint8_t> HighBytes(uint16_t (*f)(uint32_t)) {
    std::vector<uint8_t> h(65536);
    for (uint32_t i = 0; i < 65536; ++i) h[i] = uint8_t(f(i) >> 8);
    return h;
}

TEST(GammaConversion, IdentityAndInvertedIdentity) {
    gamma842::Converted c;
    auto id = HighBytes([](uint32_t i) { return uint16_t(i); });
    ASSERT_TRUE(gamma842::Convert(id.data(), &c));
    EXPECT_EQ(c.flags, 0u);
    // The words are the curve turned round: indexed by output value, they hold the input where
    // that output begins. For the identity, output 3 begins at input 768.
    for (uint32_t v = 0; v < 256; ++v) ASSERT_EQ(c.words[v], 256 * v);
    auto inv = HighBytes([](uint32_t i) { return uint16_t(65535 - i); });
    ASSERT_TRUE(gamma842::Convert(inv.data(), &c));
    EXPECT_EQ(c.flags, uint32_t(gamma842::kFalling));
    for (uint32_t v = 0; v < 256; ++v) ASSERT_EQ(c.words[v], 256 * (255 - v));
}

TEST(GammaConversion, GapsAndClippedEnds) {
    gamma842::Converted c;
    // Doubled contrast: outputs 0, 2, 4 ... 254 rising, then clipped at 254.
    auto steep = HighBytes([](uint32_t i) { return uint16_t(std::min<uint32_t>(i * 2, 65024)); });
    ASSERT_TRUE(gamma842::Convert(steep.data(), &c));
    EXPECT_EQ(c.flags, uint32_t(gamma842::kHighClip));
    // With doubled slope output v begins at input 128 * v, so word 2 is 256 and word 3 is 384. The
    // cap of 65024 is 254 * 256, so output 255 is never reached and its word is 0xFFFF.
    EXPECT_EQ(c.words[2], 256u);
    EXPECT_EQ(c.words[3], c.words[2] + 128u) << "rising gap filled";
    EXPECT_EQ(c.words[255], 0xFFFFu);
    // Falling with gaps: outputs 255, 253 ... filled the same way from above.
    auto fall = HighBytes([](uint32_t i) { return uint16_t(65535 - std::min<uint32_t>(i * 2, 65535)); });
    ASSERT_TRUE(gamma842::Convert(fall.data(), &c));
    EXPECT_TRUE(c.flags & gamma842::kFalling);
    // Output 255 covers inputs 0 to 127, 254 begins at 128 and 253 at 256, so the words grow as
    // the output falls.
    EXPECT_EQ(c.words[253], 256u);
    EXPECT_EQ(c.words[254], c.words[255] + 128u) << "falling gap filled";
    // Lifted black: lowest output 16.
    auto lifted = HighBytes([](uint32_t i) { return uint16_t(4096 + i * 15 / 16); });
    ASSERT_TRUE(gamma842::Convert(lifted.data(), &c));
    EXPECT_EQ(c.flags, uint32_t(gamma842::kLowClip));
    // 4096 / 256 makes 16 the lowest output. Word 0 holds that value instead of an input position,
    // and the words of unreached outputs such as 5 are 0. The top still reaches 255, so no high
    // clip is flagged.
    EXPECT_EQ(c.words[0], 16u);
    EXPECT_EQ(c.words[5], 0u);
}

TEST(GammaConversion, CurvesTheChipCannotHoldAreRefused) {
    std::vector<uint8_t> saw(65536);
    // The curve jumps between 10 and 200 every 64 inputs. A table with one input position per
    // output value cannot describe outputs that keep coming back, so Convert has to return false.
    for (uint32_t i = 0; i < 65536; ++i) saw[i] = uint8_t((i / 64) % 2 ? 200 : 10);  // 1024 runs
    gamma842::Converted c;
    EXPECT_FALSE(gamma842::Convert(saw.data(), &c));
}

TEST(GammaConversion, RegisterFlagsOfTheThreeChannels) {
    // The cases show the bit order: flag 1 maps to 0x04, 0x02 and 0x01 for the first, second and
    // third argument, and flag 2 to 0x20, 0x10 and 0x08. Flag 4 in the second argument gives 0x40.
    EXPECT_EQ(gamma842::RegisterFlags(1, 0, 0), 0x04);
    EXPECT_EQ(gamma842::RegisterFlags(0, 1, 2), 0x02 | 0x08);
    EXPECT_EQ(gamma842::RegisterFlags(2, 2, 1), 0x20 | 0x10 | 0x01);
    EXPECT_EQ(gamma842::RegisterFlags(0, 4, 0), 0x40);
}

}  // namespace
