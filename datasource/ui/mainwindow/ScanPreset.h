// One scan choice: a one-touch preset, a job's General Setting values.
#pragma once
#include <stdint.h>

struct ScanPreset {
    uint8_t colourMode;   // colour-mode index
    int32_t resolution;   // resolution index 0..9, 10 custom
    uint8_t descreen;     // 0 none, 1 175 lpi, 2 135 lpi, 3 85 lpi
    int32_t paperSize;    // 0 A4, 1 B5, 2 Letter
};
