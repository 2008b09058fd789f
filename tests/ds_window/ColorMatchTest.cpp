// Colour matching through the real host, read from the colour-management stand-in's call log:
// the start records the window hands over for a preview in each colour mode, with and without
// descreening, with the Beautiful ("ColorICM\") and Common ("OriginalICM\") profiles, one call per
// line in order, and the record of a scan.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "HostWindowFixture.h"
#include "ScanBitmap.h"
#include "WindowDriver.h"
#include "WindowSession.h"

using namespace z58win;

namespace {

constexpr int kPreviewButton = 10014, kScanButton = 10015;
constexpr int kColourMode = 10025, kResolution = 10026, kDescreen = 10027;
constexpr int kBeautiful = 10099, kCommon = 10101, kBeautifulMark = 10093;

// SimpleSettings.dat of Advanced mode on the platen with the whole A4 page selected.
const std::vector<unsigned char> kAdvancedMode = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                  0, 0, 0, 0, 10, 1, 0, 0, 108, 1, 0, 0};

// One run of the library as its log tells it: the start record's fields, the lines, the end.
struct LibraryRun {
    int pixels = 0, format = 0, out = 0, flags = 0, kind = 0, descreenAt45 = 0, descreenAt46 = 0;
    std::string folder;
    std::vector<int> lines;
    bool callbackSame = true, ended = false;
};

class ColorMatch : public HostWindow {
public:
    void SetUp() override {
        HostWindow::SetUp();
        SetEnvironmentVariableA("VEXMURA_LOG", folder.File("vexmura.log").c_str());
    }
    void TearDown() override { SetEnvironmentVariableA("VEXMURA_LOG", nullptr); }

    // The host started from SimpleSettings.dat of Advanced mode, once its Scan button shows; a
    // watcher with the answer (StartHost).
    void StartAdvanced(int answer) {
        ASSERT_TRUE(folder.Write("SimpleSettings.dat", kAdvancedMode));
        ASSERT_NO_FATAL_FAILURE(StartHost(answer));
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(GetDlgItem(main, kScanButton)) != 0; }, 5000));
    }

    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::ifstream in(folder.File("vexmura.log"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The runs logged after the first `from` lines.
    std::vector<LibraryRun> RunsSince(size_t from) const {
        const std::vector<std::string> lines = LogLines();
        std::vector<LibraryRun> runs;
        for (size_t i = from; i < lines.size(); ++i) {
            const char* l = lines[i].c_str();
            if (lines[i].rfind("start ", 0) == 0) {
                LibraryRun r;
                std::sscanf(l, "start pixels=%d format=%d out=%d flags=%d kind=%d descreen=%d/%d", &r.pixels, &r.format,
                            &r.out, &r.flags, &r.kind, &r.descreenAt45, &r.descreenAt46);
                const size_t at = lines[i].find(" folder=");
                const size_t end = lines[i].find(" result=");
                if (at != std::string::npos && end != std::string::npos) r.folder = lines[i].substr(at + 8, end - at - 8);
                runs.push_back(r);
            } else if (lines[i].rfind("line ", 0) == 0 && !runs.empty()) {
                int index = -1;
                std::sscanf(l, "line index=%d", &index);
                runs.back().lines.push_back(index);
                if (lines[i].find("callback=same") == std::string::npos) runs.back().callbackSame = false;
            } else if (lines[i].rfind("end", 0) == 0 && !runs.empty()) {
                runs.back().ended = true;
            }
        }
        return runs;
    }
    // Waits until n runs have ended since `from`; the runs then.
    std::vector<LibraryRun> WaitForRuns(size_t from, size_t n, DWORD timeoutMs = 30000) const {
        std::vector<LibraryRun> runs;
        WaitUntil([&] {
            runs = RunsSince(from);
            size_t ended = 0;
            for (const LibraryRun& r : runs) ended += r.ended ? 1 : 0;
            return ended >= n;
        }, timeoutMs, 100);
        return runs;
    }

    // A whole preview run over the image: every line once, in order, on the line the callback names.
    static void ExpectWholeRun(const LibraryRun& r, int width, int height) {
        EXPECT_EQ(r.pixels, width);
        EXPECT_EQ(static_cast<int>(r.lines.size()), height);
        bool ordered = true;
        for (size_t i = 0; i < r.lines.size(); ++i) ordered = ordered && r.lines[i] == static_cast<int>(i);
        EXPECT_TRUE(ordered) << "line indices 0 .. height - 1 in order";
        EXPECT_TRUE(r.callbackSame) << "the first callback returns the line handed over";
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.format, r.out) << "offsets 28 and 29 carry the same data type";
    }
    bool EndsWith(const std::string& s, const std::string& tail) const {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }
    std::string Folder(const char* set) const { return folder.Path() + set; }
};

}  // namespace

