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

// =============================================================================================
// Cursors of the preview tools
// =============================================================================================

#define IDCUR_DRAG 10083                // a hand
#define IDCUR_ZOOM_IN 10084             // magnifier with plus: zoom level 0
#define IDCUR_ZOOM_OUT 10085            // magnifier with minus: zoom level 4
#define IDCUR_ZOOM 10086                // magnifier with plus and minus: levels 1 to 3

// =============================================================================================
// Bitmaps (24-bit). _N normal, _P pressed, _H hover, _D disabled. Every generated bitmap but
// IDB_EMPTY_PREVIEW carries a 4x4 signature block in its top-left corner: red = number >> 8,
// green = number & 0xFF, blue = 0x5A (English) or 0xA5 (Chinese).
// =============================================================================================

// Backgrounds of the windows.
#define IDB_PROGRESS_BACKGROUND 10003          // 400 x 175
#define IDB_ADVANCED_BACKGROUND 10009          // 600 x 505
#define IDB_PRIMARY_BACKGROUND 10010           // 600 x 505
#define IDB_GENERAL_SETTING_BACKGROUND 10076   // 233 x 239
#define IDB_EMPTY_PREVIEW 10082                // 267 x 365, uniform RGB(110,110,110)
#define IDB_GENERAL_ADJUST_BACKGROUND 10106    // 260 x 186
#define IDB_CURVES_BACKGROUND 10110            // 260 x 186
#define IDB_LEVEL_BACKGROUND 10111             // 260 x 186
#define IDB_HSB_BACKGROUND 10112               // 260 x 186
#define IDB_INFO_STRIP 10119                   // 270 x 20
#define IDB_PRESETS_BACKGROUND 10123           // 600 x 376
#define IDB_ABOUT_PAGE 10150                   // 233 x 239
#define IDB_CUSTOM_RES_BACKGROUND 10154        // 400 x 175
#define IDB_WARNING_BACKGROUND 10178           // 410 x 220
#define IDB_MULTISCAN_BACKGROUND 10212         // 200 x 505
#define IDB_JOB_INFO_BACKGROUND 10213          // 204 x 241

// Main dialog buttons.
#define IDB_QUIT_N 10011                       // 20 x 20; also the presets dialog's close button
#define IDB_QUIT_P 10012
#define IDB_QUIT_H 10013
#define IDB_MODE_ADVANCED_N 10014              // 156 x 20, shown in Primary mode
#define IDB_MODE_ADVANCED_P 10015
#define IDB_MODE_ADVANCED_H 10016
#define IDB_SELECT_TOOL_N 10017                // tool buttons 70 x 21
#define IDB_SELECT_TOOL_P 10018
#define IDB_SELECT_TOOL_H 10019
#define IDB_SELECT_TOOL_D 10115
#define IDB_HELP_N 10020                       // 23 x 23
#define IDB_HELP_P 10021
#define IDB_HELP_H 10022
#define IDB_ZOOM_TOOL_P 10023
#define IDB_ZOOM_TOOL_N 10024
#define IDB_ZOOM_TOOL_H 10025
#define IDB_ZOOM_TOOL_D 10116
#define IDB_DRAG_TOOL_N 10026
#define IDB_DRAG_TOOL_P 10027
#define IDB_DRAG_TOOL_H 10028
#define IDB_DRAG_TOOL_D 10091
#define IDB_BATCH_SCAN_N 10029
#define IDB_BATCH_SCAN_P 10030
#define IDB_BATCH_SCAN_H 10031
#define IDB_BATCH_SCAN_D 10117
#define IDB_PRESETS_N 10032
#define IDB_PRESETS_P 10033
#define IDB_PRESETS_H 10034
#define IDB_PRESETS_D 10118
#define IDB_TASK_PHOTOGRAPH_N 10035            // task buttons 229 x 52; also the preset buttons
#define IDB_TASK_PHOTOGRAPH_P 10036
#define IDB_TASK_PHOTOGRAPH_H 10037
#define IDB_TASK_MAGAZINE_N 10038
#define IDB_TASK_MAGAZINE_P 10039
#define IDB_TASK_MAGAZINE_H 10040
#define IDB_TASK_OCR_N 10041
#define IDB_TASK_OCR_P 10042
#define IDB_TASK_OCR_H 10043
#define IDB_TASK_WEB_N 10044
#define IDB_TASK_WEB_P 10045
#define IDB_TASK_WEB_H 10046
#define IDB_TASK_CUSTOM_N 10047
#define IDB_TASK_CUSTOM_P 10048
#define IDB_TASK_CUSTOM_H 10049
#define IDB_PREVIEW_N 10050                    // 110 x 33
#define IDB_PREVIEW_P 10051
#define IDB_PREVIEW_H 10052
#define IDB_PREVIEW_D 10090
#define IDB_SCAN_N 10053                       // 110 x 33
#define IDB_SCAN_P 10054
#define IDB_SCAN_H 10055
#define IDB_SCAN_D 10136
#define IDB_LOAD_SETTINGS_N 10056              // 70 x 21
#define IDB_LOAD_SETTINGS_P 10057
#define IDB_LOAD_SETTINGS_H 10058
#define IDB_RESET_SETTINGS_N 10059
#define IDB_RESET_SETTINGS_P 10060
#define IDB_RESET_SETTINGS_H 10061
#define IDB_SAVE_SETTINGS_N 10062
#define IDB_SAVE_SETTINGS_P 10063
#define IDB_SAVE_SETTINGS_H 10064
#define IDB_GENERAL_SETTING_TAB_N 10065        // page tabs 96 x 29; pressed = the shown page
#define IDB_GENERAL_SETTING_TAB_P 10066
#define IDB_GENERAL_SETTING_TAB_H 10067
#define IDB_IMAGE_ADJUST_TAB_N 10068
#define IDB_IMAGE_ADJUST_TAB_P 10069
#define IDB_IMAGE_ADJUST_TAB_H 10070
#define IDB_ABOUT_TAB_N 10147
#define IDB_ABOUT_TAB_P 10148
#define IDB_ABOUT_TAB_H 10149
#define IDB_FILM_PICTURE 10071                 // 73 x 32, control 10022
#define IDB_MARK_A 10072                       // 13 x 15, control 10023
#define IDB_MARK_B 10073                       // 13 x 15, control 10024
#define IDB_MODE_PRIMARY_N 10087               // 156 x 20, shown in Advanced mode
#define IDB_MODE_PRIMARY_P 10088
#define IDB_MODE_PRIMARY_H 10089
#define IDB_UNIT_CM_N 10140                    // 16 x 16, drawn in the top-left 12 x 12
#define IDB_UNIT_CM_P 10141
#define IDB_UNIT_CM_H 10142
#define IDB_UNIT_INCH_N 10143
#define IDB_UNIT_INCH_P 10144
#define IDB_UNIT_INCH_H 10145
#define IDB_COMMON_D 10174                     // 100 x 24
#define IDB_BEAUTIFUL_D 10175                  // 81 x 24
#define IDB_BEAUTIFUL 10244                    // 81 x 24, every enabled state
#define IDB_COMMON 10247                       // 100 x 24, every enabled state
#define IDB_CHOICE_CHOSEN 10250                // 17 x 16, the chosen colour entry
#define IDB_CHOICE_OTHER 10251                 // 17 x 16
#define IDB_FLIP_P 10225                       // 70 x 21
#define IDB_FLIP_N 10226
#define IDB_FLIP_H 10227
#define IDB_ROTATE_CCW_P 10228
#define IDB_ROTATE_CCW_N 10229
#define IDB_ROTATE_CCW_H 10230
#define IDB_ROTATE_CW_P 10231
#define IDB_ROTATE_CW_N 10232
#define IDB_ROTATE_CW_H 10233
#define IDB_SCAN_FILM_N 10237                  // 229 x 52
#define IDB_SCAN_FILM_P 10238
#define IDB_SCAN_FILM_H 10239

