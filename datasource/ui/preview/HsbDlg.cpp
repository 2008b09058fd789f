/*
 * Lets the user set hue and saturation on a colour wheel, brightness on a bar, or all three in
 * edits. Although values are kept per channel, StoreAll writes each new one to all four channels
 * and to the target jobs. Dragging updates values and markers at once and leaves the re-render to
 * a short timer or the button release; typing waits for a timer that limits and stores the number.
 * The bar and its marker are drawn on an offscreen surface that OnPaint copies, so m_barX has to
 * be set before RefillBar.
 */
#include "HsbDlg.h"

#include <new>

#include "AdjustGeometry.h"
#include "CoreGlobals.h"
#include "DataSource.h"
#include "ImageAdjustDlg.h"
#include "JobAdjustments.h"
#include "MainDlg.h"
#include "OffscreenBitmap.h"

using namespace AdjustGeometry;

BEGIN_MESSAGE_MAP(CHsbDlg, CAdjustPage)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_EN_CHANGE(IDC_HSB_BRIGHTNESS, OnBrightnessChange)
    ON_EN_CHANGE(IDC_HSB_HUE, OnHueChange)
    ON_EN_CHANGE(IDC_HSB_SATURATION, OnSaturationChange)
END_MESSAGE_MAP()

namespace {
// Both rectangles are in page coordinates. The bar is 145 by 9 pixels, which is also the size of
// its offscreen surface, and the mouse code repeats its edges as plain numbers, so a moved bar
// needs changes there too.
const COLORREF kBarFill = RGB(239, 235, 239);
const CRect kBar(56, 124, 201, 133);
const CRect kWheel(74, 3, 187, 116);
}  // namespace

CHsbDlg::CHsbDlg() : CAdjustPage(IDD_HSB) {}

// OnDestroy has already set the pointer to null if the window was destroyed first.
CHsbDlg::~CHsbDlg() { delete m_bar; }

int CHsbDlg::BrightnessToBarX(int brightness) { return HsbBrightnessToBarX(brightness); }

void CHsbDlg::HueSatToWheelPoint(CPoint* out, int hue, int saturation) {
    if (!out) return;
    // The namespace has to be named, because the member function of the same name hides the free
    // one here.
    const Point p = AdjustGeometry::HueSatToWheelPoint(hue, saturation);
    *out = CPoint(p.x, p.y);
}

void CHsbDlg::DoDataExchange(CDataExchange* pDX) {
    CAdjustPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_HSB_BRIGHTNESS, m_brightness);
    DDX_Text(pDX, IDC_HSB_HUE, m_hue);
    DDX_Text(pDX, IDC_HSB_SATURATION, m_saturation);
}

BOOL CHsbDlg::OnInitDialog() {
    BeginInitDialog();
    PlaceEdit(IDC_HSB_HUE, 40, 148);
    PlaceEdit(IDC_HSB_SATURATION, 175, 148);
    PlaceEdit(IDC_HSB_BRIGHTNESS, 105, 148);
    LoadBackground(IDB_HSB_BACKGROUND);
    m_channel = ContainerChannel();
    m_brightnessOf.Fill(128);
    m_hueOf.Fill(0);
    m_saturationOf.Fill(0);
    m_barHeight = 9;
    // 9 / 0.707 is 12.7, cut to 12, the same width as the marker's base in DrawBarMarker.
    m_barMarkerWidth = static_cast<int>(m_barHeight / 0.707);
    // The marker position comes before RefillBar, which draws the marker at m_barX.
    m_barX = BrightnessToBarX(m_brightness);
    m_bar = new (std::nothrow) COffscreenBitmap;
    if (m_bar) m_bar->Create(kBar.Size());
    RefillBar();
    // The region is the ellipse inside the square, so a point in one of the square's corners does
    // not count as on the wheel.
    m_wheelRegion.CreateEllipticRgnIndirect(&kWheel);
    EnableForMode(StoredColourMode());
    ShowValues();
    m_initialising = false;
    return TRUE;
}

