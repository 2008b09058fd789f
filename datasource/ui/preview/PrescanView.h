// The preview view (child window 1000 of the main dialog): the scrolling view that shows the
// preview at one of five zoom levels with the scan selection or the job frames over it. It owns
// the frame geometry (frames in canvas pixels and as fractions of the canvas), the preview's
// rotation and mirroring, the empty-preview background and the drawing surface it composes the
// picture on, and the scan jobs with their job records.
//
// Spaces: client pixels; canvas pixels (client plus the scroll offset; the canvas is the window at
// zoom 1.0, else (window - scroll bar) x zoom); relative (fractions of the preview rectangle at
// zoom 1.0, of g_CanvasSize above); source (unrotated, unmirrored page pixels times the zoom).
//
// PrescanViewMouse.cpp: the preview tools' mouse; PrescanViewJobs.cpp: the job list.
#pragma once
#include <afxwin.h>

#include <memory>
#include <vector>

#include "JobRecord.h"
#include "LookupTable.h"
#include "PreviewGeometry.h"

class COffscreenBitmap;

class CPrescanView : public CScrollView {
    DECLARE_DYNCREATE(CPrescanView)
public:
    CPrescanView();
    ~CPrescanView() override;

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void OnDraw(CDC* pDC) override;

    // ---- life cycle and drawing ---------------------------------------------------------------
    // First set-up after the window exists: values, heap rectangles, the empty-preview bitmap 10082
    // in both surfaces, g_CanvasSize.
    void Initialize();
    // Deletes the drawing surface, the heap rectangles and the background surface.
    void ReleaseResources();
    // The drawing surface refilled with the empty preview; TRUE.
    BOOL ResetBackground();
    // The background surface refilled with the empty preview.
    void DrawEmptyBackground();
    COffscreenBitmap* GetBackgroundSurface() const { return m_background; }
    COffscreenBitmap* GetDrawSurface() const { return m_drawing; }
    // The main dialog's preview rectangle, cached.
    CRect& UpdatePreviewRect(CRect& out);

    // ---- zoom and scrolling -------------------------------------------------------------------
    float GetZoomFactor() const { return m_zoomFactor; }
    void SetZoomFactor(float factor) { m_zoomFactor = factor; }
    int GetZoomIndex() const { return m_zoomLevel; }
    void SetZoomIndex(int level) { m_zoomLevel = level; }
    float GetZoomStep(int level) const { return z58ui::ZoomStep(level); }
    // Levels above 4 change nothing, below 0 give 0.
    void SetZoomLevel(int level);
    void ZoomIn() { SetZoomLevel(m_zoomLevel + 1); }
    void ZoomOut() { SetZoomLevel(m_zoomLevel - 1); }
    void UpdateScrollSizes();
    float GetFilmZoomX() const { return z58ui::FilmZoomX(m_rotation, m_zoomLevel); }
    float GetFilmZoomY() const { return z58ui::FilmZoomY(m_rotation, m_zoomLevel); }

    // ---- selection and frame geometry ---------------------------------------------------------
    CRect& GetTrackerRect(CRect& out) const;
    // Outside multi-job mode the edit rectangle follows.
    void SetTrackerRect(int left, int top, int right, int bottom);
    // The selection tracker's rectangle and the selection's relative rectangle.
    void SetSelection(const CRect* rect);
    // The selection tracker's rectangle in canvas pixels.
    CRect GetSelectionRect() const { return m_selectionTracker.m_rect; }
    // The tracker rectangle becomes the selection.
    void CommitSelection();
    // The job's relative rectangle in multi-job mode with jobs, else the selection's.
    RelativeRect& GetRelativeRect(RelativeRect& out, int job) const;
    CRect& GetSelectionPreviewRect(CRect& out) const;
    CRect& GetJobPreviewRect(CRect& out, int job) const;
    CRect& GetJobRect(CRect& out, int job) const;
    RelativeRect& PixelsToRelative(RelativeRect& out, const CRect* rect) const;
    CRect& RelativeToPixels(CRect& out, const RelativeRect* rect) const;
    void RecalcPixelRects();
    void RecalcRelativeRects();
    void RescaleJobRects(float oldFactor, float newFactor);
    CRect& GetSourceSelectionRect(CRect& out) const;
    CRect& GetSourceJobRect(CRect& out, int job) const;

