// Preparing a scan against the fake adapter: the calls in order with their arguments and tone
// tables, the lamp wait with the progress window's warm-up face, calibration, Cancel, and EndScan.
#include <cstdio>
#include <cstring>

#include "DeviceFixture.h"
#include "ImageProcessor.h"
#include "LookupTable.h"
#include "ResourceIds.h"
#include "ScanProgress.h"
#include "ScanSettings.h"

namespace devtest {
namespace {

// The fake's fingerprint of a 16-bit table as it logs it.
std::string Fingerprint(const WORD* t) {
    // Unsigned arithmetic wraps modulo 2^32 without error, and because each step multiplies by 31
    // the position of an entry counts as well as its value. The text has the form in which the
    // fake logs the table, so it can be searched for inside a log line.
    uint32_t sum = 0;
    for (int i = 0; i < 65536; ++i) sum = sum * 31 + t[i];
    char text[64];
    std::snprintf(text, sizeof text, "sum=%08x", sum);
    return text;
}

// The table is used as constructed, with nothing written to it. The temporary lives until the end
// of the return expression, so the pointer from GetData16 is still valid while it is summed.
std::string Identity() { return Fingerprint(CLookupTable(16).GetData16()); }

// The expected table is built by the same image processor class the program has, so a match shows
// which curve and parameter were chosen, not that the curve's values are right.
std::string Gamma(float g) {
    CLookupTable t(16);
    CImageProcessor().LutGamma(g, &t);
    return Fingerprint(t.GetData16());
}

std::string Contrast(int level) {
    CLookupTable t(16);
    CImageProcessor().BuildContrastLut(level, &t);
    return Fingerprint(t.GetData16());
}

// Each test gets a new device, while the scan globals and the settings object are shared by the
// whole process. A test that changes those has to put them back itself.
class Prepare : public DeviceTest {
protected:
    // SetParams takes a non-const pointer, so it gets a copy that lives until PrepareScan has
    // returned. The outputs start at -1 so that a test can tell an output that was left alone from
    // one that was written.
    int Run(const CScanParam& record) {
        CScanParam copy = record;
        device->SetParams(&copy);
        ppl = lines = out = -1;
        return device->PrepareScan(&out, &ppl, &lines);
    }
    // Keeps the calls in logged order, so index n is the nth call of that entry. For
    // SetSecondGamma that makes the index the channel number.
    std::vector<Call> Only(const char* entry) const {
        std::vector<Call> r;
        for (const Call& c : Calls())
            if (c.entry == entry) r.push_back(c);
        return r;
    }
    // A plain substring search: callers end a number with a space where a longer one could match,
    // since "bits=1" would also be found in "bits=16".
    static bool Has(const Call& c, const std::string& part) { return c.line.find(part) != std::string::npos; }

    // The logs are cleared after the device is made, so whatever its construction logged stays out
    // of the expected sequences.
    void SetUp() override {
        DeviceTest::SetUp();
        device = new CScannerDevice();
        ClearLogs();
    }
    // Undoes SetUp in reverse, so the device is gone before the base fixture takes its environment
    // down.
    void TearDown() override {
        delete device;
        DeviceTest::TearDown();
    }

