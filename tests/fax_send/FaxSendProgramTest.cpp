// The program's send sequence under Wine: TqxMain with its fax components, the device dialog,
// the port on COM7 mapped to the modem simulator, the closing message, the list afterwards and
// the trace, log and history files.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <set>
#include <thread>

#include "BmpImage.h"
#include "FaxErrors.h"
#include "FaxFile.h"
#include "FaxHeader.h"
#include "FaxSend.h"
#include "FaxTestImages.h"
#include "FxlFaxStatus.h"
#include "FxlTapiDevice.h"
#include "MessageBoxWatcher.h"
#include "QxFaxList.h"
#include "QxMain.h"
#include "QxOptionForm.h"
#include "QxSetup.h"
#include "RegistryStore.h"
#include "SimEvents.h"
#include "StringTable.h"

using namespace quillax;
using faxtest::SimEvents;

namespace {

bool Pattern(uint32_t x, uint32_t y) { return x < 2 || y < 2 || (x + y) % 41 == 0 || (y % 11 == 0 && x > 50 && x < 300); }
constexpr uint32_t kPageW = 500, kPageH = 60;

std::string Ansi(const std::wstring& w) {
    char buf[512] = {};
    WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, buf, sizeof buf - 1, nullptr, nullptr);
    return buf;
}

std::string ReadText(const std::wstring& path) {
    const auto bytes = faxtest::ReadFile(fxl::WideToUtf8(path));
    return std::string(bytes.begin(), bytes.end());
}

// Answers the device dialog and samples the status window from a second thread.
class DeviceDriver {
public:
    // onWaiting: run once from this thread when the status window first shows a redial wait.
    DeviceDriver(std::wstring device, bool ok, std::function<void(HWND status)> onWaiting)
        : m_device(std::move(device)), m_ok(ok), m_onWaiting(std::move(onWaiting)), m_thread([this] { Run(); }) {}
    // Keeps serving the thread's sent messages (it reads the windows of this thread) until it ends.
    ~DeviceDriver() {
        m_stop = true;
        while (!m_finished) {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
            Sleep(1);
        }
        m_thread.join();
    }
    int Dialogs() const { return m_dialogs; }
    std::set<std::string> Statuses() const {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_statuses;
    }

private:
    void Run() {
        HWND answered = nullptr;
        while (!m_stop) {
            HWND dlg = FindWindowW(L"FxlSelectDevice", fxl::kSelectDeviceCaption);
            if (dlg && dlg != answered && IsWindowVisible(dlg)) {
                HWND list = GetDlgItem(dlg, fxl::kSelectDeviceList);
                const LRESULT i = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(m_device.c_str()));
                if (i >= 0) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                PostMessageW(dlg, WM_COMMAND, (m_ok && i >= 0) ? IDOK : IDCANCEL, 0);
                answered = dlg;
                ++m_dialogs;
            }
            HWND status = FindWindowW(L"FxlFaxStatus", fxl::kFaxStatusCaption);
            if (status && IsWindowVisible(status)) {
                wchar_t text[128] = {};
                GetDlgItemTextW(status, fxl::fsStatus, text, 128);
                const std::string t = fxl::WideToUtf8(text);
                if (m_onWaiting && t.rfind("Waiting to redial", 0) == 0) {
                    m_onWaiting(status);
                    m_onWaiting = nullptr;
                }
                std::lock_guard<std::mutex> l(m_mutex);
                if (text[0]) m_statuses.insert(t);
            }
            Sleep(5);
        }
        m_finished = true;
    }
    std::wstring m_device;
    bool m_ok;
    std::function<void(HWND)> m_onWaiting;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_dialogs{0};
    mutable std::mutex m_mutex;
    std::set<std::string> m_statuses;
    std::thread m_thread;
};

void Pump(const std::function<bool()>& until, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!until() && GetTickCount() - start < timeoutMs) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
}

struct Outcome {
    std::vector<z58test::SeenBox> boxes;
    bool closed = false;
    bool busyAfter = true;
    std::vector<std::wstring> listAfter;
    std::set<std::string> statuses;
    int deviceDialogs = 0;
};

