/*
 * Builds the bytes of a scanner's system record for a named preset. The struct is filled with
 * 0xFF, the known fields are set over that, and the result is copied to a byte vector whose first
 * four bytes then take the sum of the body. A kind other than blank, badtag or badsum gives the
 * valid record, without an error.
 */
#include "RecordPresets.h"

#include <cstring>

#include "scanlib/SystemRecord.h"

namespace usbsim {

uint32_t RecordChecksum(const uint8_t* r) {
    uint32_t s = 0;
    for (size_t i = kSystemRecordBodyOffset; i < kSystemRecordBodyOffset + kSystemRecordBodyBytes; ++i) s += r[i];
    return s;
}

std::vector<uint8_t> MakeRecordPreset(const std::string& kind) {
    if (kind == "blank") return {};
    // Like a record the library has just rebuilt: bytes no field covers are 0xFF.
    SystemRecord rec;
    std::memset(&rec, 0xFF, sizeof rec);
    std::memset(rec.creationText, 0, sizeof rec.creationText);
    std::memset(rec.versionTag, 0, sizeof rec.versionTag);
    rec.calibrationResIndex = 0;
    rec.calibrationMode = 0;
    rec.scanCounter = 0;
    rec.instantWarmup = 0;
    rec.markFound = 0;
    rec.boxFound = 0;
    rec.filmStripOffset = 0;
    rec.lightBoxPosition = 354;
    std::memset(rec.storedMask, 0, sizeof rec.storedMask);
    std::memset(rec.clampCode, 0, sizeof rec.clampCode);
    std::memset(rec.offsetCode, 0, sizeof rec.offsetCode);
    std::memset(rec.gainCode, 0, sizeof rec.gainCode);
    std::memcpy(rec.creationText, "[12/18/26-09:30:00]", 19);
    std::memcpy(rec.versionTag, kind == "badtag" ? "PL-2.00.10X" : "PL-3.12.20X", 11);
    rec.glassEdgePixel = 354;
    rec.glassEdgeLine = 591;
    rec.filmEdgePixel = 354;
    rec.filmEdgeLine = 591;
    rec.stripOffset = 94;
    rec.stripLength = 0.24f;
    std::memset(rec.darkOffsetDecided, 0xFF, sizeof rec.darkOffsetDecided);
    std::memset(rec.lumenCode, 255, sizeof rec.lumenCode);
    for (auto& l : rec.calibrationLuminance) l = 65535;
    rec.stableLuminance[0] = rec.stableLuminance[1] = 65535;
    std::vector<uint8_t> out(sizeof rec);
    std::memcpy(out.data(), &rec, sizeof rec);
    // Summed once the fields are final. The sum covers the body only, so writing it into the first
    // four bytes does not alter it; badsum stores it one too high.
    uint32_t sum = RecordChecksum(out.data());
    if (kind == "badsum") sum += 1;
    std::memcpy(out.data(), &sum, 4);
    return out;
}

}  // namespace usbsim