    CScannerDevice* device = nullptr;
    int out = -1, ppl = -1, lines = -1;
};

// One device runs all the cases in turn, so this also checks that a finished scan leaves it ready
// for the next. In each row the table is the one expected on all three channels, driverBits is the
// depth asked of the adapter, and gains tells whether SetAGData is called.
TEST_F(Prepare, SequenceAndToneTablesForEachKindOfScan) {
    struct Case {
        const char* name;
        int type, source, negative, bits, preview;
        std::string table;
        int driverBits;
        bool gains;
    };
    const Case cases[] = {
        {"flatbed colour", 4, 0, 0, 24, 0, Identity(), 24, false},
        {"flatbed grey", 2, 0, 0, 8, 0, Gamma(1.8f), 8, false},
        {"flatbed grey 16", 2, 0, 0, 16, 0, Gamma(1.8f), 16, false},
        {"flatbed line art", 0, 0, 0, 1, 0, Contrast(128), 1, false},
        {"flatbed preview grey", 2, 0, 0, 8, 1, Identity(), 8, false},
        {"positive film colour", 4, 2, 0, 24, 0, Identity(), 48, true},
        {"positive film 48", 4, 2, 0, 48, 0, Identity(), 48, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLogs();
        g_IsPreviewScan = c.preview;
        ASSERT_EQ(Run(Record(300, 300, 2560, 1280, c.type, c.source, c.bits, c.negative)), 0);
        // Three tone tables are sent even for grey and line art. The gains, when there are any,
        // must come after the tables and before the scan parameters.
        std::vector<std::string> expected = {"GetADFMode", "GetTPUMode", "SetTPUMode", "SetSecondGamma",
                                             "SetSecondGamma", "SetSecondGamma"};
        if (c.gains) expected.push_back("SetAGData");
        expected.insert(expected.end(), {"SetScanParameter", "GetCalibrationStatus", "StartScan"});
        EXPECT_EQ(Entries(), expected);
        const auto gammas = Only("SetSecondGamma");
        for (size_t ch = 0; ch < gammas.size(); ++ch) {
            // 131072 bytes are the 65536 entries of a 16-bit table at two bytes each.
            EXPECT_TRUE(Has(gammas[ch], "channel=" + std::to_string(ch) + " bytes=131072")) << gammas[ch].line;
            EXPECT_TRUE(Has(gammas[ch], c.table)) << gammas[ch].line;
        }
        const auto param = Only("SetScanParameter");
        ASSERT_EQ(param.size(), 1u);
        EXPECT_TRUE(Has(param[0], "bits=" + std::to_string(c.driverBits) + " ")) << param[0].line;
        EXPECT_TRUE(Has(param[0], "xres=300 yres=300 ")) << param[0].line;
        EXPECT_EQ(device->Param().block.lld.bitsPerPixel, c.bits) << "the record keeps the requested depth";
        // Film at 24 bits is scanned at 48, so the flag is 1 while the record still says 24. Film
        // already requested at 48 bits needs no doubling, and the flag stays 0.
        EXPECT_EQ(g_FilmDoubleDepth, c.driverBits != c.bits ? 1 : 0);
        if (c.gains) {
            EXPECT_TRUE(Has(Only("SetAGData")[0], "gains=1.000,1.000,1.000"));
        }
        const std::string tpu = Only("SetTPUMode")[0].line;
        EXPECT_NE(tpu.find("mode=01000000"), std::string::npos) << tpu;
        // The record gives its extents in 1/1200 inch: 2560 * 300 / 1200 = 640 pixels and 1280 *
        // 300 / 1200 = 320 lines.
        EXPECT_EQ(ppl, 640);
        EXPECT_EQ(lines, 320);
        EXPECT_EQ(out, 640);
        EXPECT_EQ(g_ScanBusy, 1);
        EXPECT_EQ(device->EndScan(), 0);
        EXPECT_EQ(g_ScanBusy, 0);
        EXPECT_EQ(Entries().back(), "StopScan");
    }
    g_IsPreviewScan = 0;
    EXPECT_EQ(watcher.Count(), 0u);
}

// The three negative tables divide by 2, 3 and 4, so the fingerprint shows which of them was used.
// For this grey scan it is the middle one, sent on all three channels.
TEST_F(Prepare, NegativeFilmComposesTheFrameTablesWithTheNegativeTables) {
    CScanSettings& a = ScanSettingsA();
    CLookupTable master(16), negative[3] = {CLookupTable(16), CLookupTable(16), CLookupTable(16)};
    for (int v = 0; v < 65536; ++v) {
        master.GetData16()[v] = WORD(65535 - v);
        negative[0].GetData16()[v] = WORD(v / 2);
        negative[1].GetData16()[v] = WORD(v / 3);
        negative[2].GetData16()[v] = WORD(v / 4);
    }
    a.SetJobLutMaster(&master, 0);
    // The flag is set on purpose: only then does a g_AdjustTablesFlag of 0 after the preparation
    // show that negative film overrides it.
    a.SetJobAdjustFlag(0, 1);
    CScanParam record = Record(300, 300, 2400, 1200, 2, 2, 8, 1);
    for (int c = 0; c < 3; ++c) record.block.negativeTable[c] = &negative[c];
    ASSERT_EQ(Run(record), 0);
    CLookupTable expect(16);
    // The negative table is looked up first and the master second. For v = 300 that gives 300 / 3
    // = 100 and then 65535 - 100 = 65435; the other order would give 65235 / 3 = 21745.
    for (int v = 0; v < 65536; ++v) expect.GetData16()[v] = master.GetData16()[negative[1].GetData16()[v]];
    const auto gammas = Only("SetSecondGamma");
    ASSERT_EQ(gammas.size(), 3u);
    for (const Call& g : gammas) EXPECT_TRUE(Has(g, Fingerprint(expect.GetData16()))) << g.line;
    EXPECT_TRUE(Has(Only("SetTPUMode")[0], "mode=01000000000000000100000000")) << "film type: negative";
    EXPECT_EQ(g_AdjustTablesFlag, 0) << "negative film never applies the adjustment tables";
    device->EndScan();
    a.SetJobLutMaster(&negative[0], 0);  // leave a harmless table for later tests
    a.SetJobAdjustFlag(0, 0);
}

// The drop period is yres / (yres - requested) when the request is lower: 1200 / 200 = 6 and 2400
// / 400 = 6. At an equal or higher request nothing is dropped, and both period and flag are 0.
TEST_F(Prepare, RoundingAndColumnDropPeriod) {
    struct Case {
        int bits, type, xres, yres, requested;
        int ppl, lines;
        float period, flag;
    };
    const Case cases[] = {
        {1, 0, 1200, 1200, 1000, 992, 992, 6.0f, 1.0f},
        {8, 2, 1200, 1200, 1200, 1000, 1000, 0.0f, 0.0f},
        {24, 4, 1200, 2400, 2000, 1000, 1000, 2400.0f / 400.0f, 1.0f},
        {24, 4, 1200, 4800, 4800, 1000, 1000, 0.0f, 0.0f},
        {24, 4, 1200, 4800, 6400, 1000, 1000, 0.0f, 0.0f},
    };
    // Fixed driver answers make the sizes independent of the record's extents. From 1000 pixels
    // and 1001 lines, a one-bit scan comes down to 992 for both, while deeper scans keep 1000
    // pixels and lose only the odd line.
    Script("PixelsPerLine", 1000);
    Script("Lines", 1001);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, requested " << c.requested);
        // The requested resolution reaches PrepareScan through these globals and not through the
        // record, so they must be set before Run.
        g_RequestedXResolution = g_RequestedYResolution = c.requested;
        ASSERT_EQ(Run(Record(c.xres, c.yres, 1200, 1200, c.type, 0, c.bits)), 0);
        EXPECT_EQ(ppl, c.ppl);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(g_PixelsPerLine, c.ppl);
        EXPECT_FLOAT_EQ(g_ColumnDropPeriod, c.period);
        EXPECT_EQ(g_ColumnDropFlag, c.flag);
        device->EndScan();
    }
}

// Status 2 asks for calibration and 0 does not. A statusResult of 0 means the status could not be
// read, which fails the preparation without trying to calibrate even though the scripted status is
// 2. The colour argument follows the scan type: 1 for type 4, 0 for type 2.
TEST_F(Prepare, CalibrationWhenTheStatusAsksForIt) {
    struct Case {
        const char* name;
        int type, status, statusResult, calibrate;
        const char* call;  // DoCalibration's arguments, or null for no call
        int result;
        bool started;
    };
    const Case cases[] = {
        {"not needed", 4, 0, 1, 1, nullptr, 0, true},
        {"colour", 4, 2, 1, 1, "arg=0 colour=1 resolution=300", 0, true},
        {"grey", 2, 2, 1, 1, "arg=0 colour=0 resolution=300", 0, true},
        {"calibration fails", 4, 2, 1, 0, "arg=0 colour=1 resolution=300", 1, false},
        {"status unreadable", 4, 2, 0, 1, nullptr, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLogs();
        Script("CalibrationStatus", c.status);
        Script("CalibrationResult", c.statusResult);
        Script("DoCalibration", c.calibrate);
        EXPECT_EQ(Run(Record(300, 300, 1200, 1200, c.type, 0, c.type == 4 ? 24 : 8)), c.result);
        const auto calls = Only("DoCalibration");
        ASSERT_EQ(calls.size(), c.call ? 1u : 0u);
        if (c.call) {
            EXPECT_TRUE(Has(calls[0], c.call)) << calls[0].line;
        }
        EXPECT_EQ(Count("StartScan"), c.started ? 1 : 0);
        if (!c.started) {
            // A failed calibration still stops the adapter, though StartScan was not reached.
            EXPECT_EQ(Entries().back(), "StopScan");
            EXPECT_EQ(out, -1) << "the first output is written only on success";
        }
        device->EndScan();
    }
    // Neither failure puts up a message; the caller learns of it from the result alone.
    EXPECT_EQ(watcher.Count(), 0u);
}

TEST_F(Prepare, StartFailureShowsTheStatusMessage) {
    Script("StartScan", 11);
    EXPECT_EQ(Run(Record(300, 300, 1200, 1200, 4, 0, 24)), 1);
    const auto entries = Entries();
    // Checked first because entries.size() - 2 is unsigned and would wrap round for a shorter log.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[entries.size() - 2], "StartScan");
    EXPECT_EQ(entries.back(), "StopScan");
    ASSERT_TRUE(watcher.WaitFor(1));
    EXPECT_EQ(watcher.Seen()[0].text, "Please unlock the protection lock!");
    EXPECT_EQ(g_StatusShown, 1);
    EXPECT_EQ(device->GetProgress()->GetDialog()->GetSafeHwnd(), nullptr) << "progress window closed";
    device->EndScan();
}

TEST_F(Prepare, LampWaitShowsTheWarmUpFaceUntilTheLampIsReady) {
    // The lamp warms until the probe has seen the warm-up face; then it is ready.
    Script("WarmupCalls", -1);
    // Set by the probe while Run is still inside PrepareScan. The lamp is released only from
    // there, so without the face on screen the preparation would not get past the wait.
    bool warmFace = false;
    CScanProgressDlg* dialog = device->GetProgress()->GetDialog();
    PumpProbe probe([&] {
        // Returning true keeps the probe running. Before the window exists there is nothing to
        // look at yet.
        if (!dialog->GetSafeHwnd()) return true;
        HWND label = ::GetDlgItem(dialog->m_hWnd, IDC_WARMUP_LABEL);
        HWND bar = ::GetDlgItem(dialog->m_hWnd, IDC_PROGRESS_BAR);
        HWND cancel = ::GetDlgItem(dialog->m_hWnd, IDC_PROGRESS_CANCEL);
        warmFace = IsWindowVisible(label) && !IsWindowVisible(bar) && !IsWindowVisible(cancel);
        if (warmFace) Script("WarmupCalls", 0);
        return !warmFace;
    });
    ASSERT_EQ(Run(Record(300, 300, 1200, 1200, 4, 0, 24)), 0);
    EXPECT_TRUE(warmFace) << "the warm-up face was up while the lamp warmed";
    const int tpu = Count("SetTPUMode"), status = Count("GetScannerStatus");
    EXPECT_GE(status, 1);
    // The mode is set again after each refusal until it is accepted: three refusals would give
    // three status reads and four SetTPUMode calls.
    EXPECT_EQ(tpu, status + 1) << "each refusal reads the status once";
    // Scanning face after the start: bar and Cancel up, warm-up text gone.
    ASSERT_NE(dialog->GetSafeHwnd(), nullptr);
    EXPECT_TRUE(IsWindowVisible(::GetDlgItem(dialog->m_hWnd, IDC_PROGRESS_BAR)));
    EXPECT_FALSE(IsWindowVisible(::GetDlgItem(dialog->m_hWnd, IDC_WARMUP_LABEL)));
    HWND cancel = ::GetDlgItem(dialog->m_hWnd, IDC_PROGRESS_CANCEL);
    EXPECT_TRUE(IsWindowVisible(cancel) && IsWindowEnabled(cancel));
    device->EndScan();
    EXPECT_EQ(dialog->GetSafeHwnd(), nullptr);
}

// The scanner status is read only after a refused SetTPUMode, so a lamp that is ready at once
// leaves no status call in the log.
TEST_F(Prepare, ReadyLampNeverWaits) {
    ASSERT_EQ(Run(Record(300, 300, 1200, 1200, 4, 0, 24)), 0);
    EXPECT_EQ(Count("SetTPUMode"), 1);
    EXPECT_EQ(Count("GetScannerStatus"), 0);
    device->EndScan();
}

TEST_F(Prepare, WarmUpErrorStatusStopsAndTerminates) {
    Script("WarmupCalls", -1);
    Script("ScannerStatus", 7);
    EXPECT_EQ(Run(Record(300, 300, 1200, 1200, 4, 0, 24)), 1);
    // The whole log is compared, so no tone table or parameter may be sent after the error. Unlike
    // a Cancel, this failure also terminates the driver after StopScan.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"GetADFMode", "GetTPUMode", "SetTPUMode", "GetScannerStatus",
                                                    "StopScan", "TerminateDriver"}));
    ASSERT_TRUE(watcher.WaitFor(1));
    EXPECT_EQ(watcher.Seen()[0].text, "Warmup Scanner Error!");
    device->EndScan();
}

