// The transfers over the real chain: the data source with the real adapter beside it, the
// scanner-ASIC library and the simulated scanner in the product folder, the default document on
// the glass. Each mechanism delivers the same image, with the document where it lies.
#include <gtest/gtest.h>

#include "ProductFolder.h"
#include "SimProtocol.h"

#include <cstdlib>
#include <memory>

#include "TransferHost.h"

using namespace xfertest;

namespace {

using Installed = z58test::ProductFolderFile;

class Chain : public TransferHost {
protected:
    void SetUp() override {
        ASSERT_TRUE(pelcore.Installed() && sim.Installed());
        SetEnvironmentVariableA("Z58_SIMULATOR", "default");
        pin = std::make_unique<z58test::SimPin>(sim.Path());
        ASSERT_TRUE(pin->Ready());
        ASSERT_TRUE(CopyFileA((ProgramFolder() + "TOLMDRV.dll").c_str(), (folder.Path() + "TOLMDRV.dll").c_str(), FALSE));
        TransferHost::SetUp();
    }
    void TearDown() override {
        TransferHost::TearDown();
        const std::string state = pin->State();
        EXPECT_EQ(z58test::SimWarningCount(state), 0) << "protocol warnings: " << state;
        pin.reset();
    }
    Installed pelcore{"Pelcore.dll"}, sim{"UsbScanSim.dll"};
    std::unique_ptr<z58test::SimPin> pin;
};

// Darkness of pixel (x, y): 0 white .. 255 black, from any depth.
int Dark(const HostImage& im, int x, int y) {
    if (im.bits == 1) return im.Sample(x, y, 0) ? 0 : 255;
    if (im.bits == 8) return 255 - int(im.Sample(x, y, 0));
    return 255 - int((im.Sample(x, y, 0) + im.Sample(x, y, 1) + im.Sample(x, y, 2)) / 3);
}

// First position along a row (or column) where the document turns dark.
int FirstDark(const HostImage& im, int fixed, bool alongRow) {
    const int n = alongRow ? im.width : im.height;
    for (int i = 0; i < n; ++i)
        if (Dark(im, alongRow ? i : fixed, alongRow ? fixed : i) > 110) return i;
    return -1;
}

double MeanDifference(const HostImage& a, const HostImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) sum += std::abs(Dark(a, x, y) - Dark(b, x, y));
    return a.width && a.height ? sum / (double(a.width) * a.height) : 0.0;
}

TEST_F(Chain, EveryMechanismDeliversTheDocumentInPlace) {
    // The chart's red patch and black square start 0.6 inch from the glass's left edge; the red
    // patch 0.6 inch and the black square 2.96 inch from its top.
    const struct {
        Frame frame;
        float edgeX, edgeY;  // inches
    } cases[] = {
        {{TWPT_RGB, 24, 100, {0.4f, 0.4f, 1.6f, 1.6f}}, 0.6f, 0.6f},
        {{TWPT_GRAY, 8, 150, {0.3f, 0.5f, 1.5f, 1.0f}}, 0.6f, 0.6f},
        {{TWPT_BW, 1, 200, {0.4f, 2.8f, 1.6f, 3.4f}}, 0.6f, 2.96f},
    };
    for (const auto& c : cases) {
        HostImage first;
        for (TW_UINT16 mech : {TWSX_NATIVE, TWSX_MEMORY, TWSX_FILE}) {
            SCOPED_TRACE(testing::Message() << c.frame.bits << " bits, mechanism " << mech);
            Ready(c.frame, mech);
            const TW_IMAGEINFO info = Info();
            HostImage im;
            ASSERT_EQ(Pull(mech, info, im), TWRC_XFERDONE);
            EXPECT_EQ(im.width, info.ImageWidth);
            EXPECT_EQ(im.height, info.ImageLength);
            const float w = c.frame.area[2] - c.frame.area[0], h = c.frame.area[3] - c.frame.area[1];
            EXPECT_NEAR(im.width, w * c.frame.dpi, c.frame.bits == 1 ? 64 : 4);  // 1-bit: whole 64-pixel groups
            EXPECT_NEAR(im.height, h * c.frame.dpi, c.frame.bits == 1 ? 32 : 4);
            const int x = FirstDark(im, im.height * 3 / 4, true);
            const int y = FirstDark(im, im.width * 3 / 4, false);
            EXPECT_NEAR(x, (c.edgeX - c.frame.area[0]) * c.frame.dpi, 3);
            EXPECT_NEAR(y, (c.edgeY - c.frame.area[1]) * c.frame.dpi, 3);
            if (mech == TWSX_NATIVE) {
                first = im;
            } else if (im.width == first.width && im.height == first.height) {
                EXPECT_LT(MeanDifference(im, first), c.frame.bits == 1 ? 16.0 : 6.0)
                    << "the same document as the native transfer (the scanner has noise)";
            }
            EXPECT_EQ(EndXfer(), TWRC_SUCCESS);
            ASSERT_EQ(ds->Disable(), TWRC_SUCCESS);
        }
    }
}

