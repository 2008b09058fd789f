// Resource numbers of the data source module (both languages). The index of which dialog and
// bitmap belongs to which window is datasource/res/README.md.
#pragma once

// =============================================================================================
// String table
// =============================================================================================

// Messages of the core.
#define IDS_BRAND 9
#define IDS_MEMORY_NOT_ENOUGH 11
#define IDS_INIT_SCANNER_ERROR 14
#define IDS_NOT_CONNECTED 15
#define IDS_CREATE_UI_FAIL 16
#define IDS_DS_IN_USE 17
#define IDS_PARAMETER_ERROR 18

// Messages of the window.
#define IDS_DESCREEN_FAIL 22
#define IDS_CONFIRM_DISCARD_SIZE 23      // "Document size is changed, so delete the image?"
#define IDS_NO_STANDBY 31
#define IDS_NO_SHUTDOWN 32
#define IDS_DISCARD_PREVIEW_SIZE 33      // "Document size is changed, delete the preview image!"
#define IDS_IMAGE_TOO_LARGE 83
#define IDS_DISK_TOO_LOW 84
#define IDS_WIDTH_TOO_SMALL 86
#define IDS_HEIGHT_TOO_SMALL 87
#define IDS_EIGHT_TASKS 91
#define IDS_FILE_NOT_COMPATIBLE 101
#define IDS_SELECT_FILM 110
#define IDS_SHARPEN_FAIL 112
#define IDS_DISCARD_PREVIEW_SOURCE 113
#define IDS_DISCARD_PREVIEW_DESCREEN 114
#define IDS_SIX_TASKS 117
#define IDS_PREVIEW_BEFORE_MULTISCAN 138

// The range message: prefix, " %d", IDS_RANGE_TO, " %d", IDS_RANGE_END (the value form starts
// with IDS_RANGE_VALUE_PREFIX instead).
#define IDS_RANGE_INT_PREFIX 25
#define IDS_RANGE_TO 26
#define IDS_RANGE_END 27
#define IDS_RANGE_VALUE_PREFIX 29

// Captions and tooltips.
#define IDS_PREVIEW 7
#define IDS_TASK_PHOTOGRAPH 34
#define IDS_TASK_MAGAZINE 35
#define IDS_TASK_OCR 36
#define IDS_TASK_WEB 37
#define IDS_TASK_CUSTOM 38
#define IDS_CLOSE 39
#define IDS_OK 40
#define IDS_CANCEL 41
#define IDS_INCH 42
#define IDS_CM 43
#define IDS_QUIT 44
#define IDS_TIP_ENTER_ADVANCED 45
#define IDS_TIP_ENTER_PRIMARY 46
#define IDS_TIP_SELECT_TOOL 47
#define IDS_TIP_DRAG_TOOL 48
#define IDS_TIP_ZOOM_TOOL 49
#define IDS_TIP_BATCH_SCAN 50
#define IDS_TIP_PRESETS 51
#define IDS_TIP_LOAD_SETTINGS 52
#define IDS_TIP_SAVE_SETTINGS 53
#define IDS_TIP_RESET_SETTINGS 54
#define IDS_GENERAL_SETTING 55
#define IDS_IMAGE_ADJUST 56
#define IDS_GENERAL_ADJUST 57
#define IDS_CURVES 58
#define IDS_LEVEL 59
#define IDS_HSB 60
#define IDS_TIP_HELP 61
#define IDS_SCAN 62
#define IDS_ABOUT_DRIVER 89
#define IDS_ADD 92
#define IDS_INFO_CAPTION 100
#define IDS_BEAUTIFUL 115
#define IDS_COMMON 116
#define IDS_SCAN_FILM 130
#define IDS_TIP_FLIP 131
#define IDS_TIP_ROTATE_CCW 132
#define IDS_TIP_ROTATE_CW 133