// The lamp is scripted to stay unready, so only the click can end the wait. The command goes
// straight to the dialog and works although the button is hidden and disabled on the warm-up face.
TEST_F(Prepare, CancelDuringWarmUpEndsThePreparation) {
    Script("WarmupCalls", -1);
    CScanProgressDlg* dialog = device->GetProgress()->GetDialog();
    int clicks = 0;
    PumpProbe probe([&] {
        if (dialog->GetSafeHwnd() && IsWindowVisible(::GetDlgItem(dialog->m_hWnd, IDC_WARMUP_LABEL))) {
            ::SendMessageA(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_CANCEL, BN_CLICKED), 0);
            ++clicks;
            // Returning false retires the probe, which keeps it to a single click.
            return false;
        }
        return true;
    });
    EXPECT_EQ(Run(Record(300, 300, 1200, 1200, 4, 0, 24)), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Entries().back(), "StopScan");
    EXPECT_EQ(Count("SetScanParameter"), 0);
    EXPECT_EQ(dialog->GetSafeHwnd(), nullptr) << "the progress window closes";
    EXPECT_EQ(g_ScanCancelled, 1) << "cleared only by EndScan";
    EXPECT_EQ(device->EndScan(), 0);
    EXPECT_EQ(g_ScanCancelled, 0);
    // A Cancel is no error, so no message is shown.
    EXPECT_EQ(watcher.Count(), 0u);
}

}  // namespace
}  // namespace devtest

