// The transport's framing, padding, piece sizes, register modes and verification, checked on the
// raw requests that reach a scripted driver.
#include <gtest/gtest.h>

#include <string.h>

#include <thread>
#include <vector>

#include "FakeUsbDriver.h"
#include "UsbScanPort.h"

using fakeusb::Filter;
using fakeusb::Request;
using fakeusb::S;

namespace {

// Runs the port against a scripted driver and compares the requests it sends, byte by byte, with
// expected ones. MakePort resets the script, identifies a port and empties the log; a test then
// sets behaviour through S(), calls the port, and picks requests out of the log with Filter. The
// script and log are shared by all ports, so a setting made before MakePort is lost. The helper
// here builds the expected eight-byte bulk header, with the length low byte first: 1000 (0x3E8)
// ends in E8 03 00 00.
std::vector<uint8_t> Header(uint8_t direction, uint8_t kind, uint32_t length) {
    return {direction, 0, kind, 0, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
}

class PortTest : public ::testing::Test {
protected:
    void SetUp() override { fakeusb::Reset(); }
    // A port on the fake device, identified at the given speed and release.
    std::unique_ptr<UsbScanPort> MakePort(bool fullSpeed, uint16_t release = 0x200) {
        // Reset again besides SetUp, since table-driven tests make one port per case and would
        // otherwise inherit the previous case's script.
        fakeusb::Reset();
        S().fullSpeed = fullSpeed;
        S().release = release;
        auto port = std::make_unique<UsbScanPort>(fakeusb::Table());
        EXPECT_TRUE(port->Identify(fakeusb::DeviceHandle()));
        // Identification sends requests of its own; dropping them lets tests count from zero.
        S().log.clear();
        return port;
    }
};

TEST_F(PortTest, IdentifyTakesSpeedAndVerificationFromTheDevice) {
    // The releases 0x2FF and 0x300 sit on either side of the point where verification starts;
    // speed alone decides kind and packet size.
    const struct {
        bool fullSpeed;
        uint16_t release;
        uint32_t kind, packet;
        bool verify;
    } cases[] = {{false, 0x200, 2, 512, false}, {true, 0x200, 1, 64, false}, {false, 0x300, 2, 512, true},
                 {true, 0x2FF, 1, 64, false}};
    for (const auto& c : cases) {
        auto port = MakePort(c.fullSpeed, c.release);
        EXPECT_EQ(port->InterfaceKind(), c.kind);
        EXPECT_EQ(port->PacketSize(), c.packet);
        EXPECT_EQ(port->WriteVerification(), c.verify);
    }
}

TEST_F(PortTest, BulkWritesAreCutIntoPiecesAndPadded) {
    // A piece holds at most 61440 bytes, a multiple of both 64 and 512, so just the last piece can
    // need padding. At full speed 61500 leaves 60 bytes, sent as one 64-byte packet.
    const struct {
        bool fullSpeed;
        uint32_t length;
        std::vector<uint32_t> headers, writes;
    } cases[] = {
        {false, 61441, {61440, 1}, {61440, 512}},  // 1 byte of data and 511 pad bytes
        {false, 1000, {1000}, {1024}},
        {false, 512, {512}, {512}},
        {false, 122880, {61440, 61440}, {61440, 61440}},
        {true, 100, {100}, {128}},
        {true, 61500, {61440, 60}, {61440, 64}},
    };
    for (const auto& c : cases) {
        auto port = MakePort(c.fullSpeed);
        std::vector<uint8_t> data(c.length);
        for (uint32_t i = 0; i < c.length; ++i) data[i] = uint8_t(i * 3);
        ASSERT_TRUE(port->WriteMemory(0x0FE0, data.data(), c.length)) << c.length;
        auto headers = Filter(fakeusb::kCtrlWrite, usbscan::kSelBulkHeader);
        auto writes = Filter(fakeusb::kBulkWrite);
        ASSERT_EQ(headers.size(), c.headers.size()) << c.length;
        ASSERT_EQ(writes.size(), c.writes.size()) << c.length;
        uint32_t at = 0;
        // Each piece has its own header, so the two filtered lists pair up by index.
        for (size_t i = 0; i < headers.size(); ++i) {
            EXPECT_EQ(headers[i].data, Header(1, 0x82, c.headers[i])) << c.length << " header " << i;
            EXPECT_EQ(writes[i].length, c.writes[i]) << c.length << " write " << i;
            // The data bytes arrive in order; the header carries the true length.
            for (uint32_t k = 0; k < c.headers[i]; ++k) ASSERT_EQ(writes[i].data[k], uint8_t((at + k) * 3));
            // Advance by the true length, not the padded one, or the expected pattern would drift
            // after a pad.
            at += c.headers[i];
        }
    }
}

TEST_F(PortTest, BulkReadsAnnounceTheTrueLengthAndDropThePad) {
    // Requests are rounded up to whole packets: 70000 leaves 8560 after the first piece, asked as
    // 17 x 512 = 8704. With 300 bytes delivered at a time, 1000 leaves 700, 400 and then 100,
    // giving asks of 1024, 1024, 512 and 512. At full speed the pieces are 512 bytes, so 1000
    // becomes 512 and 488, the latter padded to 512. Spare 24 just fits the pad of 1000 (1024 in
    // all), while 23 is one byte short.
    const struct {
        bool fullSpeed;
        uint32_t length, deliverMax;
        std::vector<uint32_t> asks;
        uint32_t spare = 0;  // bytes past the length the pad may fill
    } cases[] = {
        {false, 1000, 0xFFFFFFFF, {1024}},
        {false, 70000, 0xFFFFFFFF, {61440, 8704}},
        {false, 61440, 0xFFFFFFFF, {61440}},
        {true, 1000, 0xFFFFFFFF, {512, 512}},
        {true, 100, 0xFFFFFFFF, {128}},
        {false, 1000, 300, {1024, 1024, 512, 512}},  // short reads: the rest is asked again, padded
        // With spare bytes after the buffer the same requests, and nothing written past them.
        {false, 1000, 0xFFFFFFFF, {1024}, 24},
        {false, 1000, 0xFFFFFFFF, {1024}, 23},
        {false, 70000, 0xFFFFFFFF, {61440, 8704}, 100},
        {false, 1000, 300, {1024, 1024, 512, 512}, 30},
        {true, 100, 0xFFFFFFFF, {128}, 27},
    };
    for (const auto& c : cases) {
        auto port = MakePort(c.fullSpeed);
        S().deliverMax = c.deliverMax;
        // The last 16 bytes are a guard area: 0xEE there must survive the read.
        std::vector<uint8_t> out(c.length + c.spare + 16, 0xEE);
        ASSERT_TRUE(c.spare ? port->ReadDataPadded(out.data(), c.length, c.spare) : port->ReadData(out.data(), c.length))
            << c.length;
        auto headers = Filter(fakeusb::kCtrlWrite, usbscan::kSelBulkHeader);
        // Unlike writes, a read is announced once for its whole length, however many pieces or
        // repeated asks follow.
        ASSERT_EQ(headers.size(), 1u);
        EXPECT_EQ(headers[0].data, Header(0, 0x82, c.length));
        auto selects = Filter(fakeusb::kCtrlWrite, usbscan::kSelRegisters);
        ASSERT_EQ(selects.size(), 1u);
        EXPECT_EQ(selects[0].data, std::vector<uint8_t>{0x45});
        std::vector<uint32_t> asks;
        for (const Request& r : Filter(fakeusb::kBulkRead)) asks.push_back(r.length);
        EXPECT_EQ(asks, c.asks) << c.length;
        for (uint32_t i = 0; i < c.length; ++i) ASSERT_EQ(out[i], fakeusb::StreamByte(i)) << i;
        // The spare bytes themselves are not checked, as pad may or may not land there.
        for (uint32_t i = c.length + c.spare; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "past the end " << i;
        EXPECT_EQ(port->AnnouncedRemainder(), 0u);
    }
}

TEST_F(PortTest, ReadOfNothingAndReadFailuresFail) {
    auto port = MakePort(false);
    uint8_t b[8];
    // A zero length is refused before anything is sent, so the device is not left with an
    // announced read.
    EXPECT_FALSE(port->ReadData(b, 0));
    EXPECT_TRUE(Filter(fakeusb::kCtrlWrite).empty());
    S().deliverMax = 0;  // the device delivers nothing
    EXPECT_FALSE(port->ReadData(b, 8));
    EXPECT_EQ(Filter(fakeusb::kBulkRead).size(), 3u) << "three attempts on a high-speed interface";
}

TEST_F(PortTest, MemoryAndTableAccessSelectTheirRegisters) {
    auto port = MakePort(false);
    uint8_t block[514];
    // 4064 is 0x0FE0; its high byte goes to register 0x2A and its low byte to 0x2B before the
    // access register is selected and the length announced.
    ASSERT_TRUE(port->ReadMemory(4064, block, 514));
    auto writes = Filter(fakeusb::kCtrlWrite);
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0].data, (std::vector<uint8_t>{0x2A, 0x0F}));
    EXPECT_EQ(writes[1].data, (std::vector<uint8_t>{0x2B, 0xE0}));
    EXPECT_EQ(writes[2].data, std::vector<uint8_t>{0x45});
    EXPECT_EQ(writes[3].data, Header(0, 0x82, 514));

    S().log.clear();
    // Two busy answers and then an idle one account for the three status reads expected at the
    // end.
    S().memoryBusyReads = 2;
    const uint16_t words[256] = {};
    // The table address is split the same way: 256 is 0x0100, so 0x5B receives 0x01.
    ASSERT_TRUE(port->WriteTable(256, words, 512));
    ASSERT_TRUE(port->WriteMemory(0, words, 512));
    writes = Filter(fakeusb::kCtrlWrite);
    // Four per call: two address bytes, the register select and the bulk header. Entries 0 to 3
    // belong to the table write, 4 to 7 to the memory write.
    ASSERT_EQ(writes.size(), 8u);
    EXPECT_EQ(writes[0].data, (std::vector<uint8_t>{0x5B, 0x01}));
    EXPECT_EQ(writes[2].data, std::vector<uint8_t>{0x28});
    EXPECT_EQ(writes[3].data, Header(1, 0, 512)) << "table writes carry 0 in byte 2";
    EXPECT_EQ(writes[6].data, std::vector<uint8_t>{0x3C});
    EXPECT_EQ(writes[7].data, Header(1, 0x82, 512));
    EXPECT_EQ(Filter(fakeusb::kCtrlRead, usbscan::kSelStatus).size(), 3u) << "memory-access status until idle";
}

TEST_F(PortTest, RegisterModes) {
    auto port = MakePort(false);
    // Immediate: one pair per write.
    ASSERT_TRUE(port->WriteRegister(0x10, 1));
    EXPECT_EQ(Filter(fakeusb::kCtrlWrite).back().data, (std::vector<uint8_t>{0x10, 1}));
    // Shadow: three writes to one register send one pair with the last value; ascending order.
    S().log.clear();
    ASSERT_TRUE(port->SetRegisterMode(UsbScanPort::kShadow));
    for (uint8_t v : {1, 2, 3}) ASSERT_TRUE(port->WriteRegister(0x30, v));
    ASSERT_TRUE(port->WriteRegister(0x05, 9));
    EXPECT_TRUE(Filter(fakeusb::kCtrlWrite).empty());
    // The copy already shows the latest value although nothing has reached the device.
    EXPECT_EQ(port->Copy(0x30), 3);
    // Leaving shadow mode is what sends the held values. Register 0x05 comes first although it was
    // written last.
    ASSERT_TRUE(port->SetRegisterMode(UsbScanPort::kImmediate));
    auto w = Filter(fakeusb::kCtrlWrite);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].data, (std::vector<uint8_t>{0x05, 9, 0x30, 3}));
    // Batch: 256 writes go out on the 256th, in requests of 32 pairs (64 bytes), in writing order.
    S().log.clear();
    ASSERT_TRUE(port->SetRegisterMode(UsbScanPort::kBatch));
    // Registers run downwards from 255 so that writing order differs from ascending order; a
    // sorted flush would fail the checks below.
    for (int i = 0; i < 255; ++i) ASSERT_TRUE(port->WriteRegister(uint8_t(255 - i), uint8_t(i)));
    EXPECT_TRUE(Filter(fakeusb::kCtrlWrite).empty());
    ASSERT_TRUE(port->WriteRegister(0, 255));
    w = Filter(fakeusb::kCtrlWrite);
    // 256 pairs at 32 per request make 8 requests. Byte 62 of the last one is the register number
    // of the final pair, register 0.
    ASSERT_EQ(w.size(), 8u);
    for (const Request& r : w) EXPECT_EQ(r.length, 64u);
    EXPECT_EQ(w[0].data[0], 255);
    EXPECT_EQ(w[7].data[62], 0);
    ASSERT_TRUE(port->SetRegisterMode(UsbScanPort::kImmediate));
    EXPECT_EQ(Filter(fakeusb::kCtrlWrite).size(), 8u) << "nothing left to flush";
    // 24-bit: one request, high byte first.
    S().log.clear();
    ASSERT_TRUE(port->WriteRegister24(0x25, 0x0A0B0C));
    EXPECT_EQ(Filter(fakeusb::kCtrlWrite)[0].data, (std::vector<uint8_t>{0x25, 0x0A, 0x26, 0x0B, 0x27, 0x0C}));
}

