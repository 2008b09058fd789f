// The program's send sequence under Wine: TqxMain with its fax components, the device dialog,
// the modem simulator on COM7, reached directly ("Direct to COM7") or through a line of the
// stand-in TAPI service, the closing message, the list afterwards and the trace, log, history
// and TAPI log files.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <set>

#include "BmpImage.h"
#include "FaxErrors.h"
#include "FaxFile.h"
#include "FaxHeader.h"
#include "FaxSend.h"
#include "FaxTestImages.h"
#include "FxlFaxStatus.h"
#include "FxlSync.h"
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

// Black runs along the top and left edges, on diagonals and on dashes in each eleventh row, so a
// shifted, mirrored or cropped page shows up as a difference. For instance (20, 21) is black
// because 20 + 21 = 41, and (60, 33) because row 33 is a multiple of 11 and 60 lies between 50 and
// 300.
bool Pattern(uint32_t x, uint32_t y) { return x < 2 || y < 2 || (x + y) % 41 == 0 || (y % 11 == 0 && x > 50 && x < 300); }
constexpr uint32_t kPageW = 500, kPageH = 60;
const wchar_t kDirect[] = L"Direct to COM7";
const wchar_t kLine[] = L"Kovalte Sim Fax Modem";
const wchar_t kBrokenLine[] = L"Broken Modem";  // a line whose port is missing

// Goes through the process's ANSI code page, and a character that page lacks becomes its default
// character. The zeroed buffer and the size less one keep the result terminated; texts must fit in
// 511 bytes.
std::string Ansi(const std::wstring& w) {
    char buf[512] = {};
    WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, buf, sizeof buf - 1, nullptr, nullptr);
    return buf;
}

// A file that does not exist reads as an empty string, because ReadFile returns no bytes for it.
// The failure test relies on this when it expects no history at all.
std::string ReadText(const std::wstring& path) {
    const auto bytes = faxtest::ReadFile(fxl::WideToUtf8(path));
    return std::string(bytes.begin(), bytes.end());
}

// True when the texts appear in this order.
bool InOrder(const std::string& text, std::initializer_list<const char*> parts) {
    size_t at = 0;
    for (const char* p : parts) {
        at = text.find(p, at);
        if (at == std::string::npos) return false;
        // The search goes on behind the match, so a part listed twice must occur twice: the TAPI
        // checks list "LINE_CALLSTATE call " three times and need three such entries. Other text
        // may stand between the parts.
        at += std::strlen(p);
    }
    return true;
}

enum Action { None, CancelButton, ExitButton };

// Answers the device dialog and, once the trigger holds for the status window's status line,
// presses Cancel or Exit; all from a second thread.
class DeviceDriver {
public:
    using Trigger = std::function<bool(const std::string& status)>;
    DeviceDriver(std::wstring device, bool ok, Action action, Trigger trigger, HWND exitButton)
        : m_device(std::move(device)), m_ok(ok), m_action(action), m_trigger(std::move(trigger)), m_exit(exitButton) {
        // Started in the constructor's body, when the members Run reads have all been initialised.
        m_thread.Start([this] { Run(); });
    }
    // The thread reads this thread's windows: its sent messages are served while it ends.
    ~DeviceDriver() {
        InterlockedExchange(&m_stop, 1);
        m_thread.Wait(10000, true);
    }
    int Dialogs() const { return m_dialogs; }
    // The tick count at which the button was pressed, or 0 while it has not been pressed.
    DWORD ActionTick() const { return m_actionTick; }

private:
    // Polls about every 5 ms until the destructor sets m_stop. Each pass first deals with a device
    // dialog and then with the status window, so one driver can serve both stages of a send.
    void Run() {
        HWND answered = nullptr;
        while (!m_stop) {
            HWND dlg = FindWindowW(L"FxlSelectDevice", fxl::kSelectDeviceCaption);
            // A posted answer takes a while to close the dialog, and later passes may still find
            // the same window. Remembering its handle keeps it from being answered and counted
            // twice.
            if (dlg && dlg != answered && IsWindowVisible(dlg)) {
                HWND list = GetDlgItem(dlg, fxl::kSelectDeviceList);
                // The start index -1 searches the list from its top. A device that is not listed
                // gives a negative result, and the dialog is then cancelled even when OK was asked
                // for.
                const LRESULT i = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(m_device.c_str()));
                if (i >= 0) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                // Posted, not sent: sending would hold this thread until the dialog's handler
                // returned, and the status window would go unwatched meanwhile.
                PostMessageW(dlg, WM_COMMAND, (m_ok && i >= 0) ? IDOK : IDCANCEL, 0);
                answered = dlg;
                InterlockedIncrement(&m_dialogs);
            }
            HWND status = FindWindowW(L"FxlFaxStatus", fxl::kFaxStatusCaption);
            // Stays empty while the status window is missing or hidden, so a trigger that looks
            // for a text cannot hold then; one that ignores its argument still can.
            std::string t;
            if (status && IsWindowVisible(status)) {
                wchar_t text[128] = {};
                GetDlgItemTextW(status, fxl::fsStatus, text, 128);
                t = fxl::WideToUtf8(text);
            }
            // The tick doubles as the mark that the button was pressed, so it is pressed once even
            // if the trigger goes on holding. It is taken before the message is posted, which
            // makes the measured time include the delivery.
            if (m_action != None && !m_actionTick && m_trigger && m_trigger(t)) {
                m_actionTick = GetTickCount();
                if (m_action == CancelButton) PostMessageW(status, WM_COMMAND, MAKEWPARAM(fxl::fsCancel, BN_CLICKED), 0);
                else PostMessageW(GetParent(m_exit), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(m_exit), BN_CLICKED), reinterpret_cast<LPARAM>(m_exit));
            }
            Sleep(5);
        }
    }
    std::wstring m_device;
    bool m_ok;
    Action m_action;
    Trigger m_trigger;
    HWND m_exit;
    volatile LONG m_stop = 0;
    LONG m_dialogs = 0;
    volatile DWORD m_actionTick = 0;
    fxl::WorkerThread m_thread;
};

