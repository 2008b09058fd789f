// Turns one channel of a 16-bit tone table into the TL842's 256-word gamma table: for each 8-bit
// output value the first input at which it begins, plus edge flags. Window-free.
#pragma once
#include <stdint.h>

namespace gamma842 {

enum Flag : uint32_t {
    kLowClip = 1,   // the lowest output is above 0
    kHighClip = 2,  // the highest output is below 255
    kFalling = 4,
};

struct Converted {
    uint16_t words[256];
    uint32_t flags;
};

// highBytes: 65536 values (the high byte of each tone-table entry). False when the values change
// more than 256 times (not a curve the chip can hold; the caller applies the table itself).
bool Convert(const uint8_t* highBytes, Converted* out);

// Register 0x08 from the three channels' flags (red, green, blue).
uint8_t RegisterFlags(uint32_t red, uint32_t green, uint32_t blue);

}  // namespace gamma842
