/*
 * Runs the panel of one film frame, keeping its job record and its film view in step. SetupFrame
 * resets the record and hands over the image; Flip and Rotate then change the record's orientation
 * together with the view's images and selection, because AddFrameJob combines both to find the
 * scan rectangle. Whether the view is landscape or portrait is not stored separately: it is read
 * from the shape of m_viewRect, which LayoutInRect and RecalcLayout set before PlaceChildren moves
 * the controls. CFilmScanArea finally turns the rectangle into a record and a rectangle for the
 * prescan view.
 */
#include "FilmPanelDlg.h"

#include <new>

#include "../ResourceIds.h"
#include "FilmGeometry.h"
#include "FilmView.h"
#include "FrameSettings.h"
#include "GeneralSettingDlg.h"
#include "ImageProcessor.h"
#include "MainDlg.h"
#include "PrescanView.h"
#include "ScanDocument.h"

BEGIN_MESSAGE_MAP(CFilmPanelDlg, CDialog)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

CRect ToRect(const z58ui::Box& b) { return CRect(b.left, b.top, b.right, b.bottom); }

}  // namespace

CFilmPanelDlg::CFilmPanelDlg()
    : CDialog(IDD_FILM_PANEL, nullptr),
      m_lutR(new CLookupTable(16)),
      m_lutG(new CLookupTable(16)),
      m_lutB(new CLookupTable(16)) {
    m_checkedBitmap.LoadBitmap(IDB_FILM_CHECKED);
    m_uncheckedBitmap.LoadBitmap(IDB_FILM_UNCHECKED);
    // The record only points at the tables; the panel owns them and frees them in its destructor.
    // Code that replaces the record has to set these pointers again, as SetJobRecord does.
    m_record.negativeTable[0] = m_lutR;
    m_record.negativeTable[1] = m_lutG;
    m_record.negativeTable[2] = m_lutB;
}

CFilmPanelDlg::~CFilmPanelDlg() {
    delete m_view;
    delete m_lutR;
    delete m_lutG;
    delete m_lutB;
}

void CFilmPanelDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FP_CHECK, m_checkPicture);
    DDX_Control(pDX, IDC_FP_NUMBER, m_numberLabel);
}

// The number label is written only in OnInitDialog, as index + 1, so the index has to be set
// before the dialog is created.
void CFilmPanelDlg::SetFrameIndex(int index) {
    m_index = index;
    m_record.jobIndex = index;
}

BOOL CFilmPanelDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ResetFrame();
    SetChecked(0);
    m_numberLabel.SetNumber(m_index + 1);
    m_view = static_cast<CFilmView*>(RUNTIME_CLASS(CFilmView)->CreateObject());
    if (m_view && !m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0)) {
        delete m_view;
        m_view = nullptr;
    }
    if (m_view) m_view->MoveWindow(6, 32, 188, 380);
    SetNegativeGammas();
    m_turned = 1;
    return TRUE;
}

void CFilmPanelDlg::OnDestroy() {
    // The view goes with the panel; its object is the panel's.
    if (m_view && m_view->GetSafeHwnd()) m_view->DestroyWindow();
    delete m_view;
    // Cleared so that the destructor's delete does nothing and the methods that test m_view skip a
    // view that is gone.
    m_view = nullptr;
    CDialog::OnDestroy();
}

// Without a main dialog the frame counts as positive and gets 1.0. Only entry 0 of both gamma
// arrays is written.
void CFilmPanelDlg::SetNegativeGammas() {
    CMainDlg* main = CMainDlg::Current();
    const float gamma = main && main->IsNegativeFilm() ? 2.2f : 1.0f;
    m_record.gamma[0] = gamma;
    m_record.levelGamma[0] = gamma;
}

void CFilmPanelDlg::ResetFrame() {
    CFrameSettings().Reset(&m_record);
    m_record.mirrorTopBottom = 0;
    m_record.mirrorLeftRight = 0;
    // Three clockwise quarter turns, the same as one counter-clockwise, are the start for a turned
    // frame; SetupFrame sets 0 for an upright one. FrameScanRect undoes the 3 with a single
    // clockwise turn.
    m_record.rotation = 3;
    SetNegativeGammas();
}

void CFilmPanelDlg::SetupFrame(const CScanImage* image, int, const RECT* frameRect, const RECT* holderRect,
                               float scaleX, float scaleY, const float values[3], int turned) {
    // The reset has to come first, since it would overwrite the rotation chosen below. A null
    // rectangle or null values leave what the panel already holds.
    ResetFrame();
    m_turned = turned;
    if (!turned) m_record.rotation = 0;
    if (m_view) m_view->SetFrameImage(image);
    if (frameRect) m_frameRect = *frameRect;
    if (holderRect) m_holderRect = *holderRect;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    if (values) SetAutoLevelValues(values);
}