// Keeps each text the status window's status line is given while the window shows, on the
// thread that gives it: a sampling thread misses the short-lived ones on a busy machine.
class StatusRecorder {
public:
    explicit StatusRecorder(HWND statusWindow) : m_line(GetDlgItem(statusWindow, fxl::fsStatus)) {
        // The property must be in place before the window procedure is exchanged, since Proc finds
        // its recorder through it on the first message it gets.
        SetPropW(m_line, kSelf, this);
        m_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(m_line, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
    }
    ~StatusRecorder() {
        // The reverse order of the constructor: once the old procedure is back, no message needs
        // the property any more. The control must still exist here, so a recorder has to be
        // destroyed before the window it watches.
        SetWindowLongPtrW(m_line, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_proc));
        RemovePropW(m_line, kSelf);
    }
    // The window property holds this object's address, so a copy would not be the one that Proc
    // fills.
    StatusRecorder(const StatusRecorder&) = delete;
    StatusRecorder& operator=(const StatusRecorder&) = delete;
    const std::set<std::string>& Seen() const { return m_seen; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = static_cast<StatusRecorder*>(GetPropW(hwnd, kSelf));
        const auto* text = reinterpret_cast<const wchar_t*>(lp);
        // The message type is tested first, because lp is a text pointer for WM_SETTEXT but
        // something else for other messages. Texts set while the parent window is hidden, and
        // empty ones, are left out.
        if (msg == WM_SETTEXT && text && text[0] && IsWindowVisible(GetParent(hwnd))) self->m_seen.insert(fxl::WideToUtf8(text));
        // The message goes on to the former procedure whether or not it was recorded, so the
        // control shows its text as before.
        return CallWindowProcW(self->m_proc, hwnd, msg, wp, lp);
    }
    static constexpr const wchar_t* kSelf = L"Z58StatusRecorder";
    HWND m_line;
    WNDPROC m_proc = nullptr;
    std::set<std::string> m_seen;
};

// Holds once the simulator logged the event and a moment has passed (the engine then waits in
// the trouble the event began).
DeviceDriver::Trigger AfterSimEvent(const char* event) {
    // Both are shared pointers because the trigger is a std::function and gets copied: each copy
    // must see the same first sighting.
    auto ev = std::make_shared<SimEvents>();
    auto seen = std::make_shared<DWORD>(0);
    // The first poll that finds the event stores its tick, and the trigger holds from more than
    // 300 ms later. An event first seen at tick 5000 lets it hold from 5301 on. The status text is
    // not used.
    return [=](const std::string&) {
        if (!*seen && !ev->Of(event).empty()) *seen = GetTickCount();
        return *seen && GetTickCount() - *seen > 300;
    };
}

// Serves this thread's messages until the condition holds or the time is up. It does not report
// which of the two happened, so callers check the state themselves; a condition that is never true
// makes it a plain wait with messages served.
void Pump(const std::function<bool()>& until, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps to 0. The condition is tested
    // between complete drains of the queue, not after each message.
    while (!until() && GetTickCount() - start < timeoutMs) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
}

