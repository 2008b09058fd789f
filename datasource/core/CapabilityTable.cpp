/*
 * Holds the values of all capabilities in one process-wide storage and hands out records that
 * point into it. The fixed descriptors and the storage are tied together by slot number alone, so
 * both have to change together. Init copies the descriptors into the table and sets the pointers;
 * Find then gives negotiation a record through which it reads and writes. The caps functions reach
 * the same bytes by id without the table. Because raw pointers are kept, the value lists must not
 * be resized once the storage is built.
 */
#include "CapabilityTable.h"

#include <string.h>

#include <vector>

namespace {

// One capability's values in the internal formats: 16-bit types as 2 bytes, 32-bit integers as
// 4, FIX32 as a float, a frame as four floats (top, left, right, bottom), strings in 34 bytes.
struct CapValues {
    // Packed items without gaps, each CapItemSize bytes long; the counts are items, not bytes.
    std::vector<uint8_t> possible, defaults, current;
    uint32_t possibleCount = 0, defaultCount = 0, currentCount = 0;
};

// The part of a record that stays fixed. The position in kRecords is the slot number that the
// Storage constructor and For use, so inserting a line in the middle shifts the values of all that
// follow.
struct CapDescriptor {
    TW_UINT16 id;
    TW_UINT16 itemType;
    TW_UINT16 getContainer;
    uint32_t messages;
};

// The 42 records in slot order.
const CapDescriptor kRecords[] = {
    {CAP_SUPPORTEDCAPS, TWTY_UINT16, TWON_ARRAY, kCapGetOnly},
    {CAP_FEEDERENABLED, TWTY_BOOL, TWON_ONEVALUE, kCapAll},
    {ICAP_PIXELFLAVOR, TWTY_UINT16, TWON_ENUMERATION, kCapAll},
    {ICAP_XFERMECH, TWTY_UINT16, TWON_ENUMERATION, kCapAll},
    {ICAP_PLANARCHUNKY, TWTY_UINT16, TWON_ENUMERATION, kCapGetOnly},
    {ICAP_COMPRESSION, TWTY_UINT16, TWON_ENUMERATION, kCapAll},
    {ICAP_MINIMUMWIDTH, TWTY_FIX32, TWON_ONEVALUE, kCapGetOnly},
    {ICAP_MINIMUMHEIGHT, TWTY_FIX32, TWON_ONEVALUE, kCapGetOnly},
    {ICAP_PHYSICALWIDTH, TWTY_FIX32, TWON_ONEVALUE, kCapGetOnly},
    {ICAP_PHYSICALHEIGHT, TWTY_FIX32, TWON_ONEVALUE, kCapGetOnly},
    {ICAP_UNITS, TWTY_UINT16, TWON_ENUMERATION, kCapAll},
    {CAP_DEVICEONLINE, TWTY_BOOL, TWON_ONEVALUE, kCapGetOnly},
    {CAP_AUTOFEED, TWTY_BOOL, TWON_ONEVALUE, kCapGetOnly},
    {CAP_FEEDERLOADED, TWTY_BOOL, TWON_ONEVALUE, kCapGetOnly},
    {ICAP_AUTOBRIGHT, TWTY_BOOL, TWON_ONEVALUE, kCapAll},
    {ICAP_BRIGHTNESS, TWTY_FIX32, TWON_RANGE, kCapAll},
    {ICAP_CONTRAST, TWTY_FIX32, TWON_RANGE, kCapAll},
    {ICAP_HIGHLIGHT, TWTY_FIX32, TWON_RANGE, kCapAll},
    {ICAP_ORIENTATION, TWTY_UINT16, TWON_ENUMERATION, kCapAll},
    {ICAP_SHADOW, TWTY_FIX32, TWON_RANGE, kCapAll},
    {ICAP_XSCALING, TWTY_FIX32, TWON_ENUMERATION, kCapAll},
    {ICAP_YSCALING, TWTY_FIX32, TWON_ENUMERATION, kCapAll},
    {CUSTOM_BITDEPTH_BW, TWTY_UINT16, TWON_ENUMERATION, kCapAll},
    {CUSTOM_BITDEPTH_GRAY, TWTY_UINT16, TWON_ENUMERATION, kCapAll},
    {CUSTOM_BITDEPTH_RGB, TWTY_UINT16, TWON_ENUMERATION, kCapAll},
    {ICAP_PIXELTYPE, TWTY_UINT16, TWON_ENUMERATION, kCapAll},
    {ICAP_BITDEPTHREDUCTION, TWTY_UINT16, TWON_ENUMERATION, kCapAll},
    {ICAP_BITORDER, TWTY_UINT16, TWON_ENUMERATION, kCapGetOnly},
    {ICAP_THRESHOLD, TWTY_FIX32, TWON_RANGE, kCapAll},
    {ICAP_HALFTONES, TWTY_STR32, TWON_ENUMERATION, kCapAll},
    {ICAP_FRAMES, TWTY_FRAME, TWON_ONEVALUE, kCapAll},
    {ICAP_MAXFRAMES, TWTY_UINT16, TWON_ONEVALUE, kCapGetOnly},
    {ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWON_ENUMERATION, kCapAll},
    {ICAP_XNATIVERESOLUTION, TWTY_FIX32, TWON_ONEVALUE, kCapGetOnly},
    {ICAP_YNATIVERESOLUTION, TWTY_FIX32, TWON_ONEVALUE, kCapGetOnly},
    {ICAP_XRESOLUTION, TWTY_FIX32, TWON_ENUMERATION, kCapAll},
    {ICAP_YRESOLUTION, TWTY_FIX32, TWON_ENUMERATION, kCapAll},
    {CAP_XFERCOUNT, TWTY_INT16, TWON_ONEVALUE, kCapAll},
    {ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWON_ENUMERATION, kCapAll},
    {ICAP_UNDEFINEDIMAGESIZE, TWTY_BOOL, TWON_ONEVALUE, kCapAll},
    {CAP_INDICATORS, TWTY_BOOL, TWON_ONEVALUE, kCapAll},
    {CAP_UICONTROLLABLE, TWTY_BOOL, TWON_ONEVALUE, kCapGetOnly},
};
constexpr int kRecordCount = sizeof kRecords / sizeof kRecords[0];
// The table needs one slot more than this, which Init leaves empty; a new record means changing
// this number and kSlots.
static_assert(kRecordCount == 42, "42 capability records");

// Possible, default and current values of slot 0. The list is kept apart from kRecords, so a new
// record is reported to hosts only when its id is added here as well.
const uint16_t kSupportedCaps[40] = {
    0x1005, 0x1002, 0x0103, 0x111F, 0x1120, 0x0100, 0x1111, 0x1112, 0x1130, 0x1131,
    0x0102, 0x100F, 0x1007, 0x1003, 0x1100, 0x1101, 0x1103, 0x110A, 0x1110, 0x1113,
    0x1124, 0x1125, 0x0101, 0x112B, 0x112C, 0x111C, 0x1109, 0x1123, 0x1114, 0x111A,
    0x1122, 0x1116, 0x1117, 0x1118, 0x1119, 0x0001, 0x110C, 0x112D, 0x100B, 0x100E,
};

void Append(std::vector<uint8_t>& v, const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    v.insert(v.end(), b, b + n);
}

// Builds a value list of one item type from numbers.
std::vector<uint8_t> Values(TW_UINT16 type, std::initializer_list<double> numbers) {
    std::vector<uint8_t> out;
    for (double d : numbers) {
        // Tested before the size, because FIX32 items also take 4 bytes but are kept as floats:
        // 8.5 has to stay 8.5 and not become the integer 8.
        if (type == TWTY_FIX32) {
            float f = float(d);
            Append(out, &f, 4);
        } else if (CapItemSize(type) == 4) {
            int32_t i = int32_t(d);
            Append(out, &i, 4);
        } else {
            // Serves signed, unsigned and boolean 16-bit types alike, since only the two bytes
            // count. The numbers given must fit int16_t.
            int16_t i = int16_t(d);
            Append(out, &i, 2);
        }
    }
    return out;
}

std::vector<uint8_t> Strings(std::initializer_list<const char*> texts) {
    std::vector<uint8_t> out;
    for (const char* t : texts) {
        char slot[34] = {};
        // Copies at most 33 characters into the zeroed slot, so a terminator always remains and
        // equal texts have equal bytes over all 34.
        strncpy(slot, t, 33);
        Append(out, slot, 34);
    }
    return out;
}

// The storage, built once when the module loads and never built again.
struct Storage {
    CapValues values[kRecordCount];

