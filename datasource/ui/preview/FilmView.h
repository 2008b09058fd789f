// The picture area of a film frame panel: the frame's working image stretched over the whole
// client, a dotted selection rectangle the user drags (the select tool's handles and moves), and
// the frame's three images: raw (as the core handed it over; cached in FilmImage<n>.tif beside
// the module), original (raw after the auto levels of the selected region) and working (original
// with the frame's settings applied).
#pragma once
#include <afxwin.h>

#include <string>

#include "FilmGeometry.h"

class CFilmPanelDlg;
class CMainDlg;
class COffscreenBitmap;
class CScanImage;

class CFilmView : public CView {
    DECLARE_DYNCREATE(CFilmView)
public:
    CFilmView();
    ~CFilmView() override;

    void OnDraw(CDC*) override {}

    void SetRawImage(const CScanImage* image);
    void SetWorkImage(const CScanImage* image);
    CScanImage* GetOriginalImage() const { return m_original; }
    CScanImage* GetWorkImage() const { return m_work; }
    CScanImage* GetRawImage() const { return m_raw; }
    // A new frame: original and working copies, the panel's settings applied, no selection.
    void SetFrameImage(const CScanImage* image);
    void SetSelection(float left, float top, float right, float bottom);
    void GetSelection(float* left, float* top, float* right, float* bottom) const;
    // left, right, top, bottom; the whole frame when there is no selection.
    void GetScanSelection(float* left, float* right, float* top, float* bottom) const;
    const z58ui::FrameSelection& Selection() const { return m_fractions; }
    // The selection rectangle for a view of r's size.
    void SetViewRect(const RECT* r);
    void Render();
    void FlipImages();
    void RotateImages(float angle);
    void FlipSelection();
    void RotateSelectionCw();
    void RotateSelectionCcw();
    void SaveFrameImage(int n);
    // FilmImage<n>.tif as the raw image, the auto levels redone; FALSE when there is no usable file.
    BOOL LoadFrameImages(int n);
    CRect GetSelectionRect() const { return m_selectionRect; }

    // FilmImage<n>.tif beside the module.
    static std::string FrameImagePath(int n);

protected:
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CFilmPanelDlg* Panel() const;
    CMainDlg* Main() const;
    // The selection and drag rectangles from the fractions and the client size.
    void RecalcSelectionRect();
    // Original := raw, the auto levels of the selected region, working := original with the
    // frame's settings; the panel takes the gains.
    void RedoAutoLevels();
    // Original := raw with the auto levels of the selected region (the panel's tables and the
    // gains), working := original.
    void LevelFromRaw(float gains[3]);
    void ApplyFrameSettings();
    void OutlineXor(const CRect& r);
    static void Replace(CScanImage*& slot, const CScanImage* image);

    CPoint m_lastPoint{0, 0};
    CPoint m_downPoint{0, 0};
    HCURSOR m_cursor = nullptr;
    CScanImage* m_work = nullptr;
    CScanImage* m_original = nullptr;
    CScanImage* m_raw = nullptr;
    CRect* m_dragRect = nullptr;
    CRect m_selectionRect{0, 0, 10, 10};
    CRect m_trackRect{0, 0, 0, 0};
    CPoint m_anchor{0, 0};
    z58ui::FrameSelection m_fractions;
    COffscreenBitmap* m_surface = nullptr;
    int m_dragging = 0;
};

// The drag mode of the current drag, shared by all film views (10: none).
extern unsigned char g_FilmViewDragMode;
