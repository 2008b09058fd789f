/*
 * Turns a one-byte scanner status into a fixed text in two steps: the code selects an entry index,
 * and the index selects the text.
 */
#include "StatusMessageTable.h"

namespace z58 {

namespace {
#define Z58_REPLUG "Please plug the USB cable and power cable again!"
// Entries 1..28 follow the code list 1..25, 0xE0, 0xF0, 0xF1; code 23 uses entry 30.
constexpr const char* kTexts[StatusMessageTable::kEntries] = {
    "",        Z58_REPLUG, Z58_REPLUG, Z58_REPLUG, Z58_REPLUG, Z58_REPLUG, Z58_REPLUG, Z58_REPLUG,
    Z58_REPLUG, Z58_REPLUG, Z58_REPLUG, "Please unlock the protection lock!", Z58_REPLUG, Z58_REPLUG,
    Z58_REPLUG, Z58_REPLUG, Z58_REPLUG, Z58_REPLUG, Z58_REPLUG, Z58_REPLUG, Z58_REPLUG, Z58_REPLUG,
    Z58_REPLUG, Z58_REPLUG, Z58_REPLUG, Z58_REPLUG, Z58_REPLUG, Z58_REPLUG, Z58_REPLUG,
    ".................", Z58_REPLUG,
};
#undef Z58_REPLUG
}  // namespace

int StatusMessageTable::EntryFor(uint8_t code) {
    // Must come before the range test, which would otherwise answer 23 itself.
    if (code == 23) return 30;
    if (code <= 25) return code;
    switch (code) {
    case 0xE0: return 26;
    case 0xF0: return 27;
    case 0xF1: return 28;
    default: return -1;
    }
}

// Any index outside the table gives nullptr, so TextFor can pass on the -1 of an unknown code
// unchecked.
const char* StatusMessageTable::Text(int entry) {
    return entry >= 0 && entry < kEntries ? kTexts[entry] : nullptr;
}

const char* StatusMessageTable::TextFor(uint8_t code) { return Text(EntryFor(code)); }

}  // namespace z58
