/*
 * Turns the stored recipient text into pairs and back, and builds the texts shown for them.
 * Reading goes through Tokens, which splits at line feeds; two tokens in a row make one pair,
 * phone first. The editing functions don't change their input: they rebuild the whole text and
 * return it. A recipient's Pair index is what ties a parsed item to ReplacePair and RemovePair, so
 * it has to come from the same stored text.
 */
#include "RecipientList.h"

#include <cwchar>

namespace quillax {

namespace {

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Tokens ended by a line feed; the text after the last line feed is returned in tail.
std::vector<std::wstring> Tokens(const std::wstring& stored, std::wstring* tail) {
    // An empty line stays as an empty token, so the phone and name positions don't shift.
    // "a\nb\nc" gives the tokens a and b and the tail c.
    std::vector<std::wstring> out;
    size_t start = 0;
    for (size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == L'\n') {
            out.push_back(stored.substr(start, i - start));
            start = i + 1;
        }
    }
    if (tail) *tail = stored.substr(start);
    return out;
}

// A stored line cannot hold a line break: it would shift every later pair.
std::wstring OneLine(std::wstring s) {
    for (wchar_t& c : s)
        if (c == L'\n' || c == L'\r') c = L' ';
    return s;
}

std::wstring PadRight(const std::wstring& s, size_t width) {
    // The size test comes first because the unsigned subtraction would wrap for a longer text.
    return s.size() >= width ? s : s + std::wstring(width - s.size(), L' ');
}

// Rewrites pair k with the given lines, or drops it when replace is false.
std::wstring RewritePair(const std::wstring& stored, size_t k, bool replace, const std::wstring& phone,
                         const std::wstring& name) {
    std::wstring tail;
    std::vector<std::wstring> tokens = Tokens(stored, &tail);
    std::wstring out;
    for (size_t t = 0; t < tokens.size(); ++t) {
        // Tokens 4 and 5 both give t / 2 = 2, so they are pair 2; the even one is the phone. A k
        // past the last pair matches nothing and the text comes back unchanged.
        if (t / 2 == k) {
            if (replace) out += OneLine(t % 2 == 0 ? phone : name) + L"\n";
            continue;
        }
        out += tokens[t] + L"\n";
    }
    return out + tail;
}

}  // namespace

std::wstring CutText(const std::wstring& text, size_t n) {
    if (text.size() <= n) return text;
    // If the last kept character is the first half of a surrogate pair, one less is kept: n = 20
    // then gives 19 characters.
    if (n > 0 && IsHighSurrogate(text[n - 1])) --n;
    return text.substr(0, n);
}

std::vector<StoredRecipient> ParseFaxList(const std::wstring& stored) {
    std::vector<std::wstring> tokens = Tokens(stored, nullptr);
    std::vector<StoredRecipient> out;
    // Pair is the position in the stored text: tokens 4 and 5 become pair 2.
    for (size_t t = 0; t + 1 < tokens.size(); t += 2)
        out.push_back({CutText(tokens[t], kMaxTokenChars), CutText(tokens[t + 1], kMaxTokenChars), t / 2});
    return out;
}

bool IsValidPhoneNumber(const std::wstring& phone) {
    if (phone.empty() || phone.size() > kMaxPhoneChars) return false;
    bool digit = false;
    for (wchar_t c : phone) {
        // wcschr also finds the terminating zero of its string, so an embedded zero character has
        // to be refused separately.
        if (c >= L'0' && c <= L'9') digit = true;
        else if (!wcschr(L" +-().,*#Ww", c) || c == 0) return false;
    }
    return digit;
}

std::vector<StoredRecipient> ListedRecipients(const std::wstring& stored, size_t& refused) {
    std::vector<StoredRecipient> out;
    refused = 0;
    for (StoredRecipient& r : ParseFaxList(stored)) {
        // Kept items retain their Pair: if pair 1 is refused, the second listed item has Pair 2,
        // not 1. The cut to 100 characters cannot make a long number valid, as the limit is 40.
        if (r.Phone.empty() || IsValidPhoneNumber(r.Phone)) out.push_back(std::move(r));
        else ++refused;
    }
    return out;
}

std::wstring MakeEntry(const std::wstring& phone, const std::wstring& name) {
    return name.empty() ? phone : phone + L"^" + name;
}

void SplitEntry(const std::wstring& entry, std::wstring& phone, std::wstring& name) {
    // The first caret decides, so "12^a^b" gives phone 12 and name a^b.
    size_t caret = entry.find(L'^');
    if (caret == std::wstring::npos) {
        phone = entry;
        name.clear();
        return;
    }
    phone = entry.substr(0, caret);
    name = CutText(entry.substr(caret + 1), kMaxFieldChars);
}

std::wstring DisplayLine(const std::wstring& phone, const std::wstring& name, bool cut) {
    const std::wstring p = cut ? CutText(phone, kDisplayColumn) : phone;
    const std::wstring n = cut ? CutText(name, kDisplayColumn) : name;
    return PadRight(p, kDisplayColumn) + L" " + PadRight(n, kDisplayColumn);
}

size_t CountPairs(const std::wstring& stored) {
    return Tokens(stored, nullptr).size() / 2;
}

std::wstring AppendPair(const std::wstring& stored, const std::wstring& phone, const std::wstring& name) {
    std::vector<std::wstring> tokens = Tokens(stored, nullptr);
    std::wstring out;
    // A last phone line without a name is dropped too; otherwise the new phone would be read as
    // its name.
    for (size_t t = 0; t + 1 < tokens.size(); t += 2) out += tokens[t] + L"\n" + tokens[t + 1] + L"\n";
    return out + OneLine(phone) + L"\n" + OneLine(name) + L"\n";
}

std::wstring ReplacePair(const std::wstring& stored, size_t k, const std::wstring& phone, const std::wstring& name) {
    return RewritePair(stored, k, true, phone, name);
}

std::wstring RemovePair(const std::wstring& stored, size_t k) {
    // Later pairs move down by one, so Pair values parsed before the removal no longer fit.
    return RewritePair(stored, k, false, L"", L"");
}

}  // namespace quillax