struct SendOptions {
    int base = 1000;                   // the program's string base (its language)
    int select = 1;                    // the line selected (-1: none)
    std::wstring device = kDirect;
    bool chooseDevice = true;          // OK in the device dialog, or Cancel
    const wchar_t* header = nullptr;   // the header box's text
    Action action = None;
    DeviceDriver::Trigger trigger;     // when to press the action's button
    // Shortens the answer time-out to 5 seconds and leaves the other values at their FaxSendParams
    // defaults. Tests may change them further before calling Send, which copies them into the
    // component before the click.
    fxl::FaxSendParams timeouts = [] {
        fxl::FaxSendParams p;
        p.answerMs = 5000;
        return p;
    }();
};

// What is left of a run once its forms are gone. The initial values of closed and busyAfter are
// those of an unfinished run, so results that were not filled in do not pass for a completed send.
struct Outcome {
    std::vector<z58test::SeenBox> boxes;
    bool closed = false;
    bool busyAfter = true;
    std::vector<std::wstring> listAfter;
    std::set<std::string> statuses;
    int deviceDialogs = 0;
    DWORD actionToEndMs = 0;           // from the button to the closing message or the teardown's end
};

// A test calls SetUp, then WritePage, Scenario and Store in some order, and Send last, since Send
// creates the forms and runs the program on whatever is prepared by then. SetUp has to come before
// Store because it deletes the registry key that Store fills.
class FaxSendProgram : public testing::Test {
protected:
    void SetUp() override {
        // An empty simulator path means the modem simulator is not there, and the fixture stops
        // before it changes the registry or the environment.
        ASSERT_FALSE(faxtest::SimPath("").empty()) << "run through tests/fax_modem/with-modem";
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // Wine reuses process ids: the time keeps the folders of earlier runs apart.
        folder = std::wstring(temp) + L"quillax-send-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++s_case) + L"\\";
        CreateDirectoryW(folder.c_str(), nullptr);
        CreateDirectoryW((folder + L"fax").c_str(), nullptr);
        // The folder is both the current directory and the one handed to TqxMain, and it is where
        // the tests look for the history, trace and log files.
        SetCurrentDirectoryW(folder.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, kQuillaxKey);  // the key holds values only
        // The stand-in TAPI service offers one data-modem line on the simulator's port.
        SetEnvironmentVariableW(L"Z58_TAPI_LINES", (std::wstring(kLine) + L"=COM7;" + kBrokenLine + L"=COM9").c_str());
        SetEnvironmentVariableW(L"Z58_TAPI_LOG", (folder + L"tapi.log").c_str());
    }
    void WritePage() {
        // The 24-bit colours give black pixels a luminance of 105 and the others (587 * 200 + 299
        // * 200) / 1000 = 177, so the program has to reduce colour to black and white to get
        // Pattern back.
        faxtest::WriteFile(fxl::WideToUtf8(folder + L"fax\\fax.bmp"), faxtest::MakeBmp(kPageW, kPageH, 24, false, Pattern));
    }
    // Runs the program's forms: selects a line and clicks Send faxes.
    Outcome Send(const SendOptions& opt) {
        // Declared outside the inner block, like actionTick and the box watcher, so that they
        // outlive the forms: the closing callback writes into o, and the time of a closed program
        // is taken after the teardown.
        Outcome o;
        DWORD actionTick = 0;
        z58test::MessageBoxWatcher boxes(IDOK);
        {
            // The block's end tears everything down in reverse order: first the driver's thread
            // stops, then the recorder lets go of the status line, then the fax components and the
            // forms go. Moving a declaration changes that order, and the recorder must not outlive
            // the status window.
            RegistryStore store(HKEY_CURRENT_USER, kQuillaxKey);
            const int base = opt.base;
            TqxOptionForm options(base);
            TqxSetup setup(base, store, options);
            TqxFaxList faxList(base);
            TqxMain main(base, store, setup, faxList, folder);
            main.Create();
            FaxSend sender(main);
            StatusRecorder statuses(sender.FxlFaxStatus1.Handle());
            sender.FxlQuillax1.Timeouts = opt.timeouts;
            // Each form needs its parent's window handle, so the main form is created first, and
            // the setup form before the option form that belongs to it.
            setup.Create(main.Handle());
            faxList.Create(main.Handle());
            options.Create(setup.Handle());
            main.OnClosed = [&] { o.closed = true; };
            main.Show();
            // Without a header the box keeps whatever the form itself put there.
            if (opt.header) main.SetText(L"qxHeader", opt.header);
            HWND list = main.Ctl(L"qxFaxListBox");
            // An index of -1 clears the selection, which is how the "nothing selected" case is
            // made.
            SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(opt.select), 0);
            // Running before the click, so the device dialog finds someone to answer it even if
            // the click does not return until the dialog is closed.
            DeviceDriver driver(opt.device, opt.chooseDevice, opt.action, opt.trigger, main.Ctl(L"qxExit"));
            // A run counts as over when the form has closed, or when it is no longer busy and a
            // box beyond this count has appeared. A box shown while the send is still busy, such
            // as a conversion error, does not end the wait.
            const size_t before = boxes.Count();
            main.QuillaxClick();
            // Closing the main form ends the program (its components are torn down below).
            Pump([&] { return o.closed || (!main.Busy() && boxes.Count() > before); }, 60000);
            // Copied out because the driver is gone by the time a closed program's duration is
            // worked out.
            actionTick = driver.ActionTick();
            if (!o.closed) {
                EXPECT_FALSE(main.Busy());
                // For a program that stays open, the time ends here, just after the closing
                // message. It remains 0 when no button was pressed.
                if (actionTick) o.actionToEndMs = GetTickCount() - actionTick;
            }
            Pump([] { return false; }, 100);  // the port-close event after the closing message
            o.busyAfter = main.Busy();
            o.statuses = statuses.Seen();
            o.deviceDialogs = driver.Dialogs();
            const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < n; ++i) {
                // LB_GETTEXT takes no buffer size, so the entries must be shorter than 256
                // characters.
                wchar_t line[256] = {};
                SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
                o.listAfter.push_back(line);
            }
            o.boxes = boxes.Seen();
        }
        // Past the inner block, so the time from the Exit button includes stopping the send and
        // destroying the components and forms.
        if (o.closed && actionTick) o.actionToEndMs = GetTickCount() - actionTick;
        return o;
    }
    // Writes the settings the forms read when Send creates them. The fax list alternates number
    // and name, one per line: "5550001\nAlice\n5551234\nBob\n" is two recipients. The attempts are
    // passed as text so that a case can store something that is no number.
    void Store(const std::wstring& faxList, int faxClass, const std::wstring& attempts,
               std::initializer_list<std::pair<const wchar_t*, uint32_t>> dwords = {}, const wchar_t* retryWait = L"0") {
        RegistryStore store(HKEY_CURRENT_USER, kQuillaxKey);
        store.WriteString(L"FaxList", faxList);
        // This prefix is why 5551234 is dialled as "9,5551234", while the history shows the number
        // without it.
        store.WriteString(L"DialPrefix", L"9,");
        store.WriteString(L"DialAttempts", attempts);
        store.WriteString(L"RetryWait", retryWait);
        store.WriteDword(L"FaxClass", static_cast<uint32_t>(faxClass));
        for (const auto& d : dwords) store.WriteDword(d.first, d.second);
    }
    // The closing box consists of a fixed prefix and the component's own text for the result code.
    // It is converted like other expected texts, since the boxes seen are compared as narrow
    // strings.
    std::string Finished(int code) { return Ansi(L"完成: " + fxl::Utf8ToWide(fxl::ErrorMsg(code))); }
    std::string TapiLog() { return ReadText(folder + L"tapi.log"); }

    std::wstring folder;
    // Keeps folders apart when SetUp runs twice within the same tick, as it may in the tests that
    // loop over cases.
    static int s_case;
};
int FaxSendProgram::s_case = 0;

}  // namespace

