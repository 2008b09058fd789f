// The data source under the stand-in's strict mode, which behaves as the standard Source Manager
// (TWAINDSM.DLL) does: a host that gives no parent window and waits in a blocking GetMessage loop
// receives the announcement and each mechanism's frame.
#include <gtest/gtest.h>

#include <string>

#include "ChildProcess.h"
#include "TransferHost.h"

using namespace xfertest;

namespace {

HostImage ReadBmp(const std::string& path) {
    const std::string file = bench::ReadText(path);
    if (file.size() <= 54) return HostImage();
    return FromDib(reinterpret_cast<const BYTE*>(file.data()) + 14, file.size() - 14);
}

TEST(StrictSourceManager, HostWithoutParentWindowBlockedInGetMessageGetsEveryMechanism) {
    z58test::MessageBoxWatcher boxes;
    DsFolder folder;
    bench::TempFolder tmp("strict");
    const std::string dsm = folder.Path() + "TWAINDSM.DLL";
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "TWAIN_32.DLL").c_str(), dsm.c_str(), FALSE));
    bench::ScopedEnv strict("Z58_DSM_STRICT", "1");
    for (const char* mech : {"native", "memory", "file"}) {
        SCOPED_TRACE(mech);
        const std::string out = folder.Path() + mech + ".bmp";
        const bench::ChildResult r = bench::RunChild(
            "\"" + ProgramFolder() + "dsm_blocking_host.exe\" \"" + dsm + "\" \"KOVALTE Z58\" " + mech + " \"" + out + "\"",
            tmp);
        ASSERT_EQ(r.exitCode, 0u) << r.out << r.err;
        // 2 x 1 inches at 50 dpi colour: 100 pixels, and 50 rows down to a multiple of 4.
        EXPECT_NE(r.out.find("frame 100 x 48"), std::string::npos) << r.out;
        const HostImage im = ReadBmp(out);
        EXPECT_EQ(im.width, 100);
        EXPECT_EQ(im.height, 48);
        EXPECT_EQ(im.bits, 24);
        ExpectPattern(im);
    }
    // Nothing but the source woke the hosts: the strict manager had no window to post to.
    EXPECT_EQ(CountLines(folder.DsmLog(), {"notify XFERREADY", "queued, no wake"}), 3);
    EXPECT_EQ(CountLines(folder.DsmLog(), {"strict: TWAIN_32.DLL mapped without its imports"}), 3);
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
