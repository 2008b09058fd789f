// The USB side of the simulated chip: descriptor, selectors, register side effects, memory and
// tables with their lead-in, bulk framing, the device event, fault switches and the protocol checker.
#include <gtest/gtest.h>

#include "RecordPresets.h"
#include "SimDriver.h"
#include "scanlib/SystemRecord.h"

using namespace simtest;

namespace {

// The tweak edits the config before LoadConfig sees it, so each test states just the settings it
// changes from the defaults. A refused config is reported as a non-fatal failure carrying the
// error text, and the device is still returned.
std::unique_ptr<SimDevice> MakeDevice(std::function<void(ScenarioConfig&)> tweak = {}) {
    auto d = std::make_unique<SimDevice>();
    ScenarioConfig c;
    if (tweak) tweak(c);
    std::string err;
    EXPECT_TRUE(d->LoadConfig(c, err)) << err;
    d->GetTrace().SetCapture(true);
    return d;
}

// Matches on a substring, so callers can pass a stable fragment of a warning and leave out the
// parts that vary.
bool HasWarning(SimDevice& d, const std::string& what) {
    for (const auto& w : d.GetTrace().Warnings())
        if (w.find(what) != std::string::npos) return true;
    return false;
}

// A small stationary scan of 4 lines x 64 bytes, triggered from this driver's thread.
void ArmScan(SimDriver& a) {
    a.PowerOn();
    // Two-register values go high byte first: 0x30/0x31 hold 118, 0x32/0x33 hold 150, a span of
    // 32, and 0x2C/0x2D hold 0x04B0 = 1200.
    a.Write({0x04, 0x40, 0x30, 0, 0x31, 18 + 100, 0x32, 0, 0x33, 18 + 100 + 32, 0x2C, 0x04, 0x2D, 0xB0});
    a.Set24(0x35, 2000 + 64 * 3);
    a.Set24(0x25, 4);
    // The trigger pair 0x0F comes in the last request, after the geometry and line count have been
    // written. Triggering earlier would start the scan with whatever those registers held before.
    a.Write({0x38, 0x2D, 0x39, 0x50, 0x01, 0x01, 0x0F, 0xFF});
}

}  // namespace

TEST(UsbModel, OpensOnlyTheConfiguredNamesAndAnswersTheDescriptor) {
    // Two names are configured: index 2 is the scanner itself and index 1 a device with another
    // vendor id. A library that scans the names has to tell them apart by descriptor, not by
    // whether the open succeeds.
    auto d = MakeDevice([](ScenarioConfig& c) {
        c.index = 2;
        c.foreignIndex = 1;
        c.bcd = 0x0310;
    });
    // For the rows that do not open, vid is a filler and is not compared. The "2x" and unnumbered
    // rows show that the whole name has to match, not just a prefix.
    struct Case {
        const char* name;
        bool opens;
        uint16_t vid;
    } cases[] = {{"\\\\.\\UsbScan0", false, 0},
                 {"\\\\.\\UsbScan1", true, kForeignUsbVendorId},
                 {"\\\\.\\UsbScan2", true, kZ58UsbVendorId},
                 {"\\\\.\\UsbScan2x", false, 0},
                 {"\\\\.\\UsbScan", false, 0},
                 {"COM1", false, 0}};
    for (const auto& c : cases) {
        uint32_t err = 0;
        uint64_t h = d->Open(c.name, err);
        // A zero handle means the open failed, and only then is err checked.
        EXPECT_EQ(h != 0, c.opens) << c.name;
        if (!h) {
            EXPECT_EQ(err, kErrFileNotFound);
            continue;
        }
        uint8_t desc[8] = {};
        // The same 8-byte buffer is passed as input and output. The reply holds four little-endian
        // words: the revision 0x0310 arrives as desc[4] = 0x10 and desc[5] = 0x03.
        IoResult r = d->Ioctl(1, h, kIoctlGetDescriptor, desc, 8, nullptr, desc, 8, 0);
        ASSERT_EQ(r.status, IoStatus::Ok);
        EXPECT_EQ(r.bytes, 8u);
        EXPECT_EQ(desc[0] | desc[1] << 8, c.vid) << c.name;
        if (c.vid == kZ58UsbVendorId) {
            EXPECT_EQ(desc[2] | desc[3] << 8, kZ58UsbProductId);
            EXPECT_EQ(desc[4] | desc[5] << 8, 0x0310);
            EXPECT_EQ(desc[6] | desc[7] << 8, 0x0409);
        }
        EXPECT_TRUE(d->Close(h));
        // The first close invalidates the handle, so closing it again must report failure instead
        // of succeeding twice.
        EXPECT_FALSE(d->Close(h));
    }
    auto absent = MakeDevice([](ScenarioConfig& c) { c.present = false; });
    uint32_t err;
    EXPECT_EQ(absent->Open("\\\\.\\UsbScan0", err), 0u);
    EXPECT_FALSE(absent->Attached());
}

