// Identity of the served model, shared by the library and the simulated device.
// The USB vendor id 0xF058 is a placeholder of this project: it belongs to no real vendor and is
// not one that a real device would report. The product id is likewise ours.
#pragma once
#include <stdint.h>

constexpr uint16_t kZ58UsbVendorId = 0xF058;
constexpr uint16_t kZ58UsbProductId = 0x0842;
// A vendor and product id that discovery does not accept (for a foreign device in tests).
constexpr uint16_t kForeignUsbVendorId = 0xF059;
constexpr uint16_t kForeignUsbProductId = 0x0001;

// Model index of the served model in the library's 12-entry model table ("Yarrick").
constexpr uint8_t kZ58ModelIndex = 8;

// Resolution masks of the served model over the 24-entry resolution table
// (25, 50, 75, 100, 125, 150, 200, 250, 300, 400, 500, 600, 800, 1000, 1200, 1600, 2000, 2400,
//  3200, 4000, 4800, 6400, 8000, 9600; bit 0 = 25 dpi).
// Horizontal: 50, 75, 100, 150, 200, 300, 400, 600, 800, 1200 (the hardware resolutions).
// Vertical: those and 1600, 2400, 3200, 4800.
// The adapter asks for 50 ... 1200 across and up to 4800 down; all are accepted.
constexpr uint32_t kZ58XResolutionMask = 0x00005B6Eu;
constexpr uint32_t kZ58YResolutionMask = 0x0016DB6Eu;

constexpr uint16_t kZ58OpticalResolution = 1200;
constexpr uint16_t kZ58MotorResolution = 1200;
