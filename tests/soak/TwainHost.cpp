/*
 * Keeps one Source Manager open while any number of scan sessions run through it. Start has to
 * succeed before Session, which uses m_dsm unchecked; Stop takes down in reverse what Start built.
 * A session opens the source, negotiates, enables, pumps messages until a transfer is announced,
 * fetches one image, and then undoes the steps it reached, also after a failure. The steps share
 * m_src, whose Id is set back to zero whenever no source is open, and Fail relies on that.
 */
#include "TwainHost.h"

#include "ProductFolder.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace soak {
namespace {
constexpr DWORD kAnnounceWaitMs = 60000;

// The Windows path of a file in the temporary folder, with the process id in its name.
std::string TempFile(const char* name) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    char unique[64];
    std::snprintf(unique, sizeof unique, "%lu-", GetCurrentProcessId());
    return std::string(temp) + unique + name;
}
}  // namespace

SystemLibraries::SystemLibraries() {
    // A library that fails to load is kept as a null entry, which the destructor skips.
    for (const char* system : {"comctl32.dll", "ole32.dll"}) m_held.push_back(LoadLibraryA(system));
}

SystemLibraries::~SystemLibraries() {
    for (HMODULE m : m_held)
        if (m) FreeLibrary(m);
}

TwainHost::TwainHost() = default;

TwainHost::~TwainHost() { Stop(); }

// The system libraries are loaded before the Source Manager so that they are held for as long as
// it is. After a failure the members stay as they are for Stop or the destructor to release;
// m_managerOpen is set only after a successful open, so Stop sends no close for a manager that was
// not opened.
bool TwainHost::Start(std::string* error) {
    m_system = std::make_unique<SystemLibraries>();
    m_dsm = std::make_unique<bench::DsmHost>(z58test::ProgramFolder() + "TWAIN_32.DLL");
    if (!m_dsm->Loaded()) {
        *error = "cannot load the Source Manager TWAIN_32.DLL";
        return false;
    }
    std::strcpy(m_dsm->app.ProductName, "soak host");
    const TW_UINT16 rc = m_dsm->OpenDsm();
    if (rc != TWRC_SUCCESS) return Fail(error, "MSG_OPENDSM", rc);
    m_managerOpen = true;
    return true;
}

// May be called again or without Start: the flag guards the use of m_dsm, and resetting an empty
// pointer does nothing. Messages left in the queue are dispatched once the manager is gone, and
// the system libraries go last.
void TwainHost::Stop() {
    if (m_managerOpen) m_dsm->CloseDsm();
    m_managerOpen = false;
    m_dsm.reset();
    Drain();
    m_system.reset();
}

// Returns false in every case, so callers can write "return Fail(...)" or "ok = condition ||
// Fail(...)". The condition code is asked of the source while one is open, otherwise of the Source
// Manager, which a null identity stands for.
bool TwainHost::Fail(std::string* error, const char* step, TW_UINT16 rc) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: return code %u, condition code %u", step, rc,
                  m_dsm->Condition(m_src.Id ? &m_src : nullptr));
    *error = text;
    return false;
}

bool TwainHost::Negotiate(const ScanPlan& plan) {
    TW_FIX32 dpi = bench::Fix32(plan.dpi);
    TW_UINT32 dpiItem;
    // A capability item is a plain 32-bit value, so the fixed-point number goes in by its bits:
    // 100 dpi has the whole part 100 in the low word and fraction 0 in the high one, 0x00000064.
    std::memcpy(&dpiItem, &dpi, 4);
    const struct {
        TW_UINT16 cap, type;
        TW_UINT32 item;
    } caps[] = {{ICAP_XFERMECH, TWTY_UINT16, plan.mech},          {ICAP_PIXELTYPE, TWTY_UINT16, plan.pixelType},
                {ICAP_BITDEPTH, TWTY_UINT16, TW_UINT32(plan.bits)}, {ICAP_XRESOLUTION, TWTY_FIX32, dpiItem},
                {ICAP_YRESOLUTION, TWTY_FIX32, dpiItem}};
    // The order of the table matters: the bit depths on offer depend on the pixel type, so that is
    // set first. TWRC_CHECKSTATUS, by which a source reports that it took a value near the one
    // asked for, counts as success.
    for (const auto& c : caps) {
        const TW_UINT16 rc = m_dsm->SetOne(&m_src, c.cap, c.type, c.item);
        if (rc != TWRC_SUCCESS && rc != TWRC_CHECKSTATUS) return false;
    }
    TW_IMAGELAYOUT layout{};
    // The default frame of 1.0, 1.0, 3.0, 1.5 inches is 2 by 0.5 inches, or 200 by 50 pixels at
    // 100 dpi.
    layout.Frame.Left = bench::Fix32(plan.frame[0]);
    layout.Frame.Top = bench::Fix32(plan.frame[1]);
    layout.Frame.Right = bench::Fix32(plan.frame[2]);
    layout.Frame.Bottom = bench::Fix32(plan.frame[3]);
    layout.DocumentNumber = layout.PageNumber = layout.FrameNumber = 1;
    const TW_UINT16 rc = Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
    return rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS;
}

