// Root object, run-time classes, exceptions and strings.
#include "afxwin.h"
#include <stdio.h>
#include <new>
#include <algorithm>
#include <vector>

// Supplies the base services of the framework: run-time class lookup, exception objects with
// readable messages, a byte string class and rectangle helpers. Static initializers link class
// records into one list, which is then searched by name to create objects. Errors are thrown as
// pointers to heap objects, and a handler gets the text through GetErrorMessage and releases the
// object with Delete. The string methods clamp or reject odd indexes before they touch the
// underlying std::string, so out-of-range arguments give shortened or empty results.
AFX_MODULE_STATE* AfxGetStaticModuleState() {
    static AFX_MODULE_STATE state{};
    return &state;
}

// ---------------------------------------------------------------------------------------------
static CRuntimeClass*& FirstClass() {
    // A function-local static is ready at its first use, so class records in other source files
    // can register during static initialization in whatever order that runs.
    static CRuntimeClass* first = nullptr;
    return first;
}

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) {
    // Records are pushed at the front, so the class registered last is found first. The record
    // itself is linked in and must outlive the list.
    pNewClass->m_pNextClass = FirstClass();
    FirstClass() = pNewClass;
}

CObject* CRuntimeClass::CreateObject() {
    // A class without a creation function gives null.
    if (!m_pfnCreateObject) return nullptr;
    try {
        return m_pfnCreateObject();
    } catch (CException* e) {
        // A failed construction is reported as null: framework exceptions are released here, and
        // other C++ exceptions are swallowed below.
        e->Delete();
    } catch (...) {
    }
    return nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    // The walk starts at the class itself, so a class counts as derived from itself. A null
    // argument gives FALSE, because the loop ends before it compares a null record.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == pBaseClass) return TRUE;
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName) {
    if (!lpszClassName) return nullptr;
    // Compares names exactly, including case, and takes time in proportion to the number of
    // registered classes.
    for (CRuntimeClass* c = FirstClass(); c; c = c->m_pNextClass)
        if (strcmp(c->m_lpszClassName, lpszClassName) == 0) return c;
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
    CRuntimeClass* c = FromName(lpszClassName);
    return c ? c->CreateObject() : nullptr;
}

// The root record: its null base ends the walk in IsDerivedFrom, and schema 0xFFFF is the mark
// that IsSerializable reads as "not serializable".
CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), 0xFFFF, nullptr, nullptr, nullptr};
static AFX_CLASSINIT _init_CObject(&CObject::classCObject);
CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
void CObject::Serialize(CArchive&) {}
// GetRuntimeClass returns the record of the object's dynamic class, and the search goes up from
// there.
BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }
BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

// ---------------------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

void CException::Delete() {
    // Only objects marked for auto-delete free themselves. The caller must not use the pointer
    // afterwards in either case.
    if (m_bAutoDelete) delete this;
}

static BOOL CopyMessage(LPCSTR text, LPSTR out, UINT nMax) {
    if (!out || nMax == 0) return FALSE;
    // lstrcpynA copies at most nMax - 1 characters and adds the terminator, so a long message is
    // cut. A buffer of 8 receives "Out of " from "Out of memory.".
    lstrcpynA(out, text, (int)nMax);
    return TRUE;
}

BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    if (pnHelpContext) *pnHelpContext = 0;
    // The buffer is made an empty string even though FALSE says there is no message, so a caller
    // that ignores the result does not read garbage.
    if (lpszError && nMaxError) *lpszError = 0;
    return FALSE;
}

int CException::ReportError(UINT nType, UINT nMessageID) {
    char text[512];
    // The exception's own text comes first, then the caller's string resource, then the fixed
    // sentence.
    if (GetErrorMessage(text, sizeof text)) return AfxMessageBox(text, nType);
    if (nMessageID) return AfxMessageBox(nMessageID, nType);
    return AfxMessageBox("An unexpected error occurred.", nType);
}

BOOL CMemoryException::GetErrorMessage(LPSTR s, UINT n, PUINT ctx) {
    if (ctx) *ctx = 0;
    return CopyMessage("Out of memory.", s, n);
}

BOOL CNotSupportedException::GetErrorMessage(LPSTR s, UINT n, PUINT ctx) {
    if (ctx) *ctx = 0;
    return CopyMessage("Unsupported operation was attempted.", s, n);
}

CFileException::CFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName ? lpszFileName : "") {}

