// Windows: handle maps, subclassing, the framework window procedure with its exception barrier,
// message-map dispatch and reflection, and the pre-translate chain.
#include "afxwin.h"
#include <mutex>
#include <unordered_map>
#include <memory>
#include <vector>
#include <algorithm>

// Binds CWnd objects to window handles and carries messages from Windows to the handlers in their
// message maps. AfxWndProc finds the object in the permanent map, AfxCallWndProc records the
// message in t_msg and stops exceptions, and WindowProc tries OnWndMsg before it falls back to the
// window's earlier procedure. Default() and the reflecting handlers read t_msg again, so they
// depend on being called while that message is dispatched. Objects get their window through
// SubclassWindow or the creation hook, and lose it in FinishNcDestroy, after which the object may
// no longer exist.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

// ---------------------------------------------------------------------------------------------
// Message maps

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The entry with a null pfn ends the table; the search loops test nothing else, so each table
    // needs one.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    // A null pfnGetBaseMap makes this the root, where the walk up the class chain stops.
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Walks from the object's own map towards the root and returns the first match, so a derived
// class's entry hides one of its base. Entries with a code or an ID range are passed over here;
// OnCmdMsg handles those.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e)
            if (e->nMessage == nMessage && e->nCode == 0 && e->nID == 0 && e->nLastID == 0) return e;
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, UINT nMessage, UINT nCode, LPARAM lParam, LRESULT* pResult) {
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            // The ID range includes both ends: an entry with nID 100 and nLastID 110 takes 100,
            // 105 and 110, but not 111.
            if (e->nMessage == nMessage && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID) {
                // The rebuilt wParam has room for only 16 bits of the code. NM_CLICK, 0xFFFFFFFE,
                // becomes 0xFFFE there, so the full value also travels in the last field.
                AFX_MSGCALL call{nMessage, MAKEWPARAM(nID, nCode), lParam, nID, nCode};
                LRESULT r = e->pfn(this, call);
                if (pResult) *pResult = r;
                // TRUE means that an entry was found and run, even if the handler returned 0; its
                // own result is passed on only through pResult.
                return TRUE;
            }
        }
    }
    return FALSE;
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_NCDESTROY()
    ON_WM_CTLCOLOR()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------------------
// Handle maps. Permanent objects belong to the product; temporary ones are made on demand for
// windows without one and kept until their window is gone.

namespace {
// Global window objects of the product outlive function statics at unload and still look
// themselves up: the maps are released after every static destructor of the module.
std::recursive_mutex* g_mapLock = nullptr;
// Holds plain pointers and owns nothing: ~CWnd or Detach has to take an object out before it goes
// away.
std::unordered_map<HWND, CWnd*>* g_permanentMap = nullptr;
// Owns its objects, so erasing an entry deletes a CWnd that callers of FromHandle may still point
// to.
std::unordered_map<HWND, std::unique_ptr<CWnd>>* g_temporaryMap = nullptr;

// The lock has to be recursive: FromHandle and Attach hold it while they call FromHandlePermanent,
// which takes it again.
std::recursive_mutex& MapLock() {
    if (!g_mapLock) g_mapLock = new std::recursive_mutex();
    return *g_mapLock;
}
std::unordered_map<HWND, CWnd*>& PermanentMap() {
    if (!g_permanentMap) g_permanentMap = new std::unordered_map<HWND, CWnd*>();
    return *g_permanentMap;
}
std::unordered_map<HWND, std::unique_ptr<CWnd>>& TemporaryMap() {
    if (!g_temporaryMap) g_temporaryMap = new std::unordered_map<HWND, std::unique_ptr<CWnd>>();
    return *g_temporaryMap;
}

// The temporary map goes first because deleting its objects runs ~CWnd, which calls
// FromHandlePermanent and so needs both the permanent map and the lock. The pointers are cleared
// at the end so that a later lookup builds new maps instead of using freed ones.
void ReleaseMaps() {
    delete g_temporaryMap;
    delete g_permanentMap;
    delete g_mapLock;
    g_temporaryMap = nullptr;
    g_permanentMap = nullptr;
    g_mapLock = nullptr;
}
AfxLastAtUnload s_releaseMaps AFX_FIRST_STATIC(ReleaseMaps);
const char kSuperProp[] = "Z58.Framework.Super";

// What the window procedure is handling now, for Default().
struct CurrentMsg {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Kept per thread, since each thread dispatches its own messages; AfxCallWndProc saves and
// restores it around nested ones.
thread_local CurrentMsg t_msg{};

// The object waiting for its window. The hook clears it as soon as the first window creation
// claims it.
thread_local CWnd* t_pWndInit = nullptr;
thread_local HHOOK t_hHook = nullptr;
// Counts nested creations, so that one hook serves them all and is removed with the outermost.
thread_local int t_hookDepth = 0;
}  // namespace

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr) {}

