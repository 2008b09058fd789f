// The Curves page (child dialog 10107 of the Image Adjust page): per channel a tone curve of 256
// entries, the cubic through (0, 0), two control points and (255, 255), edited by dragging the
// points in the graph or typing a point's input and output.
#pragma once
#include <afxwin.h>

#include <cstdint>

#include "../ResourceIds.h"
#include "AdjustPage.h"

class CCurvesDlg : public CAdjustPage {
public:
    CCurvesDlg();

    void SelectChannel(int channel);
    // Channels outside 0..3 copy nothing.
    void GetLut(int channel, int32_t out[256]) const;
    void SetLut(int channel, const int32_t in[256]);
    const int32_t (*GetTables() const)[256] { return m_tables; }
    void SetPoints(int channel, int x1, int y1, int x2, int y2);
    int GetPoint1X(int c) const { return m_p1[c].x; }
    int GetPoint1Y(int c) const { return m_p1[c].y; }
    int GetPoint2X(int c) const { return m_p2[c].x; }
    int GetPoint2Y(int c) const { return m_p2[c].y; }
    void LoadWorkingLut(int channel);
    void LoadPoints(int channel);
    void SetModified(int flag) { m_modified = flag; }
    int IsModified() const { return m_modified; }
    void SetLocked(int locked);
    void Reset();
    void RefreshPreview() { RunPreviewRefresh(); }
    COffscreenBitmap* GetOffscreenBitmap() const { return Background(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnEditChange();
    DECLARE_MESSAGE_MAP()

private:
    // Every channel's table and points as a new page has them (the identity curve).
    void ResetChannels();
    void FitCurve();
    void CommitLut();
    void DrawCurve(CDC* dc);
    void DrawMarkers(CDC* dc, int selected);
    void EnableEdits(BOOL enable);
    void ShowPointValues(int input, int output);

    enum { kRefreshTimer = 1, kEditTimer = 3 };
    int m_input = 0;
    int m_output = 0;
    int m_modified = 0;
    UINT_PTR m_refreshTimer = 0;
    int m_locked = 0;
    UINT_PTR m_editTimer = 0;
    int m_channel = 0;
    ChannelValues<CPoint> m_p1{CPoint(80, 80)};
    ChannelValues<CPoint> m_p2{CPoint(180, 180)};
    CPoint m_current1{80, 80};
    CPoint m_current2{180, 180};
    CPoint m_marker{1000, 1000};
    int m_selected = 0;
    int m_dragging = 0;
    POINT m_drawnCurve[127] = {};
    bool m_curveDrawn = false;
    int32_t m_tables[4][256];
    int32_t m_working[256];
};
