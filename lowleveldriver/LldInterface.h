// The low-level driver interface: the records that cross between the data source and TOLMDRV.dll.
// All little-endian and packed; every export uses the standard calling convention.
#pragma once
#include <stdint.h>

#pragma pack(push, 1)

// The scan parameters of one frame, passed by pointer to SetScanParameter.
struct LldScanParameter {
    uint8_t flag;             // 0: the data source always passes 0
    uint8_t reserved1;
    uint16_t xResolution;     // dots per inch
    uint16_t yResolution;
    uint16_t left;            // 1/1200 inch
    uint16_t top;
    uint16_t width;
    uint16_t height;
    uint16_t pixelsPerLine;   // written back by the adapter
    uint16_t lines;           // written back by the adapter
    uint8_t pixelType;        // 0 line art, 2 grey, 4 colour
    uint8_t source;           // 0 flatbed, 2 film
    uint8_t bitsPerPixel;     // 1, 8, 16, 24 or 48
    uint8_t reserved2;
};
static_assert(sizeof(LldScanParameter) == 22, "LldScanParameter layout");

struct LldTpuMode {
    uint8_t mode;             // 0
    uint8_t bytes1to5[5];     // 1..5
    uint16_t word6;           // 6
    uint8_t filmType;         // 8: 1 negative, 0 positive
    uint8_t bytes9to12[4];    // 9..12
};
static_assert(sizeof(LldTpuMode) == 13, "LldTpuMode layout");

struct LldAgData {
    float gain[3];
};
static_assert(sizeof(LldAgData) == 12, "LldAgData layout");

struct LldDataStatus {
    uint32_t bytesPerLine;
    uint32_t lines;
    uint32_t totalBytes;
};
static_assert(sizeof(LldDataStatus) == 12, "LldDataStatus layout");

struct LldButtonInfo {
    uint32_t flags;           // bit 1 always; bit 0 once InitializeScanner succeeded
    uint16_t buttonCount;     // 4
};
static_assert(sizeof(LldButtonInfo) == 6, "LldButtonInfo layout");

struct LldPushButtonState {
    uint8_t anyPressed;       // 0x80 when one of buttons 0..4 is down
    uint8_t bits;             // button bits 0..4
    uint8_t reserved[4];
};
static_assert(sizeof(LldPushButtonState) == 6, "LldPushButtonState layout");

struct LldScannerAbility {
    char identity1[12];       // 0
    char identity2[20];       // 12
    char identity3[8];        // 32
    char bus[12];             // 40 "USB"
    char unknown[8];          // 52 "UNKNOWN"
    char chip[12];            // 60 "TL646USB"
    uint32_t propertyByte;    // 72
    uint32_t zero76;
    uint32_t zero80;
    uint16_t maxPixels;       // 84
    uint16_t maxLines;        // 86
    uint16_t maxPixels2;      // 88
    uint16_t widthLines;      // 90
    uint16_t xResolution1;    // 92
    uint16_t xResolution2;    // 94
    uint16_t yResolution1;    // 96
    uint16_t xResolution3;    // 98
    uint16_t yResolution2;    // 100
    uint16_t const160;        // 102
    uint16_t const128;        // 104
    uint16_t zero106;         // 106
    uint8_t constBytes[11];   // 108..118
    uint8_t gap119;           // 119
    uint32_t zero120;
    uint32_t zero124;
    uint16_t areaWidth;       // 128: 1/1200 inch
    uint16_t areaLength;      // 130
    uint16_t const1200a;      // 132
    uint16_t const1200b;      // 134
    uint8_t last;             // 136
};
static_assert(sizeof(LldScannerAbility) == 137, "LldScannerAbility layout");

#pragma pack(pop)

// Size of one 16-bit tone table (65536 entries).
constexpr uint32_t kToneTable16Bytes = 131072;

#include <stddef.h>
static_assert(offsetof(LldScannerAbility, propertyByte) == 72, "LldScannerAbility layout");
static_assert(offsetof(LldScannerAbility, maxPixels) == 84, "LldScannerAbility layout");
static_assert(offsetof(LldScannerAbility, constBytes) == 108, "LldScannerAbility layout");
static_assert(offsetof(LldScannerAbility, zero120) == 120, "LldScannerAbility layout");
static_assert(offsetof(LldScannerAbility, areaWidth) == 128, "LldScannerAbility layout");