TEST_F(PortTest, RegisterReadsSelectThenRead) {
    auto port = MakePort(false);
    S().regs[0x42] = 0x01;
    S().regs[0x43] = 0x02;
    S().regs[0x44] = 0x03;
    uint32_t v = 0;
    ASSERT_TRUE(port->ReadRegister24(0x42, &v));
    EXPECT_EQ(v, 0x010203u);
    // The three bytes are read from the highest register down, yet 0x42 supplies the most
    // significant byte: 01, 02, 03 give 0x010203.
    auto selects = Filter(fakeusb::kCtrlWrite, usbscan::kSelRegisters);
    ASSERT_EQ(selects.size(), 3u);
    EXPECT_EQ(selects[0].data[0], 0x44);
    EXPECT_EQ(selects[2].data[0], 0x42);
    EXPECT_EQ(Filter(fakeusb::kCtrlRead, usbscan::kSelRegisterValue).size(), 3u);
}

TEST_F(PortTest, WriteVerificationRetriesUnacknowledgedWrites) {
    // Without an acknowledgement a verifying port sends five times and then fails. Release 0x200
    // does not verify, so the same silence counts as success after one send.
    const struct {
        uint16_t release;
        bool ack, ok;
        size_t sends;
    } cases[] = {{0x300, false, false, 5}, {0x300, true, true, 1}, {0x200, false, true, 1}};
    for (const auto& c : cases) {
        auto port = MakePort(false, c.release);
        S().ack = c.ack;
        EXPECT_EQ(port->WriteRegister(0x0D, 1), c.ok);
        EXPECT_EQ(Filter(fakeusb::kCtrlWrite).size(), c.sends) << c.release << "/" << c.ack;
    }
    // The event release write is never verified.
    auto port = MakePort(false, 0x300);
    // The port verifies at this release and gets no acknowledgement, so one send and success show
    // that this request is exempt.
    S().ack = false;
    EXPECT_TRUE(port->WriteChipSetup(usbscan::kSetupEventRelease, 0x10));
    EXPECT_EQ(Filter(fakeusb::kCtrlWrite).size(), 1u);
}

