// The Image Adjust page inside the main dialog in this program, which holds the data source's code:
// the tone and curve tables it builds from its panels for a single job, their flags, the reset, the
// channel combo by colour mode, the gamma rounding of the General Adjust tab, a bad channel index,
// the preview chain the main dialog runs with the panels' values, and a job's record through the
// pages and back, and its reset.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "CoreGlobals.h"
#include "CurvesDlg.h"
#include "FrameValues.h"
#include "GeneralAdjustDlg.h"
#include "JobAdjustments.h"
#include "JobRecord.h"
#include "LevelDlg.h"
#include "LookupTable.h"
#include "MainDlg.h"
#include "PrescanView.h"
#include "ScanImage.h"
#include "ScanSettings.h"

BOOL AfxModuleAttach(HINSTANCE hInstance);

namespace {

class NoScanSink : public IDsSink {
public:
    int RequestClose(int) override { return 1; }
    int StartPreview(int*, int*, int*) override { return 0; }
    int ReadPreview(unsigned, BYTE*, unsigned*, int*) override { return 0; }
    int EndPreview() override { return 0; }
    int Scan(CScanSettings*, CScanSettings*) override { return 0; }
    int ScanDone() override { return 0; }
};

int At(const CLookupTable* t, int i) { return t->GetBits() == 8 ? t->GetData()[i] : t->GetData16()[i]; }

class ImageAdjustInproc : public ::testing::Test {
protected:
    void SetUp() override {
        static const BOOL attached = AfxModuleAttach(GetModuleHandleA(nullptr));
        ASSERT_TRUE(attached);
        main = new CMainDlg(nullptr);
        ASSERT_EQ(main->CreateUI(&sink, nullptr, nullptr, nullptr), 1);
        adjust = main->GetImageAdjustDlg();
        general = main->GetGeneralAdjustDlg();
        level = main->GetLevelDlg();
        curves = main->GetCurvesDlg();
        ASSERT_TRUE(adjust && general && level && curves);
    }
    void TearDown() override { delete main; }

    void Job(int mode, int bits) {
        a[0].SetMode(static_cast<uint8_t>(mode));
        a[0].SetBitsPerPixel(static_cast<uint8_t>(bits));
    }

    NoScanSink sink;
    CMainDlg* main = nullptr;
    CImageAdjustDlg* adjust = nullptr;
    CGeneralAdjustDlg* general = nullptr;
    CLevelDlg* level = nullptr;
    CCurvesDlg* curves = nullptr;
    CScanSettings a[8];
    CScanSettings b[8];
};

}  // namespace

TEST_F(ImageAdjustInproc, SingleJobToneTablesAndTheirFlagFromThePanels) {
    Job(1, 8);
    // Untouched panels and Auto adjust off: identity and adjust flag 0.
    EXPECT_EQ(adjust->BuildJobTables(0, a), 1);
    ASSERT_NE(a[0].GetJobLutMaster(0), nullptr);
    for (int i = 0; i < 256; i += 51) EXPECT_EQ(At(a[0].GetJobLutMaster(0), i), i);
    EXPECT_EQ(a[0].GetJobAdjustFlag(0), 0);

    // Gamma 2.0 on the RGB channel: ceil((v / 255)^0.5 x 255); the flag goes to 1.
    general->SetGamma(0, 2.0f);
    adjust->BuildJobTables(0, a);
    EXPECT_EQ(At(a[0].GetJobLutMaster(0), 64), 128);
    EXPECT_EQ(At(a[0].GetJobLutMaster(0), 1), 16);
    EXPECT_EQ(a[0].GetJobAdjustFlag(0), 1);

    // A Level value alone also sets the flag; the gamma is not a Level value.
    general->Reset();
    level->SetOutputBlack(0, 50);  // v + (255 - v) / 255 x 50
    adjust->BuildJobTables(0, a);
    EXPECT_EQ(At(a[0].GetJobLutMaster(0), 0), 50);
    EXPECT_EQ(a[0].GetJobAdjustFlag(0), 1);
    level->Reset();
    level->SetGamma(0, 3.0f);
    adjust->BuildJobTables(0, a);
    EXPECT_EQ(a[0].GetJobAdjustFlag(0), 0);

    // A colour job: red, green and blue from the channels; the red channel's brightness only on red.
    Job(3, 24);
    general->SetBrightness(1, 30);
    adjust->BuildJobTables(0, a);
    ASSERT_NE(a[0].GetJobLutR(0), nullptr);
    EXPECT_EQ(At(a[0].GetJobLutR(0), 100), 130);
    EXPECT_EQ(At(a[0].GetJobLutG(0), 100), 100);
    EXPECT_EQ(At(a[0].GetJobLutB(0), 100), 100);

    // A 16-bit grey job gets a 16-bit table.
    Job(2, 16);
    adjust->BuildJobTables(0, a);
    EXPECT_EQ(a[0].GetJobLutMaster(0)->GetBits(), 16);
}

