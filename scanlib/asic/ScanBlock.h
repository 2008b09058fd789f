// The description of one pass that the controller hands to its ASIC module, and the motion
// record it carries.
#pragma once
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
// An accelerated carriage move.
struct MotionProfile {
    uint32_t motorSelector;   // 0: 1 scan carriage, 2 slide motor, 3 both
    uint32_t stepMode;        // 4: microsteps per full step
    uint8_t zero;             // 8
    uint8_t pad9[3];          // 9
    const float* speedTable;  // 12: step rates, steps per second
    uint16_t entries;         // 16: speed-table entries used
    uint16_t pad18;           // 18
    float topRate;            // 20: steps per second
};

// Flag bits of ScanBlock::flags.
enum ScanBlockFlag : uint32_t {
    SBF_REPEAT = 1u << 0,          // the previous lamp-sample block, submitted again
    SBF_SCAN_OR_MARK = 1u << 1,    // real scan and reference-mark scan
    SBF_PASS = 1u << 2,            // every pass
    SBF_MOTOR_OFF = 1u << 3,       // carriage motor off during the pass
    SBF_REAL_SCAN = 1u << 4,
    SBF_AUTO_HOME = 1u << 5,       // return home automatically after the scan
    SBF_FAST_MOTION = 1u << 6,
    SBF_NO_RAW_DUMP = 1u << 7,
    SBF_ACCEL_CURVE = 1u << 8,     // Motor_Curve_Enable
    SBF_MOTOR_REVERSE = 1u << 9,   // Scan_Motor_Reverse
    SBF_SLIDE_MOTOR = 1u << 10,
    SBF_ACCESSORY4 = 1u << 11,
    SBF_HW_SHADING_12 = 1u << 12,
    SBF_HW_SHADING_13 = 1u << 13,
    SBF_HW_GAMMA = 1u << 14,
    SBF_READER_THREAD = 1u << 15,
};

struct ScanBlock {
    uint16_t startPixel;        // 0: at the pass's horizontal resolution
    uint16_t pixels;            // 2
    uint32_t startLine;         // 4: lines of the pass before the first line
    uint32_t lines;             // 8
    uint16_t xDpi;              // 12
    uint16_t yDpi;              // 14
    uint8_t colorMode;          // 16: 0 colour, else one channel
    uint8_t monoChannel;        // 17
    uint8_t depthCode;          // 18: 1, 8 or 0x80
    uint8_t planarLayout;       // 19
    float lineTime;             // 20: milliseconds
    float channelTimesA[3];     // 24
    float channelTimesB[3];     // 36
    uint8_t pixelRatio;         // 48
    uint8_t dummyLines;         // 49
    uint8_t reserved50[2];      // 50
    MotionProfile motion1;      // 52
    MotionProfile motion2;      // 76
    uint32_t flags;             // 100
};
#pragma pack(pop)

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(MotionProfile) == 24, "MotionProfile is 24 bytes");
static_assert(sizeof(ScanBlock) == 104, "ScanBlock is 104 bytes");
static_assert(offsetof(ScanBlock, motion1) == 52 && offsetof(ScanBlock, motion2) == 76 &&
              offsetof(ScanBlock, flags) == 100);
#endif
static_assert(offsetof(MotionProfile, speedTable) == 12);
static_assert(offsetof(ScanBlock, lineTime) == 20 && offsetof(ScanBlock, channelTimesB) == 36 &&
              offsetof(ScanBlock, pixelRatio) == 48 && offsetof(ScanBlock, motion1) == 52);