// These four wrap the special insert-after values of the Windows SetWindowPos call, not real
// windows. CWnd::SetWindowPos unwraps them again with GetSafeHwnd.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::~CWnd() {
    // Only the registered object may take the window down with it. A temporary object from
    // FromHandle fails this test, so purging it leaves the window alone.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        HWND h = m_hWnd;
        // Windows lets only the creating thread destroy a window, hence the thread check. The
        // derived part of the object is already gone here, so virtual calls made during the
        // destruction end in CWnd's versions.
        if (::IsWindow(h) && ::GetWindowThreadProcessId(h, nullptr) == ::GetCurrentThreadId()) {
            ::DestroyWindow(h);  // runs NCDESTROY, which detaches
        }
        // Still set if the window was already gone, belongs to another thread or could not be
        // destroyed. The map entry must go in each case, or later messages would find a dead
        // object.
        if (m_hWnd) {
            if (::IsWindow(m_hWnd)) UnsubclassWindow();
            Detach();
        }
    }
}

HWND CWnd::GetSafeHwnd() const { return this ? m_hWnd : nullptr; }

// Returns null for a null handle and for a window without a registered object; it creates nothing,
// unlike FromHandle.
CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    if (!hWnd) return nullptr;
    std::lock_guard<std::recursive_mutex> g(MapLock());
    auto it = PermanentMap().find(hWnd);
    return it == PermanentMap().end() ? nullptr : it->second;
}

// Returns the registered object if there is one, else the temporary one, which is created at need.
// The map owns a temporary object, so callers must not delete it.
CWnd* CWnd::FromHandle(HWND hWnd) {
    if (!hWnd) return nullptr;
    std::lock_guard<std::recursive_mutex> g(MapLock());
    if (CWnd* p = FromHandlePermanent(hWnd)) return p;
    auto& temp = TemporaryMap();
    auto it = temp.find(hWnd);
    if (it != temp.end()) return it->second.get();
    // From 256 entries on, each new temporary object first triggers a sweep. Only entries whose
    // window is gone are dropped, so pointers for live windows stay valid and the map may grow
    // past 256.
    if (temp.size() >= 256) {
        for (auto i = temp.begin(); i != temp.end();) {
            if (!::IsWindow(i->first)) i = temp.erase(i);
            else ++i;
        }
    }
    auto w = std::make_unique<CWnd>();
    w->m_hWnd = hWnd;
    // Taken before the move below, which leaves w empty.
    CWnd* p = w.get();
    temp.emplace(hWnd, std::move(w));
    return p;
}

// One handle has at most one permanent object, and an object has at most one live window.
// Attaching the same pair again succeeds and changes nothing.
BOOL CWnd::Attach(HWND hWndNew) {
    if (!hWndNew) return FALSE;
    std::lock_guard<std::recursive_mutex> g(MapLock());
    CWnd* existing = FromHandlePermanent(hWndNew);
    if (existing && existing != this) return FALSE;
    if (m_hWnd && m_hWnd != hWndNew) {
        // The object still holds another live window; taking a new handle would leave the old map
        // entry pointing at an object that no longer knows that window.
        if (::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this) return FALSE;
        Detach();  // a stale handle from a window that is gone
    }
    // A temporary object of the window stays valid (the permanent one now wins in FromHandle).
    PermanentMap()[hWndNew] = this;
    m_hWnd = hWndNew;
    return TRUE;
}

