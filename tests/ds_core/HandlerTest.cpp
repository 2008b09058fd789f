// The identity, transfer-group, pending-transfer, image-layout and status handlers in every
// reachable state: return and condition codes, what they write, and canaries for what they don't.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "DsHost.h"
#include "MessageBoxWatcher.h"

using namespace dstest;

namespace {

// Not zero, so a handler that merely clears memory is noticed too.
constexpr BYTE kCanary = 0xA5;
// Has to exceed the largest record checked, so that canaries remain behind it.
constexpr size_t kBuffer = 512;

// A data block filled with canary bytes; written() counts the leading bytes that changed.
struct Block {
    BYTE bytes[kBuffer];
    Block() { std::memset(bytes, kCanary, sizeof bytes); }
    // With the record size as offset this proves that nothing was written past the record; with 0,
    // that nothing was written at all.
    bool UntouchedFrom(size_t offset) const {
        for (size_t i = offset; i < kBuffer; ++i)
            if (bytes[i] != kCanary) return false;
        return true;
    }
};

enum class State { S3, S4, S5, S6 };
const char* Name(State s) {
    switch (s) {
    case State::S3: return "state 300";
    case State::S4: return "state 400";
    case State::S5: return "state 500";
    default: return "state 600";
    }
}

// Runs each test once per state. SetUp drives a newly loaded module into the state through
// ordinary calls, so a failing open or enable stops the test before its body.
class Handlers : public ::testing::TestWithParam<State> {
protected:
    void SetUp() override {
        ds = std::make_unique<DirectDs>(folder);
        ASSERT_TRUE(ds->Loaded());
        State s = GetParam();
        if (s != State::S3) {
            ASSERT_EQ(ds->Open(), TWRC_SUCCESS);
        }
        // Enabling with the user interface stops at S5, where the source waits for the user;
        // enabling without it goes straight on to S6.
        if (s == State::S5) {
            ASSERT_EQ(ds->Enable(1, host.Handle()), TWRC_SUCCESS);
        }
        if (s == State::S6) {
            ASSERT_EQ(ds->Enable(0, host.Handle()), TWRC_SUCCESS);
        }
        // Also clears the recorded condition code, so each test starts from 0.
        ASSERT_EQ(ds->Status(), 0);
    }
    // Unloads the module while its host window and folder still exist; a loaded .ds could not be
    // deleted with the folder.
    void TearDown() override { ds.reset(); }
    bool Open() const { return GetParam() != State::S3; }

