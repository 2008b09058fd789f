// The numeric edit's reading of its text: which texts are numbers within a range, and how many
// decimals a value is written with. Any length of text; no window calls.
#pragma once

namespace NumEditText {

// Check codes.
enum Check { kValid = 0, kOutOfRange = 1, kNotANumber = 2, kLoneSign = 3 };

// A lone '+' or '-' is kLoneSign. Otherwise the text must be one number (leading blanks allowed)
// followed by nothing but blanks, else kNotANumber; a number above maximum or not at least
// minimum (NaN included) is kOutOfRange.
Check CheckText(const char* text, float minimum, float maximum);

// The number at the start of the text (after blanks), as a float; false when there is none.
bool ReadNumber(const char* text, float* value);

// Characters after the '.' of the value written with "%G" (an exponent included); 0 without '.'.
int DecimalsOf(float value);

}  // namespace NumEditText