// Black and white disables all three edits and wipes the bar marker, grey leaves only brightness,
// and colour allows everything.
void CHsbDlg::EnableForMode(int m) {
    if (m == 0) {
        for (int id : {IDC_HSB_HUE, IDC_HSB_SATURATION, IDC_HSB_BRIGHTNESS}) EnableItem(id, FALSE);
        ClearMarkers();
        return;
    }
    const bool grey = IsGreyMode(m);
    EnableItem(IDC_HSB_HUE, !grey);
    EnableItem(IDC_HSB_SATURATION, !grey);
    EnableItem(IDC_HSB_BRIGHTNESS, TRUE);
}

// Fills the whole surface before drawing, so the marker's former position disappears. It changes
// only the surface; the caller has to bring it to the screen.
void CHsbDlg::RefillBar() {
    CDC* dc = nullptr;
    if (!m_bar || !m_bar->GetMemDC(&dc)) return;
    CBrush fill(kBarFill);
    dc->FillRect(CRect(CPoint(0, 0), kBar.Size()), &fill);
    DrawBarMarker(dc, m_barX);
}

void CHsbDlg::DrawBarMarker(CDC* dc, int x) {
    if (!dc) return;
    // x is a page x; the bar surface starts at page x 56.
    const int bx = x - kBar.left;
    // A triangle with its tip at the top edge and its base along the bottom: page x 128 gives bx
    // 72 and the points (66, 9), (78, 9) and (72, 0).
    POINT p[3] = {{bx - 6, 9}, {bx + 6, 9}, {bx, 0}};
    CRgn region;
    if (!region.CreatePolygonRgn(p, 3, WINDING)) return;
    CBrush black(RGB(0, 0, 0));
    dc->FillRgn(&region, &black);
    dc->FrameRgn(&region, &black, 1, 1);
}

void CHsbDlg::ClearMarkers() {
    CDC* dc = nullptr;
    if (!m_bar || !m_bar->GetMemDC(&dc)) return;
    CBrush fill(kBarFill);
    dc->FillRect(CRect(CPoint(0, 0), kBar.Size()), &fill);
}

// The argument is ignored; the stored colour mode decides.
void CHsbDlg::UpdateForMode(int) {
    const int m = StoredColourMode();
    if (m == 0) ClearMarkers();
    else ShowChannel();
    EnableForMode(m);
    if (m == 0) ClearMarkers();
    if (GetSafeHwnd()) Invalidate(FALSE);
}

// Does nothing in black and white unless the scan is of film. The markers are computed after
// SetEditValues, because they follow the hue, saturation and brightness members.
void CHsbDlg::ShowChannel() {
    CMainDlg* main = Main();
    const bool film = main && main->IsFilmMode();
    if (!(film || (main && main->GetGeneralSettingDlg()->m_colorMode != 0))) return;
    const int c = Container() ? AdjustChannel(Container()->GetChannel()) : 0;
    SetEditValues(c);
    HueSatToWheelPoint(&m_wheel, m_hue, m_saturation);
    m_barX = BrightnessToBarX(m_brightness);
    RefillBar();
}

// Neutral is hue 0, saturation 0 and brightness 128. The values are reset even without a window;
// only the display needs one.
void CHsbDlg::Reset() {
    m_channel = 0;
    m_hue = 0;
    m_saturation = 0;
    m_brightness = 128;
    m_hueOf.Fill(0);
    m_brightnessOf.Fill(128);
    m_saturationOf.Fill(0);
    if (!GetSafeHwnd()) return;
    ShowValues();
    ShowChannel();
}

