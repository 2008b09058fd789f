// The scan-parameter record of one frame: the 22-byte block that crosses into the driver adapter,
// followed by the core's own per-frame fields.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "LldInterface.h"

class CLookupTable;

#pragma pack(push, 1)
struct ScanParamBlock {
    LldScanParameter lld;            // 0..21
    uint8_t reserved22[16];          // 22..37 (a 16-bit word at 30; 128 at 32)
    uint8_t reserved38[2];
    float factors[4];                // 40..55, 1.0
    int32_t mirrorTopBottom;         // 56
    int32_t mirrorLeftRight;         // 60
    int32_t rotation;                // 64, quarter turns
    int32_t rect[4];                 // 68
    float gain[3];                   // 84: red, green, blue
    uint8_t negativeFilm;            // 96
    uint8_t reserved97[3];
    CLookupTable* negativeTable[3];  // 100: red, green, blue (16-bit)
    int32_t jobIndex;                // 112
    CLookupTable* jobTable[8];       // 116
    int32_t reserved148;
    int32_t jobDescreen[8];          // 152
    int32_t reserved184;
    int32_t reserved188;             // 128
    int32_t spare[4];                // 192: 0, 0, 128, 0
};
#pragma pack(pop)
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ScanParamBlock) == 208, "scan-parameter block layout");
static_assert(offsetof(ScanParamBlock, factors) == 40 && offsetof(ScanParamBlock, gain) == 84 &&
                  offsetof(ScanParamBlock, negativeTable) == 100 && offsetof(ScanParamBlock, jobDescreen) == 152 &&
                  offsetof(ScanParamBlock, spare) == 192,
              "scan-parameter block offsets");
#endif

class CScanParam {
public:
    CScanParam();
    virtual ~CScanParam() = default;

    // The block that goes to SetScanParameter.
    LldScanParameter* Lld() { return &block.lld; }
    void SetJobDescreen(int frame, int32_t value);
    void SetJobTable(int frame, CLookupTable* table);
    void SetSpareValue(int index, int32_t value);

    ScanParamBlock block;
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(CScanParam) == 212, "CScanParam layout: virtual-table pointer, then the block");
#endif
