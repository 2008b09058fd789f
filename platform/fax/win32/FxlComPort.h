// TFxlComPort: the serial port as the TAPI device hands it over. A reader thread polls the
// receive queue every 10 ms and reads exactly what is there; writes wait for the port in short
// slices until their time-out, asking the writer whether to stop. Both kinds of handle
// (overlapped from TAPI, or not) are used the same way. Keeps the byte trace (written to
// TraceName at close) and the live port log (LogName).
#pragma once
#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>

#include "FaxEngine.h"
#include "FxlSync.h"
#include "PortTrace.h"

namespace fxl {

enum TTapiMode { tmOff, tmOn };
enum THWFlowOption : unsigned { hwfUseDTR = 1, hwfUseRTS = 2, hwfRequireDSR = 4, hwfRequireCTS = 8 };

class TFxlComPort : public IFaxLink {
public:
    TFxlComPort();
    ~TFxlComPort() override;

    DWORD InSize = 8192;
    DWORD OutSize = 8192;
    bool AutoOpen = false;
    unsigned HWFlowOptions = hwfUseRTS | hwfRequireCTS;
    DWORD BufferFull = 7372;
    DWORD BufferResume = 819;
    bool Tracing = true;
    size_t TraceSize = 32000;
    std::wstring TraceName = L"QUILLAX.TRC";
    bool Logging = true;
    std::wstring LogName = L"QUILLAX.LOG";
    TTapiMode TapiMode = tmOn;

    bool Open() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Open := True needs a handle from the TAPI device; Open := False closes.
    void SetOpen(bool open);
    // The TAPI device hands over an opened port: applies the line settings and starts reading.
    // The port owns the handle from then on. false (handle closed) when the settings fail.
    bool Attach(HANDLE handle, const std::wstring& portName);
    // Closes the port (trace and log written). Not while a write of the sender runs.
    void Close();
    const std::wstring& PortName() const { return m_portName; }

    // A line of the port log (the TAPI device and the sender log their events here too).
    void Log(const std::string& event, const std::string& details);

    // IFaxLink, used from the sender's worker thread.
    LinkResult Write(const uint8_t* data, size_t size, int timeoutMs, const std::function<bool()>& stop) override;
    int Read(uint8_t* data, size_t size, int timeoutMs) override;

private:
    static DWORD WINAPI ReaderEntry(LPVOID self);
    void ReaderLoop();
    void WriteTrace();

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    std::wstring m_portName;
    HANDLE m_reader = nullptr;
    HANDLE m_stop;       // manual reset: the reader ends
    HANDLE m_data;       // manual reset: set while bytes wait in the queue or the port closes
    HANDLE m_writeDone;  // the writes' completion event
    CriticalSection m_queueLock;
    std::deque<uint8_t> m_queue;
    bool m_closing = false;
    CriticalSection m_logLock;
    PortTrace m_trace{32000};
    DWORD m_openTick = 0;
};

}  // namespace fxl
