// Core of the framework: root object and run-time classes, exceptions, strings, geometry,
// files and archives. Window classes are in afxwin.h, which includes this header.
#pragma once
#include <windows.h>
#include <commdlg.h>
#include <stdarg.h>
#include <string>
#include <type_traits>

// Names the framework uses for members, not the Win32 macros.
#undef GetFileTitle

#ifndef afx_msg
#define afx_msg
#endif
#ifndef AFXAPI
#define AFXAPI
#endif
#define AFX_CDECL __cdecl

#ifndef ASSERT
// Drops its argument without evaluating it, so an expression that has to run, such as a call with
// a side effect, belongs in VERIFY.
#define ASSERT(f) ((void)0)
#endif
#ifndef VERIFY
// Evaluates f once and discards the result; a false value is not reported.
#define VERIFY(f) ((void)(f))
#endif
#define ASSERT_VALID(p) ((void)0)
#define TRACE(...) ((void)0)
#define UNUSED_ALWAYS(x) ((void)(x))

// A regular DLL's exported functions may switch module state; this layer has one module per
// library copy, so the switch is empty.
struct AFX_MODULE_STATE { int unused; };
AFX_MODULE_STATE* AfxGetStaticModuleState();
// Still evaluates p, so a call such as AfxGetStaticModuleState() is made, but nothing is stored
// and nothing is restored at the end of the scope.
#define AFX_MANAGE_STATE(p) ((void)(p))

class CObject;
class CArchive;
class CString;

// A pointer to a dummy structure, so that a list position is a type of its own and does not mix
// with other pointers by accident. It is a token and is not to be dereferenced.
typedef struct __POSITION { int unused; }* POSITION;
// All address bits set, which keeps it distinct from the null POSITION.
#define BEFORE_START_POSITION ((POSITION)-1L)

// ---------------------------------------------------------------------------------------------
// Run-time classes
struct CRuntimeClass {
    // The macros fill this with the stringized class name, a literal that lives as long as the
    // module.
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    // 0xFFFF for classes from IMPLEMENT_DYNAMIC and IMPLEMENT_DYNCREATE; IMPLEMENT_SERIAL stores
    // the number it is given.
    UINT m_wSchema;
    // Null for a class from IMPLEMENT_DYNAMIC, which makes that class not creatable.
    CObject* (*m_pfnCreateObject)();
    // The address of the base's static structure. Addresses are constants, so the chain up to
    // CObject holds before any constructor of a global runs, whatever order the source files are
    // initialized in.
    CRuntimeClass* m_pBaseClass;
    CRuntimeClass* m_pNextClass;

    // A new object of the class, or null when the class is not creatable or creation fails.
    CObject* CreateObject();
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    // The registered class of that name, or null.
    static CRuntimeClass* FromName(LPCSTR lpszClassName);
    static CObject* CreateObject(LPCSTR lpszClassName);
};

// IMPLEMENT_RUNTIMECLASS defines one static object of this type for its class, so the constructor
// receives the class's structure while the module's globals are being initialized. Name lookups
// made earlier than that cannot count on finding the class.
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};

// Pastes the names together: RUNTIME_CLASS(CFile) becomes &CFile::classCFile. The class must have
// its own declaration macro; otherwise the member does not exist and the code does not compile.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// Leaves the access at public, so members that follow it are public until another specifier is
// given. The override also requires a base with a virtual GetRuntimeClass, in practice CObject or
// a class derived from it.
#define DECLARE_DYNAMIC(class_name) \
public:                                  \
    static CRuntimeClass class##class_name; \
    CRuntimeClass* GetRuntimeClass() const override;

// CreateObject lands in the public section that DECLARE_DYNAMIC opened, so the run-time class can
// point to it.
#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)        \
    static CObject* CreateObject();

// Declares no more than DECLARE_DYNCREATE does; the difference lies in IMPLEMENT_SERIAL, which
// sets the schema number.
#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

// Defines the static structure and GetRuntimeClass, so it must stand in exactly one source file
// per class, at namespace scope, where the class is complete for sizeof. The structure comes
// before the AFX_CLASSINIT object that takes its address.
#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                       \
    CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class_name), wSchema, \
                                                   pfnNew, RUNTIME_CLASS(base_class_name), nullptr}; \
    static AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));                            \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

