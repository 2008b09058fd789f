// The preview view (child window 1000 of the main dialog): the scrolling view that shows the
// preview at its zoom with the scan selection or the job frames over it. It owns the empty-preview
// background and the drawing surface the main dialog paints from, the zoom, orientation and
// selection values the dialog stores in it, and the scan jobs with their job records.
//
// The preview geometry (zoom levels, scrolling, orientation, relative rectangles), the mouse and
// the job list come with the preview and the frames; until then the view keeps the values it is
// given and holds no job.
#pragma once
#include <afxwin.h>

#include "JobRecord.h"

class COffscreenBitmap;

class CPrescanView : public CScrollView {
    DECLARE_DYNCREATE(CPrescanView)
public:
    CPrescanView();
    ~CPrescanView() override;

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void OnDraw(CDC* pDC) override;

    // First set-up after the window exists: the empty-preview bitmap 10082 in both surfaces.
    void Initialize();
    // Deletes both surfaces (a surface already gone is skipped).
    void ReleaseResources();
    // The drawing surface refilled with the empty preview; TRUE.
    BOOL ResetBackground();
    // The background surface refilled with the empty preview.
    void DrawEmptyBackground();
    COffscreenBitmap* GetBackgroundSurface() const { return m_background; }
    COffscreenBitmap* GetDrawSurface() const { return m_drawing; }

    // Zoom: the factor and level are stored only.
    float GetZoomFactor() const { return m_zoomFactor; }
    void SetZoomFactor(float factor) { m_zoomFactor = factor; }
    void SetZoomIndex(int level) { m_zoomLevel = level; }
    void UpdateScrollSizes() {}

    // Orientation: stored only.
    int GetRotation() const { return m_rotation; }
    int GetHorzMirror() const { return m_horzMirror; }
    int GetVertMirror() const { return m_vertMirror; }
    void SetRotation(int quarterTurns) { m_rotation = quarterTurns; }
    void SetOrientation(int quarterTurns, int horzMirror, int vertMirror);

    // Selection: the tracker rectangle and the selection in preview pixels at zoom 1.0.
    CRect& GetTrackerRect(CRect& out) const;
    void SetTrackerRect(int left, int top, int right, int bottom);
    void SetSelection(const CRect* rect);
    CRect& GetSelectionPreviewRect(CRect& out) const;

    // Scan jobs. A job index outside the jobs reads nothing (GetJobRecord answers FALSE).
    int GetJobCount() const { return m_jobCount; }
    // The current job frame; -1 none.
    int GetCurrentJob() const { return -1; }
    int IsMultiJobMode() const;
    BOOL GetJobRecord(JobRecord* out, int job) const;
    void ApplyJobRecord(const JobRecord& record, int job);
    // A record of the current pages: every field cleared until the pages fill it.
    void CaptureJob(JobRecord* out);
    void UpdateCurrentJob() {}
    void RemoveAllJobs();
    void SetMultiJobFlag(int flag);

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    // Refills a surface with bitmap 10082 at its size; the surface is made when missing.
    static BOOL FillEmptyPreview(COffscreenBitmap*& surface);

    COffscreenBitmap* m_background = nullptr;
    COffscreenBitmap* m_drawing = nullptr;
    int m_zoomLevel = 0;
    float m_zoomFactor = 1.0f;
    int m_rotation = 0;
    int m_horzMirror = 0;
    int m_vertMirror = 0;
    CRect m_tracker;
    CRect m_selection;
    int m_multiJob = 0;
    int m_jobCount = 0;
};

// The view's zoom factor, read by the data source core at the end of a scan.
extern float g_ZoomFactor;
// Module-wide copy of the view's multi-job flag.
extern int g_MultiJobFlag;
