/*
 * Builds the list of data sources by searching folders for module files, loading each candidate
 * and asking it for its identity. Scan collects paths root by root, then sorts them into usable
 * sources, which receive consecutive ids, and problems, which keep the reason. ById and ByName
 * afterwards search that list. The pointers they return stay valid until the next Scan or Forget
 * empties it.
 */
#include "SourceCatalog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::string Str32(const char* s) {
    size_t n = 0;
    while (n < sizeof(TW_STR32) - 1 && s[n]) ++n;
    return std::string(s, n);
}

HMODULE LoadSourceModule(const std::string& path) {
    // The flag makes Windows look for dependent DLLs in the module's own folder instead of the
    // host program's; it needs an absolute path.
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

namespace {

bool EndsWithDs(const std::string& name) {
    if (name.size() < 3) return false;
    std::string ext = name.substr(name.size() - 3);
    return _stricmp(ext.c_str(), ".ds") == 0;
}

std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound includes size() so that the last part goes through the same code; start then
    // becomes size() + 1 and ends the loop. Empty parts are dropped: ";a;;b" gives "a" and "b".
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) parts.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Wine's prefix carries data sources of its own (builtin and placeholder modules, marked in their
// DOS stub); the bench never loads them.
bool IsWineModule(const std::string& path) {
    char head[0x60] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // A file shorter than 96 bytes cannot hold the whole area compared below and counts as
    // unmarked.
    if (n < sizeof head) return false;
    return std::memcmp(head + 0x40, "Wine builtin DLL", 16) == 0 || std::memcmp(head + 0x40, "Wine placeholder DLL", 20) == 0;
}

}  // namespace

void SourceCatalog::SearchFolder(const std::string& folder, int depth, std::vector<std::string>& found) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    std::vector<std::string> subfolders;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        std::string full = folder + "\\" + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            subfolders.push_back(full);
        else if (EndsWithDs(name))
            found.push_back(full);
    } while (FindNextFileA(h, &fd));
    // Subfolders are visited after the handle is closed, so the recursion never holds more than
    // one search open.
    FindClose(h);
    if (depth > 0)
        for (const std::string& s : subfolders) SearchFolder(s, depth - 1, found);
}

void SourceCatalog::Scan(uint32_t firstId, bool keepLoaded) {
    Forget();
    m_scanned = true;
    std::vector<std::string> roots;
    char buf[4096];
    DWORD n = GetEnvironmentVariableA("Z58_DSM_PATH", buf, sizeof buf);
    // A result of sizeof buf or more means the value did not fit and buf is unusable; the default
    // folder is then searched, as if the variable were unset.
    if (n && n < sizeof buf) {
        roots = SplitList(buf);
    } else {
        UINT w = GetWindowsDirectoryA(buf, MAX_PATH);
        if (w && w < MAX_PATH) roots.push_back(std::string(buf) + "\\twain_32");
    }
    std::vector<std::string> found;
    for (const std::string& r : roots) {
        std::vector<std::string> here;
        DWORD attr = GetFileAttributesA(r.c_str());
        if (attr == INVALID_FILE_ATTRIBUTES) continue;
        if (attr & FILE_ATTRIBUTE_DIRECTORY)
            SearchFolder(r, 3, here);
        else if (EndsWithDs(r))
            here.push_back(r);
        // The file system's order is not guaranteed, so sorting makes the ids repeatable. It is
        // done per root to keep the roots in their listed order.
        std::sort(here.begin(), here.end());
        found.insert(found.end(), here.begin(), here.end());
    }
    uint32_t id = firstId;
    for (const std::string& path : found) {
        if (IsWineModule(path)) {
            m_problems.push_back({path, "a module of Wine itself, not loaded"});
            continue;
        }
        HMODULE m = LoadSourceModule(path);
        if (!m) {
            m_problems.push_back({path, "cannot load (error " + std::to_string(GetLastError()) + ")"});
            continue;
        }
        auto entry = reinterpret_cast<DSENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(m, "DS_Entry")));
        SourceEntry e;
        e.path = path;
        std::memset(&e.identity, 0, sizeof e.identity);
        // The identity is written into our own record, so it outlives the module, which may be
        // unloaded on the next line. After that, entry is only compared with null.
        TW_UINT16 rc = entry ? entry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GET, &e.identity) : TWRC_FAILURE;
        if (!keepLoaded) FreeLibrary(m);
        if (!entry) {
            m_problems.push_back({path, "no DS_Entry export"});
            continue;
        }
        if (rc != TWRC_SUCCESS) {
            m_problems.push_back({path, "identity not given (return code " + std::to_string(rc) + ")"});
            continue;
        }
        // The counter moves only for accepted sources: with firstId 0x101 and a second module that
        // fails, the first and third get 0x101 and 0x102.
        e.identity.Id = id++;
        m_sources.push_back(e);
    }
}

const SourceEntry* SourceCatalog::ById(uint32_t id) const {
    for (const SourceEntry& e : m_sources)
        if (e.identity.Id == id) return &e;
    return nullptr;
}

const SourceEntry* SourceCatalog::ByName(const char* productName) const {
    // The match is exact, including case, and the first source in list order wins if two share a
    // name.
    std::string want = Str32(productName);
    for (const SourceEntry& e : m_sources)
        if (Str32(e.identity.ProductName) == want) return &e;
    return nullptr;
}