TEST(UsbModel, StatusBytesAndAcknowledge) {
    // The speed shows as 0x08 in the status byte at index 0x00. The rest of the loop must behave
    // the same at either speed.
    for (bool full : {false, true}) {
        auto d = MakeDevice([&](ScenarioConfig& c) { c.fullSpeed = full; });
        SimDriver drv(*d);
        EXPECT_EQ(drv.Status(0x00), full ? 0x08 : 0x00);
        drv.Set(0x20, 1);
        // Bit 0 of this status byte is the acknowledge for the register write just before it.
        EXPECT_EQ(drv.Status(0x20) & 1, 1);
        EXPECT_EQ(drv.Status(0x18), 0);
        drv.WriteMemory(100, {1, 2, 3});
        // Busy for a few reads after a memory write, then idle.
        int busy = 0;
        // Adds one for each read in which both bits of 0x0C are set. The simulated busy time runs
        // out as the status is polled, so ten reads must see between one and five busy answers,
        // and the eleventh, below, must be zero.
        for (int i = 0; i < 10; ++i) busy += (drv.Status(0x18) & 0x0C) == 0x0C;
        EXPECT_GE(busy, 1);
        EXPECT_LE(busy, 5);
        EXPECT_EQ(drv.Status(0x18), 0);
    }
    auto noAck = MakeDevice([](ScenarioConfig& c) { c.faults.noAck = true; });
    SimDriver drv(*noAck);
    drv.Set(0x20, 1);
    EXPECT_EQ(drv.Status(0x20) & 1, 0);
    // One lost acknowledge: the writer repeats that write, the next one is acknowledged.
    auto lose = MakeDevice([](ScenarioConfig& c) { c.faults.ackLoseNth = 2; });
    SimDriver l(*lose);
    l.Set(0x20, 1);
    EXPECT_EQ(l.Status(0x20) & 1, 1);
    l.Set(0x20, 2);
    EXPECT_EQ(l.Status(0x20) & 1, 0);
    l.Set(0x20, 2);
    EXPECT_EQ(l.Status(0x20) & 1, 1);
}

