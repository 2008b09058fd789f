// Capability negotiation through DS_Entry, with the exact bytes of every answer container.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "DsHost.h"
#include "MessageBoxWatcher.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The block of a container handle, freed afterwards as a host does.
Bytes Take(TW_HANDLE h) {
    // A null handle gives an empty vector, which matches no expected container. For a real one the
    // whole block is copied, so its size and padding bytes are compared too.
    Bytes b;
    if (!h) return b;
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    b.assign(p, p + GlobalSize(h));
    GlobalUnlock(h);
    GlobalFree(h);
    return b;
}

// Appends the object's bytes in memory order, low byte first on Windows: a uint16_t 2 becomes 02
// 00. The width of T decides how many bytes are added, so callers name T where the argument is a
// plain constant that would otherwise go in as a 4-byte int.
template <typename T>
void Put(Bytes& b, T v) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + sizeof v);
}

// Expected containers, built independently of the source's code.
Bytes Fix(double v) {
    // Rounds to the nearest 1/65536, halves away from zero, then splits the result into a signed
    // whole part and an unsigned fraction. 11.69 gives 766116, stored as 11 and 45220; -1000 gives
    // -1000 and 0.
    int32_t x = int32_t(v * 65536.0 + (v >= 0 ? 0.5 : -0.5));
    Bytes b;
    Put<int16_t>(b, int16_t(x >> 16));
    Put<uint16_t>(b, uint16_t(x & 0xFFFF));
    return b;
}
// One value of an integer type: the item widened to 4 bytes in a block of item size + 6.
Bytes OneU16(uint16_t type, uint32_t v) {
    Bytes b;
    Put(b, type);
    Put(b, v);
    // Type and value fill the first 6 bytes and resize adds zeros: 2 more for a 16-bit type, 4
    // more for a 32-bit one.
    b.resize(type == TWTY_UINT32 || type == TWTY_INT32 ? 10 : 8);
    return b;
}
// Same layout as a 4-byte integer value: 2 bytes of type, 4 of FIX32, then 4 zeros.
Bytes OneFix(double v) {
    Bytes b;
    Put<uint16_t>(b, TWTY_FIX32);
    Bytes f = Fix(v);
    b.insert(b.end(), f.begin(), f.end());
    b.resize(10);
    return b;
}
// The header takes 14 bytes (type, count, current, default), the items follow, and one zero byte
// ends the block, hence 2n + 15: three items make 21 bytes. cur and def are zero-based positions
// in items, not values.
Bytes EnumU16(uint16_t type, std::vector<uint16_t> items, uint32_t cur, uint32_t def) {
    Bytes b;
    Put(b, type);
    Put<uint32_t>(b, uint32_t(items.size()));
    Put(b, cur);
    Put(b, def);
    for (uint16_t i : items) Put(b, i);
    b.resize(2 * items.size() + 15);
    return b;
}
// As EnumU16 but with 4-byte items, so the fourteen resolutions make 4 * 14 + 15 = 71 bytes.
Bytes EnumFix(std::vector<double> items, uint32_t cur, uint32_t def) {
    Bytes b;
    Put<uint16_t>(b, TWTY_FIX32);
    Put<uint32_t>(b, uint32_t(items.size()));
    Put(b, cur);
    Put(b, def);
    for (double d : items) {
        Bytes f = Fix(d);
        b.insert(b.end(), f.begin(), f.end());
    }
    b.resize(4 * items.size() + 15);
    return b;
}
// Unlike the enumerations, a range holds default before current, and both are values rather than
// positions. Five FIX32 after the type make exactly 22 bytes, with no padding.
Bytes RangeFix(double mn, double mx, double step, double def, double cur) {
    Bytes b;
    Put<uint16_t>(b, TWTY_FIX32);
    for (double d : {mn, mx, step, def, cur}) {
        Bytes f = Fix(d);
        b.insert(b.end(), f.begin(), f.end());
    }
    return b;
}

// Hands the caller a new movable block that it must free. Ask does so after a MSG_SET, while a
// direct call through DS_Entry leaves it to the test.
HGLOBAL Container(const Bytes& b) {
    HGLOBAL h = GlobalAlloc(GHND, b.size());
    std::memcpy(GlobalLock(h), b.data(), b.size());
    GlobalUnlock(h);
    return h;
}

