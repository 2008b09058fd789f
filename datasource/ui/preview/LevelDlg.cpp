/*
 * Edits the input and output levels and the gamma of one channel at a time, with markers on two
 * bars, five edits and a histogram of the image. Changes come from dragging, through OnMouseMove,
 * or from typing, through a delayed OnTimer; either way they reach the channel arrays, the edit
 * members, the marker positions and the job tables. The middle marker and the gamma describe the
 * same setting, so each is derived from the other. Bars and histogram are drawn on off-screen
 * bitmaps, which OnPaint copies to the window.
 */
#include "LevelDlg.h"

#include <memory>
#include <new>

#include "AdjustGeometry.h"
#include "DataSource.h"
#include "GeneralAdjustDlg.h"
#include "ImageAdjustDlg.h"
#include "ImageProcessor.h"
#include "JobAdjustments.h"
#include "MainDlg.h"
#include "OffscreenBitmap.h"

using namespace AdjustGeometry;

BEGIN_MESSAGE_MAP(CLevelDlg, CAdjustPage)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_EN_CHANGE(IDC_LV_OUTPUT_BLACK, OnOutputBlackChange)
    ON_EN_CHANGE(IDC_LV_OUTPUT_WHITE, OnOutputWhiteChange)
    ON_WM_TIMER()
    ON_EN_CHANGE(IDC_LV_INPUT_BLACK, OnInputBlackChange)
    ON_EN_CHANGE(IDC_LV_INPUT_WHITE, OnInputWhiteChange)
    ON_EN_CHANGE(IDC_LV_GAMMA, OnGammaChange)
END_MESSAGE_MAP()

namespace {
const COLORREF kBarColour = RGB(88, 88, 88);
const CRect kHistogram(19, 48, 244, 127);
const CPoint kOutputBarAt(20, 137), kInputBarAt(19, 36);
const CSize kOutputBarSize(225, 12), kInputBarSize(226, 12);
// DrawBar also uses these values as indexes, so they have to match the order of its xs array.
enum { kBlack = 0, kGrey = 1, kWhite = 2 };

// A triangle on a bar surface: apex up on the output bar, apex down on the input bar.
void Marker(CDC* dc, int x, bool output, int kind) {
    // x is the apex in the bar's own coordinates; callers subtract 20 from the position on the
    // page. On the output bar x = 100 gives the corners (92, 12) and (108, 12) and the apex (100,
    // 0).
    POINT p[3];
    if (output) {
        p[0] = {x - 8, 12};
        p[1] = {x + 8, 12};
        p[2] = {x, 0};
    } else {
        p[0] = {x - 7, 0};
        p[1] = {x + 7, 0};
        p[2] = {x, 12};
    }
    CRgn region;
    if (!region.CreatePolygonRgn(p, 3, WINDING)) return;
    CBrush brush(kind == kBlack ? RGB(0, 0, 0) : kind == kGrey ? RGB(119, 119, 119) : RGB(255, 255, 255));
    dc->FillRgn(&region, &brush);
    dc->FrameRgn(&region, &brush, 1, 1);
}
}  // namespace

CLevelDlg::CLevelDlg() : CAdjustPage(IDD_LEVEL) {}

CLevelDlg::~CLevelDlg() {
    delete m_outputBar;
    delete m_inputBar;
}

int CLevelDlg::ValueToBarX(int value) { return LevelValueToBarX(value); }

void CLevelDlg::DoDataExchange(CDataExchange* pDX) {
    CAdjustPage::DoDataExchange(pDX);
    // These members hold the values of the shown channel only; the per-channel arrays are written
    // separately by the drags and by OnTimer.
    DDX_Text(pDX, IDC_LV_OUTPUT_BLACK, m_outBlackValue);
    DDX_Text(pDX, IDC_LV_OUTPUT_WHITE, m_outWhiteValue);
    DDX_Text(pDX, IDC_LV_INPUT_BLACK, m_inBlackValue);
    DDX_Text(pDX, IDC_LV_INPUT_WHITE, m_inWhiteValue);
    DDX_Text(pDX, IDC_LV_GAMMA, m_gammaValue);
}

