// The chip's gamma tables: entry[v] is the first 16-bit input at which output v starts. Builds the
// 65536-entry lookup that the scan engine applies to 8-bit output.
#pragma once
#include <cstdint>
#include <vector>

namespace usbsim {

// entries: 256 words; lowClip/highClip: the flags of register 0x08 for this channel; falling: bit 6.
std::vector<uint8_t> BuildGammaLut(const uint16_t* entries, bool lowClip, bool highClip, bool falling);

}  // namespace usbsim
