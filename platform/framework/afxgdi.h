// Drawing: device contexts and GDI objects. A wrapper made by FromHandle is temporary and
// owned by the framework; it stays valid as long as its handle does.
#pragma once
#include "afx.h"

// Wraps Windows drawing objects and device contexts in classes whose methods mostly pass straight
// through to the GDI call of the same name. CGdiObject holds one handle, and the pen, brush, font,
// bitmap and region classes add typed creation, which goes through Attach and so makes the wrapper
// the owner. CDC does the same for device contexts and turns raw handles returned by GDI back into
// wrappers with FromHandle. Three classes derived from CDC obtain a window's DC in the constructor
// and return it in the destructor. An object has to be selected out of a DC before its owning
// wrapper is destroyed, since GDI does not delete a pen, brush, font or bitmap that is still
// selected.
class CWnd;

// Base of the drawing object wrappers. Whether it owns its handle is not stored in the object: the
// owner is the wrapper that Attach registered for that handle.
class CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject() : m_hObject(nullptr) {}
    ~CGdiObject() override;
    // Null while empty. Writing it directly skips the registration, and the wrapper then does not
    // delete the handle.
    HGDIOBJ m_hObject;
    DWORD m_nType = 0;  // object type of a temporary wrapper
    // Lets a wrapper stand in for a raw handle in GDI calls; ownership stays with the wrapper.
    operator HGDIOBJ() const { return m_hObject; }
    // Safe on a null object, as the framework's callers expect.
    HGDIOBJ GetSafeHandle() const;
    // The result belongs to the framework or to whoever attached it, so callers must not delete
    // it.
    static CGdiObject* PASCAL FromHandle(HGDIOBJ h);
    // Takes ownership and deletes the object held before. Returns FALSE for a null handle, which
    // is how the create methods below report failure.
    BOOL Attach(HGDIOBJ h);
    // Gives up ownership without deleting: the caller becomes responsible for the returned handle.
    // An empty wrapper returns null.
    HGDIOBJ Detach();
    BOOL DeleteObject();
    // Returns the number of bytes stored, or 0 on failure. The buffer must suit the kind of
    // object, for example a LOGFONTA for a font.
    int GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }
    // Asks Windows for the current type and does not use m_nType, which is only filled in for
    // temporary wrappers.
    UINT GetObjectType() const { return ::GetObjectType(m_hObject); }
    // Stock handles are shared by the process, so two wrappers can attach the same one; the later
    // wrapper is then the registered one.
    BOOL CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }
    BOOL UnrealizeObject() { return ::UnrealizeObject(m_hObject); }
};

// For optional arguments: a null wrapper becomes a null handle, and GDI decides what that means
// for the call.
inline HGDIOBJ AfxSafeHandle(const CGdiObject* p) { return p ? p->m_hObject : nullptr; }

class CPen : public CGdiObject {
    DECLARE_DYNAMIC(CPen)
public:
    CPen() = default;
    // A constructor cannot return the result of Attach. If the pen cannot be created, m_hObject
    // stays null, so that is what to test.
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { Attach(::CreatePen(nPenStyle, nWidth, crColor)); }
    // The cast relies on the lookup choosing the wrapper class from the handle's type: both
    // ordinary and extended pens are wrapped as CPen. The other typed FromHandle methods work the
    // same way.
    static CPen* PASCAL FromHandle(HPEN h) { return (CPen*)CGdiObject::FromHandle(h); }
    operator HPEN() const { return (HPEN)m_hObject; }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor) { return Attach(::CreatePen(nPenStyle, nWidth, crColor)); }
    BOOL CreatePenIndirect(LPLOGPEN lp) { return Attach(::CreatePenIndirect(lp)); }
    int GetLogPen(LOGPEN* p) const { return GetObject(sizeof(LOGPEN), p); }
};

class CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() = default;
    // Explicit, so that a plain colour number is not silently turned into a brush.
    explicit CBrush(COLORREF crColor) { Attach(::CreateSolidBrush(crColor)); }
    static CBrush* PASCAL FromHandle(HBRUSH h) { return (CBrush*)CGdiObject::FromHandle(h); }
    operator HBRUSH() const { return (HBRUSH)m_hObject; }
    BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
    BOOL CreateHatchBrush(int nIndex, COLORREF crColor) { return Attach(::CreateHatchBrush(nIndex, crColor)); }
    // The class keyword declares CBitmap on the spot, because its definition comes further down.
    BOOL CreatePatternBrush(class CBitmap* pBitmap);
    // The brush belongs to the system and is shared, unlike the one CreateSolidBrush makes for the
    // caller.
    BOOL CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }
    int GetLogBrush(LOGBRUSH* p) const { return GetObject(sizeof(LOGBRUSH), p); }
};

class CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    static CFont* PASCAL FromHandle(HFONT h) { return (CFont*)CGdiObject::FromHandle(h); }
    operator HFONT() const { return (HFONT)m_hObject; }
    // The font mapper picks the nearest match when the font is used, so success here does not mean
    // that the requested face exists.
    BOOL CreateFontIndirect(const LOGFONTA* lpLogFont) { return Attach(::CreateFontIndirectA(lpLogFont)); }
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                    BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename) {
        return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline,
                                    cStrikeOut, nCharSet, nOutPrecision, nClipPrecision, nQuality,
                                    nPitchAndFamily, lpszFacename));
    }
    // Height in tenths of a point on the display.
    BOOL CreatePointFont(int nPointSize, LPCSTR lpszFaceName, class CDC* pDC = nullptr);
    // Reports the attributes the font was requested with, not those of the face finally chosen;
    // CDC::GetTextMetrics describes the latter.
    int GetLogFont(LOGFONTA* p) const { return GetObject(sizeof(LOGFONTA), p); }
};

class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    static CBitmap* PASCAL FromHandle(HBITMAP h) { return (CBitmap*)CGdiObject::FromHandle(h); }
    operator HBITMAP() const { return (HBITMAP)m_hObject; }
    // From the module's resource handle.
    BOOL LoadBitmap(UINT nIDResource);
    // A numeric resource has to be passed through MAKEINTRESOURCE, as the overload above does. If
    // the resource is not found, the bitmap held before is kept.
    BOOL LoadBitmap(LPCSTR lpszResourceName);
    // The null module selects the bitmaps predefined by Windows, not the product's resources.
    BOOL LoadOEMBitmap(UINT nIDBitmap) { return Attach(::LoadBitmapA(nullptr, MAKEINTRESOURCEA(nIDBitmap))); }
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
        return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
    }
    BOOL CreateBitmapIndirect(LPBITMAP lpBitmap) { return Attach(::CreateBitmapIndirect(lpBitmap)); }
    // Takes its colour format from the DC. A new memory DC holds a monochrome bitmap, so pass the
    // window's or screen's DC to get a colour one.
    BOOL CreateCompatibleBitmap(class CDC* pDC, int nWidth, int nHeight);
    // Makes an ordinary compatible bitmap, so the contents are not discarded by the system.
    BOOL CreateDiscardableBitmap(class CDC* pDC, int nWidth, int nHeight) { return CreateCompatibleBitmap(pDC, nWidth, nHeight); }
    int GetBitmap(BITMAP* pBitMap) const { return GetObject(sizeof(BITMAP), pBitMap); }
    // Counts are in bytes, and the return value is the number copied, 0 on failure.
    DWORD SetBitmapBits(DWORD dwCount, const void* lpBits) { return ::SetBitmapBits((HBITMAP)m_hObject, dwCount, lpBits); }
    DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const { return ::GetBitmapBits((HBITMAP)m_hObject, dwCount, lpBits); }
};

