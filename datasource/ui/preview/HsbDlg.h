// The hue, saturation and brightness page (child dialog 10109 of the Image Adjust page): a hue and
// a saturation picked on the colour wheel, a brightness on the bar, or typed; every change goes to
// all four channels.
#pragma once
#include <afxwin.h>

#include "../ResourceIds.h"
#include "AdjustPage.h"

class CHsbDlg : public CAdjustPage {
public:
    CHsbDlg();
    ~CHsbDlg() override;

    // Channel c: 0 RGB, 1 red, 2 green, 3 blue.
    int GetHue(int c) const { return m_hueOf[c]; }
    int GetSaturation(int c) const { return m_saturationOf[c]; }
    int GetBrightness(int c) const { return m_brightnessOf[c]; }
    void SetHue(int c, int v) { m_hueOf[c] = v; }
    void SetSaturation(int c, int v) { m_saturationOf[c] = v; }
    void SetBrightness(int c, int v) { m_brightnessOf[c] = v; }
    static int BrightnessToBarX(int brightness);
    static void HueSatToWheelPoint(CPoint* out, int hue, int saturation);
    void SetBarMarkerX(int x) { m_barX = x; }
    int GetBarMarkerX() const { return m_barX; }
    void SetWheelMarker(int x, int y) { m_wheel = CPoint(x, y); }
    void ShowChannel();
    void ClearMarkers();
    void UpdateForMode(int channel);
    void Reset();
    void RefreshPreview() { RunPreviewRefresh(); }
    COffscreenBitmap* GetBarBitmap() const { return m_bar; }
    CRect GetBarRect() const { return CRect(56, 124, 201, 133); }
    CRect GetWheelRect() const { return CRect(74, 3, 187, 116); }
    void DrawBarMarker(CDC* dc, int x);
    // The edits' values from the channel (shown at the next exchange).
    void SetEditValues(int c) {
        m_hue = m_hueOf[c];
        m_saturation = m_saturationOf[c];
        m_brightness = m_brightnessOf[c];
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnHueChange();
    afx_msg void OnBrightnessChange();
    afx_msg void OnSaturationChange();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void RefillBar();
    void EnableForMode(int mode);
    void StoreAll(int (&jobTable)[8][4], ChannelValues<int>& own, int v, bool filmRestricts);

    enum { kHueTimer = 0, kBrightnessTimer = 1, kSaturationTimer = 2 };
    int m_brightness = 128;
    int m_hue = 0;
    int m_saturation = 0;
    COffscreenBitmap* m_bar = nullptr;
    CRgn m_wheelRegion;
    CPoint m_wheel{130, 59};
    int m_channel = 0;
    int m_barHeight = 9;
    int m_barMarkerWidth = 12;
    int m_barX = 128;
    int m_barHit = 0, m_buttonDown = 0, m_wheelHit = 0;
    ChannelValues<int> m_brightnessOf{128};
    ChannelValues<int> m_hueOf{0};
    ChannelValues<int> m_saturationOf{0};
    UINT_PTR m_barTimer = 0;
};
