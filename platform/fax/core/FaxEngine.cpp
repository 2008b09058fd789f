/*
 * Sends one-page faxes through a modem driven by AT commands, in fax class 1, 2 or 2.0. Run takes
 * requests from the host until one has no phone number, and SendOne carries a fax through
 * initialisation, setup, dialling, transmission and hang-up. Received bytes collect in m_rx, from
 * which both text lines and binary frames are consumed, so leftovers of one reader are seen by the
 * next. Errors travel as Fail exceptions up to SendOne, which hangs up and returns the code.
 * During a teardown m_aborting switches cancellation off, and m_deadCode blocks further writes to
 * a modem that has stalled.
 */
#include "FaxEngine.h"

#include <algorithm>
#include <chrono>

#include "FaxFile.h"
#include "FaxHeader.h"

namespace fxl {

namespace {

constexpr uint8_t DLE = 0x10, ETX = 0x03;
// Frame control fields as they travel on the line (first bit in the LSB); the caller's frames
// carry the X bit.
constexpr uint8_t kDIS = 0x80, kCSI = 0x40, kDCS = 0x83, kTSI = 0x43, kCFR = 0x84, kFTT = 0x44,
                  kMCF = 0x8C, kRTN = 0x4C, kRTP = 0xCC, kEOP = 0x2F, kDCN = 0xFB;

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '"')) s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '"')) ++i;
    return s.substr(i);
}

// Values after "+XXX:" split at commas.
std::vector<int> Fields(const std::string& line) {
    std::vector<int> v;
    size_t i = line.find(':');
    if (i == std::string::npos) return v;
    std::string cur;
    // The loop runs one step past the end so that the last value is stored too. Blanks are dropped
    // and an empty field counts as 0: "+FPTS: 1,,5" gives 1, 0, 5. Without a colon the result is
    // empty.
    for (++i; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ',') {
            v.push_back(cur.empty() ? 0 : std::atoi(cur.c_str()));
            cur.clear();
        } else if (line[i] != ' ') {
            cur += line[i];
        }
    }
    return v;
}

const std::string* FindInfo(const std::vector<std::string>& info, const char* prefix) {
    for (const std::string& s : info)
        if (StartsWith(s, prefix)) return &s;
    return nullptr;
}

// Minimum time per scan line for a Class 2 or 2.0 scan time code; some codes ask for half the time
// in fine mode, such as code 4 with 20 ms standard and 10 ms fine. A code out of range gives 0,
// meaning no minimum.
int ScanTimeMsClass2(int st, bool fine) {
    static const int kStd[8] = {0, 5, 10, 10, 20, 20, 40, 40};
    static const int kFine[8] = {0, 5, 5, 10, 10, 20, 20, 40};
    return (st >= 0 && st < 8) ? (fine ? kFine[st] : kStd[st]) : 0;
}

int RateClass2(int br) {
    static const int kRates[6] = {2400, 4800, 7200, 9600, 12000, 14400};
    return (br >= 0 && br < 6) ? kRates[br] : 9600;
}

}  // namespace

// Builds an identity frame: address, control byte (0x13 when it is the last frame, 0x03 when more
// follow), frame type, then the id cut or blank-padded to 20 characters. The characters go out
// last one first, the order SendClass1 undoes when it reads the called fax's id.
std::vector<uint8_t> IdentityFrame(uint8_t fcf, const std::string& id, bool final) {
    std::vector<uint8_t> f = {0xFF, static_cast<uint8_t>(final ? 0x13 : 0x03), fcf};
    std::string padded = id.substr(0, 20);
    padded.resize(20, ' ');
    for (int i = 19; i >= 0; --i) f.push_back(static_cast<uint8_t>(padded[i]));
    return f;
}

FaxEngine::FaxEngine(IFaxLink& link, IFaxHost& host, const FaxSendParams& params)
    : m_link(link), m_host(host), m_p(params) {}

void FaxEngine::Report(const std::string& status) {
    m_progress.status = status;
    m_host.Progress(m_progress);
}

