// The library's per-model tables: names, USB identity, part rows, geometry and buttons. Only the
// served model (index 8, "Yarrick") can be found by discovery; the other rows carry its names only.
#pragma once
#include <stdint.h>

constexpr int kModelTableEntries = 13;  // 12 models and the empty entry 12 ("none")

struct ModelDefaults {
    uint16_t vendorId, productId;   // 0 for none
    uint16_t opticalResolution;     // dpi
    uint16_t motorResolution;       // full steps per inch
    uint8_t asicIndex, afeIndex, sensorIndex, fourthValue;
    float fullWidthMm, fullLengthMm, edgeXMm, edgeYMm;  // glass geometry
    // Reference-mark row (mm): strip-offset default, strip offset, mark scan length, strip
    // length, edge-X offset, edge-Y offset.
    float refMark[6];
    uint32_t xMask, yMask;
    uint8_t accessoryIndexByType[3];  // accessory types 1 to 3
    uint16_t buttons[9];              // eight button codes and the idle pattern
    uint8_t lumenCode;                // first byte of the lamp row; 255 = no lumen search
};

// 16-byte code-name entries; entry 12 is empty.
extern const char kModelNames[kModelTableEntries][16];
// 24-byte model rows, each beginning with the four-character model number.
extern const char kModelRows[kModelTableEntries][24];
extern const ModelDefaults kModelDefaults[kModelTableEntries];

// Accessories (index from the model's accessory-index entries).
constexpr int kAccessoryCount = 1;
struct AccessoryDefaults {
    float lightBoxXMm, lightBoxYMm, filmStripOffsetMm, lightBoxPosition;
    uint16_t slideResolution;
    float filmWidthMm, filmLengthMm;  // film window
    uint8_t lumenCode;
};
extern const char kAccessoryNames[kAccessoryCount][16];
extern const char kAccessoryRows[kAccessoryCount][12];  // begins with the four-character number
extern const AccessoryDefaults kAccessoryDefaults[kAccessoryCount];
// The film-window flag of an accessory: its 12-byte row has a nonzero last u16.
bool AccessoryHasFilmWindow(uint8_t accessoryIndex);

// Part names (10-byte entries).
constexpr int kAsicCount = 1, kAfeCount = 7, kSensorCount = 3;
extern const char kAsicNames[kAsicCount][10];
extern const char kAfeNames[kAfeCount][10];     // index = AFE type (RV8199 = 6)
extern const char kSensorNames[kSensorCount][10];
// 1 for a sensor whose colour lines come as three planes with segment gaps.
uint8_t SensorClassOf(uint8_t sensorIndex);

// The model's row, or the empty row for an index past the table.
const ModelDefaults& ModelRowOf(uint8_t modelIndex);

// Front-end gain scale (by the AFE type of the model).
float AfeGainValue(uint8_t afeIndex, uint16_t code);
uint32_t AfeGainCode(uint8_t afeIndex, float gain);

// Button decoding: a module button code to one bit, and the lines differing from the idle pattern.
uint16_t ButtonStateFromCode(uint8_t modelIndex, uint16_t code);
uint16_t ButtonPhaseFromBits(uint8_t modelIndex, uint16_t bits);
