// Resource numbers of the framework tests.
#pragma once
#define IDD_FW_TEST 100
#define IDC_FW_INT 1001
#define IDC_FW_FLOAT 1002
#define IDC_FW_TEXT 1003
#define IDC_FW_COMBO 1004
#define IDC_FW_OWNERDRAW 1005
#define IDC_FW_LABEL 1006
// CTestDlg maps RANGE1 to RANGE3 as one inclusive range, so these three numbers have to stay
// consecutive and in ascending order.
#define IDC_FW_RANGE1 1010
#define IDC_FW_RANGE2 1011
#define IDC_FW_RANGE3 1012
#define IDC_FW_LIST 1013
#define IDS_FW_HELLO 2001
#define IDS_FW_LONG 2002

#define IDD_FW_DLL 200
#define IDC_FW_DLL_EDIT 1101
#define IDC_FW_DLL_BUTTON 1102
#define IDS_FW_DLL_ONLY 2101