TEST(UsbModel, RegistersReadBackAndPairsActInWrittenOrder) {
    auto d = MakeDevice();
    SimDriver drv(*d);
    // One request carries four register/value pairs. The last two form a 16-bit value, high byte
    // first: 0x04 << 8 | 0xB0 = 1200.
    drv.Write({0x03, 0x9D, 0x22, 7, 0x2C, 0x04, 0x2D, 0xB0});
    EXPECT_EQ(drv.Reg(0x03), 0x9D);
    EXPECT_EQ(drv.Reg(0x22), 7);
    EXPECT_EQ(drv.Reg(0x2C) << 8 | drv.Reg(0x2D), 1200);
    // Power: bit 7 of 0x41 only once the clock setup has been applied; it survives a reopen.
    EXPECT_EQ(drv.Reg(0x41) & 0x80, 0);
    // Setup 0x10 alone must not raise the power bit. It appears only after setup 0x0F with value
    // 1, so the order of these two calls matters.
    drv.Setup(0x10, 0xA4);
    EXPECT_EQ(drv.Reg(0x41) & 0x80, 0);
    drv.Setup(0x0F, 1);
    EXPECT_EQ(drv.Reg(0x41) & 0x80, 0x80);
    d->Close(drv.h);
    // A new SimDriver opens its own handle. Power and register contents belong to the chip, not to
    // the handle, so both are still there.
    SimDriver again(*d);
    EXPECT_EQ(again.Reg(0x41) & 0x80, 0x80);
    EXPECT_EQ(again.Reg(0x03), 0x9D);
    // The AFE latches the register named by 0x51 on the 0x3B write of a 3-pair request.
    again.SetAfe(0x28, 160);
    // 0x0155 does not fit in one byte, so this value also shows that both data bytes reach the
    // latch.
    again.SetAfe(0x21, 0x0155);
    EXPECT_EQ(d->GetAfe(0x28), 160);
    EXPECT_EQ(d->GetAfe(0x21), 0x0155);
    // All pairs first, then the effects: feed and trigger in one request move by the new feed.
    again.Write({0x02, 0x10, 0x6A, 2, 0x68, 0x40});
    again.WriteWords(4192, {600, 600, 600, 600});
    // The trigger 0x0F stands before the low feed byte 0x3F = 100 on purpose. If effects ran pair
    // by pair, the move would start with the old low byte. With all pairs stored first, the
    // expected position is (100 + 2 * 4) / 2 = 54.
    again.Write({0x3D, 0, 0x3E, 0, 0x0F, 0xFF, 0x3F, 100});
    EXPECT_NEAR(d->Chip().CarriageMotor().Position(d->Clock().NowMs()), (100 + 2 * 4) / 2.0, 1e-9);
    EXPECT_EQ(d->GetTrace().WarningCount(), 0);
}

TEST(UsbModel, MemoryAndTablesCarryTwoLeadInBytes) {
    auto d = MakeDevice([](ScenarioConfig& c) { c.memFill = 0xFF; });
    SimDriver drv(*d);
    std::vector<uint8_t> rec(512);
    // Neighbouring bytes differ by 7 (modulo 256), so data shifted by the two lead-in bytes would
    // not compare equal.
    for (size_t i = 0; i < rec.size(); ++i) rec[i] = uint8_t(i * 7);
    drv.WriteMemory(kSystemBlockAddress, rec);
    // 514 is the two lead-in bytes plus the 512 bytes of the record. The size is asserted because
    // begin() + 2 on a shorter result would be out of range.
    auto back = drv.ReadMemory(kSystemBlockAddress, 514);
    ASSERT_EQ(back.size(), 514u);
    EXPECT_EQ(std::vector<uint8_t>(back.begin() + 2, back.end()), rec);
    // Unwritten memory reads as the fill byte; regions are keyed by their start address.
    auto blank = drv.ReadMemory(4000, 514);
    EXPECT_EQ(blank[100], 0xFF);
    // A 300-byte region at address 0 is stored separately and must leave the record region as it
    // was.
    drv.WriteMemory(0, std::vector<uint8_t>(300, 0x11));
    EXPECT_EQ(drv.ReadMemory(kSystemBlockAddress, 514)[2], rec[0]);
    // A write of more than one piece arrives as several header + write pairs and is one region.
    std::vector<uint8_t> big(61441);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i % 251);
    drv.WriteMemory(0, big);
    uint8_t tail[4];
    std::vector<uint8_t> all(61441);
    // This reads the region on the device side, bypassing the USB path, so there are no lead-in
    // bytes to skip and the result compares directly with what was written.
    EXPECT_EQ(d->ReadMemory(0, 0, all.data(), all.size()), big.size());
    EXPECT_EQ(all, big);
    EXPECT_EQ(d->ReadMemory(0, 0, tail, 0), 0u);
    // Gamma tables live in their own space.
    std::vector<uint8_t> gamma(512);
    // Each entry is two bytes, high byte first, and the high byte stays 0. Entry 200, for example,
    // is 00 C8.
    for (int v = 0; v < 256; ++v) gamma[2 * v + 1] = uint8_t(v);
    drv.WriteRegion(true, 256, gamma);
    auto g = drv.ReadTable(256, 514);
    EXPECT_EQ(std::vector<uint8_t>(g.begin() + 2, g.end()), gamma);
    // The table was written at 256 in table space, so memory at 256 still gives the fill byte. If
    // the spaces were shared, index 10 would be gamma[8], which is 0. The large region at address
    // 0 does not show through either, since regions go by their start address.
    EXPECT_EQ(drv.ReadMemory(256, 514)[10], 0xFF);
    EXPECT_EQ(d->GetTrace().WarningCount(), 0);
    // An absurd announced length costs nothing: bytes are served as they are read.
    drv.Write({0x2A, kSystemBlockAddress >> 8, 0x2B, kSystemBlockAddress & 0xFF});
    drv.Select(0x45);
    // The length is the largest 32-bit value, so a device that allocated the announced size up
    // front would need 4 GB here.
    drv.Header(0, 0x82, 0xFFFFFFFFu);
    uint8_t buf[512];
    IoResult r = drv.Read(buf, 512);
    EXPECT_EQ(r.bytes, 512u);
    EXPECT_EQ(buf[2], rec[0]);
    // Two lead-in bytes move everything up by two, so the last byte of a 512-byte read is record
    // byte 511 - 2 = 509.
    EXPECT_EQ(buf[511], rec[509]);
}

