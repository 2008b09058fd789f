// The preview scan of the main dialog in this program, which holds the data source's code and its
// English resources, against a scripted sink: what the dialog asks of the core, what it keeps of
// the lines (Preview.bmp), and how it ends when the start or a read fails or the lines run over;
// what the rulers write into the description they are given.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "CoreGlobals.h"
#include "MainDlg.h"
#include "ModulePath.h"
#include "PrescanView.h"
#include "PreviewImageWnd.h"
#include "RulerScale.h"
#include "RulerWnd.h"
#include "ScanImage.h"

BOOL AfxModuleAttach(HINSTANCE hInstance);

namespace {

// Lines of 424 pixels whose samples carry the line's number (low byte) so that a stored row can be
// told apart from the grey 110 the read starts from.
class ScriptedSink : public IDsSink {
public:
    int RequestClose(int) override { return ++closeRequests; }
    int StartPreview(int* bits, int* width, int* height) override {
        askedWidth = *width;
        askedHeight = *height;
        if (!startResult) return 0;
        *bits = bitsPerPixel;
        *width = 424;
        *height = 584;
        return 1;
    }
    int ReadPreview(unsigned size, BYTE* buffer, unsigned* read, int* done) override {
        readSizes.push_back(size);
        *read = 0;
        *done = 0;
        if (line == failAt) return 0;
        const unsigned n = size < 1272 ? size : 1272;
        for (unsigned i = 0; i < n; ++i) buffer[i] = static_cast<BYTE>(200 + line % 50);
        *read = n;
        ++line;
        *done = line >= deliveredLines;
        return 1;
    }
    int EndPreview() override { return ++ends; }
    int Scan(CScanSettings*, CScanSettings*) override { return 0; }
    int ScanDone() override { return 0; }

    int startResult = 1, bitsPerPixel = 24, failAt = -1, deliveredLines = 584;
    int askedWidth = 0, askedHeight = 0, line = 0, closeRequests = 0, ends = 0;
    std::vector<unsigned> readSizes;
};

class PreviewAcquisition : public ::testing::Test {
protected:
    void SetUp() override {
        static const BOOL attached = AfxModuleAttach(GetModuleHandleA(nullptr));
        ASSERT_TRUE(attached);
        // The still-image stand-in lists the scanner.
        SetEnvironmentVariableA("Z58_STI_MODE", "list:KOVALTE Z58");
        previewPath = DsModuleFolder() + "Preview.bmp";
        DeleteFileA(previewPath.c_str());
        g_StatusShown = 0;
        dialog = new CMainDlg(nullptr);
        ASSERT_EQ(dialog->CreateUI(&sink, nullptr, nullptr, nullptr), 1);
        dialog->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        delete dialog;
        DeleteFileA(previewPath.c_str());
        SetEnvironmentVariableA("Z58_STI_MODE", nullptr);
        g_StatusShown = 0;
    }

    // The stored preview's row y (from the top) as its first sample, or -1 without a file.
    int StoredRow(int y) const {
        HANDLE file =
            CreateFileA(previewPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return -1;
        std::vector<BYTE> bytes(GetFileSize(file, nullptr));
        DWORD got = 0;
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
        CloseHandle(file);
        const size_t at = 54 + static_cast<size_t>(583 - y) * 1272;
        return got == bytes.size() && at < bytes.size() ? bytes[at] : -1;
    }

    ScriptedSink sink;
    CMainDlg* dialog = nullptr;
    std::string previewPath;
};

}  // namespace

TEST_F(PreviewAcquisition, AsksForThePaperAndKeepsEveryLineWithTheLast) {
    EXPECT_EQ(dialog->DoPreview(), 1);
    // A4 in 1/1200 inch, each single-precision product truncated: 8.5 x 1200, 11.69 x 1200.
    EXPECT_EQ(sink.askedWidth, 10200);
    EXPECT_EQ(sink.askedHeight, 14027);
    ASSERT_FALSE(sink.readSizes.empty());
    EXPECT_EQ(sink.readSizes[0], 1272u) << "424 pixels x 3 bytes per read";
    EXPECT_EQ(sink.line, 584);
    EXPECT_EQ(sink.ends, 1);
    EXPECT_EQ(StoredRow(0), 200);
    EXPECT_EQ(StoredRow(583), 200 + 583 % 50) << "the line that came with the last call is stored";
    EXPECT_EQ(g_PreviewScanned, 1);
    EXPECT_TRUE(dialog->GetPreviewImageWnd()->HasPreview());
    EXPECT_TRUE(dialog->IsWindowEnabled());
    EXPECT_EQ(sink.closeRequests, 0);
}

TEST_F(PreviewAcquisition, TheInformationStripFollowsTheSelectionModeAndResolution) {
    ASSERT_EQ(dialog->DoPreview(), 1);
    // Tracker rectangles in the 267 x 365 preview of A4 (8.5 x 11.69 in).
    struct Case {
        int mode, resolutionIndex;
        CRect tracker;
        const wchar_t *origin, *size, *memory;
    } cases[] = {
        {3, 4, CRect(0, 0, 267, 365), L"0 * 0", L"2548 * 3504", L"25.54MB"},
        {0, 1, CRect(0, 0, 133, 182), L"0 * 0", L"416 * 576", L"29.25KB"},
        {1, 0, CRect(10, 20, 11, 40), L"15 * 32", L"0 * 32", L"0.00B"},
        {4, 6, CRect(20, 30, 120, 100), L"382 * 576", L"1908 * 1344", L"14.67MB"},
    };
    CGeneralSettingDlg* page = dialog->GetGeneralSettingDlg();
    for (const Case& c : cases) {
        page->m_colorMode = c.mode;
        page->m_resolution = c.resolutionIndex;
        dialog->GetPrescanView()->SetTrackerRect(c.tracker.left, c.tracker.top, c.tracker.right, c.tracker.bottom);
        dialog->UpdateSizeInfo();
        EXPECT_EQ(dialog->GetInfoText(2), c.origin) << c.mode;
        EXPECT_EQ(dialog->GetInfoText(5), c.size) << c.mode;
        EXPECT_EQ(dialog->GetInfoText(6), c.memory) << c.mode;
    }
}

TEST_F(PreviewAcquisition, AReadFailureStillStoresThePartialPreview) {
    struct Case {
        int statusShown, closeRequests;
    } cases[] = {{0, 0}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statusShown);
        sink.line = 0;
        sink.failAt = 300;
        sink.closeRequests = 0;
        g_StatusShown = c.statusShown;
        EXPECT_EQ(dialog->DoPreview(), 1);
        EXPECT_EQ(StoredRow(299), 200 + 299 % 50);
        EXPECT_EQ(StoredRow(300), 110) << "the rest stays grey";
        EXPECT_EQ(sink.closeRequests, c.closeRequests) << "the host is asked to close only after a status";
        EXPECT_TRUE(dialog->IsWindowEnabled());
    }
}

