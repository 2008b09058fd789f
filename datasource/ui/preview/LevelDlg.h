// The Level page (child dialog 10108 of the Image Adjust page): the preview's histogram of the
// channel, and per channel the input black and white, the gamma with its middle marker and the
// output black and white, set by dragging markers on two bars or typing into five edits.
#pragma once
#include <afxwin.h>

#include "../ResourceIds.h"
#include "AdjustPage.h"

class CLevelDlg : public CAdjustPage {
public:
    CLevelDlg();
    ~CLevelDlg() override;

    int GetInputBlack(int c) const { return m_inBlack[c]; }
    int GetInputWhite(int c) const { return m_inWhite[c]; }
    int GetOutputBlack(int c) const { return m_outBlack[c]; }
    int GetOutputWhite(int c) const { return m_outWhite[c]; }
    void SetInputBlack(int c, int v) { m_inBlack[c] = v; }
    void SetInputWhite(int c, int v) { m_inWhite[c] = v; }
    void SetOutputBlack(int c, int v) { m_outBlack[c] = v; }
    void SetOutputWhite(int c, int v) { m_outWhite[c] = v; }
    float GetGamma(int c) const { return m_gammaOf[c]; }
    void SetGamma(int c, float gamma);
    float GetMidValue(int c) const { return static_cast<float>(m_middle[c]); }
    void SetMidValue(int c, float v) { m_middle[c] = static_cast<int>(v); }
    static int ValueToBarX(int value);
    void LoadInputValues(int c);
    void LoadOutputValues(int c);
    void SetChannel(int c) { m_channel = AdjustChannel(c); }
    void ShowChannel(int c);
    void UpdateMarkers();
    void ClearBars();
    void DrawHistogram(CDC* dc, int channel);
    void SetOutBlackMarkerX(int x) { m_xOutBlack = x; }
    void SetOutWhiteMarkerX(int x) { m_xOutWhite = x; }
    void SetModified(int flag) { m_modified = flag; }
    int IsModified();
    void Reset();
    void RefreshPreview() { RunPreviewRefresh(); }
    COffscreenBitmap* GetBackgroundBitmap() const { return Background(); }
    COffscreenBitmap* GetLowerBarBitmap() const { return m_outputBar; }
    CRect GetHistogramRect() const { return CRect(19, 48, 244, 127); }
    // The output edits' values from the channel.
    void SetOutputEditValues(int c) {
        m_outBlackValue = m_outBlack[c];
        m_outWhiteValue = m_outWhite[c];
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnOutputBlackChange();
    afx_msg void OnOutputWhiteChange();
    afx_msg void OnInputBlackChange();
    afx_msg void OnInputWhiteChange();
    afx_msg void OnGammaChange();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // The histogram of the channel into the background surface (white first).
    void RenderHistogram(int channel);
    void FillBars(bool markers);
    void DrawBar(bool output, int dragged);
    // Every channel's values as a new page has them.
    void ResetChannels();
    void StoreMiddle(int c);
    void StoreJobs(int (&table)[8][4], int c, int v);
    // A black or white marker's drag: its bounds, and where its value goes.
    struct MarkerDrag {
        bool black;                    // left of the opposite marker
        bool input;                    // on the input bar, where the middle follows
        int barEnd;                    // the bar's end on the marker's side
        int oppositeX, oppositeValue;  // the opposite marker's x and edit value
        int& x;
        int& edit;
        ChannelValues<int>& channels;
        int (&jobs)[8][4];
        UINT_PTR timer;
    };
    // One move of the dragged marker to the cursor's x, for channel c: the value to the channel,
    // the edit and the target jobs, the marker's x from it (on the input bar the middle too), the
    // edits refreshed and the marker's drag timer restarted.
    void StepMarker(const MarkerDrag& drag, int cursorX, int c);
    // The gamma of channel c to the target jobs and the General Adjust page.
    void StoreGammaJobs(int c, float gamma);

    enum { kOutWhiteTimer = 1, kOutBlackTimer = 2, kInWhiteTimer = 3, kGammaTimer = 4, kInBlackTimer = 5 };
    int m_outBlackValue = 0;
    int m_outWhiteValue = 255;
    int m_inBlackValue = 0;
    int m_inWhiteValue = 255;
    float m_gammaValue = 1.0f;
    COffscreenBitmap* m_outputBar = nullptr;
    COffscreenBitmap* m_inputBar = nullptr;
    int m_channel = 0;
    int m_barHeight = 12;
    int m_markerWidth = 16;
    int m_xOutBlack = 20, m_xOutWhite = 229, m_xInBlack = 20, m_xInWhite = 229, m_xMiddle = 124;
    ChannelValues<int> m_outBlack{0};
    ChannelValues<int> m_outWhite{255};
    ChannelValues<float> m_gammaOf{1.0f};
    ChannelValues<int> m_middle{58, 128};
    ChannelValues<int> m_inBlack{0};
    ChannelValues<int> m_inWhite{255};
    int m_hitOutBlack = 0, m_hitOutWhite = 0, m_hitInBlack = 0, m_hitMiddle = 0, m_hitInWhite = 0;
    int m_buttonDown = 0;
    int m_modified = 0;
};
