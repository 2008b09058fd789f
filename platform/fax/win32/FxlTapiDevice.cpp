#include "FxlTapiDevice.h"

#include <algorithm>

namespace fxl {

namespace {

const wchar_t kDialogClass[] = L"FxlSelectDevice";
const wchar_t kDirectTo[] = L"Direct to ";

struct DialogState {
    bool done = false;
    bool ok = false;
    int index = -1;
    HWND list = nullptr;
};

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
    const std::wstring path = L"\\\\.\\COM" + std::to_wstring(n);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return true;
    }
    return GetLastError() == ERROR_ACCESS_DENIED;  // there, but in use
}

}  // namespace

TFxlTapiDevice::TFxlTapiDevice() = default;

TFxlTapiDevice::~TFxlTapiDevice() {
    if (ComPort && ComPort->Open()) ComPort->Close();
}

std::vector<std::wstring> TFxlTapiDevice::Devices() const {
    std::vector<std::wstring> ports;
    if (!ShowPorts) return ports;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            wchar_t name[256], data[64];
            DWORD nameLen = 256, dataLen = sizeof data, type = 0;
            if (RegEnumValueW(key, i, name, &nameLen, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataLen) != ERROR_SUCCESS)
                break;
            if (type != REG_SZ) continue;
            data[std::min<size_t>(dataLen / sizeof(wchar_t), 63)] = 0;
            ports.push_back(data);
        }
        RegCloseKey(key);
    }
    for (int n = 1; n <= 16; ++n) {
        const std::wstring com = L"COM" + std::to_wstring(n);
        if (std::find(ports.begin(), ports.end(), com) == ports.end() && PortAnswers(n)) ports.push_back(com);
    }
    std::sort(ports.begin(), ports.end(), [](const std::wstring& a, const std::wstring& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    std::vector<std::wstring> out;
    for (const auto& p : ports) out.push_back(kDirectTo + p);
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
    const std::vector<std::wstring> devices = Devices();

    RECT rc{0, 0, 260, 200};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    AdjustWindowRect(&rc, style, FALSE);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    HWND dlg = CreateWindowExW(WS_EX_DLGMODALFRAME, kDialogClass, kSelectDeviceCaption, style,
                               (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h,
                               Owner, nullptr, inst, nullptr);
    if (!dlg) return false;
    DialogState st;
    SetWindowLongPtrW(dlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&st));
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    st.list = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY, 10, 10,
                              240, 140, dlg, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSelectDeviceList)), inst, nullptr);
    HWND ok = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 50, 160, 75, 27, dlg,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), inst, nullptr);
    HWND cancel = CreateWindowExW(0, L"BUTTON", L"Cancel", WS_CHILD | WS_VISIBLE, 135, 160, 75, 27, dlg,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), inst, nullptr);
    for (HWND c : {st.list, ok, cancel}) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const auto& d : devices) SendMessageW(st.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.c_str()));
    const auto prev = std::find(devices.begin(), devices.end(), SelectedDevice);
    SendMessageW(st.list, LB_SETCURSEL, prev == devices.end() ? 0 : prev - devices.begin(), 0);

    const bool ownerEnabled = Owner && IsWindowEnabled(Owner);
    if (ownerEnabled) EnableWindow(Owner, FALSE);
    ShowWindow(dlg, SW_SHOW);
    SetFocus(st.list);
    MSG msg;
    while (!st.done && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE) &&
            (msg.hwnd == dlg || IsChild(dlg, msg.hwnd))) {
            SendMessageW(dlg, WM_COMMAND, msg.wParam == VK_RETURN ? IDOK : IDCANCEL, 0);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (msg.message == WM_QUIT && !st.done) PostQuitMessage(static_cast<int>(msg.wParam));
    if (ownerEnabled) EnableWindow(Owner, TRUE);
    DestroyWindow(dlg);
    if (!st.ok || st.index < 0 || st.index >= static_cast<int>(devices.size())) return false;
    SelectedDevice = devices[static_cast<size_t>(st.index)];
    return true;
}

void TFxlTapiDevice::ConfigAndOpen() {
    m_ui.Post([this] { DoConfigAndOpen(); });
}

void TFxlTapiDevice::DoConfigAndOpen() {
    auto fail = [this](int error, const std::wstring& text) {
        if (ComPort) ComPort->Log("TAPI", "open failed " + std::to_string(error));
        if (!text.empty()) MessageBoxW(Owner, text.c_str(), L"Fax", MB_OK | MB_ICONSTOP);
        if (OnTapiFail) m_ui.Post([this, error] { if (OnTapiFail) OnTapiFail(error); });
        m_ui.Post([this] { if (OnTapiPortClose) OnTapiPortClose(); });
    };
    if (!ComPort) return fail(ERROR_INVALID_HANDLE, L"");
    if (!SelectDevice()) return fail(ERROR_CANCELLED, L"");
    if (SelectedDevice.rfind(kDirectTo, 0) != 0) return fail(ERROR_BAD_UNIT, L"");
    const std::wstring port = SelectedDevice.substr(wcslen(kDirectTo));
    const std::wstring path = L"\\\\.\\" + port;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        return fail(static_cast<int>(e), L"Cannot open " + port + L" (error " + std::to_wstring(e) + L")");
    }
    if (!ComPort->Attach(h, port)) return fail(ERROR_GEN_FAILURE, L"Cannot set up " + port);
    ComPort->Log("TAPI", "direct port " + WideToUtf8(port) + " open");
    m_ui.Post([this] { if (OnTapiPortOpen) OnTapiPortOpen(); });
}

bool TFxlTapiDevice::CancelCall() {
    if (!ComPort || !ComPort->Open()) return false;
    ComPort->Log("TAPI", "call cancelled");
    ComPort->Close();
    m_ui.Post([this] { if (OnTapiPortClose) OnTapiPortClose(); });
    return true;
}

}  // namespace fxl