// Cuts the link between object and handle but leaves the window procedure in place;
// UnsubclassWindow is the call that restores it too. Returns the former handle, or null if there
// was none.
HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) {
        std::lock_guard<std::recursive_mutex> g(MapLock());
        auto it = PermanentMap().find(h);
        // A temporary object shares its handle with a possible permanent one, so the entry is
        // erased only if it points to this object.
        if (it != PermanentMap().end() && it->second == this) PermanentMap().erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!::IsWindow(hWnd)) return FALSE;
    // Attaching comes before the procedure is switched, because AfxWndProc finds its object
    // through the map and would otherwise treat the first messages as those of an unowned window.
    if (!Attach(hWnd)) return FALSE;
    PreSubclassWindow();
    WNDPROC old = (WNDPROC)::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
    // If AfxWndProc was installed already, storing it as the earlier procedure would make
    // DefWindowProc call back into it without end.
    if (old != AfxWndProc) {
        m_pfnSuper = old;
        ::SetPropA(hWnd, kSuperProp, (HANDLE)old);
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    // Yields null if the parent has no control with this ID, and the method then returns FALSE.
    HWND h = ::GetDlgItem(pParent->GetSafeHwnd(), (int)nID);
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    if (!m_hWnd) return nullptr;
    // Restored only while ours is the topmost procedure; writing the old one over a later subclass
    // would cut that one out of the chain.
    if (m_pfnSuper && (WNDPROC)::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC) == AfxWndProc) {
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
        ::RemovePropA(m_hWnd, kSuperProp);
    }
    // Otherwise someone subclassed on top of us: our procedure stays in the chain and forwards
    // to the window's own procedure through the property.
    m_pfnSuper = nullptr;
    return Detach();
}

// At module detach: windows still alive get their own procedures back, so that nothing calls
// into the unloaded module, and their objects are detached.
void AfxReleaseAllWindows() {
    // Works on a copy because Detach erases from the map, which would break a loop running over
    // the map itself. The copy also lets the lock go before the window calls below.
    std::vector<std::pair<HWND, CWnd*>> windows;
    {
        std::lock_guard<std::recursive_mutex> g(MapLock());
        windows.assign(PermanentMap().begin(), PermanentMap().end());
    }
    for (auto& [h, p] : windows) {
        if (::IsWindow(h)) {
            // The property, not m_pfnSuper, is the source here, as it stays with the window for as
            // long as our procedure may be called.
            WNDPROC old = (WNDPROC)::GetPropA(h, kSuperProp);
            if (old && (WNDPROC)::GetWindowLongPtrA(h, GWLP_WNDPROC) == AfxWndProc) {
                ::SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)old);
                ::RemovePropA(h, kSuperProp);
            }
        }
        // A dialog keeps the dialog manager's default processing without our dialog procedure.
        if (::IsWindow(h) && p->IsKindOf(RUNTIME_CLASS(CDialog))) ::SetWindowLongPtrA(h, DWLP_DLGPROC, 0);
        p->m_pfnSuper = nullptr;
        p->Detach();
    }
}

// ---------------------------------------------------------------------------------------------
// Creation: a thread CBT hook attaches the object as its window is created, so that it sees
// WM_NCCREATE and WM_CREATE.

static LRESULT CALLBACK AfxCbtFilterHook(int code, WPARAM wParam, LPARAM lParam) {
    // Windows raises HCBT_CREATEWND before it sends the new window its first message, and wParam
    // is then the new handle.
    if (code == HCBT_CREATEWND && t_pWndInit) {
        CWnd* p = t_pWndInit;
        // Cleared before anything else runs, so that windows created from PreSubclassWindow or
        // during WM_CREATE are not attached to the same object.
        t_pWndInit = nullptr;
        HWND h = (HWND)wParam;
        try {
            // If Attach refuses, the window is created with its own procedure, and the final
            // comparison in CreateEx reports FALSE.
            if (p->Attach(h)) {
                p->PreSubclassWindow();
                WNDPROC old = (WNDPROC)::SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
                if (old != AfxWndProc) {
                    p->m_pfnSuper = old;
                    ::SetPropA(h, kSuperProp, (HANDLE)old);
                }
            }
        } catch (CException* e) {
            // An exception must not leave a hook callback, since the caller is Windows; creation
            // simply goes on.
            e->Delete();
        } catch (...) {
        }
    }
    return ::CallNextHookEx(t_hHook, code, wParam, lParam);
}

