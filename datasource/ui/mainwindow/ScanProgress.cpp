/*
 * Runs the scan progress window: a dialog with a text-bearing bar and a Cancel button.
 * CScanProgress::Show makes the window when there is none, sets the controls of the wanted face,
 * then publishes the bar in m_bar. After that a caller stores a value with SetPercent and calls
 * UpdateBar to draw it. Close destroys the window but keeps the C++ dialog object and its loaded
 * plate for the next Show. Cancel raises g_ScanCancelled and leaves the window open;
 * g_ProgressWarmUpFace holds which face is up.
 */
#include "ScanProgress.h"

#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "../ResourceIds.h"
#include "CoreGlobals.h"
#include "DialogBrush.h"
#include "MainDlg.h"
#include "OffscreenBitmap.h"
#include "PrescanView.h"
#include "ScanState.h"
#include "SkinnedWindow.h"
#include "StatusMessages.h"
#include "UiStrings.h"

// Show sets it to 1 or 0 by the face; ShowScanningFace and Close put it back to 0.
BYTE g_ProgressWarmUpFace = 0;

namespace {

// Window size in pixels. PlaceAtCentre uses half of these values (200 and 87) as plain numbers, so
// a change of size has to be made there too.
const int kWidth = 400;
const int kHeight = 175;
const COLORREF kPlate = RGB(212, 208, 199);

// An id that the dialog does not contain is skipped without an error.
void ShowControl(HWND dialog, int id, bool show) {
    if (HWND control = GetDlgItem(dialog, id)) ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

// Empties the thread's queue without waiting, so that a window just shown gets its messages before
// the caller goes on. Any handler may run in here, even one that destroys the progress window, so
// callers must check their handles again afterwards.
void PumpWaitingMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // PM_REMOVE has already taken the quit out of the queue, hence the new post for the outer
        // loop. Without the break this loop would fetch that post again and never end.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // the host's quit is not swallowed
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace

// --- CProgressMemDC ---------------------------------------------------------------------------

CProgressMemDC::CProgressMemDC(CDC* target) : m_target(target), m_memory(!target->IsPrinting()) {
    if (m_memory) {
        target->GetClipBox(&m_rect);
        CreateCompatibleDC(target);
        m_bitmap.CreateCompatibleBitmap(target, m_rect.Width(), m_rect.Height());
        m_oldBitmap = SelectObject(&m_bitmap);
        // Lets the caller draw in the target's own coordinates: with a clip box that starts at
        // (30, 5), a pixel drawn at (30, 5) lands on the bitmap's (0, 0).
        SetWindowOrg(m_rect.left, m_rect.top);
    } else {
        // When printing, the target's handles are borrowed, so drawing goes straight to it and
        // nothing is copied at the end.
        m_bPrinting = target->m_bPrinting;
        m_hDC = target->m_hDC;
        m_hAttribDC = target->m_hAttribDC;
    }
}

CProgressMemDC::~CProgressMemDC() {
    if (m_memory) {
        // The source corner is m_rect's as well, because the window origin of this context is
        // still shifted by it.
        m_target->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top,
                         SRCCOPY);
        // The members are destroyed after this body, and GDI does not delete a bitmap that is
        // still selected into a context.
        SelectObject(m_oldBitmap);
    } else {
        m_hDC = m_hAttribDC = nullptr;  // the target's context is not ours to delete
    }
}

// --- CTextProgressCtrl ------------------------------------------------------------------------

CTextProgressCtrl::CTextProgressCtrl()
    : m_barColour(GetSysColor(COLOR_HIGHLIGHT)),
      m_backColour(GetSysColor(COLOR_WINDOW)),
      m_textOverEmpty(GetSysColor(COLOR_HIGHLIGHT)),
      m_textOverFilled(GetSysColor(COLOR_WINDOW)) {}

// Filled share of the bar, held to 0..1: in the range 0..100 position 50 gives 0.5 and position
// 150 gives 1.0.
double CTextProgressCtrl::Fraction() const {
    if (m_upper <= m_lower) return 0.0;  // an empty range draws an empty bar
    double f = static_cast<double>(m_position - m_lower) / static_cast<double>(m_upper - m_lower);
    return f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
}

// A text stored by WM_SETTEXT replaces the percentage. The percentage is cut, not rounded:
// position 2 in the range 0..3 shows "66%".
CString CTextProgressCtrl::BarText() const {
    if (!m_text.IsEmpty()) return m_text;
    char text[16];
    snprintf(text, sizeof text, "%d%%", static_cast<int>(Fraction() * 100));
    return CString(text);
}

// Keeps its own position and never passes it to the native control. A repaint is made when the
// filled width in pixels changes: in a client area 340 wide with the range 0..1000, going from 100
// to 101 stays at 34 pixels and draws nothing. RDW_UPDATENOW paints before the call returns, so
// the bar moves even while the caller is busy and handles no messages.
int CTextProgressCtrl::SetPos(int position) {
    if (!GetSafeHwnd()) {
        m_position = 0;
        return -1;
    }
    const int old = m_position;
    m_position = position;
    CRect client;
    GetClientRect(&client);
    const int width = static_cast<int>(client.Width() * Fraction());
    if (width != m_drawnWidth) {
        m_drawnWidth = width;
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    return old;
}

// The order of the two contexts matters: dc is declared last and so destroyed first, which copies
// the finished bitmap to the screen while the paint context is still open.
void CTextProgressCtrl::Paint() {
    ++m_paints;
    CPaintDC paint(this);
    CProgressMemDC dc(&paint);
    CRect client;
    GetClientRect(&client);
    const double fraction = Fraction();
    CRect filled = client, empty = client;
    // Both parts share this edge, so together they cover the client area without gap or overlap.
    filled.right = empty.left = client.left + static_cast<int>(client.Width() * fraction);
    HBRUSH bar = CreateSolidBrush(m_barColour), back = CreateSolidBrush(m_backColour);
    ::FillRect(dc.m_hDC, &filled, bar);
    ::FillRect(dc.m_hDC, &empty, back);
    DeleteObject(bar);
    DeleteObject(back);
    if (m_showText) {
        const CString text = BarText();
        HFONT font = CreateFontA(15, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, PROOF_QUALITY, 6, "Arial");
        HGDIOBJ oldFont = SelectObject(dc.m_hDC, font);
        SetBkMode(dc.m_hDC, TRANSPARENT);
        const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        struct Part {
            const CRect& clip;
            COLORREF colour;
        } parts[] = {{filled, m_textOverFilled}, {empty, m_textOverEmpty}};
        // The whole text is drawn twice at the same place, each time clipped to one part, so a
        // letter that crosses the edge changes colour exactly there.
        for (const Part& part : parts) {
            HRGN region = CreateRectRgnIndirect(&part.clip);
            SelectClipRgn(dc.m_hDC, region);
            SetTextColor(dc.m_hDC, part.colour);
            CRect all = client;
            DrawTextA(dc.m_hDC, text, text.GetLength(), &all, format);
            // The clip is lifted before the next part. Selecting a region copies it, so the handle
            // can be deleted here.
            SelectClipRgn(dc.m_hDC, nullptr);
            DeleteObject(region);
        }
        SelectObject(dc.m_hDC, oldFont);
        DeleteObject(font);
    }
}

// Painting and text are handled here with the class's own fields; the native control sees neither
// the stored text nor the paint messages.
LRESULT CTextProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            Paint();
            return 0;
        // Paint covers the whole client area, so erasing first would add nothing but flicker.
        case WM_ERASEBKGND:
            return 1;
        case WM_SIZE:
            // No real width is -1, so the next SetPos redraws even if the filled width comes out
            // the same as before the resize.
            m_drawnWidth = -1;
            break;
        // A null or empty text brings the percentage back. An unchanged text causes no repaint.
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            CString next(text ? text : "");
            if (next != m_text) {
                m_text = next;
                ::InvalidateRect(m_hWnd, nullptr, FALSE);
            }
            return TRUE;
        }
        case WM_GETTEXT: {
            char* out = reinterpret_cast<char*>(lParam);
            const int capacity = static_cast<int>(wParam);
            if (!out || capacity <= 0) return 0;
            // At most capacity - 1 characters and always the terminator.
            int n = m_text.GetLength();
            // With room for 3, "Done" is returned as "Do" and the result is 2, the count without
            // the terminator.
            if (n > capacity - 1) n = capacity - 1;
            memcpy(out, static_cast<LPCSTR>(m_text), static_cast<size_t>(n));
            out[n] = '\0';
            return n;
        }
        case WM_GETTEXTLENGTH:
            return m_text.GetLength();
        default:
            break;
    }
    return CProgressCtrl::WindowProc(message, wParam, lParam);
}

