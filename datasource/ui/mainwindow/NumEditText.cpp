/*
 * CheckText accepts a number only when it fills the whole text, while ReadNumber takes a leading
 * number and ignores what follows it.
 */
#include "NumEditText.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace NumEditText {

namespace {
const char* SkipBlanks(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// The number at p and the first character after it, or null when p holds none.
const char* ParseNumber(const char* p, float* value) {
    p = SkipBlanks(p);
    if (!*p) return nullptr;
    char* end = nullptr;
    float v = std::strtof(p, &end);
    // strtof leaves end at p when it converts nothing, as for "abc".
    if (end == p) return nullptr;
    *value = v;
    return end;
}
}  // namespace

Check CheckText(const char* text, float minimum, float maximum) {
    if (!text) return kNotANumber;
    if ((text[0] == '+' || text[0] == '-') && text[1] == '\0') return kLoneSign;
    float value = 0;
    const char* rest = ParseNumber(text, &value);
    if (!rest || *SkipBlanks(rest)) return kNotANumber;
    if (value > maximum || !(value >= minimum)) return kOutOfRange;
    return kValid;
}

bool ReadNumber(const char* text, float* value) { return text && ParseNumber(text, value) != nullptr; }

int DecimalsOf(float value) {
    char text[64];
    // %G writes at most six significant digits and drops trailing zeros: 0.25 gives 2, while
    // 1.5e10 is written 1.5E+10 and gives 5.
    std::snprintf(text, sizeof text, "%G", static_cast<double>(value));
    const char* point = std::strchr(text, '.');
    return point ? static_cast<int>(std::strlen(point + 1)) : 0;
}

}  // namespace NumEditText
