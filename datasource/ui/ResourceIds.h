// Resource numbers of the data source module (both languages).
#pragma once

// String table.
#define IDS_BRAND 9
#define IDS_MEMORY_NOT_ENOUGH 11
#define IDS_INIT_SCANNER_ERROR 14
#define IDS_NOT_CONNECTED 15
#define IDS_CREATE_UI_FAIL 16
#define IDS_DS_IN_USE 17
#define IDS_PARAMETER_ERROR 18
#define IDS_CANCEL 41
#define IDS_WARM_UP 80
#define IDS_SCAN_JOB 81
#define IDS_SCAN_TO 82
#define IDS_SCAN_JOB_ONE 90

// Dialogs.
#define IDD_SCAN_PROGRESS 10004
#define IDD_MAIN 10008

// Main dialog controls.
#define IDC_QUIT 10001
#define IDC_SCAN 10015

// Progress dialog controls.
#define IDC_WARMUP_LABEL 1042
#define IDC_JOB_LABEL 1043
#define IDC_DEST_CAPTION 1044
#define IDC_DEST_LABEL 1045
#define IDC_PROGRESS_BAR 10001
#define IDC_PROGRESS_CANCEL 10003

// --- Framework prompts ------------------------------------------------------------------------
// Strings the framework loads from the module's string table by its own numbers: the data
// exchange's parse prompts AFX_IDP_PARSE_INT, AFX_IDP_PARSE_REAL and AFX_IDP_PARSE_UINT.
#include <afxtextids.h>