TEST_F(FaxSendProgram, SendsTheSelectedRecipientInEachClassAndEnds) {
    // The cases vary the class, the page placement, the recipient's name and the route to the
    // modem. The one with class 0 expects detection to settle on 2.0, although the simulator takes
    // classes 1 and 2 in other cases.
    const struct {
        int classIndex;  // stored FaxClass: 0 detect, 1 class 1, 2 class 2, 3 class 2.0
        const char* used;
        bool leftHighWide;  // Position 1, Resolution 1, FaxWidth 1
        const wchar_t* name;  // stored name; without one the header shows the whole entry
        const char* headerName;
        const wchar_t* device;
    } cases[] = {{2, "2", false, L"Bob Smith", "Bob Smith", kLine},
                 {1, "1", true, L"Bob Smith", "Bob Smith", kLine},
                 {3, "2.0", false, L"", "5551234", kLine},
                 {0, "2.0", true, L"Bob Smith", "Bob Smith", kLine},
                 {2, "2", false, L"Bob Smith", "Bob Smith", kDirect}};
    for (const auto& c : cases) {
        // Compares addresses, not texts, which works because the table stores the kLine array
        // itself.
        const bool tapi = c.device == kLine;
        SCOPED_TRACE(testing::Message() << c.used << (tapi ? " through TAPI" : " direct"));
        // Called by hand so that each case gets its own folder and an empty registry key; the
        // framework's own call comes only once, before the loop.
        SetUp();
        WritePage();
        // The first call to the number finds it busy and the second is answered. Three stored
        // attempts with a retry wait of 0 leave room for that without a delay.
        faxtest::Scenario(R"({"csi": "REMOTE 7", "numbers": {"5551234": ["BUSY", "ANSWER"]}})");
        Store(L"5550001\nAlice\n5551234\n" + std::wstring(c.name) + L"\n", c.classIndex, L"3",
              {{L"Position", c.leftHighWide ? 1u : 0u}, {L"Resolution", c.leftHighWide ? 1u : 0u}, {L"FaxWidth", c.leftHighWide ? 1u : 0u}});
        SimEvents ev;
        SendOptions opt;
        opt.device = c.device;
        // Has to come out as "To Bob Smith from KOVALTE H5300", or as "To 5551234 from KOVALTE
        // H5300" for the entry stored without a name.
        opt.header = L"To $R from $I";
        const Outcome o = Send(opt);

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
        // With the options at 0 the page is centred and every second row is dropped, so 60 rows
        // become 30; with them at 1 it stays at the left with all 60 rows.
        const faxtest::Bitmap want = faxtest::ExpectedPage(kPageW, kPageH, Pattern, width, !c.leftHighWide, !c.leftHighWide);
        fxl::BilevelImage page;
        page.width = want.width;
        page.height = want.height;
        page.pixels = want.black;
        const auto apf = faxtest::ReadFile(fxl::WideToUtf8(folder + L"fax\\fax.apf"));
        // The file is compared byte for byte and holds the page alone. The header rows are added
        // only to what goes over the line, as the captured data below shows.
        EXPECT_TRUE(fxl::BuildFaxTiff(page, c.leftHighWide) == apf);
        const auto pages = ev.Of("page");
        ASSERT_EQ(1u, pages.size());
        const std::string file = SimEvents::Field(pages[0], "file");
        // Wine maps drive Z: to the Unix root by default, so the prefix turns the simulator's Unix
        // path into one this program can open.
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
        // Through TAPI the trace and the log name the line, not the COM7 port behind it.
        const std::string port = tapi ? Ansi(kLine) : "COM7";
        const std::string trace = ReadText(folder + L"QUILLAX.TRC");
        EXPECT_EQ(0u, trace.find("Quillax port trace "));
        EXPECT_NE(std::string::npos, trace.find(" port " + port + " entries "));
        EXPECT_NE(std::string::npos, trace.find("\r\nT: ATE0V1Q0[0D]\r\n"));
        EXPECT_NE(std::string::npos, trace.find("T: ATDT9,5551234[0D]"));
        const std::string log = ReadText(folder + L"QUILLAX.LOG");
        for (const std::string& event : {" OPEN " + port + " 19200 8N1", std::string(" WRITE "), std::string(" READ "), " CLOSE " + port})
            EXPECT_NE(std::string::npos, log.find(event)) << event;

        // The line: data-modem media mode, a pass-through call, its port handle, then the
        // teardown in order; the modem saw the port close after the program's own hang-up.
        const std::string tapiLog = TapiLog();
        if (tapi) {
            EXPECT_TRUE(InOrder(tapiLog, {"lineInitializeExA app ", " lines 2", "lineNegotiateAPIVersion line 0 -> 00020002",
                                          "lineGetDevCapsA line 0 'Kovalte Sim Fax Modem' media INTERACTIVEVOICE|DATAMODEM",
                                          "lineOpenA line 0 'Kovalte Sim Fax Modem' handle ", " media DATAMODEM",
                                          "lineMakeCallA line ", " PASSTHROUGH port COM7", "LINE_REPLY request ", " ok call ",
                                          "LINE_CALLSTATE call ", " CONNECTED", "lineGetIDA call ", " comm/datamodem",
                                          "lineDrop call ", "LINE_CALLSTATE call ", " DISCONNECTED", "LINE_CALLSTATE call ", " IDLE",
                                          "lineDeallocateCall call ", "lineClose line ", "lineShutdown app "}))
                << tapiLog;
        } else {
            // Only the device list asked TAPI.
            EXPECT_TRUE(InOrder(tapiLog, {"lineInitializeExA", "lineShutdown"})) << tapiLog;
            EXPECT_EQ(std::string::npos, tapiLog.find("lineOpenA")) << tapiLog;
        }
        EXPECT_FALSE(ev.Of("hangup").empty());
    }
}