TEST(UsbModel, SystemRecordPresets) {
    // The checksum and the tag vary independently: "badsum" keeps the good tag, and "badtag" keeps
    // a correct sum. For the blank row, sumOk and tag are not compared.
    struct Case {
        const char* kind;
        bool blank, sumOk;
        const char* tag;
    } cases[] = {{"blank", true, false, ""},
                 {"valid", false, true, "PL-3.12.20X"},
                 {"badsum", false, false, "PL-3.12.20X"},
                 {"badtag", false, true, "PL-2.00.10X"}};
    for (const auto& c : cases) {
        auto d = MakeDevice([&](ScenarioConfig& s) { s.record = c.kind; });
        SimDriver drv(*d);
        auto b = drv.ReadMemory(kSystemBlockAddress, 514);
        const uint8_t* r = b.data() + 2;
        if (c.blank) {
            EXPECT_EQ(r[0], 0xFF);
            EXPECT_EQ(r[511], 0xFF);
            continue;
        }
        uint32_t sum;
        // Copied with memcpy because the record starts two bytes into the buffer and may not be
        // aligned for a direct 32-bit read.
        memcpy(&sum, r, 4);
        EXPECT_EQ(sum == RecordChecksum(r), c.sumOk) << c.kind;
        // The string is built up to the first zero byte, so the tag has to be terminated inside
        // the record to compare equal.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + offsetof(SystemRecord, versionTag))), c.tag);
    }
}

TEST(UsbModel, BulkReadsNeverDeliverMoreThanAnnounced) {
    // The library asks for the padded size; the device gives the announced bytes only.
    struct Case {
        uint32_t announce;
        std::vector<uint32_t> asks;
        std::vector<uint32_t> got;
    } cases[] = {{1000, {1024}, {1000}},
                 {514, {1024, 512}, {514}},
                 {61441, {61440, 512}, {61440, 1}},
                 {3, {64}, {3}}};
    for (const auto& c : cases) {
        auto d = MakeDevice();
        SimDriver drv(*d);
        drv.Write({0x2A, 0, 0x2B, 0});
        drv.Select(0x45);
        drv.Header(0, 0x82, c.announce);
        std::vector<uint8_t> buf(70000);
        // A short delivery at the end of the announced data still counts as success, so a reader
        // has to go by the byte count and not by the size it asked for.
        for (size_t i = 0; i < c.got.size(); ++i) {
            IoResult r = drv.Read(buf.data(), c.asks[i]);
            EXPECT_EQ(r.status, IoStatus::Ok);
            EXPECT_EQ(r.bytes, c.got[i]) << c.announce;
        }
        // Nothing is left: one more read is an error, never a hang.
        EXPECT_EQ(drv.Read(buf.data(), 512).status, IoStatus::Error);
        EXPECT_TRUE(HasWarning(*d, "nothing announced"));
    }
}