void AfxHookWindowCreate(CWnd* pWnd) {
    // Only the outermost creation installs the hook. A nested one finds the depth at 1, raises it
    // to 2 and just replaces the waiting object.
    if (t_hookDepth++ == 0)
        t_hHook = ::SetWindowsHookExA(WH_CBT, AfxCbtFilterHook, nullptr, ::GetCurrentThreadId());
    t_pWndInit = pWnd;
}

BOOL AfxUnhookWindowCreate() {
    BOOL unused = t_pWndInit == nullptr;
    t_pWndInit = nullptr;
    // With a depth of 2 the inner call only counts down to 1; the outer one reaches 0 and removes
    // the hook. A call without a matching hook leaves the count at 0.
    if (t_hookDepth > 0 && --t_hookDepth == 0 && t_hHook) {
        ::UnhookWindowsHookEx(t_hHook);
        t_hHook = nullptr;
    }
    return unused;
}

// Runs before the window exists and may change cs, whose fields CreateEx then passes to Windows.
// Returning FALSE cancels the creation.
BOOL CWnd::PreCreateWindow(CREATESTRUCTA& cs) {
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, (LPCSTR)IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    // Only a live window blocks creation; a handle left from a destroyed window passes here and is
    // dropped later by Attach.
    if (m_hWnd && ::IsWindow(m_hWnd)) return FALSE;
    CREATESTRUCTA cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = (LONG)dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        // Gives an object that deletes itself in PostNcDestroy the chance to do so, so a caller
        // must not assume that it still exists after FALSE.
        PostNcDestroy();
        return FALSE;
    }
    AfxHookWindowCreate(this);
    HWND h = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, (DWORD)cs.style, cs.x, cs.y, cs.cx, cs.cy,
                               cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    BOOL neverAttached = AfxUnhookWindowCreate();
    if (!h) {
        // A window that existed and failed later has run NCDESTROY and PostNcDestroy already.
        if (neverAttached) PostNcDestroy();
        return FALSE;
    }
    return m_hWnd == h;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    // Windows wants a size, not a second corner: left 10 and right 110 become a width of 100. For
    // a child window the menu argument carries the control ID.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd->GetSafeHwnd(), (HMENU)(UINT_PTR)nID, lpParam);
}

// WS_CHILD is added whatever dwStyle holds, and the unnamed last argument is ignored: the creation
// parameter is null.
BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void*) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, nullptr);
}

// WM_NCDESTROY arrives before the Windows call returns, so the object can be detached or even
// deleted by then; the handle is passed by value and nothing is read afterwards.
BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

// ---------------------------------------------------------------------------------------------
// The window procedure

static LRESULT ResultAfterException(HWND hWnd, UINT message) {
    // A result of -1 from WM_CREATE makes Windows destroy the window and CreateWindowExA return
    // null.
    if (message == WM_CREATE || message == WM_NCCREATE) return -1;
    // The failed handler may have left the update region as it was, and Windows would then send
    // WM_PAINT again and again.
    if (message == WM_PAINT) ::ValidateRect(hWnd, nullptr);
    ::OutputDebugStringA("framework: exception caught in a window procedure\n");
    return 0;
}

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handlers often send messages that come back through here. Without the saved copy, a
    // Default() call after such a send would repeat the inner message.
    CurrentMsg saved = t_msg;
    t_msg = {hWnd, message, wParam, lParam};
    LRESULT result = 0;
    try {
        result = pWnd->WindowProc(message, wParam, lParam);
    } catch (CException* e) {
        e->Delete();
        result = ResultAfterException(hWnd, message);
    } catch (...) {
        result = ResultAfterException(hWnd, message);
    }
    // A derived OnNcDestroy that skipped the base must still leave the object detached.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == pWnd) {
        try {
            pWnd->FinishNcDestroy(hWnd);
        } catch (...) {
        }
    }
    t_msg = saved;
    return result;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    // A window can keep our procedure after its object was detached, for instance when another
    // subclass lies on top. The property then leads on to the original procedure.
    if (!pWnd) {
        WNDPROC old = (WNDPROC)::GetPropA(hWnd, kSuperProp);
        // WM_NCDESTROY is the last message of a window, so the property is removed now, after its
        // value was read above for the call below.
        if (message == WM_NCDESTROY) ::RemovePropA(hWnd, kSuperProp);
        return old ? ::CallWindowProcA(old, hWnd, message, wParam, lParam) : ::DefWindowProcA(hWnd, message, wParam, lParam);
    }
    return AfxCallWndProc(pWnd, hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

// Without a stored procedure the system default handles the message; otherwise the replaced one
// does, which gives a subclassed control its normal behaviour.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Passes on the parameters as they arrived, so changes a handler made to its own arguments have no
// effect here.
LRESULT CWnd::Default() { return DefWindowProc(t_msg.message, t_msg.wParam, t_msg.lParam); }

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT r = 0;
    // Commands and notifications are matched by ID and code, so they take their own route and
    // leave before the plain lookup. Unhandled ones return FALSE and get default processing.
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        if (OnNotify(wParam, lParam, &r)) {
            *pResult = r;
            return TRUE;
        }
        return FALSE;
    }
    UINT lookup = message;
    UINT code = 0;
    // The whole range of colour messages shares the one WM_CTLCOLOR entry, with the kind of
    // control as the code: WM_CTLCOLORSTATIC, 0x138, less 0x132 gives 6, which is CTLCOLOR_STATIC.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        lookup = WM_CTLCOLOR;
        code = message - WM_CTLCOLORMSGBOX;
    }
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(lookup);
    if (!e) return FALSE;
    AFX_MSGCALL call{message, wParam, lParam, 0, code};
    *pResult = e->pfn(this, call);
    return TRUE;
}

