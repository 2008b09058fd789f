/*
 * Drives a serial port with overlapped transfers. Attach sets up a handle and starts a reader
 * thread that moves arriving bytes into m_queue, from which Read takes them; Write goes to the
 * port on the caller's own thread. m_stop ends the reader and m_data wakes a waiting Read.
 * m_queueLock guards the queue and the closing flag, m_logLock the trace and the log. Close ends
 * the reader first, then closes the handle and writes out the trace.
 */
#include "FxlComPort.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "FxlUi.h"

namespace fxl {

namespace {

// A write that the port holds back returns at least this often, so that the writer is asked
// again also where overlapped waits are not available.
constexpr DWORD kWriteSliceMs = 200;
// Longer than the reader's longest timed wait, the 1000 ms it grants a pending read.
constexpr DWORD kReaderStopMs = 3000;

void AppendFile(const std::wstring& name, const std::string& text) {
    // Opened for append and closed again on each call, so every text goes to the end of the file
    // and no handle stays open between lines.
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

// A completed transfer: a comm time-out ends it early, with the bytes moved so far.
bool Completed(HANDLE h, OVERLAPPED& ov, DWORD& done) {
    // TRUE waits until the transfer has really ended, also after CancelIo. The callers keep the
    // OVERLAPPED on their stack and must not leave while the system can still write to it.
    if (GetOverlappedResult(h, &ov, &done, TRUE)) return true;
    const DWORD e = GetLastError();
    return e == ERROR_TIMEOUT || e == ERROR_SEM_TIMEOUT;
}

}  // namespace

TFxlComPort::TFxlComPort()
    : m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_data(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_writeDone(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_openTick(GetTickCount()) {}

TFxlComPort::~TFxlComPort() {
    // The reader uses these events, so it has to be gone before they are closed.
    Close();
    CloseHandle(m_stop);
    CloseHandle(m_data);
    CloseHandle(m_writeDone);
}

void TFxlComPort::SetOpen(bool open) {
    // Only closing works through this call; asking for open is accepted when the port is open
    // already and throws otherwise.
    if (!open) {
        Close();
        return;
    }
    if (!Open()) throw std::runtime_error("The port is opened only through its TAPI device");
}

void TFxlComPort::Log(const std::string& event, const std::string& details) {
    if (!Logging) return;
    // Takes m_logLock itself; the callers here have let go of it before they log.
    Lock lock(m_logLock);
    AppendFile(LogName, PortLogLine(Stamp(false), GetTickCount() - m_openTick, event, details));
}

bool TFxlComPort::Attach(HANDLE handle, const std::wstring& portName) {
    // From here on the handle belongs to this object. Each failure path closes it, so the caller
    // must not close it again after false. A port still attached is shut down first.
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
    // The limit is the free space left, not the fill level: InSize 4096 and BufferFull 3500 give
    // 596. With XON/XOFF off, the two limits serve the RTS handshake.
    dcb.XoffLim = static_cast<WORD>(InSize > BufferFull ? InSize - BufferFull : 0);
    dcb.XonLim = static_cast<WORD>(BufferResume);
    if (!SetCommState(handle, &dcb)) {
        Log("OPEN", name + " SetCommState failed " + std::to_string(GetLastError()));
        CloseHandle(handle);
        return false;
    }
    // Reads take what is there; a write the port holds back ends after a slice with what went.
    COMMTIMEOUTS to{MAXDWORD, 0, 0, 0, kWriteSliceMs};
    SetCommTimeouts(handle, &to);
    // Modem-control lines: a port that cannot set them (a pseudo-terminal) still works.
    if (!EscapeCommFunction(handle, SETDTR)) Log("LINES", "SETDTR failed " + std::to_string(GetLastError()) + " (ignored)");
    else Log("LINES", "SETDTR ok");
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    m_handle = handle;
    {
        Lock lock(m_logLock);
        // With capacity 0 the trace ignores what is added, so the reader and Write need no test of
        // their own.
        m_trace = PortTrace(Tracing ? TraceSize : 0);
    }
    {
        Lock lock(m_queueLock);
        m_queue.clear();
        m_closing = false;
        ResetEvent(m_data);
    }
    // An earlier Close leaves this event set, and a new reader would end at once.
    ResetEvent(m_stop);
    Log("OPEN", name + " 19200 8N1 flow RTS/CTS in " + std::to_string(InSize) + " out " + std::to_string(OutSize));
    // Started last, because the thread uses the handle, the queue and the events from its first
    // pass.
    m_reader = CreateThread(nullptr, 0, ReaderEntry, this, 0, nullptr);
    if (!m_reader) {
        Log("OPEN", name + " no reader thread " + std::to_string(GetLastError()));
        Close();
        return false;
    }
    return true;
}

DWORD WINAPI TFxlComPort::ReaderEntry(LPVOID self) {
    static_cast<TFxlComPort*>(self)->ReaderLoop();
    return 0;
}

void TFxlComPort::ReaderLoop() {
    std::vector<uint8_t> buf;
    HANDLE readDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // m_stop serves as both the loop's test and its pause: the 10 ms wait below ends early when
    // the event is set.
    while (WaitForSingleObject(m_stop, 0) == WAIT_TIMEOUT) {
        DWORD errors = 0;
        COMSTAT st{};
        if (ClearCommError(m_handle, &errors, &st) && st.cbInQue > 0) {
            buf.resize(st.cbInQue);
            OVERLAPPED ov{};
            ov.hEvent = readDone;
            ResetEvent(readDone);
            DWORD got = 0;
            // Exactly what is queued: the read completes at once.
            if (!ReadFile(m_handle, buf.data(), st.cbInQue, &got, &ov)) {
                if (GetLastError() != ERROR_IO_PENDING) got = 0;
                else if (WaitForSingleObject(readDone, 1000) != WAIT_OBJECT_0) CancelIo(m_handle);
                if (!Completed(m_handle, ov, got)) got = 0;
            }
            if (got > 0) {
                {
                    // Traced before it is queued. Once Read can hand these bytes out, the answer
                    // to them may be written and traced, and it would then stand ahead of them.
                    Lock lock(m_logLock);
                    m_trace.Add(false, buf.data(), got);
                }
                Log("READ", std::to_string(got) + " " + EscapeBytes(buf.data(), got < 48 ? got : 48));
                Lock lock(m_queueLock);
                m_queue.insert(m_queue.end(), buf.begin(), buf.begin() + got);
                SetEvent(m_data);
                // Looks again without the pause, since more may have arrived meanwhile.
                continue;
            }
        }
        WaitForSingleObject(m_stop, 10);
    }
    CloseHandle(readDone);
}

LinkResult TFxlComPort::Write(const uint8_t* data, size_t size, int timeoutMs, const std::function<bool()>& stop) {
    if (!Open()) return LinkResult::Lost;
    const size_t total = size;
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps round. A negative time-out
    // counts as 0, which still allows one attempt.
    auto late = [&] { return GetTickCount() - start >= static_cast<DWORD>(timeoutMs < 0 ? 0 : timeoutMs); };
    // Bytes are traced as they are handed to the port, before the modem can answer them (the
    // reader traces the answer); what the port did not take is taken back.
    auto trace = [&](const uint8_t* p, DWORD n) {
        Lock lock(m_logLock);
        m_trace.Add(true, p, n);
    };
    auto untrace = [&](DWORD n) {
        Lock lock(m_logLock);
        m_trace.TakeBack(n);
    };
    LinkResult result = LinkResult::Done;
    while (size) {
        // With OutSize 2048, 5000 bytes go as 2048, 2048 and 904 when the port takes each chunk
        // whole.
        const DWORD chunk = static_cast<DWORD>(size < OutSize ? size : OutSize);
        trace(data, chunk);
        OVERLAPPED ov{};
        ov.hEvent = m_writeDone;
        ResetEvent(m_writeDone);
        DWORD done = 0;
        bool ok = WriteFile(m_handle, data, chunk, &done, &ov) != FALSE;
        if (!ok && GetLastError() == ERROR_IO_PENDING) {
            // Wait in slices, so that a stop is seen at once.
            bool cancelled = false;
            while (WaitForSingleObject(m_writeDone, 50) == WAIT_TIMEOUT) {
                if (stop() || late()) {
                    CancelIo(m_handle);
                    cancelled = true;
                    break;
                }
            }
            // Completed comes first because it waits for the cancel to finish and fills in done. A
            // cancelled write is no lost link: the bytes that went are counted, and the tests
            // below decide how to end.
            ok = Completed(m_handle, ov, done) || cancelled;
        } else if (!ok) {
            const DWORD e = GetLastError();
            // A comm time-out only means that the port held the bytes back for a slice, so the
            // loop may offer them again.
            ok = e == ERROR_TIMEOUT || e == ERROR_SEM_TIMEOUT;
        }
        if (!ok) {
            untrace(chunk);
            result = LinkResult::Lost;
            break;
        }
        if (done > chunk) done = chunk;
        // If 60 of 100 bytes went, the other 40 leave the trace and are traced again when the next
        // pass offers them.
        if (done < chunk) untrace(chunk - done);
        data += done;
        size -= done;
        // Tested before stop and time, so a write that got everything out is Done even if it was
        // late.
        if (!size) break;
        if (stop()) {
            result = LinkResult::Stopped;
            break;
        }
        if (late()) {
            result = LinkResult::TimedOut;
            break;
        }
    }
    if (result == LinkResult::Done) Log("WRITE", std::to_string(total));
    else
        Log("WRITE", std::to_string(total - size) + " of " + std::to_string(total) +
                         (result == LinkResult::TimedOut ? " timed out" : result == LinkResult::Stopped ? " stopped" : " failed"));
    return result;
}

int TFxlComPort::Read(uint8_t* data, size_t size, int timeoutMs) {
    const DWORD start = GetTickCount();
    const DWORD limit = static_cast<DWORD>(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        {
            Lock lock(m_queueLock);
            // Queued bytes go out at once, even fewer than asked for and even while closing; -1
            // comes only when the queue is empty.
            if (!m_queue.empty()) {
                size_t n = 0;
                while (n < size && !m_queue.empty()) {
                    data[n++] = m_queue.front();
                    m_queue.pop_front();
                }
                // Reset under the lock, so that it cannot wipe out the signal for bytes the reader
                // adds just then. While closing, the event stays set to keep waking readers.
                if (m_queue.empty() && !m_closing) ResetEvent(m_data);
                return static_cast<int>(n);
            }
            if (m_closing || m_handle == INVALID_HANDLE_VALUE) return -1;
        }
        const DWORD waited = GetTickCount() - start;
        if (waited >= limit) return 0;
        // Waking proves nothing by itself; the loop checks the queue again and waits only for the
        // time that is left.
        WaitForSingleObject(m_data, limit - waited);
    }
}

void TFxlComPort::WriteTrace() {
    if (!Tracing) return;
    std::string text;
    {
        Lock lock(m_logLock);
        text = m_trace.Format(Stamp(true), WideToUtf8(m_portName));
        // Cleared under the same lock as the formatting, so no byte falls between the two. The
        // file is written after the lock is released.
        m_trace.Clear();
    }
    AppendFile(TraceName, text);
}

void TFxlComPort::Close() {
    if (!Open()) return;
    SetEvent(m_stop);
    if (m_reader) {
        // The reader's steps are bounded; it ends within a second.
        if (WaitForSingleObject(m_reader, kReaderStopMs) != WAIT_OBJECT_0) {
            Log("CLOSE", "reader did not end");
            TerminateThread(m_reader, 1);
        }
        CloseHandle(m_reader);
        m_reader = nullptr;
    }
    {
        Lock lock(m_queueLock);
        // Set before the event, so that a Read woken by it finds the flag and returns -1 instead
        // of waiting on.
        m_closing = true;
        SetEvent(m_data);
    }
    // Closed only after the reader is gone, as its calls use this handle. The trace comes later
    // still and so holds the last bytes it read.
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    WriteTrace();
    Log("CLOSE", WideToUtf8(m_portName));
}

}  // namespace fxl
