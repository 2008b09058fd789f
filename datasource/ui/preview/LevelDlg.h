// The Level page (child dialog 10108 of the Image Adjust page); it comes with the image
// adjustments.
#pragma once
#include <afxwin.h>

#include "../ResourceIds.h"

class CLevelDlg : public CDialog {
public:
    CLevelDlg() : CDialog(IDD_LEVEL, nullptr) {}

protected:
    void OnOK() override {}
    void OnCancel() override {}
};
