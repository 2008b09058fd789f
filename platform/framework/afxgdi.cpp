// Device contexts and GDI objects.
#include "afxwin.h"
#include <mutex>
#include <unordered_map>
#include <memory>

// Ties wrapper objects to GDI and device context handles and decides from two pairs of maps
// whether a wrapper may delete its handle. Attach enters the handle in a permanent map; FromHandle
// returns that entry if there is one, and otherwise reuses or makes a wrapper in a temporary map.
// The destructors and CGdiObject::DeleteObject pass a handle to Windows only if the permanent map
// names that same wrapper. Paint, client and window DCs bypass the maps, set the handle fields
// directly and give the DC back in their own destructors. One recursive lock covers the lookups
// and updates the wrappers make.
IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

// Temporary wrappers, one per handle, kept while the handle is valid. A wrapper attached by
// the product (permanent) is returned instead when one exists.
namespace {
// Global GDI objects of the product outlive function statics at unload and still look
// themselves up: the maps are released after every static destructor of the module.
std::recursive_mutex* g_gdiLock = nullptr;
// Raw pointers to the wrappers: the map does not own them, so a wrapper has to take its entry out,
// through Detach, before it goes away.
std::unordered_map<HGDIOBJ, CGdiObject*>* g_permanentGdi = nullptr;
// Owned through unique_ptr, so a rehash moves the pointers but not the wrappers, and addresses
// handed out by FromHandle stay good.
std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>>* g_temporaryGdi = nullptr;
std::unordered_map<HDC, CDC*>* g_permanentDC = nullptr;
std::unordered_map<HDC, std::unique_ptr<CDC>>* g_temporaryDC = nullptr;

// Builds the object on first use. The pointers start as constant null, so a global wrapper
// constructed before this module's other statics can already register itself.
template <typename T>
T& Made(T*& p) {
    if (!p) p = new T();
    return *p;
}
std::recursive_mutex& GdiLock() { return Made(g_gdiLock); }
std::unordered_map<HGDIOBJ, CGdiObject*>& PermanentGdi() { return Made(g_permanentGdi); }
std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>>& TemporaryGdi() { return Made(g_temporaryGdi); }
std::unordered_map<HDC, CDC*>& PermanentDC() { return Made(g_permanentDC); }
std::unordered_map<HDC, std::unique_ptr<CDC>>& TemporaryDC() { return Made(g_temporaryDC); }

template <typename T>
void Release(T*& p) {
    delete p;
    p = nullptr;
}
// Order matters: destroying a temporary wrapper that still holds a handle runs its destructor,
// which takes the lock and looks in the permanent map. Each temporary map therefore goes before
// its permanent one, and the lock goes last.
void ReleaseMaps() {
    Release(g_temporaryDC);
    Release(g_permanentDC);
    Release(g_temporaryGdi);
    Release(g_permanentGdi);
    Release(g_gdiLock);
}
AfxLastAtUnload s_releaseMaps AFX_FIRST_STATIC(ReleaseMaps);
}  // namespace

HGDIOBJ CGdiObject::GetSafeHandle() const { return this ? m_hObject : nullptr; }

CGdiObject::~CGdiObject() { DeleteObject(); }