// --- CScanProgressDlg -------------------------------------------------------------------------

CScanProgressDlg::~CScanProgressDlg() {
    delete m_dragStrip;
    m_dragStrip = nullptr;
    delete m_surface;
    m_surface = nullptr;
}

// On a 1920 x 1080 primary screen the window's corner comes to (760, 453).
void CScanProgressDlg::PlaceAtCentre() {
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - 200;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - 87;
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, x, y, kWidth, kHeight, SWP_NOACTIVATE);
}

// Fills and places a label but leaves it hidden; Show or ShowScanningFace decides later whether it
// is seen.
void CScanProgressDlg::SetLabel(int id, const char* text, int x, int y, int width, int height) {
    HWND label = ::GetDlgItem(m_hWnd, id);
    if (!label) return;
    ::SetWindowTextA(label, text);
    ::SetWindowPos(label, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(label, SW_HIDE);
}

// Runs inside Create, once for each new window. The dialog object outlives its windows, so state
// left by an earlier scan, such as the tooltip flag and Cancel's faces, has to be set again here.
BOOL CScanProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    PlaceAtCentre();
    if (HWND cancel = ::GetDlgItem(m_hWnd, IDC_PROGRESS_CANCEL)) {
        ::SetWindowTextA(cancel, LoadUiString(IDS_CANCEL));
        // The tooltip (a window of its own) is made when the pointer first comes over Cancel.
        m_cancelTipSet = false;
        // SetBitmaps also brings back the usual faces after OnCancelScan has replaced them with
        // the disabled one in an earlier window.
        if (m_cancel.SubclassDlgItem(IDC_PROGRESS_CANCEL, this))
            m_cancel.SetBitmaps(IDB_PROGRESS_CANCEL_N, IDB_PROGRESS_CANCEL_P, IDB_PROGRESS_CANCEL_N,
                                IDB_PROGRESS_CANCEL_D);
        ::SetWindowPos(cancel, nullptr, 145, 120, 110, 33, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The plate outlives the window: loaded once for every scan of this dialog.
    if (!m_surface) m_surface = new (std::nothrow) COffscreenBitmap;
    // A failed load leaves the flag false, so the next window tries again.
    if (m_surface && !m_surfaceLoaded) m_surfaceLoaded = LoadSurface(*m_surface, IDB_PROGRESS_BACKGROUND) != FALSE;
    char job[64];
    if (g_MultiJobFlag)
        snprintf(job, sizeof job, "%s%d/%d", static_cast<LPCSTR>(LoadUiString(IDS_SCAN_JOB)), g_ScanJobIndex,
                 g_JobCount);
    else
        snprintf(job, sizeof job, "%s", static_cast<LPCSTR>(LoadUiString(IDS_SCAN_JOB_ONE)));
    SetLabel(IDC_JOB_LABEL, job, 0, 35, 100, 25);
    SetLabel(IDC_DEST_CAPTION, LoadUiString(IDS_SCAN_TO), 115, 35, 100, 25);
    // The precision limits the read to the array's size, so a name that fills it without a
    // terminator is copied whole; the extra byte here holds the terminator.
    char host[sizeof g_HostProductName + 1];
    snprintf(host, sizeof host, "%.*s", static_cast<int>(sizeof g_HostProductName), g_HostProductName);
    SetLabel(IDC_DEST_LABEL, host, 200, 35, 100, 25);
    SetLabel(IDC_WARMUP_LABEL, LoadUiString(IDS_WARM_UP), 80, 68, 302, 25);
    if (m_bar.SubclassDlgItem(IDC_PROGRESS_BAR, this)) {
        ::SetWindowPos(m_bar.m_hWnd, nullptr, 30, 75, 340, 25, SWP_NOZORDER | SWP_NOACTIVATE);
        ::ShowWindow(m_bar.m_hWnd, SW_HIDE);
    }
    // The labels stay hidden here: Show sets every control of its face before the window shows.

    delete m_dragStrip;
    // The top 23 pixels, without the rightmost 30, serve as the title bar: WM_NCHITTEST tests the
    // pointer against this rectangle.
    m_dragStrip = new CRect(0, 0, kWidth - 30, 23);

    if (!ApplyWindowShape(m_hWnd, z58ui::PopupShape(z58ui::Box{0, 0, kWidth, kHeight}, kWidth, kHeight), TRUE)) {
        // FALSE from this handler concerns the initial focus; it does not undo the window's
        // creation.
        ShowMessageBox(LoadUiString(IDS_CREATE_UI_FAIL), LoadUiString(IDS_BRAND), MB_OK);
        return FALSE;
    }
    return TRUE;
}

BOOL CScanProgressDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Enter on the focused button comes here too: CSkinButton sends WM_COMMAND with a zero high
    // word, which equals BN_CLICKED.
    if (LOWORD(wParam) == IDC_PROGRESS_CANCEL && HIWORD(wParam) == BN_CLICKED) {
        OnCancelScan();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CScanProgressDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            PaintSurface(*this, m_surface);
            return 0;
        case WM_NCHITTEST: {
            // The casts to short keep the sign: on a monitor left of or above the primary one
            // screen coordinates are negative.
            POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ::ScreenToClient(m_hWnd, &point);
            // The system treats this area as a caption and moves the window when it is dragged.
            if (m_dragStrip && ::PtInRect(m_dragStrip, point)) return HTCAPTION;
            break;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORDLG:
            // This colour goes behind the letters; the returned brush fills the rest of the
            // control.
            SetBkColor(reinterpret_cast<HDC>(wParam), kPlate);
            return reinterpret_cast<LRESULT>(GetDialogBkBrush());
        case WM_SETCURSOR:
            // A child's WM_SETCURSOR is passed up to its parent with the child's handle in wParam,
            // which is how the pointer over Cancel is noticed here.
            if (!m_cancelTipSet && m_cancel.GetSafeHwnd() && reinterpret_cast<HWND>(wParam) == m_cancel.m_hWnd) {
                m_cancelTipSet = true;
                m_cancel.SetTooltipText(static_cast<UINT>(IDS_CANCEL));
            }
            break;
        case WM_DESTROY:
            delete m_dragStrip;
            m_dragStrip = nullptr;
            break;
        default:
            break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CScanProgressDlg::OnCancelScan() {
    // This is a request; nothing here stops the scanner or closes the window.
    g_ScanCancelled = 1;
    if (m_cancel.GetSafeHwnd())
        m_cancel.SetBitmaps(IDB_PROGRESS_CANCEL_D, IDB_PROGRESS_CANCEL_D, IDB_PROGRESS_CANCEL_D, IDB_PROGRESS_CANCEL_D);
    if (HWND cancel = ::GetDlgItem(m_hWnd, IDC_PROGRESS_CANCEL)) {
        ::EnableWindow(cancel, FALSE);  // shown as the disabled face from now on
        ::SetFocus(m_hWnd);
        // The focus is moved off the button just disabled, first to the dialog and then to the bar
        // if it exists.
        if (m_bar.GetSafeHwnd()) ::SetFocus(m_bar.m_hWnd);
        ::InvalidateRect(cancel, nullptr, TRUE);
    }
}

// WM_PAINT is sent directly, so its handler has run before this returns, without waiting for a
// message loop.
void CScanProgressDlg::BeginStartFace() {
    if (!GetSafeHwnd()) return;
    if (HWND cancel = ::GetDlgItem(m_hWnd, IDC_PROGRESS_CANCEL)) {
        ::ShowWindow(cancel, SW_HIDE);
        ::EnableWindow(cancel, FALSE);
    }
    ::SendMessageA(m_hWnd, WM_PAINT, 0, 0);
}

// Switches an existing window in place, from either face. It is also what enables Cancel again
// after BeginStartFace or the warm-up face has disabled it.
void CScanProgressDlg::ShowScanningFace(int preview) {
    if (!GetSafeHwnd()) return;
    for (int id : {IDC_DEST_CAPTION, IDC_JOB_LABEL, IDC_DEST_LABEL}) ShowControl(m_hWnd, id, !preview);
    ShowControl(m_hWnd, IDC_WARMUP_LABEL, false);
    ShowControl(m_hWnd, IDC_PROGRESS_BAR, true);
    if (HWND cancel = ::GetDlgItem(m_hWnd, IDC_PROGRESS_CANCEL)) {
        ::ShowWindow(cancel, SW_SHOW);
        ::EnableWindow(cancel, TRUE);
        ::InvalidateRect(cancel, nullptr, TRUE);
    }
    ::SetFocus(m_hWnd);
    g_ProgressWarmUpFace = 0;
}

// --- CScanProgress ----------------------------------------------------------------------------

CScanProgress::CScanProgress() { m_dialog = new (std::nothrow) CScanProgressDlg(); }

// Close comes first so that the window goes while its dialog object is still alive.
CScanProgress::~CScanProgress() {
    Close();
    delete m_dialog;
}

// May be called again while the window is open, to change the face. If the window cannot be
// created it returns quietly and m_bar keeps its former value.
void CScanProgress::Show(int warmUp) {
    if (!m_dialog) {
        BrandMessageBox(IDS_MEMORY_NOT_ENOUGH, MB_OK);
        return;
    }
    if (!m_dialog->GetSafeHwnd()) {
        if (!m_dialog->Create(IDD_SCAN_PROGRESS, nullptr)) return;  // placed at the centre by its init
    }
    HWND dialog = m_dialog->m_hWnd;
    // The face's controls are set before the window shows, so that no mix of two faces is seen
    // (the new window's Cancel button beside the warm-up text).
    const bool warm = warmUp != 0;
    ShowControl(dialog, IDC_WARMUP_LABEL, warm);
    ShowControl(dialog, IDC_PROGRESS_BAR, !warm);
    ShowControl(dialog, IDC_JOB_LABEL, !warm);
    ShowControl(dialog, IDC_DEST_CAPTION, !warm);
    ShowControl(dialog, IDC_DEST_LABEL, !warm);
    ShowControl(dialog, IDC_PROGRESS_CANCEL, !warm);
    // The warm-up face disables Cancel as well as hiding it. The other face does not enable it
    // here; that is left to ShowScanningFace.
    if (warm)
        if (HWND cancel = GetDlgItem(dialog, IDC_PROGRESS_CANCEL)) EnableWindow(cancel, FALSE);
    ::ShowWindow(dialog, SW_SHOW);
    // Set before the messages are handled, so that a handler run from there already reads the
    // right face.
    g_ProgressWarmUpFace = warm ? 1 : 0;
    PumpWaitingMessages();
    if (!m_dialog->GetSafeHwnd()) return;  // closed by a message handled meanwhile
    m_bar = &m_dialog->m_bar;
    // Matches SetPercent, which caps its value at 100.
    m_bar->SetRange(0, 100);
    m_bar->SetStep(1);
    ::SetFocus(dialog);
}

// Harmless without a window: then only the face flag is reset. In film mode the main window is
// asked to repaint once the dialog is gone.
void CScanProgress::Close() {
    if (m_dialog && m_dialog->GetSafeHwnd()) {
        m_dialog->DestroyWindow();
        if (CMainDlg* main = CMainDlg::Current())
            if (main->IsFilmMode() && main->GetSafeHwnd()) ::InvalidateRect(main->m_hWnd, nullptr, FALSE);
    }
    g_ProgressWarmUpFace = 0;
}

// Does nothing before the first successful Show. After Close m_bar still points into the kept
// dialog object, and SetPos finds no window and returns -1.
void CScanProgress::UpdateBar() {
    if (m_bar) m_bar->SetPos(GetPercent());
}
