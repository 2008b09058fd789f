// Seeded, bounded random sequences of triplets never crash the source, and every answer is a
// valid return code. Random DG, DAT, MSG, state, null and garbage data, called directly; and a
// host's mix through the Source Manager, biased so that it reaches the transfers: opens, enables,
// image information, native, memory and file transfers, ends and resets and closes come in random
// order among the random triplets, so that the source is loaded and unloaded as a host makes it
// (the Source Manager unloads it at every close) and leaves no thread-local-storage slot behind.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "DsHost.h"
#include "DsmHost.h"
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
const std::set<TW_UINT16> kValid = {TWRC_SUCCESS, TWRC_FAILURE, TWRC_CHECKSTATUS, TWRC_CANCEL,
                                    TWRC_DSEVENT, TWRC_NOTDSEVENT, TWRC_XFERDONE, TWRC_ENDOFLIST};

int SlotsInUse() {
    DWORD taken[1088];
    int n = 0;
    for (DWORD s; n < 1088 && (s = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken[n++] = s;
    for (int i = 0; i < n; ++i) TlsFree(taken[i]);
    return 1088 - n;
}

// One random triplet: random DG, DAT and MSG now and then, null, garbage or plausible data with
// garbage inside (pointers in it point at real memory or are null).
struct RandomTriplet {
    TW_UINT32 dg;
    TW_UINT16 dat, msg;
    void* data;
};

RandomTriplet MakeRandom(std::mt19937& rng, std::vector<BYTE>& garbage, MSG& hostMsg, HWND host,
                         const TW_IDENTITY& source) {
    RandomTriplet t;
    t.dg = rng() % 4 == 0 ? rng() : (rng() % 2 ? DG_CONTROL : DG_IMAGE);
    t.dat = rng() % 8 == 0 ? TW_UINT16(rng()) : kDats[rng() % std::size(kDats)];
    t.msg = rng() % 8 == 0 ? TW_UINT16(rng()) : kMsgs[rng() % std::size(kMsgs)];
    for (BYTE& b : garbage) b = BYTE(rng());
    t.data = nullptr;
    // An event's message pointer is the host's own MSG (or null): a host never passes a wild one.
    if (t.msg == MSG_PROCESSEVENT) {
        const UINT kinds[] = {WM_NULL, WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_LBUTTONDOWN, WM_MOUSEMOVE};
        const WPARAM keys[] = {VK_TAB, VK_ESCAPE, VK_RETURN, 'A'};
        HWND main = FindMainDialog();
        hostMsg.hwnd = main && rng() % 2 ? main : host;
        hostMsg.message = kinds[rng() % std::size(kinds)];
        hostMsg.wParam = keys[rng() % std::size(keys)];
        auto* ev = reinterpret_cast<TW_EVENT*>(garbage.data());
        ev->pEvent = rng() % 3 ? static_cast<void*>(&hostMsg) : nullptr;
    }
    switch (rng() % 4) {
    case 0: break;  // null
    case 1: t.data = garbage.data(); break;
    default:
        if (t.dat == DAT_USERINTERFACE) {
            reinterpret_cast<TW_USERINTERFACE*>(garbage.data())->hParent = rng() % 2 ? host : nullptr;
        } else if (t.dat == DAT_IDENTITY && t.msg == MSG_OPENDS) {
            std::memcpy(garbage.data(), &source, sizeof source);
        } else if (t.dat == DAT_CAPABILITY) {
            reinterpret_cast<TW_CAPABILITY*>(garbage.data())->hContainer = nullptr;
        } else if (t.dat == DAT_IMAGENATIVEXFER || t.dat == DAT_IMAGEMEMXFER || t.dat == DAT_IMAGEFILEXFER) {
            break;  // transfers get their real records in the host's mix
        }
        t.data = garbage.data();
    }
    return t;
}

class RandomTriplets : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomTriplets, NeverCrashAndAnswerValidCodes) {
    z58test::MessageBoxWatcher watcher;
    DsFolder folder;
    HostWindow host;
    DirectDs ds(folder);
    ASSERT_TRUE(ds.Loaded());
    std::mt19937 rng(GetParam());
    std::vector<BYTE> garbage(8192);
    MSG hostMsg = {host.Handle(), WM_NULL, 0, 0, 0, {0, 0}};
    TW_IDENTITY other = HostIdentity(9);

    const int kCalls = 4000;
    for (int i = 0; i < kCalls; ++i) {
        SCOPED_TRACE(i);
        const RandomTriplet t = MakeRandom(rng, garbage, hostMsg, host.Handle(), ds.source);
        pTW_IDENTITY origin = rng() % 16 == 0 ? (rng() % 2 ? nullptr : &other) : &ds.app;
        TW_UINT16 rc = ds.CallFrom(origin, t.dg, t.dat, t.msg, t.data);
        ASSERT_TRUE(kValid.count(rc)) << "dat " << t.dat << " msg " << t.msg << " rc " << rc;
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

// A host's mix through the Source Manager: the triplets of a session in random order, each
// with its proper record, among random ones.
class HostMix {
public:
    HostMix(bench::DsmHost& dsm, std::mt19937& rng) : m_dsm(dsm), m_rng(rng) {
        std::memset(&m_src, 0, sizeof m_src);
        std::strcpy(m_src.ProductName, "KOVALTE Z58");
        m_file = folderFile();
    }
    ~HostMix() { DeleteFileA(m_file.c_str()); }

    // One step of a session; returns the code.
    TW_UINT16 Step() {
        switch (m_rng() % 16) {
        case 0: return OpenSource();
        case 1: return m_dsm.Identity(MSG_CLOSEDS, &m_src);
        case 2:
        case 3: return m_dsm.Enable(&m_src, m_rng() % 4 == 0);
        case 4: return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr);
        case 5: {
            TW_IMAGEINFO info;
            return Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
        }
        case 6: {
            HGLOBAL dib = nullptr;
            const TW_UINT16 rc = Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
            if (rc == TWRC_XFERDONE && dib) GlobalFree(dib);
            return rc;
        }
        case 7:
        case 8: return MemoryStrip();
        case 9: {
            TW_SETUPFILEXFER setup{};
            std::strncpy(setup.FileName, m_file.c_str(), sizeof setup.FileName - 1);
            setup.Format = TWFF_BMP;
            Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup);
            return Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
        }
        case 10:
        case 11: {
            TW_PENDINGXFERS pending{};
            return Call(DG_CONTROL, DAT_PENDINGXFERS, m_rng() % 2 ? MSG_ENDXFER : MSG_RESET, &pending);
        }
        case 12: {
            TW_UINT16 twMessage = MSG_NULL;
            return m_dsm.ProcessEvent(&m_src, &twMessage);
        }
        default: return Layout();
        }
    }
    TW_IDENTITY& Source() { return m_src; }
    bool Transferred() const { return m_done > 0; }

private:
    static std::string folderFile() {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        return std::string(temp) + "z58-random-" + std::to_string(GetCurrentProcessId()) + ".bmp";
    }
    TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
        const TW_UINT16 rc = m_dsm.Call(&m_src, dg, dat, msg, data);
        if (rc == TWRC_XFERDONE) ++m_done;
        return rc;
    }
    TW_UINT16 OpenSource() {
        TW_IDENTITY id = m_src;
        const TW_UINT16 rc = m_dsm.Identity(MSG_OPENDS, &id);
        if (rc == TWRC_SUCCESS) m_src = id;
        return rc;
    }
    TW_UINT16 MemoryStrip() {
        TW_SETUPMEMXFER setup{};
        if (Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) != TWRC_SUCCESS || setup.Preferred > (8u << 20))
            setup.Preferred = 65536;
        m_strip.resize(setup.Preferred ? setup.Preferred : 1);
        TW_IMAGEMEMXFER mx;
        std::memset(&mx, 0xFF, sizeof mx);
        mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        mx.Memory.Length = TW_UINT32(m_strip.size());
        mx.Memory.TheMem = m_strip.data();
        return Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx);
    }
    TW_UINT16 Layout() {
        // Mostly a small frame on the glass; now and then an empty one or one beside it.
        TW_IMAGELAYOUT layout{};
        const int kind = int(m_rng() % 8);
        layout.Frame.Left.Whole = kind == 7 ? 20 : 1;
        layout.Frame.Top.Whole = 1;
        layout.Frame.Right.Whole = kind == 6 ? 1 : TW_INT16(2 + m_rng() % 2);
        layout.Frame.Bottom.Whole = kind == 6 ? 1 : 2;
        return Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
    }

    bench::DsmHost& m_dsm;
    std::mt19937& m_rng;
    TW_IDENTITY m_src;
    std::string m_file;
    std::vector<BYTE> m_strip;
    int m_done = 0;
};

