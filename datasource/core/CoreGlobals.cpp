#include "CoreGlobals.h"

// All constant-initialised, so they hold their values before any dynamic initialiser runs.
int g_KeepOpen = 1;
int g_NoUiMode = 0;
int g_JobsPresent = 0;
char g_HostProgramName[z58::kHostNameField] = {};
char g_HostProductName[z58::kHostNameField] = {};
int g_EightBitHost = 0;
int g_FrameRewind = 0;
int g_Version4 = 0;

int g_PendingCount = 0;
int g_JobCount = 0;
int g_PendingRearm = 1;
// Nothing to end before the first transfer: a MSG_ENDXFER then touches no window.
int g_EndOfScanDone = 1;
int g_StatusShown = 0;
int g_FrameCounter = 0;

int g_FrameSharpness = 0;
int g_FrameDescreen = 0;

int g_ScanBusy = 0;
int g_ScanCancelled = 0;

HANDLE g_UiMutex = nullptr;
const char kUiMutexName[] = "Corvex KOVALTE Z58 Twain User Interface Mutex Object";

BYTE* g_LineBuffer = nullptr;
