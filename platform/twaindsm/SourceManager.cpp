/*
 * Answers the calls of one host application and passes them on to the sources it has opened. Calls
 * with a destination go straight to that source's entry point; those without one open or close the
 * manager, list and select sources, or read the last condition code. Notifications from sources
 * take another path: Notify checks them against the shared block and queues them there, and Route
 * delivers them with the host's next MSG_PROCESSEVENT. The expected order is MSG_OPENDSM,
 * MSG_OPENDS, work, MSG_CLOSEDS, MSG_CLOSEDSM.
 */
#include "SourceManager.h"

#include <cstring>

#include "DsmLog.h"

namespace {
// Ids start above 0 because 0 marks a free slot in openIds and, in OpenDS, an identity without an
// id.
constexpr uint32_t kFirstSourceId = 0x101;

const char* MsgName(TW_UINT16 msg) {
    switch (msg) {
        case MSG_XFERREADY: return "XFERREADY";
        case MSG_CLOSEDSREQ: return "CLOSEDSREQ";
        default: return "?";
    }
}
// On if the variable has 1 to 7 characters and does not begin with '0': "1" and "yes" are on,
// while "0", "01", an empty value and anything longer are off.
bool Switch(const char* name) {
    char v[8];
    DWORD n = GetEnvironmentVariableA(name, v, sizeof v);
    return n && n < sizeof v && v[0] != '0';
}
}  // namespace

SourceManager::SourceManager() : m_strict(Switch("Z58_DSM_STRICT")) {}

SourceManager::~SourceManager() {
    for (OpenSource& s : m_open)
        if (s.unresolved) FreeLibrary(s.unresolved);
    delete m_shared;
}

// The block is created at first use, so loading the module alone touches no shared state.
DsmShared& SourceManager::Shared() {
    if (!m_shared) m_shared = new DsmShared(m_strict);
    return *m_shared;
}

bool SourceManager::KeepLoaded() { return Switch("Z58_DSM_KEEPLOADED"); }

SourceManager::OpenSource* SourceManager::FindOpen(uint32_t id) {
    for (OpenSource& s : m_open)
        if (s.id == id) return &s;
    return nullptr;
}

// Scanning loads and calls every candidate module, so it waits until the host asks for an identity
// and is then kept until the catalog is forgotten. A default id that the new list lacks is
// replaced by the first source.
void SourceManager::EnsureCatalog() {
    if (m_catalog.Scanned()) return;
    m_catalog.Scan(kFirstSourceId, KeepLoaded());
    for (const SourceProblem& p : m_catalog.Problems()) DsmLog("source %s: %s", p.path.c_str(), p.what.c_str());
    if (!m_catalog.Sources().empty() && !m_catalog.ById(m_defaultId)) m_defaultId = m_catalog.Sources()[0].identity.Id;
}

TW_UINT16 SourceManager::Entry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat,
                               TW_UINT16 msg, TW_MEMREF data) {
    // A source announcing a transfer or asking to be closed.
    if (dg == DG_CONTROL && dat == DAT_NULL) return Notify(origin, dest, msg);
    TW_UINT16 rc;
    if (dest) {
        rc = Route(origin, dest, dg, dat, msg, data);
    } else if (dg != DG_CONTROL) {
        rc = Fail(TWCC_BADPROTOCOL);
    } else if (dat == DAT_PARENT) {
        rc = Parent(origin, msg, data);
    } else if (dat == DAT_STATUS && msg == MSG_GET) {  // also before MSG_OPENDSM: why did it fail?
        if (!data) return Fail(TWCC_BADVALUE);
        auto* st = static_cast<pTW_STATUS>(data);
        st->ConditionCode = m_condition;
        st->Reserved = 0;
        // Reading consumes the code: a second DAT_STATUS call without a new failure in between
        // reports TWCC_SUCCESS.
        m_condition = TWCC_SUCCESS;
        rc = TWRC_SUCCESS;
    } else if (!FromHost(origin)) {
        // The code tells two mistakes apart: no host has opened the manager yet, or one has but
        // this origin is not accepted as that host.
        rc = Fail(HostOpen() ? TWCC_BADVALUE : TWCC_SEQERROR);
    } else if (dat == DAT_IDENTITY) {
        rc = Identity(origin, msg, static_cast<pTW_IDENTITY>(data));
    } else {
        rc = Fail(TWCC_BADPROTOCOL);
    }
    // The host sends MSG_PROCESSEVENT for each window message, which would drown the other log
    // lines.
    if (!(dat == DAT_EVENT && msg == MSG_PROCESSEVENT))
        DsmLog("host dg=%lu dat=0x%04x msg=0x%04x dest=%lu -> %u", (unsigned long)dg, dat, msg,
               dest ? (unsigned long)dest->Id : 0ul, rc);
    return rc;
}