// The class needs a default constructor, because CreateObject calls new without arguments.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                  \
    CObject* class_name::CreateObject() { return new class_name; }         \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)            \
    CObject* class_name::CreateObject() { return new class_name; }         \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)

// ---------------------------------------------------------------------------------------------
class CObject {
public:
    // The root of each base chain. It is declared by hand because DECLARE_DYNAMIC marks
    // GetRuntimeClass as an override, and here there is nothing to override.
    static CRuntimeClass classCObject;
    // A derived class without a declaration macro inherits this answer from its nearest base that
    // has one, so its objects report themselves as that base.
    virtual CRuntimeClass* GetRuntimeClass() const;
    // Virtual so that an object made by CreateObject can be deleted through the CObject pointer it
    // returns.
    virtual ~CObject() = default;
    virtual void Serialize(CArchive& ar);
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;

protected:
    // Protected, so a CObject exists only as the base part of a derived object.
    CObject() = default;

private:
    // Copying is off for derived classes too, unless they write their own; pass such objects by
    // pointer or reference.
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// ---------------------------------------------------------------------------------------------
// Exceptions are thrown as pointers (throw new CFileException(...)) and freed by Delete().
class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    // The default suits an exception made with new. One that lives on the stack or in static
    // storage has to pass FALSE, since its memory is not the heap's to free.
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
    // A handler that ends the exception calls this instead of the delete operator; a handler that
    // rethrows must not, because the next handler receives the same pointer.
    void Delete();
    virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr);
    // Shows the error text in the framework's message box; returns the box's answer.
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);

    BOOL m_bAutoDelete;
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException() = default;
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
};

class CNotSupportedException : public CException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
};

// Thrown after a data-exchange failure that the user has already been told about.
class CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    // The order gives the values, from none = 0 to endOfFile = 14. CArchiveException numbers its
    // causes separately, with endOfFile = 3, so a cause has meaning only together with its class.
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };
    // The default -1 stands for no system error code; 0 would not do, since it is the Win32 code
    // for success.
    explicit CFileException(int cause = none, LONG lOsError = -1, LPCSTR lpszFileName = nullptr);
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
    static int OsErrorToException(LONG lOsError);

    int m_cause;
    LONG m_lOsError;
    // An owned copy, because the caller's buffer may be gone once the stack has unwound to the
    // handler.
    std::string m_strFileName;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
    explicit CArchiveException(int cause = none, LPCSTR lpszArchiveName = nullptr);
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;

    int m_cause;
    std::string m_strFileName;
};

// Being noreturn, these helpers let a function that returns a value end in a call to one of them;
// each must therefore leave by throwing.
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCSTR lpszFileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName = nullptr);

// The macros are plain C++ try and catch. END_CATCH and END_CATCH_ALL expand to nothing, so no
// exception is freed at the end of a handler: the handler calls e->Delete() itself unless it
// rethrows.
#define TRY try
#define CATCH(class_name, e) catch (class_name * e)
// Handlers are tried from top to bottom, so a derived class has to come before its base; a
// CException handler placed first would also take each CFileException.
#define AND_CATCH(class_name, e) catch (class_name * e)
#define END_CATCH
// Takes pointers to CException and its derived classes only. A standard exception, such as the
// std::out_of_range that CString::GetAt can throw, passes by.
#define CATCH_ALL(e) catch (CException * e)
#define AND_CATCH_ALL(e) catch (CException * e)
#define END_CATCH_ALL
#define THROW(e) throw e
// Rethrows the exception now being handled, so it works only while a handler is active.
#define THROW_LAST() throw

