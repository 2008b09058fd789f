// Both builds of the data source hold the window's whole resource set, read back from the built
// modules: every dialog template with its controls, the combo lists, every string (the Chinese
// build translated), every bitmap at its size with its signature block, and the four cursors.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <set>
#include <string>

#include "ProductFolder.h"
#include "ResourceReader.h"
#include "afxtextids.h"

using namespace restest;

namespace {

// The language is also the folder name: "en" leads to the module in the en folder under the
// program folder.
std::string ModulePath(const std::string& language) { return z58test::ProgramFolder() + language + "\\KOVALTE Z58.ds"; }

// The parameter is the language folder of the build under test. Each test gets its own fixture, so
// the module is loaded before the body and released after it.
class ResourceSet : public ::testing::TestWithParam<const char*> {
protected:
    // A fatal failure here keeps the test body from running, so a module that did not load is
    // reported once with its path instead of as a series of missing resources.
    void SetUp() override { ASSERT_NE(module.Handle(), nullptr) << ModulePath(GetParam()); }
    bool English() const { return std::string(GetParam()) == "en"; }
    // Loaded while the fixture is constructed, which comes before SetUp; googletest has already
    // set the parameter by then.
    Module module{ModulePath(GetParam())};
};

// ---- dialog templates -------------------------------------------------------------------------

enum Kind { OwnerDraw, DropList, BitmapStatic, Static, Edit, Trackbar, Progress };

// One control a template must hold. The defaults mean "not checked", so a row such as {10024,
// DropList} pins just the id and the kind.
struct Expected {
    DWORD id;
    Kind kind;
    // Zero demands nothing, since masking with 0 gives 0 on both sides of the comparison.
    DWORD style = 0;                   // further style bits that must be set
    // The four values go together: CheckControl looks at x alone to decide whether to compare
    // them, so give all of them or none.
    short x = -1, y = -1, cx = -1, cy = -1;  // dialog units, where the design gives them
};

// The ASSERT leaves only this function, so a missing control does not stop the caller from
// checking the remaining ones.
void CheckControl(const Dialog& d, const Expected& e) {
    SCOPED_TRACE("control " + std::to_string(e.id));
    const Control* c = d.Find(e.id);
    ASSERT_NE(c, nullptr);
    switch (e.kind) {
    case OwnerDraw:
        EXPECT_EQ(c->cls, L"button");
        // Button types are numbers in the low bits, not separate flags, so the whole field is
        // compared; testing a single bit could accept another type.
        EXPECT_EQ(c->style & BS_TYPEMASK, DWORD(BS_OWNERDRAW));
        EXPECT_TRUE(c->title.empty()) << "the bitmaps carry the text";
        break;
    case DropList:
        EXPECT_EQ(c->cls, L"combobox");
        // The low two bits hold the combo type: simple is 1, dropdown is 2 and drop-down list is
        // 3. Testing for a nonzero result would accept all three.
        EXPECT_EQ(c->style & 3, DWORD(CBS_DROPDOWNLIST));
        break;
    case BitmapStatic:
        EXPECT_EQ(c->cls, L"static");
        EXPECT_EQ(c->style & SS_TYPEMASK, DWORD(SS_BITMAP));
        break;
    case Static: EXPECT_EQ(c->cls, L"static"); break;
    case Edit: EXPECT_EQ(c->cls, L"edit"); break;
    case Trackbar: EXPECT_EQ(c->cls, L"msctls_trackbar32"); break;
    case Progress: EXPECT_EQ(c->cls, L"msctls_progress32"); break;
    }
    // Requires the listed bits and tolerates others. For a disabled trackbar both TBS_NOTICKS and
    // WS_DISABLED must be set, while WS_VISIBLE may be either.
    EXPECT_EQ(c->style & e.style, e.style);
    if (e.x >= 0) {
        EXPECT_EQ(c->x, e.x);
        EXPECT_EQ(c->y, e.y);
        EXPECT_EQ(c->cx, e.cx);
        EXPECT_EQ(c->cy, e.cy);
    }
}

// What one dialog must look like. A zero size, a null font or a zero point size turns off the
// matching check, but the control list is compared in full.
struct Template {
    WORD id;
    DWORD style;       // WS_POPUP or WS_CHILD, and WS_CAPTION for the information box
    short cx, cy;      // dialog units, where the design gives them (else 0)
    const wchar_t* font;
    WORD pointSize;    // with the font, where the design gives it
    std::vector<Expected> controls;
};

// Control ids are unique only within a dialog: 10080 is an owner-drawn button in dialog 10154 and
// a bitmap static in 10158. Each list must therefore stay with its own template.
std::vector<Template> Templates() {
    std::vector<Template> t;
    // The list is built in steps because the owner-drawn buttons share one kind; the controls that
    // differ are appended after the loop.
    Template main{10008, WS_POPUP, 0, 0, nullptr, 0, {}};
    for (DWORD id : {10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010, 10011, 10012, 10013,
                     10014, 10015, 10016, 10017, 10018, 10019, 10020, 10021, 10022, 10023, 10024, 10025, 10061,
                     10084, 10088, 10089, 10090, 10099, 10101})
        main.controls.push_back({id, OwnerDraw});
    main.controls.push_back({10086, DropList});
    main.controls.push_back({10093, BitmapStatic, SS_NOTIFY});
    main.controls.push_back({10094, BitmapStatic, SS_NOTIFY});
    t.push_back(main);
    t.push_back({10004, WS_POPUP, 0, 0, nullptr, 0,
                 {{10001, Progress}, {10003, OwnerDraw}, {1042, Static}, {1043, Static}, {1044, Static},
                  {1045, Static}}});
    t.push_back({10074, WS_CHILD, 0, 0, nullptr, 0,
                 {{10024, DropList}, {10025, DropList}, {10026, DropList}, {10027, DropList}, {10028, DropList},
                  {10029, BitmapStatic, SS_NOTIFY}, {10030, BitmapStatic, SS_NOTIFY}}});
    t.push_back({10080, WS_CHILD, 145, 132, L"Arial", 10,
                 {{10030, OwnerDraw}, {10031, OwnerDraw}, {10032, OwnerDraw}, {10033, OwnerDraw}, {10034, DropList}}});
    // Here the geometry is pinned too. The first row reads: trackbar 10036, no ticks and disabled,
    // at 30,8 with a size of 74 by 13 dialog units.
    t.push_back({10105, WS_CHILD, 174, 85, L"Arial", 10,
                 {{10036, Trackbar, TBS_NOTICKS | WS_DISABLED, 30, 8, 74, 13},
                  {10038, Trackbar, TBS_NOTICKS | WS_DISABLED, 30, 22, 74, 13},
                  {10037, Trackbar, TBS_NOTICKS | WS_DISABLED, 30, 37, 74, 13},
                  {10039, Trackbar, TBS_NOTICKS, 30, 51, 74, 13},
                  {10040, Edit, ES_AUTOHSCROLL | WS_DISABLED, 111, 8, 24, 9},
                  {10047, Edit, ES_AUTOHSCROLL | WS_DISABLED, 111, 22, 24, 9},
                  {10042, Edit, ES_AUTOHSCROLL | WS_DISABLED, 111, 36, 24, 9},
                  {10049, Edit, ES_NUMBER, 111, 51, 24, 9},
                  {10102, DropList, 0, 39, 67, 92, 41},
                  {10106, BitmapStatic, 0, 15, 25, 38, 13},
                  {10107, BitmapStatic, 0, 15, 47, 40, 13}}});
    t.push_back({10107, WS_CHILD, 174, 85, L"Arial", 10,
                 {{10042, Edit, ES_NUMBER, 103, 23, 30, 10}, {10043, Edit, ES_NUMBER, 103, 53, 30, 10}}});
    t.push_back({10108, WS_CHILD, 174, 85, L"Arial", 10,
                 {{10048, Edit, ES_AUTOHSCROLL, 37, 0, 24, 9}, {10042, Edit, ES_AUTOHSCROLL, 71, 0, 24, 9},
                  {10047, Edit, ES_AUTOHSCROLL, 102, 1, 24, 9}, {10044, Edit, ES_NUMBER, 42, 75, 24, 9},
                  {10046, Edit, ES_NUMBER, 98, 75, 24, 9}}});
    t.push_back({10109, WS_CHILD, 174, 85, L"Arial", 10,
                 {{10043, Edit, ES_AUTOHSCROLL, 105, 16, 29, 9}, {10044, Edit, ES_AUTOHSCROLL, 105, 37, 29, 9},
                  {10108, Edit, ES_AUTOHSCROLL, 104, 61, 29, 9}}});
    t.push_back({10120, WS_POPUP, 0, 0, nullptr, 0,
                 {{10025, DropList}, {10026, DropList}, {10027, DropList}, {10028, DropList}, {10052, OwnerDraw},
                  {10053, OwnerDraw}, {10054, OwnerDraw}, {10055, OwnerDraw}, {10056, OwnerDraw}, {10002, OwnerDraw},
                  {IDOK, OwnerDraw}, {IDCANCEL, OwnerDraw}}});
    // The empty list is itself a check, because the test compares the counts: this dialog must
    // have no controls.
    t.push_back({10146, WS_CHILD, 0, 0, nullptr, 0, {}});
    t.push_back({10152, WS_POPUP, 0, 0, nullptr, 0, {{10075, Trackbar}, {10074, Edit}, {IDOK, OwnerDraw}}});
    t.push_back({10153, WS_POPUP, 100, 174, L"Arial", 10, {{10076, OwnerDraw}, {10077, OwnerDraw}, {10078, OwnerDraw}}});
    t.push_back({10154, WS_POPUP, 122, 115, L"Arial", 10,
                 {{10079, OwnerDraw}, {10080, OwnerDraw}, {10081, Edit, ES_MULTILINE | ES_READONLY}}});
    // The font name is checked here but the point size is not, as 0 switches that comparison off.
    t.push_back({10157, WS_POPUP | WS_CAPTION, 174, 37, L"Arial", 0, {{10076, Static, 0, 25, 17, 126, 10}}});
    t.push_back({10158, WS_CHILD, 56, 104, L"System", 10, {{10080, BitmapStatic}, {10079, Static}}});
    t.push_back({10176, WS_POPUP, 0, 0, nullptr, 0, {{10108, OwnerDraw}, {IDOK, OwnerDraw}, {IDCANCEL, OwnerDraw}}});
    return t;
}

TEST_P(ResourceSet, DialogTemplatesHoldTheirControls) {
    const auto templates = Templates();
    // Guards the table itself, so that a row dropped by accident does not quietly shrink what the
    // test covers.
    ASSERT_EQ(templates.size(), 16u);
    for (const Template& t : templates) {
        SCOPED_TRACE("dialog " + std::to_string(t.id));
        // Must be a new object on each pass, because ReadDialog appends controls and would
        // otherwise mix two dialogs.
        Dialog d;
        ASSERT_TRUE(module.ReadDialog(t.id, d));
        EXPECT_EQ(d.style & t.style, t.style);
        // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Comparing the masked values
        // means that a template without a caption must have neither, which the check above cannot
        // show as it only looks for bits that are present.
        EXPECT_EQ(d.style & WS_CAPTION, t.style & WS_CAPTION) << "only the information box has a caption";
        if (t.cx) {
            EXPECT_EQ(d.cx, t.cx);
            EXPECT_EQ(d.cy, t.cy);
        }
        if (t.font) {
            EXPECT_EQ(d.font, t.font);
        }
        if (t.pointSize) {
            EXPECT_EQ(d.pointSize, t.pointSize);
        }
        // With the ids in a list all distinct and each one looked up below, equal counts leave no
        // room for an unlisted control.
        EXPECT_EQ(d.controls.size(), t.controls.size());
        for (const Expected& e : t.controls) CheckControl(d, e);
    }
}

TEST_P(ResourceSet, TemplateDetails) {
    Dialog main, adjust, info, film;
    ASSERT_TRUE(module.ReadDialog(10008, main));
    // Hidden until the window shows them.
    for (DWORD id : {10022, 10023, 10024, 10086}) EXPECT_FALSE(main.Find(id)->style & WS_VISIBLE) << id;
    // The title of a bitmap static names its picture, so "#10250" refers to bitmap 10250, which
    // the bitmap test expects at 17 by 16.
    EXPECT_EQ(main.Find(10093)->title, L"#10250");
    EXPECT_EQ(main.Find(10094)->title, L"#10251");
    ASSERT_TRUE(module.ReadDialog(10105, adjust));
    EXPECT_EQ(adjust.Find(10106)->title, L"#10165");
    // This picture is referred to by name rather than by ordinal, so the reader returns the text
    // without a "#". The bitmap test loads it under the same name.
    EXPECT_EQ(adjust.Find(10107)->title, L"IDB_SHARPENESS");
    ASSERT_TRUE(module.ReadDialog(10157, info));
    EXPECT_EQ(info.title, English() ? std::wstring(L"Info") : std::wstring(L"\u63d0\u793a"));
    ASSERT_TRUE(module.ReadDialog(10158, film));
    // A literal text, not a resource reference; an ordinal would have come back as "#11".
    EXPECT_EQ(film.Find(10079)->title, L"11");
    EXPECT_FALSE(film.Find(10079)->style & WS_VISIBLE);
    EXPECT_FALSE(film.Find(10080)->style & WS_VISIBLE);
}

TEST_P(ResourceSet, ResolutionCombosListTheirTenEntries) {
    const std::vector<std::string> resolutions = {"50dpi", "100dpi", "150dpi", "200dpi", "300dpi",
                                                  "400dpi", "600dpi", "1200dpi", "2400dpi", "4800dpi"};
    // Two dialogs carry a resolution combo with the same id, 10026, and each has list data of its
    // own.
    for (WORD dialog : {WORD(10074), WORD(10120)}) {
        auto lists = module.ReadListData(dialog);
        // Checked before the lookup below, because operator[] adds an empty entry for a missing id
        // and would change the size.
        EXPECT_EQ(lists.size(), 1u) << dialog;
        // Comparing the vectors covers the order as well as the texts, so swapping two resolutions
        // fails.
        EXPECT_EQ(lists[10026], resolutions) << dialog;
    }
}

// ---- strings ----------------------------------------------------------------------------------

struct Text {
    // The key that joins a row to the module's string table. A null text in the tested language
    // still requires the string to exist, but leaves its wording open.
    UINT id;
    const wchar_t* en;
    const wchar_t* zh;  // the Chinese text where the design gives it, else nullptr
};

// The complete table: the string test compares its length with the number of strings in the
// module, so a string added to the builds needs a row here, under an id not yet used. Texts are
// compared to the letter, including spaces such as the two at the end of string 82.
const Text kTexts[] = {
    {7, L"Preview", nullptr},
    {9, L"KOVALTE", L"\u5c91\u6714"},
    {11, L"Memory not enough", nullptr},
    {14, L"Intialize scanner error.", nullptr},
    {15, L"Please make sure that the scanner is connected correctly.",
     L"\u8bf7\u786e\u5b9a\u626b\u63cf\u4eea\u662f\u5426\u6b63\u786e\u8fde\u63a5."},
    {16, L"Create UI fail.", L"\u521b\u5efaUI\u5931\u8d25"},
    {17, L"Can't open data source, Please make sure that no other application is using it.", nullptr},
    {18, L"Parameter setting error.", nullptr},
    {22, L"Descreen fail.", L"\u53bb\u7f51\u7eb9\u9519\u8bef."},
    {23, L"Document size is changed, so delete the image?",
     L"\u6587\u6863\u5927\u5c0f\u6539\u53d8\u4e86,\u662f\u5426\u8981\u5220\u9664\u56fe\u50cf?"},
    {25, L"Please input an integer from",
     L"\u8bf7\u8f93\u5165\u4e00\u4e2a\u6b63\u786e\u7684\u6574\u578b\u503c\u4ece\n"},
    {26, L" to", L" \u5230"},
    {27, L".", L"."},
    {29, L"Please input a value from", L"\u8bf7\u8f93\u5165\u4e00\u4e2a\u6b63\u786e\u7684\u503c\u4ece"},
    {31, L"Program is running,Can't stand by!", nullptr},
    {32, L"Program is running,Can't shut down!", nullptr},
    {33, L"Document size is changed, delete the preview image!", nullptr},
    {34, L"Scan Photograph", nullptr},
    {35, L"Scan Magazine", nullptr},
    {36, L"OCR", nullptr},
    {37, L"Scan Photo for Web", nullptr},
    {38, L"Custom", nullptr},
    {39, L"Close", nullptr},
    {40, L"OK", nullptr},
    {41, L"Cancel", nullptr},
    {42, L"Inch", nullptr},
    {43, L"Cm", nullptr},
    {44, L"Quit", nullptr},
    {45, L"Enter Advanced Mode", nullptr},
    {46, L"Enter Primary Mode", nullptr},
    {47, L"Select Scan Size", nullptr},
    {48, L"Drag Preview Image", nullptr},
    {49, L"Change Preview Image Zoom", nullptr},
    {50, L"Open Batch Scan Dialog", nullptr},
    {51, L"Open Setting Dialog", nullptr},
    {52, L"Load Scan Setting", nullptr},
    {53, L"Save Scan Setting", nullptr},
    {54, L"Reset Scan Setting", nullptr},
    {55, L"General Setting", nullptr},
    {56, L"Image Adjust", nullptr},
    {57, L"General Adjust", L"\u4e00\u822c\u8c03\u6574"},
    {58, L"Curves", L"\u4f3d\u739b\u66f2\u7ebf"},
    {59, L"Level", L"\u8272\u9636"},
    {60, L"HSB", L"HSB"},
    {61, L"Open Driver Help File", nullptr},
    {62, L"Scan", nullptr},
    {63, L"Platen", nullptr},
    {64, L"Black and White", nullptr},
    {65, L"Grayscale(8bit)", nullptr},
    {66, L"Grayscale(16bit)", nullptr},
    {67, L"Color(24bit)", nullptr},
    {68, L"Color(48bit)", nullptr},
    {69, L"None", nullptr},
    {70, L"HQ Press(175lpi)", nullptr},
    {71, L"Magazine(135lpi)", nullptr},
    {72, L"Newspaper(85lpi)", nullptr},
    {73, L"A4(8.5x11.69in)", nullptr},
    {74, L"B5(7.16x10.12in)", nullptr},
    {75, L"Letter(8.5x11in)", nullptr},
    {76, L"RGB", L"\u901a\u7528"},
    {77, L"Red", L"\u7ea2"},
    {78, L"Green", L"\u7eff"},
    {79, L"Blue", L"\u84dd"},
    {80, L"Warm up. Please wait......", nullptr},
    {81, L"Scan Job:", nullptr},
    {82, L"Scan to:  ", nullptr},
    {83, L"Image too large, please try again with a lower resolution or select a smaller scan size.",
     L"\u56fe\u50cf\u592a\u5927,\u8bf7\u518d\u7528\u5c0f\u5206\u8fa8\u7387\u6216\u9009\u62e9\u66f4\u5c0f"
     L"\u533a\u57df\u626b\u63cf."},
    {84, L"Disk space is too low, can not scan!", L"\u78c1\u76d8\u7a7a\u95f4\u592a\u5c0f,\u4e0d\u80fd\u626b\u63cf!"},
    {86, L"Scan width is too small, please select at least 24 pixels.",
     L"\u626b\u63cf\u5bbd\u5ea6\u592a\u5c0f,\u8bf7\u9009\u62e9\u5927\u4e8e\u7b49\u4e8e24\u4e2a\u50cf\u7d20."},
    {87, L"Scan height is too small, please select at least 24 pixel!",
     L"\u626b\u63cf\u9ad8\u5ea6\u592a\u5c0f,\u8bf7\u9009\u62e9\u5927\u4e8e\u7b49\u4e8e24\u4e2a\u50cf\u7d20."},
    {89, L"About Driver", nullptr},
    {90, L"Scan Job: 1/1", nullptr},
    {91, L"Only support eight tasks at the same time!", L"\u540c\u65f6\u53ea\u80fd\u652f\u63018\u4e2a\u4efb\u52a1!"},
    {92, L"Add", nullptr},
    {98, L"dpi", nullptr},
    {99, L"Custom", L"\u81ea\u5b9a\u4e49"},
    {100, nullptr, nullptr},  // the information box's caption: no text given
    {101, L"The file format is not compatible.", nullptr},
    {103, L"Color Negative Film", nullptr},
    {104, L"Color Positive Film", nullptr},
    {105, L"B&W Negative Film", nullptr},
    {106, L"B&W Positive Film", nullptr},
    {107, L"Negative Film", nullptr},
    {108, L"Positive Film", nullptr},
    {110, L"Please Select  Film !", L"\u8bf7\u81f3\u5c11\u9009\u62e9\u4e00\u5f20\u80f6\u7247!"},
    {112, L"Sharpeness Fail!", nullptr},
    {113, L"Source type is changed, so delete the preview image!", nullptr},
    {114, L"Descreen type is changed, so delete the preview image!", nullptr},
    {115, L"Beautiful", nullptr},
    {116, L"Common", nullptr},
    {117, L"Only surpport six tasks  at the same time!", L"\u540c\u65f6\u53ea\u80fd\u652f\u63016\u4e2a\u4efb\u52a1!"},
    {118, L"KOVALTE Z58", nullptr},
    {120, L"Job", nullptr},
    {121, L"XDPI:", nullptr},
    {122, L"YDPI:", nullptr},
    {123, L"Descreen:", nullptr},
    {124, L"ON", nullptr},
    {125, L"OFF", nullptr},
    {126, L"None", L"\u65e0"},
    {127, L"Sharpen", L"\u9510\u5316"},
    {128, L"Sharpen More", L"\u5f3a\u9510\u5316"},
    {129, L"Custom", nullptr},
    {130, L"Scan Film", nullptr},
    {131, L"Flip Image", nullptr},
    {132, L"Rotate Image 90 Degree Counter-Clockwise ", nullptr},
    {133, L"Rotate Image 90 Degree Clockwise", nullptr},
    {138, L"Please preview before loading multiscan setting", nullptr},
    // The framework's data-exchange prompts, taken from the module's own string table.
    {AFX_IDP_PARSE_INT, L"Please enter an integer.", L"\u8bf7\u8f93\u5165\u4e00\u4e2a\u6574\u6570\u3002"},
    {AFX_IDP_PARSE_REAL, L"Please enter a number.", L"\u8bf7\u8f93\u5165\u4e00\u4e2a\u6570\u5b57\u3002"},
    {AFX_IDP_PARSE_UINT, L"Please enter a positive integer.",
     L"\u8bf7\u8f93\u5165\u4e00\u4e2a\u6b63\u6574\u6570\u3002"},
};

// Texts the same in both builds: a name, a unit, and the full stop the design gives for both.
const std::set<UINT> kSameInBoth = {27, 60, 98};

// One character from U+3000 up is enough, so a text that mixes in Latin letters, such as string 16
// with its "UI", still counts. U+3000 is where the CJK punctuation begins, ahead of the
// ideographs.
bool HasChinese(const std::wstring& s) {
    for (wchar_t c : s)
        if (c >= 0x3000) return true;
    return false;
}

TEST_P(ResourceSet, StringTableHoldsEveryText) {
    // Empty strings never enter this map, so a string emptied in the resource shows up as missing.
    const auto strings = module.Strings();
    for (const Text& t : kTexts) {
        SCOPED_TRACE("string " + std::to_string(t.id));
        auto it = strings.find(t.id);
        // Fatal, since the iterator is dereferenced below; the first missing string ends the test.
        ASSERT_NE(it, strings.end());
        if (English() && t.en) {
            EXPECT_EQ(it->second, t.en);
        } else if (!English() && t.zh) {
            EXPECT_EQ(it->second, t.zh);
        }
    }
    // Every row was found above under its own id, so any surplus in the count is a string without
    // a row.
    EXPECT_EQ(strings.size(), std::size(kTexts)) << "no string beyond the design's";
}

// Not parameterized, because it needs both builds loaded at the same time.
TEST(ResourceSetBoth, ChineseTextsAreTranslations) {
    Module en(ModulePath("en")), zh(ModulePath("zh-CN"));
    const auto english = en.Strings(), chinese = zh.Strings();
    // Without this, two modules that failed to load would compare as equal empty sets and the test
    // would pass.
    ASSERT_FALSE(english.empty());
    std::set<UINT> ids_en, ids_zh;
    for (const auto& [id, text] : english) ids_en.insert(id);
    for (const auto& [id, text] : chinese) ids_zh.insert(id);
    EXPECT_EQ(ids_en, ids_zh) << "both builds have the same strings";
    for (const auto& [id, text] : chinese) {
        SCOPED_TRACE("string " + std::to_string(id));
        auto it = english.find(id);
        // An id found in one build alone was already reported by the set comparison.
        if (it == english.end()) continue;
        if (kSameInBoth.count(id)) {
            EXPECT_EQ(text, it->second);
            continue;
        }
        // Two checks are needed: a reworded English text would pass this one, and only the next
        // line notices that it holds no Chinese.
        EXPECT_NE(text, it->second) << "the Chinese build shows the English text";
        EXPECT_TRUE(HasChinese(text));
    }
}

// ---- bitmaps and cursors --------------------------------------------------------------------

struct Size {
    // The resource ordinal; the bitmap test also derives the expected signature colour from it.
    UINT id;
    int w, h;
};

// Sizes the design gives, or the control rectangles the bitmaps are drawn into.
std::vector<Size> Bitmaps() {
    std::vector<Size> b = {
        // Backgrounds and pictures.
        {10003, 400, 175}, {10009, 600, 505}, {10010, 600, 505}, {10076, 233, 239}, {10082, 267, 365},
        {10106, 260, 186}, {10110, 260, 186}, {10111, 260, 186}, {10112, 260, 186}, {10119, 270, 20},
        {10123, 600, 376}, {10150, 233, 239}, {10154, 400, 175}, {10178, 410, 220}, {10212, 200, 505},
        {10213, 204, 241}, {10215, 86, 86}, {10071, 73, 32}, {10072, 13, 15}, {10073, 13, 15},
        {10250, 17, 16}, {10251, 17, 16}, {10165, 86, 23}, {10113, 164, 15}, {10114, 17, 16},
        {10078, 16, 16}, {10079, 16, 16}, {10223, 10, 10}, {10224, 10, 10},
        {10206, 36, 37}, {10208, 36, 37}, {10209, 36, 37}, {10211, 36, 37},
        {10155, 17, 16}, {10156, 180, 16},
        // Choice buttons.
        {10244, 81, 24}, {10175, 81, 24}, {10247, 100, 24}, {10174, 100, 24},
    };
    // Appends a group of bitmaps that share one size, so that a size is written once for all
    // states of a button.
    auto add = [&b](std::initializer_list<UINT> ids, int w, int h) {
        for (UINT id : ids) b.push_back({id, w, h});
    };
    add({10011, 10012, 10013, 10219, 10220, 10221, 10222}, 20, 20);
    add({10014, 10015, 10016, 10087, 10088, 10089}, 156, 20);
    add({10017, 10018, 10019, 10115, 10026, 10027, 10028, 10091, 10024, 10023, 10025, 10116, 10029, 10030, 10031,
         10117, 10032, 10033, 10034, 10118, 10056, 10057, 10058, 10062, 10063, 10064, 10059, 10060, 10061,
         10226, 10225, 10227, 10229, 10228, 10230, 10232, 10231, 10233},
        70, 21);
    add({10020, 10021, 10022}, 23, 23);
    // Fifteen consecutive ids, with both ends included.
    for (UINT id = 10035; id <= 10049; ++id) b.push_back({id, 229, 52});
    add({10237, 10238, 10239}, 229, 52);
    add({10050, 10051, 10052, 10090, 10053, 10054, 10055, 10136, 10004, 10005, 10007, 10200, 10201, 10202, 10203,
         10204, 10205},
        110, 33);
    add({10065, 10066, 10067, 10068, 10069, 10070, 10147, 10148, 10149}, 96, 29);
    for (UINT id = 10092; id <= 10103; ++id) b.push_back({id, 42, 40});
    add({10140, 10141, 10142, 10143, 10144, 10145}, 16, 16);
    add({10124, 10125, 10126, 10137, 10138, 10139}, 118, 49);
    add({10216, 10217, 10218}, 118, 48);
    return b;
}

TEST_P(ResourceSet, EveryBitmapHasItsSizeAndSignature) {
    const auto bitmaps = Bitmaps();
    // Guards the table against lost rows; change the number together with the list.
    EXPECT_EQ(bitmaps.size(), 164u);
    // The blue byte tells the builds apart, so a picture taken from the other language's build
    // fails even when its id is right.
    const uint32_t blue = English() ? 0x5A : 0xA5;
    std::set<UINT> seen;
    for (const Size& s : bitmaps) {
        SCOPED_TRACE("bitmap " + std::to_string(s.id));
        // insert reports false for an id already present. Together with the count above, this
        // makes it 164 different bitmaps.
        EXPECT_TRUE(seen.insert(s.id).second) << "listed twice";
        Bitmap b = ReadBitmap(module, MAKEINTRESOURCEW(s.id));
        // ReadBitmap returns width 0 for a bitmap it cannot decode. The size checks are fatal
        // because Pixel does no bounds check and the loops below rely on the size.
        ASSERT_EQ(b.width, s.w) << "missing, not 24-bit or of another width";
        ASSERT_EQ(b.height, s.h);
        if (s.id == 10082) {  // the empty preview is uniform grey, without a signature
            for (int y = 0; y < b.height; ++y)
                for (int x = 0; x < b.width; ++x) ASSERT_EQ(b.Pixel(x, y), 0x6E6E6Eu) << x << "," << y;
            continue;
        }
        // Red and green hold the high and low byte of the id. For 10035, which is 0x2733, the
        // English build has 0x27335A and the Chinese one 0x2733A5.
        const uint32_t signature = ((s.id >> 8) << 16) | ((s.id & 0xFF) << 8) | blue;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(b.Pixel(x, y), signature) << x << "," << y;
        // The first pixel diagonally outside the block must have another colour, so a picture
        // filled entirely with its signature fails. The listed bitmaps are at least 10 pixels on
        // each side, so the pixel exists.
        EXPECT_NE(b.Pixel(4, 4), signature) << "the block is 4 x 4";
    }
    // The sharpening label is named, not numbered; its block carries 10166.
    Bitmap sharpness = ReadBitmap(module, L"IDB_SHARPENESS");
    // Fatal for the same reason as above: a missing bitmap has no pixel to read.
    ASSERT_EQ(sharpness.width, 86);
    EXPECT_EQ(sharpness.height, 23);
    // 10166 is 0x27B6, so the English build has 0x27B65A here.
    EXPECT_EQ(sharpness.Pixel(0, 0), ((10166u >> 8) << 16) | ((10166u & 0xFF) << 8) | blue);
}

// The signature contains the id, so two copies of one picture would differ in a plain comparison.
// Leaving out the block makes sure that the visible part of each state differs.
TEST_P(ResourceSet, ButtonStatesLookDifferent) {
    // Each inner list holds pictures of one size, so a difference found here comes from the pixels
    // and not from the dimensions.
    const std::vector<std::vector<UINT>> sets = {
        {10017, 10018, 10019, 10115}, {10050, 10051, 10052, 10090}, {10053, 10054, 10055, 10136},
        {10004, 10005, 10007},        {10035, 10036, 10037},        {10065, 10066, 10067},
        {10092, 10093, 10094},        {10011, 10012, 10013},        {10219, 10220, 10221, 10222},
        {10206, 10208},               {10209, 10211},               {10244, 10175},
        {10247, 10174},               {10078, 10079},               {10223, 10224},
        {10250, 10251},               {10140, 10143},               {10014, 10087}};
    // Each pair within a set is compared once: a set of four gives six comparisons. Pictures from
    // different sets are not compared.
    for (const auto& set : sets)
        for (size_t i = 0; i < set.size(); ++i)
            for (size_t j = i + 1; j < set.size(); ++j)
                EXPECT_TRUE(DifferBeyondSignature(ReadBitmap(module, MAKEINTRESOURCEW(set[i])),
                                                  ReadBitmap(module, MAKEINTRESOURCEW(set[j]))))
                    << set[i] << " and " << set[j];
}

TEST(ResourceSetBoth, BitmapsWithTextHaveAChineseVariant) {
    Module en(ModulePath("en")), zh(ModulePath("zh-CN"));
    // The signature's blue byte differs between the builds, so it has to be left out here too;
    // otherwise pictures without text would also seem to differ.
    auto differ = [&](UINT id) {
        return DifferBeyondSignature(ReadBitmap(en, MAKEINTRESOURCEW(id)), ReadBitmap(zh, MAKEINTRESOURCEW(id)));
    };
    // Text: the warning, the About page, the presets and General Setting backgrounds, a task, Scan, OK, a tab.
    for (UINT id : {10178, 10150, 10123, 10076, 10154, 10035, 10053, 10124, 10065}) EXPECT_TRUE(differ(id)) << id;
    // No text: the same picture in both builds.
    for (UINT id : {10082, 10113, 10114, 10011, 10092, 10250}) EXPECT_FALSE(differ(id)) << id;
}

TEST_P(ResourceSet, FourCursors) {
    // Holds the raw image bytes of each cursor for the comparison at the end, after the handles
    // are gone.
    std::vector<std::vector<uint8_t>> masks;
    for (WORD id : {10083, 10084, 10085, 10086}) {
        SCOPED_TRACE("cursor " + std::to_string(id));
        // A cursor is stored in two parts: the group lists the available images, and each image is
        // a resource of its own under another id.
        auto group = module.Bytes(kCursorGroup, MAKEINTRESOURCEW(id));
        ASSERT_FALSE(group.empty());
        // Picks the image that fits 32 by 32 best and returns its resource id, or 0 on failure.
        // The FALSE asks for cursors, not icons.
        int image = LookupIconIdFromDirectoryEx(group.data(), FALSE, 32, 32, LR_MONOCHROME);
        ASSERT_NE(image, 0);
        auto bytes = module.Bytes(kCursor, MAKEINTRESOURCEW(image));
        // A cursor image begins with its hotspot, two words that make 4 bytes, so anything useful
        // must be longer than that.
        ASSERT_GT(bytes.size(), 4u);
        // The image bytes are passed with the hotspot still in front, as the call expects for a
        // cursor. 0x00030000 is the format version that Windows documents for this parameter.
        HICON cursor = CreateIconFromResourceEx(bytes.data(), static_cast<DWORD>(bytes.size()), FALSE, 0x00030000,
                                                32, 32, LR_MONOCHROME);
        ASSERT_NE(cursor, nullptr);
        ICONINFO info{};
        // GetIconInfo creates new bitmaps that the caller owns, hence the DeleteObject calls
        // below.
        ASSERT_TRUE(GetIconInfo(cursor, &info));
        EXPECT_FALSE(info.fIcon);
        // The hotspot must lie inside the 32 by 32 image, so 31 is the largest value allowed.
        EXPECT_LT(info.xHotspot, 32u);
        EXPECT_LT(info.yHotspot, 32u);
        BITMAP mask{};
        GetObjectW(info.hbmMask, sizeof mask, &mask);
        EXPECT_EQ(mask.bmWidth, 32);
        // Without a colour bitmap, the mask stacks the two halves on top of each other: 2 * 32 =
        // 64 rows.
        EXPECT_EQ(mask.bmHeight, 64) << "monochrome: AND and XOR halves";
        masks.emplace_back(bytes.begin(), bytes.end());
        DeleteObject(info.hbmMask);
        // A monochrome cursor has no colour bitmap, so this handle may be null.
        if (info.hbmColor) DeleteObject(info.hbmColor);
        DestroyIcon(cursor);
    }
    // Four cursors give six pairs. The bytes include the hotspot, so two cursors with the same
    // picture but different hotspots count as different.
    for (size_t i = 0; i < masks.size(); ++i)
        for (size_t j = i + 1; j < masks.size(); ++j) EXPECT_NE(masks[i], masks[j]) << "cursors " << i << ", " << j;
}

// Runs each TEST_P once per build, under names ending in /English or /Chinese. The names are
// chosen by comparing text, as comparing the char pointers themselves would not be reliable.
INSTANTIATE_TEST_SUITE_P(Builds, ResourceSet, ::testing::Values("en", "zh-CN"),
                         [](const auto& info) { return std::string(info.param) == "en" ? "English" : "Chinese"; });

}  // namespace