TEST_F(PortTest, DeviceEventWaitEndsWithTheReleaseWrite) {
    auto port = MakePort(false);
    // Preset to a non-zero value so that the 0 checked below proves the call wrote it.
    BYTE b = 0xAA;
    const DWORD start = GetTickCount();
    EXPECT_FALSE(port->WaitDeviceEvent(&b, 1));
    // The unsigned subtraction stays right even if the tick counter wraps during the wait.
    EXPECT_GE(GetTickCount() - start, 25u);
    EXPECT_EQ(b, 0);
    auto release = Filter(fakeusb::kCtrlWrite, usbscan::kSelChipSetup);
    // The release write is sent even though no event came.
    ASSERT_EQ(release.size(), 1u);
    EXPECT_EQ(release[0].index, usbscan::kSetupEventRelease);
    EXPECT_EQ(release[0].data, std::vector<uint8_t>{0x10});
    EXPECT_EQ(S().pendingEvent, nullptr) << "no request left pending";
    // A driver that refuses the request at once: no event, byte 0, success.
    S().eventFailsAtOnce = true;
    b = 0xAA;
    EXPECT_TRUE(port->WaitDeviceEvent(&b, 1));
    EXPECT_EQ(b, 0);
}

TEST_F(PortTest, AbortWithdrawsAPendingBulkRead) {
    auto port = MakePort(false);
    // The driver now leaves bulk reads pending, so ReadData blocks until the other thread aborts
    // it.
    S().pendingReads = true;
    std::thread abort([&] {
        // Gives the main thread time to get into the read, so that the abort meets a pending
        // request.
        Sleep(100);
        port->AbortBulk();
    });
    uint8_t b[100];
    const DWORD start = GetTickCount();
    // EXPECT rather than ASSERT matters here: returning before the join would destroy a joinable
    // thread and terminate the process.
    EXPECT_FALSE(port->ReadData(b, 100));
    abort.join();
    // The read must end because of the abort, well inside five seconds, and the cancel must have
    // reached the driver.
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_FALSE(Filter(fakeusb::kCancel).empty());
    EXPECT_EQ(S().pendingRead, nullptr);
}

}  // namespace