    z58test::MessageBoxWatcher watcher;
    // Declared before ds, because SetUp loads the module from this folder, and members are
    // destroyed in reverse order.
    DsFolder folder;
    HostWindow host;
    std::unique_ptr<DirectDs> ds;
};

// The identity is answered before the open as well. Only Id depends on the state: 0 in S3, and
// afterwards the 77 that DirectDs put into source.
TEST_P(Handlers, IdentityGetCopiesExactlyTheIdentity) {
    Block b;
    EXPECT_EQ(ds->Call(DAT_IDENTITY, MSG_GET, b.bytes), TWRC_SUCCESS);
    TW_IDENTITY id;
    std::memcpy(&id, b.bytes, sizeof id);
    EXPECT_STREQ(id.ProductName, "KOVALTE Z58");
    EXPECT_STREQ(id.Manufacturer, "Corvex Group");
    EXPECT_STREQ(id.ProductFamily, "TWAIN");
    EXPECT_STREQ(id.Version.Info, "1.0.0.1");
    EXPECT_EQ(id.Version.MajorNum, 1);
    EXPECT_EQ(id.Version.MinorNum, 601);
    EXPECT_EQ(id.Version.Language, TWLG_USA);
    EXPECT_EQ(id.Version.Country, TWCY_USA);
    EXPECT_EQ(id.ProtocolMajor, 1);
    EXPECT_EQ(id.ProtocolMinor, 8);
    EXPECT_EQ(id.SupportedGroups, TW_UINT32(DG_CONTROL | DG_IMAGE));
    EXPECT_EQ(id.Id, Open() ? ds->source.Id : 0u) << "the open keeps the Source Manager's copy";
    EXPECT_TRUE(b.UntouchedFrom(sizeof(TW_IDENTITY)));
    EXPECT_EQ(ds->Status(), 0);
}

// MSG_SET succeeds once the source is open although the block holds only canaries, so the group
// passed in is not checked.
TEST_P(Handlers, TransferGroup) {
    struct Case {
        TW_UINT16 msg;
        bool writes;
        TW_UINT16 ccWhenOpen;
    };
    const Case cases[] = {
        {MSG_GET, true, 0},          {MSG_GETCURRENT, true, 0},         {MSG_GETDEFAULT, true, 0},
        {MSG_RESET, true, 0},        {MSG_SET, false, 0},               {MSG_GETFIRST, false, TWCC_BADPROTOCOL},
        {MSG_GETNEXT, false, TWCC_BADPROTOCOL}, {0x0999, false, TWCC_BADPROTOCOL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        Block b;
        // The state is checked before the message: in S3 even MSG_GETFIRST reports TWCC_SEQERROR,
        // and TWCC_BADPROTOCOL appears only after the open.
        TW_UINT16 cc = Open() ? c.ccWhenOpen : TW_UINT16(TWCC_SEQERROR);
        EXPECT_EQ(ds->Call(DAT_XFERGROUP, c.msg, b.bytes), cc ? TWRC_FAILURE : TWRC_SUCCESS);
        EXPECT_EQ(ds->Status(), cc);
        if (cc == 0 && c.writes) {
            TW_UINT32 group;
            // Copied out of the byte buffer, so the check depends on neither its alignment nor its
            // type.
            std::memcpy(&group, b.bytes, 4);
            EXPECT_EQ(group, TW_UINT32(DG_IMAGE));
            EXPECT_TRUE(b.UntouchedFrom(4));
        } else {
            EXPECT_TRUE(b.UntouchedFrom(0));
        }
    }
}

// The count takes the first 2 bytes; the rest of TW_PENDINGXFERS must keep its canaries.
TEST_P(Handlers, PendingTransfersGetWritesOnlyTheCount) {
    Block b;
    TW_UINT16 cc = Open() ? 0 : TW_UINT16(TWCC_SEQERROR);
    EXPECT_EQ(ds->Call(DAT_PENDINGXFERS, MSG_GET, b.bytes), cc ? TWRC_FAILURE : TWRC_SUCCESS);
    EXPECT_EQ(ds->Status(), cc);
    if (cc == 0) {
        TW_UINT16 count;
        std::memcpy(&count, b.bytes, 2);
        EXPECT_EQ(count, 1) << "feeder disabled: one transfer, whatever the frames";
        EXPECT_TRUE(b.UntouchedFrom(2));
    } else {
        EXPECT_TRUE(b.UntouchedFrom(0));
    }
}

TEST_P(Handlers, EndTransferInAnyStateLeavesCountZeroAndNoCloseRequest) {
    // The second round ends a transfer when the count is already 0, which must neither wrap to
    // 65535 nor fail.
    for (int i = 0; i < 2; ++i) {
        Block b;
        EXPECT_EQ(ds->Call(DAT_PENDINGXFERS, MSG_ENDXFER, b.bytes), TWRC_SUCCESS);
        TW_UINT16 count;
        std::memcpy(&count, b.bytes, 2);
        EXPECT_EQ(count, 0) << "never below 0";
        EXPECT_TRUE(b.UntouchedFrom(2));
    }
    EXPECT_EQ(CountLines(folder.DsmLog(), {"notify CLOSEDSREQ"}), 0);
    // The state is kept: a reset still answers by state.
    TW_PENDINGXFERS p{};
    // Reset is accepted in S6 alone. Had the two calls above moved the source out of S6, this
    // would fail there.
    EXPECT_EQ(ds->Call(DAT_PENDINGXFERS, MSG_RESET, &p), GetParam() == State::S6 ? TWRC_SUCCESS : TWRC_FAILURE);
}

TEST_P(Handlers, ImageLayoutAnswersTheFixedLayout) {
    for (TW_UINT16 msg : std::initializer_list<TW_UINT16>{MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT}) {
        SCOPED_TRACE(msg);
        Block b;
        EXPECT_EQ(ds->Call(DAT_IMAGELAYOUT, msg, b.bytes, DG_IMAGE), TWRC_SUCCESS);
        TW_IMAGELAYOUT l;
        std::memcpy(&l, b.bytes, sizeof l);
        for (const TW_FIX32& e : {l.Frame.Left, l.Frame.Top, l.Frame.Right, l.Frame.Bottom}) {
            // TW_FIX32 holds whole units and 65536ths, so each edge reads 22 + 33/65536, about
            // 22.0005.
            EXPECT_EQ(e.Whole, 22);
            EXPECT_EQ(e.Frac, 33);
        }
        EXPECT_EQ(l.DocumentNumber, 4u);
        EXPECT_EQ(l.PageNumber, 88u);
        EXPECT_EQ(l.FrameNumber, 1u);
        EXPECT_TRUE(b.UntouchedFrom(sizeof l));
    }
    // A set keeps what lies on the glass, with its edges in order, and refuses a frame with
    // nothing on it; it writes nothing back, and the answer stays the fixed one.
    const struct {
        // The rows build on each other. The first is clipped to the glass: -5 becomes 0 and 300
        // becomes 11.69. The second has its edges swapped into 1, 2, 3, 4, and the refused rows
        // after it expect exactly that frame to remain. A new accepted row in between would change
        // their expectations.
        TW_INT16 left, top, right, bottom;
        TW_UINT16 rc;
        double scanned[4];  // ICAP_FRAMES current afterwards: left, top, right, bottom
    } frames[] = {
        {-5, 1, 2, 300, TWRC_SUCCESS, {0, 1, 2, 11.69}},
        {3, 4, 1, 2, TWRC_SUCCESS, {1, 2, 3, 4}},
        {1, 1, 1, 2, TWRC_FAILURE, {1, 2, 3, 4}},   // no width
        {1, 2, 3, 2, TWRC_FAILURE, {1, 2, 3, 4}},   // no height
        {9, 1, 12, 2, TWRC_FAILURE, {1, 2, 3, 4}},  // right of the glass
        {1, -3, 2, -1, TWRC_FAILURE, {1, 2, 3, 4}}, // above it
        {-5, 1, 0, 2, TWRC_FAILURE, {1, 2, 3, 4}},  // touching its edge from outside
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(testing::Message() << f.left << "," << f.top << "," << f.right << "," << f.bottom);
        TW_IMAGELAYOUT set{};
        set.Frame = {{f.left, 0}, {f.top, 0}, {f.right, 0}, {f.bottom, 0}};
        TW_IMAGELAYOUT before = set;
        EXPECT_EQ(ds->Call(DAT_IMAGELAYOUT, MSG_SET, &set, DG_IMAGE), f.rc);
        EXPECT_EQ(ds->Status(), f.rc == TWRC_SUCCESS ? TWCC_SUCCESS : TWCC_BADVALUE);
        // Clipping and swapping happen in the source's own copy; the caller's record stays as it
        // was passed.
        EXPECT_EQ(std::memcmp(&set, &before, sizeof set), 0);
        if (!Open()) continue;  // no capability before the open
        TW_CAPABILITY cap{ICAP_FRAMES, TWON_ONEVALUE, nullptr};
        ASSERT_EQ(ds->Call(DAT_CAPABILITY, MSG_GETCURRENT, &cap), TWRC_SUCCESS);
        const BYTE* one = static_cast<const BYTE*>(GlobalLock(cap.hContainer));
        for (int i = 0; i < 4; ++i) {
            TW_FIX32 edge;
            // The one-value container starts with a 2-byte item type and is packed, so the edges
            // lie at offsets 2, 6, 10 and 14.
            std::memcpy(&edge, one + 2 + 4 * i, 4);
            // 11.69 has no exact 16.16 form: 0.69 * 65536 is 45219.84. One unit of tolerance
            // accepts both 45219 and 45220.
            EXPECT_NEAR(edge.Whole + edge.Frac / 65536.0, f.scanned[i], 1.0 / 65536) << "edge " << i;
        }
        GlobalUnlock(cap.hContainer);
        // Under TWAIN the application frees the container that the source allocated for a get.
        GlobalFree(cap.hContainer);
    }
    Block r;
    EXPECT_EQ(ds->Call(DAT_IMAGELAYOUT, MSG_RESET, r.bytes, DG_IMAGE), TWRC_SUCCESS);
    EXPECT_TRUE(r.UntouchedFrom(0));
    for (TW_UINT16 msg : std::initializer_list<TW_UINT16>{MSG_GETFIRST, MSG_GETNEXT, 0x0777}) {
        Block b;
        EXPECT_EQ(ds->Call(DAT_IMAGELAYOUT, msg, b.bytes, DG_IMAGE), TWRC_FAILURE);
        EXPECT_EQ(ds->Status(), TWCC_BADPROTOCOL);
        EXPECT_TRUE(b.UntouchedFrom(0));
    }
    Block g;
    EXPECT_EQ(ds->Call(DAT_IMAGELAYOUT, MSG_GET, g.bytes, DG_IMAGE), TWRC_SUCCESS);
    // The low byte of the left edge's whole part: after the sets and the reset the answer is still
    // 22.
    EXPECT_EQ(g.bytes[0], 22);
    EXPECT_EQ(ds->Status(), 0);
}

TEST_P(Handlers, StatusReportsTheLastFailureOnceAndWritesOnlyItsRecord) {
    Block first, second, wrong;
    // This message is refused in each state, which makes it a handy way to record a known code.
    ASSERT_EQ(ds->Call(DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, nullptr), TWRC_FAILURE);
    EXPECT_EQ(ds->Call(DAT_STATUS, MSG_GET, first.bytes), TWRC_SUCCESS);
    EXPECT_EQ(ds->Call(DAT_STATUS, MSG_GET, second.bytes), TWRC_SUCCESS);
    TW_STATUS s1, s2;
    std::memcpy(&s1, first.bytes, 4);
    std::memcpy(&s2, second.bytes, 4);
    EXPECT_EQ(s1.ConditionCode, TWCC_BADPROTOCOL);
    EXPECT_EQ(s2.ConditionCode, 0);
    EXPECT_EQ(s1.Reserved, 0);
    EXPECT_TRUE(first.UntouchedFrom(4));
    // A wrong message to DAT_STATUS is a failure of its own and records a code, which the last
    // line reads back.
    EXPECT_EQ(ds->Call(DAT_STATUS, MSG_SET, wrong.bytes), TWRC_FAILURE);
    EXPECT_TRUE(wrong.UntouchedFrom(0));
    EXPECT_EQ(ds->Status(), TWCC_BADPROTOCOL);
}

// Here the message is judged before the state, so the same code is expected in S3 as in the later
// states.
TEST_P(Handlers, UnsupportedMessagesAndUnknownDats) {
    const struct {
        TW_UINT16 dat, msg;
    } unsupported[] = {
        {DAT_IDENTITY, MSG_SET}, {DAT_IDENTITY, 0x0333}, {DAT_USERINTERFACE, MSG_ENABLEDSUIONLY},
        {DAT_USERINTERFACE, MSG_GET}, {DAT_PENDINGXFERS, MSG_SET},
    };
    for (const auto& u : unsupported) {
        SCOPED_TRACE(u.msg);
        Block b;
        EXPECT_EQ(ds->Call(u.dat, u.msg, b.bytes), TWRC_FAILURE);
        EXPECT_EQ(ds->Status(), TWCC_BADPROTOCOL);
        EXPECT_TRUE(b.UntouchedFrom(0));
    }
    // A DAT without handler fails and keeps the recorded code.
    ASSERT_EQ(ds->Call(DAT_IDENTITY, MSG_SET, nullptr), TWRC_FAILURE);
    Block b;
    EXPECT_EQ(ds->Call(0x0033, MSG_GET, b.bytes), TWRC_FAILURE);
    EXPECT_EQ(ds->Call(DAT_PARENT, MSG_GET, b.bytes), TWRC_FAILURE);
    EXPECT_TRUE(b.UntouchedFrom(0));
    EXPECT_EQ(ds->Status(), TWCC_BADPROTOCOL);
}

TEST_P(Handlers, NullDataIsRefusedWithoutAnyEffect) {
    const struct {
        TW_UINT16 dat, msg;
    } writers[] = {
        {DAT_IDENTITY, MSG_GET},   {DAT_XFERGROUP, MSG_GET},   {DAT_PENDINGXFERS, MSG_GET},
        {DAT_PENDINGXFERS, MSG_ENDXFER}, {DAT_IMAGELAYOUT, MSG_GET}, {DAT_IMAGELAYOUT, MSG_SET},
        {DAT_USERINTERFACE, MSG_ENABLEDS}, {DAT_CAPABILITY, MSG_GET},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.dat);
        EXPECT_EQ(ds->Call(w.dat, w.msg, nullptr), TWRC_FAILURE);
        // Either code is right, since some handlers check the state before the pointer:
        // DAT_XFERGROUP in S3 gives TWCC_SEQERROR, after the open TWCC_BADVALUE.
        TW_UINT16 cc = ds->Status();
        EXPECT_TRUE(cc == TWCC_BADVALUE || cc == TWCC_SEQERROR) << cc;
    }
    // DAT_STATUS without a record keeps the code for the next call.
    ASSERT_EQ(ds->Call(DAT_IDENTITY, MSG_SET, nullptr), TWRC_FAILURE);
    EXPECT_EQ(ds->Call(DAT_STATUS, MSG_GET, nullptr), TWRC_FAILURE);
    EXPECT_EQ(ds->Status(), TWCC_BADPROTOCOL);
    // Refusals must stay silent; a message box would hold up the host.
    EXPECT_EQ(watcher.Count(), 0u);
}

// Test names may not contain blanks, so the 6 characters of "state " are cut off: "state 500"
// gives "500".
INSTANTIATE_TEST_SUITE_P(States, Handlers, ::testing::Values(State::S3, State::S4, State::S5, State::S6),
                         [](const auto& info) { return std::string(Name(info.param)).substr(6); });

}  // namespace
