// Dialogs from templates (modeless and modal), template list data, dialog data exchange.
#include "afxwin.h"
#include <float.h>
#include <stdio.h>
#include <stdlib.h>
#include <errno.h>
#include <string>

// Creates dialog windows from templates, runs them modelessly or in a message loop of their own,
// and moves values between controls and variables. Creation sends WM_INITDIALOG, whose handler
// fills lists from a resource and then loads the controls through UpdateData. OK runs the same
// exchange in the save direction and closes the dialog only if it succeeds. The exchange functions
// share a CDataExchange that remembers the last control prepared, so a range or length check must
// directly follow the exchange of the control it checks. A failed check shows a prompt and throws.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

// Dialog procedure of every framework dialog. The window itself is subclassed with the
// framework's window procedure, so everything is handled there; this only gives the dialog
// manager its default processing.
static INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

CDialog::CDialog()
    : m_lpszTemplateName(nullptr), m_nIDHelp(0), m_pParentWnd(nullptr), m_bModal(FALSE), m_bContinueModal(FALSE), m_nModalResult(-1) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog() {
    m_lpszTemplateName = MAKEINTRESOURCEA(nIDTemplate);
    m_nIDHelp = nIDTemplate;
    m_pParentWnd = pParentWnd;
}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd) : CDialog() {
    m_lpszTemplateName = lpszTemplateName;
    m_pParentWnd = pParentWnd;
}

