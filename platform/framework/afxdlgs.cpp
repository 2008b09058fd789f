// File open and save dialogs.
#include "afxwin.h"
#include <algorithm>

// Shows the system's open or save dialog and splits the chosen path into its parts. The
// constructor fills m_ofn with pointers to the object's own buffers and strings, so these must
// stay in place until DoModal has run. The system writes the path into m_szFileName, from which
// the getters work.
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_ofn{}, m_bOpenFileDialog(bOpenFileDialog), m_szFileName{}, m_szFileTitle{} {
    m_pParentWnd = pParentWnd;
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.hInstance = AfxGetResourceHandle();
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = MAX_PATH;
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
    if (lpszDefExt) {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    // A longer name is cut to fit and still terminated.
    if (lpszFileName) lstrcpynA(m_szFileName, lpszFileName, MAX_PATH);
    if (lpszFilter) {
        // '|' separators become NULs; the string ends with two NULs.
        m_strFilter = lpszFilter;
        // Added whether or not the caller ended the filter, so "Text|*.txt" also gets its two
        // closing NULs.
        m_strFilter += "||";
        m_strFilter.Replace('|', '\0');
        // Taken after the edits, which may move the string's buffer.
        m_ofn.lpstrFilter = m_strFilter;
    }
}

INT_PTR CFileDialog::DoModal() {
    HWND owner = m_pParentWnd->GetSafeHwnd();
    if (!owner) {
        if (CWnd* main = AfxGetMainWnd()) owner = main->m_hWnd;
    }
    m_ofn.hwndOwner = owner;
    // The common dialogs' library is taken only while a dialog runs: a module importing it would
    // load it with every load of the module, and its unload does not give everything back.
    HMODULE library = ::LoadLibraryA("comdlg32.dll");
    if (!library) return IDCANCEL;
    using Run = BOOL(WINAPI*)(LPOPENFILENAMEA);
    const Run run = reinterpret_cast<Run>(reinterpret_cast<void*>(
        ::GetProcAddress(library, m_bOpenFileDialog ? "GetOpenFileNameA" : "GetSaveFileNameA")));
    const BOOL ok = run ? run(&m_ofn) : FALSE;
    ::FreeLibrary(library);
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetFileName() const {
    CString path = m_szFileName;
    // ReverseFind gives -1 when nothing is found, so a bare name starts at index 0 and is returned
    // whole.
    int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    // Only the last dot counts: "a.tar.gz" gives "gz" here and "a.tar" as the title.
    return dot >= 0 ? name.Mid(dot + 1) : CString();
}

CString CFileDialog::GetFileTitle() const {
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Left(dot) : name;
}

CString CFileDialog::GetFolderPath() const {
    CString path = m_szFileName;
    int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    // The separator is left off: "C:\docs\a.txt" gives "C:\docs".
    return slash >= 0 ? path.Left(slash) : CString();
}
