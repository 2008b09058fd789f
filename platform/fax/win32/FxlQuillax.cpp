#include "FxlQuillax.h"

#include <vector>

namespace fxl {

class TFxlQuillax::Host : public IFaxHost {
public:
    explicit Host(TFxlQuillax& s) : m_s(s) {}

    void FaxNext(FaxRequest& r) override {
        if (m_s.m_destroying) return;
        m_s.m_ui.Send([&] {
            std::wstring phone, cover, file;
            if (m_s.OnFaxNext) m_s.OnFaxNext(phone, cover, file);
            auto cut = [](std::wstring& s) {
                if (s.size() > 255) s.resize(255);
            };
            cut(phone);
            cut(cover);
            cut(file);
            r.phone = WideToUtf8(phone);
            r.coverFile = WideToUtf8(cover);
            r.faxFile = WideToUtf8(file);
            r.headerRecipient = WideToUtf8(m_s.HeaderRecipient);
        });
    }
    void FaxLog(int code, const FaxRecord& rec) override {
        if (m_s.m_destroying) return;
        m_s.m_ui.Send([&] {
            if (m_s.FaxLog) m_s.FaxLog->Write(rec);
            if (m_s.ComPort) m_s.ComPort->Log("FAX", rec.event + " " + rec.phone + " " + std::to_string(rec.errorCode));
            if (m_s.OnFaxLog) m_s.OnFaxLog(code);
        });
    }
    void Progress(const FaxProgress& p) override {
        if (m_s.m_destroying || !m_s.StatusDisplay) return;
        m_s.m_ui.Post([this, p] {
            if (m_s.StatusDisplay && m_s.m_running) m_s.StatusDisplay->Update(p);
        });
    }
    bool Cancelled() override { return m_s.m_cancel || m_s.m_destroying; }
    bool LoadFile(const std::string& path, std::vector<uint8_t>& bytes) override {
        HANDLE f = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return false;
        LARGE_INTEGER size{};
        GetFileSizeEx(f, &size);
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

TFxlQuillax::TFxlQuillax() : m_done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

TFxlQuillax::~TFxlQuillax() {
    m_destroying = true;
    Join();
    CloseHandle(m_done);
}

void TFxlQuillax::Join() {
    if (!m_worker.joinable()) return;
    // The worker may be waiting for the user-interface thread: keep serving its sent messages.
    while (MsgWaitForMultipleObjects(1, &m_done, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    m_worker.join();
}

void TFxlQuillax::StartTransmit() {
    if (m_running) return;
    if (!ComPort || !ComPort->Open()) {
        m_ui.Post([this] { if (OnFaxFinish) OnFaxFinish(ecPortNotOpen); });
        return;
    }
    Join();
    m_running = true;
    m_cancel = false;
    ResetEvent(m_done);
    if (StatusDisplay) {
        StatusDisplay->OnCancel = [this] { CancelFax(); };
        StatusDisplay->Show();
    }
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
    m_worker = std::thread([this, p] {
        Host host(*this);
        int code = ecModemError;
        try {
            FaxEngine engine(*ComPort, host, p);
            code = engine.Run();
        } catch (...) {
        }
        if (!m_destroying) m_ui.Post([this, code] { Finish(code); });
        SetEvent(m_done);
    });
}

void TFxlQuillax::Finish(int code) {
    Join();
    m_running = false;
    if (StatusDisplay) StatusDisplay->Hide();
    if (ComPort) ComPort->Log("FAX", "finish " + std::to_string(code));
    if (OnFaxFinish) OnFaxFinish(code);
}

void TFxlQuillax::CancelFax() { m_cancel = true; }

}  // namespace fxl