// Waits for input and appends one read's worth to m_rx; true means something arrived, false that
// the time is up. Reads are cut into slices of at most 50 ms so that a cancel is noticed during
// long waits. Cancellation and a lost port leave as Fail, not as false.
bool FaxEngine::Fill(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    uint8_t buf[4096];
    for (;;) {
        if (!m_aborting && m_host.Cancelled()) throw Fail{ecCancelled};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        const int n = m_link.Read(buf, sizeof buf, static_cast<int>(std::min<long long>(left, 50)));
        if (n < 0) throw Fail{ecPortNotOpen};
        if (n > 0) {
            m_rx.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
            return true;
        }
    }
}

// Waits by receiving, so input is kept in m_rx and a cancel still throws. Fill returns as soon as
// data arrives, hence the loop up to the deadline.
void FaxEngine::Pause(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        Fill(static_cast<int>(std::max<long long>(1, left)));
    }
}

int FaxEngine::ReadLine(std::string& line, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t skip = 0;
        // Leading line ends are dropped, which also removes a line feed that arrived after its
        // carriage return had already ended the previous line. Stray XON (0x11) and XOFF (0x13)
        // bytes in front of a line would otherwise spoil the comparison with result codes.
        while (skip < m_rx.size() && (m_rx[skip] == '\r' || m_rx[skip] == '\n' || m_rx[skip] == 0x11 || m_rx[skip] == 0x13))
            ++skip;
        m_rx.erase(0, skip);
        const size_t end = m_rx.find_first_of("\r\n");
        if (end != std::string::npos) {
            line = m_rx.substr(0, end);
            size_t eat = end + 1;
            // Exactly one line end is consumed. Bytes after it stay in m_rx, because after CONNECT
            // they can already belong to a binary frame that ReceiveFrame will read.
            if (m_rx[end] == '\r' && eat < m_rx.size() && m_rx[eat] == '\n') ++eat;
            m_rx.erase(0, eat);
            return 1;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !Fill(static_cast<int>(left))) return 0;
    }
}

// Collects lines until a final result code and returns the others as info, where callers look for
// reports such as "+FDCS:". The deadline covers the whole answer, so a stream of info lines does
// not extend it. An empty final is the only sign of a time-out.
FaxEngine::Response FaxEngine::Await(int timeoutMs) {
    Response r;
    timeoutMs = Limit(timeoutMs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        std::string line;
        if (left <= 0 || !ReadLine(line, static_cast<int>(left))) {
            // final stays empty: time-out. A modem that answers no step of a teardown answers
            // none of the next either.
            if (m_aborting && !m_deadCode) m_deadCode = ecTimeout;
            return r;
        }
        if (line == "OK" || line == "ERROR" || StartsWith(line, "CONNECT") || line == "BUSY" ||
            line == "NO CARRIER" || line == "NO DIALTONE" || line == "NO DIAL TONE" || line == "NO ANSWER") {
            r.final = line;
            return r;
        }
        r.info.push_back(line);
    }
}

FaxEngine::Response FaxEngine::Command(const std::string& cmd, int timeoutMs) {
    const std::string out = cmd + "\r";
    Put(reinterpret_cast<const uint8_t*>(out.data()), out.size(), m_p.commandMs);
    return Await(timeoutMs);
}

// Compares by prefix, so "CONNECT" with text after it passes as well. A wrong answer and a
// time-out both become failCode, while a cancel, a lost port or a stalled modem keeps the code
// thrown further down.
void FaxEngine::Expect(const std::string& cmd, const std::string& final, int timeoutMs, int failCode) {
    const Response r = Command(cmd, timeoutMs);
    if (!StartsWith(r.final, final.c_str())) throw Fail{failCode};
}

void FaxEngine::Put(const uint8_t* data, size_t size, int timeoutMs) {
    // A stalled write is remembered, so later commands, those of the hang-up included, fail at
    // once and do not wait out their own time-outs.
    if (m_deadCode) throw Fail{m_deadCode};
    switch (m_link.Write(data, size, Limit(timeoutMs), [this] { return !m_aborting && m_host.Cancelled(); })) {
    case LinkResult::Done: return;
    case LinkResult::TimedOut: m_deadCode = ecModemStalled; throw Fail{ecModemStalled};
    case LinkResult::Stopped: throw Fail{ecCancelled};
    case LinkResult::Lost: break;
    }
    throw Fail{ecPortNotOpen};
}

