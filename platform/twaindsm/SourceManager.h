// The stand-in TWAIN 1.x Source Manager. Host side: DAT_PARENT, DAT_IDENTITY (enumeration, a
// selection without dialog, open and close), DAT_STATUS of its own, and every other triplet routed
// to the open source named by pDest. Source side: DAT_NULL with MSG_XFERREADY / MSG_CLOSEDSREQ,
// queued and handed to the host in the TWMessage of its next MSG_PROCESSEVENT; the host is never
// called back.
//
// Z58_DSM_STRICT=1 (read when the module starts) behaves as the standard 2.x Source Manager does
// where our own is lenient: it maps "TWAIN_32.DLL" for every source it opens without resolving its
// imports (so a source that loads that name for a notification calls into an unresolved module),
// and it wakes the host only through the DAT_PARENT window (never a thread message).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "DsmShared.h"
#include "SourceCatalog.h"
#include "twain.h"

class SourceManager {
public:
    SourceManager();
    ~SourceManager();
    SourceManager(const SourceManager&) = delete;
    SourceManager& operator=(const SourceManager&) = delete;

    TW_UINT16 Entry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data);

private:
    struct OpenSource {
        uint32_t id;
        HMODULE module;
        DSENTRYPROC entry;
        HMODULE unresolved;  // strict mode: TWAIN_32.DLL mapped for the source without its imports
    };

    TW_UINT16 Fail(TW_UINT16 cc) { m_condition = cc; return TWRC_FAILURE; }
    TW_UINT16 Parent(pTW_IDENTITY origin, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 Identity(pTW_IDENTITY origin, TW_UINT16 msg, pTW_IDENTITY id);
    TW_UINT16 OpenDS(pTW_IDENTITY origin, pTW_IDENTITY id);
    TW_UINT16 CloseDS(pTW_IDENTITY origin, pTW_IDENTITY id);
    TW_UINT16 Route(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data);
    TW_UINT16 Notify(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT16 msg);
    bool HostOpen() const { return m_appId != 0; }
    bool FromHost(pTW_IDENTITY origin) const { return origin && m_appId && origin->Id == m_appId; }
    void EnsureCatalog();
    OpenSource* FindOpen(uint32_t id);
    static bool KeepLoaded();

    DsmShared& Shared();

    const bool m_strict;
    uint32_t m_appId = 0;       // assigned at MSG_OPENDSM
    uint32_t m_nextAppId = 1;
    TW_UINT16 m_condition = TWCC_SUCCESS;
    SourceCatalog m_catalog;
    size_t m_cursor = 0;        // GETNEXT position
    uint32_t m_defaultId = 0;   // the last selection
    std::vector<OpenSource> m_open;
    DsmShared* m_shared = nullptr;
};
