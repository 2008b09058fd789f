/*
 * Lets the user pick a TAPI modem line or a serial port, opens it and hands the handle to ComPort.
 * A direct port is opened at once, while a TAPI line goes through phases: StartCall enters
 * Calling, OnLineMessage collects the reply and the call state, and CheckConnected enters
 * Connected once both have come. CancelCall moves on to Dropping, and FinishTeardown returns to
 * Idle. Call set-up and drop share one m_timer and one m_request, so the step that starts must
 * replace what the last one left. A direct port leaves the phase Idle; only ComPort tells that it
 * is open.
 */
#include "FxlTapiDevice.h"

#include <algorithm>
#include <cstdio>

#include "FaxErrors.h"

namespace fxl {

namespace {

const wchar_t kDialogClass[] = L"FxlSelectDevice";
const wchar_t kDirectTo[] = L"Direct to ";
constexpr UINT kCallSetupMs = 30000;  // the line's answer to the pass-through call
constexpr UINT kDropMs = 5000;        // the dropped call going idle
// Shorter than kDropMs, so for a drop begun by the destructor this limit runs out before the drop
// timer does.
constexpr DWORD kDestroyWaitMs = 3000;

struct DialogState {
    bool done = false;
    bool ok = false;
    int index = -1;
    HWND list = nullptr;
};

// Only records the outcome in the DialogState; SelectDevice's loop sees done, reads the state and
// destroys the window itself. The state is null for messages that arrive during window creation,
// hence the checks on st. Closing by the caption leaves ok false, which counts as a cancel.
LRESULT CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* st = reinterpret_cast<DialogState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_COMMAND:
        if (st && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
            st->ok = LOWORD(wp) == IDOK;
            st->index = static_cast<int>(SendMessageW(st->list, LB_GETCURSEL, 0, 0));
            st->done = true;
            return 0;
        }
        if (st && LOWORD(wp) == kSelectDeviceList && HIWORD(wp) == LBN_DBLCLK) {
            st->ok = true;
            st->index = static_cast<int>(SendMessageW(st->list, LB_GETCURSEL, 0, 0));
            st->done = true;
            return 0;
        }
        break;
    case WM_CLOSE:
        if (st) st->done = true;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

bool PortAnswers(int n) {
    // The device prefix is needed from COM10 on; without it only COM1 to COM9 open by their plain
    // names.
    const std::wstring path = L"\\\\.\\COM" + std::to_wstring(n);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return true;
    }
    return GetLastError() == ERROR_ACCESS_DENIED;  // there, but in use
}

std::vector<std::wstring> SerialPorts() {
    std::vector<std::wstring> ports;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            wchar_t name[256], data[64];
            DWORD nameLen = 256, dataLen = sizeof data, type = 0;
            if (RegEnumValueW(key, i, name, &nameLen, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataLen) != ERROR_SUCCESS)
                break;
            if (type != REG_SZ) continue;
            // Registry strings may lack a terminator, so one is set after the bytes read: "COM3"
            // with its zero is 10 bytes, giving index 5. The cap of 63 keeps a full buffer within
            // data.
            data[std::min<size_t>(dataLen / sizeof(wchar_t), 63)] = 0;
            ports.push_back(data);
        }
        RegCloseKey(key);
    }
    // Adds ports that have no registry entry but answer an open. Names already listed are not
    // opened, which also avoids duplicates.
    for (int n = 1; n <= 16; ++n) {
        const std::wstring com = L"COM" + std::to_wstring(n);
        if (std::find(ports.begin(), ports.end(), com) == ports.end() && PortAnswers(n)) ports.push_back(com);
    }
    std::sort(ports.begin(), ports.end(), [](const std::wstring& a, const std::wstring& b) {
        // Shorter names first, so COM2 comes before COM10; plain text order would put COM10 first.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return ports;
}

}  // namespace

TFxlTapiDevice::TFxlTapiDevice()
    : m_tapi([this](DWORD device, DWORD message, DWORD_PTR p1, DWORD_PTR p2) { OnLineMessage(device, message, p1, p2); }) {}