// Combo items.
#define IDS_PLATEN 63
#define IDS_MODE_BW 64
#define IDS_MODE_GRAY8 65
#define IDS_MODE_GRAY16 66
#define IDS_MODE_COLOR24 67
#define IDS_MODE_COLOR48 68
#define IDS_DESCREEN_NONE 69
#define IDS_DESCREEN_175 70
#define IDS_DESCREEN_135 71
#define IDS_DESCREEN_85 72
#define IDS_SIZE_A4 73
#define IDS_SIZE_B5 74
#define IDS_SIZE_LETTER 75
#define IDS_CHANNEL_RGB 76
#define IDS_CHANNEL_RED 77
#define IDS_CHANNEL_GREEN 78
#define IDS_CHANNEL_BLUE 79
#define IDS_DPI 98
#define IDS_CUSTOM_RES 99               // "Custom" before a custom value: "Custom" + "%d" + "dpi"
#define IDS_SOURCE_COLOR_NEGATIVE 103
#define IDS_SOURCE_COLOR_POSITIVE 104
#define IDS_SOURCE_BW_NEGATIVE 105
#define IDS_SOURCE_BW_POSITIVE 106
#define IDS_FILM_NEGATIVE 107
#define IDS_FILM_POSITIVE 108
#define IDS_SHARPNESS_NONE 126
#define IDS_SHARPEN 127
#define IDS_SHARPEN_MORE 128
#define IDS_RESOLUTION_CUSTOM 129       // the resolution combo's entry 10

// Progress window and job information.
#define IDS_WARM_UP 80
#define IDS_SCAN_JOB 81
#define IDS_SCAN_TO 82
#define IDS_SCAN_JOB_ONE 90
#define IDS_JOB_INFO_TITLE 118
#define IDS_JOB 120
#define IDS_XDPI 121
#define IDS_YDPI 122
#define IDS_DESCREEN_LABEL 123
#define IDS_ON 124
#define IDS_OFF 125

// =============================================================================================
// Dialog templates
// =============================================================================================

#define IDD_SCAN_PROGRESS 10004         // CScanProgressDlg
#define IDD_MAIN 10008                  // CMainDlg
#define IDD_GENERAL_SETTING 10074       // CGeneralSettingDlg, child page
#define IDD_IMAGE_ADJUST 10080          // CImageAdjustDlg, child page
#define IDD_GENERAL_ADJUST 10105        // CGeneralAdjustDlg, child of 10080
#define IDD_CURVES 10107                // CCurvesDlg, child of 10080
#define IDD_LEVEL 10108                 // CLevelDlg, child of 10080
#define IDD_HSB 10109                   // CHsbDlg, child of 10080
#define IDD_PRESETS 10120               // CPresetDlg, modal
#define IDD_ABOUT 10146                 // CBlankPageDlg, child page
#define IDD_CUSTOM_RES 10152            // CCustomResDlg, modal
#define IDD_MULTISCAN 10153             // CMultiScanDlg, pop-up
#define IDD_JOB_INFO 10154              // CJobInfoDlg, modal
#define IDD_INFO 10157                  // CInfoDlg, captioned pop-up
#define IDD_FILM_PANEL 10158            // CFilmPanelDlg, child page
#define IDD_LARGE_IMAGE_WARN 10176      // CLargeImageWarnDlg, modal

// =============================================================================================
// Controls. Numbers repeat between dialogs, so every dialog but the main one has a prefix.
// =============================================================================================

// Main dialog 10008: owner-drawn buttons unless noted.
#define IDC_QUIT 10001
#define IDC_MODE 10002
#define IDC_SELECT_TOOL 10003
#define IDC_DRAG_TOOL 10004
#define IDC_ZOOM_TOOL 10005
#define IDC_BATCH_SCAN 10006
#define IDC_PRESETS 10007
#define IDC_HELP_BUTTON 10008
#define IDC_TASK_PHOTOGRAPH 10009
#define IDC_TASK_MAGAZINE 10010
#define IDC_TASK_OCR 10011
#define IDC_TASK_WEB 10012
#define IDC_TASK_CUSTOM 10013
#define IDC_PREVIEW_ADVANCED 10014
#define IDC_SCAN 10015
#define IDC_PREVIEW_PRIMARY 10016
#define IDC_LOAD_SETTINGS 10017
#define IDC_SAVE_SETTINGS 10018
#define IDC_RESET_SETTINGS 10019
#define IDC_GENERAL_SETTING_TAB 10020
#define IDC_IMAGE_ADJUST_TAB 10021
#define IDC_FILM_PICTURE 10022          // hidden; enabled only in the film-strip view
#define IDC_MARK_A 10023                // hidden
#define IDC_MARK_B 10024                // hidden
#define IDC_ABOUT_TAB 10025
#define IDC_UNIT 10061
#define IDC_SCAN_FILM 10084
#define IDC_FILM_TYPE 10086             // combo box, hidden
#define IDC_FLIP 10088
#define IDC_ROTATE_CCW 10089
#define IDC_ROTATE_CW 10090
#define IDC_BEAUTIFUL_MARK 10093        // static bitmap, notifies clicks
#define IDC_COMMON_MARK 10094           // static bitmap, notifies clicks
#define IDC_BEAUTIFUL 10099
#define IDC_COMMON 10101
// Children the main dialog creates itself.
#define IDC_HORZ_RULER 109
#define IDC_VERT_RULER 111
#define IDC_PRESCAN_VIEW 1000
#define IDC_PREVIEW_STORE 10035

