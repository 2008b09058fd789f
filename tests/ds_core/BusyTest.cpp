// The core linked into this program: while a scan is prepared or read, no triplet may change
// the state under the running call; the rest keeps answering.
#include <gtest/gtest.h>

#include "CoreGlobals.h"
#include "twain.h"

extern "C" TW_UINT16 WINAPI DS_Entry(pTW_IDENTITY, TW_UINT32, TW_UINT16, TW_UINT16, TW_MEMREF);
BOOL AfxModuleAttach(HINSTANCE hInstance);

namespace {

// The framework's module start builds the core, as it does when the module loads.
class CoreInThisProgram : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(AfxModuleAttach(GetModuleHandleA(nullptr))); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CoreInThisProgram);

class Busy : public ::testing::Test {
protected:
    TW_UINT16 Call(TW_UINT16 dat, TW_UINT16 msg, void* data) { return DS_Entry(&app, DG_CONTROL, dat, msg, data); }
    TW_UINT16 Status() {
        TW_STATUS s{};
        Call(DAT_STATUS, MSG_GET, &s);
        return s.ConditionCode;
    }
    void TearDown() override {
        g_ScanBusy = 0;
        Call(DAT_IDENTITY, MSG_CLOSEDS, nullptr);
        Status();
    }
    TW_IDENTITY app = Identity(1);
    TW_IDENTITY source = Identity(2);

private:
    static TW_IDENTITY Identity(TW_UINT32 id) {
        TW_IDENTITY identity{};
        identity.Id = id;
        return identity;
    }
};

TEST_F(Busy, StateChangingTripletsAreRefusedWhileAScanRuns) {
    g_ScanBusy = 1;
    EXPECT_EQ(Call(DAT_IDENTITY, MSG_OPENDS, &source), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
    g_ScanBusy = 0;
    ASSERT_EQ(Call(DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);

    g_ScanBusy = 1;
    TW_USERINTERFACE ui = {0, 0, nullptr};
    TW_PENDINGXFERS pending = {7, 0};
    const struct {
        TW_UINT16 dat, msg;
        void* data;
    } refused[] = {
        {DAT_USERINTERFACE, MSG_ENABLEDS, &ui}, {DAT_USERINTERFACE, MSG_DISABLEDS, nullptr},
        {DAT_IDENTITY, MSG_CLOSEDS, nullptr},  {DAT_PENDINGXFERS, MSG_ENDXFER, &pending},
        {DAT_PENDINGXFERS, MSG_RESET, &pending},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.msg);
        EXPECT_EQ(Call(r.dat, r.msg, r.data), TWRC_FAILURE);
        EXPECT_EQ(Status(), TWCC_SEQERROR);
    }
    EXPECT_EQ(pending.Count, 7) << "nothing written";
    // Questions are still answered, and events still reach the (absent) window.
    TW_UINT32 group = 0;
    EXPECT_EQ(Call(DAT_XFERGROUP, MSG_GET, &group), TWRC_SUCCESS);
    EXPECT_EQ(Call(DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
    MSG msg{};
    TW_EVENT ev = {&msg, 0};
    EXPECT_EQ(Call(DAT_EVENT, MSG_PROCESSEVENT, &ev), TWRC_NOTDSEVENT);

    g_ScanBusy = 0;
    EXPECT_EQ(Call(DAT_IDENTITY, MSG_CLOSEDS, nullptr), TWRC_SUCCESS) << "once the scan is over";
}

}  // namespace
