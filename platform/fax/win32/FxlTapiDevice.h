// TFxlTapiDevice: chooses the fax device and hands its opened port to the serial port component.
// Devices are the direct-to-port entries "Direct to COMn" (the ports listed under
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM and those that answer an open); TAPI lines are not offered
// by this layer.
//
// The device dialog: a popup captioned kSelectDeviceCaption with the list box kSelectDeviceList
// and the buttons IDOK and IDCANCEL.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "FxlComPort.h"
#include "FxlUi.h"

namespace fxl {

constexpr const wchar_t* kSelectDeviceCaption = L"Select Fax Device";
constexpr int kSelectDeviceList = 100;

class TFxlTapiDevice {
public:
    TFxlTapiDevice();
    ~TFxlTapiDevice();  // hangs up and closes synchronously

    TFxlComPort* ComPort = nullptr;
    bool ShowTapiDevices = true;
    bool ShowPorts = true;
    bool EnableVoice = false;
    std::wstring SelectedDevice;  // "Direct to COMn"; in memory only
    HWND Owner = nullptr;         // owner of the dialog

    std::function<void()> OnTapiPortOpen;
    std::function<void()> OnTapiPortClose;
    std::function<void(int error)> OnTapiFail;

    // The device list as the dialog shows it.
    std::vector<std::wstring> Devices() const;
    // Modal dialog; true when a device was chosen with OK.
    bool SelectDevice();
    // Returns at once; shows the device dialog, opens the chosen device and then posts
    // OnTapiPortOpen, or OnTapiPortClose after any failure (cancelled, no device, open error).
    void ConfigAndOpen();
    // True when a port was open: it is closed (trace and log written) and OnTapiPortClose is
    // posted. False when nothing is open.
    bool CancelCall();

private:
    void DoConfigAndOpen();
    UiDispatcher m_ui;
};

}  // namespace fxl