BOOL CFileException::GetErrorMessage(LPSTR s, UINT n, PUINT ctx) {
    // The cause code is the index into this table, so the order of the texts must follow the cause
    // values, and a new cause needs its text at the matching place.
    static const char* const texts[] = {
        "No error occurred.", "An unknown error occurred while accessing %s.", "%s was not found.",
        "%s contains an invalid path.", "%s could not be opened because there are too many open files.",
        "Access to %s was denied.", "An invalid file handle was associated with %s.",
        "%s could not be removed because it is the current directory.", "%s could not be created because the directory is full.",
        "Seek failed on %s.", "A hardware I/O error was reported while accessing %s.",
        "A sharing violation occurred while accessing %s.", "A locking violation occurred while accessing %s.",
        "Disk full while accessing %s.", "An attempt was made to access %s past its end."};
    if (ctx) *ctx = 0;
    // A cause outside the table is replaced by the generic one before it is used as an index.
    int c = (m_cause >= 0 && m_cause <= endOfFile) ? m_cause : genericException;
    char buf[MAX_PATH + 128];
    // A long file name is cut to the buffer by snprintf. The first text has no %s, and the spare
    // argument is then ignored.
    snprintf(buf, sizeof buf, texts[c], m_strFileName.empty() ? "an unnamed file" : m_strFileName.c_str());
    return CopyMessage(buf, s, n);
}

// Folds many system codes into few causes, for example four kinds of bad path into badPath. Codes
// not listed become genericException, so keep the original code in m_lOsError when the detail
// matters.
int CFileException::OsErrorToException(LONG lOsError) {
    switch (lOsError) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_CANNOT_MAKE: return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
    }
}

CArchiveException::CArchiveException(int cause, LPCSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName ? lpszArchiveName : "") {}

BOOL CArchiveException::GetErrorMessage(LPSTR s, UINT n, PUINT ctx) {
    // Indexed by the archive cause in the same way as the file table, with badSchema as the last
    // valid entry.
    static const char* const texts[] = {
        "No error occurred.", "An unknown error occurred while accessing %s.",
        "An attempt was made to write to %s while it was open for reading.",
        "An attempt was made to access %s past its end.",
        "An attempt was made to read from %s while it was open for writing.",
        "%s has a bad format.", "%s contained an unexpected object.", "%s contains an incorrect schema."};
    if (ctx) *ctx = 0;
    int c = (m_cause >= 0 && m_cause <= badSchema) ? m_cause : genericException;
    char buf[MAX_PATH + 128];
    snprintf(buf, sizeof buf, texts[c], m_strFileName.empty() ? "an unnamed file" : m_strFileName.c_str());
    return CopyMessage(buf, s, n);
}

// The throw helpers throw pointers, so a handler must catch by pointer, such as CException*, and
// call Delete when done.
void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowUserException() { throw new CUserException; }
void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName) {
    throw new CFileException(cause, lOsError, lpszFileName);
}
void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName) {
    throw new CArchiveException(cause, lpszArchiveName);
}

// ---------------------------------------------------------------------------------------------
CString CString::Left(int n) const {
    if (n <= 0) return CString();
    // substr stops at the end of the string, so n may exceed the length.
    return CString(m_s.substr(0, (size_t)n));
}

CString CString::Right(int n) const {
    if (n <= 0) return CString();
    // Without this test the subtraction below would wrap around for n larger than the length.
    if ((size_t)n >= m_s.size()) return *this;
    return CString(m_s.substr(m_s.size() - (size_t)n));
}

// The full length is a sufficient count for any start, because the two-argument form cuts it at
// the end.
CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    // A negative start is moved to 0 without shortening the count: Mid(-2, 3) of "abcdef" is
    // "abc".
    if (first < 0) first = 0;
    if (count < 0 || (size_t)first >= m_s.size()) return CString();
    return CString(m_s.substr((size_t)first, (size_t)count));
}

int CString::Find(char ch, int start) const {
    // A start equal to the length is allowed and finds no character. Anything beyond it gives -1.
    if (start < 0 || (size_t)start > m_s.size()) return -1;
    size_t p = m_s.find(ch, (size_t)start);
    return p == std::string::npos ? -1 : (int)p;
}

int CString::Find(LPCSTR sub, int start) const {
    if (!sub || start < 0 || (size_t)start > m_s.size()) return -1;
    size_t p = m_s.find(sub, (size_t)start);
    return p == std::string::npos ? -1 : (int)p;
}

int CString::ReverseFind(char ch) const {
    size_t p = m_s.rfind(ch);
    return p == std::string::npos ? -1 : (int)p;
}

int CString::FindOneOf(LPCSTR set) const {
    if (!set) return -1;
    size_t p = m_s.find_first_of(set);
    return p == std::string::npos ? -1 : (int)p;
}

// A fixed set of blanks keeps trimming independent of the locale and works for negative char
// values too.
static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

CString& CString::TrimRight() {
    while (!m_s.empty() && IsBlank(m_s.back())) m_s.pop_back();
    return *this;
}

CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < m_s.size() && IsBlank(m_s[i])) ++i;
    // The blanks are counted first and erased in one step, so the remaining text moves only once.
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimRight(char ch) {
    while (!m_s.empty() && m_s.back() == ch) m_s.pop_back();
    return *this;
}

