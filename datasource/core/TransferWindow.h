// What the transfers do to the main window: grey it out while they scan, give it back after.
#pragma once

// Disables the main window (and its visible multi-scan panel) and greys the Preview and Scan
// buttons until the end of the scan.
void DisableWindowForTransfer();
// After a transfer: enabled, except after a finished frame that is not the window's last one.
void ApplyWindowRule(bool done, int frame);
// The Preview and Scan buttons enabled again.
void RestoreToolbarButtons();
// Rotation and mirror codes of the frame about to be delivered.
void FetchOrientation();
// The preview view holds frames (multi-frame mode with at least one frame).
bool WindowHoldsFrames();