TEST_F(FaxSendProgram, FailedAndEmptyRunsNeverReportSuccess) {
    const std::string noDevice = Ansi(fxl::Utf8ToWide(fxl::ComponentText(fxl::ftNoDeviceChosen)));
    enum Page { NoPage, GoodPage, HugePage };
    const struct {
        const char* what;
        const char* scenario;
        int select;
        Page page;
        const wchar_t* device;  // nullptr: the device dialog is cancelled
        const wchar_t* attempts;
        int base;
        std::vector<std::string> boxes;  // empty: the closing message of the code
        // From 0 up it is the result code named in the closing message. -1 marks a run that ends
        // after the device dialog without such a message, and -2 one that ends before the dialog
        // is shown.
        int code;
        size_t dials;
        // A null pointer means the history must stay empty: those runs end before a transmission
        // is recorded.
        const char* historyEvent;
    } cases[] = {
        {"always busy", R"({"numbers": {"5551234": ["BUSY"]}})", 1, GoodPage, kDirect, L"2", 1000, {}, fxl::ecBusy, 2, "TRANSMIT FAIL"},
        // The components speak the program's language.
        {"always busy, Simplified Chinese", R"({"numbers": {"5551234": ["BUSY"]}})", 1, GoodPage, kLine, L"1", 3000,
         {Ansi(L"完成: 对方占线")}, fxl::ecBusy, 1, "TRANSMIT FAIL"},
        {"no answer", R"({"numbers": {"5551234": ["NO ANSWER"]}})", 1, GoodPage, kDirect, L"2", 1000, {}, fxl::ecNoAnswer, 2, "TRANSMIT FAIL"},
        {"nothing selected", "{}", -1, GoodPage, kDirect, L"2", 1000, {}, fxl::ecNothingToSend, 0, nullptr},
        {"no page to convert", "{}", 1, NoPage, kDirect, L"2", 1000, {}, fxl::ecFileNotFound, 0, "TRANSMIT FAIL"},
        // More pixels than a conversion can hold: said so, and no stale page goes out.
        {"page too large", "{}", 1, HugePage, kDirect, L"2", 1000,
         {"Error: The page is too large: 12000 x 12000 pixels (at most 20000 x 40000, 100 million pixels)"},
         fxl::ecFileNotFound, 0, "TRANSMIT FAIL"},
        {"device dialog cancelled", "{}", 1, GoodPage, nullptr, L"2", 1000, {noDevice}, -1, 0, nullptr},
        {"TAPI line without its port", "{}", 1, GoodPage, kBrokenLine, L"2", 1000,
         {"Cannot open Broken Modem (error 0x8000004B). Nothing was sent."}, -1, 0, nullptr},
        {"dial attempts not a number", "{}", 1, GoodPage, kDirect, L"x5", 1000, {"'x5' is not a valid integer value."}, -2, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.page == GoodPage) WritePage();
        if (c.page == HugePage)
            faxtest::WriteFile(fxl::WideToUtf8(folder + L"fax\\fax.bmp"),
                               faxtest::MakeBmp(12000, 12000, 1, false, [](uint32_t x, uint32_t) { return x < 8; }));
        // A stale fax file from an earlier run must not be sent in place of a missing page.
        faxtest::WriteFile(fxl::WideToUtf8(folder + L"fax\\fax.apf"), {'I', 'I', 42, 0});
        faxtest::Scenario(c.scenario);
        Store(L"5550001\nAlice\n5551234\nBob\n", 2, c.attempts);
        SimEvents ev;
        SendOptions opt;
        opt.base = c.base;
        opt.select = c.select;
        // A null device still needs a name for the driver, but chooseDevice is then false and the
        // dialog is cancelled whatever is selected.
        opt.device = c.device ? c.device : kDirect;
        opt.chooseDevice = c.device != nullptr;
        const Outcome o = Send(opt);
        EXPECT_FALSE(o.closed);
        EXPECT_FALSE(o.busyAfter);
        // A recipient leaves the list only after a successful send, so both are still there.
        EXPECT_EQ(2u, o.listAfter.size());
        EXPECT_EQ(c.dials, ev.Of("dial").size());
        std::vector<std::string> texts;
        for (const auto& b : o.boxes) texts.push_back(b.text);
        std::vector<std::string> expected = c.boxes;
        // The exact error text is not fixed in the table: the first box seen is taken over as
        // expected, and its beginning is checked below. With no box at all the empty string makes
        // the comparison fail.
        if (c.page == NoPage) expected.insert(expected.begin(), texts.empty() ? "" : texts[0]);
        // The Simplified Chinese case is left out because its table entry already spells out the
        // translated closing message.
        if (c.code >= 0 && c.base == 1000) expected.push_back(Finished(c.code));
        EXPECT_EQ(expected, texts);
        if (c.page == NoPage) {
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(0u, texts[0].find("Error: Cannot open "));
        }
        EXPECT_EQ(c.code == -2 ? 0 : 1, o.deviceDialogs);
        const std::string history = ReadText(folder + L"FXLFAX.HIS");
        if (c.historyEvent) {
            EXPECT_NE(std::string::npos, history.find(std::string("\t") + c.historyEvent + "\t5551234\tBob\t"));
            EXPECT_NE(std::string::npos, history.find("\t" + std::to_string(c.code) + "\t"));
            EXPECT_EQ(std::string::npos, history.find("TRANSMIT OK"));
        } else {
            EXPECT_EQ("", history);
        }
        // The line whose port is missing: the failed call is answered, and the line closed.
        if (c.device == kBrokenLine) {
            EXPECT_TRUE(InOrder(TapiLog(), {"lineMakeCallA line ", "port COM9", "LINE_REPLY request ", "port COM9 error ",
                                            "lineClose line ", "lineShutdown app "}))
                << TapiLog();
        }
    }
}

