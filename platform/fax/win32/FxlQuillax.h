// TFxlQuillax: the fax sender component. StartTransmit runs the send run on a worker thread;
// every event (OnFaxNext, OnFaxLog, OnFaxFinish) is raised on the user-interface thread, in the
// order: per fax OnFaxNext, then OnFaxLog for its start and its end; after the run exactly one
// OnFaxFinish. A failed fax ends the run; a run that sent nothing never finishes with 0. The
// destructor stops a running send and waits for its bounded teardown (the history and the port
// log still record it; the program's events are no longer raised).
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "FaxEngine.h"
#include "FxlComPort.h"
#include "FxlFaxLog.h"
#include "FxlFaxStatus.h"
#include "FxlSync.h"
#include "FxlUi.h"

namespace fxl {

struct TFxlFont {
    std::wstring Name;
    int Pixels;
};

class TFxlQuillax {
public:
    TFxlQuillax();
    ~TFxlQuillax();  // cancels a running send and waits for it

    TFxlComPort* ComPort = nullptr;
    TFxlFaxStatus* StatusDisplay = nullptr;
    TFxlFaxLog* FaxLog = nullptr;
    std::wstring FaxFileExt = L"APF";
    bool EnhTextEnabled = false;
    TFxlFont EnhHeaderFont{L"MS Sans Serif", 11};
    TFxlFont EnhFont{L"MS Sans Serif", 11};

    std::wstring StationID;        // at most 20 characters are sent
    std::wstring HeaderLine;
    std::wstring HeaderRecipient;  // set by the program in OnFaxNext
    std::wstring DialPrefix;
    std::wstring ModemInit;
    int DialAttempts = 5;
    int DialRetryWait = 30;
    int FaxClass = fcDetect;       // FaxClassChoice
    bool BlindDial = true;
    FaxSendParams Timeouts;        // only its time-out fields are used

    // out phone number, out cover file, out fax file; an empty phone number ends the run.
    std::function<void(std::wstring& phone, std::wstring& cover, std::wstring& faxFile)> OnFaxNext;
    std::function<void(int logCode)> OnFaxLog;
    std::function<void(int errorCode)> OnFaxFinish;

    void StartTransmit();
    void CancelFax();
    bool Running() const { return m_running; }

private:
    class Host;
    void Finish(int code);
    void Join();

    UiDispatcher m_ui;
    WorkerThread m_worker;
    volatile LONG m_cancel = 0;
    volatile LONG m_destroying = 0;
    bool m_running = false;
};

}  // namespace fxl