TEST_F(ColorMatch, PreviewRecordsByColourModeDescreenAndProfileSet) {
    ASSERT_NO_FATAL_FAILURE(StartAdvanced(IDOK));
    HWND page = GetDlgItem(main, 10074);

    // Color(24bit), no descreen, Beautiful: one colour run with code 18 on the platen.
    size_t from = LogLines().size();
    ASSERT_TRUE(PreviewAndWait(folder, main)) << host->Errors();
    // The preview image as the window keeps it: about 8.5 x 11.69 in at 50 dpi.
    const ScanBitmap preview = ScanBitmap::FromFile(folder.File("Preview.bmp"));
    ASSERT_TRUE(preview.Valid());
    const int kPreviewWidth = preview.Width(), kPreviewHeight = preview.Height();
    EXPECT_NEAR(kPreviewWidth, 425, 4);
    EXPECT_NEAR(kPreviewHeight, 584, 4);
    std::vector<LibraryRun> runs = WaitForRuns(from, 1);
    ASSERT_EQ(runs.size(), 1u);
    ExpectWholeRun(runs[0], kPreviewWidth, kPreviewHeight);
    EXPECT_EQ(runs[0].format, 2);
    EXPECT_EQ(runs[0].flags, 18);
    EXPECT_EQ(runs[0].kind, 3);
    EXPECT_EQ(runs[0].descreenAt45, 0);
    EXPECT_EQ(runs[0].descreenAt46, 0);
    EXPECT_EQ(runs[0].folder, Folder("ColorICM\\"));

    // Magazine(135lpi): the re-rendered preview asks for descreening, code 530, level 2.
    from = LogLines().size();
    ChooseComboItem(page, kDescreen, 2);
    runs = WaitForRuns(from, 1);
    ASSERT_EQ(runs.size(), 1u);
    ExpectWholeRun(runs[0], kPreviewWidth, kPreviewHeight);
    EXPECT_EQ(runs[0].flags, 530);
    EXPECT_EQ(runs[0].descreenAt45, 1);
    EXPECT_EQ(runs[0].descreenAt46, 2);

    // Common: the preview re-matched with "OriginalICM\"; Common again does nothing, a mark toggles
    // back to Beautiful.
    from = LogLines().size();
    Click(main, kCommon);
    runs = WaitForRuns(from, 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].folder, Folder("OriginalICM\\"));
    EXPECT_EQ(runs[0].flags, 530);
    from = LogLines().size();
    Click(main, kCommon);
    Click(main, kBeautifulMark);
    runs = WaitForRuns(from, 1);
    ASSERT_EQ(runs.size(), 1u) << "the second Common click matches nothing";
    EXPECT_EQ(runs[0].folder, Folder("ColorICM\\"));
    from = LogLines().size();
    Click(main, kBeautiful);
    Click(main, kCommon);
    runs = WaitForRuns(from, 1);
    ASSERT_EQ(runs.size(), 1u) << "Beautiful while it is chosen matches nothing";
    EXPECT_EQ(runs[0].folder, Folder("OriginalICM\\"));

    // No descreen, then Grayscale(8bit): matched as grey twice, code 18 in the adjustment and 0
    // for the grey preview's own matching.
    from = LogLines().size();
    ChooseComboItem(page, kDescreen, 0);
    WaitForRuns(from, 1);
    from = LogLines().size();
    ChooseComboItem(page, kColourMode, 1);
    runs = WaitForRuns(from, 2);
    ASSERT_EQ(runs.size(), 2u);
    for (const LibraryRun& r : runs) {
        ExpectWholeRun(r, kPreviewWidth, kPreviewHeight);
        EXPECT_EQ(r.format, 1);
        EXPECT_EQ(r.kind, 3);
        EXPECT_EQ(r.folder, Folder("OriginalICM\\"));
    }
    EXPECT_EQ(runs[0].flags, 18);
    EXPECT_EQ(runs[1].flags, 0);

    // Black and White is never matched; Grayscale(16bit) is matched once, as 8-bit grey (the
    // preview has 8 bits); the colour run that follows shows that nothing else came between.
    from = LogLines().size();
    ChooseComboItem(page, kColourMode, 0);
    // Its handler has run once black-and-white has disabled the descreen combo.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(GetDlgItem(page, kDescreen)); }, 5000));
    ChooseComboItem(page, kColourMode, 2);
    ASSERT_EQ(WaitForRuns(from, 1).size(), 1u);
    ChooseComboItem(page, kColourMode, 3);
    runs = WaitForRuns(from, 2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].format, 1);
    EXPECT_EQ(runs[0].flags, 18);
    EXPECT_EQ(runs[1].format, 2);
    EXPECT_EQ(boxes->Count(), 0u);
}

