// Capability negotiation: answers every DAT_CAPABILITY triplet from the capability table,
// building TWAIN containers in movable global memory or storing a host's value.
#include <math.h>
#include <string.h>

#include "CapabilityTable.h"
#include "CoreGlobals.h"
#include "DsAssistor.h"
#include "FrameValues.h"

namespace {

// One table for the whole module. Its records hold pointers into the value storage of
// CapabilityTable.cpp, so a write through r.current in the functions below is at once what the
// caps functions read.
CapabilityTable g_capTable;

// FIX32 with sign-correct rounding: -1000.0 is Whole -1000, Frac 0.
TW_FIX32 ToFix32(float value) {
    // Scaled in double, because a float has only 24 bits of mantissa and would lose low fraction
    // bits of larger values.
    double scaled = double(value) * 65536.0;
    int32_t v = int32_t(scaled >= 0 ? scaled + 0.5 : scaled - 0.5);
    TW_FIX32 f;
    // The shift rounds down and Frac is always a positive part: -0.5 scales to -32768, which gives
    // Whole -1 and Frac 32768, and FromFix32 adds them back as -1 + 0.5.
    f.Whole = TW_INT16(v >> 16);
    f.Frac = TW_UINT16(v & 0xFFFF);
    return f;
}

float FromFix32(TW_FIX32 f) { return float(f.Whole + f.Frac / 65536.0); }

// Writes one item in the TWAIN layout; returns the bytes written. 16-bit items take two bytes
// in enumerations and arrays; a one value widens them to its 4-byte Item.
uint32_t WriteItem(uint8_t* out, const CapabilityRecord& r, const uint8_t* value, bool oneValue) {
    switch (r.itemType) {
        case TWTY_FIX32: {
            float f;
            memcpy(&f, value, 4);
            TW_FIX32 x = ToFix32(f);
            memcpy(out, &x, 4);
            return 4;
        }
        case TWTY_FRAME: {
            float fr[4];  // top, left, right, bottom
            memcpy(fr, value, 16);
            // The internal order is top, left, while a TWAIN frame starts with left, top, so the
            // first two edges change places. ReadItem makes the same swap on the way in; change
            // both together.
            TW_FIX32 x[4] = {ToFix32(fr[1]), ToFix32(fr[0]), ToFix32(fr[2]), ToFix32(fr[3])};
            memcpy(out, x, 16);
            return 16;
        }
        default: {
            uint32_t size = CapItemSize(r.itemType);
            // The upper bytes are filled with zeros, not with the sign: a CAP_XFERCOUNT of -1 goes
            // out as 0x0000FFFF, and its low two bytes still read as -1.
            if (oneValue && size < 4) {
                uint32_t wide = 0;
                memcpy(&wide, value, size);
                memcpy(out, &wide, 4);
                return 4;
            }
            memcpy(out, value, size);
            return size;
        }
    }
}

// Reads one host item into the internal format.
void ReadItem(uint8_t* out, TW_UINT16 itemType, const uint8_t* in) {
    switch (itemType) {
        case TWTY_FIX32: {
            TW_FIX32 x;
            memcpy(&x, in, 4);
            float f = FromFix32(x);
            memcpy(out, &f, 4);
            break;
        }
        case TWTY_FRAME: {
            TW_FIX32 x[4];  // left, top, right, bottom
            memcpy(x, in, 16);
            float fr[4] = {FromFix32(x[1]), FromFix32(x[0]), FromFix32(x[2]), FromFix32(x[3])};
            memcpy(out, fr, 16);
            break;
        }
        case TWTY_STR32:
        case TWTY_STR64:
        case TWTY_STR128:
        case TWTY_STR255:
            // The whole 34-byte slot is cleared first because SameValue compares all 34 bytes;
            // leftovers behind the terminator would make equal strings differ. At most 33
            // characters are taken, so a zero always ends the text.
            memset(out, 0, 34);
            memcpy(out, in, strnlen(reinterpret_cast<const char*>(in), 33));
            break;
        default: memcpy(out, in, CapItemSize(itemType)); break;
    }
}

// A host value equals a stored one: byte for byte, or for FIX32-based values within 1/65536.
bool SameValue(TW_UINT16 itemType, const uint8_t* a, const uint8_t* b) {
    if (itemType == TWTY_FIX32 || itemType == TWTY_FRAME) {
        int n = itemType == TWTY_FIX32 ? 1 : 4;
        float fa[4], fb[4];
        memcpy(fa, a, 4 * n);
        memcpy(fb, b, 4 * n);
        // The tolerance is needed because a stored float rarely survives FIX32 exactly: 11.69
        // becomes 766116 / 65536, about 11.690002. For a frame each of the four edges has to be
        // within it.
        for (int i = 0; i < n; ++i)
            if (fabs(double(fa[i]) - double(fb[i])) > 1.0 / 65536.0) return false;
        return true;
    }
    return memcmp(a, b, CapItemSize(itemType)) == 0;
}

// The possible value equal to a host value, or null.
const uint8_t* FindPossible(const CapabilityRecord& r, const uint8_t* value, uint32_t count) {
    uint32_t size = CapItemSize(r.itemType);
    for (uint32_t i = 0; i < count; ++i)
        if (SameValue(r.itemType, r.possible + i * size, value)) return r.possible + i * size;
    return nullptr;
}

// A frame of no area is not a scan area.
bool UsableValue(const CapabilityRecord& r, const uint8_t* value) {
    // The possible list of ICAP_FRAMES is padded with all-zero frames, so a zero frame from the
    // host would find a match there. This test has to come before FindPossible.
    if (r.itemType != TWTY_FRAME) return true;
    float fr[4];
    memcpy(fr, value, 16);
    return fr[2] > fr[1] && fr[3] > fr[0];
}

// Position of a value in the possible list, compared byte for byte since both sides are in the
// internal format: among the resolutions 50, 100, 150, 200 the value 200 gives 3. A value that is
// not in the list gives possibleCount, one past the last index.
uint32_t IndexOf(const CapabilityRecord& r, const uint8_t* value) {
    uint32_t size = CapItemSize(r.itemType);
    for (uint32_t i = 0; i < r.possibleCount; ++i)
        if (memcmp(r.possible + i * size, value, size) == 0) return i;
    return r.possibleCount;
}

// Return code and condition code of one triplet; NegotiateCap hands them back separately.
struct Answer {
    TW_UINT16 rc;
    TW_UINT16 cc;
};

// Puts a finished container into the host's record; from then on it is the host's to free, as
// TWAIN lays down. A null handle means the allocation failed, and the record is then left as it
// was.
Answer Give(TW_CAPABILITY* cap, TW_UINT16 conType, HGLOBAL h) {
    if (!h) return {TWRC_FAILURE, TWCC_LOWMEMORY};
    cap->ConType = conType;
    cap->hContainer = h;
    return {TWRC_SUCCESS, TWCC_SUCCESS};
}

HGLOBAL OneValue(const CapabilityRecord& r, const uint8_t* value) {
    // Two bytes of item type plus the item, with room for the widening in WriteItem: a 2-byte item
    // gets 8 bytes and uses 6. GHND makes the block movable and zeroed.
    HGLOBAL h = GlobalAlloc(GHND, CapItemSize(r.itemType) + 6);
    if (!h) return nullptr;
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(h));
    memcpy(p, &r.itemType, 2);
    WriteItem(p + 2, r, value, true);
    GlobalUnlock(h);
    return h;
}

