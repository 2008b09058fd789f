/*
 * Lets the user bend one tone curve per channel by dragging two points or typing their
 * coordinates. m_tables, m_p1 and m_p2 store all four channels, while m_working, m_current1 and
 * m_current2 hold the one being edited, named by m_channel. A change moves a current point,
 * FitCurve rebuilds m_working, DrawCurve shows it, and CommitLut stores the table and schedules
 * the preview refresh; the points are written back separately. Curve and markers are drawn by
 * inversion, so erasing means repeating the earlier drawing exactly.
 */
#include "CurvesDlg.h"

#include "AdjustGeometry.h"
#include "DataSource.h"
#include "ImageAdjustDlg.h"
#include "OffscreenBitmap.h"

using namespace AdjustGeometry;

BEGIN_MESSAGE_MAP(CCurvesDlg, CAdjustPage)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
    ON_EN_CHANGE(IDC_CV_INPUT, OnEditChange)
    ON_EN_CHANGE(IDC_CV_OUTPUT, OnEditChange)
END_MESSAGE_MAP()

namespace {
// PtInRect leaves out the right column and the bottom row, so a press exactly on those edges does
// not count.
const CRect kGraph(kGraphLeft, kGraphTop, kGraphRight, kGraphBottom);
CPoint GraphPoint(const CPoint& value) {
    const Point p = CurveValueToPoint(value.x, value.y);
    return CPoint(p.x, p.y);
}
}  // namespace

CCurvesDlg::CCurvesDlg() : CAdjustPage(IDD_CURVES) {
    ResetChannels();
    for (int i = 0; i < 256; ++i) m_working[i] = i;
}

void CCurvesDlg::ResetChannels() {
    for (auto& table : m_tables)
        for (int i = 0; i < 256; ++i) table[i] = i;
    m_p1.Fill(CPoint(80, 80));
    m_p2.Fill(CPoint(180, 180));
}

void CCurvesDlg::DoDataExchange(CDataExchange* pDX) {
    CAdjustPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CV_INPUT, m_input);
    DDX_Text(pDX, IDC_CV_OUTPUT, m_output);
}

BOOL CCurvesDlg::OnInitDialog() {
    BeginInitDialog();
    // Stored colour mode 0 locks the page: OnPaint then draws no curve and the mouse handlers
    // return early.
    m_locked = StoredColourMode() == 0 ? 1 : 0;
    PlaceEdit(IDC_CV_INPUT, 197, 71);
    PlaceEdit(IDC_CV_OUTPUT, 197, 121);
    ResetChannels();
    m_current1 = CPoint(80, 80);
    m_current2 = CPoint(180, 180);
    LoadBackground(IDB_CURVES_BACKGROUND);
    ShowValues();
    EnableEdits(FALSE);
    // Ends the quiet phase begun by BeginInitDialog; from here on typing starts the edit timer.
    m_initialising = false;
    return TRUE;
}

// --- Tables and points -------------------------------------------------------------------------

void CCurvesDlg::GetLut(int channel, int32_t out[256]) const {
    if (channel < 0 || channel > 3 || !out) return;
    for (int i = 0; i < 256; ++i) out[i] = m_tables[channel][i];
}

void CCurvesDlg::SetLut(int channel, const int32_t in[256]) {
    if (channel < 0 || channel > 3 || !in) return;
    // Limiting on entry keeps the stored entries within 0..255, as FitCurve does for the tables it
    // builds.
    for (int i = 0; i < 256; ++i) m_tables[channel][i] = in[i] < 0 ? 0 : in[i] > 255 ? 255 : in[i];
}

void CCurvesDlg::SetPoints(int channel, int x1, int y1, int x2, int y2) {
    // Only the stored points change. The curve being edited keeps its own until LoadPoints or
    // SelectChannel copies them over. The selection is dropped because it may refer to a point
    // that has moved.
    m_p1[channel] = CPoint(x1, y1);
    m_p2[channel] = CPoint(x2, y2);
    m_selected = 0;
}

