/*
 * Gives a new record full-page 24-bit colour defaults and bounds-checks writes to its array slots,
 * dropping an index out of range.
 */
#include "ScanParam.h"

#include <string.h>

CScanParam::CScanParam() {
    memset(&block, 0, sizeof block);
    block.lld.xResolution = 50;
    block.lld.yResolution = 50;
    // In 1/1200 inch: 8.5 by 11.69 inches.
    block.lld.width = 10200;
    block.lld.height = 14028;
    block.lld.pixelType = 4;
    block.lld.bitsPerPixel = 24;
    block.reserved22[32 - 22] = 128;
    for (float& f : block.factors) f = 1.0f;
    for (float& g : block.gain) g = 1.5f;
    block.reserved188 = 128;
    block.spare[2] = 128;
}

void CScanParam::SetJobDescreen(int frame, int32_t value) {
    if (frame >= 0 && frame < 8) block.jobDescreen[frame] = value;
}

// Only the pointer is stored; the record does not free the table.
void CScanParam::SetJobTable(int frame, CLookupTable* table) {
    if (frame >= 0 && frame < 8) block.jobTable[frame] = table;
}

void CScanParam::SetSpareValue(int index, int32_t value) {
    if (index >= 0 && index < 4) block.spare[index] = value;
}