// Builds an enumeration or an array; the two differ in the header, where only an enumeration
// carries the current and default indices. The values are in the internal format, so the step
// through them is CapItemSize.
HGLOBAL List(const CapabilityRecord& r, TW_UINT16 conType, const uint8_t* values, uint32_t count) {
    uint32_t size = CapItemSize(r.itemType);
    uint32_t header = conType == TWON_ENUMERATION ? TW_ENUMERATION_HEADER : TW_ARRAY_HEADER;
    HGLOBAL h = GlobalAlloc(GHND, size * count + header + 1);
    if (!h) return nullptr;
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(h));
    memcpy(p, &r.itemType, 2);
    memcpy(p + 2, &count, 4);
    if (conType == TWON_ENUMERATION) {
        uint32_t current = IndexOf(r, r.current), def = IndexOf(r, r.defaults);
        memcpy(p + 6, &current, 4);
        memcpy(p + 10, &def, 4);
    }
    uint8_t* out = p + header;
    // The output moves on by what WriteItem reports, so 2-byte items lie packed without gaps.
    for (uint32_t i = 0; i < count; ++i) out += WriteItem(out, r, values + i * size, false);
    GlobalUnlock(h);
    return h;
}

// The possible list of a range record starts with minimum, maximum and step, in that order.
// Default and current come from their own lists, which gives the five fields of TW_RANGE.
HGLOBAL Range(const CapabilityRecord& r) {
    HGLOBAL h = GlobalAlloc(GHND, sizeof(TW_RANGE));
    if (!h) return nullptr;
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(h));
    memcpy(p, &r.itemType, 2);
    uint32_t size = CapItemSize(r.itemType);
    // Each field is 4 bytes wide, so only items that fit are written; for other sizes the values
    // stay zero from GHND.
    if (r.itemType == TWTY_FIX32 || size == 4 || size == 2) {
        const uint8_t* v[5] = {r.possible, r.possible + size, r.possible + 2 * size, r.defaults, r.current};
        for (int i = 0; i < 5; ++i) WriteItem(p + 2 + 4 * i, r, v[i], true);
    }
    GlobalUnlock(h);
    return h;
}