TEST(UsbModel, DeviceEventPendsUntilReleaseOrButton) {
    auto d = MakeDevice();
    // Each completion is recorded as the request's tag, which is the last argument of Ioctl, and
    // its byte count. The tag shows which request ended, and the count tells a release (0 bytes)
    // from a button press (1 byte).
    std::vector<std::pair<uint64_t, uint32_t>> done;
    uint8_t lastValue = 0xEE;
    d->SetCompletion([&](uint64_t t, IoStatus s, uint32_t n, uint8_t v, uint32_t) {
        done.push_back({t, n});
        if (n) lastValue = v;
        EXPECT_EQ(s, IoStatus::Ok);
    });
    SimDriver drv(*d);
    uint8_t b = 0;
    EXPECT_EQ(d->Ioctl(1, drv.h, kIoctlWaitEvent, nullptr, 0, nullptr, &b, 1, 11).status, IoStatus::Pending);
    drv.Setup(0x19, 0x10);  // release
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], std::make_pair(uint64_t(11), 0u));
    // A button press completes a waiting request with its code and shows in the input byte.
    EXPECT_EQ(d->Ioctl(1, drv.h, kIoctlWaitEvent, nullptr, 0, nullptr, &b, 1, 12).status, IoStatus::Pending);
    uint8_t gpi = 0;
    drv.VRead(kSelGpi, gpi);
    // Inputs are active low. Pressing the button with code 0x10 clears that bit, so the idle value
    // 0x7E becomes 0x6E.
    EXPECT_EQ(gpi, 0x7E);
    d->PressButton(0x10);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[1], std::make_pair(uint64_t(12), 1u));
    EXPECT_EQ(lastValue, 0x10);
    drv.VRead(kSelGpi, gpi);
    EXPECT_EQ(gpi, 0x6E);
    // Lets go of the button before the next press. The request below must then receive 0x04, not
    // this 0.
    d->PressButton(0);
    // A press with nothing waiting is kept for the next request, which completes at once.
    d->PressButton(0x04);
    IoResult r = d->Ioctl(1, drv.h, kIoctlWaitEvent, nullptr, 0, nullptr, &b, 1, 13);
    EXPECT_EQ(r.status, IoStatus::Ok);
    EXPECT_EQ(r.bytes, 1u);
    EXPECT_EQ(b, 0x04);
    // Closing the handle cancels what it has pending.
    d->SetCompletion([&](uint64_t t, IoStatus s, uint32_t, uint8_t, uint32_t e) {
        EXPECT_EQ(s, IoStatus::Error);
        EXPECT_EQ(e, kErrOperationAborted);
        done.push_back({t, 99});
    });
    EXPECT_EQ(d->Ioctl(1, drv.h, kIoctlWaitEvent, nullptr, 0, nullptr, &b, 1, 14).status, IoStatus::Pending);
    // The callback must have run by the time Close returns, since the result is checked on the
    // next line.
    d->Close(drv.h);
    EXPECT_EQ(done.back(), std::make_pair(uint64_t(14), 99u));
    // "Fail at once" mode.
    auto unsup = MakeDevice([](ScenarioConfig& c) { c.faults.eventUnsupported = true; });
    SimDriver u(*unsup);
    r = unsup->Ioctl(1, u.h, kIoctlWaitEvent, nullptr, 0, nullptr, &b, 1, 1);
    EXPECT_EQ(r.status, IoStatus::Error);
    EXPECT_EQ(r.error, kErrNotSupported);
}