// Opens a source of its own for every test. If an assertion in SetUp fails, the test body is
// skipped but TearDown still runs, so Close is also reached after a failed load or open.
class CapabilityTest : public ::testing::Test {
protected:
    CapabilityTest() : m_ds(m_folder) {}
    void SetUp() override {
        ASSERT_TRUE(m_ds.Loaded());
        ASSERT_EQ(m_ds.Open(), TWRC_SUCCESS);
    }
    void TearDown() override { m_ds.Close(); }

    // One answer: return code, condition code, and the container type as the call left it. bytes
    // stays empty for a set and for a failed call.
    struct Result {
        TW_UINT16 rc, cc, conType;
        Bytes bytes;
    };
    // Status is read straight after the call because the condition code belongs to the last
    // operation. The container of a MSG_SET is freed here whether the source accepted it or not;
    // for the other messages a successful answer passes a block to the host, which Take copies and
    // frees.
    Result Ask(TW_UINT16 cap, TW_UINT16 msg, HGLOBAL in = nullptr, TW_UINT16 conType = TWON_DONTCARE16) {
        TW_CAPABILITY c{cap, conType, in};
        TW_UINT16 rc = m_ds.Call(DAT_CAPABILITY, msg, &c);
        TW_UINT16 cc = m_ds.Status();
        Result r{rc, cc, c.ConType, {}};
        if (msg == MSG_SET) {
            if (in) GlobalFree(in);
        } else if (rc == TWRC_SUCCESS) {
            r.bytes = Take(c.hContainer);
        }
        return r;
    }
    Result SetOne(TW_UINT16 cap, const Bytes& b) { return Ask(cap, MSG_SET, Container(b), TWON_ONEVALUE); }

    static constexpr TW_UINT16 TWON_DONTCARE16 = 0xFFFF;
    // Members are constructed in this order and destroyed in reverse: m_ds is built from m_folder,
    // so the folder must be declared first and outlives the source.
    z58test::MessageBoxWatcher m_boxes;
    dstest::DsFolder m_folder;
    dstest::DirectDs m_ds;
};

TEST_F(CapabilityTest, AnswersEveryMessageWithTheTwainLayout) {
    struct Case {
        TW_UINT16 cap, msg;
        TW_UINT16 conType;
        Bytes want;
    };
    // No message here changes a value, so current and default agree in each row. The
    // MSG_QUERYSUPPORT answers are sums of operation bits: 31 = 1 + 2 + 4 + 8 + 16 is get, set,
    // get default, get current and reset, while 13 = 1 + 4 + 8 lacks set and reset.
    const Case cases[] = {
        {ICAP_XRESOLUTION, MSG_GET, TWON_ENUMERATION,
         EnumFix({50, 100, 150, 200, 300, 400, 600, 800, 1200, 1600, 2400, 3200, 4800, 6400}, 0, 0)},
        {ICAP_XRESOLUTION, MSG_GETCURRENT, TWON_ONEVALUE, OneFix(50)},
        {ICAP_PIXELTYPE, MSG_GET, TWON_ENUMERATION, EnumU16(TWTY_UINT16, {0, 1, 2}, 2, 2)},
        {ICAP_PIXELTYPE, MSG_GETDEFAULT, TWON_ONEVALUE, OneU16(TWTY_UINT16, 2)},
        {ICAP_PIXELTYPE, MSG_QUERYSUPPORT, TWON_ONEVALUE, OneU16(TWTY_UINT32, 31)},
        {ICAP_PHYSICALWIDTH, MSG_QUERYSUPPORT, TWON_ONEVALUE, OneU16(TWTY_UINT32, 13)},
        {ICAP_PHYSICALWIDTH, MSG_GET, TWON_ONEVALUE, OneFix(8.5)},
        {ICAP_BRIGHTNESS, MSG_GET, TWON_RANGE, RangeFix(-1000, 1000, 1000, 0, 0)},
        {ICAP_HIGHLIGHT, MSG_GET, TWON_RANGE, RangeFix(0, 255, 1, 128, 128)},
        {ICAP_MAXFRAMES, MSG_GET, TWON_ONEVALUE, OneU16(TWTY_UINT16, 1)},
        {ICAP_BITDEPTH, MSG_GET, TWON_ENUMERATION, EnumU16(TWTY_UINT16, {24, 48}, 0, 0)},
        {CAP_XFERCOUNT, MSG_GET, TWON_ONEVALUE, OneU16(TWTY_INT16, 1)},
        {CAP_FEEDERLOADED, MSG_GET, TWON_ONEVALUE, OneU16(TWTY_BOOL, 0)},
    };
    // A failed call ends the loop, since its empty bytes would only add a second, misleading
    // mismatch. Wrong contents are reported and the remaining rows still run.
    for (const Case& c : cases) {
        Result r = Ask(c.cap, c.msg);
        ASSERT_EQ(r.rc, TWRC_SUCCESS) << std::hex << c.cap << " msg " << c.msg;
        EXPECT_EQ(r.conType, c.conType) << std::hex << c.cap;
        EXPECT_EQ(r.bytes, c.want) << std::hex << c.cap << " msg " << c.msg;
    }
}