BOOL CLevelDlg::OnInitDialog() {
    BeginInitDialog();
    PlaceEdit(IDC_LV_OUTPUT_BLACK, 75, 152);
    PlaceEdit(IDC_LV_OUTPUT_WHITE, 168, 152);
    PlaceEdit(IDC_LV_INPUT_BLACK, 50, 9);
    PlaceEdit(IDC_LV_INPUT_WHITE, 181, 9);
    PlaceEdit(IDC_LV_GAMMA, 115, 9);
    LoadBackground(IDB_LEVEL_BACKGROUND);
    m_channel = ContainerChannel();
    // Has to run before the gamma member is read from its array; likewise the marker positions
    // below have to be set before FillBars draws them.
    ResetChannels();
    m_middle[0] = 58;
    m_gammaValue = m_gammaOf[m_channel];
    m_barHeight = 12;
    m_markerWidth = static_cast<int>(m_barHeight / 0.707);
    m_xOutBlack = m_xInBlack = 20;
    m_xOutWhite = m_xInWhite = 229;
    m_xMiddle = 124;
    m_outputBar = new (std::nothrow) COffscreenBitmap;
    m_inputBar = new (std::nothrow) COffscreenBitmap;
    if (m_outputBar) m_outputBar->Create(kOutputBarSize);
    if (m_inputBar) m_inputBar->Create(kInputBarSize);
    const int m = StoredColourMode();
    FillBars(m != 0);
    for (int id : {IDC_LV_OUTPUT_BLACK, IDC_LV_OUTPUT_WHITE, IDC_LV_INPUT_BLACK, IDC_LV_INPUT_WHITE, IDC_LV_GAMMA})
        EnableItem(id, m != 0);
    ShowValues();
    m_initialising = false;
    return TRUE;
}

// --- Values ------------------------------------------------------------------------------------

void CLevelDlg::SetGamma(int c, float gamma) {
    // Changes only this page's members; the job tables and the General Adjust page are left alone.
    // m_xMiddle keeps its old position until UpdateMarkers runs.
    m_gammaValue = gamma;
    m_gammaOf[c] = gamma;
    m_middle[c] = LevelMiddle(m_inBlack[c], m_inWhite[c], gamma);
}

void CLevelDlg::LoadInputValues(int c) {
    m_channel = AdjustChannel(c);
    m_inBlackValue = m_inBlack[m_channel];
    m_inWhiteValue = m_inWhite[m_channel];
    m_gammaValue = m_gammaOf[m_channel];
    if (GetSafeHwnd()) ShowValues();
}

void CLevelDlg::LoadOutputValues(int c) {
    // Sets the members and the channel without touching the window; the edits change at the next
    // ShowValues.
    m_outWhiteValue = m_outWhite[c];
    m_outBlackValue = m_outBlack[c];
    m_channel = AdjustChannel(c);
}

void CLevelDlg::ShowChannel(int c) {
    // Set first, because UpdateMarkers reads m_channel.
    m_channel = AdjustChannel(c);
    const int m = StoredColourMode();
    if (m == 0) ClearBars();
    else UpdateMarkers();
    for (int id : {IDC_LV_OUTPUT_BLACK, IDC_LV_OUTPUT_WHITE, IDC_LV_INPUT_BLACK, IDC_LV_INPUT_WHITE, IDC_LV_GAMMA})
        EnableItem(id, m != 0);
}

// Worked out from the current levels on each call, so setting a value back to 0 or 255 clears the
// flag. The gamma does not count: a channel with only its gamma changed still gives 0.
int CLevelDlg::IsModified() {
    m_modified = 0;
    for (int c = 0; c < 4; ++c)
        if (m_inBlack[c] != 0 || m_inWhite[c] != 255 || m_outBlack[c] != 0 || m_outWhite[c] != 255) m_modified = 1;
    return m_modified;
}

// The values are reset even without a window; only the drawing is left out then. On negative film
// channel 0 gets gamma 2.2 and middle 58, which has to happen after ResetChannels has filled in
// 1.0 and 128.
void CLevelDlg::Reset() {
    CMainDlg* main = Main();
    m_modified = 0;
    m_channel = 0;
    m_outBlackValue = m_inBlackValue = 0;
    m_outWhiteValue = m_inWhiteValue = 255;
    ResetChannels();
    if (main && main->IsFilmMode() && main->IsNegativeFilm()) {
        m_gammaOf[0] = 2.2f;
        m_middle[0] = 58;
    }
    m_gammaValue = m_gammaOf[0];
    if (!GetSafeHwnd()) return;
    ShowValues();
    UpdateMarkers();
    RenderHistogram(0);
    InvalidateRect(&kHistogram, FALSE);
}

