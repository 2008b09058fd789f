/*
 * Binds tapi32.dll at run time, keeps one TAPI session and wraps the line calls. Start must
 * succeed before the wrappers are used, because it binds the function pointers and gets m_app.
 * Stop ends the session and empties the line list. Notifications enter through the static
 * Callback, which uses g_sessions to find the object whose listener gets them.
 */
#include "FxlTapiLines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <type_traits>

namespace fxl {

namespace {

// The sessions alive on this process; a notification goes to the one it names or, when TAPI
// names none, to each (each ignores what is not its own).
std::vector<TapiLines*> g_sessions;

// Yields an empty string when the name is absent or would reach past the bytes TAPI filled in;
// Start then makes up a name. The length is bounded by dwLineNameSize, as a terminator is not
// relied on. For Unicode that size is in bytes, hence the halving.
std::wstring LineName(const LINEDEVCAPS* caps) {
    if (!caps->dwLineNameSize || caps->dwLineNameOffset + caps->dwLineNameSize > caps->dwUsedSize) return L"";
    const char* p = reinterpret_cast<const char*>(caps) + caps->dwLineNameOffset;
    if (caps->dwStringFormat == STRINGFORMAT_UNICODE)
        return std::wstring(reinterpret_cast<const wchar_t*>(p), wcsnlen(reinterpret_cast<const wchar_t*>(p), caps->dwLineNameSize / 2));
    const int n = static_cast<int>(strnlen(p, caps->dwLineNameSize));
    std::wstring w(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, p, n, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, p, n, w.data(), static_cast<int>(w.size()));
    return w;
}

}  // namespace

TapiLines::TapiLines(Listener listener) : m_listener(std::move(listener)) { g_sessions.push_back(this); }

TapiLines::~TapiLines() {
    // The shutdown function lives in the library, so the session must end before FreeLibrary.
    Stop();
    g_sessions.erase(std::remove(g_sessions.begin(), g_sessions.end(), this), g_sessions.end());
    if (m_dll) FreeLibrary(m_dll);
}

bool TapiLines::Bind() {
    // m_shutdown is bound last, so a non-null value means that all the functions are there. A
    // partial bind resets it, and the next Start tries again.
    if (m_shutdown) return true;
    if (!m_dll) m_dll = LoadLibraryW(L"tapi32.dll");
    if (!m_dll) return false;
    auto get = [this](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(reinterpret_cast<void*>(GetProcAddress(m_dll, name)));
        return fn != nullptr;
    };
    const bool all = get(m_initialize, "lineInitializeExA") && get(m_negotiate, "lineNegotiateAPIVersion") &&
                     get(m_devCaps, "lineGetDevCapsA") && get(m_open, "lineOpenA") && get(m_makeCall, "lineMakeCallA") &&
                     get(m_getId, "lineGetIDA") && get(m_drop, "lineDrop") && get(m_deallocate, "lineDeallocateCall") &&
                     get(m_close, "lineClose") && get(m_shutdown, "lineShutdown");
    if (!all) m_shutdown = nullptr;
    return all;
}

bool TapiLines::Start() {
    // A running session is kept, with its handles and line indexes.
    if (m_app) return !m_lines.empty();
    m_lines.clear();
    if (!Bind()) return false;
    LINEINITIALIZEEXPARAMS params{};
    params.dwTotalSize = sizeof params;
    params.dwOptions = LINEINITIALIZEEXOPTION_USEHIDDENWINDOW;
    // A TAPI that is only a stub answers success and leaves these untouched.
    HLINEAPP app = 0;
    DWORD count = 0, version = TAPI_VERSION2_2;
    const LONG r = m_initialize(&app, GetModuleHandleW(nullptr), Callback, "Quillax", &count, &version, &params);
    if (r != 0 || app == 0) return false;
    m_app = app;
    for (DWORD d = 0; d < count && d < 256; ++d) {
        DWORD v = 0;
        LINEEXTENSIONID ext{};
        // A line that supports no version from 1.4 to 2.2 is skipped. The version agreed on is
        // stored, as Open must pass it again.
        if (m_negotiate(m_app, d, TAPI_VERSION1_4, TAPI_VERSION2_2, &v, &ext) != 0) continue;
        std::vector<DWORD> buf(sizeof(LINEDEVCAPS) / sizeof(DWORD) + 256);
        // The first pass may find the buffer too small; the second uses the size TAPI asked for. A
        // need of 3000 bytes gives 3000 / 4 + 1 = 751 DWORDs, or 3004 bytes. Needs of 1 MiB and
        // more are not followed; the fixed fields are then read from what was returned.
        for (int pass = 0; pass < 2; ++pass) {
            auto* caps = reinterpret_cast<LINEDEVCAPS*>(buf.data());
            caps->dwTotalSize = static_cast<DWORD>(buf.size() * sizeof(DWORD));
            if (m_devCaps(m_app, d, v, 0, caps) != 0) break;
            if (caps->dwNeededSize > caps->dwTotalSize && pass == 0 && caps->dwNeededSize < (1u << 20)) {
                buf.assign(caps->dwNeededSize / sizeof(DWORD) + 1, 0);
                continue;
            }
            if (caps->dwMediaModes & LINEMEDIAMODE_DATAMODEM) {
                std::wstring name = LineName(caps);
                if (name.empty()) name = L"TAPI line " + std::to_wstring(d);
                m_lines.push_back({d, v, name});
            }
            break;
        }
    }
    // A session without a usable line is of no use to the caller, so it is not left open.
    if (m_lines.empty()) Stop();
    return !m_lines.empty();
}

void TapiLines::Stop() {
    if (!m_app) return;
    m_shutdown(m_app);
    m_app = 0;
    // Indexes and references taken from Lines() end here.
    m_lines.clear();
}

LONG TapiLines::Open(const LineInfo& line, HLINE& handle) {
    handle = 0;
    if (!m_app) return LINEERR_UNINITIALIZED;
    // Passing this as the instance lets Callback find the session for messages of the line.
    const LONG r = m_open(m_app, line.device, &handle, line.version, 0, reinterpret_cast<DWORD_PTR>(this), LINECALLPRIVILEGE_NONE,
                          LINEMEDIAMODE_DATAMODEM, nullptr);
    if (r == 0 && handle == 0) return LINEERR_OPERATIONFAILED;  // no line after all
    return r;
}

LONG TapiLines::MakePassThroughCall(HLINE line, HCALL& call) {
    LINECALLPARAMS params{};
    params.dwTotalSize = sizeof params;
    params.dwBearerMode = LINEBEARERMODE_PASSTHROUGH;
    params.dwMediaMode = LINEMEDIAMODE_DATAMODEM;
    params.dwAddressMode = LINEADDRESSMODE_ADDRESSID;
    call = 0;
    // No address is given, since pass-through leaves dialling to the sender. The handle counts
    // only after a successful LINE_REPLY, so call must refer to a variable that outlives this
    // method.
    return m_makeCall(line, &call, nullptr, 0, &params);
}

// The answer holds a HANDLE followed by the device name. The buffer starts at 64 DWORDs (256
// bytes) and grows once: a need of 300 bytes gives 76 DWORDs, or 304 bytes.
LONG TapiLines::CommHandle(HCALL call, HANDLE& port, std::wstring& name) {
    port = INVALID_HANDLE_VALUE;
    std::vector<DWORD> buf(64);
    for (int pass = 0; pass < 2; ++pass) {
        auto* id = reinterpret_cast<VARSTRING*>(buf.data());
        id->dwTotalSize = static_cast<DWORD>(buf.size() * sizeof(DWORD));
        const LONG r = m_getId(0, 0, call, LINECALLSELECT_CALL, id, "comm/datamodem");
        if (r != 0) return r;
        if (id->dwNeededSize > id->dwTotalSize && pass == 0 && id->dwNeededSize < 65536) {
            buf.assign(id->dwNeededSize / sizeof(DWORD) + 1, 0);
            continue;
        }
        // The data must be binary, hold at least a handle and lie within the bytes filled in,
        // before any of it is read.
        if (id->dwStringFormat != STRINGFORMAT_BINARY || id->dwStringSize < sizeof(HANDLE) ||
            id->dwStringOffset + id->dwStringSize > id->dwUsedSize)
            return LINEERR_OPERATIONFAILED;
        const char* p = reinterpret_cast<const char*>(id) + id->dwStringOffset;
        // Copied bytewise because the offset need not be aligned for a HANDLE.
        std::memcpy(&port, p, sizeof port);
        const char* n = p + sizeof(HANDLE);
        const int len = static_cast<int>(strnlen(n, id->dwStringSize - sizeof(HANDLE)));
        name.assign(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, n, len, nullptr, 0)), L'\0');
        MultiByteToWideChar(CP_ACP, 0, n, len, name.data(), static_cast<int>(name.size()));
        return 0;
    }
    return LINEERR_STRUCTURETOOSMALL;
}

