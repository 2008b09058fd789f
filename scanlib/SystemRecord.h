// The 512-byte record that the scanner keeps for the library. Offsets from the start of the
// record; the checksummed body is bytes 4 to 467.
#pragma once
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
// Each multi-byte field sits at a multiple of its own size and the gaps are spelt out as pad or
// unused bytes, so the struct can be copied to and from a raw 512-byte buffer as it stands.
struct SystemRecord {
    uint32_t checksum;              // 0: sum of body bytes 4..467
    uint8_t unused4;                // 4
    char creationText[20];          // 5: "[MM/DD/YY-HH:MM:SS]"
    char versionTag[12];            // 25: "PL-3.12.20X"
    uint8_t pad37[3];               // 37
    uint32_t calibrationResIndex;   // 40
    uint8_t calibrationMode;        // 44
    uint8_t pad45[3];               // 45
    uint32_t scanCounter;           // 48
    uint8_t instantWarmup;          // 52
    uint8_t markFound;              // 53
    uint8_t boxFound;               // 54
    uint8_t pad55;                  // 55
    uint16_t glassEdgePixel;        // 56
    uint16_t glassEdgeLine;         // 58
    uint16_t filmEdgePixel;         // 60
    uint16_t filmEdgeLine;          // 62
    int16_t stripOffset;            // 64
    uint16_t filmStripOffset;       // 66
    float stripLength;              // 68, inches
    uint16_t lightBoxPosition;      // 72
    uint16_t stableLuminance[2];    // 74
    uint16_t calibrationLuminance[42];  // 78
    uint16_t storedMask[3];         // 162
    uint8_t lumenCode[42];          // 168
    uint8_t darkOffsetDecided[3];   // 210
    uint8_t clampCode[3];           // 213
    // Ends at 216 + 126 - 1 = 341, right before gainCode, which ends at 467, the last checksummed
    // byte.
    uint8_t offsetCode[126];        // 216
    uint8_t gainCode[126];          // 342
    // Lies past the body (4 + 464 = 468), so a change here leaves the stored checksum valid.
    uint8_t unused468[44];          // 468
};
#pragma pack(pop)
// A field that is added or resized must take its bytes from a pad or unused array, or this check
// or the offset checks below stop the build.
static_assert(sizeof(SystemRecord) == 512, "SystemRecord is 512 bytes");
static_assert(offsetof(SystemRecord, versionTag) == 25 && offsetof(SystemRecord, calibrationResIndex) == 40 &&
              offsetof(SystemRecord, scanCounter) == 48 && offsetof(SystemRecord, glassEdgePixel) == 56 &&
              offsetof(SystemRecord, stripLength) == 68 && offsetof(SystemRecord, calibrationLuminance) == 78 &&
              offsetof(SystemRecord, storedMask) == 162 && offsetof(SystemRecord, lumenCode) == 168 &&
              offsetof(SystemRecord, darkOffsetDecided) == 210 && offsetof(SystemRecord, offsetCode) == 216 &&
              offsetof(SystemRecord, gainCode) == 342 && offsetof(SystemRecord, unused468) == 468);
// The body starts after the checksum, so storing the sum does not change what it covers.
constexpr size_t kSystemRecordBodyOffset = 4;
constexpr size_t kSystemRecordBodyBytes = 464;