void FaxEngine::WriteRaw(const std::vector<uint8_t>& data) {
    // Raw data travels at the line rate; the slowest is 2400 bit/s.
    Put(data.data(), data.size(), m_p.writeMs + static_cast<int>(data.size() * 8000 / 2400));
}

// Maps a final result to an error code. Callers use it once the result is known not to be the
// wanted one, so an unexpected OK or CONNECT also ends up as ecModemError.
int FaxEngine::ResultCode(const std::string& final) const {
    if (final == "BUSY") return ecBusy;
    if (final == "NO DIALTONE" || final == "NO DIAL TONE") return ecNoDialTone;
    if (final == "NO ANSWER") return ecNoAnswer;
    if (final == "NO CARRIER") return ecNoConnect;
    if (final == "ERROR") return ecModemError;
    if (final.empty()) return ecTimeout;
    return ecModemError;
}

void FaxEngine::InitModem() {
    Report("Initialising modem");
    // Whatever an earlier session left unread is no answer to these commands.
    uint8_t scrap[256];
    while (m_link.Read(scrap, sizeof scrap, 0) > 0) {
    }
    m_rx.clear();
    Expect("ATE0V1Q0", "OK", m_p.commandMs, ecInitFailed);
    if (!m_p.modemInit.empty()) Expect(m_p.modemInit, "OK", m_p.commandMs, ecInitFailed);
    if (m_p.faxClass == fcClass1) m_class = 1;
    else if (m_p.faxClass == fcClass2) m_class = 2;
    else if (m_p.faxClass == fcClass2_0) m_class = 20;
    else {
        const Response r = Command("AT+FCLASS=?", m_p.commandMs);
        if (r.final != "OK") throw Fail{ecNoFaxClass};
        bool c1 = false, c2 = false, c20 = false;
        for (const std::string& line : r.info) {
            std::string tok;
            // The extra step past the end acts as a closing comma and flushes the last token.
            // Tokens are compared whole, so "(0,1,2.0)" sets c1 and c20 but not c2.
            for (size_t i = 0; i <= line.size(); ++i) {
                const char c = i < line.size() ? line[i] : ',';
                if (c == ',' || c == '(' || c == ')' || c == ' ') {
                    if (tok == "1") c1 = true;
                    if (tok == "2") c2 = true;
                    if (tok == "2.0") c20 = true;
                    tok.clear();
                } else {
                    tok += c;
                }
            }
        }
        // With automatic selection the highest class offered wins; 20 stands for class 2.0 here
        // and in the later comparisons.
        m_class = c20 ? 20 : c2 ? 2 : c1 ? 1 : 0;
        if (!m_class) throw Fail{ecNoFaxClass};
    }
    m_progress.faxClass = m_class == 20 ? "2.0" : std::to_string(m_class);
}

void FaxEngine::Setup(uint32_t width, bool high) {
    Expect("AT+FCLASS=" + m_progress.faxClass, "OK", m_p.commandMs, ecNoFaxClass);
    const std::string vr = high ? "1" : "0", wd = width == kFaxWidthWide ? "1" : "0";
    std::string id;
    // A double quote would end the quoted command parameter early, so it is replaced by an
    // apostrophe.
    for (char c : m_p.stationId.substr(0, 20)) id += (c == '"' ? '\'' : c);
    if (m_class == 2) {
        Expect("AT+FLID=\"" + id + "\"", "OK", m_p.commandMs, ecModemError);
        // The session parameters are resolution, rate, width, page length and data format, among
        // others. Rate 3 is 9600 in RateClass2, and format 0 is one-dimensional coding, matching
        // the MH header strip that Run puts before the page. Class 1 has no such command;
        // SendClass1 puts its choices into the DCS frame.
        Expect("AT+FDCC=" + vr + ",3," + wd + ",2,0,0,0,0", "OK", m_p.commandMs, ecModemError);
        Expect("AT+FBOR=0", "OK", m_p.commandMs, ecModemError);
    } else if (m_class == 20) {
        Expect("AT+FLI=\"" + id + "\"", "OK", m_p.commandMs, ecModemError);
        Expect("AT+FCC=" + vr + ",3," + wd + ",2,0,0,0,0", "OK", m_p.commandMs, ecModemError);
        Expect("AT+FBO=0", "OK", m_p.commandMs, ecModemError);
    }
    // X3 makes the modem dial without waiting for a dial tone.
    if (m_p.blindDial) Expect("ATX3", "OK", m_p.commandMs, ecModemError);
}

