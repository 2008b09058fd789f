// Checks and rebuilds the scanner's 512-byte record (SystemRecord.h). Window-free.
#pragma once
#include <stdint.h>

#include <string>

namespace recordcodec {

constexpr char kVersionTag[12] = "PL-3.12.20X";

// Byte sum of the body (bytes 4 to 467), modulo 2^32.
uint32_t BodySum(const uint8_t* record);
bool ChecksumMatches(const uint8_t* record);
void StoreChecksum(uint8_t* record);
// The 12-byte version tag, NUL included, compared as bytes.
bool TagMatches(const uint8_t* record);

// "[MM/DD/YY-HH:MM:SS]" (19 characters).
std::string CreationText(unsigned month, unsigned day, unsigned year, unsigned hour, unsigned minute,
                         unsigned second);

struct Geometry {
    int16_t stripOffset;
    uint16_t filmStripOffset;
    float stripLength;
    uint16_t lightBoxPosition;
};
// A fresh record: 0xFF everywhere no field covers, the creation text, the tag, counters, flags and
// masks 0, the geometry defaults and the instant warm-up state; checksum stored.
void Rebuild(uint8_t* record, const char* creationText, const Geometry& geometry, uint8_t instantWarmup);

// The creation text as a terminated string of at most 19 characters (the device's bytes need
// not hold a terminator).
void CopyCreationText(const uint8_t* record, char out[20]);

}  // namespace recordcodec