    // Counts follow from the byte lengths: the 14 resolutions of slot 35 take 56 bytes, and 56 / 4
    // gives 14. The item size is a divisor, so a record must not use a type for which CapItemSize
    // returns 0.
    void Set(int slot, std::vector<uint8_t> possible, std::vector<uint8_t> def) {
        CapValues& v = values[slot];
        uint32_t item = CapItemSize(kRecords[slot].itemType);
        v.possible = std::move(possible);
        v.possibleCount = uint32_t(v.possible.size() / item);
        // Defaults and current get separate buffers, so a set by the host leaves the default
        // intact for a reset. The copy has to come before the move below, which empties def.
        v.defaults = def;
        v.defaultCount = uint32_t(v.defaults.size() / item);
        v.current = std::move(def);
        v.currentCount = v.defaultCount;
    }

    Storage() {
        // The slot's item type decides how the numbers are stored, so the same list becomes floats
        // in slot 15 and 16-bit integers in slot 3.
        auto num = [](int slot, std::initializer_list<double> p, std::initializer_list<double> d) {
            return std::make_pair(Values(kRecords[slot].itemType, p), Values(kRecords[slot].itemType, d));
        };
        // For a slot answered as a range the first three possible numbers are minimum, maximum and
        // step, in the order the range container reads them; slot 19 runs from 0 to 255 in steps
        // of 1.
        auto set = [this, &num](int slot, std::initializer_list<double> p, std::initializer_list<double> d) {
            auto pd = num(slot, p, d);
            Set(slot, std::move(pd.first), std::move(pd.second));
        };
        std::vector<uint8_t> caps;
        Append(caps, kSupportedCaps, sizeof kSupportedCaps);
        Set(0, caps, caps);
        set(1, {1}, {0});
        set(2, {0, 1}, {0});
        set(3, {0, 1, 2}, {0});
        set(4, {0, 1}, {0});
        set(5, {0}, {0});
        set(6, {1.0}, {1.0});
        set(7, {1.0}, {1.0});
        set(8, {8.5}, {8.5});
        set(9, {11.0}, {11.0});
        set(10, {0, 1, 5}, {0});
        set(11, {1, 0}, {1});
        set(12, {1, 0}, {0});
        set(13, {0, 1}, {0});
        set(14, {1, 0}, {0});
        set(15, {-1000, 1000, 1000}, {0});
        set(16, {-1000, 1000, 1000}, {0});
        set(17, {0, 255, 1}, {128});
        set(18, {0, 1, 2, 3}, {0});
        set(19, {0, 255, 1}, {128});
        set(20, {100}, {100});
        set(22, {1}, {1});
        set(23, {8, 16}, {8});
        set(24, {24, 48}, {24});
        set(25, {0, 1, 2}, {2});
        set(26, {0, 1, 3}, {0});
        set(27, {1, 0}, {1});
        set(28, {0, 255, 1, 0, 0}, {128});
        // Strings go straight to Set, as the helper above takes numbers only.
        Set(29, Strings({"FLOYD/STEINBURG", "ORDERED"}), Strings({"FLOYD/STEINBURG"}));
        // One frame in internal order: top 0, left 0, right 8.5, bottom 11.69. FIX32 is named as
        // the type because it yields the floats a frame consists of.
        std::vector<uint8_t> frames = Values(TWTY_FIX32, {0, 0, 8.5, 11.69});
        // Taken before the list grows, so the default and current lists hold one frame while the
        // possible list holds eight, the last seven all zero.
        std::vector<uint8_t> first = frames;
        frames.resize(16 * 8, 0);
        Set(30, frames, first);
        set(31, {1, 0, 0, 0, 0, 0, 0, 0}, {1});
        set(32, {3}, {3});
        set(33, {100}, {100});
        set(34, {100}, {100});
        const std::initializer_list<double> resolutions = {50, 100, 150, 200, 300, 400, 600,
                                                           800, 1200, 1600, 2400, 3200, 4800, 6400};
        set(35, resolutions, {50});
        set(36, resolutions, {50});
        set(37, {-1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}, {1});
        set(38, {0, 2}, {2});
        set(39, {0, 1}, {0});
        set(40, {1, 0}, {1});
        set(41, {1, 0}, {1});
    }

