// The main dialog's toolbar and task buttons: module-wide objects, built when the module loads and
// subclassed onto the controls of every new main dialog. The data source core greys and restores
// the Preview and Scan buttons around a transfer through them.
#pragma once
#include "SkinButton.h"

extern CSkinButton g_btnQuit;
extern CSkinButton g_btnMode;
extern CSkinButton g_btnSelectTool;
extern CSkinButton g_btnDragTool;
extern CSkinButton g_btnZoomTool;
extern CSkinButton g_btnPresets;
extern CSkinButton g_btnHelp;
extern CSkinButton g_btnTaskPhotograph;
extern CSkinButton g_btnTaskMagazine;
extern CSkinButton g_btnTaskOcr;
extern CSkinButton g_btnTaskWeb;
extern CSkinButton g_btnTaskCustom;
extern CSkinButton g_btnPreviewPrimary;
extern CSkinButton g_btnPreviewAdvanced;
extern CSkinButton g_btnScan;
extern CSkinButton g_btnLoadSettings;
extern CSkinButton g_btnSaveSettings;
extern CSkinButton g_btnResetSettings;
extern CSkinButton g_btnGeneralSettingTab;
extern CSkinButton g_btnImageAdjustTab;
extern CSkinButton g_btnUnit;