TEST_F(CapabilityTest, SupportedCapsListFortyIdsInOrderWithoutTheCustomOnes) {
    Result r = Ask(CAP_SUPPORTEDCAPS, MSG_GET);
    ASSERT_EQ(r.rc, TWRC_SUCCESS);
    EXPECT_EQ(r.conType, TWON_ARRAY);
    // An array has 2 bytes of type, 4 of count, the ids from offset 6, and one closing byte: 6 +
    // 80 + 1 = 87.
    ASSERT_EQ(r.bytes.size(), 2u * 40 + 7);
    uint32_t n;
    std::memcpy(&n, &r.bytes[2], 4);
    EXPECT_EQ(n, 40u);
    const uint16_t want[40] = {0x1005, 0x1002, 0x0103, 0x111F, 0x1120, 0x0100, 0x1111, 0x1112, 0x1130, 0x1131,
                               0x0102, 0x100F, 0x1007, 0x1003, 0x1100, 0x1101, 0x1103, 0x110A, 0x1110, 0x1113,
                               0x1124, 0x1125, 0x0101, 0x112B, 0x112C, 0x111C, 0x1109, 0x1123, 0x1114, 0x111A,
                               0x1122, 0x1116, 0x1117, 0x1118, 0x1119, 0x0001, 0x110C, 0x112D, 0x100B, 0x100E};
    EXPECT_EQ(std::memcmp(&r.bytes[6], want, sizeof want), 0);
    // Every listed id is answered (ICAP_BITDEPTH through the custom record of the pixel type).
    for (uint16_t id : want) EXPECT_EQ(Ask(id, MSG_QUERYSUPPORT).rc, TWRC_SUCCESS) << std::hex << id;
    // The list itself is a known capability, so a set is refused as a bad operation and not as an
    // unsupported capability.
    EXPECT_EQ(Ask(CAP_SUPPORTEDCAPS, MSG_SET, Container(OneU16(TWTY_UINT16, 1)), TWON_ONEVALUE).cc,
              TWCC_CAPBADOPERATION);
}

TEST_F(CapabilityTest, SetAcceptsOnlyPossibleValues) {
    struct Case {
        TW_UINT16 cap;
        Bytes value;
        TW_UINT16 cc;
    };
    // The rows run in order on one open source, and the checks after the loop rely on the last
    // accepted value of each capability. 8.5 is the very width the source reports, so its refusal
    // comes from the operation and not from the value.
    const Case cases[] = {
        {ICAP_XRESOLUTION, OneFix(75), TWCC_BADVALUE},
        {ICAP_XRESOLUTION, OneFix(300), TWCC_SUCCESS},
        {ICAP_BRIGHTNESS, OneFix(0), TWCC_BADVALUE},  // a range takes only min, max and step
        {ICAP_BRIGHTNESS, OneFix(1000), TWCC_SUCCESS},
        {ICAP_BRIGHTNESS, OneFix(-1000), TWCC_SUCCESS},
        {ICAP_THRESHOLD, OneFix(128), TWCC_BADVALUE},
        {ICAP_PIXELTYPE, OneU16(TWTY_UINT16, 3), TWCC_BADVALUE},
        {ICAP_PIXELTYPE, OneU16(TWTY_INT16, 1), TWCC_BADVALUE},   // wrong item type
        {ICAP_PHYSICALWIDTH, OneFix(8.5), TWCC_CAPBADOPERATION},  // get only
        {ICAP_XSCALING, OneFix(100), TWCC_SUCCESS},
    };
    for (const Case& c : cases) {
        Result r = SetOne(c.cap, c.value);
        EXPECT_EQ(r.cc, c.cc) << std::hex << c.cap;
        EXPECT_EQ(r.rc, c.cc == TWCC_SUCCESS ? TWRC_SUCCESS : TWRC_FAILURE) << std::hex << c.cap;
    }
    EXPECT_EQ(Ask(ICAP_XRESOLUTION, MSG_GETCURRENT).bytes, OneFix(300));
    Result list = Ask(ICAP_XRESOLUTION, MSG_GET);
    uint32_t cur, def;
    // The current position lies at offset 6, after type and count, and the default position at 10.
    // In 50, 100, 150, 200, 300 the value 300 is at position 4; the default stays at 0, which is
    // 50.
    std::memcpy(&cur, &list.bytes[6], 4);
    std::memcpy(&def, &list.bytes[10], 4);
    EXPECT_EQ(cur, 4u);
    EXPECT_EQ(def, 0u);
    // -1000 was the last brightness accepted, after 1000; the refused 0 left no trace and the
    // default is still 0.
    EXPECT_EQ(Ask(ICAP_BRIGHTNESS, MSG_GET).bytes, RangeFix(-1000, 1000, 1000, 0, -1000));
}