void CFilmPanelDlg::SetRawImage(const CScanImage* image) {
    if (m_view) m_view->SetRawImage(image);
}

CScanImage* CFilmPanelDlg::GetOriginalImage() const { return m_view ? m_view->GetOriginalImage() : nullptr; }

CScanImage* CFilmPanelDlg::GetWorkImage() const { return m_view ? m_view->GetWorkImage() : nullptr; }

void CFilmPanelDlg::RedrawView() {
    if (!m_view) return;
    m_view->Render();
    m_view->Invalidate(FALSE);
}

void CFilmPanelDlg::SetAutoLevelValues(const float values[3]) {
    for (int c = 0; c < 3; ++c) m_record.autoLevel[c] = values[c];
}

void CFilmPanelDlg::GetSelection(float* left, float* top, float* right, float* bottom) const {
    if (m_view) m_view->GetSelection(left, top, right, bottom);
    else *left = *top = *right = *bottom = 0.0f;
}

void CFilmPanelDlg::GetSelectionArea(RECT* out) const {
    // Without a view the selection is all zeros, which gives the whole frame: a positive one at
    // rotation 3 comes out as {0, 0, 27700, 17900}.
    const z58ui::FrameSelection s = m_view ? m_view->Selection() : z58ui::FrameSelection{0, 0, 0, 0};
    CMainDlg* main = CMainDlg::Current();
    const z58ui::Box b = z58ui::FrameSelectionArea(s, main && main->IsNegativeFilm(), GetRotation());
    *out = {b.left, b.top, b.right, b.bottom};
}

void CFilmPanelDlg::GetOrientation(int* topBottom, int* leftRight, int* quarterTurns) const {
    if (topBottom) *topBottom = m_record.mirrorTopBottom;
    if (leftRight) *leftRight = m_record.mirrorLeftRight;
    if (quarterTurns) *quarterTurns = m_record.rotation;
}

void CFilmPanelDlg::SetOrientation(const int* topBottom, const int* leftRight, const int* quarterTurns) {
    // A null pointer leaves its field alone. The mirrors are reduced to 0 or 1 because Flip
    // toggles them with ^= 1, which would turn a 2 into 3 and never clear it.
    if (topBottom) m_record.mirrorTopBottom = *topBottom ? 1 : 0;
    if (leftRight) m_record.mirrorLeftRight = *leftRight ? 1 : 0;
    if (quarterTurns) m_record.rotation = *quarterTurns & 3;
}

void CFilmPanelDlg::SetJobRecord(const JobRecord* record) {
    if (!record) return;
    m_record = *record;
    // The copied record may carry the table pointers of another frame, so they are set back to the
    // tables this panel owns and AutoLevel fills.
    m_record.negativeTable[0] = m_lutR;
    m_record.negativeTable[1] = m_lutG;
    m_record.negativeTable[2] = m_lutB;
}

void CFilmPanelDlg::CaptureSettings() { CFrameSettings().Capture(&m_record); }

void CFilmPanelDlg::ApplySettings() { CFrameSettings().Apply(&m_record); }

void CFilmPanelDlg::ExchangeSettings(int load) {
    if (load == 1) ApplySettings();
    else CaptureSettings();
    // Settings can be exchanged before the dialog exists, and Invalidate needs a window.
    if (m_hWnd) Invalidate();
}

void CFilmPanelDlg::SetChecked(int on) {
    m_checked = on;
    // The state is kept even while the picture control does not exist yet. The control only
    // borrows the bitmap handle, so both bitmaps remain members of the panel.
    if (m_checkPicture.GetSafeHwnd()) {
        m_checkPicture.SetBitmap(static_cast<HBITMAP>((on ? m_checkedBitmap : m_uncheckedBitmap).GetSafeHandle()));
        m_checkPicture.Invalidate();
    }
}

int CFilmPanelDlg::IsSelected() const {
    CMainDlg* main = CMainDlg::Current();
    return main && main->GetSelectedFrame() == m_index ? 1 : 0;
}

void CFilmPanelDlg::SelectFrame() {
    CMainDlg* main = CMainDlg::Current();
    if (!main) return;
    main->SelectFrame(m_index);
    main->UpdateSizeInfo();
    CRect info;
    main->InvalidateRect(&main->GetInfoRect(info), FALSE);
}

void CFilmPanelDlg::SaveFrameImage(int n) {
    if (m_view) m_view->SaveFrameImage(n);
}