// ---------------------------------------------------------------------------------------------
// ANSI string with the framework's interface.
class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    // A null pointer gives an empty string. The constructor is implicit, so a literal can be
    // passed wherever a CString is expected.
    CString(LPCSTR psz) : m_s(psz ? psz : "") {}
    // Copies exactly nLength characters, without stopping at a NUL, so pch must have that many
    // readable. A null pointer or a length of zero or less gives an empty string.
    CString(LPCSTR pch, int nLength) : m_s(pch ? pch : "", pch && nLength > 0 ? (size_t)nLength : 0) {}
    // CString('-', 3) is "---"; a count of zero or less gives an empty string.
    CString(char ch, int nRepeat = 1) : m_s(nRepeat > 0 ? (size_t)nRepeat : 0, ch) {}
    CString(const std::string& s) : m_s(s) {}

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCSTR psz) { m_s = psz ? psz : ""; return *this; }
    CString& operator=(char ch) { m_s.assign(1, ch); return *this; }

    // The pointer is not null even for an empty string, but it belongs to this object: a later
    // change to the string, or its destruction, makes it invalid.
    operator LPCSTR() const { return m_s.c_str(); }
    LPCSTR GetString() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }

    int GetLength() const { return (int)m_s.size(); }
    BOOL IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    // at() checks the range: an index equal to GetLength() throws std::out_of_range, and so does a
    // negative one, which becomes a huge size_t.
    char GetAt(int i) const { return m_s.at((size_t)i); }
    void SetAt(int i, char ch) { m_s.at((size_t)i) = ch; }
    char operator[](int i) const { return GetAt(i); }

    CString& operator+=(const CString& s) { m_s += s.m_s; return *this; }
    // Appending a null pointer changes nothing.
    CString& operator+=(LPCSTR psz) { if (psz) m_s += psz; return *this; }
    CString& operator+=(char ch) { m_s += ch; return *this; }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, LPCSTR b) { CString r(a); r += b; return r; }
    friend CString operator+(LPCSTR a, const CString& b) { CString r(a); r += b; return r; }
    friend CString operator+(const CString& a, char b) { CString r(a); r += b; return r; }
    friend CString operator+(char a, const CString& b) { CString r(a); r += b; return r; }

    // Stops at the first NUL and takes null as an empty string, so a null pointer compares equal
    // to an empty CString.
    int Compare(LPCSTR psz) const { return strcmp(m_s.c_str(), psz ? psz : ""); }
    int CompareNoCase(LPCSTR psz) const { return _stricmp(m_s.c_str(), psz ? psz : ""); }
    // Compares the full lengths, including embedded NULs, whereas the overloads with an LPCSTR go
    // through Compare. A three-character string 'a', NUL, 'b' equals the literal "a" but not
    // CString("a").
    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
    friend bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, LPCSTR b) { return !(a == b); }
    friend bool operator!=(LPCSTR a, const CString& b) { return !(a == b); }
    // Case-sensitive order by character value, which also lets a CString be the key of a std::map
    // or std::set.
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }

    CString Left(int n) const;
    CString Right(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    int Find(char ch, int start = 0) const;
    int Find(LPCSTR sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR set) const;
    CString& TrimRight();
    CString& TrimLeft();
    CString& Trim() { TrimRight(); return TrimLeft(); }
    CString& TrimRight(char ch);
    CString& TrimLeft(char ch);
    CString& MakeUpper();
    CString& MakeLower();
    int Replace(LPCSTR from, LPCSTR to);
    int Replace(char from, char to);
    int Insert(int index, LPCSTR psz);
    int Delete(int index, int count = 1);
    int Remove(char ch);

    // printf formats. A CString argument is passed as its characters, as the framework's
    // callers expect for "%s".
    template <typename... A>
    void Format(LPCSTR fmt, const A&... args) { FormatRaw(fmt, FormatArg(args)...); }
    // Formats into a separate string first, so the arguments may point into this string:
    // s.AppendFormat("%s", s) reads the old text in full before m_s grows.
    template <typename... A>
    void AppendFormat(LPCSTR fmt, const A&... args) {
        CString tail;
        tail.FormatRaw(fmt, FormatArg(args)...);
        m_s += tail.m_s;
    }
    void FormatV(LPCSTR fmt, va_list args);
    // Loads the string resource from the module's resource handle; FALSE (and empty) when absent.
    BOOL LoadString(UINT nID);
    BOOL LoadString(HINSTANCE hInstance, UINT nID);

    // Direct buffer access: GetBuffer(n) gives room for n characters plus the terminator;
    // ReleaseBuffer(-1) takes the length up to the first NUL.
    LPSTR GetBuffer(int nMinBufLength = 0);
    LPSTR GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);

