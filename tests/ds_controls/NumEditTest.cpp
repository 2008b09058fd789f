// The numeric edit under typed keys: refused keys give back the text from before, selected; the
// rest of a burst goes with them; decimals typed are remembered; a long text is no danger.
#include <cstring>
#include <limits>
#include <string>

#include "ControlsFixture.h"

using namespace ctest;

namespace {
std::string Text(HWND edit) {
    std::string s(size_t(GetWindowTextLengthA(edit)) + 1, '\0');
    s.resize(size_t(GetWindowTextA(edit, &s[0], int(s.size()))));
    return s;
}

void Type(HWND edit, const std::string& keys) {
    for (char c : keys) PostMessageA(edit, WM_CHAR, (BYTE)c, 1);
    Pump(30);
}

std::pair<int, int> Selection(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    return {int(start), int(end)};
}

class NumEditTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        edit = Item(IDC_T_NUMBER);
        ::SetFocus(edit);
    }
    // The text, with the caret at its end.
    void Holding(const char* text) {
        SetWindowTextA(edit, text);
        SendMessageA(edit, EM_SETSEL, strlen(text), strlen(text));
    }
    HWND edit = nullptr;
};
}  // namespace

TEST_F(NumEditTest, TypedKeysThatSpoilTheNumberAreUndone) {
    struct Case {
        float minimum, maximum;
        const char* holding;  // caret at the end
        const char* keys;
        const char* shown;
    };
    const float lo = -3.4028235e38f, hi = 3.4028235e38f;
    const Case cases[] = {
        {lo, hi, "5", "\b", "5"},        // empty is not a number
        {lo, hi, "", "x", ""},            // the text before the key, not the minimum
        {lo, hi, "12", " 5", "125"},      // a blank is dropped
        {lo, hi, "5", "x78", "5"},        // the keys queued behind a refused one go with it
        {lo, hi, "5", "78", "578"},
        {0.0f, 10.0f, "1", "1", "1"},     // 11 is out of range
        {0.0f, 10.0f, "1", "0", "10"},    // the maximum is inclusive
    };
    for (const Case& c : cases) {
        dlg.number.SetRange(c.minimum, c.maximum);
        Holding(c.holding);
        Type(edit, c.keys);
        EXPECT_EQ(Text(edit), c.shown) << '"' << c.holding << "\" + \"" << c.keys << '"';
    }

    // A refused key selects the whole text; typing over it a lone sign is accepted while typing,
    // and a letter after it gives the sign back.
    dlg.number.SetRange(lo, hi);
    Holding("5");
    Type(edit, "\b");
    EXPECT_EQ(Selection(edit), std::make_pair(0, 1));
    Type(edit, "-");
    EXPECT_EQ(Text(edit), "-");
    Type(edit, "a");
    EXPECT_EQ(Text(edit), "-");
}

TEST_F(NumEditTest, SetValueAndStepKeepToTheRange) {
    dlg.number.SetRange(0.0f, 10.0f);
    Holding("10");
    EXPECT_FALSE(dlg.number.SetValue(10.5f));
    EXPECT_FALSE(dlg.number.SetValue(-0.5f));
    EXPECT_FALSE(dlg.number.SetValue(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(Text(edit), "10");
    dlg.number.SetValue(9.5f);
    dlg.number.Step(1);
    EXPECT_FLOAT_EQ(dlg.number.GetValue(), 10.0f);
    dlg.number.Step(-20);
    EXPECT_FLOAT_EQ(dlg.number.GetValue(), 0.0f);
}

TEST_F(NumEditTest, TypedDecimalsAreRememberedForSetValue) {
    Holding("");
    Type(edit, "1.25");
    EXPECT_EQ(Text(edit), "1.25");
    EXPECT_TRUE(dlg.number.SetValue(3.0f));
    EXPECT_EQ(Text(edit), "3.00");
    EXPECT_FLOAT_EQ(dlg.number.GetValue(), 3.0f);
    Holding("abc");
    EXPECT_EQ(dlg.number.GetValue(), -3.4028235e38f) << "an invalid text reads as the minimum";
}

TEST_F(NumEditTest, AFiveThousandCharacterTextIsCheckedWhole) {
    const std::string digits(5000, '7');
    Holding(digits.c_str());
    ASSERT_EQ(Text(edit).size(), 5000u);
    Type(edit, "1");  // a number beyond any float: out of range
    EXPECT_EQ(Text(edit), digits);
    const std::string padded = "1.5" + std::string(4997, ' ');
    EXPECT_EQ(dlg.number.IsValidText(padded.c_str()), CNumEdit::kValid);
    EXPECT_EQ(dlg.number.IsValidText((padded + "x").c_str()), CNumEdit::kNotANumber);
}