TEST_F(CapabilityTest, EnumerationSetKeepsTheLastAcceptableItem) {
    // 0 and 1 are possible pixel types and 7 is not. The result is 1 although the container's
    // current position is 0 and points at the first item, so that position does not choose the
    // value.
    Bytes e = EnumU16(TWTY_UINT16, {0, 7, 1}, 0, 0);
    EXPECT_EQ(Ask(ICAP_PIXELTYPE, MSG_SET, Container(e), TWON_ENUMERATION).rc, TWRC_SUCCESS);
    EXPECT_EQ(Ask(ICAP_PIXELTYPE, MSG_GETCURRENT).bytes, OneU16(TWTY_UINT16, 1));
    // Grey is now frame 0's pixel type too, so the bit depth follows it.
    EXPECT_EQ(Ask(ICAP_BITDEPTH, MSG_GET).bytes, EnumU16(TWTY_UINT16, {8, 16}, 0, 0));
    // An empty enumeration, a claimed count past the block, a range: bad values, nothing stored.
    EXPECT_EQ(Ask(ICAP_PIXELTYPE, MSG_SET, Container(EnumU16(TWTY_UINT16, {}, 0, 0)), TWON_ENUMERATION).cc,
              TWCC_BADVALUE);
    // The block has room for one item (17 bytes) but its count, at offset 2, claims 100000. The
    // one real item, 2, would be acceptable by itself, so the final MSG_GETCURRENT still answering
    // 1 proves that it was not stored on the way to the error.
    Bytes lying = EnumU16(TWTY_UINT16, {2}, 0, 0);
    uint32_t huge = 100000;
    std::memcpy(&lying[2], &huge, 4);
    EXPECT_EQ(Ask(ICAP_PIXELTYPE, MSG_SET, Container(lying), TWON_ENUMERATION).cc, TWCC_BADVALUE);
    EXPECT_EQ(Ask(ICAP_PIXELTYPE, MSG_SET, Container(RangeFix(0, 1, 1, 0, 0)), TWON_RANGE).cc, TWCC_BADVALUE);
    EXPECT_EQ(Ask(ICAP_PIXELTYPE, MSG_SET, nullptr, TWON_ONEVALUE).cc, TWCC_BADVALUE);
    EXPECT_EQ(Ask(ICAP_PIXELTYPE, MSG_GETCURRENT).bytes, OneU16(TWTY_UINT16, 1));
    // Reset brings colour back and answers it as one value.
    EXPECT_EQ(Ask(ICAP_PIXELTYPE, MSG_RESET).bytes, OneU16(TWTY_UINT16, 2));
    EXPECT_EQ(Ask(ICAP_PIXELTYPE, MSG_GETCURRENT).bytes, OneU16(TWTY_UINT16, 2));
}

