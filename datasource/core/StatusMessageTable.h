// The scanner-status texts: 31 entries selected by the one-byte status codes the driver adapter
// passes on. Constant data, so it exists before any other static of the module. Window-free.
#pragma once
#include <cstdint>

namespace z58 {

class StatusMessageTable {
public:
    static constexpr int kEntries = 31;

    // Entry index for a status code, or -1 when the code selects no entry.
    static int EntryFor(uint8_t code);
    // Text of an entry (0..30).
    static const char* Text(int entry);
    // Text for a code, or nullptr when the code selects nothing.
    static const char* TextFor(uint8_t code);
};

}  // namespace z58