void CCurvesDlg::LoadWorkingLut(int channel) {
    // A channel outside 0..3 changes nothing beyond the selection: the next commit must not
    // write past the four tables.
    m_selected = 0;
    if (channel < 0 || channel > 3) return;
    m_channel = channel;
    for (int i = 0; i < 256; ++i) m_working[i] = m_tables[channel][i];
}

void CCurvesDlg::LoadPoints(int channel) {
    m_current1 = m_p1[channel];
    m_current2 = m_p2[channel];
}

void CCurvesDlg::SelectChannel(int channel) {
    const int c = AdjustChannel(channel);
    m_channel = c;
    // Loaded before the fit as a fallback: if the points cannot be fitted, the stored table stays.
    // Otherwise the cubic through the points replaces it, including a table given through SetLut.
    for (int i = 0; i < 256; ++i) m_working[i] = m_tables[c][i];
    m_curveDrawn = false;
    m_current1 = m_p1[c];
    m_current2 = m_p2[c];
    m_selected = 0;
    FitCurve();
    // CommitLut starts a window timer and DrawCurve needs a client area, so without a window the
    // table is stored directly and no refresh is scheduled.
    if (GetSafeHwnd()) {
        DrawCurve(nullptr);
        CommitLut();
        Invalidate(FALSE);
    } else {
        for (int i = 0; i < 256; ++i) m_tables[c][i] = m_working[i];
    }
}

void CCurvesDlg::SetLocked(int locked) {
    m_locked = locked;
    m_input = m_output = 0;
    m_selected = 0;
    if (!GetSafeHwnd()) return;
    ShowValues();
    EnableEdits(!locked);
}

void CCurvesDlg::Reset() {
    m_modified = 0;
    m_locked = 0;
    m_channel = 0;
    m_selected = 0;
    ResetChannels();
    for (int i = 0; i < 256; ++i) m_working[i] = i;
    m_current1 = CPoint(80, 80);
    m_current2 = CPoint(180, 180);
    m_input = m_output = 0;
    // The values are reset even before the window exists; only the display work needs it.
    if (!GetSafeHwnd()) return;
    ShowValues();
    Invalidate(FALSE);
}

void CCurvesDlg::FitCurve() {
    m_modified = 1;
    // The result is not checked: when the points cannot be fitted, m_working keeps the previous
    // curve.
    AdjustGeometry::FitCurve(m_current1.x, m_current1.y, m_current2.x, m_current2.y, m_working);
}

void CCurvesDlg::CommitLut() {
    for (int i = 0; i < 256; ++i) m_tables[m_channel][i] = m_working[i];
    // Restarting the timer merges the many commits of a drag into one refresh, 250 ms after the
    // last of them.
    if (m_refreshTimer) KillTimer(kRefreshTimer);
    m_refreshTimer = SetTimer(kRefreshTimer, 250);
}

// --- Drawing -----------------------------------------------------------------------------------

void CCurvesDlg::DrawCurve(CDC* given) {
    CClientDC own(this);
    CDC* dc = given ? given : &own;
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    // This mode with a black pen inverts the pixels, so drawing the same figure a second time
    // restores what was below it.
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    POINT points[127];
    // Samples the even inputs 0 to 250; the last of the 127 points is fixed at the graph's top
    // right corner.
    for (int k = 0; k < 126; ++k) {
        const Point p = CurveValueToPoint(2 * k, m_working[2 * k]);
        points[k] = POINT{p.x, p.y};
    }
    points[126] = POINT{kGraphRight, kGraphTop};
    // Erases the previous curve from its remembered pixels, since m_working already holds the new
    // one. m_curveDrawn must be false whenever the background has been repainted, or this would
    // draw the old curve instead.
    if (m_curveDrawn) dc->Polyline(m_drawnCurve, 127);
    dc->Polyline(points, 127);
    for (int k = 0; k < 127; ++k) m_drawnCurve[k] = points[k];
    m_curveDrawn = true;
    if (m_selected) {
        CBrush black(RGB(0, 0, 0));
        CBrush* oldBrush = dc->SelectObject(&black);
        if (m_marker.x != 1000) dc->Rectangle(m_marker.x - 2, m_marker.y - 2, m_marker.x + 3, m_marker.y + 3);
        // The old marker has to be inverted away before m_marker takes the new position.
        m_marker = GraphPoint(m_selected == 1 ? m_current1 : m_current2);
        dc->Rectangle(m_marker.x - 2, m_marker.y - 2, m_marker.x + 3, m_marker.y + 3);
        dc->SelectObject(oldBrush);
    }
    dc->SetROP2(oldRop);
    dc->SelectObject(oldPen);
}