Answer CapGet(CapabilityRecord& r, TW_CAPABILITY* cap) {
    // The loaded state is not kept up to date elsewhere in the table but derived here from the
    // pending pages. It is written to the storage, so later reads of the current value see it too.
    if (r.id == CAP_FEEDERLOADED) {
        uint16_t loaded = g_PendingCount != 0 ? 1 : 0;
        memcpy(r.current, &loaded, 2);
    }
    switch (r.getContainer) {
        case TWON_ONEVALUE: return Give(cap, TWON_ONEVALUE, OneValue(r, r.current));
        case TWON_ENUMERATION:
            return Give(cap, TWON_ENUMERATION, List(r, TWON_ENUMERATION, r.possible, r.possibleCount));
        case TWON_ARRAY: return Give(cap, TWON_ARRAY, List(r, TWON_ARRAY, r.possible, r.possibleCount));
        default: return Give(cap, TWON_RANGE, Range(r));
    }
}

Answer CapGetCurrentOrDefault(CapabilityRecord& r, TW_CAPABILITY* cap, bool current) {
    const uint8_t* values = current ? r.current : r.defaults;
    uint32_t count = current ? r.currentCount : r.defaultCount;
    if (r.currentContainer == TWON_ARRAY) return Give(cap, TWON_ARRAY, List(r, TWON_ARRAY, values, count));
    return Give(cap, TWON_ONEVALUE, OneValue(r, values));
}

Answer CapReset(CapabilityRecord& r, TW_CAPABILITY* cap) {
    // Both lists are built from the same default values and have equal length, so currentCount
    // also bounds the read from defaults. Afterwards default and current agree, so answering with
    // the default reports the new current value.
    memcpy(r.current, r.defaults, size_t(CapItemSize(r.itemType)) * r.currentCount);
    return CapGetCurrentOrDefault(r, cap, false);
}

// Answers with the record's message bits as one TWTY_UINT32. No message bit guards this call, so
// it works for every capability that has a record.
Answer CapQuerySupport(CapabilityRecord& r, TW_CAPABILITY* cap) {
    HGLOBAL h = GlobalAlloc(GHND, CapItemSize(TWTY_UINT32) + 6);
    if (!h) return {TWRC_FAILURE, TWCC_LOWMEMORY};
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(h));
    TW_UINT16 type = TWTY_UINT32;
    memcpy(p, &type, 2);
    memcpy(p + 2, &r.messages, 4);
    GlobalUnlock(h);
    return Give(cap, TWON_ONEVALUE, h);
}

// Stores a host's value; the host's container is only read and stays the host's.
Answer CapSet(CapabilityRecord& r, TW_CAPABILITY* cap) {
    const Answer bad = {TWRC_FAILURE, TWCC_BADVALUE};
    if (!cap->hContainer) return bad;
    // The size of the block limits every read below; the item count and type inside it are the
    // host's claims.
    SIZE_T available = GlobalSize(cap->hContainer);
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(cap->hContainer));
    if (!p) return bad;
    Answer answer = bad;
    uint32_t size = CapItemSize(r.itemType);
    TW_UINT16 itemType = 0;
    if (available >= 2) memcpy(&itemType, p, 2);
    // 34 bytes hold the largest internal item, a string; a frame takes 16.
    uint8_t value[34];
    // The item type has to be exactly the record's, with no conversion between types: a
    // TWTY_UINT16 for a TWTY_BOOL capability is refused.
    if (cap->ConType == TWON_ONEVALUE && itemType == r.itemType && available >= 2 + size) {
        ReadItem(value, itemType, p + 2);
        const uint8_t* match = UsableValue(r, value) ? FindPossible(r, value, r.possibleCount) : nullptr;
        if (match) {
            // The stored value is copied, not the host's, so the exact internal float stays and
            // IndexOf can find it byte for byte.
            memcpy(r.current, match, size);
            answer = {TWRC_SUCCESS, TWCC_SUCCESS};
        }
    } else if (cap->ConType == TWON_ENUMERATION && itemType == r.itemType && available >= TW_ENUMERATION_HEADER) {
        uint32_t n;
        memcpy(&n, p + 2, 4);
        // Division instead of n * size, which could wrap in 32 bits: 0x80000001 items of 2 bytes
        // would seem to need only 2 bytes.
        if (n != 0 && n <= (available - TW_ENUMERATION_HEADER) / size) {
            for (uint32_t i = 0; i < n; ++i) {
                ReadItem(value, itemType, p + TW_ENUMERATION_HEADER + i * size);
                const uint8_t* match = UsableValue(r, value) ? FindPossible(r, value, r.possibleCount) : nullptr;
                if (match) memcpy(r.current, match, size);
            }
            answer = {TWRC_SUCCESS, TWCC_SUCCESS};
        }
    }
    GlobalUnlock(cap->hContainer);
    return answer;
}