// Moves the children without repainting the view, then renders it once its new size is set. The
// label starts 12 pixels right of the check box's left edge: a box at {45, 112, 55, 122} puts it
// at {57, 109, 67, 122}.
void CFilmPanelDlg::PlaceChildren() {
    if (m_view) {
        m_view->SetViewRect(&m_viewRect);
        m_view->MoveWindow(&m_viewRect, FALSE);
    }
    if (m_checkPicture.GetSafeHwnd()) m_checkPicture.MoveWindow(&m_checkBox, FALSE);
    if (m_numberLabel.GetSafeHwnd())
        m_numberLabel.MoveWindow(CRect(m_checkBox.left + 12, m_checkBox.top - 3, m_checkBox.right + 12, m_checkBox.bottom),
                                 TRUE);
    if (m_view) {
        m_view->Render();
        m_view->Invalidate(FALSE);
    }
}

void CFilmPanelDlg::LayoutInRect(const RECT& r, int force) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    m_checkBox = ToRect(z58ui::PanelCheckBox(w, h));
    // Read before m_viewRect is overwritten. For a portrait view without force, the landscape
    // rectangle set next is a stepping stone: RecalcLayout sees landscape and switches it to
    // portrait at the new size. The initial 1 x 0 rectangle counts as landscape.
    const bool landscape = m_viewRect.Width() > m_viewRect.Height();
    m_viewRect = ToRect(z58ui::PanelLandscapeRect(w, h));
    if (landscape || force) PlaceChildren();
    else RecalcLayout();  // a portrait view stays portrait
}

// Each call switches the shape, so two calls restore it. It measures the client area, so the panel
// must already have its final size. In a 100 x 125 client area the view alternates between {5, 16,
// 95, 76} and {14, 3, 86, 111}.
void CFilmPanelDlg::RecalcLayout() {
    CRect c;
    GetClientRect(&c);
    m_checkBox = ToRect(z58ui::PanelCheckBox(c.Width(), c.Height()));
    if (m_viewRect.Width() < m_viewRect.Height()) m_viewRect = ToRect(z58ui::PanelLandscapeRect(c.Width(), c.Height()));
    else m_viewRect = ToRect(z58ui::PanelPortraitRect(c.Width(), c.Height()));
    PlaceChildren();
}

void CFilmPanelDlg::Flip() {
    // The mirror flags refer to the unturned frame, so a left-right flip on screen is a top-bottom
    // one for a frame lying on its side. For a frame set up upright the relation is reversed, and
    // toggling both flags swaps the choice: in landscape, top-bottom goes 0, 1, 0 and only
    // left-right ends up changed.
    const bool portrait = m_viewRect.Width() < m_viewRect.Height();
    if (portrait) m_record.mirrorLeftRight ^= 1;
    else m_record.mirrorTopBottom ^= 1;
    if (!m_turned) {
        m_record.mirrorLeftRight ^= 1;
        m_record.mirrorTopBottom ^= 1;
    }
    if (m_view) {
        m_view->FlipImages();
        m_view->FlipSelection();
        m_view->Render();
        m_view->Invalidate(FALSE);
    }
    Invalidate();
}

void CFilmPanelDlg::Rotate(int direction) {
    // A quarter turn exchanges landscape and portrait, so the view's shape is switched before its
    // contents are turned.
    RecalcLayout();
    if (m_view) {
        if (direction == 1) {
            m_view->RotateSelectionCw();
            m_view->RotateImages(90.0f);
        } else {
            m_view->RotateSelectionCcw();
            // 90 plus 180 degrees make 270, which equals one quarter turn the other way.
            m_view->RotateImages(90.0f);
            m_view->RotateImages(180.0f);
        }
    }
    // Adding 3 instead of subtracting 1 keeps the value from going negative, where % 4 would give
    // a negative remainder. From 0 a counter-clockwise turn gives 3, and a clockwise one from
    // there gives 4, reduced to 0 below.
    m_record.rotation += direction == 1 ? 1 : 3;
    if (m_view) {
        m_view->Render();
        m_view->Invalidate(FALSE);
    }
    Invalidate();
    m_record.rotation %= 4;
    if (CMainDlg* main = CMainDlg::Current()) {
        main->UpdateSizeInfo();
        CRect info;
        main->InvalidateRect(&main->GetInfoRect(info), FALSE);
    }
}