// The scan's record comes from the data source core with the window's profile folder and
// descreen choice: Common, Magazine(135lpi), colour at 100 dpi over A4.
TEST_F(ColorMatch, AScanIsMatchedWithTheWindowsProfileSetAndDescreen) {
    ASSERT_NO_FATAL_FAILURE(StartAdvanced(IDOK));
    HWND page = GetDlgItem(main, 10074);
    Click(main, kCommon);  // without a preview only the folder changes
    ChooseComboItem(page, kResolution, 1);
    ChooseComboItem(page, kDescreen, 2);
    ASSERT_TRUE(WaitUntil([&] {
        return ComboSelection(GetDlgItem(page, kResolution)) == 1 && ComboSelection(GetDlgItem(page, kDescreen)) == 2;
    }, 5000));
    const size_t from = LogLines().size();
    Click(main, kScanButton);
    ASSERT_TRUE(WaitUntil([&] { return host->Output().find("frame 1:") != std::string::npos || !host->Running(); }, 120000))
        << host->Errors();
    int number = 0, width = 0, height = 0;
    const std::string out = host->Output();
    ASSERT_EQ(std::sscanf(out.c_str() + out.find("frame 1:"), "frame %d: %d x %d", &number, &width, &height), 3);
    const std::vector<LibraryRun> runs = WaitForRuns(from, 1);
    ASSERT_GE(runs.size(), 1u);
    const LibraryRun& r = runs.back();
    EXPECT_EQ(r.format, 2);
    EXPECT_EQ(r.flags, 530);
    EXPECT_EQ(r.descreenAt46, 2);
    EXPECT_EQ(r.kind, 3);
    EXPECT_EQ(r.folder, Folder("OriginalICM\\"));
    EXPECT_EQ(static_cast<int>(r.lines.size()), height) << "one call per image line";
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(boxes->Count(), 0u);
}

// What each General Setting change does to a preview: colour mode, descreen and Auto adjust
// re-render it (one run each), a resolution change does not, a scan-size change asks before it
// throws the preview away (Cancel keeps it and the old size), and without a preview it asks nothing.
TEST_F(ColorMatch, GeneralSettingChangesRerenderOrDiscardThePreview) {
    ASSERT_NO_FATAL_FAILURE(StartAdvanced(IDCANCEL));
    HWND page = GetDlgItem(main, 10074);
    size_t from = LogLines().size();
    ASSERT_TRUE(PreviewAndWait(folder, main)) << host->Errors();
    ASSERT_EQ(WaitForRuns(from, 1).size(), 1u);

    // A resolution change renders nothing; the descreen change after it renders once.
    from = LogLines().size();
    ChooseComboItem(page, kResolution, 4);
    ASSERT_TRUE(WaitUntil([&] { return ComboSelection(GetDlgItem(page, kResolution)) == 4; }, 5000));
    ChooseComboItem(page, kDescreen, 1);
    // A run of the resolution change would come first, without descreening.
    std::vector<LibraryRun> runs = WaitForRuns(from, 1);
    ASSERT_GE(runs.size(), 1u);
    EXPECT_EQ(runs[0].descreenAt46, 1);

    // Auto adjust re-renders through the colour chain.
    from = LogLines().size();
    Click(page, 10029);
    runs = WaitForRuns(from, 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].format, 2);

    // B5 refused: the preview and A4 stay.
    ChooseComboItem(page, 10028, 1);
    ASSERT_TRUE(boxes->WaitFor(1));
    EXPECT_EQ(boxes->Seen().at(0).wideText, L"Document size is changed, so delete the image?");
    EXPECT_TRUE(WaitUntil([&] { return ComboSelection(GetDlgItem(page, 10028)) == 0; }, 5000));
    EXPECT_TRUE(folder.Exists("Preview.bmp"));

    // B5 accepted: the preview and its cache file go, and a colour-mode change renders nothing.
    boxes->SetAnswer(IDOK);
    ChooseComboItem(page, 10028, 1);
    ASSERT_TRUE(boxes->WaitFor(2));
    EXPECT_TRUE(WaitUntil([&] { return !folder.Exists("Preview.bmp"); }, 5000));
    EXPECT_EQ(ComboSelection(GetDlgItem(page, 10028)), 1);
    from = LogLines().size();
    ChooseComboItem(page, kColourMode, 1);
    ASSERT_TRUE(WaitUntil([&] { return ComboSelection(GetDlgItem(page, kColourMode)) == 1; }, 5000));

    // Without a preview a scan-size change asks nothing.
    ChooseComboItem(page, 10028, 2);
    ASSERT_TRUE(WaitUntil([&] { return ComboSelection(GetDlgItem(page, 10028)) == 2; }, 5000));
    Click(main, 10001);
    EXPECT_NE(host->WaitForExit(), STILL_ACTIVE);
    EXPECT_EQ(RunsSince(from).size(), 0u) << "no preview, nothing matched";
    EXPECT_EQ(boxes->Count(), 2u);
}

