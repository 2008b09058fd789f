// TFxlComPort: the serial port as the TAPI device hands it over. A reader thread polls the
// receive queue every 10 ms and reads exactly what is there; writes are synchronous. Keeps the
// byte trace (written to TraceName at close) and the live port log (LogName).
#pragma once
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "FaxEngine.h"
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
    void Close();
    const std::wstring& PortName() const { return m_portName; }

    // A line of the port log (the TAPI device and the sender log their events here too).
    void Log(const std::string& event, const std::string& details);

    // IFaxLink, used from the sender's worker thread.
    bool Write(const uint8_t* data, size_t size) override;
    int Read(uint8_t* data, size_t size, int timeoutMs) override;

private:
    void ReaderLoop();
    void WriteTrace();

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    std::wstring m_portName;
    std::thread m_reader;
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<uint8_t> m_queue;
    std::mutex m_logMutex;
    PortTrace m_trace{32000};
    DWORD m_openTick = 0;
};

}  // namespace fxl