    // Slot whose values a record uses: the two scalings share one set.
    CapValues& For(int slot) { return values[slot == 21 ? 20 : slot]; }
};

// Built on the first call, whether that comes from Init or from a caps function, and the same
// object from then on. That is why the values outlast Clear and a new Init.
Storage& TheStorage() {
    static Storage s;
    return s;
}

// Slot of an id, or -1; the callers that take an id from outside have to test for -1 before they
// index.
int SlotOf(TW_UINT16 id) {
    for (int i = 0; i < kRecordCount; ++i)
        if (kRecords[i].id == id) return i;
    return -1;
}

}  // namespace

uint32_t CapItemSize(TW_UINT16 itemType) {
    switch (itemType) {
        case TWTY_INT8:
        case TWTY_UINT8: return 1;
        case TWTY_INT16:
        case TWTY_UINT16:
        case TWTY_BOOL: return 2;
        case TWTY_INT32:
        case TWTY_UINT32:
        case TWTY_FIX32: return 4;
        case TWTY_FRAME: return 16;
        // All four string types share the 34-byte slot of the internal format, whatever length
        // their names suggest.
        case TWTY_STR32:
        case TWTY_STR64:
        case TWTY_STR128:
        case TWTY_STR255: return 34;
        default: return 0;
    }
}

