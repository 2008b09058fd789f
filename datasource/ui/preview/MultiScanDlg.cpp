#include "MultiScanDlg.h"

#include "../ResourceIds.h"

CMultiScanDlg::CMultiScanDlg() : CDialog(IDD_MULTISCAN, nullptr) {}
