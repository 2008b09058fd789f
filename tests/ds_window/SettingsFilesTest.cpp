// The settings files through the real host: what a fresh folder keeps after enable and Quit,
// damaged files read as missing with a sound next save, and a stored setting coming back into the
// General Setting page.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HostWindowFixture.h"
#include "WindowDriver.h"
#include "WindowSession.h"

using namespace z58win;

namespace {

using Bytes = std::vector<unsigned char>;

void Put(Bytes& f, int32_t v) {
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
}
void PutFloat(Bytes& f, float v) {
    int32_t bits;
    memcpy(&bits, &v, 4);
    Put(f, bits);
}
Bytes Words(std::initializer_list<int32_t> values) {
    Bytes f;
    for (int32_t v : values) Put(f, v);
    return f;
}
int32_t WordAt(const Bytes& f, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | f.at(at + i);
    return static_cast<int32_t>(v);
}
// The words that differ between two files of the same length, as "offset: got/expected".
std::string WordDifferences(const Bytes& got, const Bytes& expected) {
    if (got.size() != expected.size()) return "sizes " + std::to_string(got.size()) + "/" + std::to_string(expected.size());
    std::string d;
    for (size_t at = 0; at + 4 <= got.size(); at += 4)
        if (WordAt(got, at) != WordAt(expected, at))
            d += std::to_string(at) + ": " + std::to_string(WordAt(got, at)) + "/" + std::to_string(WordAt(expected, at)) + " ";
    return d;
}

// MainSettings.dat of a fresh start: platen, Color(24bit), 50dpi, no descreen, A4, Auto adjust
// forced off, Auto cut off, custom 50 dpi, a host with 16-bit channels, warn before large scans.
const Bytes kFreshMainSettings = Words({0, 3, 0, 0, 0, 0, 0, 50, 0, 1});

// A single-setting Param.dat in grey 8-bit (combo index 1): the head, thirteen fields, the grey
// block with brightness 20, contrast -10, gamma 1.5, threshold 77, sharpness 1, curve points
// (64,60)-(192,200), an identity curve, levels 5/250/10/245 with middle 128, HSB 0/0/140, the three
// modified flags and the page.
Bytes GreyParam(int32_t resolution, int32_t descreen, int32_t channel, int32_t page) {
    Bytes f = Words({0, 0, 0, 0, 0, 0});
    for (int32_t v : {0, resolution, 0, 1, descreen, 0, 0, 50, channel, 1, 0, 0, 0}) Put(f, v);
    Put(f, 20);
    Put(f, -10);
    PutFloat(f, 1.5f);
    Put(f, 77);
    Put(f, 1);
    for (int32_t v : {64, 60, 192, 200}) Put(f, v);
    for (int i = 0; i < 256; ++i) Put(f, i);
    for (int32_t v : {5, 250, 10, 245}) Put(f, v);
    PutFloat(f, 128.0f);
    for (int32_t v : {0, 0, 140, 1, 0, 1, page}) Put(f, v);
    return f;
}

class SettingsFiles : public HostWindow {
public:
    // One enable and Quit; the General Setting page's combo selections while it ran.
    std::vector<int> EnableAndQuit() {
        std::vector<int> selections;
        StartHost(kNoWatcher);
        if (!main) return selections;
        HWND page = GetDlgItem(main, 10074);
        for (int id : {10024, 10025, 10026, 10027, 10028}) selections.push_back(ComboSelection(GetDlgItem(page, id)));
        Click(main, 10001);
        EXPECT_NE(host->WaitForExit(), STILL_ACTIVE);
        return selections;
    }
};

// The names of the files in the module folder.
std::vector<std::string> FolderFiles(const ModuleFolder& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(folder.File("*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SettingsFiles, AFreshFolderKeepsExactlyTheThreeFilesOfAPlatenSave) {
    z58test::MessageBoxWatcher boxes(IDOK, 20, 0);
    const std::vector<std::string> before = FolderFiles(folder);
    EnableAndQuit();
    // Beside the modules and the harness's own logs, the window left exactly its three files.
    std::vector<std::string> added;
    for (const std::string& name : FolderFiles(folder))
        if (std::find(before.begin(), before.end(), name) == before.end() && name != "host.out" && name != "host.err" &&
            name != "dsm.log" && name != "sti.log")
            added.push_back(name);
    EXPECT_EQ(added, (std::vector<std::string>{"MainSettings.dat", "Param.dat", "SimpleSettings.dat"}));
    // SimpleSettings.dat: Primary mode, the platen, then the selection.
    const Bytes simple = folder.Read("SimpleSettings.dat");
    ASSERT_EQ(simple.size(), 24u);
    EXPECT_EQ(Bytes(simple.begin(), simple.begin() + 8), Words({1, 0}));
    EXPECT_EQ(folder.Read("MainSettings.dat"), kFreshMainSettings);
    EXPECT_EQ(folder.Read("SimpleSettings.dat").size(), 24u);
    EXPECT_FALSE(folder.Exists("FilmSettings.dat"));
    // Param.dat: the head (16-bit host, one setting, platen, unturned), then the page's choices
    // (platen, 50dpi, A4, Color(24bit)), channel RGB and the colour block of 4360 bytes.
    const Bytes param = folder.Read("Param.dat");
    ASSERT_EQ(param.size(), 4436u);
    EXPECT_EQ(Bytes(param.begin(), param.begin() + 40), Words({0, 0, 0, 0, 0, 0, 0, 0, 0, 3}));
    EXPECT_EQ(WordAt(param, 56), 0) << "channel";
    // The colour block: 4 x 12 bytes of General Adjust values, threshold and sharpness, then the RGB
    // curve's points and its 256 entries from 0 to 255.
    const size_t block = 76;
    EXPECT_EQ(WordAt(param, block + 48), 128) << "threshold";
    const size_t rgbCurve = block + 56 + 16;
    for (int i : {0, 1, 128, 255}) EXPECT_EQ(WordAt(param, rgbCurve + 4 * i), i) << "curve entry " << i;
    // The levels of channel 0: output 0..255, input 0..255.
    const size_t levels = block + 56 + 4 * 1040;
    EXPECT_EQ(Bytes(param.begin() + levels, param.begin() + levels + 16), Words({0, 255, 0, 255}));
    EXPECT_EQ(WordAt(param, param.size() - 4), 0) << "the General Setting page";
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(SettingsFiles, DamagedMainSettingsReadAsMissingAndTheNextSaveIsSound) {
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"cut after 9 bytes", Bytes(9, 1)},
        {"colour mode 7", Words({0, 7, 0, 0, 0, 0, 0, 50, 0, 1})},
        {"source -1", Words({-1, 3, 0, 0, 0, 0, 0, 50, 0, 1})},
        {"resolution 11", Words({0, 3, 11, 0, 0, 0, 0, 50, 0, 1})},
        {"custom resolution 0 with Custom chosen", Words({0, 3, 10, 0, 0, 0, 0, 0, 0, 1})},
        {"scan size 3", Words({0, 3, 0, 0, 3, 0, 0, 50, 0, 1})},
        {"descreen 9", Words({0, 3, 0, 9, 0, 0, 0, 50, 0, 1})},
    };
    z58test::MessageBoxWatcher boxes(IDOK, 20, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(folder.Write("MainSettings.dat", c.file));
        EXPECT_EQ(EnableAndQuit(), (std::vector<int>{0, 3, 0, 0, 0}));
        EXPECT_EQ(folder.Read("MainSettings.dat"), kFreshMainSettings);
    }
    EXPECT_EQ(boxes.Count(), 0u) << "no message and no \"Create UI fail.\"";
}

TEST_F(SettingsFiles, StoredChoicesComeBackAndAHostChangeLandsOnColour24) {
    const struct {
        const char* what;
        Bytes file;
        std::vector<int> shown;
    } cases[] = {
        {"Letter, 4800dpi, grey 8-bit", Words({0, 1, 9, 0, 2, 1, 1, 50, 0, 0}), {0, 1, 9, 0, 2}},
        {"Custom 3200 dpi keeps descreening", Words({0, 3, 10, 2, 0, 0, 0, 3200, 0, 1}), {0, 3, 10, 2, 0}},
        {"Custom 3201 dpi has none", Words({0, 3, 10, 2, 0, 0, 0, 3201, 0, 1}), {0, 3, 10, 0, 0}},
        {"written under an 8-bit host", Words({0, 1, 0, 0, 0, 0, 0, 50, 1, 1}), {0, 3, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(folder.Write("MainSettings.dat", c.file));
        EXPECT_EQ(EnableAndQuit(), c.shown);
        const Bytes kept = folder.Read("MainSettings.dat");
        ASSERT_EQ(kept.size(), 40u);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(WordAt(kept, 4 * i), c.shown[i]) << "field " << i;
        EXPECT_EQ(WordAt(kept, 20), 0) << "Auto adjust is forced off";
    }
}

// Advanced mode loads Param.dat when the window opens; its next save writes the same setting back.
TEST_F(SettingsFiles, ParamDatComesBackInTheWindowAndGoesOutUnchanged) {
    ASSERT_TRUE(folder.Write("SimpleSettings.dat", Words({0, 0, 0, 0, 266, 364})));
    ASSERT_TRUE(folder.Write("MainSettings.dat", Words({0, 1, 0, 0, 0, 0, 0, 50, 0, 1})));
    const Bytes grey = GreyParam(4, 1, 0, 0);
    ASSERT_EQ(grey.size(), 24u + 52u + 1108u);
    ASSERT_TRUE(folder.Write("Param.dat", grey));
    EXPECT_EQ(EnableAndQuit(), (std::vector<int>{0, 1, 4, 1, 0}));
    // A grey setting stores the threshold but loading it leaves the page's own (128) in place.
    Bytes expected = grey;
    const Bytes threshold = Words({128});
    std::copy(threshold.begin(), threshold.end(), expected.begin() + 24 + 52 + 12);
    EXPECT_EQ(WordDifferences(folder.Read("Param.dat"), expected), "");
}

TEST_F(SettingsFiles, DamagedParamDatIsNotLoadedAndTheNextSaveIsSound) {
    ASSERT_TRUE(folder.Write("SimpleSettings.dat", Words({0, 0, 0, 0, 266, 364})));
    Bytes shortFile = GreyParam(4, 1, 0, 0);
    shortFile.resize(300);
    Bytes eightBit = GreyParam(4, 1, 0, 0);
    eightBit[0] = 1;
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"cut inside the curve", shortFile},
        {"written under an 8-bit host", eightBit},
        {"channel 7", GreyParam(4, 1, 7, 0)},
        {"page 5", GreyParam(4, 1, 0, 5)},
        {"resolution 12", GreyParam(12, 1, 0, 0)},
        {"descreen 4", GreyParam(4, 4, 0, 0)},
        {"eight bytes", Bytes(8, 0xFF)},
    };
    z58test::MessageBoxWatcher boxes(IDOK, 20, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(folder.Write("MainSettings.dat", kFreshMainSettings));
        ASSERT_TRUE(folder.Write("Param.dat", c.file));
        const std::vector<int> shown = EnableAndQuit();
        ASSERT_EQ(shown.size(), 5u);
        EXPECT_LE(shown[2], 10);
        const Bytes param = folder.Read("Param.dat");
        // The next save is a whole file of the page's mode (grey when the load got that far).
        EXPECT_TRUE(param.size() == 4436u || param.size() == 24u + 52u + 1108u) << param.size();
        EXPECT_EQ(WordAt(param, 0), 0);
        const int32_t channel = WordAt(param, 56);
        EXPECT_TRUE(channel >= 0 && channel <= 3) << channel;
        const int32_t page = WordAt(param, param.size() - 4);
        EXPECT_TRUE(page >= 0 && page <= 2) << page;
    }
    EXPECT_EQ(boxes.Count(), 0u) << "Param.dat is refused silently";
}

// Save Scan Setting writes the header and the body of Param.dat; Load Scan Setting of another file
// brings its choices into the page; a header that differs only in letter case is refused; Reset
// Scan Setting brings the defaults back.
TEST_F(SettingsFiles, SaveAndLoadScanSettingThroughTheFileDialog) {
    ASSERT_TRUE(folder.Write("SimpleSettings.dat", Words({0, 0, 0, 0, 266, 364})));
    ASSERT_TRUE(folder.Write("MainSettings.dat", Words({0, 1, 0, 0, 0, 0, 0, 50, 0, 1})));
    Bytes isdHeader = {0x0B};
    for (char ch : std::string("KOVALTE Z58")) isdHeader.push_back(static_cast<unsigned char>(ch));
    isdHeader.push_back(0x06);
    for (char ch : std::string("Ver1.0")) isdHeader.push_back(static_cast<unsigned char>(ch));
    Bytes other = isdHeader;
    const Bytes body = GreyParam(7, 0, 0, 0);  // 1200dpi
    other.insert(other.end(), body.begin(), body.end());
    Bytes lowerCase = other;
    lowerCase[2] = 'o';
    ASSERT_TRUE(folder.Write("other.ISD", other));
    ASSERT_TRUE(folder.Write("lower.ISD", lowerCase));

    ASSERT_NO_FATAL_FAILURE(StartHost(kNoWatcher));
    HWND page = GetDlgItem(main, 10074);
    Click(main, 10018);
    ASSERT_TRUE(AnswerFileDialog(host->ProcessId(), folder.File("kept.ISD")));
    ASSERT_TRUE(WaitUntil([&] { return folder.Read("kept.ISD").size() == 19u + 24u + 52u + 1108u; }, 5000));
    const Bytes kept = folder.Read("kept.ISD");
    EXPECT_EQ(Bytes(kept.begin(), kept.begin() + 19), isdHeader);
    EXPECT_EQ(WordAt(kept, 19 + 24 + 12), 1) << "the grey 8-bit entry";

    Click(main, 10017);
    ASSERT_TRUE(AnswerFileDialog(host->ProcessId(), folder.File("other.ISD")));
    EXPECT_TRUE(WaitUntil([&] { return ComboSelection(GetDlgItem(page, 10026)) == 7; }, 5000)) << "1200dpi";

    boxes = std::make_unique<z58test::MessageBoxWatcher>(IDOK, 20, host->ProcessId());
    ChooseComboItem(page, 10026, 2);
    Click(main, 10017);
    ASSERT_TRUE(AnswerFileDialog(host->ProcessId(), folder.File("lower.ISD")));
    ASSERT_TRUE(boxes->WaitFor(1));
    EXPECT_EQ(boxes->Seen().at(0).wideText, L"The file format is not compatible.");
    EXPECT_EQ(ComboSelection(GetDlgItem(page, 10026)), 2) << "nothing loaded";

    // Reset Scan Setting: Color(24bit), 50dpi, no descreen, A4; the next save keeps it.
    Click(main, 10019);
    EXPECT_TRUE(WaitUntil([&] {
        return ComboSelection(GetDlgItem(page, 10025)) == 3 && ComboSelection(GetDlgItem(page, 10026)) == 0;
    }, 5000));
    Click(main, 10001);
    EXPECT_NE(host->WaitForExit(), STILL_ACTIVE);
    EXPECT_EQ(folder.Read("MainSettings.dat"), kFreshMainSettings);
    EXPECT_EQ(folder.Read("Param.dat").size(), 4436u) << "a colour setting";
}

}  // namespace

namespace {

// A multi-job save holds its jobs' rectangles and short job blocks (16 + 4384 bytes each) after
// the head and the job count; loading one with two jobs gives the view two jobs, which the next
// save (Param.dat at Quit) keeps; a count above eight is refused.
TEST_F(SettingsFiles, MultiJobSettingsHaveTheirJobsSizeAndComeBackAsJobs) {
    ASSERT_TRUE(folder.Write("SimpleSettings.dat", Words({0, 0, 0, 0, 266, 364})));
    ASSERT_TRUE(folder.Write("MainSettings.dat", kFreshMainSettings));
    const size_t header = 19, head = 24, job = 16 + 4384;
    ASSERT_NO_FATAL_FAILURE(StartHost(kNoWatcher));
    Click(main, 10014);
    ASSERT_TRUE(WaitUntil([&] { return folder.Exists("Preview.bmp") && IsWindowEnabled(GetDlgItem(main, 10014)); }, 60000));
    Click(main, 10006);  // the batch scan: the selection becomes the first job
    Click(main, 10018);
    ASSERT_TRUE(AnswerFileDialog(host->ProcessId(), folder.File("multi.ISD")));
    ASSERT_TRUE(WaitUntil([&] { return folder.Read("multi.ISD").size() == header + head + 4 + job; }, 5000))
        << folder.Read("multi.ISD").size();
    const Bytes one = folder.Read("multi.ISD");
    EXPECT_EQ(WordAt(one, header + 4), 1) << "the multi-job flag";
    EXPECT_EQ(WordAt(one, header + head), 1) << "one job";

    // Two jobs: the first one twice.
    Bytes two(one.begin(), one.begin() + header + head);
    for (int32_t v : {2}) Put(two, v);
    for (int i = 0; i < 2; ++i) two.insert(two.end(), one.begin() + header + head + 4, one.end());
    ASSERT_TRUE(folder.Write("two.ISD", two));
    Bytes nine = two;
    nine[header + head] = 9;
    ASSERT_TRUE(folder.Write("nine.ISD", nine));

    Click(main, 10017);
    ASSERT_TRUE(AnswerFileDialog(host->ProcessId(), folder.File("two.ISD")));
    boxes = std::make_unique<z58test::MessageBoxWatcher>(IDOK, 20, host->ProcessId());
    Click(main, 10017);
    ASSERT_TRUE(AnswerFileDialog(host->ProcessId(), folder.File("nine.ISD")));
    ASSERT_TRUE(boxes->WaitFor(1));
    EXPECT_EQ(boxes->Seen().at(0).wideText, L"The file format is not compatible.");
    Click(main, 10001);
    EXPECT_NE(host->WaitForExit(), STILL_ACTIVE);
    const Bytes param = folder.Read("Param.dat");
    EXPECT_EQ(param.size(), head + 4 + 2 * job);
    if (param.size() >= head + 4) EXPECT_EQ(WordAt(param, head), 2) << "the two loaded jobs";
    EXPECT_EQ(boxes->Count(), 1u);
}

}  // namespace

namespace {

// Stored settings that name a colour positive film start on the film list; choosing "Platen"
// brings the platen's list back on Color(24bit) with the scan size offered again, and the next
// save keeps the platen.
TEST_F(SettingsFiles, ChoosingThePlatenAfterAFilmSourceBringsThePlatenListBack) {
    ASSERT_TRUE(folder.Write("SimpleSettings.dat", Words({0, 0, 0, 0, 266, 364})));
    ASSERT_TRUE(folder.Write("MainSettings.dat", Words({2, 2, 4, 0, 0, 0, 0, 50, 0, 1})));
    ASSERT_NO_FATAL_FAILURE(StartHost());
    HWND page = GetDlgItem(main, 10074);
    HWND modes = GetDlgItem(page, 10025);
    ASSERT_EQ(ComboCount(modes), 4) << "the film list has no black-and-white";
    EXPECT_EQ(ComboSelection(modes), 2) << "Color(24bit) of the film list";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 10028))) << "no scan size for film";
    ChooseComboItem(page, 10024, 0);
    ASSERT_TRUE(WaitUntil([&] { return ComboCount(modes) == 5; }, 5000));
    EXPECT_EQ(ComboSelection(modes), 3) << "Color(24bit) of the platen list";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 10028)));
    Click(main, 10001);
    EXPECT_NE(host->WaitForExit(), STILL_ACTIVE);
    const Bytes kept = folder.Read("MainSettings.dat");
    ASSERT_EQ(kept.size(), 40u);
    EXPECT_EQ(WordAt(kept, 0), 0) << "the platen";
    EXPECT_EQ(WordAt(kept, 4), 3) << "Color(24bit)";
}

}  // namespace