TEST_F(ImageAdjustInproc, SingleJobCurveTablesAndTheirFlag) {
    Job(3, 24);
    adjust->BuildCurveTables(a, b);
    EXPECT_EQ(b[0].GetCurvesFlag(), 0) << "no curve was fitted";
    ASSERT_NE(b[0].GetJobLutMaster(0), nullptr);
    EXPECT_EQ(At(b[0].GetJobLutMaster(0), 77), 77);

    // Points (100, 50) and (200, 250) on the red channel: the cubic through them, limited.
    curves->SetPoints(1, 100, 50, 200, 250);
    curves->SelectChannel(1);
    adjust->BuildCurveTables(a, b);
    EXPECT_EQ(b[0].GetCurvesFlag(), 1);
    EXPECT_EQ(At(b[0].GetJobLutR(0), 150), 160);
    EXPECT_EQ(At(b[0].GetJobLutR(0), 40), 0);
    EXPECT_EQ(At(b[0].GetJobLutR(0), 230), 255);
    EXPECT_EQ(At(b[0].GetJobLutMaster(0), 150), 150) << "the RGB curve is untouched";

    // A 48-bit job: the 8-bit curves widened (segment s runs 255 curve[s] + (curve[s + 1] - curve[s]) j).
    Job(4, 48);
    adjust->BuildCurveTables(a, b);
    ASSERT_EQ(b[0].GetJobLutR(0)->GetBits(), 16);
    EXPECT_EQ(At(b[0].GetJobLutR(0), 150 * 256), 255 * 160);  // segment 150 starts at curve[150] = 160

    // Black and white: nothing is written, the tables stay.
    Job(0, 1);
    const int before = At(b[0].GetJobLutR(0), 150 * 256);
    curves->Reset();
    adjust->BuildCurveTables(a, b);
    EXPECT_EQ(At(b[0].GetJobLutR(0), 150 * 256), before);
    EXPECT_EQ(b[0].GetCurvesFlag(), 0) << "the flag follows the reset page";
}

