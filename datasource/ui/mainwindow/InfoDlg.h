// The information box (dialog 10157): a captioned pop-up with one line of text, in which the main
// dialog says that it refuses a stand-by or a shut-down while it scans. Created hidden; the main
// dialog sets its caption and text and shows it.
#pragma once
#include <afxwin.h>

#include <string>

class CInfoDlg : public CDialog {
public:
    CInfoDlg();

    // Caption and text, then the box shown centred on the screen.
    void ShowMessage(const std::wstring& caption, const std::wstring& text);

protected:
    BOOL OnInitDialog() override;
};
