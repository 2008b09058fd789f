// Records and codes that cross the library's export boundary, and its status codes.
#pragma once
#include <stddef.h>
#include <stdint.h>

// 8-bit status of the exports; also the controller's last error.
enum PelErrorCode : uint8_t {
    PEL_OK = 0,
    PEL_ERR_OPEN_DEVICE = 1,
    PEL_ERR_CLOSE_DEVICE = 2,
    PEL_ERR_MODEL_UNSUPPORTED = 3,
    PEL_ERR_ASIC_VERSION = 4,
    PEL_ERR_STATE = 5,
    PEL_ERR_ARGUMENT = 6,
    PEL_ERR_STRUCT_SIZE = 7,
    PEL_ERR_PARAMETER = 8,
    PEL_ERR_ACCESSORY_MISSING = 9,
    PEL_ERR_ACCESSORY_UNKNOWN = 10,
    PEL_WARN_ASIC_CORRUPTED = 11,
    PEL_ERR_DATA_CACHE = 12,
    PEL_ERR_LIGHT_WEAK = 13,
    PEL_ERR_LIGHT_LOW = 14,
    PEL_ERR_MOTOR_HOME = 15,
    PEL_ERR_CARRIAGE_LOCK = 16,
    PEL_ERR_PAPER_FEED = 17,
    PEL_ERR_SCAN_TERMINATED = 18,
    PEL_ERR_COVER = 19,
    PEL_ERR_HOME_SENSOR = 20,
    PEL_ERR_NOT_AT_HOME = 21,
    PEL_ERR_HOME_TOO_CLOSE = 22,
    PEL_WARN_REFERENCE_MARK = 23,
    PEL_ERR_TRANSPARENCY_KIT = 24,
    PEL_WARN_AFE_OFFSET = 25,
    PEL_WARN_AFE_GAIN = 26,
    PEL_WARN_MOTOR_TABLE = 27,
    PEL_END_OF_PAGE = 28,
    PEL_ERR_PROJECT_REGISTRY = 29,
    PEL_WARN_REGISTRY_VERSION = 30,
    PEL_ERR_LOAD_MODULE = 31,
    PEL_ERR_INTERNAL = 32,
    PEL_WARN_INSTANT_WARMUP = 33,
};
constexpr int kPelCodeCount = 34;
constexpr size_t kPelCodeTextSlot = 70;  // every text fits a 70-byte slot with its NUL

// Kind of a code: 'E' error, 'W' warning, 'S' success.
char PelCodeKind(unsigned code);
// Fixed text of a code; "" for values outside 0..33.
const char* PelCodeText(unsigned code);

typedef uint16_t ToneTable16[65536];
constexpr size_t kToneTableBytes = sizeof(ToneTable16);  // 131072

#pragma pack(push, 1)
// Pel_SetupScan's record: edges in inches, resolutions, mode; pixels per line and lines returned.
struct ScanSetup {
    float top, bottom, left, right;  // 0, 4, 8, 12
    uint16_t xResolution;             // 16
    uint16_t yResolution;             // 18
    uint8_t colorMode;                // 20: 0 colour, 1 grey, 2 line art
    uint8_t bitCode;                  // 21: 0x01, 0x08, 0x80
    uint8_t colorOrder;               // 22: nonzero exchanges first and third sample
    uint8_t planar;                   // 23: nonzero asks for three planes
    uint8_t quality;                  // 24
    uint8_t smartScan;                // 25
    uint8_t source;                   // 26: 2 transparency, 4 and 8 accessories, else flatbed
    uint8_t filmType;                 // 27: with source 2: 0 positive, else negative
    const uint16_t* toneTables;       // 28: three ToneTable16 one after the other, or null
    uint16_t pixelsPerLine;           // 32 (out)
    uint16_t lines;                   // 34 (out)
};

// Pel_GetProperty's record. Bytes 6, 7, 33, 34 and 35 are left as the caller had them.
struct DeviceProperty {
    uint8_t requestedSource;      // 0 (in)
    uint8_t grantedSource;        // 1
    uint16_t vendorId;            // 2
    uint16_t productId;           // 4
    uint8_t reserved6[2];         // 6
    float areaWidth;              // 8, inches
    float areaLength;             // 12, inches
    uint16_t opticalResolution;   // 16
    uint16_t motorResolution4;    // 18: four times Motor_FStep_Resolution
    uint16_t lowestXResolution;   // 20
    uint16_t lowestYResolution;   // 22
    uint32_t xResolutionMask;     // 24
    uint32_t yResolutionMask;     // 28
    uint8_t fixed137;             // 32
    uint8_t reserved33[3];        // 33
    const char* versionText;      // 36
    const char* dateText;         // 40
    const char* makerText;        // 44
    const char* modelName;        // 48
    const char* modelRow;         // 52
    const char* accessoryName;    // 56
    const char* accessoryRow;     // 60
    const char* asicName;         // 64
    const char* afeName;          // 68
    const char* sensorName;       // 72
    const char* interfaceName;    // 76
    void* const* contextTable;    // 80
};
#pragma pack(pop)

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ScanSetup) == 36, "ScanSetup is 36 bytes");
static_assert(offsetof(ScanSetup, toneTables) == 28 && offsetof(ScanSetup, pixelsPerLine) == 32);
static_assert(sizeof(DeviceProperty) == 84, "DeviceProperty is 84 bytes");
static_assert(offsetof(DeviceProperty, fixed137) == 32 && offsetof(DeviceProperty, versionText) == 36 &&
              offsetof(DeviceProperty, contextTable) == 80);
#endif
static_assert(offsetof(ScanSetup, xResolution) == 16 && offsetof(ScanSetup, source) == 26);
static_assert(offsetof(DeviceProperty, areaWidth) == 8 && offsetof(DeviceProperty, yResolutionMask) == 28);

// Resolution table of the masks: bit i stands for kResolutionTable[i].
constexpr int kResolutionTableSize = 24;
extern const uint16_t kResolutionTable[kResolutionTableSize];
// The 14 resolution slots of calibration, exposure and start-of-scan lookups.
constexpr int kResolutionSlotCount = 14;
extern const uint16_t kResolutionSlots[kResolutionSlotCount];
