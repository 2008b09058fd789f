// Complete scans of the simulated glass through Pel_SetupScan, Pel_StartScan and Pel_GetImage:
// the default scenario's test chart comes out in place, in size and in tone for every mode and
// bit depth; cancel and read failures mid-scan end the scan cleanly and the next scan works.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ScanFixture.h"

using namespace scantest;

namespace {

// The chart on the glass (millimetres from the glass origin; the chart lies at 5, 5).
constexpr double kPatchY = 25;                    // colour patches y 15..35
double PatchX(int i) { return 15 + 20 * i + 10; }  // R G B C M Y black white
constexpr double kRampY = 55;                     // grey steps y 45..65
double RampX(int i) { return 15 + 15 * i + 7.5; }
constexpr double kSquareX0 = 15, kSquareX1 = 65, kSquareY0 = 75, kSquareY1 = 125;
// The simulated chassis: the glass's left edge lies at optical pixel 354 (1200 dpi).
constexpr double kGlassEdgePixel = 354;
// Line pairs: a 1200-dpi layer from glass x 15 mm, y 135 mm, 944 pixels square, in four groups of
// 236 columns with periods 2, 4, 8 and 16 pixels (black first); vertical lines in the upper half.
constexpr double kPairsX = 15 * 1200 / 25.4;
constexpr int kPairsGroup = 236;
bool PairsBlack(int x) {
    const int g = x / kPairsGroup, period = 2 << g;
    return (x - g * kPairsGroup) % period < period / 2;
}

// First position along a path where the sample crosses the threshold; -1 when it never does.
template <typename F>
double Crossing(double from, double to, double step, F sample, int threshold, bool downward) {
    for (double p = from; p <= to; p += step) {
        const int v = sample(p);
        if (v >= 0 && (downward ? v < threshold : v > threshold)) return p;
    }
    return -1;
}

// soft: shading in software (no clipped white in the profiles).
void ExpectChart(const Image& im, bool soft) {
    const Request& r = im.request;
    const bool colour = r.mode == 0;
    const int channel = colour ? 1 : 0;
    // In size: every line set up was delivered, the end reported, nothing written past a buffer.
    EXPECT_EQ(im.delivered, im.lines);
    EXPECT_EQ(im.afterEnd, PEL_ERR_STATE);
    EXPECT_TRUE(im.guardsIntact);
    const double mmPerPx = 25.4 / r.dpi;
    EXPECT_NEAR(im.pixels, (r.right - r.left) * r.dpi, 8);
    EXPECT_NEAR(im.lines, (r.bottom - r.top) * r.dpi, 1);

    // In tone: white and black patches; grey steps in order.
    const int white = im.At(PatchX(7), kPatchY, channel), black = im.At(PatchX(6), kPatchY, channel);
    EXPECT_GT(white, 170);
    EXPECT_LT(black, 60);
    if (r.mode != 2) {
        // Shaded: the paper is as white at the window's left as beside the white patch.
        EXPECT_NEAR(im.At(12, kPatchY, channel), white, 12);
        int previous = -1;
        for (int i = 0; i <= 10; ++i) {
            const int v = im.At(RampX(i), kRampY, channel);
            EXPECT_GT(v, previous) << "grey step " << i;
            previous = v;
        }
    } else {
        EXPECT_EQ(im.At(RampX(1), kRampY), 0);
        EXPECT_EQ(im.At(RampX(9), kRampY), 255);
    }
    if (colour) {
        // Neutral greys. The chip's shading comes from a strip white that clips in red and green, not
        // in blue, so mid greys come out warmer in red than in blue; software shading keeps them
        // neutral. Swapped red and blue gains (about 6 % apart) break either.
        for (int i : {6, 8}) {
            const int red = im.At(RampX(i), kRampY, r.order ? 2 : 0), blue = im.At(RampX(i), kRampY, r.order ? 0 : 2);
            if (soft) EXPECT_NEAR(red, blue, 3) << "grey step " << i;
            else EXPECT_GT(red, blue + 2) << "grey step " << i;
        }
        // Red, green and blue patches in their channels.
        for (int p = 0; p < 3; ++p) {
            int v[3];
            for (int ch = 0; ch < 3; ++ch) v[ch] = im.At(PatchX(p), kPatchY, r.order ? 2 - ch : ch);
            for (int ch = 0; ch < 3; ++ch) {
                if (ch == p) continue;
                EXPECT_GT(v[p], v[ch] + 60) << "patch " << p << " channel " << ch;
            }
        }
    }

    // In place: the black square's edges where the chart puts them.
    const int mid = (white + black) / 2;
    auto row = [&](double x) { return im.At(x, 100, channel); };
    auto column = [&](double y) { return im.At(40, y, channel); };
    const double tolerance = std::max(1.0, 3 * mmPerPx);
    EXPECT_NEAR(Crossing(kSquareX0 - 6, kSquareX0 + 6, mmPerPx / 2, row, mid, true), kSquareX0, tolerance);
    EXPECT_NEAR(Crossing(kSquareX1 - 6, kSquareX1 + 6, mmPerPx / 2, row, mid, false), kSquareX1, tolerance);
    EXPECT_NEAR(Crossing(kSquareY0 - 6, kSquareY0 + 6, mmPerPx / 2, column, mid, true), kSquareY0, tolerance);
    EXPECT_NEAR(Crossing(kSquareY1 - 6, kSquareY1 + 6, mmPerPx / 2, column, mid, false), kSquareY1, tolerance);
}

TEST_F(ScanTest, EveryModeDeliversTheChart) {
    struct Case { const char* name; uint8_t mode, bits, order, planar; uint32_t perCall; bool soft = false; };
    const Case cases[] = {
        {"colour 8-bit", 0, 0x08, 0, 0, 1},
        {"colour 16-bit", 0, 0x80, 0, 0, 9},
        {"colour 8-bit planar, blue first", 0, 0x08, 1, 1, 16},
        {"colour 16-bit, blue first", 0, 0x80, 1, 0, 1},
        {"grey 8-bit", 1, 0x08, 0, 0, 7},
        {"grey 16-bit", 1, 0x80, 0, 0, 1},
        {"line art", 2, 0x01, 0, 0, 1},
        {"line art, many lines a call", 2, 0x01, 0, 0, 13},
        // Shading and smoothing in software instead of the chip's shading.
        {"colour 16-bit, soft shading, smoothing", 0, 0x80, 0, 0, 5, true},
        {"grey 8-bit, soft shading, smoothing", 1, 0x08, 0, 0, 1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c->settings.Shading_Treat_Soft = k.soft;
        c->settings.Image_Fuzzy_Smooth = k.soft;
        Request r;
        r.mode = k.mode;
        r.bits = k.bits;
        r.order = k.order;
        r.planar = k.planar;
        const Image im = Scan(r, k.perCall);
        ASSERT_EQ(im.delivered, im.lines) << "code " << int(im.lastCode) << ", last error " << c->lastError;
        ExpectChart(im, k.soft);
        EXPECT_TRUE(CarriageHomeAndIdle());
    }
}

TEST_F(ScanTest, ResolutionsKeepPlaceAndSize) {
    // Windows around corners of the black square; each finds one vertical edge along a row and one
    // horizontal edge along a column (white to black when `into`, else black to white).
    struct Case {
        uint16_t dpi;
        uint8_t mode;
        float left, top, right, bottom;  // inches
        double edgeX, rowY, edgeY, columnX;  // mm
        bool into;
    };
    const Case cases[] = {
        {300, 0, 0.4f, 2.7f, 2.8f, 5.0f, kSquareX0, 100, kSquareY0, 40, true},
        {1200, 0, 0.45f, 2.85f, 0.75f, 3.1f, kSquareX0, 77, kSquareY0, 17, true},
        {1200, 1, 2.4f, 4.8f, 2.7f, 5.05f, kSquareX1, 123, kSquareY1, 63, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.dpi << " dpi, mode " << int(k.mode));
        Request r;
        r.dpi = k.dpi;
        r.mode = k.mode;
        r.left = k.left;
        r.top = k.top;
        r.right = k.right;
        r.bottom = k.bottom;
        const Image im = Scan(r, 32);
        ASSERT_EQ(im.delivered, im.lines);
        EXPECT_TRUE(im.guardsIntact);
        EXPECT_NEAR(im.pixels, (r.right - r.left) * r.dpi, 8);
        EXPECT_NEAR(im.lines, (r.bottom - r.top) * r.dpi, 1);
        const int ch = k.mode == 0 ? 1 : 0;
        const double in = k.into ? 2 : -2;
        EXPECT_LT(im.At(k.edgeX + in, k.rowY, ch), 60);   // inside the square
        EXPECT_GT(im.At(k.edgeX - in, k.rowY, ch), 170);  // outside
        const double mmPerPx = 25.4 / k.dpi, tol = std::max(0.5, 3 * mmPerPx);
        auto row = [&](double p) { return im.At(p, k.rowY, ch); };
        auto column = [&](double p) { return im.At(k.columnX, p, ch); };
        EXPECT_NEAR(Crossing(k.edgeX - 3, k.edgeX + 3, mmPerPx / 2, row, 110, k.into), k.edgeX, tol);
        EXPECT_NEAR(Crossing(k.edgeY - 3, k.edgeY + 3, mmPerPx / 2, column, 110, k.into), k.edgeY, tol);
    }
}

// The chip's front end holds the library's red, green and blue gains in its red, green and blue
// registers, and at 1200 dpi the window lands on the pixel where the found glass edge puts it: the
// edges of the 8- and 16-pixel line pairs within one pixel.
TEST_F(ScanTest, GainsInTheirChannelsAndTheWindowOnItsPixelAt1200Dpi) {
    auto afe = reinterpret_cast<PFN_SimGetAfe>(GetProcAddress(TheSim().dll, "SimGetAfe"));
    ASSERT_NE(afe, nullptr);
    for (uint8_t mode : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(mode ? "grey" : "colour");
        const Request r{.mode = mode, .dpi = 1200, .left = 1.16f, .top = 5.40f, .right = 1.40f, .bottom = 5.46f};
        const Image im = Scan(r, 16);
        ASSERT_EQ(im.delivered, im.lines);
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(afe(uint8_t(0x28 + ch)), c->gainCodes[ch]) << "gain register " << ch;
        // Expected edges in image pixels: the layer's colour changes, through the glass edge found.
        const double shift = double(c->glassEdgePixel) - kGlassEdgePixel + r.left * 1200.0;
        std::vector<double> expected;
        for (int x = 2 * kPairsGroup + 1; x < 4 * kPairsGroup; ++x)
            if (PairsBlack(x) != PairsBlack(x - 1)) {
                const double e = kPairsX + x - shift;
                if (e > 4 && e < im.pixels - 4) expected.push_back(e);
            }
        ASSERT_GT(expected.size(), 20u);
        const uint32_t y = im.lines / 2;
        std::vector<double> found;  // boundary between pixels x and x + 1 where the tone crosses half
        for (uint32_t x = 0; x + 1 < im.pixels; ++x)
            if ((im.Sample(x, y, mode ? 0 : 1) < 128) != (im.Sample(x + 1, y, mode ? 0 : 1) < 128) && x > 2 &&
                x + 4 < im.pixels)
                found.push_back(x + 1.0);
        // Every expected edge is found within a pixel, and nothing else (border pixels aside).
        auto nearest = [](const std::vector<double>& v, double p) {
            double best = 1e9;
            for (double q : v) best = std::min(best, std::fabs(q - p));
            return best;
        };
        for (double e : expected) EXPECT_LE(nearest(found, e), 1.0) << "expected edge at " << e;
        for (double f : found) {
            if (f > 5 && f < im.pixels - 5) {
                EXPECT_LE(nearest(expected, f), 1.0) << "edge found at " << f;
            }
        }
    }
}

TEST_F(ScanTest, SecondStartWithoutSetupAndIdleCallsAreRefused) {
    Image im;
    ASSERT_EQ(Start(Request{}, im), 0);
    EXPECT_EQ(Pel_StartScan(), PEL_ERR_STATE);  // every start needs its own setup
    uint8_t line[16];
    EXPECT_EQ(Pel_GetImage(0, line), 0);        // nothing asked: nothing happens
    EXPECT_EQ(Pel_GetImage(1, nullptr), 0);
    EXPECT_EQ(c->setup.remainingLines, im.lines);
    Read(im, 40);
    EXPECT_EQ(im.delivered, im.lines);
    EXPECT_EQ(im.lastCode, PEL_END_OF_PAGE);  // the last call asked for more than remained
    EXPECT_EQ(Pel_AbortScan(), 1);             // nothing runs any more
}

TEST_F(ScanTest, CancelMidScanEndsCleanlyAndTheNextScanWorks) {
    Image im;
    ASSERT_EQ(Start(Request{}, im), 0);
    Read(im, 10, 100);
    ASSERT_EQ(im.delivered, 100u);
    EXPECT_EQ(Pel_AbortScan(), 0);
    EXPECT_EQ(c->scanning, 0);
    uint8_t line[8192];
    EXPECT_EQ(Pel_GetImage(1, line), PEL_ERR_STATE);
    EXPECT_EQ(Pel_AbortScan(), 1);
    EXPECT_TRUE(CarriageHomeAndIdle());
    EXPECT_EQ(c->setup.remainingLines, 0u);

    const Image next = Scan(Request{}, 20);
    ExpectChart(next, false);
    EXPECT_TRUE(CarriageHomeAndIdle());
}

TEST_F(ScanTest, ReadFailureMidScanEndsWithTerminatedAndTheNextScanWorks) {
    // Scans larger than the reader's ring: the reader waits for room while the caller reads, and the
    // bulk reads fail from byte N on (counted from the moment the fault is set), read in one piece
    // and in pieces of 48 lines.
    Request big;
    big.dpi = 300;
    big.bits = 0x80;
    big.left = 0;
    big.right = 8.4f;
    big.top = 0;
    big.bottom = 9.0f;  // 41 MB: more than the 33 MB ring holds
    struct Case { uint16_t pause; const char* fault; };
    const Case cases[] = {{0, "bulk_read_fail_at=0"}, {48, "bulk_read_fail_at=3000000"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "pieces of " << k.pause << ", " << k.fault);
        c->settings.Pause_Scan_Break_Lines = k.pause;
        Image im;
        ASSERT_EQ(Start(big, im), 0) << "last error " << c->lastError;
        Read(im, 64, 128);
        ASSERT_EQ(im.delivered, 128u);
        if (k.pause == 0) {
            // More raw bytes than the work buffer in one call: refused, the scan goes on.
            const uint32_t tooMany = uint32_t(kImageBufferBytes / im.lineBytes) + 1;
            std::vector<uint8_t> huge(size_t(tooMany) * im.lineBytes);
            EXPECT_EQ(Pel_GetImage(uint16_t(tooMany), huge.data()), PEL_ERR_PARAMETER);
            EXPECT_EQ(c->scanning, 1);
        }
        ASSERT_TRUE(TheSim().fault(k.fault));
        Read(im, 64);
        EXPECT_EQ(im.lastCode, PEL_ERR_SCAN_TERMINATED);
        EXPECT_LT(im.delivered, im.lines);
        EXPECT_TRUE(im.guardsIntact);
        EXPECT_EQ(c->lastError, PEL_ERR_SCAN_TERMINATED);
        EXPECT_EQ(c->scanning, 0);
        uint8_t line[8];
        EXPECT_EQ(Pel_GetImage(1, line), PEL_ERR_STATE);
        EXPECT_TRUE(CarriageHomeAndIdle());
        ASSERT_TRUE(TheSim().fault("bulk_read_fail_at=-1"));
    }
    c->settings.Pause_Scan_Break_Lines = 0;
    const Image next = Scan(Request{}, 20);
    ExpectChart(next, false);
}

double SimTimeMs() {
    const std::string s = TheSim().State();
    const size_t at = s.find("\"time_ms\":");
    return at == std::string::npos ? -1 : std::atof(s.c_str() + at + 10);
}

// A scanner that stops answering, trickles its image a byte a request or is unplugged in the
// middle of the image (the faults count the bytes of the scan's image, not the calibration's): the
// read ends within the data time-out of 30 s on the scanner's clock with "Scanning had been
// terminated unexpectedly!", the carriage goes home where the scanner still answers, and once the
// scanner is back the next scan delivers the chart. The trickle starts once a scan larger than the
// reader's ring has filled it, so that it meets the reader in the middle of the image.
TEST_F(ScanTest, AScannerThatStopsMidScanEndsTheScanWithinTheTimeOut) {
    Request big;
    big.dpi = 300;
    big.bits = 0x80;
    big.left = big.top = 0;
    big.right = 8.4f;
    big.bottom = 9.0f;  // 41 MB: more than the 33 MB ring holds
    struct Case { const char* fault; const char* back; bool afterStart, unplugged; };
    const Case cases[] = {
        {"stall_image_at=60000", "stall_image_at=-1", false, false},
        {"short_image_read=1", "short_image_read=0", true, false},
        {"unplug_image_at=60000", "unplug_image_at=-1", false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fault);
        if (!k.afterStart) {
            ASSERT_TRUE(TheSim().fault(k.fault));
        }
        Image im;
        ASSERT_EQ(Start(k.afterStart ? big : Request{}, im), 0) << "last error " << c->lastError;
        if (k.afterStart) {
            Read(im, 64, 128);
            ASSERT_TRUE(TheSim().fault(k.fault));
        }
        const double t0 = SimTimeMs();
        const DWORD wall = GetTickCount();
        Read(im, 64);
        EXPECT_EQ(im.lastCode, PEL_ERR_SCAN_TERMINATED);
        EXPECT_LT(im.delivered, im.lines);
        // Reading the ring's 33 MB takes the simulator's clock a few seconds of its own.
        EXPECT_LE(SimTimeMs() - t0, 30000 + 10000) << "the data time-out and the end of the scan";
        EXPECT_LT(GetTickCount() - wall, 120000u) << "(real time: the simulator's clock runs faster)";
        EXPECT_TRUE(im.guardsIntact);
        EXPECT_EQ(c->scanning, 0);
        uint8_t line[8];
        EXPECT_EQ(Pel_GetImage(1, line), PEL_ERR_STATE);
        if (!k.unplugged) {
            EXPECT_TRUE(CarriageHomeAndIdle()) << "the scanner still answers";
        }
        ASSERT_TRUE(TheSim().fault(k.back));
        if (k.unplugged) {
            // Plugged in again; the handle of the unplugged scanner is dead: closed, and the
            // scanner found again.
            ASSERT_TRUE(TheSim().fault("present=1"));
            EXPECT_EQ(Pel_CloseDevice(), 0);
            ASSERT_EQ(Pel_OpenDevice(), 0) << TheSim().State();
        }
        const Image next = Scan(Request{}, 20);
        ExpectChart(next, false);
        EXPECT_TRUE(CarriageHomeAndIdle());
    }
}

}  // namespace