void FaxEngine::Dial(const std::string& phone) {
    // Control characters in a stored number would end the dial command and start another.
    std::string dial;
    for (char c : m_p.dialPrefix + phone)
        if (static_cast<unsigned char>(c) >= 0x20) dial += c;
    const int attempts = std::max(1, m_p.dialAttempts);
    m_progress.attempts = attempts;
    for (int a = 1; a <= attempts; ++a) {
        m_progress.attempt = a;
        Report("Dialling");
        const Response r = Command("ATDT" + dial, m_p.answerMs);
        int code;
        // In class 1 CONNECT means that the called fax's first frame follows, and SendClass1 reads
        // it without a new receive command. Classes 2 and 2.0 negotiate inside the modem and
        // answer OK, with the called fax's id among the info lines.
        if (m_class == 1 && StartsWith(r.final, "CONNECT")) {
            m_inCall = true;
            return;
        }
        if (m_class != 1 && r.final == "OK") {
            // A hang-up report next to OK means that the call was answered but ended before a fax
            // session came about.
            if (FindInfo(r.info, m_class == 2 ? "+FHNG:" : "+FHS:")) throw Fail{ecNotFax};
            if (const std::string* id = FindInfo(r.info, m_class == 2 ? "+FCSI:" : "+FCI:"))
                m_progress.remoteId = Trim(id->substr(id->find(':') + 1));
            m_inCall = true;
            return;
        }
        code = ResultCode(r.final);
        // The modem may still be dialling here. With m_aborting set, a cancel cannot interrupt the
        // ATH0 that ends it, and the result counts as no answer, which allows a redial.
        if (r.final.empty()) {
            // No answer in time: any character ends the dialling.
            m_aborting = true;
            try {
                Command("ATH0", m_p.commandMs);
            } catch (const Fail&) {
            }
            m_aborting = false;
            code = ecNoAnswer;
        }
        // Only results that another call may change are retried. Other codes, and the last
        // attempt, end the fax at once.
        const bool retry = code == ecBusy || code == ecNoAnswer || code == ecNoConnect || code == ecNoDialTone;
        if (!retry || a == attempts) throw Fail{code};
        for (int s = m_p.retryWaitS; s > 0; --s) {
            Report("Waiting to redial " + std::to_string(s) + " s");
            Pause(1000);
        }
    }
}

// Sends the page in 1024-byte pieces so that progress and cancellation are handled between them.
// Only a cancel is cleaned up here; other failures pass straight on to SendOne.
void FaxEngine::SendPageData(const std::vector<uint8_t>& phaseC) {
    const std::vector<uint8_t> stuffed = DleStuff(phaseC);
    m_progress.page = 1;
    m_progress.pages = 1;
    m_progress.pageBytes = stuffed.size();
    m_progress.bytesSent = 0;
    Report("Sending page 1");
    const size_t chunk = 1024;
    // Each chunk may take the time its bits need at the negotiated rate, and writeMs more.
    const int chunkMs = m_p.writeMs + static_cast<int>(chunk * 8000 / static_cast<size_t>(std::max(2400, m_progress.bps)));
    try {
        for (size_t at = 0; at < stuffed.size(); at += chunk) {
            if (m_host.Cancelled()) throw Fail{ecCancelled};
            const size_t n = std::min(chunk, stuffed.size() - at);
            Put(stuffed.data() + at, n, chunkMs);
            m_progress.bytesSent = at + n;
            m_host.Progress(m_progress);
        }
    } catch (const Fail& f) {
        if (f.code != ecCancelled) throw;
        // End the data so that the modem takes commands again.
        m_aborting = true;
        try {
            const uint8_t end[] = {DLE, ETX};
            Put(end, sizeof end, m_p.abortMs);
            Await(m_p.commandMs);
        } catch (const Fail&) {
        }
        m_aborting = false;
        throw;
    }
}