// The colour-mode classes on the General Setting page reconfigure the Image Adjust pages and the
// colour choice: black-and-white hides the channel combo, disables the Level and HSB pages and
// offers the threshold; grey keeps the channel combo on RGB, disabled, and the HSB page's
// brightness only; colour enables it all.
TEST_F(ColorMatch, ColourModeClassesReconfigureTheAdjustmentPages) {
    ASSERT_NO_FATAL_FAILURE(StartAdvanced(kNoWatcher));
    HWND page = GetDlgItem(main, 10074), adjust = GetDlgItem(main, 10080);
    HWND channel = GetDlgItem(adjust, 10034), level = GetDlgItem(adjust, 10108), hsb = GetDlgItem(adjust, 10109);
    HWND general = GetDlgItem(adjust, 10105);
    const struct {
        const char* what;
        int mode;
        bool channelShown, channelEnabled, pagesEnabled, hue, threshold, choice;
    } cases[] = {
        {"Black and White", 0, false, false, false, false, true, false},
        {"Grayscale(8bit)", 1, true, false, true, false, false, false},
        {"Color(48bit)", 4, true, true, true, true, false, true},
        {"Grayscale(16bit)", 2, true, false, true, false, false, false},
        {"Color(24bit)", 3, true, true, true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChooseComboItem(page, kColourMode, c.mode);
        // The handler's last visible step: the General Adjust page's threshold edit.
        ASSERT_TRUE(WaitUntil([&] {
            return ComboSelection(GetDlgItem(page, kColourMode)) == c.mode &&
                   (IsWindowEnabled(GetDlgItem(general, 10049)) != 0) == c.threshold &&
                   (IsWindowEnabled(GetDlgItem(main, kBeautiful)) != 0) == c.choice;
        }, 5000));
        // The Image Adjust page is behind its tab: the combo's own visibility.
        EXPECT_EQ((GetWindowLongA(channel, GWL_STYLE) & WS_VISIBLE) != 0, c.channelShown);
        if (c.channelShown) EXPECT_EQ(IsWindowEnabled(channel) != 0, c.channelEnabled);
        if (!c.channelEnabled && c.channelShown) EXPECT_EQ(ComboSelection(channel), 0) << "RGB";
        EXPECT_EQ(IsWindowEnabled(level) != 0, c.pagesEnabled);
        EXPECT_EQ(IsWindowEnabled(hsb) != 0, c.pagesEnabled);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(hsb, 10043)) != 0, c.hue) << "hue";
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(hsb, 10108)) != 0, c.pagesEnabled) << "HSB brightness";
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(general, 10040)) != 0, !c.threshold) << "brightness";
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(main, kCommon)) != 0, c.choice);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, kDescreen)) != 0, c.mode == 1 || c.mode == 3) << "descreen";
    }
}

// Primary mode matches its preview as colour, without the grey pre-gamma, on the platen.
TEST_F(ColorMatch, APrimaryPreviewIsMatchedAsColour) {
    ASSERT_NO_FATAL_FAILURE(StartHost());
    ASSERT_TRUE(IsWindowVisible(GetDlgItem(main, 10016))) << "a fresh folder starts in Primary mode";
    const size_t from = LogLines().size();
    Click(main, 10016);
    ASSERT_TRUE(WaitUntil([&] { return folder.Exists("Preview.bmp") && IsWindowEnabled(GetDlgItem(main, 10016)); }, 60000))
        << host->Errors();
    const std::vector<LibraryRun> runs = WaitForRuns(from, 1);
    ASSERT_EQ(runs.size(), 1u);
    const ScanBitmap preview = ScanBitmap::FromFile(folder.File("Preview.bmp"));
    ExpectWholeRun(runs[0], preview.Width(), preview.Height());
    EXPECT_EQ(runs[0].format, 2);
    EXPECT_EQ(runs[0].flags, 18);
    EXPECT_EQ(runs[0].kind, 3);
    EXPECT_EQ(runs[0].folder, Folder("ColorICM\\"));
    EXPECT_EQ(boxes->Count(), 0u);
}