void CLevelDlg::ResetChannels() {
    m_outBlack.Fill(0);
    m_inBlack.Fill(0);
    m_outWhite.Fill(255);
    m_inWhite.Fill(255);
    m_middle.Fill(128);
    m_gammaOf.Fill(1.0f);
}

// Writes v for each job that TargetJobs lists: jobs {1, 3} with an adjusted channel of 2 fill
// table[1][2] and table[3][2].
void CLevelDlg::StoreJobs(int (&table)[8][4], int c, int v) {
    int jobs[8];
    const int n = TargetJobs(jobs, false);
    for (int i = 0; i < n; ++i) table[jobs[i]][AdjustChannel(c)] = v;
}

// Reads the arrays, so the new end point or gamma has to be stored first. When an end point moves,
// the gamma stays and the middle marker shifts to fit the new range.
void CLevelDlg::StoreMiddle(int c) {
    m_middle[c] = LevelMiddle(m_inBlack[c], m_inWhite[c], m_gammaOf[c]);
    m_xMiddle = LevelValueToBarX(m_middle[c]);
}

// --- Bars and histogram ------------------------------------------------------------------------

void CLevelDlg::FillBars(bool markers) {
    CDC* dc = nullptr;
    CBrush fill(kBarColour);
    if (m_outputBar && m_outputBar->GetMemDC(&dc)) {
        dc->FillRect(CRect(CPoint(0, 0), kOutputBarSize), &fill);
        if (markers) {
            Marker(dc, m_xOutBlack - 20, true, kBlack);
            Marker(dc, m_xOutWhite - 20, true, kWhite);
        }
    }
    if (m_inputBar && m_inputBar->GetMemDC(&dc)) {
        dc->FillRect(CRect(CPoint(0, 0), kInputBarSize), &fill);
        if (markers) {
            Marker(dc, m_xInBlack - 20, false, kBlack);
            Marker(dc, m_xMiddle - 20, false, kGrey);
            Marker(dc, m_xInWhite - 20, false, kWhite);
        }
    }
}

// Works from the arrays of m_channel, not from the edits. The positions and bitmaps are updated
// even without a window; only the repaint is left out.
void CLevelDlg::UpdateMarkers() {
    const int c = m_channel;
    m_xOutBlack = LevelValueToBarX(m_outBlack[c]);
    m_xOutWhite = LevelValueToBarX(m_outWhite[c]);
    m_xInBlack = LevelValueToBarX(m_inBlack[c]);
    m_xInWhite = LevelValueToBarX(m_inWhite[c]);
    m_xMiddle = LevelValueToBarX(m_middle[c]);
    FillBars(true);
    if (!GetSafeHwnd()) return;
    const CRect out(kOutputBarAt, kOutputBarSize), in(kInputBarAt, kInputBarSize);
    InvalidateRect(&out, FALSE);
    InvalidateRect(&in, FALSE);
}

void CLevelDlg::ClearBars() {
    FillBars(false);
    if (!GetSafeHwnd()) return;
    const CRect out(kOutputBarAt, kOutputBarSize), in(kInputBarAt, kInputBarSize);
    InvalidateRect(&out, FALSE);
    InvalidateRect(&in, FALSE);
}

// Redraws one bar during a drag and copies it to the window at once, without waiting for WM_PAINT.
void CLevelDlg::DrawBar(bool output, int dragged) {
    // The dragged marker is drawn last, so that it stays on top.
    CDC* dc = nullptr;
    COffscreenBitmap* bar = output ? m_outputBar : m_inputBar;
    if (!bar || !bar->GetMemDC(&dc)) return;
    CBrush fill(kBarColour);
    dc->FillRect(CRect(CPoint(0, 0), output ? kOutputBarSize : kInputBarSize), &fill);
    if (output) {
        const bool whiteLast = dragged != 0;
        if (whiteLast) Marker(dc, m_xOutBlack - 20, true, kBlack);
        Marker(dc, m_xOutWhite - 20, true, kWhite);
        if (!whiteLast) Marker(dc, m_xOutBlack - 20, true, kBlack);
    } else {
        // The row is the dragged marker and its last entry is drawn on top: for the middle, {0, 2,
        // 1} draws black, white, middle. A value outside 0..2 uses the last row. k serves both as
        // index into xs and as the marker's kind.
        const int order[3][3] = {{2, 1, 0}, {0, 2, 1}, {0, 1, 2}};  // dragged 0 black, 1 middle, 2 white
        const int xs[3] = {m_xInBlack, m_xMiddle, m_xInWhite};
        for (int k : order[dragged < 0 || dragged > 2 ? 2 : dragged]) Marker(dc, xs[k] - 20, false, k);
    }
    CClientDC screen(this);
    const CPoint at = output ? kOutputBarAt : kInputBarAt;
    const CSize size = output ? kOutputBarSize : kInputBarSize;
    screen.BitBlt(at.x, at.y, size.cx, size.cy, dc, 0, 0, SRCCOPY);
}