void FaxEngine::SendClass2(const std::vector<uint8_t>& strip, uint32_t width, bool high) {
    Report("Training");
    Response r = Command("AT+FDT", m_p.pageEndMs);
    const char* hangPrefix = m_class == 2 ? "+FHNG:" : "+FHS:";
    if (!StartsWith(r.final, "CONNECT")) throw Fail{FindInfo(r.info, hangPrefix) ? ecRemoteDisconnect : ResultCode(r.final)};
    int bps = 9600, ms = 0;
    // The modem reports the negotiated values. For "+FDCS:1,3,0,2,0,0,0,4" field 1 gives 9600
    // bit/s and field 7, in fine mode, 10 ms. Without a report, 9600 and no minimum scan time are
    // used.
    if (const std::string* dcs = FindInfo(r.info, m_class == 2 ? "+FDCS:" : "+FCS:")) {
        const std::vector<int> f = Fields(*dcs);
        if (f.size() > 1) bps = RateClass2(f[1]);
        if (f.size() > 7) ms = ScanTimeMsClass2(f[7], high);
    }
    m_progress.bps = bps;
    // The second argument is the number of bits sent in the minimum scan time: 9600 * 10 / 1000 =
    // 96.
    SendPageData(BuildPhaseC(strip, static_cast<size_t>(bps) * ms / 1000));
    Report("Waiting for confirmation");
    r = Await(m_p.pageEndMs);
    if (r.final != "OK") throw Fail{FindInfo(r.info, hangPrefix) ? ecRemoteDisconnect : ResultCode(r.final)};
    r = Command("AT+FET=2", m_p.pageEndMs);
    const std::string* pts = FindInfo(r.info, m_class == 2 ? "+FPTS:" : "+FPS:");
    const std::string* hng = FindInfo(r.info, hangPrefix);
    // A page status report decides even if the final result is not OK, for instance because the
    // line dropped right after it. Without a report the page counts as unconfirmed, even after OK.
    if (r.final != "OK" && !pts) throw Fail{r.final.empty() ? ecNoPostPageAnswer : ResultCode(r.final)};
    if (!pts) throw Fail{ecNoPostPageAnswer};
    const std::vector<int> pf = Fields(*pts);
    if (pf.empty() || pf[0] != 1) throw Fail{ecPageRejected};
    if (hng && !Fields(*hng).empty() && Fields(*hng)[0] != 0) throw Fail{ecRemoteDisconnect};
    (void)width;
}

// Reads one frame from m_rx, undoing the DLE stuffing. Bytes before the first 0xFF, the address
// byte, are skipped. The result has at least address, control and type bytes, so callers may read
// index 2 unchecked; a shorter frame or a result other than OK throws.
std::vector<uint8_t> FaxEngine::ReceiveFrame(int timeoutMs, bool& finalFrame) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> frame;
    size_t i = 0;
    bool started = false;
    for (;;) {
        while (i < m_rx.size()) {
            const uint8_t b = static_cast<uint8_t>(m_rx[i]);
            if (!started) {
                if (b == 0xFF) started = true;
                else {
                    ++i;
                    continue;
                }
            }
            if (b == DLE) {
                // The byte that completes the pair has not arrived. Leaving i at the DLE keeps it
                // in m_rx through the erase below, so the pair is examined again after the next
                // Fill.
                if (i + 1 >= m_rx.size()) break;
                const uint8_t n = static_cast<uint8_t>(m_rx[i + 1]);
                i += 2;
                if (n == ETX) {
                    m_rx.erase(0, i);
                    const Response r = Await(m_p.commandMs);
                    if (r.final != "OK" || frame.size() < 3) throw Fail{ecTrainingFailed};
                    finalFrame = (frame[1] & 0x10) != 0;
                    if (frame.size() >= 5) frame.resize(frame.size() - 2);  // the FCS
                    return frame;
                }
                // DLE DLE stands for one data byte 0x10; other pairs are dropped.
                if (n == DLE) frame.push_back(DLE);
                continue;
            }
            frame.push_back(b);
            ++i;
        }
        m_rx.erase(0, i);
        i = 0;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !Fill(static_cast<int>(left))) throw Fail{ecTimeout};
    }
}