TFxlTapiDevice::~TFxlTapiDevice() {
    // The teardown's notifications come through this thread's message loop, which has ended.
    if (CancelCall() && m_phase == Phase::Dropping) {
        const DWORD start = GetTickCount();
        // Messages must be pumped here, since the reply and the idle state arrive through them and
        // move the phase to Idle. The unsigned difference stays right when the tick count wraps.
        while (m_phase == Phase::Dropping && GetTickCount() - start < kDestroyWaitMs) {
            MSG msg;
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // The quit message was meant for an outer loop, so it is put back and the wait
                // given up.
                if (msg.message == WM_QUIT) {
                    PostQuitMessage(static_cast<int>(msg.wParam));
                    break;
                }
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            } else {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            }
        }
    }
    // The wait ran out or was cut short: close everything without the idle notification.
    if (m_phase != Phase::Idle) FinishTeardown();
    m_tapi.Stop();
}

void TFxlTapiDevice::Log(const std::string& details) {
    if (ComPort) ComPort->Log("TAPI", details);
}

// TAPI lines come first, then ports. Entry.line is an index into m_tapi.Lines() and holds only
// while that session lasts, so an active session is reused rather than restarted.
std::vector<TFxlTapiDevice::Entry> TFxlTapiDevice::List() {
    std::vector<Entry> out;
    if (ShowTapiDevices && (m_tapi.Active() || m_tapi.Start())) {
        for (size_t i = 0; i < m_tapi.Lines().size(); ++i) out.push_back({m_tapi.Lines()[i].name, static_cast<int>(i), L""});
    }
    if (ShowPorts)
        for (const std::wstring& p : SerialPorts()) out.push_back({kDirectTo + p, -1, p});
    return out;
}

bool TFxlTapiDevice::SelectDevice() {
    const HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DialogProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kDialogClass;
    RegisterClassW(&wc);
    const std::vector<Entry> devices = List();
    auto release = [&](bool keepSession) {
        // A TAPI session stays only for the line chosen.
        if (m_phase == Phase::Idle && !keepSession) m_tapi.Stop();
    };

    RECT rc{0, 0, 260, 200};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    AdjustWindowRect(&rc, style, FALSE);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    HWND dlg = CreateWindowExW(WS_EX_DLGMODALFRAME, kDialogClass, kSelectDeviceCaption, style,
                               (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h,
                               Owner, nullptr, inst, nullptr);
    m_chosen = Entry{};
    if (!dlg) {
        release(false);
        return false;
    }
    DialogState st;
    // Must be set before the first user input is dispatched, as DialogProc ignores commands
    // without it.
    SetWindowLongPtrW(dlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&st));
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // No LBS_SORT: the index of a row must equal its index in devices, which the code below relies
    // on.
    st.list = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY, 10, 10,
                              240, 140, dlg, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSelectDeviceList)), inst, nullptr);
    HWND ok = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 50, 160, 75, 27, dlg,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), inst, nullptr);
    HWND cancel = CreateWindowExW(0, L"BUTTON", L"Cancel", WS_CHILD | WS_VISIBLE, 135, 160, 75, 27, dlg,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), inst, nullptr);
    for (HWND c : {st.list, ok, cancel}) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const Entry& d : devices) SendMessageW(st.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.name.c_str()));
    const auto prev = std::find_if(devices.begin(), devices.end(), [&](const Entry& e) { return e.name == SelectedDevice; });
    // Preselects the last device by name, since indexes change between listings. When it is gone,
    // the first row is selected.
    SendMessageW(st.list, LB_SETCURSEL, prev == devices.end() ? 0 : prev - devices.begin(), 0);

    // An owner that was already disabled, say by another modal window, is left alone and not
    // enabled afterwards.
    const bool ownerEnabled = Owner && IsWindowEnabled(Owner);
    if (ownerEnabled) EnableWindow(Owner, FALSE);
    ShowWindow(dlg, SW_SHOW);
    SetFocus(st.list);
    MSG msg;
    while (!st.done && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Key messages go to the focused child, so Enter and Escape are caught before dispatch and
        // turned into the button commands.
        if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE) &&
            (msg.hwnd == dlg || IsChild(dlg, msg.hwnd))) {
            SendMessageW(dlg, WM_COMMAND, msg.wParam == VK_RETURN ? IDOK : IDCANCEL, 0);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (msg.message == WM_QUIT && !st.done) PostQuitMessage(static_cast<int>(msg.wParam));
    // The owner is enabled before the dialog goes; otherwise Windows could not activate it and
    // would pick another window.
    if (ownerEnabled) EnableWindow(Owner, TRUE);
    DestroyWindow(dlg);
    // An empty list gives LB_ERR (-1) as its index, so OK without a selection ends as a cancel.
    if (!st.ok || st.index < 0 || st.index >= static_cast<int>(devices.size())) {
        release(false);
        return false;
    }
    m_chosen = devices[static_cast<size_t>(st.index)];
    SelectedDevice = m_chosen.name;
    release(m_chosen.line >= 0);
    return true;
}

