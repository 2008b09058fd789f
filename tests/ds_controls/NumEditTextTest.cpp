// The numeric edit's reading of texts (window-free, natively under the sanitizers too).
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "NumEditText.h"

using namespace NumEditText;

namespace {
// numeric_limits<float>::min() is the smallest positive normal float, so the lowest bound has to
// be the negated max().
const float kLowest = -std::numeric_limits<float>::max();
const float kHighest = std::numeric_limits<float>::max();
}  // namespace

TEST(NumEditText, ValidityOfTexts) {
    struct Case {
        const char* text;
        float minimum, maximum;
        Check expected;
    };
    // Blanks around a number are allowed, blanks inside it are not, and a lone sign counts only
    // without a blank before it. "0.1" against a minimum of 0.1f pins the comparison: 0.1f widened
    // to double is about 0.1000000015, so a text read as double 0.1 would fall below its own
    // minimum.
    const Case cases[] = {
        {"1e3", kLowest, kHighest, kValid},        {"12 ", kLowest, kHighest, kValid},
        {" 12", kLowest, kHighest, kValid},        {"-2.5", kLowest, kHighest, kValid},
        {"1.5x", kLowest, kHighest, kNotANumber},  {" ", kLowest, kHighest, kNotANumber},
        {"", kLowest, kHighest, kNotANumber},      {"abc", kLowest, kHighest, kNotANumber},
        {"1 2", kLowest, kHighest, kNotANumber},   {" -", kLowest, kHighest, kNotANumber},
        {"-", kLowest, kHighest, kLoneSign},       {"+", kLowest, kHighest, kLoneSign},
        {"0.1", 0.1f, 10.0f, kValid},              {"10", 0.1f, 10.0f, kValid},
        {"10.01", 0.1f, 10.0f, kOutOfRange},       {"0.05", 0.1f, 10.0f, kOutOfRange},
        {"nan", kLowest, kHighest, kOutOfRange},   {"1e99", kLowest, kHighest, kOutOfRange},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckText(c.text, c.minimum, c.maximum), c.expected) << '"' << c.text << '"';
}

TEST(NumEditText, LongTextsAreReadWhole) {
    const std::string padded = "12" + std::string(5000, ' ');
    EXPECT_EQ(CheckText(padded.c_str(), kLowest, kHighest), kValid);
    // The spoiling x stands behind 5000 blanks, so a check that read only the start of the text
    // would still answer kValid.
    EXPECT_EQ(CheckText((padded + "x" + std::string(5000, 'y')).c_str(), kLowest, kHighest), kNotANumber);
    const std::string digits(5000, '9');
    EXPECT_EQ(CheckText(digits.c_str(), kLowest, kHighest), kOutOfRange);
}

TEST(NumEditText, ReadsTheLeadingNumberAndCountsDecimals) {
    float v = 0;
    EXPECT_TRUE(ReadNumber(" 1e3", &v));
    EXPECT_FLOAT_EQ(v, 1000.0f);
    EXPECT_FALSE(ReadNumber("-", &v));
    struct Case {
        float value;
        int decimals;
    };
    // The expected counts equal the characters after the point in the %g form: 1.5e-05 gives 5,
    // 1.23457e+06 gives 9, and 1e-05 has no point and gives 0.
    const Case cases[] = {{3.0f, 0}, {1.2f, 1}, {1.25f, 2}, {0.125f, 3}, {1e-5f, 0}, {1.5e-5f, 5}, {1234567.0f, 9}};
    for (const Case& c : cases) EXPECT_EQ(DecimalsOf(c.value), c.decimals) << c.value;
}