// The permanent map is searched first, so a handle attached by the product comes back as the
// product's own object. Null gives null; a handle that Windows does not recognise still gets a
// plain CGdiObject.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
    if (!h) return nullptr;
    std::lock_guard<std::recursive_mutex> g(GdiLock());
    auto p = PermanentGdi().find(h);
    if (p != PermanentGdi().end()) return p->second;
    auto& temp = TemporaryGdi();
    auto t = temp.find(h);
    // Asked on every lookup, because Windows reuses handle values: one cached as a brush may now
    // be a font, and the old CBrush would then be the wrong class to return.
    DWORD type = ::GetObjectType(h);
    if (t != temp.end()) {
        if (t->second->m_nType == type) return t->second.get();
        t->second->m_hObject = nullptr;  // a reused handle value of another kind
        temp.erase(t);
    }
    // A sweep drops wrappers whose handle is dead. It is not a hard limit: with 512 live handles
    // nothing is erased and the map goes on growing, with a sweep for each further new handle.
    if (temp.size() >= 512) {
        for (auto i = temp.begin(); i != temp.end();) {
            if (::GetObjectType(i->first) == 0) {
                i->second->m_hObject = nullptr;  // never delete a handle we do not own
                i = temp.erase(i);
            } else {
                ++i;
            }
        }
    }
    std::unique_ptr<CGdiObject> w;
    switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: w = std::make_unique<CPen>(); break;
    case OBJ_BRUSH: w = std::make_unique<CBrush>(); break;
    case OBJ_FONT: w = std::make_unique<CFont>(); break;
    case OBJ_BITMAP: w = std::make_unique<CBitmap>(); break;
    case OBJ_REGION: w = std::make_unique<CRgn>(); break;
    default: w = std::make_unique<CGdiObject>(); break;
    }
    // Temporary wrappers do not own their handle: destroy them with the handle cleared.
    w->m_hObject = h;
    // Remembered so that a later lookup can tell whether the handle value still names the same
    // kind of object.
    w->m_nType = type;
    CGdiObject* r = w.get();
    temp.emplace(h, std::move(w));
    return r;
}

// A null handle is refused before anything is released, so a failed create call leaves the
// previous object in place. On success the previous object is deleted first and this wrapper
// becomes the owner of the new one.
BOOL CGdiObject::Attach(HGDIOBJ h) {
    if (!h) return FALSE;
    DeleteObject();
    std::lock_guard<std::recursive_mutex> g(GdiLock());
    PermanentGdi()[h] = this;
    m_hObject = h;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    if (h) {
        std::lock_guard<std::recursive_mutex> g(GdiLock());
        auto it = PermanentGdi().find(h);
        // The entry may belong to another wrapper: a later Attach of the same handle, such as a
        // shared stock object, replaces it. Only the wrapper's own entry is removed.
        if (it != PermanentGdi().end() && it->second == this) PermanentGdi().erase(it);
    }
    m_hObject = nullptr;
    return h;
}

// Returns FALSE both for an empty wrapper and for one that is not the registered owner; the latter
// only forgets the handle. The owner detaches first, so the map no longer holds the handle when
// Windows frees its value for reuse.
BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    bool permanent;
    {
        std::lock_guard<std::recursive_mutex> g(GdiLock());
        auto it = PermanentGdi().find(m_hObject);
        permanent = it != PermanentGdi().end() && it->second == this;
    }
    if (!permanent) {  // a temporary wrapper never owns its handle
        m_hObject = nullptr;
        return FALSE;
    }
    HGDIOBJ h = Detach();
    return ::DeleteObject(h);
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) { return Attach(::CreatePatternBrush((HBITMAP)AfxSafeHandle(pBitmap))); }

BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC) {
    LOGFONTA lf{};
    HDC hdc = pDC ? pDC->m_hDC : ::GetDC(nullptr);
    // The size is in tenths of a point and an inch has 72 points, hence 720. For 120 (12 points)
    // at 96 dots per inch: 120 * 96 / 720 = 16, stored as -16. The minus sign asks for character
    // height instead of cell height.
    lf.lfHeight = -MulDiv(nPointSize, ::GetDeviceCaps(hdc, LOGPIXELSY), 720);
    if (!pDC) ::ReleaseDC(nullptr, hdc);
    lf.lfCharSet = DEFAULT_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters and adds the terminator, so a longer name is cut.
    // With a null name the face stays empty from the zeroed structure.
    if (lpszFaceName) lstrcpynA(lf.lfFaceName, lpszFaceName, LF_FACESIZE);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCEA(nIDResource)); }

BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName) {
    HBITMAP h = ::LoadBitmapA(AfxGetResourceHandle(), lpszResourceName);
    return h ? Attach(h) : FALSE;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
    return Attach(::CreateCompatibleBitmap(AfxSafeHdc(pDC), nWidth, nHeight));
}

// ---------------------------------------------------------------------------------------------
HDC CDC::GetSafeHdc() const { return this ? m_hDC : nullptr; }

