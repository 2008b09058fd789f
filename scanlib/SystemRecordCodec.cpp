/*
 * Validates and rebuilds the record as raw bytes, going through memcpy so that the caller's buffer
 * needs no particular alignment. A record is sound when both its byte sum and its version tag
 * match; Rebuild produces one that passes both tests.
 */
#include "SystemRecordCodec.h"

#include <stdio.h>
#include <string.h>

#include "SystemRecord.h"

namespace recordcodec {

// The largest possible sum is 464 * 255 = 118320, so the 32-bit total cannot wrap.
uint32_t BodySum(const uint8_t* record) {
    uint32_t sum = 0;
    for (size_t i = kSystemRecordBodyOffset; i < kSystemRecordBodyOffset + kSystemRecordBodyBytes; ++i)
        sum += record[i];
    return sum;
}

// A block of all zeros passes (0 equals 0); TagMatches is what rejects it.
bool ChecksumMatches(const uint8_t* record) {
    uint32_t stored;
    memcpy(&stored, record, 4);
    return stored == BodySum(record);
}

void StoreChecksum(uint8_t* record) {
    const uint32_t sum = BodySum(record);
    memcpy(record, &sum, 4);
}

bool TagMatches(const uint8_t* record) {
    return memcmp(record + offsetof(SystemRecord, versionTag), kVersionTag, sizeof kVersionTag) == 0;
}

std::string CreationText(unsigned month, unsigned day, unsigned year, unsigned hour, unsigned minute,
                         unsigned second) {
    // The remainders hold each number to two digits, so 2024 gives "24" and the text is 19
    // characters.
    char text[32];
    snprintf(text, sizeof text, "[%02u/%02u/%02u-%02u:%02u:%02u]", month % 100, day % 100, year % 100, hour % 100,
             minute % 100, second % 100);
    return text;
}

void Rebuild(uint8_t* record, const char* creationText, const Geometry& geometry, uint8_t instantWarmup) {
    // This wipes the buffer first, so creationText must not point into record.
    memset(record, 0xFF, sizeof(SystemRecord));
    SystemRecord rec;
    memcpy(&rec, record, sizeof rec);
    memset(rec.creationText, 0, sizeof rec.creationText);
    // Copies at most 19 characters; the zeroed last byte stays as terminator.
    if (creationText) strncpy(rec.creationText, creationText, sizeof rec.creationText - 1);
    memcpy(rec.versionTag, kVersionTag, sizeof kVersionTag);
    rec.calibrationResIndex = 0;
    rec.calibrationMode = 0;
    rec.scanCounter = 0;
    rec.instantWarmup = instantWarmup;
    rec.markFound = 0;
    rec.boxFound = 0;
    rec.stripOffset = geometry.stripOffset;
    rec.filmStripOffset = geometry.filmStripOffset;
    rec.stripLength = geometry.stripLength;
    rec.lightBoxPosition = geometry.lightBoxPosition;
    memset(rec.storedMask, 0, sizeof rec.storedMask);
    memcpy(record, &rec, sizeof rec);
    // Must come last, as the sum covers the fields set above.
    StoreChecksum(record);
}

void CopyCreationText(const uint8_t* record, char out[20]) {
    memcpy(out, record + offsetof(SystemRecord, creationText), 19);
    out[19] = '\0';
}

}  // namespace recordcodec
