// The start and end of a scan around the delivery: the timing report, the carriage return with
// and without the chip's automatic return, and the smart scan that continues without calibrating.
#include <string>

#include "MessageBoxWatcher.h"
#include "ScanFixture.h"

using namespace scantest;

namespace {

// A strip through the black square: 300 dpi colour.
Request Strip(float top, float bottom) {
    Request r;
    r.dpi = 300;
    r.left = 0.4f;
    r.right = 3.0f;
    r.top = top;
    r.bottom = bottom;
    return r;
}

unsigned Triggers() {
    const std::string s = TheSim().State();
    const size_t at = s.find("\"triggers\":");
    return at == std::string::npos ? 0u : unsigned(std::stoul(s.substr(at + 11)));
}

TEST_F(ScanTest, TimingReportOnlyWhenAsked) {
    z58test::MessageBoxWatcher boxes;
    for (uint8_t show : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(show));
        boxes.Clear();
        c->settings.Show_Progress_Time = show;
        const Image im = Scan(Strip(2.9f, 3.1f), 16);
        ASSERT_EQ(im.delivered, im.lines);
        if (show) {
            ASSERT_TRUE(boxes.WaitFor(1));
            const z58test::SeenBox box = boxes.Seen()[0];
            EXPECT_EQ(box.caption, "Pelcore Debugging Message");
            for (const char* line : {"Lamp Warming-Up Time = ", "Smart Calibration Time = ", "Scan Procession Time = ",
                                     "Total Acquisition Time = "})
                EXPECT_NE(box.text.find(line), std::string::npos) << line;
        } else {
            Sleep(200);
            EXPECT_EQ(boxes.Count(), 0u);
        }
        EXPECT_EQ(c->intervalStart, 0u);  // the timed interval ends with the scan
    }
}

TEST_F(ScanTest, CarriageGoesHomeWithAndWithoutTheChipsReturn) {
    for (uint8_t autoHome : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(int(autoHome));
        c->settings.Auto_GoHome_Enable = autoHome;
        const Image whole = Scan(Strip(2.9f, 3.4f), 16);
        EXPECT_EQ(whole.delivered, whole.lines);
        EXPECT_TRUE(CarriageHomeAndIdle());
        Image part;
        ASSERT_EQ(Start(Strip(2.9f, 4.0f), part), 0);
        Read(part, 16, 48);
        EXPECT_EQ(Pel_AbortScan(), 0);
        EXPECT_TRUE(CarriageHomeAndIdle());
        if (!autoHome) {
            EXPECT_EQ(c->carriagePosition, 0);  // the library's own return
        }
    }
}

TEST_F(ScanTest, SmartScanContinuesWithoutCalibrating) {
    ScanSetup first = SetupOf(Strip(2.7f, 3.0f));
    first.smartScan = 1;
    ASSERT_EQ(Pel_SmartScan(sizeof first, &first), 0) << "last error " << c->lastError;
    Image im;
    im.request = Strip(2.7f, 3.0f);
    im.pixels = first.pixelsPerLine;
    im.lines = first.lines;
    im.lineBytes = DeliveredLineBytes(im.request, im.pixels);
    im.data.assign(size_t(im.lines) * im.lineBytes, 0);
    Read(im, 16);
    EXPECT_EQ(im.delivered, im.lines);
    EXPECT_GT(im.At(10, 70), 170);  // white above the square
    EXPECT_LT(im.At(40, 76), 60);   // inside it
    EXPECT_EQ(c->smartScan, 0);

    // The continuation: one pass without calibration passes, its lines delivered.
    const unsigned before = Triggers();
    ScanSetup next = SetupOf(Strip(3.0f, 3.2f));
    ASSERT_EQ(Pel_SmartScan(sizeof next, &next), 0) << "last error " << c->lastError;
    EXPECT_EQ(c->scanning, 1);
    Image cont;
    cont.request = Strip(3.0f, 3.2f);
    cont.pixels = next.pixelsPerLine;
    cont.lines = next.lines;
    cont.lineBytes = DeliveredLineBytes(cont.request, cont.pixels);
    cont.data.assign(size_t(cont.lines) * cont.lineBytes, 0);
    Read(cont, 16);
    EXPECT_EQ(cont.delivered, cont.lines);
    EXPECT_TRUE(cont.guardsIntact);
    EXPECT_LE(Triggers() - before, 2u);  // the scan and the library's return move, no calibration passes
    EXPECT_EQ(c->settings.Scan_Motor_Reverse, 0);  // cleared by the end of the scan
    EXPECT_TRUE(CarriageHomeAndIdle());

    // A continuation whose module steps fail reports the failure and leaves no scan running.
    ASSERT_TRUE(TheSim().fault("fail_ioctl_nth=1"));
    ScanSetup failing = SetupOf(Strip(3.2f, 3.4f));
    EXPECT_EQ(Pel_SmartScan(sizeof failing, &failing), 1);
    EXPECT_EQ(c->scanning, 0);
    EXPECT_EQ(c->smartScan, 0);
    ASSERT_TRUE(TheSim().fault("fail_ioctl_nth=0"));
    const Image after = Scan(Strip(2.9f, 3.1f), 16);
    EXPECT_EQ(after.delivered, after.lines);
    EXPECT_LT(after.At(40, 77), 60);
}

}  // namespace