// Asynchronous like the call itself: a positive result is a request id answered by LINE_REPLY.
LONG TapiLines::Drop(HCALL call) { return m_drop(call, nullptr, 0); }
LONG TapiLines::Deallocate(HCALL call) { return m_deallocate(call); }
LONG TapiLines::Close(HLINE line) { return m_close(line); }

void CALLBACK TapiLines::Callback(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR) {
    if (message != LINE_REPLY && message != LINE_CALLSTATE) return;
    // The instance is only compared with the live sessions and not followed unless found, so a
    // message for a destroyed session does not touch it.
    const auto named = std::find(g_sessions.begin(), g_sessions.end(), reinterpret_cast<TapiLines*>(instance));
    if (named != g_sessions.end()) {
        (*named)->m_listener(device, message, p1, p2);
        return;
    }
    // A listener may destroy sessions while this runs, so the loop walks a copy and checks that
    // each one is still registered.
    const std::vector<TapiLines*> all = g_sessions;
    for (TapiLines* s : all)
        if (std::find(g_sessions.begin(), g_sessions.end(), s) != g_sessions.end()) s->m_listener(device, message, p1, p2);
}

// Gives the value as eight hex digits, padded with zeros: 1 becomes "00000001".
std::string TapiErrorName(LONG error) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08lx", static_cast<unsigned long>(error));
    return buf;
}

}  // namespace fxl