TW_UINT16 SourceManager::Parent(pTW_IDENTITY origin, TW_UINT16 msg, TW_MEMREF data) {
    if (!origin) return Fail(TWCC_BADVALUE);
    if (msg == MSG_OPENDSM) {
        if (HostOpen()) return Fail(TWCC_SEQERROR);
        // data points to a variable that holds the window handle; it is not the handle itself.
        // Without it there is no parent window to wake.
        HWND wnd = data ? *static_cast<HWND*>(data) : nullptr;
        m_appId = m_nextAppId++;
        origin->Id = m_appId;
        // Makes the next identity request scan again, so sources installed since the last session
        // are found.
        m_catalog.Forget();
        m_cursor = 0;
        Shared().With([&](DsmSharedBlock& b) {
            b.appId = m_appId;
            b.hostThread = GetCurrentThreadId();
            b.hostWindow = uint32_t(reinterpret_cast<uintptr_t>(wnd));
            // The block can outlive a module instance, so what an earlier session left in it must
            // be cleared before sources register.
            std::memset(b.openIds, 0, sizeof b.openIds);
            b.pendingCount = 0;
            return 0;
        });
        return TWRC_SUCCESS;
    }
    if (msg == MSG_CLOSEDSM) {
        if (!FromHost(origin)) return Fail(HostOpen() ? TWCC_BADVALUE : TWCC_SEQERROR);
        // The host has to close its sources first; their entries and modules are released in
        // CloseDS and not here.
        if (!m_open.empty()) return Fail(TWCC_SEQERROR);
        m_appId = 0;
        m_catalog.Forget();
        Shared().With([&](DsmSharedBlock& b) {
            b.appId = 0;
            b.hostWindow = 0;
            b.pendingCount = 0;
            return 0;
        });
        return TWRC_SUCCESS;
    }
    return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 SourceManager::Identity(pTW_IDENTITY origin, TW_UINT16 msg, pTW_IDENTITY id) {
    if (!id) return Fail(TWCC_BADVALUE);
    EnsureCatalog();
    const auto& list = m_catalog.Sources();
    switch (msg) {
        case MSG_GETFIRST:
            m_cursor = 0;
            if (list.empty()) return Fail(TWCC_NODS);
            *id = list[m_cursor++].identity;
            return TWRC_SUCCESS;
        case MSG_GETNEXT:
            // Running off the end is a normal result and not a failure, so m_condition stays as it
            // is.
            if (m_cursor >= list.size()) return TWRC_ENDOFLIST;
            *id = list[m_cursor++].identity;
            return TWRC_SUCCESS;
        case MSG_GETDEFAULT:
        case MSG_USERSELECT: {
            if (list.empty()) return Fail(TWCC_NODS);
            const SourceEntry* e = nullptr;
            if (msg == MSG_USERSELECT) {  // no dialog: the named source, else the default
                e = m_catalog.ById(id->Id);
                if (!e && id->ProductName[0]) e = m_catalog.ByName(id->ProductName);
                // A name that matches nothing is an error; falling through to the default would
                // silently select a different source than the one asked for.
                if (!e && id->ProductName[0]) return Fail(TWCC_NODS);
            }
            if (!e) e = m_catalog.ById(m_defaultId);
            if (!e) e = &list[0];
            // Remembers the choice, so that a later MSG_GETDEFAULT, or an MSG_OPENDS with neither
            // id nor name, gets the same source.
            m_defaultId = e->identity.Id;
            *id = e->identity;
            return TWRC_SUCCESS;
        }
        case MSG_OPENDS:
            return OpenDS(origin, id);
        case MSG_CLOSEDS:
            return CloseDS(origin, id);
        default:
            return Fail(TWCC_BADPROTOCOL);
    }
}

// Looks up the id first and then the name, and takes the default only if both are empty. An
// outdated id with a known name therefore still opens, while an unknown id without a name fails
// with TWCC_NODS.
TW_UINT16 SourceManager::OpenDS(pTW_IDENTITY origin, pTW_IDENTITY id) {
    const SourceEntry* e = id->Id ? m_catalog.ById(id->Id) : nullptr;
    if (!e && id->ProductName[0]) e = m_catalog.ByName(id->ProductName);
    if (!e && !id->ProductName[0] && !id->Id) e = m_catalog.ById(m_defaultId);
    if (!e) return Fail(TWCC_NODS);
    if (FindOpen(e->identity.Id)) return Fail(TWCC_SEQERROR);
    // m_open and openIds have the same limit of 8, so a source admitted here should also find a
    // free slot in the shared block.
    if (m_open.size() >= size_t(kDsmMaxSources)) return Fail(TWCC_MAXCONNECTIONS);
    HMODULE m = LoadSourceModule(e->path);
    if (!m) {
        DsmLog("open %s: cannot load (error %lu)", e->path.c_str(), GetLastError());
        return Fail(TWCC_NODS);
    }
    auto entry = reinterpret_cast<DSENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(m, "DS_Entry")));
    if (!entry) {
        FreeLibrary(m);
        return Fail(TWCC_NODS);
    }
    const uint32_t sid = e->identity.Id;
    HMODULE unresolved = nullptr;
    if (m_strict) {
        // This flag maps the file without running its DllMain or loading its imports. The
        // reference is kept with the open source and given back when it closes.
        unresolved = LoadLibraryExA("TWAIN_32.DLL", nullptr, DONT_RESOLVE_DLL_REFERENCES);
        DsmLog("strict: TWAIN_32.DLL %s without its imports", unresolved ? "mapped" : "not found");
    }
    // Listed before the call: a source may notify from inside its own open.
    m_open.push_back({sid, m, entry, unresolved});
    Shared().With([&](DsmSharedBlock& b) {
        for (uint32_t& slot : b.openIds)
            if (!slot) { slot = sid; break; }
        return 0;
    });
    // The source gets a copy, so whatever it writes does not reach the catalog. The host's record
    // is filled in only after success.
    TW_IDENTITY dsId = e->identity;
    TW_UINT16 rc = entry(origin, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &dsId);
    if (rc != TWRC_SUCCESS) {
        // Preset to a general failure in case the source does not fill in the status. It has to be
        // asked now, while its module is still loaded.
        TW_STATUS st = {TWCC_BUMMER, 0};
        entry(origin, DG_CONTROL, DAT_STATUS, MSG_GET, &st);
        m_open.pop_back();
        Shared().With([&](DsmSharedBlock& b) {
            for (uint32_t& slot : b.openIds)
                if (slot == sid) slot = 0;
            return 0;
        });
        if (unresolved) FreeLibrary(unresolved);
        if (!KeepLoaded()) FreeLibrary(m);
        m_condition = st.ConditionCode;
        return rc;
    }
    *id = e->identity;
    return TWRC_SUCCESS;
}

