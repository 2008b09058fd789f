// Finds the data sources a host can open: ".ds" files under the Windows folder's "twain_32" tree,
// or under the folders that Z58_DSM_PATH lists (';'-separated; an entry may also name a .ds file).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "twain.h"

struct SourceEntry {
    std::string path;
    TW_IDENTITY identity;  // as the source reports it; Id is the one this Source Manager assigned
};

struct SourceProblem {
    std::string path;
    std::string what;  // e.g. "cannot load (error 126)"
};

// Loads a source module so that the modules beside it are found (its own folder first).
HMODULE LoadSourceModule(const std::string& path);

class SourceCatalog {
public:
    // Searches the folders and reads every source's identity (DS_Entry MSG_GET with no origin).
    // keepLoaded: the modules stay loaded (LoadLibrary references that are never given back).
    void Scan(uint32_t firstId, bool keepLoaded);
    const std::vector<SourceEntry>& Sources() const { return m_sources; }
    const std::vector<SourceProblem>& Problems() const { return m_problems; }
    bool Scanned() const { return m_scanned; }
    void Forget() { m_sources.clear(), m_problems.clear(), m_scanned = false; }

    const SourceEntry* ById(uint32_t id) const;
    // By product name (bounded comparison; the host's text may lack its terminator).
    const SourceEntry* ByName(const char* productName) const;

private:
    void SearchFolder(const std::string& folder, int depth, std::vector<std::string>& found);

    std::vector<SourceEntry> m_sources;
    std::vector<SourceProblem> m_problems;
    bool m_scanned = false;
};

// Copies a TW_STR32 text bounded to its 33 characters.
std::string Str32(const char* s);