void CCurvesDlg::DrawMarkers(CDC* given, int selected) {
    CClientDC own(this);
    CDC* dc = given ? given : &own;
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    CBrush black(RGB(0, 0, 0));
    const CPoint at[2] = {GraphPoint(m_current1), GraphPoint(m_current2)};
    for (int k = 0; k < 2; ++k) {
        // The selected point is a filled square, the other an outline. To erase a marker, the call
        // must therefore repeat both the same points and the same selection.
        const bool filled = selected == k + 1;
        HGDIOBJ oldBrush = ::SelectObject(dc->GetSafeHdc(), filled ? black.GetSafeHandle() : ::GetStockObject(NULL_BRUSH));
        dc->Rectangle(at[k].x - 2, at[k].y - 2, at[k].x + 3, at[k].y + 3);
        ::SelectObject(dc->GetSafeHdc(), oldBrush);
    }
    dc->SetROP2(oldRop);
    dc->SelectObject(oldPen);
}

void CCurvesDlg::OnPaint() {
    CPaintDC dc(this);
    EnableEdits(m_selected != 0);
    // The background copy below wipes the old curve, so DrawCurve must not try to erase it.
    m_curveDrawn = false;
    CDC* memory = nullptr;
    if (Background() && Background()->GetMemDC(&memory)) {
        CRect client;
        GetClientRect(&client);
        dc.BitBlt(0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
    }
    if (!m_locked) {
        DrawCurve(&dc);
        DrawMarkers(&dc, m_selected);
    }
}

void CCurvesDlg::EnableEdits(BOOL enable) {
    EnableItem(IDC_CV_INPUT, enable);
    EnableItem(IDC_CV_OUTPUT, enable);
}

void CCurvesDlg::ShowPointValues(int input, int output) {
    m_input = input;
    m_output = output;
    ShowValues();
}

// --- Mouse -------------------------------------------------------------------------------------

void CCurvesDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    if (m_locked || !kGraph.PtInRect(point)) return;
    // Removes the markers in their old look; this has to happen before m_selected changes.
    DrawMarkers(nullptr, m_selected);
    const CPoint at1 = GraphPoint(m_current1), at2 = GraphPoint(m_current2);
    auto isNear = [&](const CPoint& p) { return std::abs(p.x - point.x) <= 3 && std::abs(p.y - point.y) <= 3; };
    if (isNear(at1) || isNear(at2)) {
        // When both points are within 3 pixels of the press, point 1 wins.
        m_selected = isNear(at1) ? 1 : 2;
        // With m_marker on the chosen point, DrawCurve below inverts the same square twice and
        // leaves the marker drawn by DrawMarkers as it is.
        m_marker = m_selected == 1 ? at1 : at2;
        m_dragging = 1;
        const CPoint& v = m_selected == 1 ? m_current1 : m_current2;
        ShowPointValues(v.x, v.y);
    } else {
        m_selected = 0;
    }
    EnableEdits(m_selected != 0);
    DrawMarkers(nullptr, m_selected);
    DrawCurve(nullptr);
    CAdjustPage::OnLButtonDown(nFlags, point);
}