// The methods after the create group work on an existing region: they change or query the handle
// and do not make one. Create a region first, even an empty one, before using it as a destination.
class CRgn : public CGdiObject {
    DECLARE_DYNAMIC(CRgn)
public:
    static CRgn* PASCAL FromHandle(HRGN h) { return (CRgn*)CGdiObject::FromHandle(h); }
    operator HRGN() const { return (HRGN)m_hObject; }
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
    BOOL CreateRectRgnIndirect(LPCRECT r) { return Attach(::CreateRectRgnIndirect(r)); }
    BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateEllipticRgn(x1, y1, x2, y2)); }
    BOOL CreateEllipticRgnIndirect(LPCRECT r) { return Attach(::CreateEllipticRgnIndirect(r)); }
    BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) { return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3)); }
    BOOL CreatePolygonRgn(const POINT* lpPoints, int nCount, int nMode) { return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode)); }
    BOOL CreatePolyPolygonRgn(const POINT* lpPoints, const INT* lpPolyCounts, int nCount, int nPolyFillMode) {
        return Attach(::CreatePolyPolygonRgn(lpPoints, lpPolyCounts, nCount, nPolyFillMode));
    }
    // Reshapes the region in place. The handle stays the same and nothing is deleted or attached,
    // unlike CreateRectRgn.
    void SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn((HRGN)m_hObject, x1, y1, x2, y2); }
    void SetRectRgn(LPCRECT r) { ::SetRectRgn((HRGN)m_hObject, r->left, r->top, r->right, r->bottom); }
    // This region is the destination and may also be one of the sources. The result is a region
    // kind, not a BOOL: ERROR (0), NULLREGION (1), SIMPLEREGION (2) or COMPLEXREGION (3).
    int CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode) {
        return ::CombineRgn((HRGN)m_hObject, (HRGN)AfxSafeHandle(pRgn1), (HRGN)AfxSafeHandle(pRgn2), nCombineMode);
    }
    // RGN_COPY reads only the first source, so the second can be null. The source pointer itself
    // must not be null here.
    int CopyRgn(const CRgn* pRgnSrc) { return ::CombineRgn((HRGN)m_hObject, (HRGN)pRgnSrc->m_hObject, nullptr, RGN_COPY); }
    BOOL EqualRgn(const CRgn* pRgn) const { return ::EqualRgn((HRGN)m_hObject, (HRGN)pRgn->m_hObject); }
    int OffsetRgn(int x, int y) { return ::OffsetRgn((HRGN)m_hObject, x, y); }
    int OffsetRgn(POINT p) { return OffsetRgn(p.x, p.y); }
    int GetRgnBox(LPRECT r) const { return ::GetRgnBox((HRGN)m_hObject, r); }
    // The right and bottom edges of a rectangular region are outside it: for (0, 0, 10, 10) the
    // point (9, 9) is in and (10, 10) is not.
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }
    BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
    BOOL RectInRegion(LPCRECT r) const { return ::RectInRegion((HRGN)m_hObject, r); }
};

class CDC;
// Declared ahead because the blit methods inside CDC call it; the body has to wait until CDC is
// complete.
inline HDC AfxSafeHdc(const CDC* p);