TEST(UsbModel, BulkFaults) {
    // Announces len bytes at address 0 and reads until they have arrived, keeping the result of
    // each read. Returns the total received, including bytes delivered by reads that ended in an
    // error.
    auto memRead = [](SimDevice& d, uint32_t len, std::vector<IoResult>& results) {
        SimDriver drv(d);
        drv.Write({0x2A, 0, 0x2B, 0});
        drv.Select(0x45);
        drv.Header(0, 0x82, len);
        std::vector<uint8_t> buf(len + 512);
        uint32_t got = 0;
        // The limit of 20 ends the loop when the device keeps failing and got can no longer reach
        // len.
        for (int i = 0; i < 20 && got < len; ++i) {
            IoResult r = drv.Read(buf.data(), len - got);
            results.push_back(r);
            got += r.bytes;
            // A pending read has delivered nothing yet, so asking again would only queue more
            // requests.
            if (r.status == IoStatus::Pending) break;
        }
        return got;
    };
    {
        auto d = MakeDevice([](ScenarioConfig& c) { c.faults.shortRead = 300; });
        std::vector<IoResult> rs;
        EXPECT_EQ(memRead(*d, 1000, rs), 1000u);
        // With 300 bytes at most per read, 1000 bytes arrive as 300 + 300 + 300 + 100.
        ASSERT_EQ(rs.size(), 4u);
        EXPECT_EQ(rs[0].bytes, 300u);
        EXPECT_EQ(rs[3].bytes, 100u);
    }
    {
        // Past byte N every read fails; the bytes before N are delivered.
        auto d = MakeDevice([](ScenarioConfig& c) { c.faults.bulkReadFailAt = 700; });
        std::vector<IoResult> rs;
        EXPECT_EQ(memRead(*d, 1000, rs), 700u);
        EXPECT_EQ(rs[0].status, IoStatus::Error);
        EXPECT_EQ(rs[0].bytes, 700u);
        EXPECT_EQ(rs[1].status, IoStatus::Error);
        EXPECT_EQ(rs[1].bytes, 0u);
    }
    {
        // From the nth read on, every read fails (the library retries each piece).
        auto d = MakeDevice([](ScenarioConfig& c) { c.faults.bulkReadFailNth = 2; });
        std::vector<IoResult> rs;
        d->GetTrace().SetCapture(false);
        auto dev = d.get();
        SimDriver drv(*dev);
        drv.Write({0x2A, 0, 0x2B, 0});
        drv.Select(0x45);
        drv.Header(0, 0x82, 1000);
        uint8_t buf[512];
        EXPECT_EQ(drv.Read(buf, 500).status, IoStatus::Ok);
        EXPECT_EQ(drv.Read(buf, 500).status, IoStatus::Error);
        EXPECT_EQ(drv.Read(buf, 500).status, IoStatus::Error);
    }
    {
        auto d = MakeDevice();
        std::string err;
        // Faults can also be switched on in a running device through a text setting. A stall at
        // byte 0 leaves the very first read pending.
        ASSERT_TRUE(d->SetFault("stall_at=0", err));
        std::vector<IoResult> rs;
        int cancelled = 0;
        // Adds 1 only when the error is the abort code, so a completion for another reason would
        // not be counted. It is set before the read so that the cancel has a callback to report
        // to.
        d->SetCompletion([&](uint64_t, IoStatus, uint32_t, uint8_t, uint32_t e) { cancelled += e == kErrOperationAborted; });
        memRead(*d, 100, rs);
        ASSERT_EQ(rs.back().status, IoStatus::Pending);
        EXPECT_NE(d->StateJson().find("\"pending_reads\":1"), std::string::npos);
        d->Cancel(1);
        EXPECT_EQ(cancelled, 1);
        EXPECT_NE(d->StateJson().find("\"pending_reads\":0"), std::string::npos);
    }
    {
        // This counter hits a single request: the third fails and the fourth works again. That
        // differs from bulkReadFailNth, which fails from the nth read onwards.
        auto d = MakeDevice([](ScenarioConfig& c) { c.faults.failIoctlNth = 3; });
        SimDriver drv(*d);
        EXPECT_EQ(drv.VWrite(kSelRegister, {1, 0}).status, IoStatus::Ok);
        EXPECT_EQ(drv.VWrite(kSelRegister, {1, 0}).status, IoStatus::Ok);
        EXPECT_EQ(drv.VWrite(kSelRegister, {1, 0}).status, IoStatus::Error);
        EXPECT_EQ(drv.VWrite(kSelRegister, {1, 0}).status, IoStatus::Ok);
    }
    {
        auto d = MakeDevice([](ScenarioConfig& c) { c.faults.recordRead = 1; });
        SimDriver drv(*d);
        bool ok = true;
        // The memory address is split over two registers, high byte in 0x2A and low byte in 0x2B.
        drv.Write({0x2A, kSystemBlockAddress >> 8, 0x2B, kSystemBlockAddress & 0xFF});
        EXPECT_TRUE(drv.ReadData(0x45, 514, &ok).empty()) << "an unreadable record delivers nothing";
        EXPECT_FALSE(ok);
        // The same fault is still active, yet a read at address 0 succeeds, so it is tied to the
        // record's address and not to memory reads in general.
        drv.Write({0x2A, 0, 0x2B, 0});
        drv.ReadData(0x45, 514, &ok);
        EXPECT_TRUE(ok);
    }
}