TW_UINT16 SourceManager::CloseDS(pTW_IDENTITY origin, pTW_IDENTITY id) {
    OpenSource* s = FindOpen(id->Id);
    if (!s) return Fail(TWCC_NODS);
    // Values are copied out because the source may call back into the manager while closing;
    // m_open can change then and leave s pointing at the wrong place. For the same reason the
    // entry is looked up again before it is erased.
    const uint32_t sid = s->id;
    const DSENTRYPROC entry = s->entry;
    const HMODULE m = s->module;
    const HMODULE unresolved = s->unresolved;
    TW_UINT16 rc = entry(origin, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, id);
    if (rc != TWRC_SUCCESS) {  // the source refuses (it stays open); its own status says why
        TW_STATUS st = {TWCC_BUMMER, 0};
        entry(origin, DG_CONTROL, DAT_STATUS, MSG_GET, &st);
        m_condition = st.ConditionCode;
        return rc;
    }
    if ((s = FindOpen(sid)) != nullptr) m_open.erase(m_open.begin() + (s - m_open.data()));
    Shared().With([&](DsmSharedBlock& b) {
        for (uint32_t& slot : b.openIds)
            if (slot == sid) slot = 0;
        uint32_t keep = 0;  // drop what the closed source left undelivered
        // Compacts in place and keeps the order: with entries from 0x101, 0x102 and 0x101, closing
        // 0x101 moves the second entry to index 0 and leaves a count of 1.
        for (uint32_t i = 0; i < b.pendingCount; ++i)
            if (b.pending[i].sourceId != sid) b.pending[keep++] = b.pending[i];
        b.pendingCount = keep;
        return 0;
    });
    if (unresolved) FreeLibrary(unresolved);
    // The module goes last, after its entry point, slot and queued notifications are gone, so
    // nothing here refers to unloaded code.
    if (!KeepLoaded()) FreeLibrary(m);
    return TWRC_SUCCESS;
}