// The wParam holds the ID in its low word and the code in its high word: 0x030003E9 is EN_CHANGE
// (0x300) from control 1001. Menus and accelerators send no control handle and go straight to the
// map.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT nID = LOWORD(wParam);
    UINT nCode = HIWORD(wParam);
    HWND hCtl = (HWND)lParam;
    if (hCtl) {
        LRESULT r = 0;
        // The control's own object is asked first; if it handles the message, the parent's map is
        // not searched.
        if (ReflectChildMessage(hCtl, WM_COMMAND, wParam, lParam, &r)) return TRUE;
    }
    return OnCmdMsg(nID, WM_COMMAND, nCode, lParam, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    NMHDR* nm = (NMHDR*)lParam;
    if (!nm) return FALSE;
    // As with commands, the sender comes first, and its result goes back through the same pResult.
    if (nm->hwndFrom && ReflectChildMessage(nm->hwndFrom, WM_NOTIFY, wParam, lParam, pResult)) return TRUE;
    return OnCmdMsg((UINT)nm->idFrom, WM_NOTIFY, nm->code, lParam, pResult);
}

BOOL CWnd::ReflectChildMessage(HWND hWndChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    CWnd* child = FromHandlePermanent(hWndChild);
    // Only registered objects are asked. The comparison with this keeps a window from reflecting a
    // message to itself.
    if (!child || child == this) return FALSE;
    return child->OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Runs on the child's object. WM_REFLECT_BASE shifts the number, so that a message about the child
// does not meet the entries for messages that its own children send it.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT r = 0;
    switch (message) {
    case WM_COMMAND:
        // The ID is 0 because the child is itself the target, so a reflecting entry needs a range
        // that includes 0. A handled command reports 1, whatever the handler returned.
        if (OnCmdMsg(0, WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), lParam, &r)) {
            if (pResult) *pResult = 1;
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        NMHDR* nm = (NMHDR*)lParam;
        if (nm && OnCmdMsg(0, WM_REFLECT_BASE + WM_NOTIFY, nm->code, lParam, &r)) {
            if (pResult) *pResult = r;
            return TRUE;
        }
        return FALSE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DRAWITEM:
    case WM_MEASUREITEM: {
        const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_REFLECT_BASE + message);
        if (!e) return FALSE;
        // These handlers see the shifted message number, while the colour case below passes the
        // original one.
        AFX_MSGCALL call{WM_REFLECT_BASE + message, wParam, lParam, 0, 0};
        r = e->pfn(this, call);
        if (pResult) *pResult = r;
        return TRUE;
    }
    default:
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
            const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_REFLECT_BASE + WM_CTLCOLOR);
            if (!e) return FALSE;
            AFX_MSGCALL call{message, wParam, lParam, 0, message - WM_CTLCOLORMSGBOX};
            r = e->pfn(this, call);
            if (!r) return FALSE;  // no brush: the parent decides
            if (pResult) *pResult = r;
            return TRUE;
        }
        return FALSE;
    }
}