private:
    // Turns a CString into a character pointer, because a class object cannot go through the C
    // variable arguments of FormatRaw. The pointer refers to the caller's object, which lives
    // until the call ends. Other values are returned as copies, and an array such as a literal
    // decays to a pointer. A std::string is not converted; pass its c_str().
    template <typename T>
    static auto FormatArg(const T& v) {
        // Has to be if constexpr: the two branches return different types, which an auto return
        // type allows only when the unused branch is discarded.
        if constexpr (std::is_same_v<T, CString>) return (LPCSTR)v;
        else return v;
    }
    void FormatRaw(LPCSTR fmt, ...);
    std::string m_s;
};

// ---------------------------------------------------------------------------------------------
class CSize : public SIZE {
public:
    CSize() { cx = cy = 0; }
    CSize(int x, int y) { cx = x; cy = y; }
    CSize(SIZE s) { cx = s.cx; cy = s.cy; }
    CSize(POINT p) { cx = p.x; cy = p.y; }
    // The low word is the width and the high word the height, both sign-extended through short:
    // 0xFFFB000A gives cx = 10 and cy = -5.
    explicit CSize(DWORD dw) { cx = (short)LOWORD(dw); cy = (short)HIWORD(dw); }
    BOOL operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    BOOL operator!=(SIZE s) const { return !(*this == s); }
    void operator+=(SIZE s) { cx += s.cx; cy += s.cy; }
    void operator-=(SIZE s) { cx -= s.cx; cy -= s.cy; }
    CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
};

class CPoint : public POINT {
public:
    CPoint() { x = y = 0; }
    CPoint(int ix, int iy) { x = ix; y = iy; }
    CPoint(POINT p) { x = p.x; y = p.y; }
    CPoint(SIZE s) { x = s.cx; y = s.cy; }
    // Unpacks the form in which mouse messages carry a position. The casts to short keep negative
    // coordinates, as on a monitor left of the primary one: 0x0014FFF6 gives x = -10, y = 20;
    // without them x would be 65526.
    explicit CPoint(DWORD dw) { x = (short)LOWORD(dw); y = (short)HIWORD(dw); }
    void Offset(int dx, int dy) { x += dx; y += dy; }
    void Offset(POINT p) { x += p.x; y += p.y; }
    void Offset(SIZE s) { x += s.cx; y += s.cy; }
    BOOL operator==(POINT p) const { return x == p.x && y == p.y; }
    BOOL operator!=(POINT p) const { return !(*this == p); }
    void operator+=(SIZE s) { x += s.cx; y += s.cy; }
    void operator-=(SIZE s) { x -= s.cx; y -= s.cy; }
    void operator+=(POINT p) { x += p.x; y += p.y; }
    void operator-=(POINT p) { x -= p.x; y -= p.y; }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    // The distance between two points is a CSize, while a point less a SIZE stays a point: (10,20)
    // - (4,5) is the size (6,15).
    CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
};