namespace devtest {
namespace {

// Turns a queued message into a Cancel, so the flag rises exactly when the preparation next pumps
// messages and needs no visible window for it.
LRESULT CALLBACK CancelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        g_ScanCancelled = 1;  // what the progress window's Cancel does
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(Prepare, CancelDuringCalibrationStopsBeforeCalibrating) {
    // With the lamp ready the first pump of the preparation is the one of the calibration step.
    Script("CalibrationStatus", 2);
    WNDCLASSA wc{};
    wc.lpfnWndProc = CancelProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Z58DevCancel";
    RegisterClassA(&wc);
    // A message-only window is never displayed but still receives what is posted to it.
    HWND window = CreateWindowA("Z58DevCancel", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // Posted, not sent: SendMessage would raise the flag at once, before Run has begun, and the
    // test would miss the check that follows the pump.
    PostMessageA(window, WM_APP, 0, 0);
    EXPECT_EQ(Run(Record(300, 300, 1200, 1200, 4, 0, 24)), 1);
    DestroyWindow(window);
    // The scripted status asks for calibration, so a count of 0 comes from the Cancel and not from
    // a lack of need.
    EXPECT_EQ(Count("DoCalibration"), 0);
    EXPECT_EQ(Count("StartScan"), 0);
    EXPECT_EQ(Entries().back(), "StopScan");
    EXPECT_EQ(g_ScanCancelled, 1);
    EXPECT_EQ(device->EndScan(), 0);
    EXPECT_EQ(g_ScanCancelled, 0);
    EXPECT_EQ(g_ScanBusy, 0);
}

}  // namespace
}  // namespace devtest