HBRUSH CWnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    LRESULT r = 0;
    // The raw parameters are needed for reflection and only t_msg still has them. The range check
    // makes sure that it really holds a colour message.
    if (t_msg.message >= WM_CTLCOLORMSGBOX && t_msg.message <= WM_CTLCOLORSTATIC && pWnd &&
        ReflectChildMessage(pWnd->m_hWnd, t_msg.message, t_msg.wParam, t_msg.lParam, &r))
        return (HBRUSH)r;
    return (HBRUSH)Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar) {
    LRESULT r = 0;
    // A null pScrollBar leaves no control to reflect to, so the message gets default processing at
    // once.
    if (pScrollBar && ReflectChildMessage(pScrollBar->m_hWnd, t_msg.message, t_msg.wParam, t_msg.lParam, &r)) return;
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar) {
    LRESULT r = 0;
    if (pScrollBar && ReflectChildMessage(pScrollBar->m_hWnd, t_msg.message, t_msg.wParam, t_msg.lParam, &r)) return;
    Default();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDIS) {
    LRESULT r = 0;
    // For a menu item hwndItem is a menu handle, not a window, so it must not be looked up as a
    // child.
    if (lpDIS && lpDIS->CtlType != ODT_MENU && ReflectChildMessage(lpDIS->hwndItem, WM_DRAWITEM, t_msg.wParam, t_msg.lParam, &r))
        return;
    Default();
}

void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS) {
    LRESULT r = 0;
    if (lpMIS && lpMIS->CtlType != ODT_MENU) {
        // MEASUREITEMSTRUCT carries no window handle, so the control is found through its ID.
        HWND child = ::GetDlgItem(m_hWnd, (int)lpMIS->CtlID);
        if (child && ReflectChildMessage(child, WM_MEASUREITEM, t_msg.wParam, t_msg.lParam, &r)) return;
    }
    Default();
}

void CWnd::OnNcDestroy() {
    // Default processing must come first: it needs m_hWnd and m_pfnSuper, and FinishNcDestroy
    // clears both.
    Default();
    FinishNcDestroy(m_hWnd);
}

void CWnd::FinishNcDestroy(HWND hWnd) {
    // Acts once per window: after the first run the handle is out of the map, and a second call
    // returns here.
    if (!hWnd || FromHandlePermanent(hWnd) != this) return;
    // Never a quit message: the host's loop owns this thread.
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    // Detaching has to come before PostNcDestroy, since nothing may touch the object after that
    // call.
    UnsubclassWindow();
    PostNcDestroy();  // may delete this
}