// Returns an empty frame if no carrier was detected. Once CONNECT has come, a missing frame throws
// ecTimeout, so callers that want to go on must handle both cases.
std::vector<uint8_t> FaxEngine::ReceiveResponseFrame(int timeoutMs) {
    const Response r = Command("AT+FRH=3", timeoutMs);
    if (!StartsWith(r.final, "CONNECT")) return {};
    bool fin = false;
    return ReceiveFrame(timeoutMs, fin);
}

// Sends frames under one carrier. The modem answers CONNECT while it expects another frame and OK
// after the last, so only the last frame may have the final bit (0x10) in its control byte.
void FaxEngine::SendFrames(const std::vector<std::vector<uint8_t>>& frames) {
    Expect("AT+FTH=3", "CONNECT", m_p.commandMs, ecModemError);
    for (size_t i = 0; i < frames.size(); ++i) {
        WriteRaw(DleStuff(frames[i]));
        const Response r = Await(m_p.commandMs);
        const bool last = i + 1 == frames.size();
        if (r.final != (last ? "OK" : "CONNECT")) throw Fail{ResultCode(r.final)};
    }
}

void FaxEngine::SendClass1(const std::vector<uint8_t>& strip, uint32_t width, bool high) {
    // Phase B: the called fax's frames after the dial's CONNECT, up to its final frame.
    std::vector<uint8_t> dis;
    for (int count = 0;; ++count) {
        bool fin = false;
        // The dial command's CONNECT already opened reception of the first frame; only later
        // frames need a receive command.
        if (count > 0) Expect("AT+FRH=3", "CONNECT", m_p.t2Ms, ecNotFax);
        const std::vector<uint8_t> f = ReceiveFrame(count == 0 ? m_p.answerMs : m_p.t2Ms, fin);
        if (f[2] == kCSI) {
            std::string id;
            for (size_t k = f.size(); k > 3; --k) id += static_cast<char>(f[k - 1]);
            m_progress.remoteId = Trim(id);
        } else if ((f[2] & 0xFE) == kDIS) {
            dis.assign(f.begin() + 3, f.end());
        }
        if (fin) break;
        if (count > 8) throw Fail{ecNotFax};
    }
    // The capability bits below are read from dis[1] and dis[2], so a missing or shorter DIS
    // cannot be used.
    if (dis.size() < 3) throw Fail{ecNotFax};
    const bool v29 = dis[1] & 0x04, v27 = dis[1] & 0x08;
    if (high && !(dis[1] & 0x40)) throw Fail{ecPageRejected};
    if (width == kFaxWidthWide && !(dis[2] & 0x03)) throw Fail{ecPageRejected};
    static const int kStdMs[8] = {20, 5, 10, 20, 40, 40, 10, 0};
    static const int kFineMs[8] = {20, 5, 10, 10, 40, 20, 5, 0};
    const int st = (dis[2] >> 4) & 7;
    const int ms = high ? kFineMs[st] : kStdMs[st];
    // The time chosen is coded again for the DCS, which names one time for the resolution in use.
    // For example, code 3 in fine mode means 10 ms and is sent back as code 2.
    const uint8_t stCode = ms == 40 ? 4 : ms == 10 ? 2 : ms == 5 ? 1 : ms == 0 ? 7 : 0;

    std::vector<int> rates;
    if (v29) rates = {9600, 7200};
    if (v27) rates.insert(rates.end(), {4800, 2400});
    if (rates.empty()) rates = {2400};

    int bps = 0;
    // Trains from the fastest common rate downwards. CFR settles the rate, FTT moves on to the
    // next one, and any other or missing reply ends the attempt.
    for (int rate : rates) {
        Report("Training");
        const uint8_t rateBits = rate == 9600 ? 0x04 : rate == 7200 ? 0x0C : rate == 4800 ? 0x08 : 0x00;
        // At 9600 bit/s in fine mode the second data byte is 0x02 | 0x04 | 0x40 = 0x46.
        const std::vector<uint8_t> dcs = {0xFF, 0x13, kDCS, 0x00, static_cast<uint8_t>(0x02 | rateBits | (high ? 0x40 : 0)),
                                          static_cast<uint8_t>((width == kFaxWidthWide ? 0x01 : 0x00) | (stCode << 4))};
        SendFrames({IdentityFrame(kTSI, m_p.stationId, false), dcs});
        // Keeps 80 ms of silence between the low-speed frames and the high-speed carrier.
        Expect("AT+FTS=8", "OK", m_p.commandMs, ecModemError);
        const std::string mod = std::to_string(rate / 100);
        Expect("AT+FTM=" + mod, "CONNECT", m_p.commandMs, ecModemError);
        // The training check is 1.5 seconds of zero bits: at 9600 bit/s, 9600 * 3 / 16 = 1800
        // bytes.
        WriteRaw(DleStuff(std::vector<uint8_t>(static_cast<size_t>(rate) * 3 / 16, 0)));
        if (Await(m_p.commandMs).final != "OK") throw Fail{ecTrainingFailed};
        const std::vector<uint8_t> reply = ReceiveResponseFrame(m_p.t2Ms);
        if (reply.size() >= 3 && reply[2] == kCFR) {
            bps = rate;
            break;
        }
        if (reply.size() < 3 || reply[2] != kFTT) throw Fail{ecTrainingFailed};
    }
    if (!bps) throw Fail{ecTrainingFailed};
    m_progress.bps = bps;

    // Phase C.
    Expect("AT+FTM=" + std::to_string(bps / 100), "CONNECT", m_p.commandMs, ecModemError);
    SendPageData(BuildPhaseC(strip, static_cast<size_t>(bps) * ms / 1000));
    if (Await(m_p.pageEndMs).final != "OK") throw Fail{ecModemError};

    // Phase D: end of procedure, repeated when the called fax does not answer.
    Report("Waiting for confirmation");
    Expect("AT+FTS=8", "OK", m_p.commandMs, ecModemError);
    bool confirmed = false;
    for (int tries = 0; tries < 3 && !confirmed; ++tries) {
        SendFrames({{0xFF, 0x13, kEOP}});
        std::vector<uint8_t> reply;
        // A time-out counts as no reply, like an empty frame, and leads to another EOP, up to
        // three in all. Other failures end the fax.
        try {
            reply = ReceiveResponseFrame(m_p.t4Ms);
        } catch (const Fail& f) {
            if (f.code != ecTimeout) throw;
        }
        if (reply.size() < 3) continue;
        // RTP also confirms the page; its request to retrain matters only to a further page, and
        // none follows.
        if (reply[2] == kMCF || reply[2] == kRTP) confirmed = true;
        else if (reply[2] == kRTN) throw Fail{ecPageRejected};
        else if (reply[2] == kDCN) throw Fail{ecRemoteDisconnect};
    }
    if (!confirmed) throw Fail{ecNoPostPageAnswer};

    // Phase E.
    Report("Hanging up");
    SendFrames({{0xFF, 0x13, kDCN}});
    m_sentDcn = true;
}