TEST_F(FaxSendProgram, CancelAndExitDuringARedialWaitEndTheSend) {
    for (bool exitProgram : {false, true}) {
        SCOPED_TRACE(exitProgram ? "exit" : "cancel");
        SetUp();
        WritePage();
        faxtest::Scenario(R"({"numbers": {"5551234": ["BUSY"]}})");
        // Five attempts at a number that is busy each time, 30 seconds apart: after the first call
        // the program sits in the wait, with redials still to come.
        Store(L"5550001\nAlice\n5551234\nBob\n", 2, L"5", {}, L"30");
        SimEvents ev;
        SendOptions opt;
        opt.action = exitProgram ? ExitButton : CancelButton;
        // A match at position 0 means the status begins with these words; whatever follows them
        // does not matter.
        opt.trigger = [](const std::string& status) { return status.rfind("Waiting to redial", 0) == 0; };
        const Outcome o = Send(opt);
        EXPECT_LT(o.actionToEndMs, 10000u);  // well before the 30 s wait ran out
        // A second dial would mean that the redial went ahead after the button was pressed.
        EXPECT_EQ(1u, ev.Of("dial").size());
        EXPECT_EQ(exitProgram, o.closed);
        EXPECT_EQ(2u, o.listAfter.size());
        if (!exitProgram) {
            ASSERT_EQ(1u, o.boxes.size());
            EXPECT_EQ(Finished(fxl::ecCancelled), o.boxes[0].text);
        } else {
            EXPECT_TRUE(o.boxes.empty());
        }
        // The history has the failure and the port was closed with its trace written, also when
        // the program ended mid-send.
        EXPECT_NE(std::string::npos, ReadText(folder + L"FXLFAX.HIS").find("\tTRANSMIT FAIL\t5551234\tBob\t"));
        EXPECT_NE(std::string::npos, ReadText(folder + L"QUILLAX.TRC").find("T: ATDT9,5551234[0D]"));
        EXPECT_NE(std::string::npos, ReadText(folder + L"QUILLAX.LOG").find(" CLOSE COM7"));
    }
}