// ---------------------------------------------------------------------------------------------
// Pre-translation

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Offers the message to the window it is meant for and then to each parent up to the top-level
// window; the first TRUE ends the search. An exception counts as not translated.
BOOL AfxPreTranslateMessageFor(MSG* pMsg) {
    if (!pMsg || !pMsg->hwnd) return FALSE;
    try {
        for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
            if (CWnd* p = CWnd::FromHandlePermanent(h)) {
                if (p->PreTranslateMessage(pMsg)) return TRUE;
            }
            // For a top-level window GetParent may return its owner, so without this test the walk
            // would go on into another window.
            if (!(::GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) break;  // top-level window reached
        }
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    return FALSE;
}

// ---------------------------------------------------------------------------------------------
// Helpers

namespace {
// Changes one of the window's style words (GWL_STYLE or GWL_EXSTYLE); FALSE where nothing changes.
BOOL ModifyStyleWord(HWND hWnd, int index, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD style = (DWORD)::GetWindowLongA(hWnd, index);
    // Bits are removed first and added second, so a bit in both masks ends up set: 0x6 with remove
    // 0x2 and add 0x1 gives 0x5.
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    if (style == newStyle) return FALSE;
    ::SetWindowLongA(hWnd, index, (LONG)newStyle);
    // Windows caches frame data, so a changed frame shows only after a call with SWP_FRAMECHANGED,
    // which callers can pass in nFlags. Zero skips the call.
    if (nFlags) ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyStyleWord(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyStyleWord(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

void CWnd::GetWindowText(CString& rString) const {
    int n = ::GetWindowTextLengthA(m_hWnd);
    // One more than the length, as GetWindowTextA also writes the terminator; ReleaseBuffer then
    // cuts the string to what was really copied.
    LPSTR p = rString.GetBufferSetLength(n + 1);
    int got = ::GetWindowTextA(m_hWnd, p, n + 1);
    rString.ReleaseBuffer(got >= 0 ? got : 0);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
    // Emptied first, so a missing control gives an empty string and 0 instead of old text.
    rString.Empty();
    HWND h = ::GetDlgItem(m_hWnd, nID);
    if (!h) return 0;
    FromHandle(h)->GetWindowText(rString);
    return rString.GetLength();
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    return ::SetWindowPos(m_hWnd, pWndInsertAfter->GetSafeHwnd(), x, y, cx, cy, nFlags);
}

// A RECT has the layout of two POINTs, so the left-top and right-bottom corners are converted one
// after the other, in place.
void CWnd::ClientToScreen(LPRECT r) const {
    ::ClientToScreen(m_hWnd, (LPPOINT)r);
    ::ClientToScreen(m_hWnd, ((LPPOINT)r) + 1);
}

void CWnd::ScreenToClient(LPRECT r) const {
    ::ScreenToClient(m_hWnd, (LPPOINT)r);
    ::ScreenToClient(m_hWnd, ((LPPOINT)r) + 1);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    HWND owner = pAlternateOwner ? pAlternateOwner->m_hWnd
                                 : ((GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER));
    RECT area, wr;
    ::GetWindowRect(m_hWnd, &wr);
    // A child is placed in its parent's client coordinates, so the window rectangle is mapped to
    // them and pAlternateOwner plays no part. Other windows are centred in screen coordinates.
    if (GetStyle() & WS_CHILD) {
        ::GetClientRect(::GetParent(m_hWnd), &area);
        ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), (LPPOINT)&wr, 2);
    } else if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &area);
    } else {
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    }
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    // With an area from 0 to 1000 and a width of 300, x becomes 350.
    int x = (area.left + area.right - w) / 2;
    int y = (area.top + area.bottom - h) / 2;
    if (!(GetStyle() & WS_CHILD)) {
        RECT work;
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        // The right edge is corrected before the left, so a window too wide for the work area
        // keeps its left side visible: width 1000 in 0 to 800 gives -200, then 0. The same holds
        // for top and bottom.
        if (x + w > work.right) x = work.right - w;
        if (x < work.left) x = work.left;
        if (y + h > work.bottom) y = work.bottom - h;
        if (y < work.top) y = work.top;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Climbs while the window is a child; the result may be a temporary object, or null if there is no
// window.
CWnd* CWnd::GetTopLevelParent() const {
    HWND h = m_hWnd;
    while (h && (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    return FromHandle(h);
}

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask) const {
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

int CWnd::GetScrollLimit(int nBar) const {
    SCROLLINFO si{};
    if (!GetScrollInfo(nBar, &si, SIF_RANGE | SIF_PAGE)) return 0;
    // The last reachable position leaves one full page in view: nMax 100 with a page of 10 gives
    // 91. A page of 0 counts like 1 and gives 100.
    int limit = si.nMax - std::max<int>((int)si.nPage - 1, 0);
    return std::max(limit, 0);
}

static void SendToDescendants(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
    for (HWND child = ::GetTopWindow(hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // With bOnlyPerm set, a window without a registered object is skipped, but its own
        // children are still visited when bDeep is set.
        if (bOnlyPerm) {
            if (CWnd* p = CWnd::FromHandlePermanent(child)) p->SendMessage(message, wParam, lParam);
        } else {
            ::SendMessageA(child, message, wParam, lParam);
        }
        if (bDeep && ::GetTopWindow(child)) SendToDescendants(child, message, wParam, lParam, bDeep, bOnlyPerm);
    }
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
    SendToDescendants(m_hWnd, message, wParam, lParam, bDeep, bOnlyPerm);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    // A nonzero bSaveAndValidate asks for the transfer from the controls to the members, zero for
    // the other way. A CException thrown on the way ends the exchange and becomes FALSE; other
    // exception types pass to the caller.
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
        return TRUE;
    } catch (CUserException* e) {
        e->Delete();
    } catch (CException* e) {
        e->Delete();
    }
    return FALSE;
}
