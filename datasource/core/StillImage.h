// The still-image service: the scanner's hardware-button notifications and its presence.
#pragma once
#include <windows.h>

enum class StiOutcome {
    Switched,       // the scanner was found and switched
    NoDevices,      // the service lists no device at all
    NotListed,      // devices are listed, the scanner is not among them
    ServiceFailed,  // no service object, or the list failed while reporting devices
};

// The still-image device name of the scanner.
extern const char kStiDeviceName[];

// Switches the hardware notifications of the device named kStiDeviceName on or off.
StiOutcome SetScannerButtonNotifications(BOOL enable);

// Whether the service lists a device whose description is kStiDeviceName.
BOOL IsScannerListed();
