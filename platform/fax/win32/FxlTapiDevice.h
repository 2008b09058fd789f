// TFxlTapiDevice: chooses the fax device and hands its opened port to the serial port component.
// Devices are the TAPI lines that take data-modem calls (ShowTapiDevices), listed by their names,
// and the direct-to-port entries "Direct to COMn" (ShowPorts: the ports listed under
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM and those that answer an open).
//
// A TAPI line is opened in data-modem media mode and called in pass-through (the sender dials
// with AT commands); its "comm/datamodem" handle goes to the port. Teardown: drop the call, wait
// for it to go idle (bounded), deallocate it, close the port, close the line, shut TAPI down.
//
// The device dialog: a popup captioned kSelectDeviceCaption with the list box kSelectDeviceList
// and the buttons IDOK and IDCANCEL.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "FxlComPort.h"
#include "FxlTapiLines.h"
#include "FxlUi.h"

namespace fxl {

constexpr const wchar_t* kSelectDeviceCaption = L"Select Fax Device";
constexpr int kSelectDeviceList = 100;

class TFxlTapiDevice {
public:
    TFxlTapiDevice();
    ~TFxlTapiDevice();  // hangs up and closes synchronously (bounded)

    TFxlComPort* ComPort = nullptr;
    bool ShowTapiDevices = true;
    bool ShowPorts = true;
    bool EnableVoice = false;     // data-modem media mode only
    std::wstring SelectedDevice;  // a line's name or "Direct to COMn"; in memory only
    HWND Owner = nullptr;         // owner of the dialog and of the boxes

    std::function<void()> OnTapiPortOpen;
    std::function<void()> OnTapiPortClose;
    std::function<void(int error)> OnTapiFail;

    // Modal dialog; true when a device was chosen with OK.
    bool SelectDevice();
    // Returns at once; shows the device dialog, opens the chosen device and then posts
    // OnTapiPortOpen, or, after any failure (cancelled, no device, open error), tells the user
    // that nothing was sent and posts OnTapiPortClose.
    void ConfigAndOpen();
    // True when a call, line or port was open: its teardown starts; once done, the port is
    // closed (trace and log written) and OnTapiPortClose is posted. False when nothing is open.
    bool CancelCall();

private:
    enum class Phase { Idle, Calling, Connected, Dropping };
    struct Entry {
        std::wstring name;
        int line = -1;      // index into the TAPI lines, or -1 for a port
        std::wstring port;  // "COMn"
    };

    std::vector<Entry> List();
    void DoConfigAndOpen();
    void OpenPort(const std::wstring& port);
    void StartCall(const TapiLines::LineInfo& line);
    void OnLineMessage(DWORD device, DWORD message, DWORD_PTR p1, DWORD_PTR p2);
    void CheckConnected();
    void Fail(unsigned long error, const std::wstring& device);
    void FinishTeardown();
    void Log(const std::string& details);

    UiDispatcher m_ui;
    TapiLines m_tapi;
    Entry m_chosen;  // the dialog's last choice
    Phase m_phase = Phase::Idle;
    std::wstring m_lineName;
    HLINE m_line = 0;
    HCALL m_call = 0;
    LONG m_request = 0;   // outstanding LINE_REPLY
    bool m_replied = false, m_connected = false, m_idle = false;
    UINT_PTR m_timer = 0;
};

}  // namespace fxl