// The pixel type and the bit depth it selects through sets, resets and gets, before the enable
// (the bit depth then follows frame 0) and after an enable without the window.
TEST_F(CapabilityTest, PixelTypeAndBitDepthFollowSetsAndResets) {
    // One exchange with the source. set is read only for MSG_SET and want only for the other
    // messages.
    struct Step {
        TW_UINT16 cap, msg;
        uint16_t set;  // the value of a MSG_SET
        Bytes want;    // the answer's container (none for a set)
    };
    const uint16_t U = TWTY_UINT16;
    // The list runs twice on the same source, so it must end where it began: colour at 24 bits,
    // grey at 8. If colour were left at 48, the second run's first {24, 48} answer would have
    // current position 1 instead of 0.
    const Step steps[] = {
        {ICAP_PIXELTYPE, MSG_SET, TWPT_BW, {}},
        {ICAP_PIXELTYPE, MSG_GETCURRENT, 0, OneU16(U, TWPT_BW)},
        {ICAP_BITDEPTH, MSG_GET, 0, EnumU16(U, {1}, 0, 0)},
        {ICAP_BITDEPTH, MSG_GETCURRENT, 0, OneU16(U, 1)},
        {ICAP_PIXELTYPE, MSG_SET, TWPT_GRAY, {}},
        {ICAP_BITDEPTH, MSG_SET, 16, {}},
        {ICAP_BITDEPTH, MSG_GET, 0, EnumU16(U, {8, 16}, 1, 0)},
        // A reset makes colour current; the bit depth asked next is colour's, and colour stays.
        {ICAP_PIXELTYPE, MSG_RESET, 0, OneU16(U, TWPT_RGB)},
        {ICAP_BITDEPTH, MSG_GET, 0, EnumU16(U, {24, 48}, 0, 0)},
        {ICAP_PIXELTYPE, MSG_GETCURRENT, 0, OneU16(U, TWPT_RGB)},
        {ICAP_PIXELTYPE, MSG_GET, 0, EnumU16(U, {0, 1, 2}, 2, 2)},
        // Grey keeps its own depth; resetting the depth resets grey's alone.
        {ICAP_PIXELTYPE, MSG_SET, TWPT_GRAY, {}},
        {ICAP_BITDEPTH, MSG_GETCURRENT, 0, OneU16(U, 16)},
        {ICAP_BITDEPTH, MSG_RESET, 0, OneU16(U, 8)},
        {ICAP_PIXELTYPE, MSG_GETCURRENT, 0, OneU16(U, TWPT_GRAY)},
        {ICAP_PIXELTYPE, MSG_SET, TWPT_RGB, {}},
        {ICAP_BITDEPTH, MSG_SET, 48, {}},
        {ICAP_PIXELTYPE, MSG_SET, TWPT_BW, {}},
        {ICAP_PIXELTYPE, MSG_RESET, 0, OneU16(U, TWPT_RGB)},
        {ICAP_BITDEPTH, MSG_GETCURRENT, 0, OneU16(U, 48)},
        {ICAP_BITDEPTH, MSG_GET, 0, EnumU16(U, {24, 48}, 1, 0)},
        {ICAP_PIXELTYPE, MSG_GETCURRENT, 0, OneU16(U, TWPT_RGB)},
        // Back to colour at 24 bits, as at the start.
        {ICAP_PIXELTYPE, MSG_SET, TWPT_GRAY, {}},
        {ICAP_BITDEPTH, MSG_RESET, 0, OneU16(U, 8)},
        {ICAP_PIXELTYPE, MSG_RESET, 0, OneU16(U, TWPT_RGB)},
        {ICAP_BITDEPTH, MSG_SET, 24, {}},
    };
    auto run = [&](const char* where) {
        for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
            const Step& s = steps[i];
            SCOPED_TRACE(testing::Message() << where << ", step " << i);
            Result r = s.msg == MSG_SET ? SetOne(s.cap, OneU16(U, s.set)) : Ask(s.cap, s.msg);
            // A fatal failure returns from the lambda only: the remaining steps are dropped, but
            // the test goes on with the enable.
            ASSERT_EQ(r.rc, TWRC_SUCCESS) << r.cc;
            if (s.msg != MSG_SET) {
                // The size tells the kinds apart: one 16-bit value takes 8 bytes, while an
                // enumeration takes at least 17.
                EXPECT_EQ(r.conType, s.want.size() == 8 ? TWON_ONEVALUE : TWON_ENUMERATION);
                EXPECT_EQ(r.bytes, s.want);
            }
        }
    };
    run("state 4");
    // The image information can be asked only once a transfer is ready, so the enable comes first.
    // It must show the colour and 24 bits that the first run left behind.
    ASSERT_EQ(m_ds.Enable(0), TWRC_SUCCESS);
    TW_IMAGEINFO info{};
    ASSERT_EQ(m_ds.Call(DAT_IMAGEINFO, MSG_GET, &info, DG_IMAGE), TWRC_SUCCESS);
    EXPECT_EQ(info.PixelType, TWPT_RGB) << "the scan is the pixel type the host was told";
    EXPECT_EQ(info.BitsPerPixel, 24);
    run("state 6");
    // Drops the waiting transfers, which takes the source out of the transfer state so that it can
    // be disabled.
    TW_PENDINGXFERS pending{};
    m_ds.Call(DAT_PENDINGXFERS, MSG_RESET, &pending);
    EXPECT_EQ(m_ds.Disable(), TWRC_SUCCESS);
}

