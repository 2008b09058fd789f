// The General Adjust page (child dialog 10105 of the Image Adjust page): per channel brightness,
// contrast and gamma, and for the whole page the black-and-white threshold and the sharpening
// choice. Changes are validated late (edit timers), go to the per-job tables and re-render the
// preview.
#pragma once
#include <afxwin.h>

#include "../ResourceIds.h"
#include "AdjustPage.h"
#include "NumEdit.h"
#include "SkinSlider.h"

class CScanImage;
class CSliderValueMap;

class CGeneralAdjustDlg : public CAdjustPage {
public:
    CGeneralAdjustDlg();
    ~CGeneralAdjustDlg() override;

    // Channel c: 0 RGB, 1 red, 2 green, 3 blue (limited to 0..3).
    int GetBrightness(int c) const { return m_brightnessOf[c]; }
    int GetContrast(int c) const { return m_contrastOf[c]; }
    float GetGamma(int c) const { return m_gammaOf[c]; }
    void SetBrightness(int c, int v) { m_brightnessOf[c] = v; }
    void SetContrast(int c, int v) { m_contrastOf[c] = v; }
    void SetGamma(int c, float v) { m_gammaOf[c] = v; }
    void LoadChannelBrightness(int c) {
        m_channel = AdjustChannel(c);
        m_brightness = m_brightnessOf[c];
    }
    void LoadChannelContrast(int c) { m_contrast = m_contrastOf[c]; }
    void LoadChannelGamma(int c) { m_gamma = m_gammaOf[c]; }
    int GetSharpness() const { return m_sharpness; }
    void SetSharpness(int v) { m_sharpness = v; }
    // The sharpness value and its combo (0 None, 1 Sharpen ...).
    void SetSharpnessChoice(int v);
    int GetThreshold() const { return m_threshold; }
    void SetThreshold(int v) { m_threshold = v; }
    void SetChannel(int c) { m_channel = AdjustChannel(c); }
    void SetModified(int flag) { m_modified = flag; }
    int IsModified();
    // The threshold controls (show) or the sharpening controls in their common place.
    void ShowThresholdControls(int show);
    void UpdateContrastControls();
    int ApplySharpen(CScanImage* image);
    void Reset();
    // The page preview refresh, after taking the edits' values for the current channel.
    void RefreshPreview();
    // The sliders moved to the values shown.
    void MoveBrightnessSlider(int v) { m_brightnessSlider.SetPos(v); }
    void MoveContrastSlider(int v) { m_contrastSlider.SetPos(v); }
    void MoveGammaSlider(int v) { m_gammaSlider.SetPos(v); }
    void MoveThresholdSlider(int v) { m_thresholdSlider.SetPos(v); }
    void SetEditValues(int brightness, int contrast, float gamma) {
        m_brightness = brightness;
        m_contrast = contrast;
        m_gamma = gamma;
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnBrightnessChange();
    afx_msg void OnContrastChange();
    afx_msg void OnGammaChange();
    afx_msg void OnThresholdChange();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSharpnessChange();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void PressOwnTab();
    // Every channel's values as a new page has them.
    void ResetChannels();
    void StoreGamma(float gamma, int c);
    void ThresholdRefresh();
    void EnableForMode(int mode);

    CStatic m_thresholdLabel;
    CStatic m_sharpnessLabel;
    CBitmap m_thresholdBitmap;
    CBitmap m_sharpnessBitmap;
    CNumEdit m_gammaEdit;
    CSkinSlider m_thresholdSlider;
    CSkinSlider m_gammaSlider;
    CSkinSlider m_contrastSlider;
    CSkinSlider m_brightnessSlider;
    int m_brightness = 0;
    int m_contrast = 0;
    int m_threshold = 128;
    float m_gamma = 1.0f;
    int m_sharpness = 0;
    int m_channel = 0;
    ChannelValues<int> m_brightnessOf{0};
    ChannelValues<int> m_contrastOf{0};
    ChannelValues<float> m_gammaOf{1.0f};
    int m_modified = 0;
    CSliderValueMap* m_brightnessMap = nullptr;
    CSliderValueMap* m_contrastMap = nullptr;
    CSliderValueMap* m_gammaMap = nullptr;
    CSliderValueMap* m_thresholdMap = nullptr;
};
