// The controller's line-conversion object: staging areas of three planes of 43008 samples.
#pragma once
#include <stdint.h>

#include "MessageCenter.h"

class LineConverter : public MessageCenter {
public:
    LineConverter();
    ~LineConverter();
    bool Constructed() const { return MessageCenter::Constructed() && staging8 && staging16; }

    static constexpr uint32_t kPlanePixels = 43008;
    uint8_t* staging8 = nullptr;    // 3 x 43008 bytes (129024)
    uint16_t* staging16 = nullptr;  // 3 x 43008 samples (258048 bytes)

    // Line operations of the image delivery, in place or from source to destination.
    void PlanarToPixel(uint8_t sampleBits, uint32_t pixels, uint32_t lines, uint8_t* buffer);
    void PixelToPlanar(uint8_t sampleBits, uint32_t pixels, uint32_t lines, uint8_t* buffer);
    void HighBytes(bool singleChannel, uint32_t pixels, uint32_t lines, const uint16_t* source, uint8_t* destination);
    void ToBitonal(uint32_t pixels, uint32_t lines, const uint8_t* source, uint8_t* destination);
    void BitsToBytes(uint32_t pixels, uint32_t lines, const uint8_t* source, uint8_t* destination);
    void SwapOrder(bool planar, uint8_t sampleBits, uint32_t pixels, uint32_t lines, uint8_t* buffer);
};