// The simulated scanner's state, as its control export reports it (JSON).
std::string SimState() {
    HMODULE sim = GetModuleHandleA("UsbScanSim.dll");
    auto get = sim ? reinterpret_cast<DWORD(WINAPI*)(LPSTR, DWORD)>(reinterpret_cast<void*>(GetProcAddress(sim, "SimGetState")))
                   : nullptr;
    if (!get) return "";
    std::string s(get(nullptr, 0), '\0');
    get(&s[0], DWORD(s.size()));
    s.resize(s.size() - 1);
    return s;
}

// Leaving state 7 in the middle of a memory transfer: the scanner stops, the carriage returns
// and the device closed before the host's call returns, and the next scan finds the document.
TEST_F(Chain, LeavingAMemoryTransferMidImageStopsTheScannerAndReturnsTheCarriage) {
    const Frame f = {TWPT_GRAY, 8, 150, {0.4f, 2.8f, 1.6f, 8.0f}};
    for (const char* route : {"MSG_DISABLEDS", "MSG_CLOSEDS"}) {
        SCOPED_TRACE(route);
        Ready(f, TWSX_MEMORY);
        const TW_IMAGEINFO info = Info();
        std::vector<BYTE> buffer(size_t(info.ImageWidth) * 10);
        TW_IMAGEMEMXFER mx{};
        mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        mx.Memory.Length = TW_UINT32(buffer.size());
        mx.Memory.TheMem = buffer.data();
        ASSERT_EQ(ds->Call(DAT_IMAGEMEMXFER, MSG_GET, &mx, DG_IMAGE), TWRC_SUCCESS);
        if (route[4] == 'D') {
            ASSERT_EQ(ds->Disable(), TWRC_SUCCESS);
        } else {
            ASSERT_EQ(ds->Close(), TWRC_SUCCESS);
            ASSERT_EQ(ds->Open(), TWRC_SUCCESS);
        }
        const std::string state = SimState();
        for (const char* want : {"\"scan_active\":false", "\"handles\":0", "\"warnings\":0"})
            EXPECT_NE(state.find(want), std::string::npos) << want << " in " << state;
        // The return home runs on after the call (the library does not wait for it, and the paced
        // motor takes its time); the next scan below finds the document in place.
        EXPECT_TRUE(state.find("\"at_home\":true") != std::string::npos ||
                    state.find("\"moving\":true") != std::string::npos)
            << state;
        Ready(f, TWSX_MEMORY);
        const TW_IMAGEINFO again = Info();
        HostImage im;
        ASSERT_EQ(Pull(TWSX_MEMORY, again, im), TWRC_XFERDONE);
        // The chart's black square starts 2.96 inch from the glass's top edge.
        EXPECT_NEAR(FirstDark(im, im.width * 3 / 4, false), (2.96f - f.area[1]) * f.dpi, 3);
        EXPECT_EQ(EndXfer(), TWRC_SUCCESS);
        ASSERT_EQ(ds->Disable(), TWRC_SUCCESS);
    }
}

}  // namespace
