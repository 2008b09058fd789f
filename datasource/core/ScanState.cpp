#include "ScanState.h"

#include "ScanSettings.h"

#include <memory>

int g_IsPreviewScan = 0;
int g_RequestedXResolution = 0;
int g_RequestedYResolution = 0;
int g_ImageWidth = 0;
int g_ScanJobIndex = 1;
int g_LineArtThreshold[8] = {128, 128, 128, 128, 128, 128, 128, 128};
CScanSettings* g_ScanSettingsA = nullptr;
CScanSettings* g_ScanSettingsB = nullptr;

int g_FramesPresent = 0;
int g_PixelsPerLine = 0;
int g_FilmDoubleDepth = 0;
int g_ScannedResolution = 0;
float g_ColumnDropPeriod = 0.0f;
float g_ColumnDropFlag = 0.0f;
int g_AdjustTablesFlag = 0;
int g_CurveTablesFlag = 0;
BYTE g_DescreenChoice = 0;
BYTE g_SharpnessChoice = 0;
LineFilterState g_LineFilter = {0, 0, 0};

namespace {
// Made here only when nobody else provided the objects; they live as long as the module and go
// with it when it is unloaded.
std::unique_ptr<CScanSettings> g_madeA, g_madeB;

CScanSettings& Ensure(CScanSettings*& slot, std::unique_ptr<CScanSettings>& made) {
    if (!slot) {
        made = std::make_unique<CScanSettings>();
        slot = made.get();
    }
    return *slot;
}
}  // namespace

CScanSettings& ScanSettingsA() { return Ensure(g_ScanSettingsA, g_madeA); }
CScanSettings& ScanSettingsB() { return Ensure(g_ScanSettingsB, g_madeB); }