// Wraps one device context. A created or attached DC is deleted with the object, while a temporary
// wrapper from FromHandle leaves its handle alone.
class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    CDC() : m_hDC(nullptr), m_hAttribDC(nullptr), m_bPrinting(FALSE) {}
    ~CDC() override;
    HDC m_hDC;
    // Set and cleared together with m_hDC by the methods here. The drawing and query methods of
    // this class all use m_hDC.
    HDC m_hAttribDC;
    // Starts as FALSE; Attach and Detach leave it unchanged.
    BOOL m_bPrinting;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const;  // safe on a null object
    static CDC* PASCAL FromHandle(HDC hDC);
    BOOL Attach(HDC hDC);
    HDC Detach();
    BOOL CreateDC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData);
    // A null pDC gives a memory DC compatible with the screen. Select a bitmap into it before
    // drawing, as it starts with one of a single pixel.
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();
    BOOL IsPrinting() const { return m_bPrinting; }
    int SaveDC() { return ::SaveDC(m_hDC); }
    // Takes the number returned by SaveDC, or a negative one counted from the latest save: -1
    // restores the most recent state.
    BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
    int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }
    CWnd* GetWindow() const;

    // Selection: each returns the previously selected object.
    CPen* SelectObject(CPen* p) { return (CPen*)SelectGdiObject(p); }
    CBrush* SelectObject(CBrush* p) { return (CBrush*)SelectGdiObject(p); }
    CFont* SelectObject(CFont* p) { return (CFont*)SelectGdiObject(p); }
    CBitmap* SelectObject(CBitmap* p) { return (CBitmap*)SelectGdiObject(p); }
    CGdiObject* SelectObject(CGdiObject* p) { return SelectGdiObject(p); }
    // Selecting a region sets the clipping area and yields a region kind, not the previous object,
    // so this overload returns a number. GDI copies the region, and the caller may delete its own
    // at once.
    int SelectObject(CRgn* pRgn) { return (int)(INT_PTR)::SelectObject(m_hDC, AfxSafeHandle(pRgn)); }
    HGDIOBJ SelectObject(HGDIOBJ h) { return ::SelectObject(m_hDC, h); }
    // The previous object comes back as a wrapper; keep it if the DC has to be restored later.
    CGdiObject* SelectStockObject(int nIndex) { return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex))); }
    CBitmap* GetCurrentBitmap() const { return CBitmap::FromHandle((HBITMAP)::GetCurrentObject(m_hDC, OBJ_BITMAP)); }
    CPen* GetCurrentPen() const { return CPen::FromHandle((HPEN)::GetCurrentObject(m_hDC, OBJ_PEN)); }
    CBrush* GetCurrentBrush() const { return CBrush::FromHandle((HBRUSH)::GetCurrentObject(m_hDC, OBJ_BRUSH)); }
    CFont* GetCurrentFont() const { return CFont::FromHandle((HFONT)::GetCurrentObject(m_hDC, OBJ_FONT)); }

    // A null region removes the clipping. With the mode overload below, null is accepted only for
    // RGN_COPY.
    int SelectClipRgn(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, (HRGN)AfxSafeHandle(pRgn)); }
    int SelectClipRgn(CRgn* pRgn, int nMode) { return ::ExtSelectClipRgn(m_hDC, (HRGN)AfxSafeHandle(pRgn), nMode); }
    // Can only shrink the clipping area. To widen it again, use RestoreDC or select a new region.
    int IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }
    int IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
    int ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }
    int ExcludeClipRect(LPCRECT r) { return ExcludeClipRect(r->left, r->top, r->right, r->bottom); }
    int GetClipBox(LPRECT r) const { return ::GetClipBox(m_hDC, r); }
    BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
    BOOL RectVisible(LPCRECT r) const { return ::RectVisible(m_hDC, r); }

    // The setters return the previous value, so a caller can put it back when done, as
    // FillSolidRect does.
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int n) { return ::SetBkMode(m_hDC, n); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    int SetROP2(int n) { return ::SetROP2(m_hDC, n); }
    int GetROP2() const { return ::GetROP2(m_hDC); }
    int SetStretchBltMode(int n) { return ::SetStretchBltMode(m_hDC, n); }
    int GetStretchBltMode() const { return ::GetStretchBltMode(m_hDC); }
    int SetPolyFillMode(int n) { return ::SetPolyFillMode(m_hDC, n); }
    UINT SetTextAlign(UINT n) { return ::SetTextAlign(m_hDC, n); }

    int SetMapMode(int n) { return ::SetMapMode(m_hDC, n); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    // Returns the previous origin. The zeroed point means that a failed call reads as (0, 0), the
    // same as an origin that was never moved.
    CPoint SetViewportOrg(int x, int y) { POINT p{}; ::SetViewportOrgEx(m_hDC, x, y, &p); return p; }
    CPoint SetViewportOrg(POINT pt) { return SetViewportOrg(pt.x, pt.y); }
    CPoint GetViewportOrg() const { POINT p{}; ::GetViewportOrgEx(m_hDC, &p); return p; }
    CPoint OffsetViewportOrg(int x, int y) { POINT p{}; ::OffsetViewportOrgEx(m_hDC, x, y, &p); return p; }
    CPoint SetWindowOrg(int x, int y) { POINT p{}; ::SetWindowOrgEx(m_hDC, x, y, &p); return p; }
    CPoint SetWindowOrg(POINT pt) { return SetWindowOrg(pt.x, pt.y); }
    CPoint GetWindowOrg() const { POINT p{}; ::GetWindowOrgEx(m_hDC, &p); return p; }
    // Extents only take effect in the MM_ISOTROPIC and MM_ANISOTROPIC mapping modes, so SetMapMode
    // has to come first.
    CSize SetViewportExt(int x, int y) { SIZE s{}; ::SetViewportExtEx(m_hDC, x, y, &s); return s; }
    CSize SetViewportExt(SIZE s) { return SetViewportExt(s.cx, s.cy); }
    CSize SetWindowExt(int x, int y) { SIZE s{}; ::SetWindowExtEx(m_hDC, x, y, &s); return s; }
    CSize SetWindowExt(SIZE s) { return SetWindowExt(s.cx, s.cy); }
    void DPtoLP(LPPOINT p, int n = 1) const { ::DPtoLP(m_hDC, p, n); }
    // A RECT has the layout of two POINTs, left-top followed by right-bottom, so it is converted
    // as an array of two.
    void DPtoLP(LPRECT r) const { ::DPtoLP(m_hDC, (LPPOINT)r, 2); }
    void LPtoDP(LPPOINT p, int n = 1) const { ::LPtoDP(m_hDC, p, n); }
    void LPtoDP(LPRECT r) const { ::LPtoDP(m_hDC, (LPPOINT)r, 2); }

    CPoint MoveTo(int x, int y) { POINT p{}; ::MoveToEx(m_hDC, x, y, &p); return p; }
    CPoint MoveTo(POINT pt) { return MoveTo(pt.x, pt.y); }
    // Draws from the current position up to, but not including, the end point, and makes that
    // point the current position.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT pt) { return LineTo(pt.x, pt.y); }
    CPoint GetCurrentPosition() const { POINT p{}; ::GetCurrentPositionEx(m_hDC, &p); return p; }
    BOOL Polyline(const POINT* p, int n) { return ::Polyline(m_hDC, p, n); }
    BOOL Polygon(const POINT* p, int n) { return ::Polygon(m_hDC, p, n); }
    // Outlines with the selected pen and fills with the selected brush, unlike FillRect and
    // FrameRect, which are given their brush.
    BOOL Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
    BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) { return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3); }
    BOOL Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
    BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
    void FillRect(LPCRECT r, CBrush* pBrush) { ::FillRect(m_hDC, r, (HBRUSH)AfxSafeHandle(pBrush)); }
    void FrameRect(LPCRECT r, CBrush* pBrush) { ::FrameRect(m_hDC, r, (HBRUSH)AfxSafeHandle(pBrush)); }
    // Inverting the same rectangle a second time restores the original pixels.
    void InvertRect(LPCRECT r) { ::InvertRect(m_hDC, r); }
    void FillSolidRect(LPCRECT r, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    void Draw3dRect(LPCRECT r, COLORREF clrTopLeft, COLORREF clrBottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
    // Drawn by XOR: a second call with the same rectangle erases it, so calls have to be paired.
    void DrawFocusRect(LPCRECT r) { ::DrawFocusRect(m_hDC, r); }
    BOOL DrawEdge(LPRECT r, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, r, nEdge, nFlags); }
    BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
    BOOL FillRgn(CRgn* pRgn, CBrush* pBrush) { return ::FillRgn(m_hDC, (HRGN)AfxSafeHandle(pRgn), (HBRUSH)AfxSafeHandle(pBrush)); }
    BOOL FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight) {
        return ::FrameRgn(m_hDC, (HRGN)AfxSafeHandle(pRgn), (HBRUSH)AfxSafeHandle(pBrush), nWidth, nHeight);
    }
    BOOL PaintRgn(CRgn* pRgn) { return ::PaintRgn(m_hDC, (HRGN)AfxSafeHandle(pRgn)); }
    BOOL InvertRgn(CRgn* pRgn) { return ::InvertRgn(m_hDC, (HRGN)AfxSafeHandle(pRgn)); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF SetPixel(POINT p, COLORREF c) { return ::SetPixel(m_hDC, p.x, p.y, c); }
    // Returns only success or failure, whereas SetPixel returns the colour really set.
    BOOL SetPixelV(int x, int y, COLORREF c) { return ::SetPixelV(m_hDC, x, y, c); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT p) const { return ::GetPixel(m_hDC, p.x, p.y); }

    // A null source is passed on as a null handle, which suits raster operations that need no
    // source, such as BLACKNESS.
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
        return ::BitBlt(m_hDC, x, y, nWidth, nHeight, AfxSafeHdc(pSrcDC), xSrc, ySrc, dwRop);
    }
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, DWORD dwRop) {
        return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, AfxSafeHdc(pSrcDC), xSrc, ySrc, nSrcWidth, nSrcHeight, dwRop);
    }
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) { return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop); }

    BOOL TextOut(int x, int y, LPCSTR s, int n) { return ::TextOutA(m_hDC, x, y, s, n); }
    // Passes the stored length, so the text does not end at an embedded zero character.
    BOOL TextOut(int x, int y, const CString& s) { return ::TextOutA(m_hDC, x, y, s, s.GetLength()); }
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT r, LPCSTR s, UINT n, LPINT lpDxWidths) {
        return ::ExtTextOutA(m_hDC, x, y, nOptions, r, s, n, lpDxWidths);
    }
    // A length of -1 means zero-terminated text. With DT_CALCRECT nothing is drawn and r is
    // changed to the size needed.
    int DrawText(LPCSTR s, int n, LPRECT r, UINT nFormat) { return ::DrawTextA(m_hDC, s, n, r, nFormat); }
    int DrawText(const CString& s, LPRECT r, UINT nFormat) { return ::DrawTextA(m_hDC, s, s.GetLength(), r, nFormat); }
    // Measures with the font now selected, so select the drawing font first. Failure gives a size
    // of (0, 0).
    CSize GetTextExtent(LPCSTR s, int n) const { SIZE sz{}; ::GetTextExtentPoint32A(m_hDC, s, n, &sz); return sz; }
    CSize GetTextExtent(const CString& s) const { return GetTextExtent(s, s.GetLength()); }
    BOOL GetTextMetrics(LPTEXTMETRICA tm) const { return ::GetTextMetricsA(m_hDC, tm); }

private:
    // Shared by the typed overloads, whose casts hold because the object replaced is of the same
    // kind as the one selected. If nothing could be selected, GDI returns null and so does this
    // method.
    CGdiObject* SelectGdiObject(CGdiObject* p) {
        return CGdiObject::FromHandle(::SelectObject(m_hDC, p ? p->m_hObject : nullptr));
    }
};

inline HDC AfxSafeHdc(const CDC* p) { return p ? p->m_hDC : nullptr; }

// For use while handling WM_PAINT. The constructor's BeginPaint validates the update region;
// without it Windows would keep sending the message.
class CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    // Filled by BeginPaint and needed unchanged by EndPaint. Its rcPaint member tells a handler
    // which area needs drawing.
    PAINTSTRUCT m_ps;

protected:
    HWND m_hWnd;
};

// Covers the client area, with (0, 0) at its top left corner. Meant for short use on the stack,
// since the DC is held until destruction.
class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd;
};

// Covers the whole window including caption and borders, so (0, 0) is the window's corner and not
// that of the client area.
class CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)
public:
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd;
};