TEST(UsbModel, ProtocolCheckerFlagsMisuse) {
    struct Case {
        const char* what;
        std::function<void(SimDriver&, SimDriver&)> run;  // thread A, thread B
        const char* warning;                               // null: a clean sequence
    } cases[] = {
        {"value read without select",
         [](SimDriver& a, SimDriver&) {
             uint8_t v;
             a.VRead(kSelValue, v);
         },
         "without a select"},
        {"odd pair length", [](SimDriver& a, SimDriver&) { a.VWrite(kSelRegister, {1, 2, 3}); }, "odd length"},
        {"bulk read without header",
         [](SimDriver& a, SimDriver&) {
             uint8_t b[64];
             a.Read(b, 64);
         },
         "nothing announced"},
        {"header while bytes remain",
         [](SimDriver& a, SimDriver&) {
             a.Select(0x45);
             a.Header(0, 0x82, 100);
             // Nothing was read after the first header, so all of its 100 bytes are still owed
             // when the second one arrives.
             a.Header(0, 0x82, 100);
         },
         "while 100 announced bytes remain"},
        {"write larger than announced",
         [](SimDriver& a, SimDriver&) {
             a.Select(0x3C);
             // The first header argument is 1 here because data goes to the device. The read cases
             // pass 0.
             a.Header(1, 0x82, 10);
             std::vector<uint8_t> b(1024);
             a.WriteBulk(b.data(), 1024);
         },
         "bulk write of 1024 bytes, 10 announced"},
        {"interleaved select",
         [](SimDriver& a, SimDriver& b) {
             a.Select(0x41);
             // A select is the first half of a request. Thread B's select arrives before A has
             // finished its own, and would redirect A's next access.
             b.Select(0x40);
         },
         "interleaved request"},
        {"interleaved bulk",
         [](SimDriver& a, SimDriver& b) {
             a.Select(0x45);
             a.Header(0, 0x82, 514);
             // A still has 514 announced bytes to collect, so a register write from B cuts into
             // that transfer.
             b.Set(0x03, 0x10);
         },
         "interleaved request"},
        {"register write while the reader thread reads",
         [](SimDriver& a, SimDriver& b) {
             ArmScan(a);
             // Reading bulk data during a scan makes B the reader thread. It takes 64 of the 256
             // bytes, so the scan is still running when A touches a register.
             b.ReadData(0x45, 64);
             a.Set(0x03, 0x10);
         },
         "reader thread"},
        {"register read while the reader thread reads",
         [](SimDriver& a, SimDriver& b) {
             ArmScan(a);
             b.ReadData(0x45, 64);
             a.Reg(0x41);
         },
         "register request while the reader thread"},
        {"threaded scan ended by clearing scan enable",
         [](SimDriver& a, SimDriver& b) {
             ArmScan(a);
             b.ReadData(0x45, 64);
             uint8_t gpi;
             a.VRead(kSelGpi, gpi);
             // Unlike the write to 0x03 two cases above, this one clears 0x01, which is how a
             // threaded scan is ended early, so it must pass without a warning. Reading the inputs
             // during the scan, just before, is accepted as well.
             a.Write({0x01, 0x00, 0x1E, 0x00});
             a.Set(0x0D, 1);
             b.Reg24(0x4B);
         },
         nullptr},
        {"clean register and memory traffic",
         [](SimDriver& a, SimDriver& b) {
             // Both threads may use the device in turn as long as each request is complete before
             // the other thread starts one.
             a.Reg(0x41);
             b.Reg(0x40);
             a.ReadMemory(4064, 514);
             b.WriteMemory(0, std::vector<uint8_t>(1000, 1));
             a.Write({1, 0, 2, 0});
         },
         nullptr},
    };
    for (const auto& c : cases) {
        // A fresh device for each case keeps a warning from one case from satisfying or failing
        // the next.
        auto d = MakeDevice();
        SimDriver a(*d);
        // The second driver does not open a handle of its own but borrows A's. With its own thread
        // id, the checker sees two threads on one handle.
        SimDriver b(*d, false);
        b.h = a.h;
        b.tid = 2;
        c.run(a, b);
        if (c.warning) {
            EXPECT_TRUE(HasWarning(*d, c.warning)) << c.what;
        } else {
            // The text after the comparison is evaluated only when the check fails, so front() is
            // not called on an empty list when the case is clean.
            EXPECT_EQ(d->GetTrace().WarningCount(), 0) << c.what << ": " << d->GetTrace().Warnings().front();
        }
    }
}