TEST_F(FaxSendProgram, StalledOrSilentModemEndsWithinItsTimeOutAndTheNextSendWorks) {
    // Each kind of trouble is ended once by Cancel, once by Exit and once by the time-out, with
    // the three classes spread over them.
    const struct {
        const char* what;
        const char* scenario;
        const char* trigger;  // the simulator's event when the trouble begins
        int classIndex;
        Action action;
        int code;
    } cases[] = {
        {"stops reading mid-page, cancelled", R"({"stall_after_bytes": 3000})", "stall", 2, CancelButton, fxl::ecCancelled},
        {"stops reading mid-page, exit", R"({"stall_after_bytes": 3000})", "stall", 1, ExitButton, fxl::ecCancelled},
        {"stops reading mid-page", R"({"stall_after_bytes": 3000})", "stall", 3, None, fxl::ecModemStalled},
        {"silent after CONNECT, cancelled", R"({"silent_after_connect": true})", "silent", 1, CancelButton, fxl::ecCancelled},
        {"silent after CONNECT, exit", R"({"silent_after_connect": true})", "silent", 2, ExitButton, fxl::ecCancelled},
        {"silent after CONNECT", R"({"silent_after_connect": true})", "silent", 3, None, fxl::ecTimeout},
    };
    // A page that fills the port's buffers many times over.
    auto busy = [](uint32_t x, uint32_t y) { return (x * 7 + y * 13) % 5 < 2; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        faxtest::WriteFile(fxl::WideToUtf8(folder + L"fax\\fax.bmp"), faxtest::MakeBmp(1600, 400, 1, false, busy));
        faxtest::Scenario(c.scenario);
        // With a single attempt the failure ends the send and is not followed by a redial.
        Store(L"5550001\nAlice\n5551234\nBob\n", c.classIndex, L"1");
        SimEvents ev;
        SendOptions opt;
        opt.device = kLine;
        opt.action = c.action;
        // Set for the time-out cases too, where it has no effect because the driver checks for an
        // action first.
        opt.trigger = AfterSimEvent(c.trigger);
        // A button ends the trouble long before these time-outs; without one, they end it.
        const int limit = c.action == None ? 2000 : 60000;
        opt.timeouts.writeMs = opt.timeouts.pageEndMs = opt.timeouts.answerMs = limit;
        const DWORD start = GetTickCount();
        const Outcome o = Send(opt);
        EXPECT_FALSE(ev.Of(c.trigger).empty());
        // Without a button there is no action tick to measure from, so the limit covers the whole
        // run, from creating the forms to destroying them.
        if (c.action == None) EXPECT_LT(GetTickCount() - start, 20000u);
        else EXPECT_LT(o.actionToEndMs, 8000u);
        EXPECT_EQ(c.action == ExitButton, o.closed);
        EXPECT_EQ(2u, o.listAfter.size());
        if (c.action == ExitButton) {
            EXPECT_TRUE(o.boxes.empty());
        } else {
            ASSERT_EQ(1u, o.boxes.size());
            EXPECT_EQ(Finished(c.code), o.boxes[0].text);
        }
        const std::string history = ReadText(folder + L"FXLFAX.HIS");
        EXPECT_NE(std::string::npos, history.find("\tTRANSMIT FAIL\t5551234\tBob\t")) << history;
        EXPECT_NE(std::string::npos, history.find("\t" + std::to_string(c.code) + "\t" + fxl::ErrorMsg(c.code) + "\r\n")) << history;
        const std::string log = ReadText(folder + L"QUILLAX.LOG");
        EXPECT_NE(std::string::npos, log.find(" TRANSMIT FAIL 5551234 " + std::to_string(c.code))) << log;
        EXPECT_NE(std::string::npos, log.find(" CLOSE " + Ansi(kLine))) << log;
        // The call was dropped and the line closed; the modem saw its port close mid-call.
        const std::string tapiLog = TapiLog();
        EXPECT_TRUE(InOrder(tapiLog, {" CONNECTED", "lineDrop call ", " IDLE", "lineDeallocateCall", "lineClose", "lineShutdown"}))
            << tapiLog;
        // The simulator logs the closed port on its own time, possibly after Send has returned, so
        // this is polled for up to 5 seconds and then checked once more.
        auto droppedMidCall = [&] {
            for (const auto& e : ev.Of("port_closed"))
                if (SimEvents::Field(e, "in_call") == "true") return true;
            return false;
        };
        Pump(droppedMidCall, 5000);
        EXPECT_TRUE(droppedMidCall());

        // The next send goes through.
        faxtest::Scenario("{}");
        SimEvents next;
        SendOptions again;
        again.device = kLine;
        const Outcome ok = Send(again);
        ASSERT_EQ(1u, ok.boxes.size());
        EXPECT_EQ(Finished(fxl::ecOK), ok.boxes[0].text);
        EXPECT_EQ(1u, next.Of("page").size());
    }
}

