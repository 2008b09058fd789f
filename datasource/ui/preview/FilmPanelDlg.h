// A film frame panel (child dialog 10158 of the main dialog; five of them): one cut frame of the
// film preview in its film view, a red border while it is the selected frame, a check mark that
// decides whether the frame is scanned (a hidden picture; its click area lies at the bottom
// centre), and the frame's own settings in a job record whose orientation fields are the frame's
// turns and mirrors. A checked frame's selection becomes a scan job of the prescan view through the
// film scan-area mapping.
#pragma once
#include <afxwin.h>

#include "JobRecord.h"
#include "LookupTable.h"
#include "TextLabel.h"

class CFilmView;
class CScanImage;

class CFilmPanelDlg : public CDialog {
public:
    CFilmPanelDlg();
    ~CFilmPanelDlg() override;

    void SetFrameIndex(int index);
    int GetFrameIndex() const { return m_index; }
    // The frame's first-, second- and third-channel 16-bit auto-level tables.
    CLookupTable* GetLutR() { return m_lutR; }
    CLookupTable* GetLutG() { return m_lutG; }
    CLookupTable* GetLutB() { return m_lutB; }
    // The film correction of the image's region (negative or positive) into this frame's tables,
    // applied to the image; the gains come back. 0 when it fails.
    int AutoLevel(CScanImage* image, const RECT& region, float gains[3], int negative);
    // A new frame from the core: the record reset, the view's images, the rectangles and gains.
    void SetupFrame(const CScanImage* image, int frame, const RECT* frameRect, const RECT* holderRect, float scaleX,
                    float scaleY, const float values[3], int turned);
    void SetRawImage(const CScanImage* image);
    CScanImage* GetOriginalImage() const;
    CScanImage* GetWorkImage() const;
    CFilmView* GetFilmView() const { return m_view; }
    void RedrawView();
    void SetAutoLevelValues(const float values[3]);
    void GetSelection(float* left, float* top, float* right, float* bottom) const;
    // The selection for the information strip in 1/20000 inch.
    void GetSelectionArea(RECT* out) const;
    void GetFrameRect(RECT* out) const { *out = m_frameRect; }
    void SetFrameRect(const RECT* r) { m_frameRect = *r; }
    void GetOrientation(int* topBottom, int* leftRight, int* quarterTurns) const;
    void SetOrientation(const int* topBottom, const int* leftRight, const int* quarterTurns);
    int GetRotation() const { return m_record.rotation & 3; }
    int GetTurned() const { return m_turned; }
    void SetTurned(int turned) { m_turned = turned; }
    JobRecord* GetJobRecord() { return &m_record; }
    void SetJobRecord(const JobRecord* record);
    void CaptureSettings();
    void ApplySettings();
    void ExchangeSettings(int load);
    void ResetFrame();
    void SetChecked(int on);
    int IsChecked() const { return m_checked; }
    void SetHighlight(int on) { m_highlighted = on; }
    int IsHighlighted() const { return m_highlighted; }
    int IsSelected() const;
    void SelectFrame();
    void SaveFrameImage(int n);
    // The panel moved to r already: the view landscape (always with force, else unless it is
    // portrait), the check box and label placed.
    void LayoutInRect(const RECT& r, int force);
    // Landscape <-> portrait.
    void RecalcLayout();
    void Flip();
    // 1 clockwise, 0 counter-clockwise.
    void Rotate(int direction);
    // A checked frame's selection as a scan job of the prescan view.
    void AddFrameJob();
    // The double-click flag (the view asks and clears it).
    int HadDoubleClick() const { return m_doubleClick; }
    void ClearDoubleClick() { m_doubleClick = 0; }
    // A double click on the panel or its view.
    void OnDoubleClick();
    CRect GetViewRect() const { return m_viewRect; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // The view, check picture and label at the view rectangle and the check box.
    void PlaceChildren();
    void SetNegativeGammas();

    int m_doubleClick = 0;
    CLookupTable* m_lutR = nullptr;
    CLookupTable* m_lutG = nullptr;
    CLookupTable* m_lutB = nullptr;
    int m_turned = 1;
    CStatic m_checkPicture;
    CTextLabel m_numberLabel;
    CRect m_checkBox{0, 0, 10, 10};
    CRect m_viewRect{0, 0, 1, 0};
    CFilmView* m_view = nullptr;
    JobRecord m_record;
    int m_index = 0;
    CBitmap m_checkedBitmap;
    CBitmap m_uncheckedBitmap;
    int m_checked = 0;
    int m_highlighted = 0;
    RECT m_frameRect = {0, 0, 0, 0};
    RECT m_holderRect = {0, 0, 0, 0};
    float m_scaleX = 0.0f;
    float m_scaleY = 0.0f;
};

// Turns a frame's rectangle on the film-holder image into a job of the prescan view.
class CFilmScanArea {
public:
    virtual ~CFilmScanArea() = default;
    void AddJob(JobRecord* record, RECT rect, const RECT* holder, float xOrigin, float yOrigin, float xExtent,
                float yExtent);
};
