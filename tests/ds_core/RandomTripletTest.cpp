// A seeded, bounded random sequence of triplets (random DG, DAT, MSG, state, null and garbage
// data) never crashes the source, and every answer is a valid return code.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "DsHost.h"
#include "MessageBoxWatcher.h"

using namespace dstest;

namespace {

const TW_UINT16 kDats[] = {DAT_CAPABILITY, DAT_EVENT, DAT_IDENTITY, DAT_PARENT, DAT_PENDINGXFERS,
                           DAT_SETUPMEMXFER, DAT_SETUPFILEXFER, DAT_STATUS, DAT_USERINTERFACE,
                           DAT_XFERGROUP, DAT_IMAGEINFO, DAT_IMAGELAYOUT, DAT_IMAGEMEMXFER,
                           DAT_IMAGENATIVEXFER, DAT_IMAGEFILEXFER, DAT_PALETTE8, DAT_NULL};
const TW_UINT16 kMsgs[] = {MSG_NULL, MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_GETFIRST,
                           MSG_GETNEXT, MSG_SET, MSG_RESET, MSG_QUERYSUPPORT, MSG_XFERREADY,
                           MSG_CLOSEDSREQ, MSG_OPENDSM, MSG_CLOSEDSM, MSG_OPENDS, MSG_CLOSEDS,
                           MSG_USERSELECT, MSG_DISABLEDS, MSG_ENABLEDS, MSG_ENABLEDSUIONLY,
                           MSG_PROCESSEVENT, MSG_ENDXFER};

class RandomTriplets : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomTriplets, NeverCrashAndAnswerValidCodes) {
    z58test::MessageBoxWatcher watcher;
    DsFolder folder;
    HostWindow host;
    DirectDs ds(folder);
    ASSERT_TRUE(ds.Loaded());
    const std::set<TW_UINT16> valid = {TWRC_SUCCESS, TWRC_FAILURE, TWRC_CHECKSTATUS, TWRC_CANCEL,
                                       TWRC_DSEVENT, TWRC_NOTDSEVENT, TWRC_XFERDONE, TWRC_ENDOFLIST};
    std::mt19937 rng(GetParam());
    std::vector<BYTE> garbage(8192);
    MSG hostMsg = {host.Handle(), WM_NULL, 0, 0, 0, {0, 0}};
    TW_IDENTITY other = HostIdentity(9);

    const int kCalls = 4000;
    for (int i = 0; i < kCalls; ++i) {
        SCOPED_TRACE(i);
        TW_UINT32 dg = rng() % 4 == 0 ? rng() : (rng() % 2 ? DG_CONTROL : DG_IMAGE);
        TW_UINT16 dat = rng() % 8 == 0 ? TW_UINT16(rng()) : kDats[rng() % std::size(kDats)];
        TW_UINT16 msg = rng() % 8 == 0 ? TW_UINT16(rng()) : kMsgs[rng() % std::size(kMsgs)];
        for (BYTE& b : garbage) b = BYTE(rng());
        void* data = nullptr;
        // An event's message pointer is the host's own MSG (or null): a host never passes a wild one.
        if (msg == MSG_PROCESSEVENT) {
            const UINT kinds[] = {WM_NULL, WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_LBUTTONDOWN, WM_MOUSEMOVE};
            const WPARAM keys[] = {VK_TAB, VK_ESCAPE, VK_RETURN, 'A'};
            HWND main = FindMainDialog();
            hostMsg.hwnd = main && rng() % 2 ? main : host.Handle();
            hostMsg.message = kinds[rng() % std::size(kinds)];
            hostMsg.wParam = keys[rng() % std::size(keys)];
            auto* ev = reinterpret_cast<TW_EVENT*>(garbage.data());
            ev->pEvent = rng() % 3 ? static_cast<void*>(&hostMsg) : nullptr;
        }
        switch (rng() % 4) {
        case 0: break;  // null
        case 1: data = garbage.data(); break;
        default: {
            // Plausible records with garbage inside; pointers in them point at real memory or null.
            if (dat == DAT_USERINTERFACE) {
                auto* ui = reinterpret_cast<TW_USERINTERFACE*>(garbage.data());
                ui->hParent = rng() % 2 ? host.Handle() : nullptr;
            } else if (dat == DAT_IDENTITY && msg == MSG_OPENDS) {
                std::memcpy(garbage.data(), &ds.source, sizeof ds.source);
            } else if (dat == DAT_CAPABILITY) {
                reinterpret_cast<TW_CAPABILITY*>(garbage.data())->hContainer = nullptr;
            }
            data = garbage.data();
        }
        }
        pTW_IDENTITY origin = rng() % 16 == 0 ? (rng() % 2 ? nullptr : &other) : &ds.app;
        TW_UINT16 rc = ds.CallFrom(origin, dg, dat, msg, data);
        ASSERT_TRUE(valid.count(rc)) << "dat " << dat << " msg " << msg << " rc " << rc;
        if (i % 50 == 0) Pump(0);
    }
    // The source still answers properly afterwards.
    // (The sequence may have left it opened by the other application.)
    ds.CallFrom(&other, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, nullptr);
    ds.Call(DAT_IDENTITY, MSG_CLOSEDS, nullptr);
    ds.Status();
    EXPECT_EQ(ds.Open(), TWRC_SUCCESS);
    EXPECT_EQ(ds.Enable(0), TWRC_SUCCESS) << "condition code " << ds.Status();
    EXPECT_EQ(ds.Close(), TWRC_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomTriplets, ::testing::Values(0x5A58u, 20261218u, 7u));

}  // namespace
