// The protocol engine against the modem simulator: sends in each fax class, the captured page
// decoded by fax2tiff, retries, failures, cancel, and the run's result.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "BmpImage.h"
#include "FaxEngine.h"
#include "FaxFile.h"
#include "FaxHeader.h"
#include "FaxTestImages.h"
#include "PosixLink.h"
#include "SimEvents.h"

using namespace fxl;
using faxtest::Bitmap;
using faxtest::Scenario;
using Events = faxtest::SimEvents;

namespace {

// Runs FaxEngine over a serial link to a simulated modem and compares what it reports with what
// the simulator logged. Host plays the application: it hands out queued recipients, records log
// codes and statuses, and raises cancels. The fixture opens the link, writes fax files and decodes
// captured pages. Each case first sets a Scenario, then creates its Events, Host and engine, calls
// Run and checks the result. Cases within a test share the link, so each one also depends on the
// modem being usable after the case before it.
struct Host : IFaxHost {
    std::vector<FaxRequest> queue;
    size_t asked = 0;
    std::vector<int> logCodes;
    std::vector<FaxRecord> records;
    std::vector<std::string> statuses;
    std::function<bool(const FaxProgress&)> cancelWhen;
    std::function<bool()> cancelIf;  // asked whenever the engine looks for a cancel
    bool cancelled = false;

    // Past the end of the queue the request is left as it came, which tells the engine that the
    // list is done. The count rises for that last call too, so two recipients sent in full give 3.
    void FaxNext(FaxRequest& r) override {
        if (asked < queue.size()) r = queue[asked];
        ++asked;
    }
    void FaxLog(int code, const FaxRecord& rec) override {
        logCodes.push_back(code);
        records.push_back(rec);
    }
    void Progress(const FaxProgress& p) override {
        // Repeated reports of one status are stored once, so neighbours in the list are real
        // changes of status.
        if (statuses.empty() || statuses.back() != p.status) statuses.push_back(p.status);
        if (cancelWhen && cancelWhen(p)) cancelled = true;
    }
    // A cancel latches: once cancelIf has returned true it is not asked again, and the answer
    // stays true for the rest of the run.
    bool Cancelled() override { return cancelled || (cancelIf && (cancelled = cancelIf())); }
    bool LoadFile(const std::string& path, std::vector<uint8_t>& bytes) override {
        // Opened only to learn whether the file can be read; false here is what the missing-file
        // case needs to end in ecFileNotFound.
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        bytes = faxtest::ReadFile(path);
        return true;
    }
};

// Solid edges two pixels wide at the left and top, diagonals 53 pixels apart, and a bar from x =
// 101 to 399 on every ninth row. Shifted, cropped or mirrored pages therefore differ from the
// expected one.
bool Pattern(uint32_t x, uint32_t y) { return x < 2 || y < 2 || (x + y) % 53 == 0 || (y % 9 == 0 && x > 100 && x < 400); }

// Opens the simulator's port anew for each test and supplies fax files and quick parameters. A
// fatal failure in SetUp keeps the test body from running, so the tests can use link without
// checking it.
class FaxEngineTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(faxtest::SimPath("").empty()) << "run through tests/fax_modem/with-modem";
        link = std::make_unique<PosixLink>(std::getenv("FAXSIM_PORT"));
        ASSERT_TRUE(link->IsOpen());
        dir = faxtest::TempDir();
    }
    // Writes a fax file of the pattern page and returns its path.
    std::string FaxFile(uint32_t faxWidth, bool high, Bitmap* expected) {
        const uint32_t w = 600, h = 80;
        BilevelImage img;
        std::string error;
        EXPECT_TRUE(DecodeBmp(faxtest::MakeBmp(w, h, 1, false, Pattern), img, error));
        // Lays the 600 x 80 image out on the fax width. The expected bitmap below is computed from
        // Pattern and not from this page, so a layout error cannot hide in both.
        const BilevelImage page = LayoutPage(img, FaxLayout{faxWidth, high, coCenterImage | coHalfHeight});
        // The name holds width and resolution only, so a second call with the same pair overwrites
        // the file with the same content.
        const std::string path = dir + "/fax" + std::to_string(faxWidth) + (high ? "h" : "n") + ".apf";
        faxtest::WriteFile(path, BuildFaxTiff(page, high));
        if (expected) *expected = faxtest::ExpectedPage(w, h, Pattern, faxWidth, true, !high);
        return path;
    }
    // One dial, no wait between dials and time-outs of a few seconds at most keep failing cases
    // short. Tests change single fields on the returned copy. The prefix turns 5551234 into the
    // dialled 9,5551234.
    FaxSendParams Params(int cls) {
        FaxSendParams p;
        p.faxClass = cls;
        p.dialPrefix = "9,";
        p.stationId = "+1 555 0100";
        p.dialAttempts = 1;
        p.retryWaitS = 0;
        p.commandMs = 3000;
        p.answerMs = 3000;
        p.pageEndMs = 5000;
        p.t4Ms = 300;
        p.t2Ms = 2000;
        return p;
    }
    // The simulator names its capture file in the page event. It is decoded at the expected width,
    // and the decoder's log is printed if the pages differ.
    void ExpectPageDecodes(const std::string& pageEvent, const Bitmap& want, bool high) {
        std::string log;
        const Bitmap got = faxtest::DecodeG3(Events::Field(pageEvent, "file"), want.width, high, &log);
        EXPECT_TRUE(faxtest::SameWirePage(want, got, log)) << log;
    }

    // Held by pointer so that a test can close the port in the middle and open it again.
    std::unique_ptr<PosixLink> link;
    std::string dir;
};

}  // namespace

