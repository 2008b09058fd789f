// Time-out paths of the protocol engine against a scripted link with short time-outs: a modem
// that stays silent, a call that is never answered, and a port that goes away.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "FaxEngine.h"
#include "FaxFile.h"

using namespace fxl;

namespace {

// Answers each command line by its longest matching prefix; commands without an answer get silence.
class ScriptedLink : public IFaxLink {
public:
    // An empty reply is not the same as a missing entry: {"ATD", ""} beats the shorter "AT" and
    // keeps dialling silent while the other commands still get OK.
    std::map<std::string, std::string> answers;  // command prefix -> reply bytes
    std::vector<std::string> commands;
    // Only Read looks at this flag; Write goes on recording commands and reporting Done.
    bool lost = false;

    // Bytes collect in m_line until a carriage return, so a command split over several writes
    // counts as one, and several commands in one write are answered in order. Replies queue up in
    // m_rx for the next Read.
    LinkResult Write(const uint8_t* data, size_t size, int, const std::function<bool()>&) override {
        m_line.append(reinterpret_cast<const char*>(data), size);
        size_t cr;
        while ((cr = m_line.find('\r')) != std::string::npos) {
            const std::string cmd = m_line.substr(0, cr);
            m_line.erase(0, cr + 1);
            commands.push_back(cmd);
            const std::string* reply = nullptr;
            size_t best = 0;
            for (const auto& [prefix, r] : answers)
                if (cmd.rfind(prefix, 0) == 0 && prefix.size() >= best) {
                    best = prefix.size();
                    reply = &r;
                }
            if (reply) m_rx.insert(m_rx.end(), reply->begin(), reply->end());
        }
        return LinkResult::Done;
    }
    int Read(uint8_t* data, size_t size, int) override {
        if (lost) return -1;
        size_t n = 0;
        while (n < size && !m_rx.empty()) {
            data[n++] = static_cast<uint8_t>(m_rx.front());
            m_rx.pop_front();
        }
        return static_cast<int>(n);  // 0 at once: time passes only by the engine's own clock
    }

private:
    std::string m_line;
    std::deque<char> m_rx;
};

// Offers a single fax: the first FaxNext call fills the request and later ones leave it untouched.
// The counter shows how often the engine came back for more work.
struct OneFaxHost : IFaxHost {
    int asked = 0;
    std::string phone = "5551234";
    void FaxNext(FaxRequest& r) override {
        if (asked++ == 0) r = {phone, "", "fax.apf", "A"};
    }
    void FaxLog(int, const FaxRecord&) override {}
    void Progress(const FaxProgress&) override {}
    bool Cancelled() override { return false; }
    // Ignores the path and builds a blank page of two rows in memory, so the engine gets a valid
    // fax file without touching the disk.
    bool LoadFile(const std::string&, std::vector<uint8_t>& bytes) override {
        BilevelImage page;
        page.width = kFaxWidthNormal;
        page.height = 2;
        page.pixels.assign(page.width * 2, 0);
        bytes = BuildFaxTiff(page, false);
        return true;
    }
};

size_t Count(const std::vector<std::string>& v, const std::string& prefix) {
    size_t n = 0;
    // The comparison yields 0 or 1 and is added as such; rfind from position 0 matches at the
    // start of the string only.
    for (const auto& s : v) n += s.rfind(prefix, 0) == 0;
    return n;
}

}  // namespace

TEST(FaxEngineTimeouts, SilenceAndLostPortsEndTheRunWithTheirCode) {
    const std::map<std::string, std::string> allOk = {{"AT", "\r\nOK\r\n"}};
    const struct {
        const char* what;
        int cls;
        std::map<std::string, std::string> answers;
        bool lost;
        int code;
        size_t dials;
    } cases[] = {
        {"silent modem", fcClass2, {}, false, ecInitFailed, 0},
        {"call never answered (class 2)", fcClass2, {{"ATD", ""}, {"AT", "\r\nOK\r\n"}}, false, ecNoAnswer, 2},
        {"call never answered (class 1)", fcClass1, {{"ATD", ""}, {"AT", "\r\nOK\r\n"}}, false, ecNoAnswer, 2},
        {"no frames after the answer", fcClass1, {{"ATD", "\r\nCONNECT\r\n"}, {"AT", "\r\nOK\r\n"}}, false, ecTimeout, 1},
        {"no training answer", fcClass2, {{"ATD", "\r\n+FCON\r\nOK\r\n"}, {"AT+FDT", ""}, {"AT", "\r\nOK\r\n"}}, false, ecTimeout, 1},
        {"port gone", fcClass2, allOk, true, ecPortNotOpen, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedLink link;
        link.answers = c.answers;
        link.lost = c.lost;
        OneFaxHost host;
        FaxSendParams p;
        p.faxClass = c.cls;
        // Two attempts tell the failures apart: an unanswered call is dialled twice, while a
        // failure after the answer must leave the count at one.
        p.dialAttempts = 2;
        p.retryWaitS = 0;
        // With no waiting in the link, each silent case lasts as long as these 60 ms limits make
        // it.
        p.commandMs = p.answerMs = p.pageEndMs = p.t2Ms = p.t4Ms = 60;
        FaxEngine engine(link, host, p);
        EXPECT_EQ(c.code, engine.Run());
        EXPECT_EQ(c.dials, Count(link.commands, "ATD"));
        EXPECT_EQ(1, host.asked);  // the failure ends the run
        // Whatever the modem failed to answer, hanging up must be the last command sent. A lost
        // port is exempt from this check.
        if (!c.lost) {
            ASSERT_FALSE(link.commands.empty());
            EXPECT_EQ("ATH0", link.commands.back());
        }
    }
}

TEST(FaxEngineTimeouts, ControlCharactersInANumberNeverReachTheModemAsCommands) {
    ScriptedLink link;
    link.answers = {{"ATD", "\r\nBUSY\r\n"}, {"AT", "\r\nOK\r\n"}};
    OneFaxHost host;
    // If the carriage return got through, the link would cut the line there and record "ATZ1" as a
    // command of its own. Both control characters must vanish while the letters stay, which gives
    // ATDT9,555ATZ1.
    host.phone = "555\rATZ\n1";
    FaxSendParams p;
    p.faxClass = fcClass2;
    p.dialPrefix = "9,";
    p.dialAttempts = 1;
    p.commandMs = p.answerMs = 60;
    FaxEngine engine(link, host, p);
    EXPECT_EQ(ecBusy, engine.Run());
    EXPECT_EQ(1u, Count(link.commands, "ATDT9,555ATZ1"));
    EXPECT_EQ(0u, Count(link.commands, "ATZ"));
}
