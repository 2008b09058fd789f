// Files, file search and archives.
#include "afxwin.h"
#include <vector>
#include <algorithm>

// Wraps Win32 file handles, directory searches and buffered archives that read or write through a
// CFile. File errors become exceptions carrying the system error and the file name, except in
// Open, which returns FALSE and fills the caller's exception object. A search reads one entry
// ahead, so it can tell with each entry whether another follows. An archive keeps one buffer for
// either loading or storing, and its file must outlive it, because closing the archive still
// writes pending bytes or moves the file position back.
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CFileFind, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(FALSE) {}

// A handle passed in stays the caller's as far as the destructor goes; an explicit Close or Abort
// does close it.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(FALSE) {
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName.c_str());
}

CFile::~CFile() {
    if (m_hFile != INVALID_HANDLE_VALUE && m_bCloseOnDelete) ::CloseHandle(m_hFile);
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    // The previous file is closed first, so after a failed Open the object holds no file at all.
    if (m_hFile != INVALID_HANDLE_VALUE) Close();
    if (!lpszFileName || !*lpszFileName) {
        if (pError) { pError->m_cause = CFileException::badPath; pError->m_lOsError = ERROR_INVALID_NAME; pError->m_strFileName.clear(); }
        return FALSE;
    }
    DWORD access = 0;
    switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default:
        if (pError) { pError->m_cause = CFileException::genericException; pError->m_lOsError = ERROR_INVALID_PARAMETER; pError->m_strFileName = lpszFileName; }
        return FALSE;
    }
    DWORD share = 0;
    // Compatibility mode is treated as exclusive, and so are undefined combinations.
    switch (nOpenFlags & 0x70) {
    case shareCompat:
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0; break;
    }
    // The handle can be inherited by child processes unless modeNoInherit is given.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, (nOpenFlags & modeNoInherit) ? FALSE : TRUE};
    DWORD create;
    // With modeCreate an existing file is emptied, unless modeNoTruncate asks to keep its
    // contents. Without modeCreate the file must already exist.
    if (nOpenFlags & modeCreate) create = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    else create = OPEN_EXISTING;
    HANDLE h = ::CreateFileA(lpszFileName, access, share, &sa, create, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (pError) {
            // Read before anything else, since a later system call could overwrite the error code.
            DWORD err = ::GetLastError();
            pError->m_lOsError = (LONG)err;
            pError->m_cause = CFileException::OsErrorToException((LONG)err);
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    char full[MAX_PATH];
    DWORD n = ::GetFullPathNameA(lpszFileName, MAX_PATH, full, nullptr);
    // The full path keeps the name meaningful after the current directory changes. If it does not
    // fit the buffer, the name is kept as given.
    m_strFileName = (n > 0 && n < MAX_PATH) ? full : lpszFileName;
    return TRUE;
}

// Must follow the failed system call directly, because it takes the cause from GetLastError.
static void ThrowOsError(const CString& name) {
    DWORD err = ::GetLastError();
    AfxThrowFileException(CFileException::OsErrorToException((LONG)err), (LONG)err, name);
}

// Returning fewer bytes than asked, or 0, is not an error: it is how the end of the file shows.
UINT CFile::Read(void* lpBuf, UINT nCount) {
    if (nCount == 0) return 0;
    DWORD got = 0;
    if (!::ReadFile(m_hFile, lpBuf, nCount, &got, nullptr)) ThrowOsError(m_strFileName);
    return got;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0) return;
    DWORD put = 0;
    if (!::WriteFile(m_hFile, lpBuf, nCount, &put, nullptr)) ThrowOsError(m_strFileName);
    // A write that succeeds but is short is reported as a full disk.
    if (put != nCount) AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

LONG CFile::Seek(LONG lOff, UINT nFrom) {
    DWORD pos = ::SetFilePointer(m_hFile, lOff, nullptr, nFrom);
    // The failure value 0xFFFFFFFF can also be a valid low half of a position, so only the error
    // code decides.
    if (pos == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) ThrowOsError(m_strFileName);
    return (LONG)pos;
}

DWORD CFile::GetLength() const {
    DWORD size = ::GetFileSize(m_hFile, nullptr);
    if (size == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) ThrowOsError(m_strFileName);
    return size;
}

// Leaves the file position at the new end.
void CFile::SetLength(DWORD dwNewLen) {
    Seek((LONG)dwNewLen, begin);
    if (!::SetEndOfFile(m_hFile)) ThrowOsError(m_strFileName);
}

DWORD CFile::GetPosition() const {
    DWORD pos = ::SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
    if (pos == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) ThrowOsError(m_strFileName);
    return pos;
}

void CFile::Flush() {
    if (m_hFile != INVALID_HANDLE_VALUE && !::FlushFileBuffers(m_hFile)) ThrowOsError(m_strFileName);
}

void CFile::Close() {
    BOOL failed = FALSE;
    if (m_hFile != INVALID_HANDLE_VALUE) failed = !::CloseHandle(m_hFile);
    // The object is reset before any throw, so a failed close is not tried again by the
    // destructor.
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    if (failed) ThrowOsError(m_strFileName);
}

// Closes like Close but ignores errors, which suits clean-up after another failure.
void CFile::Abort() {
    if (m_hFile != INVALID_HANDLE_VALUE) ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
}

CString CFile::GetFileName() const {
    int slash = m_strFileName.ReverseFind('\\');
    int fwd = m_strFileName.ReverseFind('/');
    if (fwd > slash) slash = fwd;
    return m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const {
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Left(dot) : name;
}

void CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName) {
    if (!::MoveFileA(lpszOldName, lpszNewName)) ThrowOsError(lpszOldName);
}

void CFile::Remove(LPCSTR lpszFileName) {
    if (!::DeleteFileA(lpszFileName)) ThrowOsError(lpszFileName);
}

// ---------------------------------------------------------------------------------------------
CFileFind::CFileFind() : m_hFind(INVALID_HANDLE_VALUE), m_found{}, m_next{}, m_bHaveNext(FALSE), m_bHaveFound(FALSE) {}

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close() {
    if (m_hFind != INVALID_HANDLE_VALUE) ::FindClose(m_hFind);
    m_hFind = INVALID_HANDLE_VALUE;
    m_bHaveNext = m_bHaveFound = FALSE;
}

BOOL CFileFind::FindFile(LPCSTR pstrName, DWORD) {
    Close();
    CString pattern = pstrName ? pstrName : "*.*";
    int slash = std::max(pattern.ReverseFind('\\'), pattern.ReverseFind('/'));
    // The folder is kept because the system returns bare names: "C:\logs\*.txt" gives "C:\logs",
    // which GetFilePath puts in front again.
    m_strRoot = slash >= 0 ? pattern.Left(slash) : CString();
    m_hFind = ::FindFirstFileA(pattern, &m_next);
    m_bHaveNext = m_hFind != INVALID_HANDLE_VALUE;
    return m_bHaveNext;
}

// Makes the entry read ahead current, then reads the next. With two matches, the first call
// returns TRUE and the second FALSE, yet the second entry is valid after it. Callers must
// therefore use the current entry before testing the result.
BOOL CFileFind::FindNextFile() {
    if (!m_bHaveNext) return FALSE;
    m_found = m_next;
    m_bHaveFound = TRUE;
    m_bHaveNext = ::FindNextFileA(m_hFind, &m_next);
    return m_bHaveNext;
}

CString CFileFind::GetFileName() const { return m_bHaveFound ? CString(m_found.cFileName) : CString(); }

CString CFileFind::GetFilePath() const {
    if (!m_bHaveFound) return CString();
    return m_strRoot.IsEmpty() ? GetFileName() : m_strRoot + "\\" + GetFileName();
}

CString CFileFind::GetFileTitle() const {
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    // A dot in first place does not start an extension, so ".profile" is returned whole.
    return dot > 0 ? name.Left(dot) : name;
}

DWORD CFileFind::GetLength() const { return m_bHaveFound ? m_found.nFileSizeLow : 0; }

BOOL CFileFind::IsDots() const {
    if (!m_bHaveFound || !IsDirectory()) return FALSE;
    return strcmp(m_found.cFileName, ".") == 0 || strcmp(m_found.cFileName, "..") == 0;
}

// One matching attribute bit is enough.
BOOL CFileFind::MatchesMask(DWORD dwMask) const { return m_bHaveFound && (m_found.dwFileAttributes & dwMask) != 0; }

// ---------------------------------------------------------------------------------------------
CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_nMode(nMode), m_pFile(pFile), m_buf(nullptr), m_bufSize(0), m_cur(0), m_max(0), m_bUserBuf(FALSE) {
    if (lpBuf && nBufSize > 0) {  // the caller's buffer, at the caller's size
        m_bufSize = (UINT)nBufSize;
        m_buf = (BYTE*)lpBuf;
        m_bUserBuf = TRUE;
    } else {
        // Smaller sizes, zero and negative ones included, are raised to 128 bytes.
        m_bufSize = (UINT)std::max(nBufSize, 128);
        m_buf = new BYTE[m_bufSize];
    }
}

// Flushes pending data unless bNoFlushOnDelete is set. Exceptions are swallowed because they must
// not leave a destructor; call Close first to learn of write errors.
CArchive::~CArchive() {
    if (m_pFile && !(m_nMode & bNoFlushOnDelete)) {
        try {
            Close();
        } catch (CException* e) {
            e->Delete();
        } catch (...) {
        }
    }
    Abort();
}

void CArchive::Abort() {
    // A buffer supplied by the caller is never freed here.
    if (m_buf && !m_bUserBuf) delete[] m_buf;
    m_buf = nullptr;
    m_pFile = nullptr;
}

// Detaches from the file without closing it. If the flush throws, the archive stays attached.
void CArchive::Close() {
    if (!m_pFile) return;
    Flush();
    m_pFile = nullptr;
}

void CArchive::Flush() {
    if (!m_pFile) return;
    if (IsStoring()) {
        if (m_max) m_pFile->Write(m_buf, m_max);
        m_max = 0;
    } else if (m_cur < m_max) {
        // Give the unread bytes back to the file.
        m_pFile->Seek(-(LONG)(m_max - m_cur), CFile::current);
        m_cur = m_max = 0;
    }
}

// Collects bytes in the buffer, where m_max counts those pending, and writes to the file only when
// more data meets a full buffer. The last part therefore waits for Flush or Close.
void CArchive::Write(const void* lpBuf, UINT nMax) {
    if (!m_pFile) AfxThrowArchiveException(CArchiveException::genericException);
    if (IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly, m_pFile->GetFilePath());
    const BYTE* p = (const BYTE*)lpBuf;
    while (nMax) {
        if (m_max == m_bufSize) {
            m_pFile->Write(m_buf, m_max);
            m_max = 0;
        }
        UINT n = std::min(nMax, m_bufSize - m_max);
        memcpy(m_buf + m_max, p, n);
        m_max += n;
        p += n;
        nMax -= n;
    }
}

void CArchive::FillBuffer() {
    m_cur = 0;
    m_max = m_pFile->Read(m_buf, m_bufSize);
}

UINT CArchive::Read(void* lpBuf, UINT nMax) {
    if (!m_pFile) AfxThrowArchiveException(CArchiveException::genericException);
    if (IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, m_pFile->GetFilePath());
    BYTE* p = (BYTE*)lpBuf;
    UINT done = 0;
    while (done < nMax) {
        // All buffered bytes are used up. A refill that brings none means end of file, and the
        // short count is returned.
        if (m_cur == m_max) {
            FillBuffer();
            if (m_max == 0) break;
        }
        UINT n = std::min(nMax - done, m_max - m_cur);
        memcpy(p + done, m_buf + m_cur, n);
        m_cur += n;
        done += n;
    }
    return done;
}

// For data that must be complete: a short read throws endOfFile.
CArchive& CArchive::ReadRaw(void* p, UINT n) {
    if (Read(p, n) != n) AfxThrowArchiveException(CArchiveException::endOfFile, m_pFile ? (LPCSTR)m_pFile->GetFilePath() : nullptr);
    return *this;
}

CArchive& CArchive::operator<<(const CString& s) {
    // The length prefix grows with the string: 5 is one byte, 300 is 0xFF and a WORD, and 70000 is
    // 0xFF, 0xFFFF and a DWORD. Lengths from 0xFFFE up take the long form because the WORD 0xFFFE
    // marks wide text when reading.
    DWORD len = (DWORD)s.GetLength();
    if (len < 0xFF) {
        *this << (BYTE)len;
    } else if (len < 0xFFFE) {
        *this << (BYTE)0xFF << (WORD)len;
    } else {
        *this << (BYTE)0xFF << (WORD)0xFFFF << len;
    }
    Write((LPCSTR)s, len);
    return *this;
}

// Length prefix; a 0xFFFE marker announces UTF-16 characters. Returns the character count.
static DWORD ReadStringLength(CArchive& ar, bool& wide) {
    wide = false;
    BYTE b;
    ar >> b;
    if (b < 0xFF) return b;
    WORD w;
    ar >> w;
    if (w == 0xFFFE) {
        wide = true;
        // After the marker the real length follows, in the same growing form.
        ar >> b;
        if (b < 0xFF) return b;
        ar >> w;
    }
    if (w < 0xFFFF) return w;
    DWORD d;
    ar >> d;
    return d;
}

CArchive& CArchive::operator>>(CString& s) {
    bool wide;
    DWORD len = ReadStringLength(*this, wide);
    DWORD bytes = wide ? len * 2 : len;
    // Doubling a larger count would overflow 32 bits, so it is refused before bytes is used.
    if (wide && len > 0x7FFFFFFF) AfxThrowArchiveException(CArchiveException::badIndex);
    // Read in pieces, so that a damaged length runs into the end of the file before it can
    // claim a huge allocation.
    std::string data;
    const DWORD chunk = 65536;
    while (data.size() < bytes) {
        DWORD n = std::min<DWORD>(chunk, bytes - (DWORD)data.size());
        size_t at = data.size();
        data.resize(at + n);
        ReadRaw(&data[at], n);
    }
    if (wide) {
        // The first call only measures and the second converts. The explicit count means that no
        // terminator is needed in the data or added to the result.
        int n = ::WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)data.data(), (int)len, nullptr, 0, nullptr, nullptr);
        std::string ansi((size_t)std::max(n, 0), '\0');
        if (n > 0) ::WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)data.data(), (int)len, &ansi[0], n, nullptr, nullptr);
        s = CString(ansi);
    } else {
        s = CString(data);
    }
    return *this;
}
