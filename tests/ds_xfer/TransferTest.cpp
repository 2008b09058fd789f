// The three transfer mechanisms through DS_Entry against the scripted fake adapter, whose every
// sample encodes its column and line: the image information, the pixels the host receives, the
// host's buffers and files, and the failure answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DsmHost.h"
#include "TransferHost.h"

using namespace xfertest;

namespace {

using Transfers = TransferHost;

const Frame kFrames[] = {
    {TWPT_RGB, 24, 100, {0.5f, 0.25f, 3.0f, 1.5f}},
    {TWPT_GRAY, 8, 150, {0.0f, 0.0f, 2.0f, 1.0f}},
    {TWPT_BW, 1, 300, {1.0f, 1.0f, 3.2f, 1.5f}},
    {TWPT_RGB, 24, 600, {2.0f, 3.0f, 2.75f, 3.25f}},
};

TEST_F(Transfers, NativeBitmapsAgreeWithTheImageInformation) {
    for (const Frame& f : kFrames) {
        SCOPED_TRACE(testing::Message() << f.bits << " bits at " << f.dpi << " dpi");
        Ready(f, TWSX_NATIVE);
        const TW_IMAGEINFO info = Info();
        EXPECT_EQ(info.BitsPerPixel, f.bits);
        EXPECT_EQ(info.XResolution.Whole, TW_INT16(f.dpi));
        EXPECT_EQ(info.SamplesPerPixel, f.bits == 24 ? 3 : 1);
        HGLOBAL dib = nullptr;
        ASSERT_EQ(ds->Call(DAT_IMAGENATIVEXFER, MSG_GET, &dib, DG_IMAGE), TWRC_XFERDONE);
        ASSERT_NE(dib, nullptr);
        const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
        HostImage im = FromDib(p, GlobalSize(dib));
        GlobalUnlock(dib);
        GlobalFree(dib);  // the host owns it
        EXPECT_EQ(im.width, info.ImageWidth);
        EXPECT_EQ(im.height, info.ImageLength);
        ExpectPattern(im);
        if (f.bits == 8) {
            TW_PALETTE8 pal{};
            EXPECT_EQ(ds->Call(DAT_PALETTE8, MSG_GET, &pal, DG_IMAGE), TWRC_FAILURE) << "state 7";
            EXPECT_EQ(EndXfer(), TWRC_SUCCESS);
            ASSERT_EQ(ds->Call(DAT_PALETTE8, MSG_GET, &pal, DG_IMAGE), TWRC_SUCCESS);
            EXPECT_EQ(pal.NumColors, 256);
            EXPECT_EQ(pal.Colors[200].Channel1, 200);
            EXPECT_EQ(pal.Colors[200].Channel3, 200);
        } else {
            EXPECT_EQ(EndXfer(), TWRC_SUCCESS);
        }
        ASSERT_EQ(ds->Disable(), TWRC_SUCCESS);
    }
    EXPECT_EQ(CloseRequests(), 0);
}

TEST_F(Transfers, MemoryStripsStayInTheHostsBuffer) {
    const struct {
        int frame;
        TW_UINT32 length;
        bool handle;
    } cases[] = {{0, 65535, false}, {0, 1000, true}, {1, 16384, true}, {2, 30, false}, {3, 4000, false}};
    for (const auto& c : cases) {
        const Frame& f = kFrames[c.frame];
        SCOPED_TRACE(testing::Message() << f.bits << " bits, buffer " << c.length << (c.handle ? " handle" : ""));
        Ready(f, TWSX_MEMORY);
        TW_SETUPMEMXFER setup{};
        ASSERT_EQ(ds->Call(DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
        EXPECT_EQ(setup.Preferred, 65535u);
        const TW_IMAGEINFO info = Info();
        HostImage im;
        int strips = 0;
        ASSERT_EQ(Memory(im, info, c.length, c.handle, &strips), TWRC_XFERDONE);
        EXPECT_GE(strips, 1);
        ExpectPattern(im);
        EXPECT_EQ(EndXfer(), TWRC_SUCCESS);
        ASSERT_EQ(ds->Disable(), TWRC_SUCCESS);
    }
}

TEST_F(Transfers, FileIsWrittenWholeAtTheHostsPath) {
    const std::string path = folder.Path() + "out.bmp";
    {
        // An older, longer file leaves nothing behind the new image.
        FILE* old = std::fopen(path.c_str(), "wb");
        std::vector<char> junk(3000000, 'x');
        std::fwrite(junk.data(), 1, junk.size(), old);
        std::fclose(old);
    }
    for (const Frame& f : {kFrames[0], kFrames[2], kFrames[1]}) {
        SCOPED_TRACE(testing::Message() << f.bits << " bits");
        Ready(f, TWSX_FILE);
        TW_SETUPFILEXFER setup{};
        std::strncpy(setup.FileName, path.c_str(), sizeof setup.FileName - 1);
        setup.Format = TWFF_TIFF;
        ASSERT_EQ(ds->Call(DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
        TW_SETUPFILEXFER back{};
        ASSERT_EQ(ds->Call(DAT_SETUPFILEXFER, MSG_GET, &back), TWRC_SUCCESS);
        EXPECT_STREQ(back.FileName, path.c_str());
        EXPECT_EQ(back.Format, TWFF_BMP);
        const TW_IMAGEINFO info = Info();
        ASSERT_EQ(ds->Call(DAT_IMAGEFILEXFER, MSG_GET, nullptr, DG_IMAGE), TWRC_XFERDONE);
        FILE* in = std::fopen(path.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        std::vector<BYTE> file(4000000);
        file.resize(std::fread(file.data(), 1, file.size(), in));
        std::fclose(in);
        ASSERT_GT(file.size(), 54u);
        ASSERT_EQ(file[0], 'B');
        uint32_t bfSize;
        std::memcpy(&bfSize, &file[2], 4);
        EXPECT_EQ(bfSize, file.size()) << "no stale tail";
        HostImage im = FromDib(file.data() + 14, file.size() - 14);
        EXPECT_EQ(im.width, info.ImageWidth);
        EXPECT_EQ(im.height, info.ImageLength);
        ExpectPattern(im);
        EXPECT_EQ(EndXfer(), TWRC_SUCCESS);
        ASSERT_EQ(ds->Disable(), TWRC_SUCCESS);
    }
}

TEST_F(Transfers, FileSetupRefusesWhatCannotBeWritten) {
    Ready(kFrames[1], TWSX_FILE);
    TW_SETUPFILEXFER setup{};
    EXPECT_EQ(ds->Call(DAT_SETUPFILEXFER, MSG_GET, &setup), TWRC_SUCCESS);
    EXPECT_STREQ(setup.FileName, "") << "no name set yet";
    EXPECT_EQ(ds->Call(DAT_SETUPFILEXFER, MSG_RESET, &setup), TWRC_FAILURE);
    EXPECT_EQ(ds->Status(), TWCC_BADPROTOCOL);
    // A transfer without a name scans nothing and answers cancel.
    EXPECT_EQ(ds->Call(DAT_IMAGEFILEXFER, MSG_GET, nullptr, DG_IMAGE), TWRC_CANCEL);
    EXPECT_EQ(EndXfer(), TWRC_SUCCESS);
    const std::string bad = folder.Path() + "missing\\folder\\out.bmp";
    std::strncpy(setup.FileName, bad.c_str(), sizeof setup.FileName - 1);
    EXPECT_EQ(ds->Call(DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_FAILURE);
    EXPECT_EQ(ds->Status(), TWCC_BADVALUE);
    // A name filling the whole array without a terminator is cut, not read past.
    std::memset(setup.FileName, 'a', sizeof setup.FileName);
    ds->Call(DAT_SETUPFILEXFER, MSG_SET, &setup);
    ds->Status();
    TW_SETUPFILEXFER back{};
    ASSERT_EQ(ds->Call(DAT_SETUPFILEXFER, MSG_GET, &back), TWRC_SUCCESS);
    EXPECT_EQ(std::strlen(back.FileName), 255u);
    EXPECT_EQ(CloseRequests(), 0) << "the file transfer closes only through the keep-open flag";
}

TEST_F(Transfers, FailedScansEndAndAnswerTheirFailure) {
    folder.Script("ReadScanFailLine", 3);
    // Native: cancel with no bitmap and a close request; the scan is ended at once.
    Ready(kFrames[0], TWSX_NATIVE);
    Info();
    HGLOBAL dib = HGLOBAL(1);
    EXPECT_EQ(ds->Call(DAT_IMAGENATIVEXFER, MSG_GET, &dib, DG_IMAGE), TWRC_CANCEL);
    EXPECT_EQ(dib, nullptr);
    EXPECT_EQ(CloseRequests(), 1);
    EXPECT_EQ(EndXfer(), TWRC_SUCCESS);
    const int stopsAfterNative = CountLines(folder.DriverLog(), {"StopScan"});
    EXPECT_GE(stopsAfterNative, 1);
    // Memory: the adapter's status was shown, so the answer is a failure; back to state 6, ended.
    ASSERT_EQ(ds->Disable(), TWRC_SUCCESS);
    Ready(kFrames[0], TWSX_MEMORY);
    const TW_IMAGEINFO info = Info();
    HostImage im;
    int strips = 0;
    EXPECT_EQ(Memory(im, info, 2000, false, &strips), TWRC_FAILURE);
    EXPECT_GT(CountLines(folder.DriverLog(), {"StopScan"}), stopsAfterNative) << "the failed scan is ended";
    EXPECT_EQ(CloseRequests(), 2);
    Info();  // state 6 again
    // 48-bit frames have no bitmap: refused with a cancel before anything is scanned.
    ASSERT_EQ(ds->Disable(), TWRC_SUCCESS);
    folder.Script("ReadScanFailLine", -1);
    const int reads = CountLines(folder.DriverLog(), {"ReadScan"});
    Ready({TWPT_RGB, 48, 100, {0, 0, 1, 1}}, TWSX_NATIVE);
    Info();
    dib = HGLOBAL(1);
    EXPECT_EQ(ds->Call(DAT_IMAGENATIVEXFER, MSG_GET, &dib, DG_IMAGE), TWRC_CANCEL);
    EXPECT_EQ(dib, nullptr);
    EXPECT_EQ(CountLines(folder.DriverLog(), {"ReadScan"}), reads);
    EXPECT_EQ(EndXfer(), TWRC_SUCCESS);
}

TEST_F(Transfers, SeveralFramesWhileEnabled) {
    Ready(kFrames[1], TWSX_NATIVE);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const TW_IMAGEINFO info = Info();
        HGLOBAL dib = nullptr;
        ASSERT_EQ(ds->Call(DAT_IMAGENATIVEXFER, MSG_GET, &dib, DG_IMAGE), TWRC_XFERDONE);
        HostImage im = FromDib(static_cast<const BYTE*>(GlobalLock(dib)), GlobalSize(dib));
        GlobalUnlock(dib);
        GlobalFree(dib);
        EXPECT_EQ(im.height, info.ImageLength);
        ExpectPattern(im);
        EXPECT_EQ(EndXfer(), TWRC_SUCCESS);
    }
    // A transfer call in the wrong state is refused.
    ASSERT_EQ(ds->Disable(), TWRC_SUCCESS);
    TW_IMAGEINFO info{};
    EXPECT_EQ(ds->Call(DAT_IMAGEINFO, MSG_GET, &info, DG_IMAGE), TWRC_FAILURE);
    EXPECT_EQ(ds->Status(), TWCC_SEQERROR);
}


TEST_F(Transfers, FramesThatCannotBeDeliveredAreRefusedBeforeScanning) {
    // Too large to hold as one image, and a 16-bit frame that has no BMP form.
    const struct {
        Frame frame;
        TW_UINT16 mech;
        bool memoryBox;
    } cases[] = {
        {{TWPT_RGB, 24, 4800, {0.0f, 0.0f, 8.5f, 11.69f}}, TWSX_NATIVE, true},
        {{TWPT_RGB, 24, 4800, {0.0f, 0.0f, 8.5f, 11.69f}}, TWSX_FILE, false},
        {{TWPT_GRAY, 16, 100, {0.0f, 0.0f, 1.0f, 1.0f}}, TWSX_FILE, false},
    };
    const std::string path = folder.Path() + "big.bmp";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.bits << " bits at " << c.frame.dpi << ", mechanism " << c.mech);
        Ready(c.frame, c.mech);
        Info();
        boxes.Clear();
        const int reads = CountLines(folder.DriverLog(), {"ReadScan"});
        if (c.mech == TWSX_NATIVE) {
            HGLOBAL dib = HGLOBAL(1);
            EXPECT_EQ(ds->Call(DAT_IMAGENATIVEXFER, MSG_GET, &dib, DG_IMAGE), TWRC_CANCEL);
            EXPECT_EQ(dib, nullptr);
        } else {
            TW_SETUPFILEXFER setup{};
            std::strncpy(setup.FileName, path.c_str(), sizeof setup.FileName - 1);
            ASSERT_EQ(ds->Call(DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
            EXPECT_EQ(ds->Call(DAT_IMAGEFILEXFER, MSG_GET, nullptr, DG_IMAGE), TWRC_CANCEL);
        }
        EXPECT_EQ(CountLines(folder.DriverLog(), {"ReadScan"}), reads) << "nothing scanned";
        if (c.memoryBox) {
            ASSERT_TRUE(boxes.WaitFor(1, 5000));
            EXPECT_EQ(boxes.Seen()[0].text, "Memory not enough");
        }
        EXPECT_EQ(EndXfer(), TWRC_SUCCESS);
        ASSERT_EQ(ds->Disable(), TWRC_SUCCESS);
    }
}

// One DAT_IMAGEMEMXFER into a buffer of the given length.
TW_UINT16 OneStrip(DirectDs& ds, std::vector<BYTE>& buffer, TW_UINT16 msg = MSG_GET) {
    TW_IMAGEMEMXFER mx{};
    mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    mx.Memory.Length = TW_UINT32(buffer.size());
    mx.Memory.TheMem = buffer.data();
    return ds.Call(DAT_IMAGEMEMXFER, msg, &mx, DG_IMAGE);
}

BOOL CALLBACK FindProgress(HWND h, LPARAM out) {
    if (!GetDlgItem(h, 10003)) return TRUE;  // the progress window's Cancel button
    *reinterpret_cast<HWND*>(out) = h;
    return FALSE;
}

// What the progress window's Cancel does, as the user clicks it between two strips.
void ClickProgressCancel() {
    HWND progress = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindProgress, reinterpret_cast<LPARAM>(&progress));
    ASSERT_NE(progress, nullptr);
    PostMessageA(progress, WM_COMMAND, MAKEWPARAM(10003, BN_CLICKED), LPARAM(GetDlgItem(progress, 10003)));
    // The source looks at its messages while it reads once 40 ms have passed since it last did:
    // after this the next line it reads sees the click.
    Sleep(100);
}

// The host leaves state 7 by each of its routes: in the middle of a memory transfer, or after a
// native transfer without MSG_ENDXFER. Each ends the scan and the colour-management run; the next
// scan starts on a stopped scanner.
TEST_F(Transfers, LeavingStateSevenEndsTheScanByEveryRoute) {
    const std::string vexmura = folder.Path() + "vexmura.log";
    bench::ScopedEnv log("VEXMURA_LOG", vexmura.c_str());
    enum Route { kEndXfer, kReset, kDisable, kClose, kUnload };
    const struct {
        Route route;
        TW_UINT16 mech;
        const char* name;
    } cases[] = {
        {kEndXfer, TWSX_MEMORY, "MSG_ENDXFER after the first strip"},
        {kReset, TWSX_MEMORY, "MSG_RESET after the first strip"},
        {kDisable, TWSX_MEMORY, "MSG_DISABLEDS after the first strip"},
        {kClose, TWSX_MEMORY, "MSG_CLOSEDS after the first strip"},
        {kUnload, TWSX_MEMORY, "the module unloaded after the first strip"},
        {kDisable, TWSX_NATIVE, "MSG_DISABLEDS after a native transfer"},
        {kClose, TWSX_NATIVE, "MSG_CLOSEDS after a native transfer"},
    };
    const Frame f = kFrames[1];  // grey, 300 x 148, rows of 300 bytes
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ready(f, c.mech);
        const TW_IMAGEINFO info = Info();
        std::vector<BYTE> buffer(3000);  // ten rows a strip
        if (c.mech == TWSX_MEMORY) {
            ASSERT_EQ(OneStrip(*ds, buffer), TWRC_SUCCESS);
        } else {
            HGLOBAL dib = nullptr;
            ASSERT_EQ(ds->Call(DAT_IMAGENATIVEXFER, MSG_GET, &dib, DG_IMAGE), TWRC_XFERDONE);
            GlobalFree(dib);
        }
        const int stops = CountLines(folder.DriverLog(), {"StopScan"});
        switch (c.route) {
        case kEndXfer:
            EXPECT_EQ(EndXfer(), TWRC_SUCCESS);
            EXPECT_EQ(OneStrip(*ds, buffer), TWRC_FAILURE) << "no strip of a new scan as a continuation";
            EXPECT_EQ(ds->Status(), TWCC_SEQERROR);
            ASSERT_EQ(ds->Disable(), TWRC_SUCCESS);
            break;
        case kReset: {
            TW_PENDINGXFERS p{};
            EXPECT_EQ(ds->Call(DAT_PENDINGXFERS, MSG_RESET, &p), TWRC_SUCCESS);
            ASSERT_EQ(ds->Disable(), TWRC_SUCCESS);
            break;
        }
        case kDisable: ASSERT_EQ(ds->Disable(), TWRC_SUCCESS); break;
        case kClose:
            ASSERT_EQ(ds->Close(), TWRC_SUCCESS);
            ASSERT_EQ(ds->Open(), TWRC_SUCCESS);
            break;
        case kUnload:
            ds.reset();  // the host goes without a word
            ds = std::make_unique<DirectDs>(folder);
            ASSERT_EQ(ds->Open(), TWRC_SUCCESS);
            break;
        }
        EXPECT_GT(CountLines(folder.DriverLog(), {"StopScan"}), stops) << "the scanner was stopped";
        EXPECT_EQ(CountLines(vexmura, {"start"}), CountLines(vexmura, {"end run=1"}))
            << "every colour-management run was closed";
        // A clean scan follows.
        Ready(f, TWSX_MEMORY);
        const TW_IMAGEINFO again = Info();
        HostImage im;
        int strips = 0;
        ASSERT_EQ(Memory(im, again, 65535, false, &strips), TWRC_XFERDONE);
        EXPECT_EQ(im.height, info.ImageLength);
        ExpectPattern(im);
        EXPECT_EQ(EndXfer(), TWRC_SUCCESS);
        ASSERT_EQ(ds->Disable(), TWRC_SUCCESS);
    }
    EXPECT_EQ(CountLines(folder.DriverLog(), {"over a running scan"}), 0);
    EXPECT_EQ(CountLines(vexmura, {"start"}), CountLines(vexmura, {"end run=1"}));
}

// DAT_STATUS after each way a memory transfer fails tells why.
TEST_F(Transfers, FailedMemoryTransfersLeaveTheirConditionCode) {
    const struct {
        const char* name;
        const char* key;  // scripted adapter failure, and the key's value afterwards
        int value, restore;
        size_t length;    // the host's buffer
        TW_UINT16 msg;
        bool cancel;      // Cancel clicked after the first strip
        TW_UINT16 rc, cc;
    } cases[] = {
        {"the scanner does not start", "StartScan", 1, 0, 65535, MSG_GET, false, TWRC_CANCEL, TWCC_OPERATIONERROR},
        {"a line cannot be read", "ReadScanFailLine", 3, -1, 65535, MSG_GET, false, TWRC_FAILURE,
         TWCC_OPERATIONERROR},
        {"the user cancels", nullptr, 0, 0, 3000, MSG_GET, true, TWRC_CANCEL, TWCC_OPERATIONERROR},
        {"a buffer smaller than a pixel", nullptr, 0, 0, 2, MSG_GET, false, TWRC_FAILURE, TWCC_BADVALUE},
        {"a message other than MSG_GET", nullptr, 0, 0, 65535, MSG_SET, false, TWRC_FAILURE, TWCC_BADPROTOCOL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.key) folder.Script(c.key, c.value);
        Ready(kFrames[0], TWSX_MEMORY);
        Info();
        std::vector<BYTE> buffer(c.length);
        TW_UINT16 rc = OneStrip(*ds, buffer, c.msg);
        if (c.cancel) {
            ASSERT_EQ(rc, TWRC_SUCCESS);
            ClickProgressCancel();
            rc = OneStrip(*ds, buffer);
        }
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(ds->Status(), c.cc);
        EXPECT_EQ(ds->Status(), TWCC_SUCCESS) << "reported once";
        if (c.key) folder.Script(c.key, c.restore);
        EndXfer();
        ASSERT_EQ(ds->Disable(), TWRC_SUCCESS);
    }
}

// Without DAT_IMAGEINFO the file transfer scans the size the information would have answered; the
// information belongs to the image it was asked for.
TEST_F(Transfers, FileTransferWithoutImageInformationScansTheAnnouncedSize) {
    const struct {
        bool askInfo;
        Frame frame;
        int width, height;  // as DAT_IMAGEINFO answers: width down to 4, rounded length down to 4
    } cases[] = {
        {false, kFrames[1], 300, 148},
        {true, {TWPT_GRAY, 8, 150, {0.0f, 0.0f, 1.0f, 1.0f}}, 148, 148},
        {false, {TWPT_RGB, 24, 100, {0.5f, 0.25f, 3.0f, 1.5f}}, 248, 124},  // not the previous image's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.askInfo ? " asked" : ""));
        Ready(c.frame, TWSX_FILE);
        if (c.askInfo) EXPECT_EQ(Info().ImageWidth, c.width);
        HostImage im;
        ASSERT_EQ(Pull(TWSX_FILE, TW_IMAGEINFO{}, im), TWRC_XFERDONE);
        EXPECT_EQ(im.width, c.width);
        EXPECT_EQ(im.height, c.height);
        ExpectPattern(im);
        EXPECT_EQ(EndXfer(), TWRC_SUCCESS);
        ASSERT_EQ(ds->Disable(), TWRC_SUCCESS);
    }
    EXPECT_EQ(CloseRequests(), 0);
}

}  // namespace