// The pixel type whose bit depth ICAP_BITDEPTH stands for.
uint16_t CurrentPixelType() {
    // Without the user interface the negotiated value counts. Otherwise frame 0 decides, and its
    // type is copied into the storage so that ICAP_PIXELTYPE and the bit depth answer for the same
    // type.
    if (g_NoUiMode) return caps::CurrentU16(ICAP_PIXELTYPE);
    uint16_t type = FrameAt(0).pixelType;
    caps::SetCurrentU16(ICAP_PIXELTYPE, type);
    return type;
}

}  // namespace

int CDsAssistor::InitCaps() { return g_capTable.Init(); }

// Until the next InitCaps no id finds a record, so NegotiateCap answers TWCC_CAPUNSUPPORTED.
void CDsAssistor::ClearCaps() { g_capTable.Clear(); }

TW_UINT16 CDsAssistor::NegotiateCap(TwainTriplet* triplet, TW_UINT16* conditionCode) {
    Answer answer = {TWRC_FAILURE, TWCC_CAPUNSUPPORTED};
    TW_CAPABILITY* cap = triplet ? static_cast<TW_CAPABILITY*>(triplet->pData) : nullptr;
    if (!cap) {
        if (conditionCode) *conditionCode = TWCC_BADVALUE;
        return TWRC_FAILURE;
    }
    TW_UINT16 id = cap->Cap;
    // The bit depths have one record per pixel type, and the pixel type is the offset: type 2
    // gives 0x9002, whose values are 24 and 48. A type without such a record ends as unsupported.
    if (id == ICAP_BITDEPTH) id = TW_UINT16(CUSTOM_BITDEPTH_BW + CurrentPixelType());
    if (CapabilityRecord* r = g_capTable.Find(id)) {
        // Runs the operation only if the record's message bits allow it; a set on a get-only
        // capability gives TWCC_CAPBADOPERATION and changes nothing.
        auto needs = [&](uint32_t bit, Answer (*fn)(CapabilityRecord&, TW_CAPABILITY*)) {
            answer = (r->messages & bit) ? fn(*r, cap) : Answer{TWRC_FAILURE, TWCC_CAPBADOPERATION};
        };
        // A set or a reset of the pixel type (also a refused value) becomes frame 0's pixel type,
        // so that a later ICAP_BITDEPTH answers for it and does not bring an older one back.
        auto frameFollows = [&](uint32_t bit) {
            if (r->id == ICAP_PIXELTYPE && (r->messages & bit)) FrameAt(0).pixelType = caps::CurrentU16(ICAP_PIXELTYPE);
        };
        switch (triplet->MSG) {
            case MSG_GET: needs(TWQC_GET, CapGet); break;
            case MSG_GETCURRENT:
                needs(TWQC_GETCURRENT, [](CapabilityRecord& rr, TW_CAPABILITY* c) { return CapGetCurrentOrDefault(rr, c, true); });
                break;
            case MSG_GETDEFAULT:
                needs(TWQC_GETDEFAULT, [](CapabilityRecord& rr, TW_CAPABILITY* c) { return CapGetCurrentOrDefault(rr, c, false); });
                break;
            case MSG_SET:
                needs(TWQC_SET, CapSet);
                frameFollows(TWQC_SET);
                break;
            case MSG_RESET:
                needs(TWQC_RESET, CapReset);
                frameFollows(TWQC_RESET);
                break;
            case MSG_QUERYSUPPORT: answer = CapQuerySupport(*r, cap); break;
            default: break;
        }
    }
    const TW_IDENTITY& app = GetAppIdentity();
    // Hosts up to protocol 1.5 get TWCC_BADCAP for the condition codes above 12, among them
    // unsupported capability and bad operation. The return code stays the same.
    if (app.ProtocolMajor <= 1 && app.ProtocolMinor <= 5 && answer.cc > 12) answer.cc = TWCC_BADCAP;
    if (conditionCode) *conditionCode = answer.cc;
    return answer.rc;
}

bool CDsAssistor::IsFeederEnabled() { return caps::CurrentU16(CAP_FEEDERENABLED) != 0; }

// Stores the frame directly, without a look at the possible list, so the caller has to pass
// ordered edges in inches. A later MSG_GET of ICAP_FRAMES answers with it.
void CDsAssistor::SetCurrentFrame(float top, float left, float right, float bottom) {
    const float frame[4] = {top, left, right, bottom};
    caps::SetCurrentFrame(frame);
}