class FaxSendProgram : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(faxtest::SimPath("").empty()) << "run through tests/fax_modem/with-modem";
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"quillax-send-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++s_case) + L"\\";
        CreateDirectoryW(folder.c_str(), nullptr);
        CreateDirectoryW((folder + L"fax").c_str(), nullptr);
        SetCurrentDirectoryW(folder.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, kQuillaxKey);  // the key holds values only
    }
    void WritePage() {
        faxtest::WriteFile(fxl::WideToUtf8(folder + L"fax\\fax.bmp"), faxtest::MakeBmp(kPageW, kPageH, 24, false, Pattern));
    }
    // Runs the program's forms: selects line `select` (-1: none) and clicks Send faxes.
    enum Action { None, CancelButton, ExitButton };
    Outcome Send(int select, bool chooseDevice = true, const wchar_t* header = nullptr, Action action = None) {
        Outcome o;
        z58test::MessageBoxWatcher boxes(IDOK);
        {
            RegistryStore store(HKEY_CURRENT_USER, kQuillaxKey);
            const int base = StringBase(0);
            TqxOptionForm options(base);
            TqxSetup setup(base, store, options);
            TqxFaxList faxList(base);
            TqxMain main(base, store, setup, faxList, folder);
            main.Create();
            FaxSend sender(main);
            sender.FxlQuillax1.Timeouts.answerMs = 5000;
            setup.Create(main.Handle());
            faxList.Create(main.Handle());
            options.Create(setup.Handle());
            main.OnClosed = [&] { o.closed = true; };
            main.Show();
            if (header) main.SetText(L"qxHeader", header);
            HWND list = main.Ctl(L"qxFaxListBox");
            SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
            HWND exitButton = main.Ctl(L"qxExit");
            DeviceDriver driver(L"Direct to COM7", chooseDevice, [=](HWND status) {
                if (action == CancelButton) PostMessageW(status, WM_COMMAND, MAKEWPARAM(fxl::fsCancel, BN_CLICKED), 0);
                if (action == ExitButton) PostMessageW(exitButton, BM_CLICK, 0, 0);
            });
            const size_t before = boxes.Count();
            main.QuillaxClick();
            // Closing the main form ends the program (its components are torn down below).
            Pump([&] { return o.closed || (!main.Busy() && (boxes.Count() > before || (!chooseDevice && driver.Dialogs() > 0))); }, 60000);
            if (!o.closed) {
                EXPECT_FALSE(main.Busy());
            }
            Pump([] { return false; }, 100);  // the port-close event after the closing message
            o.busyAfter = main.Busy();
            o.statuses = driver.Statuses();
            o.deviceDialogs = driver.Dialogs();
            const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < n; ++i) {
                wchar_t line[256] = {};
                SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
                o.listAfter.push_back(line);
            }
            o.boxes = boxes.Seen();
        }
        return o;
    }
    void Store(const std::wstring& faxList, int faxClass, const std::wstring& attempts,
               std::initializer_list<std::pair<const wchar_t*, uint32_t>> dwords = {}, const wchar_t* retryWait = L"0") {
        RegistryStore store(HKEY_CURRENT_USER, kQuillaxKey);
        store.WriteString(L"FaxList", faxList);
        store.WriteString(L"DialPrefix", L"9,");
        store.WriteString(L"DialAttempts", attempts);
        store.WriteString(L"RetryWait", retryWait);
        store.WriteDword(L"FaxClass", static_cast<uint32_t>(faxClass));
        for (const auto& d : dwords) store.WriteDword(d.first, d.second);
    }
    std::string Finished(int code) { return Ansi(L"完成: " + fxl::Utf8ToWide(fxl::ErrorMsg(code))); }

    std::wstring folder;
    static int s_case;
};
int FaxSendProgram::s_case = 0;

}  // namespace