bool TwainHost::AwaitTransfer(std::string* error) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TW_EVENT ev = {&msg, MSG_NULL};
            // Each message is offered to the source first and dispatched here only when the source
            // says it is not its own. The announcement comes back in TWMessage whichever way that
            // went, so it is looked at after both.
            if (Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev) == TWRC_NOTDSEVENT) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (ev.TWMessage == MSG_XFERREADY) return true;
            if (ev.TWMessage == MSG_CLOSEDSREQ) {
                *error = "the source asked to be closed before the transfer";
                return false;
            }
        }
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        const DWORD waited = GetTickCount() - start;
        if (waited >= kAnnounceWaitMs) {
            *error = "the source announced no transfer within a minute";
            return false;
        }
        // Sleeps until a message arrives or the rest of the minute is over. The result isn't
        // needed, because the loop looks at both the queue and the clock again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kAnnounceWaitMs - waited, QS_ALLINPUT);
    }
}

bool TwainHost::Transfer(const ScanPlan& plan, std::string* error) {
    TW_IMAGEINFO info{};
    TW_UINT16 rc = Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
    if (rc != TWRC_SUCCESS || info.ImageWidth <= 0) return Fail(error, "DAT_IMAGEINFO", rc);
    if (plan.mech == TWSX_NATIVE) {
        HGLOBAL dib = nullptr;
        rc = Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
        // The host owns the bitmap handle, so it is freed before the result is judged; a failing
        // return then leaks nothing. The later !dib only tests whether a handle was given.
        if (dib) GlobalFree(dib);
        if (rc != TWRC_XFERDONE || !dib) return Fail(error, "DAT_IMAGENATIVEXFER", rc);
    } else if (plan.mech == TWSX_MEMORY) {
        TW_SETUPMEMXFER setup{};
        rc = Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup);
        if (rc != TWRC_SUCCESS || setup.Preferred == 0 || setup.Preferred > (16u << 20))
            return Fail(error, "DAT_SETUPMEMXFER", rc);
        std::vector<BYTE> buffer(setup.Preferred);
        for (int strips = 0;; ++strips) {
            TW_IMAGEMEMXFER mx;
            // Fills the fields the source has to set with all ones, TWAIN's "don't care" value.
            // The memory description has to be written after this or it would be overwritten.
            std::memset(&mx, 0xFF, sizeof mx);
            mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
            mx.Memory.Length = TW_UINT32(buffer.size());
            mx.Memory.TheMem = buffer.data();
            rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx);
            if (rc == TWRC_XFERDONE) break;
            // TWRC_SUCCESS means that more strips follow and TWRC_XFERDONE marks the last one. The
            // strip limit ends the loop if a source never reports the last.
            if (rc != TWRC_SUCCESS || strips > 100000) return Fail(error, "DAT_IMAGEMEMXFER", rc);
        }
    } else {
        const std::string file = TempFile("soak.bmp");
        TW_SETUPFILEXFER setup{};
        std::snprintf(setup.FileName, sizeof setup.FileName, "%s", file.c_str());
        setup.Format = TWFF_BMP;
        rc = Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup);
        if (rc != TWRC_SUCCESS) return Fail(error, "DAT_SETUPFILEXFER", rc);
        rc = Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
        // Looked up before the file is deleted, and the deletion comes before the check, so that a
        // failed transfer leaves no file either.
        const bool written = GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
        DeleteFileA(file.c_str());
        if (rc != TWRC_XFERDONE || !written) return Fail(error, "DAT_IMAGEFILEXFER", rc);
    }
    return true;
}

// Handles only what is queued already and doesn't wait. It is called when no source is open, so
// messages go straight to their windows.
void TwainHost::Drain() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool TwainHost::Session(const ScanPlan& plan, std::string* error) {
    std::memset(&m_src, 0, sizeof m_src);
    std::strcpy(m_src.ProductName, "KOVALTE Z58");
    TW_UINT16 rc = m_dsm->Identity(MSG_OPENDS, &m_src);
    if (rc != TWRC_SUCCESS) {
        // With Id zero, Fail asks the Source Manager why the open failed, not the source.
        m_src.Id = 0;
        return Fail(error, "MSG_OPENDS", rc);
    }
    bool ok = Negotiate(plan);
    if (!ok) Fail(error, "negotiation", TWRC_FAILURE);
    TW_USERINTERFACE ui = {0, 0, m_dsm->Window()};
    bool enabled = false;
    if (ok) {
        rc = Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
        enabled = rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS;
        ok = enabled || Fail(error, "MSG_ENABLEDS", rc);
    }
    ok = ok && AwaitTransfer(error) && Transfer(plan, error);
    TW_PENDINGXFERS pending{};
    if (ok) {
        rc = Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
        // The plan is for a single image, so a source that still has one pending after the
        // transfer fails the session.
        ok = (rc == TWRC_SUCCESS && pending.Count == 0) || Fail(error, "MSG_ENDXFER", rc);
    }
    // Drops whatever the failed session left pending, so that the source can be disabled and
    // closed. Its own result is ignored, as *error already names the step that failed.
    if (!ok) Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    if (enabled) {
        rc = Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        // A failure while disabling or closing is reported only if nothing failed before;
        // otherwise the first error text is kept.
        ok = (rc == TWRC_SUCCESS || !ok) ? ok : Fail(error, "MSG_DISABLEDS", rc);
    }
    rc = m_dsm->Identity(MSG_CLOSEDS, &m_src);
    ok = (rc == TWRC_SUCCESS || !ok) ? ok : Fail(error, "MSG_CLOSEDS", rc);
    m_src.Id = 0;
    Drain();
    return ok;
}

}  // namespace soak