TEST_F(FaxSendProgram, RecipientPastTheFirst65535IsTheOneDialled) {
    // An index cut to 16 bits would pick the wrong entry: 69,999 - 65,536 = 4,463, which is
    // recipient R4464 and not R70000.
    constexpr size_t kCount = 70000;
    std::wstring stored;
    // The longest entry has 18 characters (ten digits, R and five digits, two line ends), so 20
    // for each avoids regrowing the string.
    stored.reserve(kCount * 20);
    for (size_t i = 1; i <= kCount; ++i) stored += L"555" + std::to_wstring(1000000 + i) + L"\nR" + std::to_wstring(i) + L"\n";
    WritePage();
    faxtest::Scenario("{}");
    Store(stored, 2, L"1");
    SimEvents ev;
    SendOptions opt;
    opt.select = static_cast<int>(kCount - 1);  // entry 70,000
    const Outcome o = Send(opt);
    ASSERT_EQ(1u, o.boxes.size());
    EXPECT_EQ(Finished(fxl::ecOK), o.boxes[0].text);
    const auto dials = ev.Of("dial");
    ASSERT_EQ(1u, dials.size());
    EXPECT_EQ("9,5551070000", SimEvents::Field(dials[0], "number"));
    // Exactly that recipient left the list.
    ASSERT_EQ(kCount - 1, o.listAfter.size());
    EXPECT_EQ(0u, o.listAfter.back().find(L"5551069999 "));
    EXPECT_NE(std::string::npos, ReadText(folder + L"FXLFAX.HIS").find("\tTRANSMIT OK\t5551070000\tR70000\t"));
}