void TFxlTapiDevice::ConfigAndOpen() {
    m_ui.Post([this] { DoConfigAndOpen(); });
}

void TFxlTapiDevice::Fail(unsigned long error, const std::wstring& device) {
    Log("open failed " + std::to_string(error));
    // While Calling, this releases the line and call got so far and posts no close event; the one
    // posted below stands for it.
    if (m_phase != Phase::Idle) FinishTeardown();
    m_tapi.Stop();
    std::wstring text;
    if (device.empty()) {
        text = Utf8ToWide(ComponentText(ftNoDeviceChosen));
    } else {
        // System errors in decimal, TAPI's (the high bit set) as they are written.
        char code[16], buf[512];
        std::snprintf(code, sizeof code, error & 0x80000000ul ? "0x%08lX" : "%lu", error);
        std::snprintf(buf, sizeof buf, ComponentText(ftCannotOpen), WideToUtf8(device).c_str(), code);
        text = Utf8ToWide(buf);
    }
    MessageBoxW(Owner, text.c_str(), Utf8ToWide(ComponentText(ftCaption)).c_str(), MB_OK | MB_ICONSTOP);
    // Posted after the box is closed, failure before close. The handler is tested again when the
    // closure runs, because it may have been cleared in between.
    if (OnTapiFail) m_ui.Post([this, error] { if (OnTapiFail) OnTapiFail(static_cast<int>(error)); });
    m_ui.Post([this] { if (OnTapiPortClose) OnTapiPortClose(); });
}

void TFxlTapiDevice::DoConfigAndOpen() {
    if (!ComPort) return Fail(ERROR_INVALID_HANDLE, L"");
    if (m_phase != Phase::Idle || ComPort->Open()) return Fail(ERROR_BUSY, ComPort->PortName());
    if (!SelectDevice()) return Fail(ERROR_CANCELLED, L"");
    if (m_chosen.line >= 0 && m_chosen.line < static_cast<int>(m_tapi.Lines().size()))
        return StartCall(m_tapi.Lines()[static_cast<size_t>(m_chosen.line)]);
    if (!m_chosen.port.empty()) return OpenPort(m_chosen.port);
    Fail(ERROR_BAD_UNIT, SelectedDevice);
}

// The phase stays Idle, so a later CancelCall takes its last branch and simply closes ComPort.
void TFxlTapiDevice::OpenPort(const std::wstring& port) {
    const std::wstring path = L"\\\\.\\" + port;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail(GetLastError(), port);
    if (!ComPort->Attach(h, port)) return Fail(ERROR_GEN_FAILURE, port);
    Log("direct port " + WideToUtf8(port) + " open");
    m_ui.Post([this] { if (OnTapiPortOpen) OnTapiPortOpen(); });
}

void TFxlTapiDevice::StartCall(const TapiLines::LineInfo& line) {
    // Copied because line refers into the session's list, which Fail empties through Stop() before
    // it builds its text from the name.
    m_lineName = line.name;
    m_replied = m_connected = m_idle = false;
    LONG r = m_tapi.Open(line, m_line);
    if (r != 0) return Fail(static_cast<unsigned long>(r), m_lineName);
    // Set before the call is made, so that a failure below makes Fail close the line just opened.
    m_phase = Phase::Calling;
    r = m_tapi.MakePassThroughCall(m_line, m_call);
    if (r <= 0) return Fail(static_cast<unsigned long>(r), m_lineName);
    m_request = r;
    Log("line '" + WideToUtf8(m_lineName) + "' pass-through call requested");
    // The closure clears m_timer first, as the dispatcher has already dropped a timer that fires.
    m_timer = m_ui.After(kCallSetupMs, [this] {
        m_timer = 0;
        if (m_phase == Phase::Calling) Fail(ERROR_TIMEOUT, m_lineName);
    });
}

