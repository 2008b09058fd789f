// Sending the faxes of TqxMain's list: the fax components of the main form and the handlers of
// the send button and of the components' events.
#pragma once
#include <string>

#include "FxlComPort.h"
#include "FxlFaxConverter.h"
#include "FxlFaxLog.h"
#include "FxlFaxStatus.h"
#include "FxlQuillax.h"
#include "FxlTapiDevice.h"

namespace quillax {

class TqxMain;

class FaxSend {
public:
    // Hooks itself into the main form's send button and fax-class choice.
    explicit FaxSend(TqxMain& main);
    ~FaxSend();
    FaxSend(const FaxSend&) = delete;
    FaxSend& operator=(const FaxSend&) = delete;

    // Declared in reverse order of destruction: sender, TAPI device, port, then log and status.
    fxl::TFxlFaxStatus FxlFaxStatus1;
    fxl::TFxlFaxLog FxlFaxLog1;
    fxl::TFxlComPort FxlComPort1;
    fxl::TFxlTapiDevice FxlTapiDevice1;
    fxl::TFxlFaxConverter FaxConverter;
    fxl::TFxlQuillax FxlQuillax1;

    // The send sequence after the main form's busy check.
    void QuillaxClick();

private:
    void FaxNext(std::wstring& phone, std::wstring& cover, std::wstring& faxFile);
    void FaxLog(int logCode);
    void FaxFinish(int errorCode);

    TqxMain& m_main;
};

}  // namespace quillax
