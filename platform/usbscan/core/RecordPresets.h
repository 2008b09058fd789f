// The 512-byte system records a scenario can place in chip memory: blank (the fill byte), a valid
// record of a scanner that was set up once, one with a wrong checksum, one with a wrong version tag.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace usbsim {

uint32_t RecordChecksum(const uint8_t* record);  // byte sum of bytes 4..467
// Empty for "blank".
std::vector<uint8_t> MakeRecordPreset(const std::string& kind);

}  // namespace usbsim