// Destroys the window only if the handle still belongs to this object and to the calling thread,
// because DestroyWindow fails for another thread's window.
CDialog::~CDialog() {
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this && ::IsWindow(m_hWnd) &&
        ::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId())
        ::DestroyWindow(m_hWnd);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDHelp = nIDTemplate;
    return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
    // A live window blocks a second creation, while a handle whose window is already gone does
    // not.
    if (m_hWnd && ::IsWindow(m_hWnd)) return FALSE;
    m_lpszTemplateName = lpszTemplateName;
    // A null parent keeps the one given to the constructor.
    if (pParentWnd) m_pParentWnd = pParentWnd;
    m_bModal = FALSE;
    AfxInitCommonControls();  // templates may hold trackbars and progress bars
    // The hook covers just the creation call, so that this object is attached to the new window
    // before WM_INITDIALOG arrives.
    AfxHookWindowCreate(this);
    HWND h = ::CreateDialogParamA(AfxGetResourceHandle(), lpszTemplateName, m_pParentWnd->GetSafeHwnd(), AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    if (!h) return FALSE;
    if (m_hWnd != h) {  // OnInitDialog refused, or the window went away during creation
        ::DestroyWindow(h);
        return FALSE;
    }
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    if (m_hWnd && ::IsWindow(m_hWnd)) return -1;
    HWND hOwner = m_pParentWnd->GetSafeHwnd();
    // A child window given as parent is replaced by its top-level ancestor, since disabling only
    // the child would leave the rest of its frame open to input.
    if (hOwner) {
        while (::GetWindowLongA(hOwner, GWL_STYLE) & WS_CHILD) hOwner = ::GetParent(hOwner);
    } else if (CWnd* main = AfxGetMainWnd()) {
        if (main != this && ::IsWindow(main->m_hWnd)) hOwner = main->m_hWnd;
    }
    // Remembered so that an owner already disabled, for example by an outer modal dialog, is not
    // enabled when this one closes.
    BOOL ownerWasEnabled = hOwner && ::IsWindowEnabled(hOwner);

    // The modal state must be set before creation, because OnInitDialog may already call
    // EndDialog. In that case the flag is FALSE afterwards, the dialog is neither shown nor run,
    // and its result is still returned.
    m_bModal = TRUE;
    m_bContinueModal = TRUE;
    m_nModalResult = -1;
    AfxInitCommonControls();
    AfxHookWindowCreate(this);
    HWND h = ::CreateDialogParamA(AfxGetResourceHandle(), m_lpszTemplateName, hOwner, AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    if (!h || m_hWnd != h) {
        if (h) ::DestroyWindow(h);
        m_bModal = FALSE;
        return -1;
    }
    // The owner is disabled only after creation has succeeded, so the failure return above has
    // nothing to undo.
    if (ownerWasEnabled) ::EnableWindow(hOwner, FALSE);
    if (m_bContinueModal && !(GetStyle() & WS_VISIBLE)) ::ShowWindow(h, SW_SHOWNORMAL);

    MSG msg;
    while (m_bContinueModal && ::IsWindow(h)) {
        BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {  // quit: give it back to the host's loop
            ::PostQuitMessage((int)msg.wParam);
            // A result already set by EndDialog wins over the quit; otherwise the dialog counts as
            // cancelled.
            if (m_bContinueModal) m_nModalResult = IDCANCEL;
            break;
        }
        if (got == -1) break;
        // Messages that pre-translation has handled must not be dispatched a second time.
        if (!AfxPreTranslateMessageFor(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    m_bContinueModal = FALSE;
    // The owner has to be enabled before the dialog disappears. Windows cannot activate a disabled
    // window and would otherwise bring some other window to the front.
    if (ownerWasEnabled) ::EnableWindow(hOwner, TRUE);
    if (hOwner && ::GetActiveWindow() == h) ::SetActiveWindow(hOwner);
    if (::IsWindow(h)) {
        ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        ::DestroyWindow(h);
    }
    m_bModal = FALSE;
    // Gives the EndDialog value, IDCANCEL after a quit, or -1 if creation or GetMessage failed or
    // the window vanished without EndDialog.
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
    // Just the first call in a modal run sets the result; later ones find m_bContinueModal already
    // FALSE. The window is destroyed by DoModal once its loop has ended.
    if (m_bModal && m_bContinueModal) {
        m_nModalResult = nResult;
        m_bContinueModal = FALSE;
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);  // wakes the loop
    }
    if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog() {
    // Lists are filled before the data is loaded, because selecting an entry by index or text
    // needs the entries to exist. A failure here does not stop the dialog.
    if (m_lpszTemplateName) ExecuteDlgInit(m_lpszTemplateName);
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // When the exchange or a check fails, the dialog stays open with the user's input intact.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (!m_hWnd) return FALSE;
    bool key = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST;
    bool mouse = pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST;
    if (!key && !mouse) return FALSE;
    // IsDialogMessage supplies Tab, arrow, Enter and Escape handling. When it returns TRUE it has
    // already processed the message, so the caller must drop it.
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

// ---------------------------------------------------------------------------------------------
// Template list data (resource type 240): records of WORD control id, WORD message, DWORD
// length and that many bytes, ended by a zero id.

BOOL CDialog::ExecuteDlgInit(LPCSTR lpszResourceName) {
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC res = ::FindResourceA(hInst, lpszResourceName, MAKEINTRESOURCEA(240));
    if (!res) return TRUE;  // no list data
    HGLOBAL data = ::LoadResource(hInst, res);
    if (!data) return FALSE;
    void* p = ::LockResource(data);
    DWORD size = ::SizeofResource(hInst, res);
    return p ? ExecuteDlgInit(p, size) : FALSE;
}

// Walks the records with p, checking the remaining bytes before each read. A record holding "Red"
// and its NUL has length 4 and takes 8 + 4 = 12 bytes. Returns FALSE on a truncated record or a
// refused string; strings added before that stay in the list.
BOOL CDialog::ExecuteDlgInit(void* lpResource, DWORD dwSize) {
    const BYTE* p = (const BYTE*)lpResource;
    const BYTE* end = p + dwSize;
    while (end - p >= 2) {
        WORD id;
        // Fields are copied out with memcpy because a record of odd length leaves the next one
        // unaligned.
        memcpy(&id, p, 2);
        if (id == 0) return TRUE;
        if (end - p < 8) return FALSE;
        WORD msg;
        DWORD len;
        memcpy(&msg, p + 2, 2);
        memcpy(&len, p + 4, 4);
        p += 8;
        if ((DWORD)(end - p) < len) return FALSE;  // a length beyond the resource: stop
        UINT sendMsg = 0;
        // The codes stored in the resource are not the values of CB_ADDSTRING and LB_ADDSTRING, so
        // they are translated. Records with other codes are skipped by their length.
        if (msg == 0x0403) sendMsg = CB_ADDSTRING;
        else if (msg == 0x0401) sendMsg = LB_ADDSTRING;
        if (sendMsg) {
            // The copy guarantees a terminator even when the record's bytes contain none.
            std::string text((const char*)p, len);
            size_t nul = text.find('\0');
            if (nul != std::string::npos) text.resize(nul);
            if (::SendDlgItemMessageA(m_hWnd, id, sendMsg, 0, (LPARAM)text.c_str()) < 0) return FALSE;
        }
        p += len;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Data exchange

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_hWndLastControl(nullptr), m_bEditLastControl(FALSE) {}

// Makes the control the target of a later Fail. The edit flag is cleared here, so PrepareEditCtrl
// has to set it after this call.
HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND h = ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nIDC);
    if (!h) {
        ::OutputDebugStringA("framework: data exchange with a control that does not exist\n");
        AfxThrowUserException();
    }
    m_hWndLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND h = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return h;
}

// Never returns. When saving, it first puts the focus on the offending control and selects an edit
// control's whole text, ready to be retyped.
void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_hWndLastControl) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl) ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

static std::string WindowText(HWND h) {
    int n = ::GetWindowTextLengthA(h);
    std::string s((size_t)n + 1, '\0');
    int got = ::GetWindowTextA(h, &s[0], n + 1);
    // The length reported beforehand may exceed the text actually copied, so the string is cut to
    // the copied count.
    s.resize(got > 0 ? (size_t)got : 0);
    return s;
}

static bool Blank(char c) { return c == ' ' || c == '\t'; }

// Whole text is blanks, an optionally signed decimal integer, blanks.
static bool ParseLong(const std::string& s, long long& out, bool allowSign) {
    const char* p = s.c_str();
    while (Blank(*p)) ++p;
    bool neg = false;
    if (*p == '-' || *p == '+') {
        if (*p == '-' && !allowSign) return false;
        neg = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9') return false;
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        // Checked after every digit, so v cannot overflow however long the input is. The largest
        // magnitude accepted is 4294967295.
        if (v > 0xFFFFFFFFLL) return false;
        ++p;
    }
    while (Blank(*p)) ++p;
    if (*p) return false;
    out = neg ? -v : v;
    return true;
}

// Accepts what strtod reads, with blanks around it: " 1e3 " gives 1000, while "1.5x" and blank
// text fail. On failure out is left unchanged.
static bool ParseDouble(const std::string& s, double& out) {
    const char* p = s.c_str();
    while (Blank(*p)) ++p;
    if (!*p) return false;
    char* end = nullptr;
    errno = 0;
    double v = strtod(p, &end);
    if (end == p) return false;
    while (Blank(*end)) ++end;
    if (*end) return false;
    out = v;
    return true;
}

// The prompt comes before Fail, which then moves the focus. Since Fail throws, callers rely on
// nothing after this call being run.
static void FailWith(CDataExchange* pDX, LPCSTR prompt) {
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
    pDX->Fail();
}

// A parse prompt from the module's string table.
static void FailWith(CDataExchange* pDX, UINT nIDPrompt) {
    AfxMessageBox(nIDPrompt, MB_ICONEXCLAMATION);
    pDX->Fail();
}

template <typename T>
static void TextInteger(CDataExchange* pDX, int nIDC, T& value, bool isSigned) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long v = 0;
        bool ok = ParseLong(WindowText(h), v, isSigned);
        // ParseLong limits only the magnitude, so signed values need this second check: 3000000000
        // parses but is refused here. Unsigned values may use the full 32 bits.
        if (ok && isSigned) ok = v >= (long long)INT32_MIN && v <= (long long)INT32_MAX;
        if (!ok) FailWith(pDX, isSigned ? AFX_IDP_PARSE_INT : AFX_IDP_PARSE_UINT);
        // Reached only with a valid number, so the variable keeps its old value after bad input.
        value = (T)v;
    } else {
        char buf[32];
        if (isSigned) snprintf(buf, sizeof buf, "%ld", (long)value);
        else snprintf(buf, sizeof buf, "%lu", (unsigned long)value);
        ::SetWindowTextA(h, buf);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { TextInteger(pDX, nIDC, value, true); }
void DDX_Text(CDataExchange* pDX, int nIDC, long& value) { TextInteger(pDX, nIDC, value, true); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { TextInteger(pDX, nIDC, value, false); }
void DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value) { TextInteger(pDX, nIDC, value, false); }

template <typename T>
static void TextReal(CDataExchange* pDX, int nIDC, T& value, int digits) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        double v = 0;
        if (!ParseDouble(WindowText(h), v)) FailWith(pDX, AFX_IDP_PARSE_REAL);
        value = (T)v;
    } else {
        char buf[64];
        // Printing only the digits the type can hold reliably makes a float of 0.1 appear as "0.1"
        // and not as "0.100000001".
        snprintf(buf, sizeof buf, "%.*g", digits, (double)value);
        ::SetWindowTextA(h, buf);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, float& value) { TextReal(pDX, nIDC, value, FLT_DIG); }
void DDX_Text(CDataExchange* pDX, int nIDC, double& value) { TextReal(pDX, nIDC, value, DBL_DIG); }

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) value = CString(WindowText(h));
    else ::SetWindowTextA(h, value);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // The exchange runs many times during a dialog's life, but a control is subclassed only once.
    if (rControl.m_hWnd && ::IsWindow(rControl.m_hWnd)) return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(h)) AfxThrowNotSupportedException();
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND h = pDX->PrepareCtrl(nIDC);
    // The index is -1 when nothing is selected, and loading -1 clears the selection.
    if (pDX->m_bSaveAndValidate) index = (int)::SendMessageA(h, CB_GETCURSEL, 0, 0);
    else ::SendMessageA(h, CB_SETCURSEL, (WPARAM)index, 0);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        // Selecting compares the beginnings of entries, ignoring case, and searches the whole list
        // because of the -1. If no entry matches, the text goes to the control itself.
        value = CString(WindowText(h));
    } else if (::SendMessageA(h, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)(LPCSTR)value) == CB_ERR) {
        ::SetWindowTextA(h, value);
    }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) index = (int)::SendMessageA(h, LB_GETCURSEL, 0, 0);
    else ::SendMessageA(h, LB_SETCURSEL, (WPARAM)index, 0);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    // The value is 0 for unchecked, 1 for checked and 2 for the indeterminate state of a
    // three-state button.
    if (pDX->m_bSaveAndValidate) value = (int)::SendMessageA(h, BM_GETCHECK, 0, 0);
    else ::SendMessageA(h, BM_SETCHECK, (WPARAM)value, 0);
}

// When saving it checks the length; when loading it instead limits typing in the edit control
// prepared last.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    if (pDX->m_bSaveAndValidate && value.GetLength() > nChars) {
        CString text;
        text.Format("Please enter no more than %d characters.", nChars);
        FailWith(pDX, text);
    } else if (!pDX->m_bSaveAndValidate && pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
        ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, (WPARAM)nChars, 0);
    }
}

// Both bounds are allowed values.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal)) {
        CString text;
        text.Format("Please enter an integer between %d and %d.", minVal, maxVal);
        FailWith(pDX, text);
    }
}

void DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal) {
    // Written as a negated range test so that NaN, for which every comparison is false, is refused
    // too.
    if (pDX->m_bSaveAndValidate && !(value >= minVal && value <= maxVal)) {
        CString text;
        text.Format("Please enter a number between %.*g and %.*g.", FLT_DIG, (double)minVal, FLT_DIG, (double)maxVal);
        FailWith(pDX, text);
    }
}