CString& CString::TrimLeft(char ch) {
    size_t i = 0;
    while (i < m_s.size() && m_s[i] == ch) ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::MakeUpper() {
    // The cast is required: toupper is undefined for negative values, which bytes above 127 have
    // when char is signed.
    for (char& c : m_s) c = (char)toupper((unsigned char)c);
    return *this;
}

CString& CString::MakeLower() {
    for (char& c : m_s) c = (char)tolower((unsigned char)c);
    return *this;
}

int CString::Replace(LPCSTR from, LPCSTR to) {
    // An empty search text would match at each position and never finish, so it counts as no
    // match.
    if (!from || !*from) return 0;
    std::string f(from), t(to ? to : "");
    int n = 0;
    // The search resumes after the inserted text, so a replacement containing the search text is
    // not replaced again. Replacing "a" by "aa" in "aba" gives "aabaa" and returns 2.
    for (size_t p = m_s.find(f); p != std::string::npos; p = m_s.find(f, p + t.size())) {
        m_s.replace(p, f.size(), t);
        ++n;
    }
    return n;
}

int CString::Replace(char from, char to) {
    int n = 0;
    for (char& c : m_s)
        if (c == from) { c = to; ++n; }
    return n;
}

int CString::Insert(int index, LPCSTR psz) {
    if (index < 0) index = 0;
    // An index past the end appends: Insert(99, "x") on "abc" gives "abcx" and returns 4.
    if ((size_t)index > m_s.size()) index = (int)m_s.size();
    if (psz) m_s.insert((size_t)index, psz);
    return GetLength();
}

int CString::Delete(int index, int count) {
    if (index < 0) index = 0;
    // A count running past the end deletes only up to the end.
    if (count > 0 && (size_t)index < m_s.size()) m_s.erase((size_t)index, (size_t)count);
    return GetLength();
}

int CString::Remove(char ch) {
    size_t before = m_s.size();
    // std::remove only moves the kept characters to the front, and erase then cuts off the
    // leftover tail.
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return (int)(before - m_s.size());
}

void CString::FormatV(LPCSTR fmt, va_list args) {
    if (!fmt) { m_s.clear(); return; }
    va_list copy;
    // The first vsnprintf call uses up its argument list, so measuring works on a copy and args
    // stays intact for the real formatting.
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0) { m_s.clear(); return; }
    // One extra byte for the terminator. Formatting goes to a separate buffer, so an argument may
    // point into this same string.
    std::vector<char> buf((size_t)n + 1);
    vsnprintf(buf.data(), buf.size(), fmt, args);
    m_s.assign(buf.data(), (size_t)n);
}

void CString::FormatRaw(LPCSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
}

BOOL CString::LoadString(UINT nID) { return LoadString(AfxGetResourceHandle(), nID); }

BOOL CString::LoadString(HINSTANCE hInstance, UINT nID) {
    // A string table entry is at most 65535 characters; grow until it fits.
    for (int size = 256; size <= 65536; size *= 4) {
        std::vector<char> buf((size_t)size);
        int n = ::LoadStringA(hInstance, nID, buf.data(), size);
        if (n <= 0) { m_s.clear(); return FALSE; }
        m_s.assign(buf.data(), (size_t)n);
        // A result of size - 1 may have been cut, so it is read again with a larger buffer.
        // Anything shorter is complete.
        if (n < size - 1) break;
    }
    return TRUE;
}

std::wstring AfxLoadStringW(UINT nID) {
    const wchar_t* resource = nullptr;  // points into the loaded resource
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text and returns its
    // length. That text need not end in a null, so the length must be used for the copy.
    int length = ::LoadStringW(AfxGetResourceHandle(), nID, (LPWSTR)&resource, 0);
    return length > 0 && resource ? std::wstring(resource, (size_t)length) : std::wstring();
}

LPSTR CString::GetBuffer(int nMinBufLength) {
    // Only grows the string, and the added characters are nulls. Call ReleaseBuffer after writing,
    // or the padding stays part of the length.
    if (nMinBufLength > GetLength()) m_s.resize((size_t)nMinBufLength);
    return &m_s[0];
}

LPSTR CString::GetBufferSetLength(int nNewLength) {
    m_s.resize(nNewLength > 0 ? (size_t)nNewLength : 0);
    return &m_s[0];
}

void CString::ReleaseBuffer(int nNewLength) {
    // A negative length means "up to the first null". A given length may only shorten the string,
    // and a larger one is ignored.
    if (nNewLength < 0) m_s.resize(strlen(m_s.c_str()));
    else if ((size_t)nNewLength <= m_s.size()) m_s.resize((size_t)nNewLength);
}

// ---------------------------------------------------------------------------------------------
void CRect::NormalizeRect() {
    // Swaps crossed edges so that width and height are not negative: left 30 and right 10 become
    // 10 and 30.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

// The leading :: selects the Win32 function, as the plain name would find this member. The result
// is FALSE when the rectangles do not overlap, and this rectangle is then empty.
BOOL CRect::IntersectRect(LPCRECT a, LPCRECT b) { return ::IntersectRect(this, a, b); }
BOOL CRect::UnionRect(LPCRECT a, LPCRECT b) { return ::UnionRect(this, a, b); }
