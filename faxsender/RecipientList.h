// The recipient list: the stored value FaxList (phone and name lines, each ended by a line
// feed), the entry list texts ("phone^name" or "phone") and the list-box lines.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace quillax {

constexpr size_t kMaxTokenChars = 100;   // a stored line keeps its first 100 characters when read
constexpr size_t kDisplayColumn = 20;    // phone and name columns of a list-box line
constexpr size_t kMaxFieldChars = 255;   // texts taken from an entry or a job file
constexpr size_t kMaxPhoneChars = 40;    // what a modem's dial command takes, with room for a prefix

struct StoredRecipient {
    std::wstring Phone;
    std::wstring Name;
    size_t Pair = 0;   // index of the recipient's pair in the stored value
};

// Complete pairs only: text after the last line feed and a final phone line without its name
// line are ignored.
std::vector<StoredRecipient> ParseFaxList(const std::wstring& stored);

// The one rule for a phone number, applied where it is typed, stored and read: 1 to 40
// characters, at least one digit, and only the ASCII digits, spaces and + - ( ) . , * # W w.
// (An empty number is no number: Add stores nothing and Modify keeps an empty entry.)
bool IsValidPhoneNumber(const std::wstring& phone);

// The stored pairs that are listed: those with a valid phone number or none at all; refused
// counts the others (they stay stored but are never listed or dialled).
std::vector<StoredRecipient> ListedRecipients(const std::wstring& stored, size_t& refused);

// The entry list text: phone + '^' + name, or the phone alone when the name is empty.
std::wstring MakeEntry(const std::wstring& phone, const std::wstring& name);
// Splits an entry at the first '^' (the name keeps at most 255 characters); without '^' the
// phone is the whole entry and the name is empty.
void SplitEntry(const std::wstring& entry, std::wstring& phone, std::wstring& name);

// TqxMain::CutText: the first n characters (a surrogate pair is never split).
std::wstring CutText(const std::wstring& text, size_t n);
// "%-20s %-20s" of phone and name; each cut to 20 characters when cut is set.
std::wstring DisplayLine(const std::wstring& phone, const std::wstring& name, bool cut);

// Number of complete pairs in the stored value.
size_t CountPairs(const std::wstring& stored);
// Appends a pair after the last complete pair (an incomplete tail, never listed, is dropped so
// that it cannot merge with the new lines).
std::wstring AppendPair(const std::wstring& stored, const std::wstring& phone, const std::wstring& name);
// Writes phone and name in place of pair k; every other token is copied unchanged.
std::wstring ReplacePair(const std::wstring& stored, size_t k, const std::wstring& phone, const std::wstring& name);
// Leaves out both tokens of pair k; every other token is copied unchanged.
std::wstring RemovePair(const std::wstring& stored, size_t k);

}  // namespace quillax