    // ---- orientation --------------------------------------------------------------------------
    int GetRotation() const { return m_rotation; }
    int GetHorzMirror() const { return m_horzMirror; }
    int GetVertMirror() const { return m_vertMirror; }
    void SetRotation(int quarterTurns) { m_rotation = quarterTurns; }
    void SetOrientation(int quarterTurns, int horzMirror, int vertMirror);
    // 1 clockwise, 0 counter-clockwise; the frames' relative rectangles turn with the picture.
    void Rotate(int direction);
    // The displayed picture mirrored left-right.
    void Flip();
    void ResetOrientation();
    void UnrotateRects();
    void OnLayoutChanged() {}
    static RelativeRect RotateRelativeClockwise(const RelativeRect& r) { return z58ui::RotateRelativeClockwise(r); }
    static RelativeRect RotateRelativeCounterClockwise(const RelativeRect& r) {
        return z58ui::RotateRelativeCounterClockwise(r);
    }
    static RelativeRect MirrorRelative(const RelativeRect& r) { return z58ui::MirrorRelative(r); }
    RelativeRect UnrotateRelative(const RelativeRect& r) const {
        return z58ui::UnrotateRelative(r, m_rotation, m_horzMirror, m_vertMirror);
    }

    // ---- scan jobs ----------------------------------------------------------------------------
    // The job count; g_JobCount follows.
    int GetJobCount();
    // A job index outside the jobs reads nothing (GetJobRecord answers FALSE, the rectangle is empty).
    BOOL GetJobRecord(JobRecord* out, int job) const;
    int AddJobRect(const CRect& rect);
    void AddJobRecord(const JobRecord& record);
    // The current job, repaired into the list (-1 with none; 0 when unset and jobs exist).
    int GetCurrentJob();
    int IsMultiJobMode() const;
    // The flag and g_MultiJobFlag; on: the edit rectangle cleared, off: the selection again.
    void SetMultiJobMode(int on);
    void SetMultiJobFlag(int flag);
    // A record from the pages (the pages' values over the record's own).
    void CaptureJob(JobRecord* out);
    // A job's record into the pages; with redraw the view is drawn anew.
    void LoadJobIntoPages(int job, int redraw);
    // A record's adjustments (General Adjust, Curves, Level, HSB) into the four pages.
    void LoadAdjustmentsIntoPages(const JobRecord& record);
    // A record into the per-job scan values of job 0..7.
    void ApplyJobRecord(const JobRecord& record, int job);
    // The current job's record takes the pages' values.
    void UpdateCurrentJob();
    // The current job's record and per-job scan values back to their defaults (none: nothing).
    void ResetCurrentJob();
    // The selection as the first job (nothing without a preview).
    void AddSelectionAsJob();
    // A 50 x 50 frame at the scroll position as a new current job (nothing without a preview).
    void AddDefaultJob();
    // Every job's settings through the pages and its thumbnail anew; job 0 current.
    void RebuildJobList();
    // Job `job`'s frame shown in its item of the multi-scan panel.
    void ShowJobThumbnail(int job);
    void SelectJob(int job);
    void DeleteJob(int job);
    // Empties the job list (RemoveAllJobs also takes the multi-scan panel's outline off).
    void RemoveAllJobs();
    void ClearJobs();
    // The film-strip scan: the records get the film flag, the view's orientation and their
    // auto-level tables; in single mode the selection first becomes job 0.
    void PrepareJobsForScan();
    int IsFilmStripView() const;

    // ---- film-strip auto levels ---------------------------------------------------------------
    // A negative film's correction tables (16-bit) and values for region q of the unadjusted
    // preview; a positive film gets identity tables and 1.5.
    void ComputeAutoLevel(const RelativeRect* q, float values[3], CLookupTable* t1, CLookupTable* t2,
                          CLookupTable* t3);
    // Tables and values for a loaded job's frame appended; that job becomes current.
    void AddAutoLevelJob(const CRect* rect);
    // Single mode: the selection's tables; multi-job mode: the current job's (null without one).
    CLookupTable* GetAutoLutR();
    CLookupTable* GetAutoLutG();
    CLookupTable* GetAutoLutB();