TEST_F(FaxEngineTest, SendsAListInEachClassAndTheCapturedPagesDecode) {
    // Here classes is what the modem offers and used is what the engine must settle on. With
    // fcDetect it takes 2 when 1 and 2 are offered, and 1 when that is all there is.
    const struct {
        int cls;
        const char* classes;
        const char* used;
        uint32_t width;
        bool high;
        int scanMs;
    } cases[] = {
        {fcClass1, "[\"1\",\"2\",\"2.0\"]", "1", kFaxWidthNormal, false, 10},
        {fcClass1, "[\"1\"]", "1", kFaxWidthWide, true, 40},
        {fcClass2, "[\"1\",\"2\"]", "2", kFaxWidthNormal, false, 20},
        {fcClass2_0, "[\"2.0\"]", "2.0", kFaxWidthWide, true, 0},
        {fcDetect, "[\"1\",\"2\"]", "2", kFaxWidthNormal, false, 5},
        {fcDetect, "[\"1\"]", "1", kFaxWidthNormal, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.cls << " of " << c.classes);
        Scenario(std::string("{\"classes\": ") + c.classes + ", \"csi\": \"REMOTE 42\", \"scan_time_ms\": " +
                 std::to_string(c.scanMs) + "}");
        // Created anew in each case, so the counts below cover this case alone.
        Events ev;
        Bitmap want;
        const std::string file = FaxFile(c.width, c.high, &want);
        Host host;
        host.queue = {{"5551234", "", file, "Alice"}, {"5555678", "", file, "Bob"}};
        FaxEngine engine(*link, host, Params(c.cls));
        EXPECT_EQ(ecOK, engine.Run());
        // Two recipients and the call that finds the queue empty.
        EXPECT_EQ(3u, host.asked);
        EXPECT_EQ((std::vector<int>{lfaxTransmitStart, lfaxTransmitOk, lfaxTransmitStart, lfaxTransmitOk}), host.logCodes);
        ASSERT_EQ(4u, host.records.size());
        // Each fax logs a start and then a result, so index 1 is Alice's result and index 3 Bob's.
        // The remote id is looked for in the result, since it is known only after the modem has
        // answered.
        EXPECT_EQ("REMOTE 42", host.records[1].remoteId);
        EXPECT_EQ(std::string(c.used) + "/9600", host.records[1].classRate);
        EXPECT_EQ(1, host.records[3].pages);
        const auto dials = ev.Of("dial");
        ASSERT_EQ(2u, dials.size());
        EXPECT_EQ("9,5551234", Events::Field(dials[0], "number"));
        EXPECT_EQ(c.used, Events::Field(dials[1], "fclass"));
        const auto pages = ev.Of("page");
        ASSERT_EQ(2u, pages.size());
        for (const auto& p : pages) ExpectPageDecodes(p, want, c.high);
        // In class 1 the engine builds the T.30 frames itself, so they are checked one by one. In
        // classes 2 and 2.0 the modem does that, and the engine's parameter commands are checked
        // instead.
        if (std::string(c.used) == "1") {
            ASSERT_EQ(2u, ev.Of("dcs").size());
            const std::string dcs = ev.Of("dcs")[0];
            EXPECT_EQ(c.high ? "true" : "false", Events::Field(dcs, "fine"));
            EXPECT_EQ(c.width == kFaxWidthWide ? "true" : "false", Events::Field(dcs, "wide"));
            EXPECT_EQ(std::to_string(c.scanMs), Events::Field(dcs, "st"));
            EXPECT_EQ("+1 555 0100", Events::Field(ev.Of("tsi")[0], "id"));
            EXPECT_EQ(2u, ev.Of("dcn").size());
        } else {
            EXPECT_EQ("+1 555 0100", Events::Field(ev.Of("station")[0], "id"));
            // The first field follows the resolution and the third the width: the fine, wide class
            // 2.0 case gives 1,3,1,2,0,0,0,0.
            EXPECT_EQ(std::string(c.high ? "1" : "0") + ",3," + (c.width == kFaxWidthWide ? "1" : "0") + ",2,0,0,0,0",
                      Events::Field(ev.Of("dcc")[0], "value"));
            EXPECT_EQ("2", Events::Field(ev.Of("fet")[0], "value"));
        }
        EXPECT_EQ(2u, ev.Of("hangup").size());
    }
}

