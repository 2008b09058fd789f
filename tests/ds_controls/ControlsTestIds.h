// Resource numbers of the controls' test program (outside the data source module's range).
#pragma once

// Button bitmaps, each of one colour: RGB(id >> 8, id & 0xFF, 0x5A).
#define IDB_T_NORMAL 30001
#define IDB_T_PRESSED 30002
#define IDB_T_HOVER 30003
#define IDB_T_DISABLED 30004
#define IDB_T_FOCUS 30005
// 8 x 8: columns 0-3 red, 4-7 green.
#define IDB_T_HALVES 30010
// 40 x 24 mask: columns 0-9 white (outside), the rest black, but row 1 white from column 30 on.
#define IDB_T_MASK 30011
// Slider channel 100 x 12 (red = column, green 0x40, blue 0x80) and thumb 11 x 12 (RGB 200, 30, 30).
#define IDB_T_CHANNEL 30020
#define IDB_T_THUMB 30021

#define IDD_T_CONTROLS 30100
#define IDC_T_PUSH 30101
#define IDC_T_CHECK 30102
#define IDC_T_RADIO1 30103
#define IDC_T_RADIO2 30104
#define IDC_T_PLAIN_RADIO 30105
#define IDC_T_RADIO_OTHER 30106
#define IDC_T_MODES 30107
#define IDC_T_SLIDER 30120
#define IDC_T_NUMBER 30130
#define IDC_T_VALUE 30131
#define IDC_T_LABEL 30140
#define IDC_T_INTEGER 30150
