#include "FxlComPort.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "FxlUi.h"

namespace fxl {

namespace {

void AppendFile(const std::wstring& name, const std::string& text) {
    HANDLE f = CreateFileW(name.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;  // a log that cannot be written is skipped silently
    DWORD done = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
    CloseHandle(f);
}

std::string Stamp(bool withDate) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char buf[40];
    if (withDate)
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    else
        std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%03u", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    return buf;
}

}  // namespace

TFxlComPort::TFxlComPort() = default;

TFxlComPort::~TFxlComPort() { Close(); }

void TFxlComPort::SetOpen(bool open) {
    if (!open) {
        Close();
        return;
    }
    if (!Open()) throw std::runtime_error("The port is opened only through its TAPI device");
}

void TFxlComPort::Log(const std::string& event, const std::string& details) {
    if (!Logging) return;
    std::lock_guard<std::mutex> lock(m_logMutex);
    AppendFile(LogName, PortLogLine(Stamp(false), GetTickCount() - m_openTick, event, details));
}

bool TFxlComPort::Attach(HANDLE handle, const std::wstring& portName) {
    Close();
    m_openTick = GetTickCount();
    m_portName = portName;
    const std::string name = WideToUtf8(portName);
    if (!SetupComm(handle, InSize, OutSize)) {
        Log("OPEN", name + " SetupComm failed " + std::to_string(GetLastError()));
        CloseHandle(handle);
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(handle, &dcb);
    dcb.BaudRate = 19200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = (HWFlowOptions & hwfUseRTS) ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fOutxCtsFlow = (HWFlowOptions & hwfRequireCTS) ? TRUE : FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fOutX = dcb.fInX = FALSE;
    dcb.XoffLim = static_cast<WORD>(InSize > BufferFull ? InSize - BufferFull : 0);
    dcb.XonLim = static_cast<WORD>(BufferResume);
    if (!SetCommState(handle, &dcb)) {
        Log("OPEN", name + " SetCommState failed " + std::to_string(GetLastError()));
        CloseHandle(handle);
        return false;
    }
    COMMTIMEOUTS to{MAXDWORD, 0, 0, 0, 0};
    SetCommTimeouts(handle, &to);
    // Modem-control lines: a port that cannot set them (a pseudo-terminal) still works.
    if (!EscapeCommFunction(handle, SETDTR)) Log("LINES", "SETDTR failed " + std::to_string(GetLastError()) + " (ignored)");
    else Log("LINES", "SETDTR ok");
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    m_handle = handle;
    m_trace = PortTrace(Tracing ? TraceSize : 0);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.clear();
        m_stop = false;
    }
    Log("OPEN", name + " 19200 8N1 flow RTS/CTS in " + std::to_string(InSize) + " out " + std::to_string(OutSize));
    m_reader = std::thread([this] { ReaderLoop(); });
    return true;
}

void TFxlComPort::ReaderLoop() {
    std::vector<uint8_t> buf;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop) return;
        }
        DWORD errors = 0;
        COMSTAT st{};
        if (ClearCommError(m_handle, &errors, &st) && st.cbInQue > 0) {
            buf.resize(st.cbInQue);
            DWORD got = 0;
            if (ReadFile(m_handle, buf.data(), st.cbInQue, &got, nullptr) && got > 0) {
                {
                    std::lock_guard<std::mutex> lock(m_logMutex);
                    m_trace.Add(false, buf.data(), got);
                }
                Log("READ", std::to_string(got) + " " + EscapeBytes(buf.data(), got < 48 ? got : 48));
                std::lock_guard<std::mutex> lock(m_mutex);
                m_queue.insert(m_queue.end(), buf.begin(), buf.begin() + got);
                m_cv.notify_all();
                continue;
            }
        }
        Sleep(10);
    }
}

bool TFxlComPort::Write(const uint8_t* data, size_t size) {
    if (!Open()) return false;
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_trace.Add(true, data, size);
    }
    Log("WRITE", std::to_string(size));
    while (size) {
        const DWORD chunk = static_cast<DWORD>(size < OutSize ? size : OutSize);
        DWORD done = 0;
        if (!WriteFile(m_handle, data, chunk, &done, nullptr)) return false;
        if (done == 0) {
            Sleep(5);
            continue;
        }
        data += done;
        size -= done;
    }
    return true;
}

int TFxlComPort::Read(uint8_t* data, size_t size, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs), [&] { return !m_queue.empty() || m_stop; });
    if (m_queue.empty()) return m_stop || m_handle == INVALID_HANDLE_VALUE ? -1 : 0;
    size_t n = 0;
    while (n < size && !m_queue.empty()) {
        data[n++] = m_queue.front();
        m_queue.pop_front();
    }
    return static_cast<int>(n);
}

void TFxlComPort::WriteTrace() {
    if (!Tracing) return;
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        text = m_trace.Format(Stamp(true), WideToUtf8(m_portName));
        m_trace.Clear();
    }
    AppendFile(TraceName, text);
}

void TFxlComPort::Close() {
    if (!Open()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_cv.notify_all();
    }
    if (m_reader.joinable()) m_reader.join();
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    WriteTrace();
    Log("CLOSE", WideToUtf8(m_portName));
}

}  // namespace fxl
