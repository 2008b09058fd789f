// The setup values that Pel_SetupScan leaves in the controller, and the window-free check and
// conversion of a ScanSetup record into them.
#pragma once
#include <stdint.h>

#include <functional>

#include "PelTypes.h"

struct SetupValues {
    // Source
    uint8_t transparency = 0;   // also the setting XPA_Operation_Mode
    uint8_t accessory4 = 0;
    uint8_t accessory8 = 0;
    uint8_t filmWindow = 0;
    uint8_t filmType = 0;       // 0 positive, 1 negative
    uint8_t lightPath = 0;      // 0 reflective, 1 positive film, 2 negative film
    uint8_t negativeFilm = 0;   // cleared by Pel_SetTargetWhiteCode
    uint8_t negativeFilmKept = 0;
    uint8_t smartOption = 0;
    // Mode
    uint8_t mode = 0;           // as scanned: line art becomes grey
    uint8_t bitCode = 0x08;     // as scanned
    uint8_t colorFlag = 0;
    uint8_t lineArtFlag = 0;    // the request
    uint8_t sixteenBit = 0;
    uint8_t colorOrder = 36;    // 6 exchanges red and blue
    uint8_t planar = 0;
    // Window in device units
    uint16_t left = 0, right = 0;    // optical pixels
    uint16_t top = 0, bottom = 0;    // motor steps
    uint16_t width = 0;              // optical pixels
    uint16_t height = 0;             // motor steps
    // Resolutions
    uint16_t requestedXResolution = 0;
    uint16_t xResolution = 0;        // effective
    uint16_t yResolution = 0;
    // Size
    uint16_t pixelsPerLine = 0;
    uint32_t linesToScan = 0;
    uint32_t linesToReport = 0;
    uint32_t remainingLines = 0;
    uint8_t extraLines = 0;          // lines scanned beyond those reported
    double bytesPerLine = 0;         // before line-art packing
    uint32_t deliveredBytesPerLine = 0;
    double totalBytes = 0;
    // Tone tables
    const uint16_t* toneTablePointer = nullptr;
    uint8_t toneTablesGiven = 0;
    // Time-out in seconds
    uint16_t timeoutSeconds = 600;
};

// What the check needs of the open device and the settings.
struct SetupContext {
    uint16_t opticalResolution = 0;
    uint16_t motorResolution = 0;       // Motor_FStep_Resolution
    float fullWidthMm = 0;              // Scan_Window_Full_Width
    float fullLengthMm = 0;             // Scan_Window_Full_Lenth
    float filmWidthMm = 0;              // the accessory's film window
    float filmLengthMm = 0;
    uint8_t accessoryRowLastNonzero = 0;  // film-window flag of the accessory row
    uint32_t xMask = 0, yMask = 0;
    uint8_t smartScanRunning = 0;       // the flag set by Pel_SmartScan
    uint8_t accessoryDetection = 1;
    uint8_t sensorClass = 0;
    uint8_t staggerRatio = 2;           // first byte of the sensor row
    // Settings read
    uint8_t shadingTreatNone = 0, imageFuzzySmooth = 0, imageMaskStagger = 0, scanTimerDynamic = 0;
    // Asked for source 2, 4 and 8 when accessory detection is on: true when present.
    std::function<bool(uint8_t accessoryType)> accessoryPresent;
};

// Settings that a setup may switch on.
struct SetupSwitches {
    uint8_t qualitySpeed = 0;      // Scan_Quality_Speed switched on
    uint8_t gammaCorrectSoft = 0;  // Gamma_Correct_Soft switched on
};

// Lines wider than this are beyond every line buffer of the library.
constexpr uint32_t kMaxPixelsPerLine = 43008;

// Steps 3 to 20 of the setup: checks the record against the context, fills the setup values,
// writes pixels per line and lines back into the record from step 15 on. The tone tables are
// not copied here (the caller copies them when toneTablesGiven is set). Returns a PelErrorCode.
uint8_t ApplyScanSetup(ScanSetup& record, const SetupContext& context, SetupValues& values,
                       SetupSwitches& switches);

// Inches rounded to 0.01 from millimetres: mm / 25.4, x 100, + 0.5, truncated, x 0.01.
float MillimetresToInches(float mm);
// Lowest offered resolution of a mask; for the transparency unit bits below 100 dpi are passed
// over while another set bit follows. 0 for an empty mask.
uint16_t LowestResolution(uint32_t mask, bool transparency);
// Position 0..13 of a resolution in the slot list; 0 when not listed.
uint8_t ResolutionIndex(uint16_t dpi);
// Position 0..8 of a factor in 1, 2, 3, 4, 6, 8, 12, 16, 24; 0 when not listed.
uint8_t FactorIndex(uint8_t factor);