void CHsbDlg::OnPaint() {
    CPaintDC dc(this);
    m_channel = ContainerChannel();
    CDC* memory = nullptr;
    CRect client;
    GetClientRect(&client);
    // The background goes first, as it covers the whole page; the bar and the cross are drawn over
    // it.
    if (Background() && Background()->GetMemDC(&memory))
        dc.BitBlt(0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
    if (m_bar && m_bar->GetMemDC(&memory)) {
        dc.BitBlt(kBar.left, kBar.top, kBar.Width(), kBar.Height(), memory, 0, 0, SRCCOPY);
        DrawBarMarker(memory, m_barX);
    }
    // The cross with the context's current pen.
    dc.MoveTo(m_wheel.x - 1, m_wheel.y - 5);
    // LineTo leaves out its end point, so the vertical arm covers y - 5 to y + 5 and the
    // horizontal one x - 6 to x + 4. Both are 11 pixels long and cross at x - 1.
    dc.LineTo(m_wheel.x - 1, m_wheel.y + 6);
    dc.MoveTo(m_wheel.x - 6, m_wheel.y);
    dc.LineTo(m_wheel.x + 5, m_wheel.y);
}

// --- Mouse -------------------------------------------------------------------------------------

void CHsbDlg::StoreAll(int (&jobTable)[8][4], ChannelValues<int>& own, int v, bool filmRestricts) {
    // All four channels get the same value, so a change of channel shows the same HSB settings.
    // The film flag is passed on to TargetJobs: mouse drags pass true, the edit timers false.
    own.Fill(v);
    int jobs[8];
    const int n = TargetJobs(jobs, filmRestricts);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c) jobTable[jobs[i]][c] = v;
}

void CHsbDlg::OnLButtonDown(UINT nFlags, CPoint p) {
    if (StoredColourMode() == 0) return;
    m_buttonDown = 1;
    // A drag starts only on a marker, not anywhere on the bar or wheel. The reach of 6 to either
    // side matches the base of the triangle.
    m_barHit = StrictlyInside(p.x, p.y, m_barX - 6, 124, m_barX + 6, 133);
    m_wheelHit = StrictlyInside(p.x, p.y, m_wheel.x - 5, m_wheel.y - 5, m_wheel.x + 11, m_wheel.y + 11);
    // Capture keeps moves and the release coming to this page when the pointer leaves it;
    // OnLButtonUp gives it back.
    if (m_barHit || m_wheelHit) SetCapture();
    CAdjustPage::OnLButtonDown(nFlags, p);
}

void CHsbDlg::OnMouseMove(UINT nFlags, CPoint p) {
    const int m = StoredColourMode();
    if (m == 0) return;
    if (m_buttonDown) {
        const int c = ContainerChannel();
        if (m_barHit) {
            // The limits keep the marker's half width of 6 inside the bar: 56 + 6 is 62 and 201 -
            // 6 is 195.
            const int x = p.x < 62 ? 62 : p.x > 195 ? 195 : p.x;
            const int v = ClampToRange(HsbBarXToBrightness(x), 0, 255).value;
            StoreAll(g_JobHsbBrightness, m_brightnessOf, v, true);
            m_brightness = m_brightnessOf[c];
            m_barX = BrightnessToBarX(v);
            ShowValues();
            // Each move starts the wait again, so the preview is rendered only when the pointer
            // rests for 200 ms. The timer is shared with the brightness edit and set after
            // ShowValues, so this shorter delay is the one that holds.
            if (m_barTimer) KillTimer(kBrightnessTimer);
            m_barTimer = SetTimer(kBrightnessTimer, 200);
            CRect client;
            GetClientRect(&client);
            // Leaving the page ends the drag, but m_barHit stays set, so the release still
            // refreshes the preview and gives up the capture.
            if (!client.PtInRect(p)) m_buttonDown = 0;
            RefillBar();
            CDC* memory = nullptr;
            // Copied to the screen directly, so the marker follows the pointer without waiting for
            // a paint message.
            if (m_bar && m_bar->GetMemDC(&memory)) {
                CClientDC screen(this);
                screen.BitBlt(kBar.left, kBar.top, kBar.Width(), kBar.Height(), memory, 0, 0, SRCCOPY);
            }
        } else if (m_wheelHit && !IsGreyMode(m) && m_wheelRegion.PtInRegion(p)) {
            int hue = 0, saturation = 0;
            WheelPointToHueSat(p.x, p.y, &hue, &saturation);
            StoreAll(g_JobHue, m_hueOf, ClampToRange(hue, 0, 360).value, true);
            StoreAll(g_JobSaturation, m_saturationOf, ClampToRange(saturation, 0, 255).value, true);
            m_hue = m_hueOf[c];
            m_saturation = m_saturationOf[c];
            // The cross is placed from the stored values rather than the pointer, so it shows what
            // the numbers say after limiting.
            HueSatToWheelPoint(&m_wheel, m_hue, m_saturation);
            ShowValues();
            InvalidateRect(&kWheel, FALSE);
        }
    }
    CAdjustPage::OnMouseMove(nFlags, p);
}

