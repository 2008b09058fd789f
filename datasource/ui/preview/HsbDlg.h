// The hue, saturation and brightness page (child dialog 10109 of the Image Adjust page). Its
// controls and wheel come with the image adjustments; the main dialog already reads its values.
#pragma once
#include <afxwin.h>

#include "../ResourceIds.h"

class CHsbDlg : public CDialog {
public:
    CHsbDlg() : CDialog(IDD_HSB, nullptr) {}

    // Channel c: 0 RGB, 1 red, 2 green, 3 blue.
    int GetHue(int c) const { return 0; }
    int GetSaturation(int c) const { return 0; }
    int GetBrightness(int c) const { return 128; }

protected:
    void OnOK() override {}
    void OnCancel() override {}
};
