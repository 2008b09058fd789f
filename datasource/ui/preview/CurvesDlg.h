// The Curves page (child dialog 10107 of the Image Adjust page); it comes with the image
// adjustments.
#pragma once
#include <afxwin.h>

#include "../ResourceIds.h"

class CCurvesDlg : public CDialog {
public:
    CCurvesDlg() : CDialog(IDD_CURVES, nullptr) {}

protected:
    void OnOK() override {}
    void OnCancel() override {}
};