void CHsbDlg::OnLButtonUp(UINT nFlags, CPoint p) {
    if (StoredColourMode() == 0) return;
    // A pending bar timer is dropped, because the refresh below does its work now.
    if (m_barTimer) {
        KillTimer(kBrightnessTimer);
        m_barTimer = 0;
    }
    // A click that hit no marker costs no refresh.
    if (m_barHit || m_wheelHit) {
        RefreshPreview();
        ReleaseCapture();
    }
    m_barHit = m_wheelHit = m_buttonDown = 0;
    CAdjustPage::OnLButtonUp(nFlags, p);
}

// --- Edits and timers --------------------------------------------------------------------------

void CHsbDlg::OnHueChange() { RestartIntEditTimer(kHueTimer, IDC_HSB_HUE, 800); }
// The edits wait for 800 ms without a change, so a number is not judged while it is half typed.
void CHsbDlg::OnBrightnessChange() { RestartIntEditTimer(kBrightnessTimer, IDC_HSB_BRIGHTNESS, 800); }
void CHsbDlg::OnSaturationChange() { RestartIntEditTimer(kSaturationTimer, IDC_HSB_SATURATION, 800); }

void CHsbDlg::OnTimer(UINT_PTR nIDEvent) {
    // The order has to follow the timer ids, which index this table.
    static const int editOf[3] = {IDC_HSB_HUE, IDC_HSB_BRIGHTNESS, IDC_HSB_SATURATION};
    if (nIDEvent > kSaturationTimer) {
        CAdjustPage::OnTimer(nIDEvent);
        return;
    }
    // The bar timer has fired, so OnLButtonUp must not take it for a pending one.
    if (nIDEvent == kBrightnessTimer) m_barTimer = 0;
    TakeEditValues(nIDEvent, editOf[nIDEvent]);
    switch (nIDEvent) {
    case kHueTimer:
        m_hue = Confirm(ClampToRange(m_hue, 0, 360));
        ShowValues();
        StoreAll(g_JobHue, m_hueOf, m_hue, false);
        break;
    case kBrightnessTimer:
        m_brightness = Confirm(ClampToRange(m_brightness, 0, 255));
        ShowValues();
        StoreAll(g_JobHsbBrightness, m_brightnessOf, m_brightness, false);
        // StoreAll has just filled every channel, so any channel gives the new value here.
        m_barX = BrightnessToBarX(m_brightnessOf[ContainerChannel()]);
        RefillBar();
        InvalidateRect(&kBar, FALSE);
        break;
    case kSaturationTimer:
        m_saturation = Confirm(ClampToRange(m_saturation, 0, 255));
        ShowValues();
        StoreAll(g_JobSaturation, m_saturationOf, m_saturation, false);
        break;
    default: break;
    }
    RefreshPreview();
    // Done for all three timers; for brightness the cross simply stays where it is.
    HueSatToWheelPoint(&m_wheel, m_hue, m_saturation);
    InvalidateRect(&kWheel, FALSE);
}

void CHsbDlg::OnDestroy() {
    CAdjustPage::OnDestroy();
    delete m_bar;
    m_bar = nullptr;
    // The region is released so that OnInitDialog can create it again on the same object if the
    // page is reopened.
    m_wheelRegion.DeleteObject();
}
