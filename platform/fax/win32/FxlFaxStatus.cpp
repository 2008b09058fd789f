/*
 * Builds the window from static controls, a progress bar and a button, and fills it from the last
 * progress stored. Show, Update and the timer all end in Refresh, so the elapsed time keeps moving
 * while no progress arrives. Hide stops the timer but keeps the window for the next Show. Window
 * messages find the object through the pointer kept in the window's user data.
 */
#include "FxlFaxStatus.h"

#include <commctrl.h>

#include <cstdio>

#include "FxlUi.h"

namespace fxl {

namespace {
const wchar_t kClass[] = L"FxlFaxStatus";
const wchar_t* const kLabels[] = {L"Phone:", L"Recipient:", L"Remote ID:", L"Fax class:", L"Speed (bps):", L"Resolution/Width:",
                                  L"Page:", L"Bytes sent:", L"Elapsed:", L"Dial attempt:", L"Status:"};
// Must match the number of labels and the run of ids from fsPhone to fsStatus, because Create
// pairs them by index.
constexpr int kRows = 11;
constexpr UINT_PTR kTimer = 1;
}  // namespace

TFxlFaxStatus::TFxlFaxStatus() { Create(); }

TFxlFaxStatus::~TFxlFaxStatus() {
    // The window must be destroyed on the thread that created it. Messages sent meanwhile still
    // find a whole object, since the members outlive this body.
    if (m_hwnd) DestroyWindow(m_hwnd);
}

void TFxlFaxStatus::Create() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    const HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClass;
    // The result is not checked: for a second window the class already exists, and the earlier
    // registration serves.
    RegisterClassW(&wc);
    // This is the client area, 340 by 300 for 11 rows; AdjustWindowRect then adds the caption and
    // border.
    RECT rc{0, 0, 340, 20 * kRows + 80};
    const DWORD style = WS_POPUP | WS_CAPTION;
    AdjustWindowRect(&rc, style, FALSE);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    m_hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kClass, kFaxStatusCaption, style, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                             (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, nullptr, nullptr, inst, nullptr);
    if (!m_hwnd) return;
    // Messages sent during creation arrive before this pointer is set, which is why WndProc tests
    // it for null.
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    auto add = [&](const wchar_t* cls, const wchar_t* text, DWORD st, int x, int y, int cw, int ch, int id) {
        HWND c = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | st, x, y, cw, ch, m_hwnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, nullptr);
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return c;
    };
    for (int i = 0; i < kRows; ++i) {
        add(L"STATIC", kLabels[i], 0, 10, 10 + 20 * i, 110, 18, 0);
        // Row i gets the id fsPhone + i, so row 10 is 211, fsStatus, at y = 210.
        add(L"STATIC", L"", SS_LEFTNOWORDWRAP, 125, 10 + 20 * i, 205, 18, fsPhone + i);
    }
    add(PROGRESS_CLASSW, L"", 0, 10, 20 * kRows + 14, 320, 16, fsProgressBar);
    add(L"BUTTON", L"Cancel", BS_PUSHBUTTON, 130, 20 * kRows + 40, 80, 26, fsCancel);
}

void TFxlFaxStatus::Show() {
    m_started = GetTickCount();
    // Clears what the previous run left before the window becomes visible.
    m_progress = FaxProgress{};
    Refresh();
    if (!m_hwnd) return;
    // Shown without activation, so the user's current window keeps the focus.
    ShowWindow(m_hwnd, SW_SHOWNOACTIVATE);
    SetTimer(m_hwnd, kTimer, 250, nullptr);
}

void TFxlFaxStatus::Hide() {
    if (!m_hwnd) return;
    KillTimer(m_hwnd, kTimer);
    ShowWindow(m_hwnd, SW_HIDE);
}

void TFxlFaxStatus::Update(const FaxProgress& progress) {
    m_progress = progress;
    Refresh();
}

void TFxlFaxStatus::Refresh() {
    if (!m_hwnd) return;
    const FaxProgress& p = m_progress;
    auto set = [&](int id, const std::string& text) { SetDlgItemTextW(m_hwnd, id, Utf8ToWide(text).c_str()); };
    set(fsPhone, p.phone);
    set(fsRecipient, p.recipient);
    set(fsRemoteId, p.remoteId);
    set(fsFaxClass, p.faxClass);
    set(fsSpeed, p.bps ? std::to_string(p.bps) : "");
    set(fsResolution, p.width ? std::string(p.highResolution ? "200 x 200" : "200 x 100") + " / " + std::to_string(p.width) : "");
    set(fsPage, p.page ? std::to_string(p.page) + " of " + std::to_string(p.pages) : "");
    set(fsBytes, p.pageBytes ? std::to_string(p.bytesSent) + " of " + std::to_string(p.pageBytes) : "");
    // Unsigned subtraction stays right when the tick count wraps past zero.
    const DWORD s = (GetTickCount() - m_started) / 1000;
    char el[16];
    // Minutes, then seconds in two digits: 125 s gives "2:05".
    std::snprintf(el, sizeof el, "%lu:%02lu", static_cast<unsigned long>(s / 60), static_cast<unsigned long>(s % 60));
    set(fsElapsed, el);
    set(fsAttempt, p.attempt ? std::to_string(p.attempt) + " of " + std::to_string(p.attempts) : "");
    set(fsStatus, p.status);
    HWND bar = GetDlgItem(m_hwnd, fsProgressBar);
    SendMessageW(bar, PBM_SETRANGE32, 0, 1000);
    // The bar runs in thousandths of the page: 5000 of 20000 bytes gives 250. A page size of zero
    // shows an empty bar instead of dividing by zero.
    SendMessageW(bar, PBM_SETPOS, p.pageBytes ? static_cast<WPARAM>(p.bytesSent * 1000 / p.pageBytes) : 0, 0);
}

LRESULT CALLBACK TFxlFaxStatus::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<TFxlFaxStatus*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) {
        if (msg == WM_TIMER && wp == kTimer) {
            self->Refresh();
            return 0;
        }
        if (msg == WM_COMMAND && LOWORD(wp) == fsCancel) {
            if (self->OnCancel) self->OnCancel();
            return 0;
        }
        // Closing is swallowed, as the default handling would destroy the window and leave m_hwnd
        // stale.
        if (msg == WM_CLOSE) return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace fxl
