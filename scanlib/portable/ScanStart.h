// Window-free arithmetic of the start of a scan: the sensor rows, the model's factor table and
// the horizontal and vertical start of the scan window.
#pragma once
#include <stdint.h>

namespace scanstart {

// One 12-byte sensor row: stagger ratio s0, second-mode ratio s1, colour line gap (optical lines)
// for sensor mode 0 and 1, stagger line offset (optical lines), horizontal and vertical correction.
struct SensorRow {
    uint8_t staggerRatio;
    uint8_t secondRatio;
    uint8_t colourGap[2];
    uint8_t staggerLines;
    int16_t xCorrection;
    int16_t yCorrection;
    // Segmented (class-1) sensors: segment length and first gap in pixels; 0 = no gaps.
    uint16_t segmentLength;
    uint16_t firstGap;
};
const SensorRow& SensorRowOf(uint8_t sensorIndex);
// Stagger pixel shift: the difference of the two values of the sensor's row for the sensor mode.
int StaggerPixelShift(uint8_t sensorIndex, uint8_t sensorMode);
// The model's pixel factor at a resolution index (1, 2, 3, 4, 6, 8, 12, 16 or 24).
uint8_t ModelFactor(uint8_t modelIndex, uint8_t resolutionIndex);

// The stagger of a class-0 sensor shows when s0 > optical / horizontal resolution.
bool StaggerShows(uint8_t sensorClass, uint8_t s0, uint16_t opticalDpi, uint16_t xDpi);

struct StartInput {
    uint8_t sensorClass = 0;
    uint8_t sensorIndex = 0;
    uint8_t sensorMode = 0;
    uint8_t pixelRatio = 1;
    uint16_t opticalDpi = 1200;
    uint16_t motorDpi = 1200;
    uint16_t xDpi = 300;
    bool colour = true;
};

// Horizontal start in optical pixels: left + source start pixel + f x stagger shift, rounded
// toward zero to an even number (f = 1 for class-1 sensors or a pixel ratio of at least s0).
uint32_t HorizontalStart(const StartInput& in, uint32_t left, uint32_t sourceStartPixel);
// Colour line gap and stagger offset in motor steps (e1, e2).
int32_t ColourGapSteps(const StartInput& in);
int32_t StaggerSteps(const StartInput& in);
// Vertical start in motor steps: top + base + e2 - e1, at least 0.
uint32_t VerticalStart(const StartInput& in, uint32_t top, int32_t base);

}  // namespace scanstart