TEST_F(ImageAdjustInproc, ChannelComboByColourModeAndTheResets) {
    HWND combo = GetDlgItem(adjust->GetSafeHwnd(), 10034);
    CGeneralSettingDlg* settings = main->GetGeneralSettingDlg();
    settings->m_colorMode = 1;  // grey: RGB only, whatever the channel
    adjust->UpdateChannelCombo(2);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_FALSE(IsWindowEnabled(combo));
    EXPECT_NE(GetWindowLongA(combo, GWL_STYLE) & WS_VISIBLE, 0);
    settings->m_colorMode = 3;
    adjust->UpdateChannelCombo(2);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(IsWindowEnabled(combo));
    settings->m_colorMode = 0;
    adjust->UpdateChannelCombo(2);
    EXPECT_EQ(GetWindowLongA(combo, GWL_STYLE) & WS_VISIBLE, 0);

    // The tab setters store the flag only; Reset goes back to RGB and the General Adjust tab.
    settings->m_colorMode = 3;
    adjust->SetCurvesTab(1);
    EXPECT_EQ(adjust->IsCurvesTab(), 1);
    EXPECT_EQ(GetWindowLongA(curves->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE, 0) << "nothing shown";
    adjust->Reset();
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(adjust->IsGeneralAdjustTab() + adjust->IsCurvesTab() + adjust->IsLevelTab() + adjust->IsHsbTab(), 1);
    EXPECT_EQ(adjust->IsGeneralAdjustTab(), 1);

    general->SetBrightness(2, 40);
    general->SetGamma(3, 0.5f);
    EXPECT_EQ(general->IsModified(), 1);
    general->Reset();
    EXPECT_EQ(general->IsModified(), 0);
    EXPECT_EQ(general->GetBrightness(2), 0);
    EXPECT_FLOAT_EQ(general->GetGamma(3), 1.0f);
    EXPECT_EQ(general->GetThreshold(), 128);
    level->SetInputWhite(2, 100);
    EXPECT_EQ(level->IsModified(), 1);
    level->Reset();
    EXPECT_EQ(level->IsModified(), 0);
    EXPECT_EQ(level->GetInputWhite(2), 255);
}

TEST_F(ImageAdjustInproc, GeneralAdjustTabRoundsTheGammaAndBadChannelsStayInside) {
    // Gamma 2.25 on the red channel, then the General Adjust tab for that channel: 2.3.
    const HWND page = adjust->GetSafeHwnd();
    general->SetGamma(1, 2.25f);
    SendMessageA(GetDlgItem(page, 10034), CB_SETCURSEL, 1, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(10031, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 10031)));
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(10030, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 10030)));
    EXPECT_FLOAT_EQ(general->GetGamma(1), 2.3f);
    char text[16] = {};
    GetWindowTextA(GetDlgItem(general->GetSafeHwnd(), 10042), text, sizeof text);
    EXPECT_STREQ(text, "2.3");

    // A channel index from outside (a damaged settings file) reaches no table outside the four.
    int32_t before[256], after[256];
    curves->GetLut(0, before);
    curves->LoadWorkingLut(7);
    curves->LoadWorkingLut(-1);
    curves->SelectChannel(0);
    curves->GetLut(0, after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    int32_t untouched[256];
    for (int i = 0; i < 256; ++i) untouched[i] = -5;
    curves->GetLut(4, untouched);
    EXPECT_EQ(untouched[0], -5) << "another channel copies nothing";
    general->SetBrightness(9, 12);
    EXPECT_EQ(general->GetBrightness(3), 12) << "limited to the blue channel, not past the array";
}

TEST_F(ImageAdjustInproc, PreviewChainRunsThePanelsValues) {
    // Without a preview: brightness and the curves, no contrast.
    general->SetBrightness(0, 20);
    general->SetContrast(0, 100);
    int32_t inverted[256];
    for (int i = 0; i < 256; ++i) inverted[i] = 255 - i;
    curves->SetLut(3, inverted);  // blue curve
    CScanImage image;
    ASSERT_TRUE(image.Create(3, 8, 2, 1, 50, 50));
    const BYTE pixels[6] = {10, 20, 30, 200, 240, 250};
    std::memcpy(image.GetBits(), pixels, 6);
    main->AdjustColorImage(&image);
    const BYTE want[6] = {30, 40, 255 - 50, 220, 255, 0};
    EXPECT_EQ(std::memcmp(image.GetBits(), want, 6), 0)
        << int(image.GetBits()[0]) << " " << int(image.GetBits()[2]) << " " << int(image.GetBits()[5]);
}