void FaxEngine::HangUp() {
    // Every step is bounded by abortMs; a modem that stopped taking data or answering gets
    // nothing more (the port's closing drops the line).
    m_aborting = true;
    Report("Hanging up");
    m_rx.clear();  // what arrived before is no answer to these commands
    // The steps have separate try blocks, so a failed session end does not prevent the ATH0. Only
    // a cancelled call needs the first step, and in class 1, which has no abort command here, that
    // is a DCN frame.
    try {
        if (m_cancelled && m_inCall) {
            if (m_class == 2) Command("AT+FK", m_p.commandMs);
            else if (m_class == 20) Command("AT+FKS", m_p.commandMs);
            else if (!m_sentDcn) SendFrames({{0xFF, 0x13, kDCN}});
        }
    } catch (const Fail&) {
    }
    try {
        Command("ATH0", m_p.commandMs);
    } catch (const Fail&) {
    }
    m_aborting = false;
    m_inCall = false;
}

// Runs one fax from setup to hang-up and returns its error code. State left by the previous fax is
// cleared first. The modem is initialised once per engine, and m_initDone is set only after
// success; class and session parameters are set again for each fax.
int FaxEngine::SendOne(const FaxRequest& request, const std::vector<uint8_t>& strip, uint32_t width, bool high) {
    m_progress.phone = request.phone;
    m_progress.recipient = request.headerRecipient;
    m_progress.remoteId.clear();
    m_progress.width = width;
    m_progress.highResolution = high;
    m_progress.bps = 0;
    m_progress.page = 0;
    m_progress.pages = 1;
    m_progress.bytesSent = m_progress.pageBytes = 0;
    m_sentDcn = false;
    m_cancelled = false;
    try {
        if (!m_initDone) {
            InitModem();
            m_initDone = true;
        }
        Setup(width, high);
        Dial(request.phone);
        if (m_class == 1) SendClass1(strip, width, high);
        else SendClass2(strip, width, high);
        HangUp();
        return ecOK;
    } catch (const Fail& f) {
        m_cancelled = f.code == ecCancelled;
        HangUp();
        return f.code;
    }
}

