// Texts of the fax program's forms by number: the language's base (1000 English, 2000
// Traditional Chinese, 3000 Simplified Chinese) plus the control's tag.
#pragma once
#include <cstdint>
#include <optional>

namespace quillax {

constexpr int kLanguageEnglish = 0;
constexpr int kLanguageTraditionalChinese = 1;
constexpr int kLanguageSimplifiedChinese = 2;

// Tags of the program's own messages (beside the forms' tags).
constexpr int kTagInvalidPhone = 500;      // a refused phone number
constexpr int kTagRecipientsLeftOut = 501; // "%u": stored recipients not listed

// The text of entry id, or an empty text when the table has none.
const wchar_t* QxString(int id);
// language × 1000 + 1000; a missing value or one outside 0..2 counts as English.
int StringBase(std::optional<uint32_t> language);

}  // namespace quillax