// Progress dialog 10004.
#define IDC_PROGRESS_BAR 10001
#define IDC_PROGRESS_CANCEL 10003
#define IDC_WARMUP_LABEL 1042
#define IDC_JOB_LABEL 1043
#define IDC_DEST_CAPTION 1044
#define IDC_DEST_LABEL 1045

// General Setting page 10074: drop-down combos and two check statics.
#define IDC_GS_SOURCE 10024
#define IDC_GS_COLOR_MODE 10025
#define IDC_GS_RESOLUTION 10026
#define IDC_GS_DESCREEN 10027
#define IDC_GS_SCAN_SIZE 10028
#define IDC_GS_AUTO_ADJUST 10029
#define IDC_GS_AUTO_CUT 10030

// Image Adjust container 10080.
#define IDC_IA_GENERAL_ADJUST_TAB 10030
#define IDC_IA_CURVES_TAB 10031
#define IDC_IA_LEVEL_TAB 10032
#define IDC_IA_HSB_TAB 10033
#define IDC_IA_CHANNEL 10034

// General Adjust page 10105.
#define IDC_GA_BRIGHTNESS_SLIDER 10036
#define IDC_GA_GAMMA_SLIDER 10037
#define IDC_GA_CONTRAST_SLIDER 10038
#define IDC_GA_THRESHOLD_SLIDER 10039
#define IDC_GA_BRIGHTNESS 10040
#define IDC_GA_GAMMA 10042
#define IDC_GA_CONTRAST 10047
#define IDC_GA_THRESHOLD 10049
#define IDC_GA_SHARPNESS 10102
#define IDC_GA_THRESHOLD_LABEL 10106
#define IDC_GA_SHARPNESS_LABEL 10107

// Curves page 10107.
#define IDC_CV_INPUT 10042
#define IDC_CV_OUTPUT 10043

// Level page 10108.
#define IDC_LV_GAMMA 10042
#define IDC_LV_OUTPUT_BLACK 10044
#define IDC_LV_OUTPUT_WHITE 10046
#define IDC_LV_INPUT_WHITE 10047
#define IDC_LV_INPUT_BLACK 10048

// Hue, saturation and brightness page 10109.
#define IDC_HSB_HUE 10043
#define IDC_HSB_SATURATION 10044
#define IDC_HSB_BRIGHTNESS 10108

// Presets dialog 10120 (also IDOK and IDCANCEL).
#define IDC_PS_CLOSE 10002
#define IDC_PS_COLOR_MODE 10025
#define IDC_PS_RESOLUTION 10026
#define IDC_PS_DESCREEN 10027
#define IDC_PS_SCAN_SIZE 10028
#define IDC_PS_PHOTOGRAPH 10052
#define IDC_PS_MAGAZINE 10053
#define IDC_PS_OCR 10054
#define IDC_PS_WEB 10055
#define IDC_PS_CUSTOM 10056

// Custom resolution dialog 10152 (also IDOK).
#define IDC_CRES_VALUE 10074
#define IDC_CRES_SLIDER 10075

// Multi-scan panel 10153.
#define IDC_MS_ADD 10076
#define IDC_MS_QUIT 10077
#define IDC_MS_CLOSE 10078

// Job information popup 10154.
#define IDC_JI_OK 10079
#define IDC_JI_QUIT 10080
#define IDC_JI_TEXT 10081

// Information dialog 10157.
#define IDC_INFO_TEXT 10076

// Film frame panel 10158: both hidden.
#define IDC_FP_NUMBER 10079
#define IDC_FP_CHECK 10080

// Large-image warning 10176 (also IDOK and IDCANCEL).
#define IDC_WARN_NEVER_AGAIN 10108

// ======================================================================================

// --- Framework prompts ------------------------------------------------------------------------
// Strings the framework loads from the module's string table by its own numbers: the data
// exchange's parse prompts AFX_IDP_PARSE_INT, AFX_IDP_PARSE_REAL and AFX_IDP_PARSE_UINT.
#include <afxtextids.h>