TEST(UsbModel, TraceCarriesRawRequestBytes) {
    auto d = MakeDevice();
    SimDriver drv(*d);
    drv.Write({0x03, 0x9D, 0x04, 0x40});
    drv.Header(0, 0x82, 514);
    const auto& lines = d->GetTrace().Captured();
    bool pairs = false, header = false;
    for (const auto& l : lines) {
        // Selector, raw hex and decoded registers must all be found in the same line, which shows
        // that one request gives one trace line.
        pairs = pairs || (l.find("\"sel\":\"0x83\"") != std::string::npos && l.find("\"data\":\"039d0440\"") != std::string::npos &&
                          l.find("\"regs\":[\"03=9D\",\"04=40\"]") != std::string::npos);
        // The header is 8 bytes with the length in the last four, little-endian: 514 = 0x0202
        // appears as 02020000.
        header = header || l.find("\"raw\":\"0000820002020000\"") != std::string::npos;
        EXPECT_EQ(l.front(), '{');
        EXPECT_EQ(l.back(), '}');
    }
    EXPECT_TRUE(pairs);
    EXPECT_TRUE(header);
}

TEST(SimDevice, StateFileCarriesTheDeviceAcrossProcesses) {
    const std::string path = "usbscan_state_test.bin";
    // Removes a file left by an earlier run. A failed ASSERT leaves the test before the cleanup at
    // its end, and a leftover would give the first device an old state.
    std::remove(path.c_str());
    ScenarioConfig cfg;
    cfg.stateFile = path;
    std::vector<uint8_t> rec(512, 0x5A);
    {
        // The scope destroys the first device before the second one loads, standing in for two
        // processes that run one after the other.
        SimDevice first;
        std::string err;
        ASSERT_TRUE(first.LoadConfig(cfg, err));
        SimDriver drv(first);
        drv.Setup(0x10, 0xA4);
        drv.Setup(0x0F, 1);
        drv.Set(0x03, 0x9D);
        drv.WriteMemory(kSystemBlockAddress, rec);
        first.Close(drv.h);  // saved here
    }
    {
        SimDevice second;
        std::string err;
        ASSERT_TRUE(second.LoadConfig(cfg, err));
        SimDriver drv(second);
        // No clock setup is done on this device, so the power bit and register 0x03 can only come
        // from the file.
        EXPECT_EQ(drv.Reg(0x41) & 0x80, 0x80);
        EXPECT_EQ(drv.Reg(0x03), 0x9D);
        auto back = drv.ReadMemory(kSystemBlockAddress, 514);
        EXPECT_EQ(std::vector<uint8_t>(back.begin() + 2, back.end()), rec);
        EXPECT_EQ(second.WarningCount(), 0);
    }
    // A broken file is ignored with a warning: the device starts from power-up.
    {
        // Opened with "r+b" so that one byte is replaced in place. Mode "wb" would empty the file
        // and test something else.
        FILE* f = fopen(path.c_str(), "r+b");
        ASSERT_TRUE(f);
        fseek(f, 16, SEEK_SET);  // top byte of the carriage position
        fputc(0x7F, f);  // carriage far beyond the end stop
        // Has to be closed before LoadConfig, otherwise the changed byte might still sit in the
        // stream's buffer.
        fclose(f);
        SimDevice third;
        std::string err;
        ASSERT_TRUE(third.LoadConfig(cfg, err));
        SimDriver drv(third);
        // The saved state had power on, so a zero here shows that the file is dropped as a whole,
        // not just the bad position.
        EXPECT_EQ(drv.Reg(0x41) & 0x80, 0);
        EXPECT_EQ(third.WarningCount(), 1);
    }
    std::remove(path.c_str());
}
