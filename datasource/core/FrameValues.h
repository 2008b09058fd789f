// The per-frame values of a scan request (eight frames), process-wide.
#pragma once
#include <stdint.h>

struct FrameValues {
    uint16_t pixelType;   // 0 black-and-white, 1 grey, 2 colour
    uint16_t bwBits;
    uint16_t grayBits;
    uint16_t colourBits;
    float rect[4];        // top, left, right, bottom, inches
    uint32_t xResolution;
    uint32_t yResolution;
    int32_t descreen;     // 0 none, 1 175 lpi, 2 135 lpi, 3 85 lpi
    int32_t sharpness;    // 0 none
};

constexpr int kFrameCount = 8;
extern FrameValues g_FrameValues[kFrameCount];

// Sets all eight frames to their initial values.
void ResetFrameValues();
// Frame f clamped to 0..7.
FrameValues& FrameAt(int f);