TEST_F(PreviewAcquisition, MoreLinesThanThePreviewHoldsStayOutsideIt) {
    sink.deliveredLines = 700;
    EXPECT_EQ(dialog->DoPreview(), 1);
    EXPECT_EQ(StoredRow(583), 200 + 583 % 50);
    EXPECT_TRUE(dialog->GetPreviewImageWnd()->GetOriginalImage(0)->GetBits() != nullptr);
}

TEST_F(PreviewAcquisition, FailedStartsAndOtherDepthsLeaveTheWindowUsable) {
    HWND main = dialog->GetSafeHwnd();
    // Lines of another depth: the preview ends, nothing is said, the window and Preview come back.
    sink.bitsPerPixel = 8;
    EXPECT_EQ(dialog->DoPreview(), 0);
    EXPECT_EQ(sink.ends, 1);
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, 10014)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, 10016)));
    EXPECT_EQ(StoredRow(0), -1) << "no Preview.bmp";

    // A start that fails after a scanner message keeps the window open with Preview usable;
    // without a message the host is asked to close the source.
    sink.startResult = 0;
    dialog->SetStatusShown(1);
    EXPECT_EQ(dialog->DoPreview(), 0);
    EXPECT_EQ(sink.closeRequests, 0);
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, 10016)));
    dialog->SetStatusShown(0);
    EXPECT_EQ(dialog->DoPreview(), 0);
    EXPECT_EQ(sink.closeRequests, 1);
}

TEST_F(PreviewAcquisition, RulersWriteTheirColourAndWidthAndKeepTheLengths) {
    CVertRulerWnd vert;
    CHorzRulerWnd horz;
    ASSERT_TRUE(vert.Create(dialog, 0x7001));
    ASSERT_TRUE(horz.Create(dialog, 0x7002));
    RulerInfo info;
    z58ui::SetInchScale(info, {3, 3}, 1.0f);
    info.horzPageFactor = info.vertPageFactor = 2.0;
    info.horzLength = 647;
    info.vertLength = 890;
    vert.Draw(info);
    EXPECT_EQ(info.background, RGB(88, 88, 88));
    EXPECT_EQ(info.rulerWidth, 12);
    EXPECT_EQ(info.vertLength, 890);
    info.rulerWidth = 0;
    horz.Draw(info);
    EXPECT_EQ(info.rulerWidth, 0) << "the horizontal ruler writes only the colour";
    EXPECT_EQ(info.horzLength, 647);
    vert.DestroyWindow();
    horz.DestroyWindow();
}

TEST_F(PreviewAcquisition, TheStoreHoldsEachPaperSizesImages) {
    CPreviewImageWnd* store = dialog->GetPreviewImageWnd();
    struct Case {
        int paper;
        LONG width, height;
    } cases[] = {{0, 424, 584}, {1, 356, 504}, {2, 424, 548}};
    for (const Case& c : cases) {
        for (CScanImage* image : {store->GetWorkImage(c.paper), store->GetOriginalImage(c.paper)}) {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->GetWidth(), c.width) << c.paper;
            EXPECT_EQ(image->GetHeight(), c.height) << c.paper;
            EXPECT_EQ(image->GetChannels(), 3);
            EXPECT_EQ(image->GetXResolution(), 50);
        }
    }
    EXPECT_NE(store->GetWorkImage(1), store->GetOriginalImage(1));
    // An index from a stored file outside the three sizes reads A4.
    EXPECT_EQ(store->GetWorkImage(7), store->GetWorkImage(0));
    EXPECT_EQ(store->GetOriginalImage(-1), store->GetOriginalImage(0));
    EXPECT_EQ(store->GetFilmOriginalImage(), nullptr);
    EXPECT_EQ(store->GetFilmWorkImage(), nullptr);
}
