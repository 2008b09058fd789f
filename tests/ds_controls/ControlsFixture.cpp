/*
 * Drives a dialog of skinned controls with real mouse input and records what the controls send to
 * their parent. The test and the dialog share one thread, so waiting goes through PumpUntil, which
 * dispatches messages while it polls a condition; a plain sleep would stop painting and input. The
 * mouse helpers inject an event, wait until its effect can be seen, then pump a little longer so
 * that the controls can react. CControlsDlg collects button notifications and scroll messages in
 * vectors, which start empty with each test's new dialog.
 */
#include "ControlsFixture.h"

namespace ctest {

// The queue is emptied before done() is asked, so the condition sees the effect of messages
// already waiting, and it is asked at least once even with a time-out of 0.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!AfxPreTranslateMessageFor(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        if (done()) return true;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(5);
    }
}

void Pump(DWORD ms) { PumpUntil([] { return false; }, ms); }

COLORREF WaitForPixel(HWND window, int x, int y, COLORREF expected, DWORD timeoutMs) {
    COLORREF seen = CLR_INVALID;
    z58test::ScreenShows([&] { return (seen = ScreenPixel(window, x, y)) == expected; }, [] { Pump(5); }, timeoutMs);
    return seen;
}

namespace {
void SendMouse(DWORD flags, int x = 0, int y = 0) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_ABSOLUTE) {
        // With a width of 1280, x = 1 gives 51.2, rounded up to 52, which maps back to pixel 1; 51
        // would map to pixel 0.
        const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        // Rounded up: the normalised coordinate maps back to this very pixel.
        in.mi.dx = (x * 65536 + w - 1) / w;
        in.mi.dy = (y * 65536 + h - 1) / h;
    }
    SendInput(1, &in, sizeof in);
}
}  // namespace

void MoveMouseTo(HWND window, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(window, &p);
    SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, p.x, p.y);
    // The wait is bounded and its result ignored, so a cursor that never arrives shows up in the
    // test's own checks.
    PumpUntil([&] {
        POINT c;
        GetCursorPos(&c);
        return c.x == p.x && c.y == p.y;
    }, 1000);
    Pump(30);
}

void MoveMouseAway() {
    // A screen point well clear of the dialog, which ends at (340, 200).
    SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 1010, 750);
    Pump(30);
}

// The thread's key state changes as it takes the button's message from its queue.
void LeftDown() {
    // Needs a matching LeftUp, or the button stays down for whatever runs next.
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    PumpUntil([] { return (GetKeyState(VK_LBUTTON) & 0x8000) != 0; }, 1000);
    Pump(30);
}

void LeftUp() {
    SendMouse(MOUSEEVENTF_LEFTUP);
    PumpUntil([] { return (GetKeyState(VK_LBUTTON) & 0x8000) == 0; }, 1000);
    Pump(30);
}

// --- CControlsDlg -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CControlsDlg, CDialog)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CRect CControlsDlg::Place(int id) {
    // Turns a size into corners: the slider's (20, 90, 110, 20) spans x 20 to 130 and y 90 to 110.
    auto at = [](int x, int y, int w, int h) { return CRect(x, y, x + w, y + h); };
    switch (id) {
    case IDC_T_PUSH: return at(10, 10, 40, 24);
    case IDC_T_CHECK: return at(60, 10, 40, 24);
    case IDC_T_RADIO1: return at(110, 10, 40, 24);
    case IDC_T_RADIO2: return at(160, 10, 40, 24);
    case IDC_T_PLAIN_RADIO: return at(210, 10, 40, 24);
    case IDC_T_RADIO_OTHER: return at(260, 10, 40, 24);
    case IDC_T_MODES: return at(10, 50, 32, 16);
    case IDC_T_SLIDER: return at(20, 90, 110, 20);
    case IDC_T_NUMBER: return at(150, 90, 80, 20);
    case IDC_T_VALUE: return at(240, 90, 60, 20);
    case IDC_T_LABEL: return at(10, 130, 100, 30);
    case IDC_T_INTEGER: return at(150, 130, 80, 20);
    default: return CRect();
    }
}

void CControlsDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // Off by default, so the data exchange during creation leaves the integer field alone unless a
    // test sets the flag first.
    if (exchangeInteger) DDX_Text(pDX, IDC_T_INTEGER, integer);
}

BOOL CControlsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (int id : {IDC_T_PUSH, IDC_T_CHECK, IDC_T_RADIO1, IDC_T_RADIO2, IDC_T_PLAIN_RADIO, IDC_T_RADIO_OTHER,
                   IDC_T_MODES, IDC_T_SLIDER, IDC_T_NUMBER, IDC_T_VALUE, IDC_T_LABEL, IDC_T_INTEGER})
        ::MoveWindow(::GetDlgItem(m_hWnd, id), Place(id).left, Place(id).top, Place(id).Width(), Place(id).Height(), FALSE);
    // The plain radio, value and integer items are not subclassed and keep their standard
    // behaviour.
    push.SubclassDlgItem(IDC_T_PUSH, this);
    check.SubclassDlgItem(IDC_T_CHECK, this);
    radio1.SubclassDlgItem(IDC_T_RADIO1, this);
    radio2.SubclassDlgItem(IDC_T_RADIO2, this);
    radioOther.SubclassDlgItem(IDC_T_RADIO_OTHER, this);
    modes.SubclassDlgItem(IDC_T_MODES, this);
    for (CSkinButton* b : {&push, &check, &radio1, &radio2, &radioOther})
        b->SetBitmaps(IDB_T_NORMAL, IDB_T_PRESSED, IDB_T_HOVER, IDB_T_DISABLED);
    slider.SubclassDlgItem(IDC_T_SLIDER, this);
    slider.SetRange(0, 100);
    slider.SetBitmaps(IDB_T_CHANNEL, IDB_T_THUMB);
    number.SubclassDlgItem(IDC_T_NUMBER, this);
    label.SubclassDlgItem(IDC_T_LABEL, this);
    return TRUE;
}

BOOL CControlsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Relies on the ids from IDC_T_PUSH to IDC_T_MODES being one numeric range. The message still
    // goes on to the base class.
    if (LOWORD(wParam) >= IDC_T_PUSH && LOWORD(wParam) <= IDC_T_MODES) commands.push_back({LOWORD(wParam), HIWORD(wParam)});
    return CDialog::OnCommand(wParam, lParam);
}

void CControlsDlg::OnHScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar) {
    hscrolls.push_back({nSBCode, pScrollBar ? pScrollBar->m_hWnd : nullptr});
}

// --- ControlsTest -----------------------------------------------------------------------------

void ControlsTest::SetUp() {
    // Done before the dialog exists, so that no control starts out hovered.
    MoveMouseAway();
    ASSERT_TRUE(dlg.Create(IDD_T_CONTROLS));
    ::SetWindowPos(dlg.m_hWnd, HWND_TOPMOST, 20, 20, 320, 180, SWP_SHOWWINDOW);
    dlg.SetForegroundWindow();
    dlg.UpdateWindow();
    Pump();
}

void ControlsTest::TearDown() {
    // There is no window to destroy if Create failed or the test already closed it.
    if (dlg.m_hWnd) dlg.DestroyWindow();
    Pump(20);
}

}  // namespace ctest
