// The horizontal slider of the General Adjust page and the custom-resolution dialog: a trackbar
// of the template that paints itself from a channel and a thumb bitmap, keeps its own position
// within the trackbar's range and does its own mouse and keyboard handling, reporting every
// change to its parent as WM_HSCROLL (codes SB_LINELEFT .. SB_ENDSCROLL).
#pragma once
#include <afxcmn.h>

class CSkinSlider : public CSliderCtrl {
public:
    CSkinSlider() = default;

    // Loads both bitmaps of the module and fits the control to the channel; the result is that of
    // loading the thumb.
    BOOL SetBitmaps(UINT channel, UINT thumb);
    // Limited to the range; the parent is not told.
    void SetPos(int position);
    int GetPos() const { return m_position; }

protected:
    // Narrows a control laid out 10 pixels wider than its channel by 5 pixels on each side and
    // gives it the channel's height.
    void FitToBitmaps(int width);
    void UpdateThumb();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    CRect ThumbRect() const;
    void MoveToPoint(CPoint point);
    void Notify(UINT code);

    CBitmap m_channel;
    CBitmap m_thumb;
    int m_channelWidth = 0;
    int m_channelHeight = 0;
    int m_thumbWidth = 0;
    int m_thumbHeight = 0;
    int m_position = 0;
    int m_drawnWidth = 0;
    int m_lastThumbOffset = kNeverDrawn;
    static const int kNeverDrawn = 10000;
};