TEST_F(CapabilityTest, FramesRoundTripAndRefuseAnEmptyArea) {
    Result r = Ask(ICAP_FRAMES, MSG_GETCURRENT);
    ASSERT_EQ(r.rc, TWRC_SUCCESS);
    ASSERT_EQ(r.bytes.size(), 22u);
    // A frame is four FIX32, so type and item make 18 bytes, padded to 22 by the same item size +
    // 6 rule as the other single values.
    Bytes want;
    Put<uint16_t>(want, TWTY_FRAME);
    for (double d : {0.0, 0.0, 8.5, 11.69}) {  // left, top, right, bottom
        Bytes f = Fix(d);
        want.insert(want.end(), f.begin(), f.end());
    }
    want.resize(22);
    EXPECT_EQ(r.bytes, want);
    // The reported frame (11.69 as a FIX32) can be set back.
    EXPECT_EQ(SetOne(ICAP_FRAMES, r.bytes).rc, TWRC_SUCCESS);
    // With all four edges at 0 the frame has neither width nor height.
    Bytes zero;
    Put<uint16_t>(zero, TWTY_FRAME);
    zero.resize(22);
    EXPECT_EQ(SetOne(ICAP_FRAMES, zero).cc, TWCC_BADVALUE);
}

TEST_F(CapabilityTest, UnknownCapabilitiesAndMessages) {
    // An unknown id and a message that a known capability does not answer give the same condition
    // code. 0x9001 is answered although CAP_SUPPORTEDCAPS does not list it.
    EXPECT_EQ(Ask(0x7777, MSG_GET).cc, TWCC_CAPUNSUPPORTED);
    EXPECT_EQ(Ask(ICAP_PIXELTYPE, MSG_GETFIRST).cc, TWCC_CAPUNSUPPORTED);
    EXPECT_EQ(Ask(ICAP_PIXELTYPE, MSG_GETNEXT).cc, TWCC_CAPUNSUPPORTED);
    EXPECT_EQ(Ask(0x9001, MSG_GET).rc, TWRC_SUCCESS) << "the custom records exist";
}

// Does without the fixture because the host identity has to change between two opens of one
// source. The same unknown id gives TWCC_BADCAP to the first host and TWCC_CAPUNSUPPORTED to the
// second.
TEST(CapabilityProtocol, OldHostsGetBadCapAndValuesSurviveReopen) {
    z58test::MessageBoxWatcher boxes;
    dstest::DsFolder folder;
    dstest::DirectDs ds(folder);
    ASSERT_TRUE(ds.Loaded());
    TW_CAPABILITY c{0x7777, TWON_ONEVALUE, nullptr};
    // Before the source is opened nothing is found; no host is recorded, so the remap applies.
    EXPECT_EQ(ds.Call(DAT_CAPABILITY, MSG_GET, &c), TWRC_FAILURE);
    ds.app = dstest::HostIdentity(1, 5);
    ASSERT_EQ(ds.Open(), TWRC_SUCCESS);
    EXPECT_EQ(ds.Call(DAT_CAPABILITY, MSG_GET, &c), TWRC_FAILURE);
    EXPECT_EQ(ds.Status(), TWCC_BADCAP);
    HGLOBAL h = Container(OneFix(300));
    TW_CAPABILITY set{ICAP_XRESOLUTION, TWON_ONEVALUE, h};
    EXPECT_EQ(ds.Call(DAT_CAPABILITY, MSG_SET, &set), TWRC_SUCCESS);
    // The host still owns the container after a set, so it is freed here and not by the source.
    GlobalFree(h);
    ds.Close();
    ds.app = dstest::HostIdentity(1, 8);
    ASSERT_EQ(ds.Open(), TWRC_SUCCESS);
    TW_CAPABILITY get{ICAP_XRESOLUTION, TWON_ONEVALUE, nullptr};
    ASSERT_EQ(ds.Call(DAT_CAPABILITY, MSG_GETCURRENT, &get), TWRC_SUCCESS);
    // 300 differs from the starting value of 50, so it can only come from the set made before the
    // close.
    EXPECT_EQ(Take(get.hContainer), OneFix(300));
    TW_CAPABILITY unknown{0x7777, TWON_ONEVALUE, nullptr};
    ds.Call(DAT_CAPABILITY, MSG_GET, &unknown);
    EXPECT_EQ(ds.Status(), TWCC_CAPUNSUPPORTED);
    ds.Close();
}

}  // namespace
