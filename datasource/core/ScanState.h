// Module-wide state of the scan in progress, shared by the scanner device, the transfers and the
// window. Plain values, written and read on the host's thread only.
#pragma once
#include <windows.h>

class CScanSettings;

// Inputs of the scanner device, set by the scan and preview requests and the transfers.
extern int g_IsPreviewScan;            // the current scan is a preview (copy taken with the record)
extern int g_RequestedXResolution;     // requested resolutions of the current scan, dpi
extern int g_RequestedYResolution;
extern int g_ImageWidth;               // width of the output lines in pixels
extern int g_ScanJobIndex;             // job counter shown by the progress window (the window sets 0)
extern int g_ScanRequested;            // set by the window when the user starts a scan
extern CScanSettings* g_ScanSettingsA; // global A: adjustment tables (the device makes one if null)
extern CScanSettings* g_ScanSettingsB; // global B: curve tables

// Written by PrepareScan.
extern int g_FramesPresent;            // the preview view holds frames
extern int g_PixelsPerLine;            // pixels per line of the scan after rounding
extern int g_FilmDoubleDepth;          // film scanned at twice the requested depth
extern int g_ScannedResolution;        // the record's vertical resolution
extern float g_ColumnDropPeriod;       // scanned / (scanned - requested), or 0
extern float g_ColumnDropFlag;         // 1.0 while columns are dropped
extern int g_AdjustTablesFlag;         // apply global A's tables to the image
extern int g_CurveTablesFlag;          // apply global B's tables to the image
extern BYTE g_DescreenChoice;
extern BYTE g_SharpnessChoice;

// Per-line filter state of the memory transfer's line pipeline; PrepareScan resets it.
struct LineFilterState {
    int ringPosition;
    int linesIn;
    int linesOut;
};
extern LineFilterState g_LineFilter;

// Global A and B, created on first use when the window has not provided them.
CScanSettings& ScanSettingsA();
CScanSettings& ScanSettingsB();

// Before a scan from the window: every job of the preview view (multi-job mode) has its record
// applied to its scan slot; without jobs the current pages are captured and applied as job 0.
void ApplyJobsBeforeScan();
