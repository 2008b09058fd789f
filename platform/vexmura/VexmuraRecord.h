// The start record handed to ordinal 2. Callers fill at least bytes 0..46.
#pragma once
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
struct VxRecord {
    uint32_t callback1;     // 0: returns the line the next call works on
    uint32_t callback2;     // 4
    uint32_t callback3;     // 8
    int32_t flags;          // 12: 18 (0x12), 530 (0x212) with descreening, 0 for none
    int32_t pixels;         // 16: pixels per line
    int32_t one20;          // 20
    int32_t one24;          // 24
    uint8_t inFormat;       // 28: 1 grey8, 11 grey16, 2 rgb24, 12 rgb48
    uint8_t outFormat;      // 29
    uint8_t pad30[2];       // 30
    uint32_t folder;        // 32: profile folder text
    int32_t kind;           // 36: 3 flatbed, 6 positive film
    uint8_t pad40[5];       // 40
    uint8_t descreenRes;    // 45
    uint8_t descreenKind;   // 46
    uint8_t pad47;          // 47
};
#pragma pack(pop)
static_assert(sizeof(VxRecord) == 48, "VxRecord layout");
static_assert(offsetof(VxRecord, flags) == 12 && offsetof(VxRecord, pixels) == 16, "VxRecord layout");
static_assert(offsetof(VxRecord, inFormat) == 28 && offsetof(VxRecord, folder) == 32, "VxRecord layout");
static_assert(offsetof(VxRecord, kind) == 36 && offsetof(VxRecord, descreenKind) == 46, "VxRecord layout");

// Bytes of the record a caller is known to fill (the window's record may end at 46).
constexpr size_t kVxRecordUsedBytes = 47;
