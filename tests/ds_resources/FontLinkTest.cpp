// The test prefix draws Chinese text in the dialog fonts: the fonts the windows use find glyphs
// for the Chinese build's texts (scripts/wine-run links them to the CJK font).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

TEST(FontLink, DialogFontsHaveChineseGlyphs) {
    const std::wstring text = L"\u626b\u63cf\u5c91\u6714";  // scan, and the brand
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    for (const wchar_t* face : {L"Tahoma", L"Arial", L"MS Shell Dlg"}) {
        SCOPED_TRACE(std::string(face, face + wcslen(face)));
        HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
        ASSERT_NE(font, nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        WORD glyphs[8] = {};
        ASSERT_EQ(GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs,
                                   GGI_MARK_NONEXISTING_GLYPHS),
                  static_cast<DWORD>(text.size()));
        for (size_t i = 0; i < text.size(); ++i) EXPECT_NE(glyphs[i], 0xFFFF) << "no glyph for character " << i;
        SelectObject(dc, old);
        DeleteObject(font);
    }
    DeleteDC(dc);
}