// Counts the image again on each call and draws on dc without clearing it; RenderHistogram fills
// the area white first. Without a preview or image bits nothing is drawn.
void CLevelDlg::DrawHistogram(CDC* dc, int channel) {
    CMainDlg* main = Main();
    if (!dc || !main || !HasAnyPreview()) return;
    const CScanImage* image = main->GetOriginalImage(main->GetPaperSizeIndex());
    if (!image || !image->GetBits()) return;
    // Kept off the stack, because the 16-bit table alone has 65536 bins for each channel.
    std::unique_ptr<HistogramRecord> record(new (std::nothrow) HistogramRecord());
    if (!record) return;
    CImageProcessor().BuildHistogram(image, record.get());
    const int c = AdjustChannel(channel);
    int32_t bins[256];
    for (int b = 0; b < 256; ++b) {
        if (image->GetBitsPerChannel() == 16) {
            int64_t sum = 0;
            // A 16-bit image is folded into 256 bins by summing 256 neighbours: b = 1 takes bins
            // 256 to 511.
            for (int k = 0; k < 256; ++k) sum += record->bins16[b * 256 + k][c];
            bins[b] = static_cast<int32_t>(sum);
        } else {
            bins[b] = record->bins8[b][c];
        }
    }
    const HistogramScale scale = ScaleOf(bins, record->pixelCount);
    const COLORREF colours[4] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    CPen pen(PS_SOLID, 1, colours[c]);
    CPen* old = dc->SelectObject(&pen);
    // base is the lowest pixel row of the plot, 48 + 79 - 1 = 126. LineTo leaves out its end
    // point, so a length of 10 colours rows 126 up to 117.
    const int H = kHistogram.Height(), W = kHistogram.Width(), base = kHistogram.top + H - 1;
    for (int e = 0; e < 255; ++e) {
        const int length = HistogramBarLength(bins[e], scale, H);
        if (length <= 0) continue;
        const int x = HistogramBinX(e, W);
        dc->MoveTo(x, base);
        dc->LineTo(x, base - length);
    }
    dc->SelectObject(old);
}

// The lines become part of the background bitmap, so the white fill is needed to remove those of
// the previous channel. In mode 0 the area stays white.
void CLevelDlg::RenderHistogram(int channel) {
    CDC* dc = nullptr;
    if (!Background() || !Background()->GetMemDC(&dc)) return;
    CBrush white(RGB(255, 255, 255));
    dc->FillRect(&kHistogram, &white);
    if (StoredColourMode() != 0) DrawHistogram(dc, channel);
}

