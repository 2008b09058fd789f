// The string tables and dialogs of both language builds.
#include <gtest/gtest.h>

#include <string>

#include "DsHost.h"

using namespace dstest;

namespace {

// An expected string by its resource id, with one text for each language build.
struct Text {
    UINT id;
    const wchar_t* en;
    const wchar_t* zh;  // the Chinese build's text
};

// Where both columns are equal, as for id 11, the Chinese build keeps the English text. The
// spelling must match the resources exactly, "Intialize" included.
const Text kTexts[] = {
    {9, L"KOVALTE", L"\u5c91\u6714"},
    {11, L"Memory not enough", L"Memory not enough"},
    {14, L"Intialize scanner error.", L"Intialize scanner error."},
    {15, L"Please make sure that the scanner is connected correctly.",
     L"\u8bf7\u786e\u5b9a\u626b\u63cf\u4eea\u662f\u5426\u6b63\u786e\u8fde\u63a5."},
    {16, L"Create UI fail.", L"\u521b\u5efaUI\u5931\u8d25"},
    {17, L"Can't open data source, Please make sure that no other application is using it.",
     L"Can't open data source, Please make sure that no other application is using it."},
    {18, L"Parameter setting error.", L"Parameter setting error."},
};

// The parameter is the language, which also names the folder below the program folder that holds
// that build.
class Resources : public ::testing::TestWithParam<const char*> {};

TEST_P(Resources, StringTableAndDialogs) {
    const std::string language = GetParam();
    std::string path = ProgramFolder() + language + "\\KOVALTE Z58.ds";
    // Loaded as a data file, the module runs no code and needs no imports resolved; only its
    // resources can be read.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << path;
    for (const Text& t : kTexts) {
        SCOPED_TRACE(t.id);
        wchar_t buffer[256] = {};
        // LoadStringW returns the number of characters copied, so 0 means that the id is missing
        // from the table.
        ASSERT_GT(LoadStringW(module, t.id, buffer, 256), 0);
        EXPECT_EQ(std::wstring(buffer), std::wstring(language == "en" ? t.en : t.zh));
    }
    // Only the presence of both dialog templates is checked; no window is created from them.
    for (WORD dialog : {WORD(10008), WORD(10004)})
        EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(dialog), MAKEINTRESOURCEA(5)), nullptr) << dialog;
    FreeLibrary(module);
}

// The generator maps the parameters to plain words because a test name may not contain the hyphen
// of zh-CN.
INSTANTIATE_TEST_SUITE_P(Builds, Resources, ::testing::Values("en", "zh-CN"),
                         [](const auto& info) { return std::string(info.param) == "en" ? "English" : "Chinese"; });

}  // namespace
