/*
 * Holds the constant model, accessory and part-name tables and the small lookups over them. A
 * model index picks the same position in kModelNames, kModelRows and kModelDefaults, so the three
 * must keep one order. The button decoders fetch their row through ModelRowOf, which turns an
 * index past the table into the empty last row, so they need no range check of their own. Gain
 * conversions are passed on to the afe functions.
 */
#include "ModelTables.h"

#include <string.h>

#include "AfeCalibration.h"
#include "ModelIdentity.h"

const char kModelNames[kModelTableEntries][16] = {
    "Auto", "Vorlan", "Quessa", "Quessa Lite", "Thimbra", "Oskel", "Pradel",
    "Wenfor", "Yarrick", "Yarrick2", "Zolbe", "Zolbe2", "",
};

const char kModelRows[kModelTableEntries][24] = {
    "0000", "V100", "Q200", "Q210", "T300", "O400", "P500", "W600", "Z058", "Z059", "Z700", "Z710", "",
};

namespace {
constexpr ModelDefaults kNone = {};
// Sets just the button codes and the idle pattern in slot 8; the other fields stay zero, which
// leaves the row without a USB identity.
constexpr ModelDefaults Named(uint16_t b0 = 0, uint16_t b1 = 0, uint16_t b2 = 0, uint16_t b3 = 0, uint16_t b4 = 0,
                              uint16_t b5 = 0, uint16_t b6 = 0, uint16_t b7 = 0, uint16_t idle = 0) {
    ModelDefaults m = {};
    m.buttons[0] = b0, m.buttons[1] = b1, m.buttons[2] = b2, m.buttons[3] = b3;
    m.buttons[4] = b4, m.buttons[5] = b5, m.buttons[6] = b6, m.buttons[7] = b7;
    m.buttons[8] = idle;
    return m;
}
constexpr ModelDefaults Served() {
    ModelDefaults m = Named(0x04, 0x10, 0x08, 0x02, 0, 0, 0, 0, 0x7E);
    m.vendorId = kZ58UsbVendorId;
    m.productId = kZ58UsbProductId;
    m.opticalResolution = kZ58OpticalResolution;
    m.motorResolution = kZ58MotorResolution;
    m.asicIndex = 0;
    m.afeIndex = 6;  // RV8199
    m.sensorIndex = 0;
    m.fourthValue = 0;
    m.fullWidthMm = 218.0f;
    m.fullLengthMm = 298.0f;
    m.edgeXMm = 7.5f;
    m.edgeYMm = 12.5f;
    m.refMark[0] = 2.0f;
    m.refMark[1] = -5.0f;
    m.refMark[2] = 9.0f;
    m.refMark[3] = 6.1f;
    m.refMark[4] = 1.6f;
    m.refMark[5] = 6.9f;
    m.xMask = kZ58XResolutionMask;
    m.yMask = kZ58YResolutionMask;
    m.lumenCode = 255;
    return m;
}
}  // namespace

// Position is the model index: the first Named row is model 2, Served() is model 8, and the last
// kNone is entry 12.
const ModelDefaults kModelDefaults[kModelTableEntries] = {
    kNone,
    kNone,
    Named(0x01, 0x02, 0x04, 0x08, 0, 0, 0, 0, 0x0017),
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    Served(),
    Named(0x04, 0x10, 0x08, 0x02, 0, 0, 0, 0, 0x007E),
    Named(0x04, 0x02, 0, 0x01, 0x08, 0x40, 0, 0, 0x005F),
    Named(0x04, 0x02, 0, 0x06, 0, 0x40, 0x08, 0, 0x005E),
    kNone,
};

const char kAccessoryNames[kAccessoryCount][16] = {"None"};
const char kAccessoryRows[kAccessoryCount][12] = {"0000"};
const AccessoryDefaults kAccessoryDefaults[kAccessoryCount] = {{0, 0, 0, 0, 0, 0, 0, 255}};

bool AccessoryHasFilmWindow(uint8_t index) {
    if (index >= kAccessoryCount) return false;
    uint16_t last;
    // The flag is bytes 10 and 11 of the row, copied out so that alignment does not matter. The
    // text "0000" is zero-padded there, so accessory 0 gives false.
    memcpy(&last, kAccessoryRows[index] + 10, 2);
    return last != 0;
}

const char kAsicNames[kAsicCount][10] = {"TL842U2"};
const char kAfeNames[kAfeCount][10] = {"AD9826", "BL8531H", "ES8140Q", "ES8160P", "LM983X", "RTS8822", "RV8199"};
const char kSensorNames[kSensorCount][10] = {"MC8872", "C261062R5", "CPA12216N"};

// Counted from the end of the sensor list: indexes 1 and 2 give 1, while 0 and anything past the
// table give 0. Adding or reordering sensors shifts this.
uint8_t SensorClassOf(uint8_t sensorIndex) { return sensorIndex >= kSensorCount - 2 && sensorIndex < kSensorCount; }

const ModelDefaults& ModelRowOf(uint8_t modelIndex) {
    return modelIndex < kModelTableEntries ? kModelDefaults[modelIndex] : kModelDefaults[kModelTableEntries - 1];
}

float AfeGainValue(uint8_t afeIndex, uint16_t code) { return afe::GainValueFromCode(afeIndex, code); }

uint32_t AfeGainCode(uint8_t afeIndex, float gain) { return afe::GainCodeFromValue(afeIndex, gain); }

uint16_t ButtonStateFromCode(uint8_t modelIndex, uint16_t code) {
    // Unused slots hold 0, so without this test code 0 would match the first of them, slot 4 in
    // row 8.
    if (code == 0) return 0;
    const ModelDefaults& m = ModelRowOf(modelIndex);
    // The whole code must match one slot: in row 8, 0x10 is slot 1 and returns 0x0002.
    for (int i = 0; i < 8; ++i)
        if (m.buttons[i] == code) return uint16_t(1u << i);
    return 0;
}

uint16_t ButtonPhaseFromBits(uint8_t modelIndex, uint16_t bits) {
    const ModelDefaults& m = ModelRowOf(modelIndex);
    // XOR leaves the lines that changed from idle, whichever way they moved. In row 8 (idle 0x7E),
    // bits 0x7A leave 0x04, which is slot 0, so the result is 0x0001.
    uint16_t differ = uint16_t(bits ^ m.buttons[8]);
    uint16_t out = 0;
    if (differ == 0) return 0;
    for (int i = 0; i < 8; ++i)
        if (m.buttons[i] & differ) out = uint16_t(out | (1u << i));
    return out;
}