class CRect : public RECT {
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT& r) { left = r.left; top = r.top; right = r.right; bottom = r.bottom; }
    // Null gives the all-zero rectangle. CopyRect and EqualRect make no such check and need a
    // valid pointer.
    CRect(LPCRECT r) { if (r) *(RECT*)this = *r; else left = top = right = bottom = 0; }
    // A corner and an extent: (10,20) with size (30,40) gives right = 40 and bottom = 60.
    CRect(POINT p, SIZE s) { left = p.x; top = p.y; right = p.x + s.cx; bottom = p.y + s.cy; }
    CRect(POINT tl, POINT br) { left = tl.x; top = tl.y; right = br.x; bottom = br.y; }

    // Negative while left lies to the right of right, as after a drag to the left, until the
    // rectangle is normalized.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // Views left and top as a CPoint, and BottomRight does the same for right and bottom. This
    // relies on RECT storing the pairs in that order and on CPoint adding no data or virtual
    // functions to POINT. The result refers into the rectangle, so assigning to it moves that
    // corner and changes the size.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(this); }
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(this); }
    const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
    // Integer division drops the fraction toward zero: edges 0 and 5 give 2, edges -5 and 0 give
    // -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // True also for inverted edges. (5,5,5,5) is empty but not null, since IsRectNull wants all
    // four values to be zero.
    BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
    BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
    // The right and bottom edges lie outside: (0,0,10,10) contains (9,9) but not (10,10), so
    // adjoining rectangles do not share a point. An inverted rectangle contains no point.
    BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRectEmpty() { left = top = right = bottom = 0; }
    void CopyRect(LPCRECT r) { *(RECT*)this = *r; }
    BOOL EqualRect(LPCRECT r) const { return left == r->left && top == r->top && right == r->right && bottom == r->bottom; }
    // Moves both opposite sides, so the width grows by twice x: (10,10,20,20) inflated by (2,3)
    // becomes (8,7,22,23), 14 wide and 16 high.
    void InflateRect(int x, int y) { left -= x; top -= y; right += x; bottom += y; }
    void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
    // Here r holds four margins, one for each side, not an area.
    void InflateRect(LPCRECT r) { left -= r->left; top -= r->top; right += r->right; bottom += r->bottom; }
    void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    void DeflateRect(int x, int y) { InflateRect(-x, -y); }
    void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
    void DeflateRect(LPCRECT r) { left += r->left; top += r->top; right -= r->right; bottom -= r->bottom; }
    void DeflateRect(int l, int t, int r, int b) { left += l; top += t; right -= r; bottom -= b; }
    void OffsetRect(int x, int y) { left += x; right += x; top += y; bottom += y; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    // The right edge must be set first, since Width() still needs the old left. With edges 10 and
    // 30 and x = 50, right becomes 20 + 50 = 70 and then left 50; in the opposite order the width
    // would be read as -20. MoveToY depends on the same order.
    void MoveToX(int x) { right = Width() + x; left = x; }
    void MoveToY(int y) { bottom = Height() + y; top = y; }
    void MoveToXY(int x, int y) { MoveToX(x); MoveToY(y); }
    void NormalizeRect();
    BOOL IntersectRect(LPCRECT a, LPCRECT b);
    BOOL UnionRect(LPCRECT a, LPCRECT b);
    // The leading :: reaches the Win32 function, which this member's name would otherwise hide.
    BOOL SubtractRect(LPCRECT a, LPCRECT b) { return ::SubtractRect(this, a, b); }

    BOOL operator==(const RECT& r) const { return EqualRect(&r); }
    BOOL operator!=(const RECT& r) const { return !EqualRect(&r); }
    void operator+=(POINT p) { OffsetRect(p); }
    void operator-=(POINT p) { OffsetRect(-p.x, -p.y); }
    void operator+=(SIZE s) { OffsetRect(s); }
    void operator-=(SIZE s) { OffsetRect(-s.cx, -s.cy); }
    // This rectangle is source and destination at once, so IntersectRect, and UnionRect below,
    // must have read what they need from a before they overwrite it.
    void operator&=(const RECT& r) { IntersectRect(this, &r); }
    void operator|=(const RECT& r) { UnionRect(this, &r); }
    CRect operator+(POINT p) const { CRect r(*this); r.OffsetRect(p); return r; }
    CRect operator-(POINT p) const { CRect r(*this); r.OffsetRect(-p.x, -p.y); return r; }
    CRect operator&(const RECT& o) const { CRect r; r.IntersectRect(this, &o); return r; }
    CRect operator|(const RECT& o) const { CRect r; r.UnionRect(this, &o); return r; }
};

