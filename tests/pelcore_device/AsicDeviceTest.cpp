// Register programming of the TL842 and the scanner object's programmes, on a scripted driver.
#include <gtest/gtest.h>

#include <vector>

#include "AsicDevice.h"
#include "FakeUsbDriver.h"
#include "HardwareConfig.h"
#include "Tl842Scanner.h"

using fakeusb::Filter;
using fakeusb::Request;
using fakeusb::S;

namespace {

// Gives each test a new AsicDevice on a reset fake driver. The port is identified first, and the
// log is then cleared so that the requests a test counts are only its own.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeusb::Reset();
        device = std::make_unique<AsicDevice>(fakeusb::Table());
        ASSERT_TRUE(device->Port().Identify(fakeusb::DeviceHandle()));
        S().log.clear();
    }
    std::unique_ptr<AsicDevice> device;
};

// The count goes into the high four bits of 0x1E. Above 15 it is halved and the doubling bit in
// 0x1C is set, so 21 becomes 10 doubled, and 40 would be 20 and is held at 15. A count of 0 clears
// the enable bit in 0x01.
TEST_F(DeviceTest, Watchdog) {
    const struct {
        uint32_t count;
        uint8_t field;
        bool doubled;
    } cases[] = {{21, 10, true}, {40, 15, true}, {12, 12, false}, {16, 8, true}, {15, 15, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(device->SetWatchdog(c.count));
        EXPECT_EQ(device->Port().Copy(0x1E) >> 4, c.field) << c.count;
        EXPECT_EQ((device->Port().Copy(0x1C) & 0x08) != 0, c.doubled) << c.count;
        EXPECT_TRUE(device->Port().Copy(0x01) & 0x40);
    }
    ASSERT_TRUE(device->SetWatchdog(0));
    EXPECT_FALSE(device->Port().Copy(0x01) & 0x40);
}

TEST_F(DeviceTest, ClockSetupBytes) {
    const struct {
        uint32_t controller, system;
        uint8_t byte;
    } cases[] = {{30, 30, 0xA4}, {48, 60, 0xB8}, {24, 24, 0x92}, {33, 12, 0xA0}, {12, 12, 0x80}, {40, 48, 0xD6}};
    for (const auto& c : cases) EXPECT_EQ(AsicDevice::ClockSetupByte(c.controller, c.system), c.byte);
    ASSERT_TRUE(device->SetClocks(30, 30));
    // SetClocks must send two chip setup writes in this order, the clock byte at index 0x10 and
    // then index 0x0F. The byte is the one the first row gives for 30 and 30.
    auto setup = Filter(fakeusb::kCtrlWrite, usbscan::kSelChipSetup);
    ASSERT_EQ(setup.size(), 2u);
    EXPECT_EQ(setup[0].index, 0x10u);
    EXPECT_EQ(setup[0].data, std::vector<uint8_t>{0xA4});
    EXPECT_EQ(setup[1].index, 0x0Fu);
}

TEST_F(DeviceTest, AfeGainCodesAndRegisterRequests) {
    // The expected codes fit 283 - 208 / gain: 1.0 gives 75 and 2.0 gives 179. At 0.5 the formula
    // would go negative, hence the lower limit of 0.735, which gives 0.
    EXPECT_EQ(AsicDevice::GainCode(1.0f), 75);
    EXPECT_EQ(AsicDevice::GainCode(0.5f), 0) << "treated as 0.735";
    EXPECT_EQ(AsicDevice::GainCode(2.0f), uint8_t(283.0f - 104.0f));
    ASSERT_TRUE(device->SetAfeGainValues(1.0f, 1.0f, 1.0f));
    auto w = Filter(fakeusb::kCtrlWrite, usbscan::kSelRegisters);
    ASSERT_EQ(w.size(), 3u);
    // One request per channel carries three register and value pairs: the front end's register
    // number through 0x51, then the high byte through 0x3A and the low byte through 0x3B. The
    // channels use 0x28 to 0x2A.
    EXPECT_EQ(w[0].data, (std::vector<uint8_t>{0x51, 0x28, 0x3A, 0, 0x3B, 75}));
    EXPECT_EQ(w[2].data[1], 0x2A);
    ASSERT_TRUE(device->SetAfeClamp(0x12));
    EXPECT_EQ(device->Port().AfeCopy16(0x03), 0x02);
}

TEST_F(DeviceTest, StepTypes) {
    // Step types are 1, 2 or 4, held as codes 0, 1 and 2 in the top two bits of the register. A
    // request for 3 ends at 4, and so does the 9 further down.
    ASSERT_TRUE(device->SetStepType(0, 3));
    EXPECT_EQ(device->Port().Copy(0x67) & 0xC0, 0x80);
    EXPECT_EQ(device->ScanStepType(), 4u);
    EXPECT_EQ(device->FastStepType(), 4u) << "fast feed off: the fast type follows";
    ASSERT_TRUE(device->SetFastFeed(true));
    ASSERT_TRUE(device->SetStepType(0, 1));
    // With fast feed on, the two types are separate: the scan type was just set to 1 and the fast
    // type keeps its 4.
    EXPECT_EQ(device->FastStepType(), 4u);
    ASSERT_TRUE(device->SetStepType(1, 9));
    EXPECT_EQ(device->Port().Copy(0x68) & 0xC0, 0x80);
    EXPECT_FALSE(device->SetStepMultiplier(16));
    ASSERT_TRUE(device->SetStepMultiplier(8));
    EXPECT_EQ(device->GetStepMultiplier(), 8u);
}

TEST_F(DeviceTest, ScanModes) {
    const struct {
        // Across the rows only bits 2, 3, 6 and 7 of 0x04 and bit 4 of 0x01 differ from the values
        // written beforehand. The order of the writes depends on that bit 4: where it is cleared,
        // 0x01 goes out first, otherwise 0x04 does.
        uint32_t n;
        uint8_t r04, r01;
        bool regs04First;
    } cases[] = {{1, 0x9B, 0x3F, true},  {8, 0x1F, 0x2F, false}, {10, 0x1F, 0x2F, false},
                 {9, 0x1B, 0x3F, true},  {11, 0x5B, 0x3F, true}, {16, 0x5F, 0x2F, false},
                 {24, 0x13, 0x2F, false}, {48, 0x5F, 0x2F, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(device->Port().WriteRegister(0x04, 0x5F));
        ASSERT_TRUE(device->Port().WriteRegister(0x01, 0x3F));
        // Drops the two preparing writes, so that w[0] and w[1] below are the writes of
        // SetScanMode itself.
        S().log.clear();
        ASSERT_TRUE(device->SetScanMode(c.n));
        auto w = Filter(fakeusb::kCtrlWrite, usbscan::kSelRegisters);
        ASSERT_EQ(w.size(), 2u) << c.n;
        const Request& r04 = c.regs04First ? w[0] : w[1];
        const Request& r01 = c.regs04First ? w[1] : w[0];
        EXPECT_EQ(r04.data, (std::vector<uint8_t>{0x04, c.r04})) << c.n;
        EXPECT_EQ(r01.data, (std::vector<uint8_t>{0x01, c.r01})) << c.n;
    }
    S().log.clear();
    ASSERT_TRUE(device->SetScanMode(7));
    EXPECT_TRUE(Filter(fakeusb::kCtrlWrite).empty()) << "an unknown mode writes nothing";
}

TEST_F(DeviceTest, InitialiseDerivesTheChipValues) {
    HardwareConfig& cfg = BuiltinHardwareConfig();
    RegisterPair* list = nullptr;
    uint32_t bytes = 0;
    ASSERT_EQ(cfg.GetAsicRegisterList("Default", &list, &bytes), 0u);
    const RegisterPair* control = nullptr;
    const RegisterPair* afe = nullptr;
    uint32_t cb = 0, ab = 0;
    ASSERT_EQ(cfg.GetModeControlList("Default", "Speed 1", &control, &cb), 0u);
    ASSERT_EQ(cfg.GetModeAfeList("Default", "Speed 1", &afe, &ab), 0u);
    // The configuration returns sizes in bytes, and a pair takes two, so each end pointer is the
    // size halved.
    ASSERT_TRUE(device->Initialise(std::vector<RegisterPair>(list, list + bytes / 2),
                                   std::vector<RegisterPair>(control, control + cb / 2),
                                   std::vector<RegisterPair>(afe, afe + ab / 2), 30, 30));
    EXPECT_EQ(device->PixelOffset(), 18);
    EXPECT_EQ(device->Port().Copy(0x34), 18);
    EXPECT_EQ(device->HardwareDpi(), 1200u);
    EXPECT_EQ(device->PixelDivider(), 15u);
    EXPECT_FLOAT_EQ(device->PixelPeriod(), 15.0f / 30e6f);
    EXPECT_EQ(device->SystemBlockAddress(), 4064);
    // The expected addresses put the motor tables 32 above the system block, with 32 between one
    // table and the next: 4096 + 4 × 32 = 4224.
    EXPECT_EQ(device->MotorTableAddress(0), 4096);
    EXPECT_EQ(device->MotorTableAddress(4), 4224);
    EXPECT_EQ(device->TransferBase(), 2000u);
    EXPECT_FALSE(device->Cis());
    // The register list went out batched: 94 pairs in requests of at most 32 pairs.
    size_t pairs = 0;
    // Requests of up to three pairs are left out, as single 24-bit values and front end writes
    // have that size. Other long requests may be counted too, so the check below is a lower bound.
    for (const Request& r : Filter(fakeusb::kCtrlWrite, usbscan::kSelRegisters))
        if (r.length > 6) pairs += r.length / 2;
    EXPECT_GE(pairs, 94u);
}

// ---- the scanner object ----

class ScannerTest : public ::testing::Test {
protected:
    // The fake's registers must read as powered and with data waiting before the scanner is
    // opened, and the driver table must be in place before the scanner is created. Configuration,
    // attach and open then follow in that order.
    void SetUp() override {
        fakeusb::Reset();
        S().eventFailsAtOnce = true;
        S().regs[0x41] = 0x90;  // powered, capturing
        S().regs[0x44] = 0x10;  // words in the FIFO
        SetUsbDriverTableForTest(fakeusb::Table());
        scanner = std::make_unique<Tl842Scanner>();
        ASSERT_EQ(scanner->ChooseConfiguration(nullptr), 0u);
        ASSERT_TRUE(scanner->AttachDevice(fakeusb::DeviceHandle()));
        ASSERT_TRUE(scanner->Open());
        S().log.clear();
    }
    void TearDown() override {
        // The scanner goes first, so that whatever its destructor still sends reaches the fake
        // driver and not the restored table.
        scanner.reset();
        SetUsbDriverTableForTest(nullptr);
    }
    // The last 24-bit write starting at a register.
    static uint32_t Last24(uint8_t reg) {
        // Starts with a value that 24 bits cannot hold, so a register that was never written
        // cannot match an expectation. The high byte comes first, each in its own register, which
        // puts the value bytes at 1, 3 and 5.
        uint32_t v = 0xFFFFFFFF;
        for (const Request& r : Filter(fakeusb::kCtrlWrite, usbscan::kSelRegisters))
            if (r.length == 6 && r.data[0] == reg) v = uint32_t(r.data[1]) << 16 | r.data[3] << 8 | r.data[5];
        return v;
    }
    // A valid base request that tests then alter. 100 pixels of three 8-bit channels make 300
    // bytes per line, and bits 4 and up of the processing flags select speed mode 1.
    static ScanRequest Colour(uint32_t x, uint32_t y, uint32_t processing) {
        ScanRequest r = {};
        r.pixelsPerLine = 100;
        r.startLine = 10;
        r.lineCount = 20;
        r.bitsPerSample = 8;
        r.channels = 3;
        r.lineTime = 8.5f;
        r.motionFlags = 0x22;
        r.processingFlags = processing | (1 << 4);
        r.runFlags = 2;
        r.xDpi = x;
        r.yDpi = y;
        r.watchdogCount = 4;
        return r;
    }
    std::unique_ptr<Tl842Scanner> scanner;
};

TEST_F(ScannerTest, OpenAllocatesTheRingAndSetsTheFrontEnd) {
    EXPECT_EQ(scanner->Device().Pump().RingSize(), 33000000u);
    EXPECT_EQ(scanner->Device().Port().AfeCopy16(0x28), 75);
    EXPECT_EQ(scanner->Device().Port().AfeCopy16(0x20), 10);
    EXPECT_TRUE(scanner->Device().Port().Copy(0x06) & 0x08);
}

// The time is the 4-bit timer multiplied by 1, 2 or 4 for the codes 0, 1 and 2: 20 minutes are 10
// × 2 and 60 are 15 × 4. That is the longest time, so 120 gives the same setting. Zero minutes
// switch the timer off.
TEST_F(ScannerTest, LampTimer) {
    const struct {
        uint16_t minutes;
        uint8_t timer, multiplierCode;
    } cases[] = {{20, 10, 1}, {60, 15, 2}, {10, 10, 0}, {120, 15, 2}};
    for (const auto& c : cases) {
        ASSERT_TRUE(scanner->SetLampTimer(c.minutes));
        EXPECT_EQ(scanner->Device().Port().Copy(0x03) & 0x0F, c.timer) << c.minutes;
        EXPECT_EQ((scanner->Device().Port().Copy(0x05) >> 4) & 3, c.multiplierCode) << c.minutes;
        EXPECT_TRUE(scanner->Device().Port().Copy(0x03) & 0x80);
    }
    ASSERT_TRUE(scanner->SetLampTimer(0));
    EXPECT_FALSE(scanner->Device().Port().Copy(0x03) & 0x80);
}

// The feed is twice the steps left after the acceleration table: 100 steps with a table of 4 give
// 96 × 2 = 192. Short moves must shrink the table to 2 words, or the subtraction would go below
// zero. One step is less than the smallest table, so that move is refused.
TEST_F(ScannerTest, MovesNeverFeedNegatively) {
    const struct {
        float rate;
        uint32_t steps, tableWords, feed;
    } cases[] = {{1000, 100, 4, 192}, {1000, 3, 2, 2}, {1000, 2, 2, 0}, {1000, 5, 4, 2}};
    for (const auto& c : cases) {
        S().log.clear();
        ASSERT_TRUE(scanner->Move(c.rate, c.steps, true)) << c.steps;
        EXPECT_EQ(Last24(0x3D), c.feed) << c.steps;
        EXPECT_EQ(scanner->Device().Port().Copy(0x6A), c.tableWords / 2) << c.steps;
        EXPECT_EQ(scanner->Device().Port().Copy(0x0F), 0xFF);
    }
    EXPECT_FALSE(scanner->Move(1000, 1, true));
    // Rate 0: the open curve, cut to a multiple of 2^q.
    S().log.clear();
    ASSERT_TRUE(scanner->Move(0, 2000, false));
    // The curve's length is read back from the register, which holds half the word count, because
    // the feed expected below depends on it.
    const uint32_t k = scanner->Device().Port().Copy(0x6A) * 2u;
    EXPECT_GT(k, 4u);
    EXPECT_EQ(Last24(0x3D), (2000 - k) * 2);
    EXPECT_TRUE(scanner->Device().Port().Copy(0x02) & 0x04) << "backward";
}

TEST_F(ScannerTest, ColourScanRealignsThroughLineBuffers) {
    ScanRequest r = Colour(1200, 600, 0x08);
    ASSERT_TRUE(scanner->SetupScan(r));
    // Four more than the 25 that 600 by 600 needs, because at the hardware resolution the sensor's
    // stagger has to be realigned too. The scan is programmed longer by these 29 lines.
    EXPECT_EQ(scanner->Device().Pump().LineBufferCount(), 29u);
    EXPECT_EQ(Last24(0x25), 20u + 29u);
    EXPECT_EQ(scanner->BytesPerLine(), 300u);
    EXPECT_EQ(Last24(0x35), 2000u + 300u);
    EXPECT_TRUE(scanner->Device().Pump().ReaderRunning());
    std::vector<uint8_t> lines(300 * 20);
    ASSERT_TRUE(scanner->ReadLines(lines.data(), uint32_t(lines.size())));
    ASSERT_TRUE(scanner->EndScan());
    EXPECT_FALSE(scanner->Device().Pump().ReaderRunning());
    EXPECT_EQ(scanner->Device().Pump().LineBufferCount(), 0u);
    // Bit 6 is the watchdog enable; EndScan must clear it together with bit 0.
    EXPECT_EQ(scanner->Device().Port().Copy(0x01) & 0x41, 0);
    // Every byte of the programmed lines was asked for, no more.
    uint64_t asked = 0;
    // Only headers with a first byte of 0 are summed; their length is in bytes 4 to 6, low byte
    // first. The total must be 49 × 300 = 14700 although the caller took only 20 lines, since the
    // realignment lines are transferred as well.
    for (const Request& h : Filter(fakeusb::kCtrlWrite, usbscan::kSelBulkHeader))
        if (h.data[0] == 0) asked += uint32_t(h.data[4] | h.data[5] << 8 | h.data[6] << 16);
    EXPECT_EQ(asked, uint64_t(49) * 300);
}

TEST_F(ScannerTest, ScanProgrammes) {
    // The buffers follow from twice the colour distance plus one: 12 lines at 600 dpi give 25, and
    // 6 at 300 dpi give 13. The codes 0x00, 0x40 and 0x80 stand for step types 1, 2 and 4.
    const struct {
        uint32_t x, y, processing, motion;
        float lineTime;
        uint32_t lineBuffers;
        uint8_t scanStepCode;  // register 0x67 bits 6-7
    } cases[] = {
        {1200, 600, 0x00, 0x22, 8.5f, 0, 0x80},   // processing bit 3 clear: plain lines
        {600, 600, 0x08, 0x22, 8.5f, 25, 0x80},   // colour distance 12, no stagger off the hardware dpi
        {300, 300, 0x08, 0x22, 12.8f, 13, 0x80},  // 312.5 steps/s: the first curve, phase style 4
        {300, 300, 0x08, 0x32, 4.25f, 13, 0x40},  // no acceleration curve: four equal rates, type 2
        {300, 300, 0x08, 0x23, 4.25f, 13, 0x00},  // motor off: step type 1
    };
    for (const auto& c : cases) {
        S().log.clear();
        ScanRequest r = Colour(c.x, c.y, c.processing);
        r.motionFlags = c.motion;
        r.lineTime = c.lineTime;
        ASSERT_TRUE(scanner->SetupScan(r)) << c.x << "x" << c.y;
        EXPECT_EQ(scanner->Device().Pump().LineBufferCount(), c.lineBuffers) << c.x << "x" << c.y;
        EXPECT_EQ(Last24(0x25), 20u + c.lineBuffers);
        EXPECT_EQ(scanner->Device().Port().Copy(0x67) & 0xC0, c.scanStepCode) << c.x << "x" << c.y;
        // The same scanner serves every row, so each scan has to be ended before the next setup.
        ASSERT_TRUE(scanner->EndScan());
    }
}

TEST_F(ScannerTest, BadRequestsFailTheSetup) {
    ScanRequest r = Colour(300, 300, 0x08);
    r.channels = 1;
    r.monoChannel = 3;  // would program the colour encoding
    EXPECT_FALSE(scanner->SetupScan(r));
    r = Colour(300, 300, 0x08);
    r.processingFlags = 0x08 | (3 << 4);  // no "Speed 3" mode
    EXPECT_FALSE(scanner->SetupScan(r));
    // A refused setup must leave nothing half done: register writes are immediate again, no reader
    // runs and no line buffers remain.
    EXPECT_EQ(scanner->Device().Port().RegisterMode(), UsbScanPort::kImmediate);
    EXPECT_FALSE(scanner->Device().Pump().ReaderRunning());
    EXPECT_EQ(scanner->Device().Pump().LineBufferCount(), 0u);
}

TEST_F(ScannerTest, GammaAndShadingUploads) {
    std::vector<uint16_t> tables(3 * 65536);
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t i = 0; i < 65536; ++i) tables[c * 65536 + i] = uint16_t(i);
    ASSERT_TRUE(scanner->SetGammaTables(tables.data()));
    // One upload per colour. The 65536 input entries are thinned to every 256th, so entry 1 of the
    // identity table is 256, sent as the bytes 0 and 1.
    auto writes = Filter(fakeusb::kBulkWrite);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[1].data[2], 0) << "entry 1 = 256, little-endian";
    EXPECT_EQ(writes[1].data[3], 1);
    EXPECT_EQ(scanner->Device().Port().Copy(0x08), 0);

    S().log.clear();
    std::vector<uint16_t> dark(3 * 43008, 100);
    std::vector<float> gain(3 * 43008, 1.0f);
    // Gain 1.0 is stored as 8192, so 9.0 would need 73728, more than a word holds, and is limited
    // to 0xFFFF.
    gain[5] = 9.0f;  // beyond the limit
    ASSERT_TRUE(scanner->SetShadingData(1000, dark.data(), gain.data()));
    writes = Filter(fakeusb::kBulkWrite);
    size_t bytes = 0;
    for (const Request& w : writes) bytes += w.length;
    // The image has 12 leading words and six per pixel, a dark and a gain word for each colour.
    // After every 510 words two zero words are inserted: 6012 words get 11 such pairs and become
    // 6034.
    const size_t words = 12 + 6 * 1000, image = words + 2 * (words / 510);
    EXPECT_GE(bytes, image * 2) << "the whole laid-out image is uploaded";
    const uint16_t* w = reinterpret_cast<const uint16_t*>(writes[0].data.data());
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 0xFFFF);
    EXPECT_EQ(w[12], 100);
    EXPECT_EQ(w[13], 8192) << "gain 1.0 at the low range";
    // Gain word of the first colour at pixel 5, the one set to 9.0 above.
    EXPECT_EQ(w[12 + 6 * 5 + 1], 0xFFFF);
    EXPECT_EQ(w[510], 0);
    EXPECT_EQ(w[511], 0);
}

}  // namespace
