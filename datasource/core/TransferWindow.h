// What the transfers and the end of a scan do to the main window: grey it out while they scan,
// give it and its toolbar back after.
#pragma once

// Disables the main window (and its visible multi-scan panel) and greys the Advanced-mode Preview
// and the Scan button (their disabled bitmaps in every state) until the end of the scan.
void DisableWindowForTransfer();
// After a transfer: enabled, except after a finished frame that is not the window's last one; the
// visible multi-scan panel follows.
void ApplyWindowRule(bool done, int frame);
// The two Preview buttons and the Scan button enabled again with their normal bitmaps.
void RestoreToolbarButtons();
// The end of a scan: those three buttons and the rest of the toolbar enabled, the preview tools
// as the preview allows, the multi-scan panel enabled.
void RestoreToolbarAfterScan();
// Rotation and mirror codes of the frame about to be delivered.
void FetchOrientation();
// The preview view holds frames (multi-frame mode with at least one frame).
bool WindowHoldsFrames();
