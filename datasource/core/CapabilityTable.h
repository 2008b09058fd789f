// The capability table: one record per capability with its item type, containers, supported
// messages and where its possible, default and current values live. The values are process-wide
// and survive a close and reopen of the source.
#pragma once
#include <stdint.h>

#include "platform/twain/twain.h"

// Ids of the bit depths per pixel type; ICAP_BITDEPTH is answered from these.
constexpr TW_UINT16 CUSTOM_BITDEPTH_BW = 0x9000;
constexpr TW_UINT16 CUSTOM_BITDEPTH_GRAY = 0x9001;
constexpr TW_UINT16 CUSTOM_BITDEPTH_RGB = 0x9002;

// Supported-message bits (the TWAIN query-support values).
constexpr uint32_t kCapGetOnly = TWQC_GET | TWQC_GETDEFAULT | TWQC_GETCURRENT;  // 13
constexpr uint32_t kCapAll = kCapGetOnly | TWQC_SET | TWQC_RESET;              // 31

struct CapabilityRecord {
    TW_UINT16 id;
    TW_UINT16 itemType;
    TW_UINT16 getContainer;
    TW_UINT16 currentContainer;  // of MSG_GETCURRENT and MSG_GETDEFAULT
    uint32_t messages;
    uint32_t possibleCount;
    uint8_t* possible;
    uint32_t defaultCount;
    uint8_t* defaults;
    uint32_t currentCount;
    uint8_t* current;
    uint32_t unused;
    uint32_t ownedSize;
    uint8_t* owned;
};

class CapabilityTable {
public:
    static constexpr int kSlots = 43;

    // Fills slots 1 to 42 (indices 0 to 41) from the value storage; returns 1.
    int Init();
    // Frees owned blocks and zeroes the whole table; the values are kept.
    void Clear();
    CapabilityRecord* Find(TW_UINT16 id);

private:
    CapabilityRecord m_slots[kSlots] = {};
};

// Size in bytes of one item of a TWAIN item type; 0 for unknown types.
uint32_t CapItemSize(TW_UINT16 itemType);

// Working values other parts of the data source read and write (they act on the storage, so
// they work whether or not the table is filled).
namespace caps {
uint16_t CurrentU16(TW_UINT16 id);
void SetCurrentU16(TW_UINT16 id, uint16_t value);
float CurrentFloat(TW_UINT16 id);
void SetCurrentFloat(TW_UINT16 id, float value);
// The current ICAP_FRAMES: top, left, right, bottom in inches.
void GetCurrentFrame(float frame[4]);
void SetCurrentFrame(const float frame[4]);
}  // namespace caps