// Works through the host's queue and stops at the first failure, returning its code; requests
// after it are not fetched. An empty queue at the start gives ecNothingToSend, one that runs out
// after successful faxes ecOK.
int FaxEngine::Run() {
    bool attempted = false;
    for (;;) {
        FaxRequest req;
        m_host.FaxNext(req);
        if (req.phone.empty()) return attempted ? ecOK : ecNothingToSend;
        attempted = true;
        FaxRecord rec;
        rec.phone = req.phone;
        rec.headerRecipient = req.headerRecipient;
        rec.faxFile = req.faxFile;
        std::vector<uint8_t> bytes;
        FaxFileInfo info;
        std::string error;
        int code = ecOK;
        if (!m_host.LoadFile(req.faxFile, bytes)) code = ecFileNotFound;
        else if (!ParseFaxTiff(bytes, info, error)) code = ecBadFaxFile;
        if (code != ecOK) {
            rec.event = "TRANSMIT FAIL";
            rec.errorCode = code;
            m_host.FaxLog(lfaxTransmitFail, rec);
            return code;
        }
        rec.event = "TRANSMIT START";
        m_host.FaxLog(lfaxTransmitStart, rec);
        std::vector<uint8_t> strip;
        if (!m_p.headerLine.empty()) {
            HeaderFields fields;
            fields.recipient = req.headerRecipient;
            fields.stationId = m_p.stationId;
            HeaderNow(fields.date, fields.time);
            // The header is rendered at the page's own width and resolution, so its encoded lines
            // can simply go before those of the page.
            strip = EncodeMhStrip(RenderHeader(ExpandHeader(m_p.headerLine, fields), info.width, info.highResolution));
        }
        strip.insert(strip.end(), info.strip.begin(), info.strip.end());
        code = SendOne(req, strip, info.width, info.highResolution);
        rec.remoteId = m_progress.remoteId;
        // Gives for example "2.0/14400". The rate stays 0 if the fax failed before one was
        // negotiated.
        rec.classRate = m_progress.faxClass + "/" + std::to_string(m_progress.bps);
        rec.pages = code == ecOK ? 1 : 0;
        rec.errorCode = code;
        rec.event = code == ecOK ? "TRANSMIT OK" : "TRANSMIT FAIL";
        m_host.FaxLog(code == ecOK ? lfaxTransmitOk : lfaxTransmitFail, rec);
        if (code != ecOK) return code;
    }
}

}  // namespace fxl