    // ---- mouse --------------------------------------------------------------------------------
    void BeginFrameDrag(CPoint client);
    void TrackFrame(CPoint client);
    void EndFrameDrag(CPoint client);
    void HoverJobs(CPoint canvas);
    BYTE HitTest(CPoint canvas) const;
    void GetHandleRects(CRect out[9]) const;
    void UpdateHoverCursor(CPoint canvas);
    static void ClampRect(CRect& rect, const CRect& bounds);
    CRect& GetDragRect(CRect& out) const;
    CRect GetEditRect() const { return m_editRect ? *m_editRect : CRect(0, 0, 0, 0); }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    // Refills a surface with bitmap 10082 at its size; the surface is made when missing.
    static BOOL FillEmptyPreview(COffscreenBitmap*& surface);
    // The reference size of the relative rectangles: the preview rectangle at zoom 1.0, else
    // g_CanvasSize.
    z58ui::Size ReferenceSize() const;
    // The main dialog's preview rectangle's size (pixels at zoom 1.0).
    z58ui::Size PreviewSize() const;
    void Scroll(int bar, UINT code, UINT pos);
    void DrawFrames(CDC* dc, int dx, int dy);
    // The bounds of frame editing: the client rectangle at zoom 1.0, else the canvas.
    CRect EditBounds() const;
    bool InClient(CPoint p) const;
    // The preview tools' cursors through the main dialog.
    void ShowToolCursor();
    void ShowArrow();
    // Inside the tool's area the tool's cursor (through the main dialog), else the arrow.
    void ShowToolOrArrow(bool inside, UINT cursor, int tool);
    void DrawTrackingOutline(CDC* dc, const CRect& r);
    // A drawn frame of at least 1 x 1 pixel appended as a job (the pages' values as its start).
    void AddDrawnJob(const CRect& frame);
    // The job list's size after a change; g_JobCount follows.
    void SyncJobCount();
    static void DrawFrame(CDC* dc, const CRect& r, int rop, int bkMode);
    // A frame's region of the working preview (zoom factors zx, zy over a view of W x H pixels)
    // into item `number` of the multi-scan panel, selecting it.
    void ShowThumbnail(const CRect& frame, int number, float zx, float zy, int W, int H);
    // The frame being drawn or edited shown live in item `number`.
    void ShowLiveThumbnail(int number);

    // One frame's auto-level tables (16-bit identity until computed) and values.
    struct AutoLevelSet {
        CLookupTable lut[3];
        float values[3] = {1.0f, 1.0f, 1.0f};
    };
    void ComputeAutoLevel(const RelativeRect& q, AutoLevelSet& set);
    void AppendAutoLevel(const RelativeRect& q);
    CLookupTable* GetAutoLut(int channel);

    COffscreenBitmap* m_background = nullptr;
    COffscreenBitmap* m_drawing = nullptr;
    int m_currentJob = -1;
    int m_previousJob = -1;
    int m_tracking = 0;
    CPoint m_scrollOffset;
    int m_zoomLevel = 0;
    float m_zoomFactor = 1.0f;
    CRectTracker m_selectionTracker;
    CRect* m_trackerRect = nullptr;
    CRect* m_dragRect = nullptr;
    CRect* m_editRect = nullptr;
    CRect m_previewRect;
    int m_rotation = 0;
    int m_horzMirror = 0;
    int m_vertMirror = 0;
    RelativeRect m_selectionRelative = {0, 0, 0, 0};
    std::vector<CRect> m_jobRects;
    std::vector<RelativeRect> m_jobRelative;
    std::vector<JobRecord> m_jobRecords;
    // Held by pointer: job records reference the tables during a scan.
    AutoLevelSet m_selectionLevels;
    std::vector<std::unique_ptr<AutoLevelSet>> m_jobLevels;
    int m_buttonDown = 0;
    int m_newFrame = 1;
    int m_imageDrag = 0;
    CPoint m_lastSelectPoint;
    CPoint m_imageDragPoint;
    CRect m_workRect;
    HCURSOR m_selectCursor = nullptr;
    int m_multiJob = 0;
    int m_jobCount = 0;
};

// The view's zoom factor, read by the data source core at the end of a scan.
extern float g_ZoomFactor;
// The preview canvas in pixels.
extern SIZE g_CanvasSize;
// Module-wide copy of the view's multi-job flag.
extern int g_MultiJobFlag;
// The hit code of the active press (10: none) and the canvas point of the press.
extern BYTE g_HitCode;
extern POINT g_DragAnchor;