// Can run at every open: it rebuilds the records but not the values, so what a host set before is
// still current.
int CapabilityTable::Init() {
    Storage& s = TheStorage();
    for (int i = 0; i < kRecordCount; ++i) {
        CapabilityRecord& r = m_slots[i];
        // Slot 21 gets the values of slot 20, as it has none of its own. The records of
        // ICAP_XSCALING and ICAP_YSCALING therefore point to the same bytes, and setting one
        // changes the other.
        CapValues& v = s.For(i);
        r = CapabilityRecord{};
        r.id = kRecords[i].id;
        r.itemType = kRecords[i].itemType;
        r.getContainer = kRecords[i].getContainer;
        // Only slot 0, the list of supported capabilities, has more than one current value and
        // needs an array.
        r.currentContainer = i == 0 ? TW_UINT16(TWON_ARRAY) : TW_UINT16(TWON_ONEVALUE);
        r.messages = kRecords[i].messages;
        r.possibleCount = v.possibleCount;
        r.possible = v.possible.data();
        r.defaultCount = v.defaultCount;
        r.defaults = v.defaults.data();
        r.currentCount = v.currentCount;
        r.current = v.current.data();
    }
    // The spare slot has id 0 and a null current pointer, so Find never returns it.
    m_slots[kSlots - 1] = CapabilityRecord{};
    return 1;
}

void CapabilityTable::Clear() {
    for (CapabilityRecord& r : m_slots) {
        // Only owned blocks are freed; possible, defaults and current belong to the storage. This
        // has to come before the memset, which wipes the pointers.
        delete[] r.owned;
        r.owned = nullptr;
        r.ownedSize = 0;
    }
    memset(static_cast<void*>(m_slots), 0, sizeof m_slots);
}

CapabilityRecord* CapabilityTable::Find(TW_UINT16 id) {
    for (CapabilityRecord& r : m_slots)
        if (r.id == id && r.current) return &r;
    return nullptr;
}

namespace caps {

// Reads the first two bytes of the current value, so it suits only capabilities with 16-bit items.
// An unknown id gives 0, which cannot be told from a stored 0.
uint16_t CurrentU16(TW_UINT16 id) {
    int slot = SlotOf(id);
    if (slot < 0) return 0;
    uint16_t v;
    memcpy(&v, TheStorage().For(slot).current.data(), 2);
    return v;
}

// Writes past the possible list and the message bits, so the data source can also change values a
// host may only read. An unknown id is ignored.
void SetCurrentU16(TW_UINT16 id, uint16_t value) {
    int slot = SlotOf(id);
    if (slot >= 0) memcpy(TheStorage().For(slot).current.data(), &value, 2);
}

// For FIX32 capabilities only: their internal format is a float, so the four bytes need no
// conversion.
float CurrentFloat(TW_UINT16 id) {
    int slot = SlotOf(id);
    if (slot < 0) return 0.0f;
    float v;
    memcpy(&v, TheStorage().For(slot).current.data(), 4);
    return v;
}

void SetCurrentFloat(TW_UINT16 id, float value) {
    int slot = SlotOf(id);
    if (slot >= 0) memcpy(TheStorage().For(slot).current.data(), &value, 4);
}

// No test for -1 is needed, as ICAP_FRAMES is one of the fixed records.
void GetCurrentFrame(float frame[4]) { memcpy(frame, TheStorage().For(SlotOf(ICAP_FRAMES)).current.data(), 16); }

void SetCurrentFrame(const float frame[4]) { memcpy(TheStorage().For(SlotOf(ICAP_FRAMES)).current.data(), frame, 16); }

}  // namespace caps
