// The multi-scan panel (pop-up dialog 10153 beside the main dialog): the queued scan jobs as
// thumbnails. Its buttons, job list and shape come with the multi-scan panel; until then it is an
// empty hidden pop-up that follows the main dialog's enabled state.
#pragma once
#include <afxwin.h>

class CMultiScanDlg : public CDialog {
public:
    CMultiScanDlg();

protected:
    void OnOK() override {}
    void OnCancel() override {}
};
