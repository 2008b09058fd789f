// The complete settings of one preview frame (4480 bytes, 1120 little-endian 32-bit words).
// In memory the record keeps this layout; settings files store it field by field.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Holds one frame's settings as a flat run of 4-byte fields, where the number beside a field is
// its word index and four times that is its byte offset. Order, field width and array length
// together fix the layout, so the reserved words hold places and inserting or resizing a field
// moves everything after it. A default-constructed record is all zeros and null pointers.
class CLookupTable;

#pragma pack(push, 4)
struct JobPoint {
    int32_t x = 0, y = 0;
};

struct JobRecord {
    int32_t source = 0;            // 0
    int32_t colourModeIndex = 0;   // 1
    int32_t bitsPerPixel = 0;      // 2
    int32_t resolutionIndex[2] = {};  // 3, 4 (10 = custom)
    int32_t scanSizeIndex = 0;     // 5
    int32_t descreen = 0;          // 6
    int32_t sharpness = 0;         // 7
    int32_t customResolution = 0;  // 8
    int32_t autoCrop = 0;          // 9
    int32_t autoAdjust = 0;        // 10
    int32_t curves[4][256] = {};   // 11: RGB, red, green, blue
    JobPoint curvePoint1[4];       // 1035
    JobPoint curvePoint2[4];       // 1043
    int32_t levelOutBlack[4] = {}; // 1051
    int32_t levelOutWhite[4] = {}; // 1055
    int32_t levelInBlack[4] = {};  // 1059
    int32_t levelInWhite[4] = {};  // 1063
    float levelGamma[4] = {};      // 1067
    int32_t hsbBrightness[4] = {}; // 1071
    int32_t hue[4] = {};           // 1075
    int32_t saturation[4] = {};    // 1079
    int32_t brightness[4] = {};    // 1083
    int32_t contrast[4] = {};      // 1087
    int32_t threshold = 0;         // 1091
    float gamma[4] = {};           // 1092
    int32_t reserved1096 = 0;
    int32_t anyModified = 0;       // 1097
    int32_t reserved1098 = 0;
    int32_t curvesModified = 0;    // 1099
    int32_t reserved1100[5] = {};
    int32_t mirrorTopBottom = 0;   // 1105
    int32_t mirrorLeftRight = 0;   // 1106
    int32_t rotation = 0;          // 1107
    JobPoint reservedPoint;        // 1108
    int32_t reserved1110[2] = {};
    float autoLevel[3] = {};       // 1112: red, green, blue gains of film frames
    int32_t negativeFilm = 0;      // 1115 (low byte)
    int32_t jobIndex = 0;          // 1116
    // These are real pointers, so their size follows the build: 12 bytes in a 32-bit process end
    // the record at word 1120, while 8-byte pointers would make it 4492 bytes. That is why the
    // layout checks below apply to 32-bit builds only.
    CLookupTable* negativeTable[3] = {};  // 1117 (never trusted from a file)
};
#pragma pack(pop)
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(JobRecord) == 4480, "JobRecord layout");
// The total size alone would miss two fields swapped or one removal balanced by an addition. For
// example, curvePoint1 follows 11 + 4 * 256 = 1035 words, hence byte 4140.
static_assert(offsetof(JobRecord, curves) == 44 && offsetof(JobRecord, curvePoint1) == 4140 &&
                  offsetof(JobRecord, levelOutBlack) == 4204 && offsetof(JobRecord, threshold) == 4364 &&
                  offsetof(JobRecord, mirrorTopBottom) == 4420 && offsetof(JobRecord, autoLevel) == 4448 &&
                  offsetof(JobRecord, negativeTable) == 4468,
              "JobRecord offsets");
#endif
