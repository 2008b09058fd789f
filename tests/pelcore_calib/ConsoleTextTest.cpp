// The calibration's console report: every text arrives, in order and unchanged, in few writes.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "ConsoleText.h"

namespace {

std::string Contents(FILE* f) {
    fflush(f);
    const long end = ftell(f);
    std::string s(size_t(end > 0 ? end : 0), '\0');
    rewind(f);
    if (!s.empty()) s.resize(fread(&s[0], 1, s.size(), f));
    fseek(f, 0, SEEK_END);
    return s;
}

TEST(ConsoleText, TextsArriveInOrderWhenTheStepEnds) {
    FILE* sink = tmpfile();
    ASSERT_NE(sink, nullptr);
    console::SetSinkForTest(sink);
    // The first text after a quiet time goes at once (live progress), the ones soon after it wait.
    console::Print("\n Deciding Dark Offset...");
    EXPECT_EQ(Contents(sink), "\n Deciding Dark Offset...");
    console::Print("==>> Offset Code:(R:%3i; G:%3i; B:%3i)", 94, 94, 95);
    console::Print("\r Warming Up Lamp...(%6.2f/%5.1f%%)", 163.76, 7.8);
    console::Flush();
    EXPECT_EQ(Contents(sink),
              "\n Deciding Dark Offset...==>> Offset Code:(R: 94; G: 94; B: 95)\r Warming Up Lamp...(163.76/  7.8%)");
    console::SetSinkForTest(nullptr);
    fclose(sink);
}

TEST(ConsoleText, MoreThanTheBufferAndLongTextsLoseNothing) {
    FILE* sink = tmpfile();
    ASSERT_NE(sink, nullptr);
    console::SetSinkForTest(sink);
    std::string want;
    const std::string longText(3000, 'L');  // longer than a formatting line
    for (int i = 0; i < 40; ++i) {
        console::Print("[%02i]", i);
        want += "[" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "]";
        if (i % 10 == 3) {
            console::Print("%s", longText.c_str());
            want += longText;
        }
    }
    const std::string huge(console::kBufferBytes + 100, 'H');  // longer than the whole buffer
    console::Print("%s", huge.c_str());
    want += huge;
    console::Print("end");
    want += "end";
    console::Flush();
    EXPECT_EQ(Contents(sink), want);
    console::SetSinkForTest(nullptr);
    fclose(sink);
}

}  // namespace