TEST_F(FaxSendProgram, SendsTheSelectedRecipientInEachClassAndEnds) {
    const struct {
        int classIndex;  // stored FaxClass: 0 detect, 1 class 1, 2 class 2, 3 class 2.0
        const char* used;
        bool leftHighWide;  // Position 1, Resolution 1, FaxWidth 1
        const wchar_t* name;  // stored name; without one the header shows the whole entry
        const char* headerName;
    } cases[] = {{2, "2", false, L"Bob Smith", "Bob Smith"},
                 {1, "1", true, L"Bob Smith", "Bob Smith"},
                 {3, "2.0", false, L"", "5551234"},
                 {0, "2.0", true, L"Bob Smith", "Bob Smith"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        SetUp();
        WritePage();
        faxtest::Scenario(R"({"csi": "REMOTE 7", "numbers": {"5551234": ["BUSY", "ANSWER"]}})");
        Store(L"5550001\nAlice\n5551234\n" + std::wstring(c.name) + L"\n", c.classIndex, L"3",
              {{L"Position", c.leftHighWide ? 1u : 0u}, {L"Resolution", c.leftHighWide ? 1u : 0u}, {L"FaxWidth", c.leftHighWide ? 1u : 0u}});
        SimEvents ev;
        const Outcome o = Send(1, true, L"To $R from $I");

        ASSERT_EQ(1u, o.boxes.size());
        EXPECT_EQ(Finished(fxl::ecOK), o.boxes[0].text);
        EXPECT_TRUE(o.closed);
        EXPECT_FALSE(o.busyAfter);
        ASSERT_EQ(1u, o.listAfter.size());  // the sent recipient left the list
        EXPECT_EQ(0u, o.listAfter[0].find(L"5550001"));
        EXPECT_TRUE(o.statuses.count("Dialling"));
        EXPECT_TRUE(o.statuses.count("Sending page 1") || o.statuses.count("Waiting for confirmation"));

        // Busy once, redialled, then sent with the stored prefix in the chosen class.
        const auto dials = ev.Of("dial");
        ASSERT_EQ(2u, dials.size());
        EXPECT_EQ("9,5551234", SimEvents::Field(dials[1], "number"));
        EXPECT_EQ(c.used, SimEvents::Field(dials[1], "fclass"));

        // fax.apf holds the page as the stored options place it, and that page went over the line.
        const uint32_t width = c.leftHighWide ? fxl::kFaxWidthWide : fxl::kFaxWidthNormal;
        const faxtest::Bitmap want = faxtest::ExpectedPage(kPageW, kPageH, Pattern, width, !c.leftHighWide, !c.leftHighWide);
        fxl::BilevelImage page;
        page.width = want.width;
        page.height = want.height;
        page.pixels = want.black;
        const auto apf = faxtest::ReadFile(fxl::WideToUtf8(folder + L"fax\\fax.apf"));
        EXPECT_TRUE(fxl::BuildFaxTiff(page, c.leftHighWide) == apf);
        const auto pages = ev.Of("page");
        ASSERT_EQ(1u, pages.size());
        const std::string file = SimEvents::Field(pages[0], "file");
        const auto captured = faxtest::ReadFile("Z:" + file);
        // The header rows, then the page; no padding (the called fax asks for no scan-line time).
        std::vector<uint8_t> strip =
            fxl::EncodeMhStrip(fxl::RenderHeader("To " + std::string(c.headerName) + " from KOVALTE H5300", width, c.leftHighWide));
        const auto body = fxl::EncodeMhStrip(page);
        strip.insert(strip.end(), body.begin(), body.end());
        EXPECT_TRUE(fxl::BuildPhaseC(strip, 0) == captured);

        const std::string history = ReadText(folder + L"FXLFAX.HIS");
        EXPECT_NE(std::string::npos, history.find("\tTRANSMIT START\t5551234\t" + std::string(c.headerName) + "\t"));
        EXPECT_NE(std::string::npos, history.find("\tTRANSMIT OK\t5551234\t" + std::string(c.headerName) + "\t"));
        EXPECT_NE(std::string::npos, history.find("\tREMOTE 7\t1\t" + std::string(c.used) + "/9600\t0\tOK\r\n"));
        const std::string trace = ReadText(folder + L"QUILLAX.TRC");
        EXPECT_EQ(0u, trace.find("Quillax port trace "));
        EXPECT_NE(std::string::npos, trace.find(" port COM7 entries "));
        EXPECT_NE(std::string::npos, trace.find("\r\nT: ATE0V1Q0[0D]\r\n"));
        EXPECT_NE(std::string::npos, trace.find("T: ATDT9,5551234[0D]"));
        const std::string log = ReadText(folder + L"QUILLAX.LOG");
        for (const char* event : {" OPEN COM7 19200 8N1", " WRITE ", " READ ", " CLOSE COM7"})
            EXPECT_NE(std::string::npos, log.find(event)) << event;
    }
}

TEST_F(FaxSendProgram, FailedAndEmptyRunsNeverReportSuccess) {
    const struct {
        const char* what;
        const char* scenario;
        int select;
        bool page;
        bool device;
        const wchar_t* attempts;
        int code;          // -1: no closing message; -2: the settings stop the send
        size_t dials;
        const char* historyEvent;
    } cases[] = {
        {"always busy", R"({"numbers": {"5551234": ["BUSY"]}})", 1, true, true, L"2", fxl::ecBusy, 2, "TRANSMIT FAIL"},
        {"no answer", R"({"numbers": {"5551234": ["NO ANSWER"]}})", 1, true, true, L"2", fxl::ecNoAnswer, 2, "TRANSMIT FAIL"},
        {"nothing selected", "{}", -1, true, true, L"2", fxl::ecNothingToSend, 0, nullptr},
        {"no page to convert", "{}", 1, false, true, L"2", fxl::ecFileNotFound, 0, "TRANSMIT FAIL"},
        {"device dialog cancelled", "{}", 1, true, false, L"2", -1, 0, nullptr},
        {"dial attempts not a number", "{}", 1, true, true, L"x5", -2, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.page) WritePage();
        // A stale fax file from an earlier run must not be sent in place of a missing page.
        faxtest::WriteFile(fxl::WideToUtf8(folder + L"fax\\fax.apf"), {'I', 'I', 42, 0});
        faxtest::Scenario(c.scenario);
        Store(L"5550001\nAlice\n5551234\nBob\n", 2, c.attempts);
        SimEvents ev;
        const Outcome o = Send(c.select, c.device);
        EXPECT_FALSE(o.closed);
        EXPECT_FALSE(o.busyAfter);
        EXPECT_EQ(2u, o.listAfter.size());
        EXPECT_EQ(c.dials, ev.Of("dial").size());
        std::vector<std::string> texts;
        for (const auto& b : o.boxes) texts.push_back(b.text);
        if (!c.page) {
            ASSERT_EQ(2u, texts.size());
            EXPECT_EQ(0u, texts[0].find("Error: Cannot open "));
        }
        if (c.code >= 0) {
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(Finished(c.code), texts.back());
        } else if (c.code == -2) {
            EXPECT_EQ((std::vector<std::string>{"'x5' is not a valid integer value."}), texts);
            EXPECT_EQ(0, o.deviceDialogs);
        } else {
            EXPECT_TRUE(texts.empty());
            EXPECT_EQ(1, o.deviceDialogs);
        }
        const std::string history = ReadText(folder + L"FXLFAX.HIS");
        if (c.historyEvent) {
            EXPECT_NE(std::string::npos, history.find(std::string("\t") + c.historyEvent + "\t5551234\tBob\t"));
            EXPECT_NE(std::string::npos, history.find("\t" + std::to_string(c.code) + "\t"));
            EXPECT_EQ(std::string::npos, history.find("TRANSMIT OK"));
        } else {
            EXPECT_EQ("", history);
        }
    }
}

TEST_F(FaxSendProgram, CancelAndExitDuringARedialWaitEndTheSend) {
    for (bool exitProgram : {false, true}) {
        SCOPED_TRACE(exitProgram ? "exit" : "cancel");
        SetUp();
        WritePage();
        faxtest::Scenario(R"({"numbers": {"5551234": ["BUSY"]}})");
        Store(L"5550001\nAlice\n5551234\nBob\n", 2, L"5", {}, L"30");
        SimEvents ev;
        const DWORD start = GetTickCount();
        const Outcome o = Send(1, true, nullptr, exitProgram ? ExitButton : CancelButton);
        EXPECT_LT(GetTickCount() - start, 20000u);  // well before the 30 s wait ran out
        EXPECT_EQ(1u, ev.Of("dial").size());
        EXPECT_EQ(exitProgram, o.closed);
        EXPECT_EQ(2u, o.listAfter.size());
        if (!exitProgram) {
            ASSERT_EQ(1u, o.boxes.size());
            EXPECT_EQ(Finished(fxl::ecCancelled), o.boxes[0].text);
            EXPECT_NE(std::string::npos, ReadText(folder + L"FXLFAX.HIS").find("\tTRANSMIT FAIL\t5551234\tBob\t"));
        } else {
            EXPECT_TRUE(o.boxes.empty());
        }
        // The port was closed and its trace written, also when the program ended mid-send.
        EXPECT_NE(std::string::npos, ReadText(folder + L"QUILLAX.TRC").find("T: ATDT9,5551234[0D]"));
        EXPECT_NE(std::string::npos, ReadText(folder + L"QUILLAX.LOG").find(" CLOSE COM7"));
    }
}