// ---------------------------------------------------------------------------------------------
class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    // The share values are codes, not independent bits: shareDenyRead (0x30) contains the bits of
    // shareExclusive and shareDenyWrite, so mask with 0x70 and compare. The access mode is
    // likewise a code in the low two bits. modeRead and shareCompat are 0 and cannot be tested
    // with &.
    enum OpenFlags {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };
    // The values equal the Win32 FILE_BEGIN, FILE_CURRENT and FILE_END.
    enum SeekPosition { begin = 0, current = 1, end = 2 };
    static const HANDLE hFileNull;

    CFile();
    explicit CFile(HANDLE hFile);
    // Throws CFileException* when the file cannot be opened.
    CFile(LPCSTR lpszFileName, UINT nOpenFlags);
    ~CFile() override;

    // FALSE with the cause in *pError (when given) when the file cannot be opened.
    virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    // Bytes read (less than asked at the end of the file); throws CFileException* on an error.
    virtual UINT Read(void* lpBuf, UINT nCount);
    // Throws CFileException* when not all bytes could be written.
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual LONG Seek(LONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    DWORD SeekToEnd() { return (DWORD)Seek(0, end); }
    virtual DWORD GetLength() const;
    virtual void SetLength(DWORD dwNewLen);
    virtual DWORD GetPosition() const;
    virtual void Flush();
    virtual void Close();
    virtual void Abort();
    CString GetFileName() const;
    CString GetFilePath() const { return m_strFileName; }
    CString GetFileTitle() const;
    HANDLE m_hFile;
    // Lends the handle to Win32 calls. Closing it there would leave m_hFile holding a dead handle,
    // so use Close() instead.
    operator HANDLE() const { return m_hFile; }

    static void PASCAL Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);
    static void PASCAL Remove(LPCSTR lpszFileName);

protected:
    BOOL m_bCloseOnDelete;
    CString m_strFileName;
};

class CFileFind : public CObject {
    DECLARE_DYNAMIC(CFileFind)
public:
    CFileFind();
    ~CFileFind() override;
    BOOL FindFile(LPCSTR pstrName = nullptr, DWORD dwUnused = 0);
    BOOL FindNextFile();
    void Close();
    CString GetFileName() const;
    CString GetFilePath() const;
    CString GetFileTitle() const;
    CString GetRoot() const { return m_strRoot; }
    DWORD GetLength() const;
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsDots() const;
    BOOL MatchesMask(DWORD dwMask) const;

private:
    HANDLE m_hFind;
    WIN32_FIND_DATAA m_found;
    WIN32_FIND_DATAA m_next;
    BOOL m_bHaveNext;
    BOOL m_bHaveFound;
    CString m_strRoot;
};

// ---------------------------------------------------------------------------------------------
// Binary archive over a file: values little-endian as they lie in memory, strings with the
// framework's length prefix (one byte below 255, else 0xFF and a WORD below 0xFFFF, else
// 0xFF 0xFFFF and a DWORD). A scalar read past the end throws CArchiveException* (endOfFile);
// the RECT, POINT and SIZE reads use Read and leave a short read unreported.
class CArchive {
public:
    // store is 0 and has no bit to test, so storing means that the load bit is absent.
    // bNoFlushOnDelete combines with either: store with it is 2 and still stores, load with it is
    // 3 and still loads.
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    ~CArchive();
    // A copy would share the raw buffer pointer but keep a position of its own, and the two would
    // then disagree about what has been read or written.
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    // Because of the buffer, the file's own position need not match the archive's, so direct
    // access to the file has to allow for bytes still held here.
    CFile* GetFile() const { return m_pFile; }

    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    void Flush();
    void Close();
    void Abort();