// Only a DC registered to this object is deleted. The paint, client and window classes have
// already cleared m_hDC when control gets here, and a temporary wrapper fails the ownership test.
CDC::~CDC() {
    if (m_hDC) {
        bool permanent;
        {
            std::lock_guard<std::recursive_mutex> g(GdiLock());
            auto it = PermanentDC().find(m_hDC);
            permanent = it != PermanentDC().end() && it->second == this;
        }
        if (permanent) {
            HDC h = Detach();
            ::DeleteDC(h);
        }
    }
}

CDC* CDC::FromHandle(HDC hDC) {
    if (!hDC) return nullptr;
    std::lock_guard<std::recursive_mutex> g(GdiLock());
    auto p = PermanentDC().find(hDC);
    if (p != PermanentDC().end()) return p->second;
    auto& temp = TemporaryDC();
    auto t = temp.find(hDC);
    if (t != temp.end()) return t->second.get();
    if (temp.size() >= 256) {
        for (auto i = temp.begin(); i != temp.end();) {
            if (::GetObjectType(i->first) == 0) {
                // With the handle cleared, the destructor run by erase returns without a map
                // lookup.
                i->second->m_hDC = i->second->m_hAttribDC = nullptr;
                i = temp.erase(i);
            } else {
                ++i;
            }
        }
    }
    auto w = std::make_unique<CDC>();
    w->m_hDC = w->m_hAttribDC = hDC;
    CDC* r = w.get();
    temp.emplace(hDC, std::move(w));
    return r;
}

BOOL CDC::Attach(HDC hDC) {
    if (!hDC) return FALSE;
    std::lock_guard<std::recursive_mutex> g(GdiLock());
    PermanentDC()[hDC] = this;
    m_hDC = m_hAttribDC = hDC;
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    if (h) {
        std::lock_guard<std::recursive_mutex> g(GdiLock());
        auto it = PermanentDC().find(h);
        if (it != PermanentDC().end() && it->second == this) PermanentDC().erase(it);
    }
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::CreateDC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData) {
    return Attach(::CreateDCA(lpszDriverName, lpszDeviceName, lpszOutput, (const DEVMODEA*)lpInitData));
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(AfxSafeHdc(pDC))); }

// Deletes whatever handle is held, without the ownership test the destructor makes. Meant for DCs
// from CreateDC or CreateCompatibleDC; one obtained with GetDC has to go back through ReleaseDC.
BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    return ::DeleteDC(Detach());
}

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

// Writes an empty string with ETO_OPAQUE, which fills the rectangle with the background colour and
// needs no brush. The old background colour is put back afterwards.
void CDC::FillSolidRect(LPCRECT r, COLORREF clr) {
    COLORREF old = ::SetBkColor(m_hDC, clr);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, clr);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, clrTopLeft, clrBottomRight);
}

// Draws a frame one unit thick inside the rectangle. The top and left edges stop one short, so the
// top right and bottom left corners take clrBottomRight.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    // A negative width draws inward from the edge: with x = 0 and cx = 10 the rectangle runs from
    // 10 back to 9, which is the last column inside the frame.
    FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
    FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}

// ---------------------------------------------------------------------------------------------
CPaintDC::CPaintDC(CWnd* pWnd) : m_ps{}, m_hWnd(pWnd->GetSafeHwnd()) {
    // The handle is stored without Attach, so the base destructor will not delete a DC that must
    // end with EndPaint.
    HDC h = ::BeginPaint(m_hWnd, &m_ps);
    m_hDC = m_hAttribDC = h;
}

CPaintDC::~CPaintDC() {
    if (m_hDC) ::EndPaint(m_hWnd, &m_ps);
    m_hDC = m_hAttribDC = nullptr;
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) {
    HDC h = ::GetDC(m_hWnd);
    m_hDC = m_hAttribDC = h;
}

CClientDC::~CClientDC() {
    // Must name the same window the DC was obtained for, which is why the window handle is kept.
    if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
    m_hDC = m_hAttribDC = nullptr;
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) {
    HDC h = ::GetWindowDC(m_hWnd);
    m_hDC = m_hAttribDC = h;
}

CWindowDC::~CWindowDC() {
    if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
    m_hDC = m_hAttribDC = nullptr;
}