class RandomHostMix : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomHostMix, ReachesTransfersAndLeavesNothingBehind) {
    z58test::MessageBoxWatcher watcher;
    DsFolder folder;
    folder.Script("Lines", 8);  // small images: the transfers come quickly
    bench::DsmHost dsm(ProgramFolder() + "TWAIN_32.DLL");
    ASSERT_TRUE(dsm.Loaded());
    ASSERT_EQ(dsm.OpenDsm(), TWRC_SUCCESS);
    std::mt19937 rng(GetParam());
    HostMix mix(dsm, rng);
    std::vector<BYTE> garbage(8192);
    MSG hostMsg = {dsm.Window(), WM_NULL, 0, 0, 0, {0, 0}};
    const int slots = SlotsInUse();

    const int kCalls = 1500;
    for (int i = 0; i < kCalls; ++i) {
        SCOPED_TRACE(i);
        TW_UINT16 rc;
        if (rng() % 3 != 0) {
            rc = mix.Step();
        } else {
            const RandomTriplet t = MakeRandom(rng, garbage, hostMsg, dsm.Window(), mix.Source());
            rc = dsm.Call(rng() % 8 == 0 ? nullptr : &mix.Source(), t.dg, t.dat, t.msg, t.data);
        }
        ASSERT_TRUE(kValid.count(rc)) << "rc " << rc;
        if (i % 20 == 0) Pump(0);
    }
    EXPECT_TRUE(mix.Transferred()) << "the mix reaches the transfers";
    // Ended and closed, the source is unloaded; opened again it works.
    TW_PENDINGXFERS pending{};
    dsm.Call(&mix.Source(), DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    dsm.Call(&mix.Source(), DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr);
    dsm.Identity(MSG_CLOSEDS, &mix.Source());
    Pump(0);
    EXPECT_EQ(SlotsInUse(), slots) << "modules loaded and unloaded leave no slot behind";
    TW_IDENTITY id = {};
    std::strcpy(id.ProductName, "KOVALTE Z58");
    ASSERT_EQ(dsm.Identity(MSG_OPENDS, &id), TWRC_SUCCESS);
    EXPECT_EQ(dsm.Enable(&id, false), TWRC_SUCCESS) << "condition code " << dsm.Condition(&id);
    dsm.Call(&id, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    dsm.Call(&id, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr);
    EXPECT_EQ(dsm.Identity(MSG_CLOSEDS, &id), TWRC_SUCCESS);
    dsm.CloseDsm();
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomHostMix, ::testing::Values(0x5A58u, 20261218u));

}  // namespace