// The reply and the call state may come in either order. Set-up and teardown therefore each record
// what has arrived and go on only when the second of the two is there.
void TFxlTapiDevice::OnLineMessage(DWORD device, DWORD message, DWORD_PTR p1, DWORD_PTR p2) {
    if (message == LINE_REPLY) {
        // p1 is the request id and p2 its result. A reply to a request since replaced, such as the
        // call's after a drop was asked for, is ignored.
        if (m_request == 0 || static_cast<LONG>(p1) != m_request) return;
        m_request = 0;
        // A failed drop leaves m_replied false, so the kDropMs timer completes that teardown.
        if (p2 != 0) {
            Log("LINE_REPLY " + TapiErrorName(static_cast<LONG>(p2)));
            if (m_phase == Phase::Calling) Fail(static_cast<unsigned long>(p2), m_lineName);
            return;
        }
        m_replied = true;
        if (m_phase == Phase::Calling) CheckConnected();
        if (m_phase == Phase::Dropping && m_idle) FinishTeardown();
        return;
    }
    if (message != LINE_CALLSTATE || !m_call || device != m_call) return;
    if (p1 == LINECALLSTATE_CONNECTED) {
        Log("call connected");
        m_connected = true;
        if (m_phase == Phase::Calling) CheckConnected();
    } else if (p1 == LINECALLSTATE_IDLE || p1 == LINECALLSTATE_DISCONNECTED) {
        Log(p1 == LINECALLSTATE_IDLE ? "call idle" : "call disconnected");
        // Disconnected ends a set-up but does not count as idle: a drop goes on waiting for the
        // idle state before the call is deallocated.
        if (p1 == LINECALLSTATE_IDLE) m_idle = true;
        if (m_phase == Phase::Calling) Fail(ERROR_NOT_CONNECTED, m_lineName);
        else if (m_phase == Phase::Dropping && m_idle && m_replied) FinishTeardown();
    }
}

// Called after the reply and after the connected state; the first of the two calls returns at
// once. The phase stays Calling until ComPort has the handle, so each failure here still goes
// through the full teardown.
void TFxlTapiDevice::CheckConnected() {
    if (!m_replied || !m_connected) return;
    if (m_timer) m_ui.Cancel(m_timer);
    m_timer = 0;
    HANDLE port = INVALID_HANDLE_VALUE;
    std::wstring name;
    const LONG r = m_tapi.CommHandle(m_call, port, name);
    if (r != 0) return Fail(static_cast<unsigned long>(r), m_lineName);
    if (!ComPort->Attach(port, name.empty() ? m_lineName : name)) return Fail(ERROR_GEN_FAILURE, m_lineName);
    m_phase = Phase::Connected;
    Log("line '" + WideToUtf8(m_lineName) + "' open");
    m_ui.Post([this] { if (OnTapiPortOpen) OnTapiPortOpen(); });
}

bool TFxlTapiDevice::CancelCall() {
    switch (m_phase) {
    case Phase::Dropping:
        return true;
    case Phase::Calling:
    case Phase::Connected: {
        Log("dropping the call");
        // From here on the flags speak of the drop request, not of the call set-up.
        m_replied = m_idle = false;
        const LONG r = m_call ? m_tapi.Drop(m_call) : 0;
        // No call or no accepted request means no notification to wait for.
        if (r <= 0) {
            FinishTeardown();
            return true;
        }
        m_request = r;
        m_phase = Phase::Dropping;
        // Without this the set-up timer would live on with its id lost, and nothing could cancel
        // it.
        if (m_timer) m_ui.Cancel(m_timer);
        m_timer = m_ui.After(kDropMs, [this] {
            m_timer = 0;
            if (m_phase == Phase::Dropping) FinishTeardown();
        });
        return true;
    }
    case Phase::Idle:
        break;
    }
    // Reached only when Idle, where an open ComPort means a direct port.
    if (!ComPort || !ComPort->Open()) return false;
    Log("port closed");
    ComPort->Close();
    m_ui.Post([this] { if (OnTapiPortClose) OnTapiPortClose(); });
    return true;
}

// Ends any phase without waiting. Handles are zeroed as they are released and those at zero are
// skipped, so a set-up that got only part of the way can be torn down too.
void TFxlTapiDevice::FinishTeardown() {
    if (m_timer) m_ui.Cancel(m_timer);
    m_timer = 0;
    if (m_call) m_tapi.Deallocate(m_call);
    m_call = 0;
    if (ComPort) ComPort->Close();
    if (m_line) m_tapi.Close(m_line);
    m_line = 0;
    m_tapi.Stop();
    m_request = 0;
    // Read before the phase is reset. While Calling the port was never reported open.
    const bool wasOpen = m_phase != Phase::Calling;
    m_phase = Phase::Idle;
    if (wasOpen) m_ui.Post([this] { if (OnTapiPortClose) OnTapiPortClose(); });
}

}  // namespace fxl