// Progress dialog.
#define IDB_PROGRESS_CANCEL_N 10004            // 110 x 33; hover shows the normal bitmap
#define IDB_PROGRESS_CANCEL_P 10005
#define IDB_PROGRESS_CANCEL_D 10007

// Pages and small dialogs.
#define IDB_CHECK_OFF 10078                    // 16 x 16
#define IDB_CHECK_ON 10079
#define IDB_IA_GENERAL_ADJUST_N 10092          // Image Adjust tabs 42 x 40
#define IDB_IA_GENERAL_ADJUST_P 10093
#define IDB_IA_GENERAL_ADJUST_H 10094
#define IDB_IA_CURVES_N 10095
#define IDB_IA_CURVES_P 10096
#define IDB_IA_CURVES_H 10097
#define IDB_IA_LEVEL_N 10098
#define IDB_IA_LEVEL_P 10099
#define IDB_IA_LEVEL_H 10100
#define IDB_IA_HSB_N 10101
#define IDB_IA_HSB_P 10102
#define IDB_IA_HSB_H 10103
#define IDB_SLIDER_CHANNEL 10113               // 164 x 15
#define IDB_SLIDER_THUMB 10114                 // 17 x 16
#define IDB_THRESHOLD_LABEL 10165              // 86 x 23
// The sharpening label is a named resource: LoadBitmap(module, IDB_SHARPENESS_NAME). Its
// signature block uses the number below.
#define IDB_SHARPENESS_NAME "IDB_SHARPENESS"   // 86 x 23
#define IDB_SHARPENESS_SIGNATURE 10166
#define IDB_OK_N 10124                         // 118 x 49
#define IDB_OK_P 10125
#define IDB_OK_H 10126
#define IDB_CANCEL_N 10137                     // 118 x 49
#define IDB_CANCEL_P 10138
#define IDB_CANCEL_H 10139
#define IDB_CUSTOM_RES_THUMB 10155             // 17 x 16
#define IDB_CUSTOM_RES_CHANNEL 10156           // 180 x 16
#define IDB_DLG_OK_N 10216                     // 118 x 48
#define IDB_DLG_OK_P 10217
#define IDB_DLG_OK_H 10218

// Multi-scan panel and job information popup.
#define IDB_MS_ADD_N 10200                     // 110 x 33
#define IDB_MS_ADD_P 10201
#define IDB_MS_ADD_H 10202
#define IDB_MS_QUIT_N 10203                    // 110 x 33
#define IDB_MS_QUIT_P 10204
#define IDB_MS_QUIT_H 10205
#define IDB_MS_INFO 10206                      // 36 x 37
#define IDB_MS_INFO_H 10208
#define IDB_MS_DELETE 10209                    // 36 x 37
#define IDB_MS_DELETE_H 10211
#define IDB_THUMB_FRAME 10215                  // 86 x 86
#define IDB_SMALL_CLOSE_N 10219                // 20 x 20
#define IDB_SMALL_CLOSE_P 10220
#define IDB_SMALL_CLOSE_H 10221
#define IDB_SMALL_CLOSE_D 10222

// Film frame panel.
#define IDB_FILM_UNCHECKED 10223               // 10 x 10
#define IDB_FILM_CHECKED 10224

// --- Framework prompts ------------------------------------------------------------------------
// Strings the framework loads from the module's string table by its own numbers: the data
// exchange's parse prompts AFX_IDP_PARSE_INT, AFX_IDP_PARSE_REAL and AFX_IDP_PARSE_UINT.
#include <afxtextids.h>