    // The argument's type decides how many bytes go to the file: a short takes 2, an int 4.
    // Changing the type of a stored member therefore changes the file format, and the matching >>
    // must use a type of the same size.
    CArchive& operator<<(BYTE v) { return WriteRaw(&v, sizeof v); }
    CArchive& operator<<(char v) { return WriteRaw(&v, sizeof v); }
    // Goes through a BYTE, so the file holds exactly 0 or 1 in one byte.
    CArchive& operator<<(bool v) { BYTE b = v ? 1 : 0; return WriteRaw(&b, 1); }
    CArchive& operator<<(WORD v) { return WriteRaw(&v, sizeof v); }
    CArchive& operator<<(short v) { return WriteRaw(&v, sizeof v); }
    CArchive& operator<<(int v) { return WriteRaw(&v, sizeof v); }
    CArchive& operator<<(unsigned v) { return WriteRaw(&v, sizeof v); }
    // LONG and DWORD have the size of int and unsigned here but are distinct types to the
    // compiler; without these overloads such a call would be ambiguous.
    CArchive& operator<<(LONG v) { return WriteRaw(&v, sizeof v); }
    CArchive& operator<<(DWORD v) { return WriteRaw(&v, sizeof v); }
    CArchive& operator<<(LONGLONG v) { return WriteRaw(&v, sizeof v); }
    CArchive& operator<<(ULONGLONG v) { return WriteRaw(&v, sizeof v); }
    CArchive& operator<<(float v) { return WriteRaw(&v, sizeof v); }
    CArchive& operator<<(double v) { return WriteRaw(&v, sizeof v); }
    CArchive& operator<<(const CString& s);
    // A null pointer is written as an empty string, because the temporary CString turns it into
    // one.
    CArchive& operator<<(LPCSTR psz) { return *this << CString(psz); }
    CArchive& operator<<(const RECT& r) { Write(&r, sizeof r); return *this; }
    CArchive& operator<<(const POINT& p) { Write(&p, sizeof p); return *this; }
    CArchive& operator<<(const SIZE& s) { Write(&s, sizeof s); return *this; }

    CArchive& operator>>(BYTE& v) { return ReadRaw(&v, sizeof v); }
    CArchive& operator>>(char& v) { return ReadRaw(&v, sizeof v); }
    // Any nonzero byte reads as true. At the end of the file ReadRaw throws before b is used, and
    // v keeps its old value.
    CArchive& operator>>(bool& v) { BYTE b; ReadRaw(&b, 1); v = b != 0; return *this; }
    CArchive& operator>>(WORD& v) { return ReadRaw(&v, sizeof v); }
    CArchive& operator>>(short& v) { return ReadRaw(&v, sizeof v); }
    CArchive& operator>>(int& v) { return ReadRaw(&v, sizeof v); }
    CArchive& operator>>(unsigned& v) { return ReadRaw(&v, sizeof v); }
    CArchive& operator>>(LONG& v) { return ReadRaw(&v, sizeof v); }
    CArchive& operator>>(DWORD& v) { return ReadRaw(&v, sizeof v); }
    CArchive& operator>>(LONGLONG& v) { return ReadRaw(&v, sizeof v); }
    CArchive& operator>>(ULONGLONG& v) { return ReadRaw(&v, sizeof v); }
    CArchive& operator>>(float& v) { return ReadRaw(&v, sizeof v); }
    CArchive& operator>>(double& v) { return ReadRaw(&v, sizeof v); }
    CArchive& operator>>(CString& s);
    // A caller that has to notice a short read calls Read itself and compares the count with
    // sizeof(RECT), 16 bytes.
    CArchive& operator>>(RECT& r) { Read(&r, sizeof r); return *this; }
    CArchive& operator>>(POINT& p) { Read(&p, sizeof p); return *this; }
    CArchive& operator>>(SIZE& s) { Read(&s, sizeof s); return *this; }

    UINT m_nMode;

private:
    CArchive& WriteRaw(const void* p, UINT n) { Write(p, n); return *this; }
    CArchive& ReadRaw(void* p, UINT n);
    void FillBuffer();

    CFile* m_pFile;
    BYTE* m_buf;
    UINT m_bufSize;
    UINT m_cur;  // next byte in the buffer
    UINT m_max;  // end of valid bytes (loading) or of written bytes (storing)
    BOOL m_bUserBuf;
};

// Declared here for the exception reports; defined with the application object.
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// A literal 0 fits this overload and the pointer ones equally well and does not compile; cast it
// to UINT.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
// The same box with a UTF-16 text, which keeps its language whatever the process's code page.
int AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// A string-table entry of the module's resources as UTF-16 (empty when absent), for texts that
// must keep their language whatever the process's code page.
std::wstring AfxLoadStringW(UINT nID);
// Applies to later lookups across the module, not just to the caller's. Passing null goes back to
// the instance handle.
void AfxSetResourceHandle(HINSTANCE hInstResource);
LPCSTR AfxGetAppName();
