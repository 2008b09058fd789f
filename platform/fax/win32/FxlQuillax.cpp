/*
 * Runs a FaxEngine on a worker thread and links it to the program through Host, which moves the
 * engine's callbacks to the user-interface thread. StartTransmit copies the settings and starts
 * the worker; the worker posts the result code, and Finish joins the thread, hides the status
 * window and raises OnFaxFinish. Cancelling and destruction only set flags, which the engine sees
 * through Host's Cancelled.
 */
#include "FxlQuillax.h"

#include <vector>

namespace fxl {

namespace {
// The longest a send's teardown takes: every step of it has its own, shorter time-out.
constexpr DWORD kTeardownMs = 20000;
}  // namespace

class TFxlQuillax::Host : public IFaxHost {
public:
    explicit Host(TFxlQuillax& s) : m_s(s) {}

    void FaxNext(FaxRequest& r) override {
        if (m_s.m_destroying) return;
        // The closure fills r and locals by reference, so it has to be complete before FaxNext
        // returns.
        m_s.m_ui.Send([&] {
            std::wstring phone, cover, file;
            if (m_s.OnFaxNext) m_s.OnFaxNext(phone, cover, file);
            auto cut = [](std::wstring& s) {
                // Cuts to 255 characters before the UTF-8 conversion, so the converted text may
                // hold more bytes.
                if (s.size() > 255) s.resize(255);
            };
            cut(phone);
            cut(cover);
            cut(file);
            r.phone = WideToUtf8(phone);
            r.coverFile = WideToUtf8(cover);
            r.faxFile = WideToUtf8(file);
            // Read after OnFaxNext, because the handler sets it for this fax.
            r.headerRecipient = WideToUtf8(m_s.HeaderRecipient);
        });
    }
    void FaxLog(int code, const FaxRecord& rec) override {
        // Also while the sender goes: the history keeps the failure; the program hears no more.
        m_s.m_ui.Send([&] {
            if (m_s.FaxLog) m_s.FaxLog->Write(rec);
            if (m_s.ComPort) m_s.ComPort->Log("FAX", rec.event + " " + rec.phone + " " + std::to_string(rec.errorCode));
            if (m_s.OnFaxLog && !m_s.m_destroying) m_s.OnFaxLog(code);
        });
    }
    void Progress(const FaxProgress& p) override {
        if (m_s.m_destroying || !m_s.StatusDisplay) return;
        // The sender outlives its posted closures (its dispatcher drops them); this host does not.
        TFxlQuillax* s = &m_s;
        // The progress is copied, since the closure runs later. Testing m_running drops an update
        // that arrives after Finish has hidden the window.
        m_s.m_ui.Post([s, p] {
            if (s->StatusDisplay && s->m_running) s->StatusDisplay->Update(p);
        });
    }
    bool Cancelled() override { return m_s.m_cancel || m_s.m_destroying; }
    bool LoadFile(const std::string& path, std::vector<uint8_t>& bytes) override {
        HANDLE f = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return false;
        LARGE_INTEGER size{};
        GetFileSizeEx(f, &size);
        // Files of 256 MB or more are refused before the buffer is sized.
        bool ok = size.QuadPart < 256ll * 1024 * 1024;
        if (ok) {
            bytes.resize(static_cast<size_t>(size.QuadPart));
            DWORD got = 0;
            ok = bytes.empty() || (ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size());
        }
        CloseHandle(f);
        return ok;
    }

private:
    TFxlQuillax& m_s;
};

TFxlQuillax::TFxlQuillax() = default;

TFxlQuillax::~TFxlQuillax() {
    // Set before the join, so the worker sees Cancelled and stops calling the program's handlers.
    InterlockedExchange(&m_destroying, 1);
    if (m_worker.Started() && ComPort) ComPort->Log("FAX", "sender closing: the send is stopped");
    Join();
}

void TFxlQuillax::Join() {
    // The worker may be waiting for the user-interface thread: its sent messages are served.
    if (m_worker.Wait(kTeardownMs, true)) return;
    if (ComPort) ComPort->Log("FAX", "send thread did not end");
    // Last resort after the time-out: the thread ends without unwinding, so its destructors do not
    // run.
    m_worker.Kill();
}

void TFxlQuillax::StartTransmit() {
    if (m_running) return;
    if (!ComPort || !ComPort->Open()) {
        // Posted rather than called, so OnFaxFinish is not raised from inside StartTransmit.
        m_ui.Post([this] { if (OnFaxFinish) OnFaxFinish(ecPortNotOpen); });
        return;
    }
    Join();
    m_running = true;
    // A cancel left from an earlier run is cleared before the worker starts, or it would stop this
    // run at once.
    InterlockedExchange(&m_cancel, 0);
    if (StatusDisplay) {
        StatusDisplay->OnCancel = [this] { CancelFax(); };
        StatusDisplay->Show();
    }
    // Starts from the caller's time-outs and overwrites the other settings. The worker gets its
    // own copy, so property changes during a run do not reach it.
    FaxSendParams p = Timeouts;
    p.faxClass = FaxClass;
    p.dialPrefix = WideToUtf8(DialPrefix);
    p.modemInit = WideToUtf8(ModemInit);
    p.stationId = WideToUtf8(StationID.substr(0, 20));
    p.headerLine = WideToUtf8(HeaderLine.substr(0, 255));
    p.dialAttempts = DialAttempts;
    p.retryWaitS = DialRetryWait;
    p.blindDial = BlindDial;
    ComPort->Log("FAX", "start transmit");
    const bool started = m_worker.Start([this, p] {
        Host host(*this);
        // Reported as it stands if the engine throws, since an exception must not leave the thread
        // function.
        int code = ecModemError;
        try {
            FaxEngine engine(*ComPort, host, p);
            code = engine.Run();
        } catch (...) {
        }
        if (!m_destroying) m_ui.Post([this, code] { Finish(code); });
    });
    if (!started) m_ui.Post([this] { Finish(ecPortNotOpen); });
}

void TFxlQuillax::Finish(int code) {
    // The worker posts Finish as its last act, so this wait is normally short. m_running is
    // cleared before OnFaxFinish, which lets the handler start another run.
    Join();
    m_running = false;
    if (StatusDisplay) StatusDisplay->Hide();
    if (ComPort) ComPort->Log("FAX", "finish " + std::to_string(code));
    if (OnFaxFinish) OnFaxFinish(code);
}

void TFxlQuillax::CancelFax() { InterlockedExchange(&m_cancel, 1); }

}  // namespace fxl
