/*
 * Builds windows from a form's layout table and runs them, modal or not. Create makes the controls
 * and records them by name and by id; WndProc finds the Form through the window's user data, and
 * Handle turns command ids back into names for OnCommand. ShowModal pumps messages until
 * m_modalResult is set, which Close or a derived form can do. Exceptions from handlers are caught
 * and shown at the message boundary, so a failing handler doesn't end the program.
 */
#include "FormLayer.h"

#include <commctrl.h>

#include <algorithm>

#include "StringTable.h"

namespace qxforms {

namespace {

constexpr int kFirstControlId = 100;   // clear of IDOK and IDCANCEL

std::string Narrow(const std::wstring& w) {
    // The length is passed explicitly, so n counts no terminator and is the exact size of the
    // result.
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

HFONT MakeFont(const wchar_t* face, int pixels) {
    // A negative height asks for the character height and not the cell height. The caller owns the
    // font and has to delete it.
    return CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// Exceptions must not travel through the system's own frames, which call the window procedure.
// FormError is caught before its base class std::exception so that its wide message is shown
// without a detour through UTF-8.
void RunGuarded(const std::function<void()>& f) {
    try {
        f();
    } catch (const FormError& e) {
        ShowExceptionMessage(e.Message());
    } catch (const std::exception& e) {
        ShowExceptionMessage(Widen(e.what()));
    } catch (...) {
        ShowExceptionMessage(L"Unknown exception");
    }
}

}  // namespace

const wchar_t* const kApplicationTitle = L"Quillax";

FormError::FormError(const std::wstring& message) : std::runtime_error(Narrow(message)), m_message(message) {}

std::wstring Widen(const char* utf8) {
    // With length -1 the count includes the terminator, so the string gets n - 1 characters and
    // the second call writes the zero over the string's own.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 0) return L"";
    std::wstring w(static_cast<size_t>(n - 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w.data(), n);
    return w;
}

void ShowExceptionMessage(const std::wstring& text) {
    std::wstring shown = text;
    if (!shown.empty() && shown.back() != L'.') shown += L'.';
    MessageBoxW(GetActiveWindow(), shown.c_str(), kApplicationTitle, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

void Barrier(const std::function<void()>& f) { RunGuarded(f); }

Form::Form(const wchar_t* className, int clientWidth, int clientHeight, int tag, const wchar_t* fontName,
           int fontPixels)
    : m_className(className), m_clientWidth(clientWidth), m_clientHeight(clientHeight), m_tag(tag) {
    // Only the font is made here. The window waits for Create, which calls the virtual Layout and
    // AfterCreate; a base constructor could not reach the derived versions.
    m_font = MakeFont(fontName, fontPixels);
}

Form::~Form() {
    if (m_hwnd) {
        // Clearing the pointer first sends the messages of DestroyWindow to the default procedure.
        // The derived part of the object is already gone, so its handlers must not run.
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
    // Fonts go after the window, because the controls use them until they are destroyed.
    DeleteObject(m_font);
    for (HFONT f : m_extraFonts) DeleteObject(f);
}

void Form::Create(HWND owner) {
    if (m_hwnd) return;
    HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    // A window class is registered once per name, so a second form with the same class name reuses
    // it.
    if (!GetClassInfoExW(inst, m_className, &wc)) {
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &Form::WndProc;
        wc.hInstance = inst;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = m_className;
        wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
        RegisterClassExW(&wc);
    }
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT r = {0, 0, m_clientWidth, m_clientHeight};
    // The layout gives the client size; this adds the caption and borders to get the outer size.
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_CONTROLPARENT);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    // The last argument hands this to WndProc, which stores it at WM_NCCREATE.
    m_hwnd = CreateWindowExW(WS_EX_CONTROLPARENT, m_className, L"", style, x, y, w, h, owner, nullptr, inst, this);

    int id = kFirstControlId;
    for (const ControlLayout& s : Layout()) {
        int x0 = s.x, y0 = s.y;
        if (s.parent) {
            // A parent must come earlier in the layout, or its offset isn't found and isn't added.
            // Positions are relative to it: x = 10 in a panel at 100 becomes 110. The controls are
            // still children of the form itself, so their notifications reach the form's window
            // procedure directly.
            const Control* p = Find(s.parent);
            if (p) {
                RECT pr;
                GetWindowRect(p->hwnd, &pr);
                MapWindowPoints(HWND_DESKTOP, m_hwnd, reinterpret_cast<POINT*>(&pr), 2);
                x0 += pr.left;
                y0 += pr.top;
            }
        }
        const wchar_t* cls = L"BUTTON";
        DWORD st = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
        DWORD ex = 0;
        switch (s.kind) {
        case Kind::Panel: cls = L"STATIC"; st |= SS_ETCHEDFRAME; break;
        case Kind::GroupBox:
        case Kind::RadioGroup: st |= BS_GROUPBOX; break;
        case Kind::Label: cls = L"STATIC"; st |= SS_LEFT; break;
        case Kind::Edit: cls = L"EDIT"; st |= WS_TABSTOP | ES_AUTOHSCROLL; ex = WS_EX_CLIENTEDGE; break;
        case Kind::Button:
        case Kind::BitBtn: st |= WS_TABSTOP | BS_PUSHBUTTON; break;
        case Kind::CheckBox: st |= WS_TABSTOP | BS_AUTOCHECKBOX; break;
        case Kind::ListBox: cls = L"LISTBOX"; st |= WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT; ex = WS_EX_CLIENTEDGE; break;
        }
        Control c;
        c.name = s.name;
        c.kind = s.kind;
        c.tag = s.tag;
        c.id = id++;
        c.hwnd = CreateWindowExW(ex, cls, L"", st, x0, y0, s.w, s.h, m_hwnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), inst, nullptr);
        SendMessageW(c.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        if (s.kind == Kind::RadioGroup && s.items > 0) {
            const int cols = s.columns > 0 ? s.columns : 1;
            // Rows are rounded up and the items fill column by column: 3 items in 2 columns give 2
            // rows, and item 2 starts the second column.
            const int rows = (s.items + cols - 1) / cols;
            const int top = 16, left = 8;
            const int cellW = (s.w - 2 * left) / cols, cellH = (s.h - top - 4) / rows;
            for (int i = 0; i < s.items; ++i) {
                const int col = i / rows, row = i % rows;
                // WS_GROUP on the first item starts a new group, so checking a button clears its
                // own group and not the one before.
                DWORD rs = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0);
                HWND item = CreateWindowExW(0, L"BUTTON", L"", rs, x0 + left + col * cellW,
                                            y0 + top + row * cellH, cellW - 4, std::min(cellH, 20), m_hwnd,
                                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, nullptr);
                // Item ids map to the group's name, so OnCommand gets the same name whichever item
                // is clicked; RadioIndex tells which one is checked.
                m_byId[id++] = c.name;
                SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
                c.items.push_back(item);
            }
        }
        m_byId[c.id] = c.name;
        // Stored last, since this is a copy: item handles added to c afterwards would be missing
        // from the map.
        m_controls[c.name] = c;
    }
    // Frames lie beneath the controls they hold (a new child goes to the bottom of its siblings).
    // In reverse order, so that the first frame of the layout is the lowest.
    const std::vector<ControlLayout>& layout = Layout();
    for (auto it = layout.rbegin(); it != layout.rend(); ++it)
        if (it->kind == Kind::Panel || it->kind == Kind::GroupBox || it->kind == Kind::RadioGroup)
            SetWindowPos(Ctl(it->name), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The default button's name must be set before Create to get its style here; Handle reads the
    // name again at Enter.
    if (!m_defaultButton.empty()) {
        if (HWND b = Ctl(m_defaultButton)) SendMessageW(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
    }
    AfterCreate();
}

void Form::SetControlFont(const std::wstring& name, const wchar_t* face, int pixels) {
    HFONT f = MakeFont(face, pixels);
    // WM_SETFONT doesn't pass ownership to the control, so the font is kept here until the
    // destructor deletes it.
    m_extraFonts.push_back(f);
    SendMessageW(Ctl(name), WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
}

const Control* Form::Find(const std::wstring& name) const {
    // An unknown name gives null; the accessors below turn that into an empty text, 0, false, -1
    // or no action.
    auto it = m_controls.find(name);
    return it == m_controls.end() ? nullptr : &it->second;
}

HWND Form::Ctl(const std::wstring& name) const {
    const Control* c = Find(name);
    return c ? c->hwnd : nullptr;
}

int Form::Tag(const std::wstring& name) const {
    const Control* c = Find(name);
    return c ? c->tag : 0;
}

std::wstring Form::Text(const std::wstring& name) const {
    HWND h = Ctl(name);
    if (!h) return L"";
    int n = GetWindowTextLengthW(h);
    // There is one character more for the terminator, and the final size comes from what was
    // really copied, as the reported length may be too large.
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    n = GetWindowTextW(h, s.data(), n + 1);
    s.resize(static_cast<size_t>(n > 0 ? n : 0));
    return s;
}

void Form::SetText(const std::wstring& name, const std::wstring& text) {
    if (HWND h = Ctl(name)) SetWindowTextW(h, text.c_str());
}

void Form::Enable(const std::wstring& name, bool on) {
    if (HWND h = Ctl(name)) EnableWindow(h, on);
}

bool Form::Enabled(const std::wstring& name) const {
    HWND h = Ctl(name);
    return h && IsWindowEnabled(h);
}

bool Form::Checked(const std::wstring& name) const {
    HWND h = Ctl(name);
    return h && SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Form::SetChecked(const std::wstring& name, bool on) {
    if (HWND h = Ctl(name)) SendMessageW(h, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

int Form::RadioIndex(const std::wstring& name) const {
    const Control* c = Find(name);
    if (!c) return -1;
    for (size_t i = 0; i < c->items.size(); ++i)
        if (SendMessageW(c->items[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return static_cast<int>(i);
    return -1;
}

void Form::SetRadioIndex(const std::wstring& name, int index) {
    const Control* c = Find(name);
    if (!c) return;
    // An index outside the group, such as -1, clears every item.
    for (size_t i = 0; i < c->items.size(); ++i)
        SendMessageW(c->items[i], BM_SETCHECK, static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Form::LimitText(const std::wstring& name, int chars) {
    if (HWND h = Ctl(name)) SendMessageW(h, EM_LIMITTEXT, static_cast<WPARAM>(chars), 0);
}

// Labels grow to their text, as auto-sized labels do.
void Form::AutoSizeLabel(HWND label) {
    wchar_t text[512] = {};
    const int n = GetWindowTextW(label, text, 512);
    HDC dc = GetDC(label);
    // A new device context has the system font, so the label's own font must be selected or the
    // width would be wrong.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    RECT r = {0, 0, 0, 0};
    DrawTextW(dc, text, n, &r, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    RECT w;
    GetWindowRect(label, &w);
    // Labels grow but don't shrink: a text 130 wide in a label of 100 gives 132, a shorter one
    // leaves 100.
    const int width = std::max<int>(w.right - w.left, r.right + 2);
    SetWindowPos(label, nullptr, 0, 0, width, w.bottom - w.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::ApplyCaptions(int base, std::initializer_list<Kind> kinds) {
    using quillax::QxString;
    // The form's title is set whatever kinds are asked for; tag 0 means no caption, for the form
    // and for controls.
    if (m_tag) SetWindowTextW(m_hwnd, QxString(base + m_tag));
    for (auto& [name, c] : m_controls) {
        if (!c.tag) continue;
        bool wanted = false;
        for (Kind k : kinds) wanted = wanted || k == c.kind;
        if (!wanted) continue;
        SetWindowTextW(c.hwnd, QxString(base + c.tag));
        if (c.kind == Kind::Label) AutoSizeLabel(c.hwnd);
        // Items take the texts after the group's own: base 2000 and tag 304 give 2305 for item 0.
        for (size_t i = 0; i < c.items.size(); ++i)
            SetWindowTextW(c.items[i], QxString(base + c.tag + 1 + static_cast<int>(i)));
    }
}

void Form::BeforeShow() {
    // If OnShow throws, the message is shown and the form still appears.
    RunGuarded([this] { OnShow(); });
}

int Form::ShowModal() {
    if (!m_hwnd) Create();
    // Reset before OnShow runs, so a result set there survives and ends the loop below at once.
    m_modalResult = mrNone;
    m_modal = true;
    HWND owner = GetWindow(m_hwnd, GW_OWNER);
    BeforeShow();
    if (owner) EnableWindow(owner, FALSE);
    ShowWindow(m_hwnd, SW_SHOW);
    SetForegroundWindow(m_hwnd);
    SetActiveWindow(m_hwnd);
    ++m_showCount;
    while (m_modalResult == mrNone) {
        if (!PumpOne()) {
            // The program is quitting, so the form ends as cancelled.
            m_modalResult = mrCancel;
            break;
        }
    }
    // The owner must be enabled before this window is hidden; otherwise Windows could not activate
    // it and might bring another program to the front.
    if (owner) EnableWindow(owner, TRUE);
    ShowWindow(m_hwnd, SW_HIDE);
    if (owner) SetActiveWindow(owner);
    m_modal = false;
    return m_modalResult;
}

void Form::Show() {
    if (!m_hwnd) Create();
    BeforeShow();
    ShowWindow(m_hwnd, SW_SHOW);
    SetForegroundWindow(m_hwnd);
    ++m_showCount;
}

void Form::Close() {
    if (m_modal) {
        // A modal form only gets a result, and ShowModal does the hiding. A result already set is
        // kept.
        if (m_modalResult == mrNone) m_modalResult = mrCancel;
        return;
    }
    ShowWindow(m_hwnd, SW_HIDE);
    if (OnClosed) OnClosed();
}

void Form::Click(const std::wstring& name) {
    HWND h = Ctl(name);
    if (h && IsWindowEnabled(h) && IsWindowVisible(h)) {
        const Control* c = Find(name);
        // Posted and not sent, so the handler runs from the message loop after the caller has
        // returned. Disabled or hidden buttons are ignored, as with the mouse.
        PostMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(c->id, BN_CLICKED), reinterpret_cast<LPARAM>(h));
    }
}

LRESULT CALLBACK Form::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        // m_hwnd is set here because more messages arrive before CreateWindowExW returns, and
        // Handle passes m_hwnd on.
        reinterpret_cast<Form*>(cs->lpCreateParams)->m_hwnd = hwnd;
    }
    auto* self = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages before WM_NCCREATE, or after the destructor has cleared the pointer, have no form
    // to go to.
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    LRESULT result = 0;
    bool done = false;
    RunGuarded([&] {
        result = self->Handle(msg, wp, lp);
        done = true;
    });
    return done ? result : 0;
}

LRESULT Form::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    // The derived form sees the message first and can replace the handling below by returning
    // true.
    if (OnMessage(msg, wp, lp, result)) return result;
    switch (msg) {
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        // IsDialogMessageW turns Enter and Esc into these ids. lp is 0 because no control has
        // them, and Click passes the key on as a press of the named button.
        if (id == IDOK && lp == 0) {
            if (!m_defaultButton.empty()) Click(m_defaultButton);
            return 0;
        }
        if (id == IDCANCEL && lp == 0) {
            if (!m_cancelButton.empty()) Click(m_cancelButton);
            return 0;
        }
        auto it = m_byId.find(id);
        if (it != m_byId.end()) OnCommand(it->second, HIWORD(wp));
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE) {
            // The default handling sets the focus, so it runs first and OnActivate can still move
            // it.
            DefWindowProcW(m_hwnd, msg, wp, lp);
            OnActivate();
            return 0;
        }
        break;
    case WM_CLOSE:
        // The default handling would destroy the window; Close keeps it so that the form can be
        // shown again.
        Close();
        return 0;
    }
    return DefWindowProcW(m_hwnd, msg, wp, lp);
}

bool PumpOne() {
    MSG msg;
    BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0 || r == -1) {
        // GetMessageW has removed the quit message, so it is posted again for the outer loop to
        // end too.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
    }
    HWND active = GetActiveWindow();
    // Handles Tab, Enter and Esc for the active form. A message taken here must not be dispatched
    // a second time.
    if (active && IsDialogMessageW(active, &msg)) return true;
    TranslateMessage(&msg);
    RunGuarded([&] { DispatchMessageW(&msg); });
    return true;
}

int RunMessageLoop() {
    MSG msg;
    for (;;) {
        BOOL r = GetMessageW(&msg, nullptr, 0, 0);
        // As the outermost loop, this one doesn't post the quit message again but returns its exit
        // code.
        if (r == 0 || r == -1) return static_cast<int>(msg.wParam);
        HWND active = GetActiveWindow();
        if (active && IsDialogMessageW(active, &msg)) continue;
        TranslateMessage(&msg);
        RunGuarded([&] { DispatchMessageW(&msg); });
    }
}

}  // namespace qxforms
