// Records with which the controller configures and identifies its ASIC module, and the request
// that the built-in module hands to its scanner object.
#pragma once
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
struct AsicConfigure {
    uint32_t deviceHandle;         // 0: handle of the opened scanner
    const char* modelName;         // 4: the model's 16-byte code-name text
    const char* testFolder;        // 8
    uint16_t opticalResolution;    // 12
    uint16_t motorResolution;      // 14
    uint8_t afeIndex;              // 16
    uint8_t sensorIndex;           // 17
    uint8_t useBuiltinDefaults;    // 18: 1 unless UseProjectConfiguration is on
    uint8_t builtinModule;         // 19
};

struct AsicIdentity {
    char asicName[10];             // 0: NUL-terminated
    uint8_t interfaceKind;         // 10: 1 USB 1.x, 2 USB 2.0
    uint8_t reserved11;            // 11
    uint32_t value;                // 12: kept, not used
};
#pragma pack(pop)

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(AsicConfigure) == 20, "AsicConfigure is 20 bytes");
#endif
static_assert(sizeof(AsicIdentity) == 16, "AsicIdentity is 16 bytes");
static_assert(offsetof(AsicIdentity, interfaceKind) == 10 && offsetof(AsicIdentity, value) == 12);

// Built by Tl842Module::SetScanParameters from a ScanBlock.
struct ScanRequest {
    uint32_t startPixel;
    uint32_t pixelsPerLine;
    uint32_t startLine;
    uint32_t lineCount;
    uint32_t bitsPerSample;
    uint32_t channels;
    uint32_t monoChannel;
    float lineTime;            // milliseconds
    float channelTimes[3];     // red, green, blue exposure, milliseconds
    uint32_t dummyLines;
    uint32_t motionFlags;      // bit 0 motor off, 1 home after scan, 2 fast motion, 4 no curve, 5 not reversed
    uint32_t processingFlags;  // bit 0 flag 13, 1 flag 12, 2 hardware gamma, 3 flag 7, 4-6 speed code
    uint32_t runFlags;         // bit 0 repeat, bit 1 reader thread
    uint32_t xDpi;
    uint32_t yDpi;
    uint32_t watchdogCount;
};
