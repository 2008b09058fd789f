// The sending side of a fax run: asks for each fax, talks to the modem in fax class 1, 2 or 2.0
// over a byte link, and reports each transmission and the run's result. Sequential code meant to
// run on a worker thread; the host decides on which thread its callbacks take effect.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FaxErrors.h"

namespace fxl {

enum class LinkResult { Done, TimedOut, Stopped, Lost };

class IFaxLink {
public:
    virtual ~IFaxLink() = default;
    // Writes all bytes within timeoutMs. While the link holds them back, stop is asked at least
    // every 50 ms and ends the write when it turns true.
    virtual LinkResult Write(const uint8_t* data, size_t size, int timeoutMs, const std::function<bool()>& stop) = 0;
    // Waits up to timeoutMs for bytes; returns the count read, 0 on time-out, -1 when the link
    // is gone.
    virtual int Read(uint8_t* data, size_t size, int timeoutMs) = 0;
};

// Fax class as the settings give it.
enum FaxClassChoice : int { fcDetect = 1, fcClass1 = 2, fcClass2 = 3, fcClass2_0 = 4 };

struct FaxRequest {
    std::string phone;            // empty: no further fax
    std::string coverFile;
    std::string faxFile;
    std::string headerRecipient;
};

struct FaxRecord {                // one history line's data
    std::string event;            // "TRANSMIT START" / "TRANSMIT OK" / "TRANSMIT FAIL"
    std::string phone, headerRecipient, faxFile, remoteId, classRate;
    int pages = 0;
    int errorCode = 0;
};

struct FaxProgress {
    std::string status;           // "Dialling", "Waiting to redial 12 s", ...
    std::string phone, recipient, remoteId, faxClass;
    int bps = 0;
    bool highResolution = false;
    uint32_t width = 0;
    int page = 0, pages = 0;
    size_t bytesSent = 0, pageBytes = 0;
    int attempt = 0, attempts = 0;
};

class IFaxHost {
public:
    virtual ~IFaxHost() = default;
    virtual void FaxNext(FaxRequest& request) = 0;
    virtual void FaxLog(int logCode, const FaxRecord& record) = 0;
    virtual void Progress(const FaxProgress& progress) = 0;
    virtual bool Cancelled() = 0;
    // false when the file cannot be read.
    virtual bool LoadFile(const std::string& path, std::vector<uint8_t>& bytes) = 0;
};

struct FaxSendParams {
    int faxClass = fcDetect;
    std::string dialPrefix, modemInit, stationId;
    std::string headerLine;        // printed above the page; empty: no header rows
    int dialAttempts = 5;
    int retryWaitS = 30;
    bool blindDial = true;
    // Time-outs in milliseconds. A write may take writeMs more than its bytes need at the line
    // rate; while a call is torn down, no write or answer is awaited longer than abortMs.
    int commandMs = 5000;
    int answerMs = 60000;
    int pageEndMs = 30000;
    int t4Ms = 3000;
    int t2Ms = 6000;
    int writeMs = 10000;
    int abortMs = 2000;
};

class FaxEngine {
public:
    FaxEngine(IFaxLink& link, IFaxHost& host, const FaxSendParams& params);
    // The whole run: result 0 only when at least one fax was sent and none failed.
    int Run();

private:
    struct Fail {
        int code;
    };
    struct Response {
        std::string final;                 // OK, ERROR, CONNECT, BUSY, ...
        std::vector<std::string> info;     // the lines before it
    };

    int SendOne(const FaxRequest& request, const std::vector<uint8_t>& strip, uint32_t width, bool high);
    void InitModem();
    void Setup(uint32_t width, bool high);
    void HangUp();
    void Pause(int ms);
    void Dial(const std::string& phone);
    void SendClass2(const std::vector<uint8_t>& strip, uint32_t width, bool high);
    void SendClass1(const std::vector<uint8_t>& strip, uint32_t width, bool high);

    // Link helpers.
    bool Fill(int timeoutMs);              // false on time-out; throws on cancel or a lost link
    int ReadLine(std::string& line, int timeoutMs);
    Response Command(const std::string& cmd, int timeoutMs);
    Response Await(int timeoutMs);
    void Expect(const std::string& cmd, const std::string& final, int timeoutMs, int failCode);
    void Put(const uint8_t* data, size_t size, int timeoutMs);
    void WriteRaw(const std::vector<uint8_t>& data);
    int Limit(int timeoutMs) const { return m_aborting && timeoutMs > m_p.abortMs ? m_p.abortMs : timeoutMs; }
    std::vector<uint8_t> ReceiveFrame(int timeoutMs, bool& finalFrame);
    void SendFrames(const std::vector<std::vector<uint8_t>>& frames);
    std::vector<uint8_t> ReceiveResponseFrame(int timeoutMs);
    void SendPageData(const std::vector<uint8_t>& phaseC);
    void Report(const std::string& status);
    int ResultCode(const std::string& final) const;

    IFaxLink& m_link;
    IFaxHost& m_host;
    FaxSendParams m_p;
    std::string m_rx;
    int m_class = 0;                       // 1, 2 or 20 once chosen
    bool m_initDone = false;
    bool m_inCall = false;
    bool m_aborting = false;   // hanging up: a cancel no longer interrupts
    bool m_cancelled = false;
    bool m_sentDcn = false;
    int m_deadCode = 0;        // the modem took or answered nothing in time: no more writes
    FaxProgress m_progress;
};

// DLE-stuffed class 1 HDLC frame content of the identity (20 characters, reversed, space filled).
std::vector<uint8_t> IdentityFrame(uint8_t fcf, const std::string& id, bool final);

}  // namespace fxl
