// Module-wide plain values of the data source core, written only on the host's thread.
#pragma once
#include <windows.h>

#include "HostProfile.h"

// Data source object and open/enable flags.
extern int g_KeepOpen;           // 1 at load; cleared by the sink's close request with nonzero
extern int g_NoUiMode;           // 1 from an enable without the window until the next enable
extern int g_JobsPresent;        // set by the scan request when the preview holds frames
extern char g_HostProgramName[z58::kHostNameField];
extern char g_HostProductName[z58::kHostNameField];
extern int g_EightBitHost;
extern int g_FrameRewind;
extern int g_Version4;

// Pending transfers and the end of a scan.
extern int g_PendingCount;
extern int g_JobCount;           // copy of the preview view's number of frames
extern int g_PendingRearm;       // 1 at load and whenever the window starts a scan
extern int g_EndOfScanDone;      // 1 once the end of the current scan was handled
extern int g_StatusShown;        // a scanner status message was shown since the last preparation
extern int g_FrameCounter;       // frames transferred in the current scan request

// The current frame's image choices, set when a scan is prepared.
extern int g_FrameSharpness;     // 0 none, 1 sharpen, 2 sharpen more
extern int g_FrameDescreen;      // 0 none, 1 to 3

// Scan progress.
extern int g_ScanBusy;           // a scan is being prepared or read
extern int g_ScanCancelled;      // set by the progress dialog's Cancel button

// The named user-interface mutex, taken by the scanner device and given up at close.
extern HANDLE g_UiMutex;
extern const char kUiMutexName[];

// Buffers shared by the scanner device and the memory transfer.
constexpr DWORD kLineBufferSize = 3145728;
extern BYTE* g_LineBuffer;       // allocated by the assistor's constructor