TEST_F(ImageAdjustInproc, AJobsRecordGoesIntoThePagesAndBackAndResetsToItsDefaults) {
    CPrescanView* view = main->GetPrescanView();
    ASSERT_NE(view, nullptr);
    JobRecord rec;
    rec.colourModeIndex = 3;
    rec.bitsPerPixel = 24;
    rec.sharpness = 2;
    rec.threshold = 90;
    rec.curvesModified = 1;
    rec.anyModified = 1;
    for (int c = 0; c < 4; ++c) {
        rec.gamma[c] = 1.5f + c * 0.1f;
        rec.brightness[c] = 10 * c - 15;
        rec.contrast[c] = 20 - 5 * c;
        rec.levelInBlack[c] = 10 + c, rec.levelInWhite[c] = 240 - c;
        rec.levelOutBlack[c] = 5 + c, rec.levelOutWhite[c] = 250 - c;
        rec.levelGamma[c] = 1.2f + c * 0.1f;
        rec.hsbBrightness[c] = 100 + c, rec.hue[c] = 30 * c, rec.saturation[c] = 40 + c;
        for (int k = 0; k < 256; ++k) rec.curves[c][k] = c == 1 ? 255 - k : k;
        rec.curvePoint1[c] = {60 + c, 70 + c};
        rec.curvePoint2[c] = {170 + c, 190 + c};
    }
    view->AddJobRect(CRect(0, 0, 50, 50));
    view->AddJobRecord(rec);
    view->SelectJob(0);

    // The pages show the record; a capture gives its adjustments back.
    EXPECT_FLOAT_EQ(general->GetGamma(2), 1.7f);
    EXPECT_EQ(level->GetOutputWhite(3), 247);
    JobRecord out;
    view->CaptureJob(&out);
    EXPECT_EQ(out.colourModeIndex, 3);
    EXPECT_EQ(out.sharpness, 2);
    EXPECT_EQ(out.threshold, 90);
    EXPECT_EQ(out.curvesModified, 1);
    EXPECT_EQ(out.anyModified, 1);
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        EXPECT_FLOAT_EQ(out.gamma[c], rec.gamma[c]);
        EXPECT_EQ(out.brightness[c], rec.brightness[c]);
        EXPECT_EQ(out.contrast[c], rec.contrast[c]);
        EXPECT_EQ(out.levelInBlack[c], rec.levelInBlack[c]);
        EXPECT_EQ(out.levelInWhite[c], rec.levelInWhite[c]);
        EXPECT_EQ(out.levelOutBlack[c], rec.levelOutBlack[c]);
        EXPECT_EQ(out.levelOutWhite[c], rec.levelOutWhite[c]);
        EXPECT_FLOAT_EQ(out.levelGamma[c], rec.levelGamma[c]);
        EXPECT_EQ(out.hsbBrightness[c], rec.hsbBrightness[c]);
        EXPECT_EQ(out.hue[c], rec.hue[c]);
        EXPECT_EQ(out.saturation[c], rec.saturation[c]);
        EXPECT_EQ(std::memcmp(out.curves[c], rec.curves[c], sizeof rec.curves[c]), 0);
        EXPECT_EQ(out.curvePoint1[c].x, rec.curvePoint1[c].x);
        EXPECT_EQ(out.curvePoint2[c].y, rec.curvePoint2[c].y);
    }

    // Reset: colour 24-bit at the 50 dpi entry, identity curves, points (80, 80) and (180, 180),
    // gamma 2.2 on the RGB channel, threshold 128; the job's scan values likewise.
    view->ResetCurrentJob();
    JobRecord reset;
    ASSERT_TRUE(view->GetJobRecord(&reset, 0));
    EXPECT_EQ(reset.colourModeIndex, 3);
    EXPECT_EQ(reset.bitsPerPixel, 24);
    EXPECT_EQ(reset.resolutionIndex[0], 0);
    EXPECT_EQ(reset.autoCrop, 1);
    EXPECT_EQ(reset.sharpness, 0);
    EXPECT_EQ(reset.threshold, 128);
    EXPECT_EQ(reset.curvesModified, 0);
    EXPECT_FLOAT_EQ(reset.gamma[0], 2.2f);
    EXPECT_FLOAT_EQ(reset.gamma[1], 1.0f);
    EXPECT_EQ(reset.curves[1][10], 10);
    EXPECT_EQ(reset.curvePoint1[2].x, 80);
    EXPECT_EQ(reset.curvePoint2[2].y, 180);
    EXPECT_FLOAT_EQ(g_JobGamma[0][0], 2.2f);
    EXPECT_EQ(g_JobThreshold[0], 128);
    EXPECT_EQ(g_JobHsbBrightness[0][3], 128);
    EXPECT_EQ(FrameAt(0).colourBits, 24);
    view->ClearJobs();
}