void CLevelDlg::OnPaint() {
    CPaintDC dc(this);
    // The channel is taken from the container and the histogram rebuilt on each paint, so
    // invalidating the plot area is enough to bring it up to date. The bars are copied after the
    // background, which would otherwise cover them.
    m_channel = ContainerChannel();
    RenderHistogram(m_channel);
    CDC* memory = nullptr;
    CRect client;
    GetClientRect(&client);
    if (Background() && Background()->GetMemDC(&memory))
        dc.BitBlt(0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
    if (m_outputBar && m_outputBar->GetMemDC(&memory))
        dc.BitBlt(kOutputBarAt.x, kOutputBarAt.y, kOutputBarSize.cx, kOutputBarSize.cy, memory, 0, 0, SRCCOPY);
    if (m_inputBar && m_inputBar->GetMemDC(&memory))
        dc.BitBlt(kInputBarAt.x, kInputBarAt.y, kInputBarSize.cx, kInputBarSize.cy, memory, 0, 0, SRCCOPY);
}

// --- Mouse -------------------------------------------------------------------------------------

void CLevelDlg::OnLButtonDown(UINT nFlags, CPoint p) {
    m_buttonDown = 1;
    auto hitOut = [&](int x) { return StrictlyInside(p.x, p.y, x - 8, 137, x + 8, 149); };
    auto hitIn = [&](int x) { return StrictlyInside(p.x, p.y, x - 8, 36, x + 8, 48); };
    m_hitOutBlack = hitOut(m_xOutBlack);
    m_hitOutWhite = hitOut(m_xOutWhite);
    m_hitInBlack = hitIn(m_xInBlack);
    m_hitMiddle = hitIn(m_xMiddle);
    m_hitInWhite = hitIn(m_xInWhite);
    // The input markers can overlap, and the click's side decides. With black at 100 and the
    // middle at 104, a click at 98 takes black and one at 102 takes the middle.
    if (m_hitInBlack && m_hitMiddle) {
        if (p.x < m_xInBlack) m_hitMiddle = 0;
        else m_hitInBlack = 0;
    }
    if (m_hitMiddle && m_hitInWhite) {
        if (p.x < m_xMiddle) m_hitInWhite = 0;
        else m_hitMiddle = 0;
    }
    // Capture brings the button release to this page even when the cursor has left it; OnLButtonUp
    // releases it under the same condition.
    if (m_hitOutBlack || m_hitOutWhite || m_hitInBlack || m_hitMiddle || m_hitInWhite) SetCapture();
    CAdjustPage::OnLButtonDown(nFlags, p);
}

void CLevelDlg::OnMouseMove(UINT nFlags, CPoint p) {
    CAdjustPage::OnMouseMove(nFlags, p);
    if (StoredColourMode() == 0 || !m_buttonDown) return;
    const int c = ContainerChannel();
    CRect client;
    GetClientRect(&client);
    if (m_hitOutBlack)
        StepMarker({.black = true, .input = false, .barEnd = 20, .oppositeX = m_xOutWhite,
                    .oppositeValue = m_outWhiteValue, .x = m_xOutBlack, .edit = m_outBlackValue,
                    .channels = m_outBlack, .jobs = g_JobOutputBlack, .timer = kOutBlackTimer},
                   p.x, c);
    else if (m_hitOutWhite)
        StepMarker({.black = false, .input = false, .barEnd = 245, .oppositeX = m_xOutBlack,
                    .oppositeValue = m_outBlackValue, .x = m_xOutWhite, .edit = m_outWhiteValue,
                    .channels = m_outWhite, .jobs = g_JobOutputWhite, .timer = kOutBlackTimer},
                   p.x, c);
    if (m_hitInBlack) {
        StepMarker({.black = true, .input = true, .barEnd = 19, .oppositeX = m_xInWhite,
                    .oppositeValue = m_inWhiteValue, .x = m_xInBlack, .edit = m_inBlackValue,
                    .channels = m_inBlack, .jobs = g_JobInputBlack, .timer = kInBlackTimer},
                   p.x, c);
    } else if (m_hitMiddle) {
        int x = p.x >= m_xInWhite ? m_xInWhite - 4 : p.x <= m_xInBlack ? m_xInBlack - 4 : p.x;
        int v = LevelBarXToValue(x);
        // The middle is kept between the two input edits; a value above white becomes white - 1.
        if (v < m_inBlackValue) v = m_inBlackValue;
        if (v > m_inWhiteValue) v = m_inWhiteValue - 1;
        m_middle[c] = v;
        m_xMiddle = LevelValueToBarX(v);
        // Here the gamma follows from the middle. StoreMiddle goes the other way and is not
        // called, since it would compute the middle just dragged anew from the gamma.
        const float gamma = LevelGammaFromMiddle(v, m_inBlack[c], m_inWhite[c]);
        m_gammaOf[c] = m_gammaValue = gamma;
        StoreGammaJobs(c, gamma);
        ShowValues();
        // The preview is refreshed in OnTimer or OnLButtonUp, not directly on each mouse move.
        StartTimer(kGammaTimer, 200);
    } else if (m_hitInWhite) {
        StepMarker({.black = false, .input = true, .barEnd = 245, .oppositeX = m_xInBlack,
                    .oppositeValue = m_inBlackValue, .x = m_xInWhite, .edit = m_inWhiteValue,
                    .channels = m_inWhite, .jobs = g_JobInputWhite, .timer = kInWhiteTimer},
                   p.x, c);
    }
    // Leaving the client area ends the drag, and further moves are ignored until the next press.
    // The hit flags stay set, so that OnLButtonUp still refreshes the preview and releases the
    // capture.
    if (!client.PtInRect(p)) m_buttonDown = 0;
    if (m_hitOutBlack || m_hitOutWhite) DrawBar(true, m_hitOutBlack ? 0 : 1);
    if (m_hitInBlack || m_hitMiddle || m_hitInWhite) DrawBar(false, m_hitInBlack ? 0 : m_hitMiddle ? 1 : 2);
}

// A black marker stops at its bar's end and 8 pixels left of the opposite (white) marker, a white
// one likewise on the right; the value keeps 10 levels from the opposite edit's value, a black one
// at least 0 (unless the opposite value is below 10), a white one at most 255.
void CLevelDlg::StepMarker(const MarkerDrag& m, int cursorX, int c) {
    int v;
    if (m.black) {
        const int x = cursorX >= m.oppositeX ? m.oppositeX - 8 : cursorX <= m.barEnd ? m.barEnd : cursorX;
        v = LevelBarXToValue(x);
        if (v < 0) v = 0;
        // With the white edit at 205, v = 200 is only 5 levels away and becomes 195.
        if (m.oppositeValue - v < 10) v = m.oppositeValue - 10;
    } else {
        const int x = cursorX <= m.oppositeX ? m.oppositeX + 8 : cursorX >= m.barEnd ? m.barEnd : cursorX;
        v = LevelBarXToValue(x);
        if (v - m.oppositeValue < 10) v = m.oppositeValue + 10;
        // Applied after the 10-level gap, so the upper limit wins: a black edit of 250 gives 260,
        // then 255.
        if (v > 255) v = 255;
    }
    // edit, x, channels and jobs refer to the page's own members and the job tables, so these
    // writes change them directly although m is const.
    m.channels[c] = m.edit = v;
    StoreJobs(m.jobs, c, v);
    // Placed from the final value and not from the cursor, so the marker stops where the value
    // does.
    m.x = LevelValueToBarX(v);
    if (m.input) StoreMiddle(c);
    ShowValues();
    StartTimer(m.timer, 200);
}

void CLevelDlg::OnLButtonUp(UINT nFlags, CPoint p) {
    // The timers are stopped first, so that no delayed refresh follows the one made here. The hit
    // flags are cleared last, because they tell whether a marker was dragged and the capture
    // taken.
    for (UINT_PTR id : {kOutWhiteTimer, kOutBlackTimer, kInWhiteTimer, kGammaTimer, kInBlackTimer}) KillTimer(id);
    if (m_hitOutBlack || m_hitOutWhite || m_hitInBlack || m_hitMiddle || m_hitInWhite) {
        RefreshPreview();
        ReleaseCapture();
    }
    m_hitOutBlack = m_hitOutWhite = m_hitInBlack = m_hitMiddle = m_hitInWhite = 0;
    m_buttonDown = 0;
    CAdjustPage::OnLButtonUp(nFlags, p);
}

// The gamma is also held by the General Adjust page, so besides the job table that page's channel
// value is set too.
void CLevelDlg::StoreGammaJobs(int c, float gamma) {
    int jobs[8];
    const int n = TargetJobs(jobs, false);
    for (int i = 0; i < n; ++i) g_JobGamma[jobs[i]][AdjustChannel(c)] = gamma;
    if (CMainDlg* main = Main())
        if (CGeneralAdjustDlg* general = main->GetGeneralAdjustDlg()) general->SetGamma(c, gamma);
}

// --- Edits and timers --------------------------------------------------------------------------

void CLevelDlg::OnOutputWhiteChange() { RestartIntEditTimer(kOutWhiteTimer, IDC_LV_OUTPUT_WHITE, 800); }
// A typed number is not checked here. The edit's timer, 800 ms for a level and 1000 ms for the
// gamma, leads to OnTimer, which checks and stores it.
void CLevelDlg::OnOutputBlackChange() { RestartIntEditTimer(kOutBlackTimer, IDC_LV_OUTPUT_BLACK, 800); }
void CLevelDlg::OnInputWhiteChange() { RestartIntEditTimer(kInWhiteTimer, IDC_LV_INPUT_WHITE, 800); }
void CLevelDlg::OnInputBlackChange() { RestartIntEditTimer(kInBlackTimer, IDC_LV_INPUT_BLACK, 800); }
void CLevelDlg::OnGammaChange() { RestartGammaEditTimer(kGammaTimer, IDC_LV_GAMMA, 1000); }

void CLevelDlg::OnTimer(UINT_PTR nIDEvent) {
    // Indexed by timer id, so the order has to follow the timer constants; the range test below
    // keeps other ids from reaching it.
    static const int editOf[6] = {0, IDC_LV_OUTPUT_WHITE, IDC_LV_OUTPUT_BLACK, IDC_LV_INPUT_WHITE, IDC_LV_GAMMA,
                                  IDC_LV_INPUT_BLACK};
    if (nIDEvent < kOutWhiteTimer || nIDEvent > kInBlackTimer) {
        CAdjustPage::OnTimer(nIDEvent);
        return;
    }
    TakeEditValues(nIDEvent, editOf[nIDEvent]);
    const int c = ContainerChannel();
    // A number outside the range gets the replacement, not the nearest limit. With an output black
    // of 60 the white range is 70 to 255, so a typed 50 becomes 255.
    auto check = [](int& value, int low, int high, int replacement) {
        value = Confirm(ReplaceOutside(value, low, high, replacement));
    };
    switch (nIDEvent) {
    case kOutWhiteTimer: {
        const int low = m_outBlackValue + 10 < 0 ? 0 : m_outBlackValue + 10;
        check(m_outWhiteValue, low, 255, 255);
        ShowValues();
        m_outWhite[c] = m_outWhiteValue;
        m_xOutWhite = LevelValueToBarX(m_outWhiteValue);
        StoreJobs(g_JobOutputWhite, c, m_outWhiteValue);
        break;
    }
    case kOutBlackTimer: {
        // White at 255 allows black up to 245, so a typed 250 becomes 0.
        const int high = m_outWhiteValue - 10 > 255 ? 255 : m_outWhiteValue - 10;
        check(m_outBlackValue, 0, high, 0);
        ShowValues();
        m_outBlack[c] = m_outBlackValue;
        m_xOutBlack = LevelValueToBarX(m_outBlackValue);
        StoreJobs(g_JobOutputBlack, c, m_outBlackValue);
        break;
    }
    case kInWhiteTimer:
        check(m_inWhiteValue, m_inBlackValue + 10, 255, 255);
        ShowValues();
        m_inWhite[c] = m_inWhiteValue;
        m_xInWhite = LevelValueToBarX(m_inWhiteValue);
        StoreMiddle(c);
        StoreJobs(g_JobInputWhite, c, m_inWhiteValue);
        break;
    case kInBlackTimer:
        check(m_inBlackValue, 0, m_inWhiteValue - 10, 0);
        ShowValues();
        m_inBlack[c] = m_inBlackValue;
        m_xInBlack = LevelValueToBarX(m_inBlackValue);
        StoreMiddle(c);
        StoreJobs(g_JobInputBlack, c, m_inBlackValue);
        break;
    case kGammaTimer: {
        // Has to be stored before StoreMiddle, which moves the middle marker to fit the typed
        // gamma.
        m_gammaOf[c] = m_gammaValue = ConfirmGamma(m_gammaValue);
        ShowValues();
        StoreMiddle(c);
        StoreGammaJobs(c, m_gammaOf[c]);
        break;
    }
    default: break;
    }
    RefreshPreview();
    // The bitmaps are redrawn with the new positions before their areas are invalidated, since
    // OnPaint copies the bars as they are.
    FillBars(StoredColourMode() != 0);
    const CRect out(kOutputBarAt, kOutputBarSize), in(kInputBarAt, kInputBarSize);
    InvalidateRect(&out, FALSE);
    InvalidateRect(&in, FALSE);
}

void CLevelDlg::OnDestroy() {
    CAdjustPage::OnDestroy();
    delete m_outputBar;
    delete m_inputBar;
    // With null pointers the deletes in the destructor do nothing.
    m_outputBar = m_inputBar = nullptr;
}