void CCurvesDlg::OnMouseMove(UINT nFlags, CPoint point) {
    CAdjustPage::OnMouseMove(nFlags, point);
    if (m_locked) return;
    CRect grown = kGraph;
    grown.InflateRect(1, 1);
    // With no point selected the edits follow the pointer as a read-out. The extra pixel around
    // the graph brings its right and bottom edges in.
    if (!m_selected && grown.PtInRect(point)) {
        const Point v = CurvePointToValue(point.x, point.y);
        ShowPointValues(v.x, v.y);
    }
    if (!(m_dragging && nFlags != 0 && m_selected)) return;
    const Point v = CurvePointToValue(point.x, point.y);
    if (m_selected == 1) {
        // A refused move leaves the point at its last allowed place; the drag itself goes on and
        // takes effect again once the pointer returns to the allowed range.
        if (!CanMovePoint1(v.x, m_current2.x)) return;
        m_current1 = CPoint(v.x, v.y);
    } else {
        if (!CanMovePoint2(v.x, m_current1.x)) return;
        m_current2 = CPoint(v.x, v.y);
    }
    FitCurve();
    DrawCurve(nullptr);
    m_p1[m_channel] = m_current1;
    m_p2[m_channel] = m_current2;
    CommitLut();
    if (kGraph.PtInRect(point)) ShowPointValues(v.x, v.y);
}

void CCurvesDlg::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_dragging && m_current1.x <= m_current2.x - 2) {
        m_dragging = 0;
        DrawCurve(nullptr);
        m_p1[m_channel] = m_current1;
        m_p2[m_channel] = m_current2;
        // The refresh follows at once, so a pending one is cancelled to avoid doing the work
        // twice.
        if (m_refreshTimer) {
            KillTimer(kRefreshTimer);
            m_refreshTimer = 0;
        }
        RefreshPreview();
    }
    CAdjustPage::OnLButtonUp(nFlags, point);
}

// --- Edits and timers --------------------------------------------------------------------------

void CCurvesDlg::OnEditChange() {
    if (m_initialising) return;
    if (m_editTimer) KillTimer(kEditTimer);
    m_editTimer = SetTimer(kEditTimer, 500);
}

void CCurvesDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kRefreshTimer) {
        // Window timers repeat until stopped, so each is killed on its first tick.
        KillTimer(kRefreshTimer);
        m_refreshTimer = 0;
        RefreshPreview();
        return;
    }
    if (nIDEvent != kEditTimer) {
        CAdjustPage::OnTimer(nIDEvent);
        return;
    }
    KillTimer(kEditTimer);
    m_editTimer = 0;
    // Both edits need text before they are read. ShowValues then writes the members back, so a
    // blank edit gets its last value again.
    if (EditTextLength(IDC_CV_INPUT) > 0 && EditTextLength(IDC_CV_OUTPUT) > 0) UpdateData(TRUE);
    ShowValues();
    // Without a selected point the typed values move nothing: no range to check.
    if (!m_selected) return;
    m_output = Confirm(ClampToRange(m_output, 1, 254));
    if (m_selected == 1) {
        const int high = m_current2.x - 2;
        // An input outside the range becomes the upper end, even when it was too small: with point
        // 2 at 180, both 200 and 0 give 178. The point itself is also held to 247 at most.
        if (m_input > high || m_input > 254 || m_input < 1) {
            ShowIntRangeMessage(1, high);
            m_input = high;
        }
        m_current1 = CPoint(m_input > 247 ? 247 : m_input, m_output);
    } else {
        const int low = m_current1.x + 2;
        // The mirror case takes the lower end: with point 1 at 80, typing 50 or 255 gives 82. The
        // point is held to 9 at least.
        if (m_input < low || m_input > 254 || m_input < 1) {
            ShowIntRangeMessage(low, 254);
            m_input = low;
        }
        m_current2 = CPoint(m_input < 9 ? 9 : m_input, m_output);
    }
    ShowValues();
    FitCurve();
    DrawCurve(nullptr);
    CommitLut();
    RefreshPreview();
    // Storing the points lets SelectChannel rebuild this same curve when the channel is chosen
    // again.
    m_p1[m_channel] = m_current1;
    m_p2[m_channel] = m_current2;
}
