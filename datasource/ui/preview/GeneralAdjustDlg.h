// The General Adjust page (child dialog 10105 of the Image Adjust page): brightness, contrast,
// gamma, threshold and sharpening. Its controls, values and tone work come with the image
// adjustments; the main dialog already calls the operations below.
#pragma once
#include <afxwin.h>

#include "../ResourceIds.h"

class CScanImage;

class CGeneralAdjustDlg : public CDialog {
public:
    CGeneralAdjustDlg() : CDialog(IDD_GENERAL_ADJUST, nullptr) {}

    int GetThreshold() const { return m_threshold; }
    void SetThreshold(int threshold) { m_threshold = threshold; }
    // Sharpens an image by the page's sharpness choice.
    void ApplySharpen(CScanImage* image) {}
    // Enables the contrast controls as the preview allows.
    void UpdateContrastControls() {}

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    int m_threshold = 128;
};
