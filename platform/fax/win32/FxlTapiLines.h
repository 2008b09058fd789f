// The TAPI provider of the fax components: tapi32.dll bound at run time, the data-modem lines
// it offers and the line calls the TAPI device makes (open in data-modem media mode, a
// pass-through call, its "comm/datamodem" handle, drop, close). Notifications arrive through
// TAPI's hidden window on the thread that started the session, from its message loop.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tapiline.h"

namespace fxl {

class TapiLines {
public:
    struct LineInfo {
        DWORD device = 0;
        DWORD version = 0;  // negotiated
        std::wstring name;
    };
    // A LINE_REPLY or LINE_CALLSTATE: (hDevice, message, param1, param2).
    using Listener = std::function<void(DWORD device, DWORD message, DWORD_PTR p1, DWORD_PTR p2)>;

    explicit TapiLines(Listener listener);
    ~TapiLines();  // shuts the session down and lets the library go
    TapiLines(const TapiLines&) = delete;
    TapiLines& operator=(const TapiLines&) = delete;

    // Starts a session and lists the lines whose media modes include the data modem. false when
    // TAPI is missing or offers no line (a TAPI that answers without a session counts as none).
    bool Start();
    void Stop();
    bool Active() const { return m_app != 0; }
    const std::vector<LineInfo>& Lines() const { return m_lines; }

    LONG Open(const LineInfo& line, HLINE& handle);
    // A positive request id (the outcome comes as LINE_REPLY) or an error.
    LONG MakePassThroughCall(HLINE line, HCALL& call);
    // The call's port: a handle the caller owns, and the device's name.
    LONG CommHandle(HCALL call, HANDLE& port, std::wstring& name);
    LONG Drop(HCALL call);
    LONG Deallocate(HCALL call);
    LONG Close(HLINE line);

private:
    static void CALLBACK Callback(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR p3);
    bool Bind();

    Listener m_listener;
    HMODULE m_dll = nullptr;
    decltype(&lineInitializeExA) m_initialize = nullptr;
    decltype(&lineNegotiateAPIVersion) m_negotiate = nullptr;
    decltype(&lineGetDevCapsA) m_devCaps = nullptr;
    decltype(&lineOpenA) m_open = nullptr;
    decltype(&lineMakeCallA) m_makeCall = nullptr;
    decltype(&lineGetIDA) m_getId = nullptr;
    decltype(&lineDrop) m_drop = nullptr;
    decltype(&lineDeallocateCall) m_deallocate = nullptr;
    decltype(&lineClose) m_close = nullptr;
    decltype(&lineShutdown) m_shutdown = nullptr;
    HLINEAPP m_app = 0;
    std::vector<LineInfo> m_lines;
};

// Text of a LINEERR_ value for the logs.
std::string TapiErrorName(LONG error);

}  // namespace fxl