TW_UINT16 SourceManager::Route(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat,
                               TW_UINT16 msg, TW_MEMREF data) {
    if (!FromHost(origin)) return Fail(HostOpen() ? TWCC_BADVALUE : TWCC_SEQERROR);
    OpenSource* s = FindOpen(dest->Id);
    if (!s) return Fail(TWCC_BADDEST);
    // Taken out of the list before the call, since the source may re-enter the manager and change
    // m_open.
    DSENTRYPROC entry = s->entry;
    const uint32_t sid = s->id;
    TW_UINT16 rc = entry(origin, dg, dat, msg, data);
    if (msg != MSG_PROCESSEVENT || !data) return rc;
    // After the source has answered: a queued notification of this source rides on the event.
    TW_UINT16 note = Shared().With([&](DsmSharedBlock& b) -> TW_UINT16 {
        for (uint32_t i = 0; i < b.pendingCount; ++i) {
            if (b.pending[i].sourceId != sid) continue;
            TW_UINT16 m = b.pending[i].msg;
            // Closes the gap so that the rest stay in order of arrival. One notification leaves
            // per event; with two queued, the second waits for the following MSG_PROCESSEVENT.
            for (uint32_t j = i + 1; j < b.pendingCount; ++j) b.pending[j - 1] = b.pending[j];
            --b.pendingCount;
            return m;
        }
        return MSG_NULL;
    });
    if (note == MSG_NULL) return rc;
    // Replaces the source's own answer, and the return code becomes TWRC_DSEVENT even if the
    // source said TWRC_NOTDSEVENT, because the host looks at TWMessage only for an event that
    // belongs to the source.
    static_cast<pTW_EVENT>(data)->TWMessage = note;
    DsmLog("deliver %s source=%lu app=%lu", MsgName(note), (unsigned long)sid, (unsigned long)origin->Id);
    return TWRC_DSEVENT;
}

// Here the origin is the source and the destination the application, the reverse of a host call.
// This instance may not be the one the host opened, so both are checked against the shared block
// and not against m_open or m_appId.
TW_UINT16 SourceManager::Notify(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT16 msg) {
    if (msg != MSG_XFERREADY && msg != MSG_CLOSEDSREQ) {
        DsmLog("notify msg=0x%04x: not a notification", msg);
        return TWRC_FAILURE;
    }
    const unsigned long oid = origin ? (unsigned long)origin->Id : 0, did = dest ? (unsigned long)dest->Id : 0;
    const char* verdict = Shared().With([&](DsmSharedBlock& b) -> const char* {
        bool knownSource = false;
        // The test for a nonzero slot keeps an origin with Id 0 from matching a free one.
        for (uint32_t slot : b.openIds) knownSource = knownSource || (origin && slot && slot == origin->Id);
        if (!knownSource) return "bad-origin";
        if (!dest || !b.appId || dest->Id != b.appId) return "bad-dest";
        if (b.pendingCount >= uint32_t(kDsmMaxPending)) return "queue-full";
        b.pending[b.pendingCount++] = {origin->Id, msg};
        // Wake the host's loop; the message itself comes with its next MSG_PROCESSEVENT. The strict
        // mode wakes only a host that gave a parent window.
        HWND wnd = reinterpret_cast<HWND>(uintptr_t(b.hostWindow));
        // WM_NULL does nothing in a window procedure; it just makes a waiting message loop return.
        // Posting does not wait for the host, which matters because the mutex is held here and
        // Route needs it too.
        if (wnd && PostMessageA(wnd, WM_NULL, 0, 0)) return "queued, woke the parent window";
        if (!m_strict && PostThreadMessageA(b.hostThread, WM_NULL, 0, 0)) return "queued, woke the host thread";
        return "queued, no wake";
    });
    DsmLog("notify %s origin=%lu dest=%lu %s", MsgName(msg), oid, did, verdict);
    // Six characters are needed to tell "queued" from "queue-full". A notification that woke
    // nobody still succeeds, since it is in the queue and goes out with the next event.
    return std::strncmp(verdict, "queued", 6) == 0 ? TWRC_SUCCESS : TWRC_FAILURE;
}