void CFilmPanelDlg::AddFrameJob() {
    if (!m_checked || !m_view) return;
    const z58ui::Box frame = {m_frameRect.left, m_frameRect.top, m_frameRect.right, m_frameRect.bottom};
    const z58ui::Box r = z58ui::FrameScanRect(m_view->Selection(), m_record.rotation, m_record.mirrorLeftRight != 0,
                                              m_record.mirrorTopBottom != 0, frame);
    // The frame rectangle is read as pixels of a 560 x 360 holder image covering 0.9 x 1.4 inches
    // from (3.945, 0.52). Pixel (280, 180) therefore lies at 3.945 + 0.45 = 4.395 and 0.52 + 0.7 =
    // 1.22 inches.
    m_holderRect = {0, 0, 560, 360};
    m_scaleX = 0.9f;
    m_scaleY = 1.4f;
    CFilmScanArea().AddJob(&m_record, RECT{r.left, r.top, r.right, r.bottom}, &m_holderRect, 3.945f, 0.52f, 0.9f, 1.4f);
}

void CFilmPanelDlg::OnLButtonDown(UINT, CPoint point) {
    m_doubleClick = 0;
    // The 22 pixel width takes in the number label as well as the check box. A click anywhere on
    // the panel also selects the frame.
    const CRect area(m_checkBox.left, m_checkBox.top, m_checkBox.left + 22, m_checkBox.top + 10);
    if (area.PtInRect(point)) SetChecked(!m_checked);
    SelectFrame();
}

void CFilmPanelDlg::OnLButtonDblClk(UINT, CPoint) { OnDoubleClick(); }

void CFilmPanelDlg::OnDoubleClick() {
    m_doubleClick = 1;
    // Windows sends a button-down before the double click, so on the check box the first click has
    // already toggled the mark. Setting it here leaves the frame checked whatever its state was
    // before.
    if (!m_checked) SetChecked(1);
    if (CMainDlg* main = CMainDlg::Current()) main->ToggleFrameZoom(m_index);
}

BOOL CFilmPanelDlg::OnEraseBkgnd(CDC* pDC) {
    CRect c;
    GetClientRect(&c);
    pDC->FillSolidRect(&c, RGB(232, 232, 232));
    return TRUE;
}

void CFilmPanelDlg::OnPaint() {
    // Constructed before the highlight test because CPaintDC validates the update region; without
    // it Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    if (!m_highlighted) return;
    CRect c;
    GetClientRect(&c);
    HPEN pen = ::CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    HGDIOBJ oldPen = ::SelectObject(dc.GetSafeHdc(), pen);
    HGDIOBJ oldBrush = ::SelectObject(dc.GetSafeHdc(), ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc.GetSafeHdc(), c.left + 2, c.top + 2, c.right - 1, c.bottom - 1);
    ::SelectObject(dc.GetSafeHdc(), oldBrush);
    ::SelectObject(dc.GetSafeHdc(), oldPen);
    ::DeleteObject(pen);
}

// --- The film scan-area mapping --------------------------------------------------------------------

void CFilmScanArea::AddJob(JobRecord* record, RECT rect, const RECT* holder, float xOrigin, float yOrigin,
                           float xExtent, float yExtent) {
    CMainDlg* main = CMainDlg::Current();
    CPrescanView* view = main ? main->GetPrescanView() : nullptr;
    if (!record || !holder || !view) return;
    // These two fields stay in the caller's record, while the changes below go to a copy. That way
    // a second call does not add 1 to an already raised colour mode index.
    record->source = 1;
    record->negativeFilm = main->IsNegativeFilm() ? 1 : 0;
    JobRecord copy = *record;
    copy.colourModeIndex = main->IsSimpleMode() ? 3 : copy.colourModeIndex + 1;
    copy.autoAdjust = 0;
    copy.reserved1098 = 0;
    view->AddJobRecord(copy);
    const int paper = main->GetGeneralSettingDlg()->m_scanSize;
    CScanDocument* doc = main->GetScanDocument();
    CRect preview;
    main->GetPreviewRect(preview);
    const z58ui::Box b = z58ui::FilmJobRect({rect.left, rect.top, rect.right, rect.bottom},
                                            {holder->left, holder->top, holder->right, holder->bottom}, xOrigin, yOrigin,
                                            xExtent, yExtent, preview.Width(), preview.Height(),
                                            doc->GetPaperWidth(paper), doc->GetPaperHeight(paper));
    // Every record added above gets its rectangle here, even an empty one when FilmJobRect rejects
    // a zero paper size, so the two calls stay paired.
    view->AddJobRect(CRect(b.left, b.top, b.right, b.bottom));
}

int CFilmPanelDlg::AutoLevel(CScanImage* image, const RECT& region, float gains[3], int negative) {
    AGFuncParams ag{};
    ag.mode = static_cast<uint32_t>(negative);
    ag.image = image;
    ag.region = region;
    ag.gains = gains;
    // These are the tables m_record.negativeTable points to, so the frame's record refers to the
    // new contents without a further step.
    ag.red = m_lutR;
    ag.green = m_lutG;
    ag.blue = m_lutB;
    ag.apply = 1;
    return CImageProcessor().AGFunc(ag);
}