TEST_F(FaxEngineTest, RetriesAndFailuresEndTheRunWithTheirCode) {
    const struct {
        const char* what;
        int cls;
        std::string scenario;
        // Limits the dials for each recipient, not for the run. A value below one still dials
        // once, as the -3 case shows.
        int attempts;
        // Matters in the need_x3 rows: without it the run ends in ecNoDialTone, with it the same
        // modem gives ecOK.
        bool blindDial;
        int code;
        // Counted over the whole run. Busy, busy, answer makes three dials for the first recipient
        // and one for the second, so 4. Rejected training at 9600 and 7200 adds none, because the
        // lower rates are tried within the same call.
        size_t dials;
    } cases[] = {
        {"busy twice, then answered", fcClass2, R"({"numbers": {"5551234": ["BUSY", "BUSY", "ANSWER"]}})", 3, true, ecOK, 4},
        {"always busy", fcClass2, R"({"numbers": {"5551234": ["BUSY"]}})", 2, true, ecBusy, 2},
        {"no answer", fcClass1, R"({"numbers": {"5551234": ["NO ANSWER"]}})", 2, true, ecNoAnswer, 2},
        {"no carrier", fcClass2_0, R"({"numbers": {"5551234": ["NO CARRIER", "NO CARRIER"]}})", 1, true, ecNoConnect, 1},
        {"negative attempts dial once", fcClass2, R"({"numbers": {"5551234": ["BUSY"]}})", -3, true, ecBusy, 1},
        {"no dial tone without X3", fcClass2, R"({"need_x3": true})", 1, false, ecNoDialTone, 1},
        {"X3 given", fcClass2, R"({"need_x3": true})", 1, true, ecOK, 2},
        {"init string refused", fcClass2, R"({"error_commands": ["AT&Q9"]})", 1, true, ecInitFailed, 0},
        {"no fax class", fcDetect, R"({"classes": []})", 1, true, ecNoFaxClass, 0},
        {"class not offered", fcClass2_0, R"({"classes": ["1", "2"]})", 1, true, ecNoFaxClass, 0},
        {"page rejected (class 2)", fcClass2, R"({"reject_page": true})", 1, true, ecPageRejected, 1},
        {"page rejected (class 1)", fcClass1, R"({"reject_page": true})", 1, true, ecPageRejected, 1},
        {"no answer after the page", fcClass1, R"({"silent_after_page": true})", 1, true, ecNoPostPageAnswer, 1},
        {"training rejected at 9600 and 7200", fcClass1, R"({"ftt_rates": [9600, 7200]})", 1, true, ecOK, 2},
        {"training rejected at every rate", fcClass1, R"({"ftt_rates": [9600, 7200, 4800, 2400]})", 1, true, ecTrainingFailed, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario(c.scenario);
        Events ev;
        Bitmap want;
        const std::string file = FaxFile(kFaxWidthNormal, false, &want);
        Host host;
        host.queue = {{"5551234", "", file, "A"}, {"5550000", "", file, "B"}};
        FaxSendParams p = Params(c.cls);
        p.dialAttempts = c.attempts;
        p.blindDial = c.blindDial;
        // Given in every case, but only the scenario that lists it under error_commands refuses
        // it; that run must stop before any dial.
        p.modemInit = "AT&Q9";
        FaxEngine engine(*link, host, p);
        EXPECT_EQ(c.code, engine.Run());
        EXPECT_EQ(c.dials, ev.Of("dial").size());
        if (c.code == ecOK) {
            EXPECT_EQ(3u, host.asked);
            for (const auto& page : ev.Of("page")) ExpectPageDecodes(page, want, false);
        } else {
            // A failed fax ends the run: the next recipient is never asked for.
            EXPECT_EQ(1u, host.asked);
            EXPECT_EQ((std::vector<int>{lfaxTransmitStart, lfaxTransmitFail}), host.logCodes);
            // The code in the last log record has to agree with the one Run returned.
            EXPECT_EQ(c.code, host.records.back().errorCode);
        }
    }
}

TEST_F(FaxEngineTest, RetryWaitCountsDownBetweenDials) {
    Scenario(R"({"numbers": {"5551234": ["BUSY", "ANSWER"]}})");
    Events ev;
    Host host;
    host.queue = {{"5551234", "", FaxFile(kFaxWidthNormal, false, nullptr), "A"}};
    // One busy answer and two attempts force exactly one wait, here of a single second.
    FaxSendParams p = Params(fcClass2);
    p.dialAttempts = 2;
    p.retryWaitS = 1;
    FaxEngine engine(*link, host, p);
    EXPECT_EQ(ecOK, engine.Run());
    const auto& s = host.statuses;
    const auto wait = std::find(s.begin(), s.end(), "Waiting to redial 1 s");
    ASSERT_NE(s.end(), wait);
    // Works because Host drops repeated statuses: the entry after the last second of the countdown
    // must be the new dial.
    EXPECT_EQ("Dialling", *(wait + 1));
    const auto dials = ev.Of("dial");
    ASSERT_EQ(2u, dials.size());
    // The bound lies a little under the one second wait to leave room for timing differences
    // between the two log entries.
    EXPECT_GE(std::stod(Events::Field(dials[1], "t")) - std::stod(Events::Field(dials[0], "t")), 0.9);
}

TEST_F(FaxEngineTest, RunsThatSendNothingNeverSucceed) {
    Scenario("{}");
    const std::string good = FaxFile(kFaxWidthNormal, false, nullptr);
    const std::string broken = dir + "/broken.apf";
    // Just a TIFF header: little-endian, with the first directory at offset 8, which is already
    // the end of the file. It loads, so the failure must come from parsing and not from reading.
    faxtest::WriteFile(broken, {'I', 'I', 42, 0, 8, 0, 0, 0});
    const struct {
        const char* what;
        std::vector<FaxRequest> queue;
        int code;
    } cases[] = {
        {"empty list", {}, ecNothingToSend},
        {"missing fax file", {{"5551234", "", dir + "/none.apf", ""}}, ecFileNotFound},
        {"broken fax file", {{"5551234", "", broken, ""}}, ecBadFaxFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Events ev;
        Host host;
        host.queue = c.queue;
        FaxEngine engine(*link, host, Params(fcClass2));
        EXPECT_EQ(c.code, engine.Run());
        EXPECT_TRUE(ev.Of("dial").empty());
        if (!c.queue.empty()) {
            // A bad file is found before the call begins, so the failure is logged without a start
            // before it.
            EXPECT_EQ((std::vector<int>{lfaxTransmitFail}), host.logCodes);
        }
    }
    (void)good;
}

TEST_F(FaxEngineTest, CancelAbortsTheCallAndHangsUp) {
    for (int cls : {fcClass2, fcClass2_0, fcClass1}) {
        SCOPED_TRACE(cls);
        Scenario("{}");
        Events ev;
        Host host;
        host.queue = {{"5551234", "", FaxFile(kFaxWidthNormal, false, nullptr), "A"}};
        // Fires on the first progress report of page 1, when the call is up and data is about to
        // flow or flowing. Host then keeps the cancel raised.
        host.cancelWhen = [](const FaxProgress& p) { return p.status == "Sending page 1"; };
        FaxEngine engine(*link, host, Params(cls));
        EXPECT_EQ(ecCancelled, engine.Run());
        EXPECT_EQ(lfaxTransmitFail, host.logCodes.back());
        const auto cmds = ev.Of("cmd");
        ASSERT_FALSE(cmds.empty());
        // Whatever the class does to end the session, hanging up must be the last command the
        // modem sees.
        EXPECT_EQ("ATH0", Events::Field(cmds.back(), "cmd"));
        // Classes 2 and 2.0 have an abort command for the modem. Class 1 has none, so the engine
        // sends the DCN frame itself.
        EXPECT_EQ(cls == fcClass1 ? 0u : 1u, ev.Of("abort").size());
        EXPECT_EQ(cls == fcClass1 ? 1u : 0u, ev.Of("dcn").size());
    }
}

TEST_F(FaxEngineTest, HeaderRowsArePrependedToThePage) {
    for (bool high : {false, true}) {
        Scenario("{}");
        Events ev;
        Bitmap page;
        Host host;
        host.queue = {{"5551234", "", FaxFile(kFaxWidthNormal, high, &page), "Bob"}};
        FaxSendParams p = Params(fcClass2);
        p.headerLine = "To $R from $I page $P";
        FaxEngine engine(*link, host, p);
        EXPECT_EQ(ecOK, engine.Run());
        const BilevelImage header = RenderHeader("To Bob from +1 555 0100 page 1", kFaxWidthNormal, high);
        // Pixels are stored row by row, so appending the page after the header's pixels puts it
        // underneath. This holds only while both have the same width.
        Bitmap want{page.width, page.height + header.height, header.pixels};
        want.black.insert(want.black.end(), page.black.begin(), page.black.end());
        ASSERT_EQ(1u, ev.Of("page").size());
        ExpectPageDecodes(ev.Of("page")[0], want, high);
    }
}

// Waits until the simulator logged the event (bounded); true when it did.
bool AwaitEvent(const Events& ev, const char* event, int timeoutMs = 10000) {
    // Counts the sleeps and not the clock: 10000 ms means 500 looks, and the real time is somewhat
    // longer.
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (!ev.Of(event).empty()) return true;
        usleep(20000);
    }
    return false;
}

TEST_F(FaxEngineTest, StalledOrSilentModemEndsWithinItsTimeOutAndTheNextSendWorks) {
    const struct {
        const char* what;
        int cls;
        const char* scenario;
        // Also proves that the case hit its trouble: the event must be in the log after the run.
        const char* trigger;  // the simulator's event that starts the trouble
        bool cancel;
        int code;
    } cases[] = {
        {"stops reading mid-page", fcClass2, R"({"stall_after_bytes": 3000})", "stall", false, ecModemStalled},
        {"stops reading mid-page, cancelled", fcClass1, R"({"stall_after_bytes": 3000})", "stall", true, ecCancelled},
        {"silent after CONNECT", fcClass2_0, R"({"silent_after_connect": true})", "silent", false, ecTimeout},
        {"silent after CONNECT, cancelled", fcClass1, R"({"silent_after_connect": true})", "silent", true, ecCancelled},
    };
    // A page large enough to fill the terminal's buffers many times over.
    const std::string file = dir + "/big.apf";
    {
        BilevelImage page;
        page.width = kFaxWidthNormal;
        page.height = 400;
        page.pixels.resize(size_t{page.width} * page.height);
        // The remainder runs 0, 2, 4, 6, 8, 10, 12, 1, 3, 5, 7 and so on, giving runs of three or
        // four pixels. Run-length coding gains little on these, so the page stays far larger than
        // the 3000 bytes after which the modem stalls.
        for (size_t i = 0; i < page.pixels.size(); ++i) page.pixels[i] = (i * 7919 % 13) < 6;
        faxtest::WriteFile(file, BuildFaxTiff(page, true));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario(c.scenario);
        Events ev;
        Host host;
        host.queue = {{"5551234", "", file, "A"}, {"5550000", "", file, "B"}};
        // The cancel comes a little after the trouble began, once the engine waits in it.
        std::chrono::steady_clock::time_point seen{};
        if (c.cancel)
            host.cancelIf = [&] {
                const auto now = std::chrono::steady_clock::now();
                // The zero time point stands for "not seen yet". The first poll that finds the
                // event stores its time, and polls more than 300 ms later report the cancel.
                if (seen == std::chrono::steady_clock::time_point{} && !ev.Of(c.trigger).empty()) seen = now;
                return seen != std::chrono::steady_clock::time_point{} && now - seen > std::chrono::milliseconds(300);
            };
        FaxSendParams p = Params(c.cls);
        // Without a cancel the trouble ends by the short time-outs; with one, they would not
        // run out for a minute.
        p.writeMs = c.cancel ? 60000 : 1000;
        p.answerMs = p.pageEndMs = c.cancel ? 60000 : 1000;
        const auto start = std::chrono::steady_clock::now();
        FaxEngine engine(*link, host, p);
        EXPECT_EQ(c.code, engine.Run());
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // Well below the 60 s time-outs of the cancelled cases, so those pass only if the cancel
        // breaks into the wait itself.
        EXPECT_LT(ms, 15000);
        EXPECT_FALSE(ev.Of(c.trigger).empty());
        EXPECT_EQ((std::vector<int>{lfaxTransmitStart, lfaxTransmitFail}), host.logCodes);
        EXPECT_EQ(1u, host.asked);

        // Closing the port hangs the line up; then the modem serves the next send.
        link.reset();
        // The simulator notices the close in its own time. Opening the port before that could mix
        // the next send with the old call.
        ASSERT_TRUE(AwaitEvent(ev, "port_closed"));
        // The call was still up when the port closed, so it was the close that ended it and not an
        // earlier hang-up.
        EXPECT_EQ("true", Events::Field(ev.Of("port_closed")[0], "in_call"));
        link = std::make_unique<PosixLink>(std::getenv("FAXSIM_PORT"));
        // Clears the trouble, so that the next send tests recovery and does not stall again.
        Scenario("{}");
        Host next;
        next.queue = {{"5550000", "", FaxFile(kFaxWidthNormal, false, nullptr), "B"}};
        // The first engine was given the link that has since been destroyed, so the second send
        // needs an engine of its own on the new one.
        FaxEngine again(*link, next, Params(c.cls));
        EXPECT_EQ(ecOK, again.Run());
    }
}
