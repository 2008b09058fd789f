// The fax program's pure codecs: recipient list, send settings, string table.
#include <gtest/gtest.h>

#include "FaxSettings.h"
#include "RecipientList.h"
#include "StringTable.h"

using namespace quillax;

namespace {

// A pair counts once both of its lines end in a line feed. In "555\nBob\n777" the last token is
// unterminated, so only 555/Bob comes back, while "\n\n" is one pair of two empty texts. An empty
// phone or name therefore still takes up a place in the list.
TEST(RecipientList, ParseKeepsCompletePairsOnly) {
    struct Case {
        const wchar_t* stored;
        std::vector<std::pair<std::wstring, std::wstring>> expected;
    } cases[] = {
        {L"", {}},
        {L"555\n", {}},
        {L"555\nBob\n777\n", {{L"555", L"Bob"}}},                // trailing phone without name line
        {L"555\nBob\n777", {{L"555", L"Bob"}}},                  // text after the last line feed
        {L"555\n\n777\nAnn\n", {{L"555", L""}, {L"777", L"Ann"}}},
        {L"\n\n", {{L"", L""}}},
    };
    for (const Case& c : cases) {
        auto got = ParseFaxList(c.stored);
        // Stops on a size mismatch, because the loop below indexes the expected pairs by the
        // parsed count.
        ASSERT_EQ(got.size(), c.expected.size()) << c.stored;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Phone, c.expected[i].first);
            EXPECT_EQ(got[i].Name, c.expected[i].second);
            // Pair is the position in the stored value. Here it equals the list index because the
            // parse filters nothing; ListedRecipients below shows the two drifting apart.
            EXPECT_EQ(got[i].Pair, i);
        }
    }
}

// The cut applies to each token on its own: 130 characters and 101 characters both end at 100. The
// surplus is discarded and does not become a further token, so the result is still one pair.
TEST(RecipientList, ParseCutsLongTokensTo100Characters) {
    const std::wstring phone(130, L'1'), name(101, L'n');
    auto got = ParseFaxList(phone + L"\n" + name + L"\n");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Phone, std::wstring(100, L'1'));
    EXPECT_EQ(got[0].Name, std::wstring(100, L'n'));
}

// An entry joins phone and name with '^' and omits the caret when the name is empty. Splitting
// uses the first caret, so "5^a^b" gives phone 5 and name a^b.
TEST(RecipientList, EntriesAndDisplayLines) {
    EXPECT_EQ(MakeEntry(L"555", L"Bob"), L"555^Bob");
    EXPECT_EQ(MakeEntry(L"555", L""), L"555");

    struct Case {
        const wchar_t* entry;
        const wchar_t* phone;
        const wchar_t* name;
    } cases[] = {{L"555^Bob", L"555", L"Bob"}, {L"555", L"555", L""}, {L"5^a^b", L"5", L"a^b"}, {L"^x", L"", L"x"}};
    for (const Case& c : cases) {
        // Both outputs start with old text, so a split that left one of them untouched would show.
        // "555" has to clear the name, not just set the phone.
        std::wstring p = L"old", n = L"old";
        SplitEntry(c.entry, p, n);
        EXPECT_EQ(p, c.phone) << c.entry;
        EXPECT_EQ(n, c.name) << c.entry;
    }
    std::wstring p, n;
    // SplitEntry has its own limit of 255 characters for the name, wider than the 100 that
    // ParseFaxList keeps.
    SplitEntry(L"1^" + std::wstring(300, L'x'), p, n);
    EXPECT_EQ(n.size(), 255u);

    // With the flag set, the name column is exactly 20 characters wide: "Bob" is padded and the
    // 30-character name ends at 't'. Without it a long name runs on in full.
    EXPECT_EQ(DisplayLine(L"555", L"Bob", true), L"555                  Bob                 ");
    const std::wstring name30 = L"abcdefghijklmnopqrstuvwxyz0123";
    EXPECT_EQ(DisplayLine(L"1", name30, true), L"1                    abcdefghijklmnopqrst");
    EXPECT_EQ(DisplayLine(L"1", name30, false), L"1                    " + name30);
    // A cut never splits a surrogate pair.
    const std::wstring withPair = std::wstring(19, L'a') + L"\xD83D\xDE00";
    // Nineteen letters and one surrogate pair make 21 UTF-16 units. A plain cut at 20 would leave
    // half of the pair, so the result drops back to 19.
    EXPECT_EQ(CutText(withPair, 20), std::wstring(19, L'a'));
}

// The rewrites take the stored text and a pair index and return a new text. Replacing a pair with
// two empty texts still leaves its two line feeds, so the pairs behind it keep their indexes.
// Removing index 5 of three pairs returns the text as it was.
TEST(RecipientList, RewritesTouchOnlyTheirPair) {
    const std::wstring stored = L"111\nA\n222\nB\n333\nC\n";
    // Each line break character becomes one space, so "B\r\nb" turns into "B  b" with two spaces.
    struct Case {
        std::wstring got;
        std::wstring expected;
    } cases[] = {
        {ReplacePair(stored, 1, L"999", L"Zed"), L"111\nA\n999\nZed\n333\nC\n"},
        {ReplacePair(stored, 0, L"", L""), L"\n\n222\nB\n333\nC\n"},
        {RemovePair(stored, 0), L"222\nB\n333\nC\n"},
        {RemovePair(stored, 2), L"111\nA\n222\nB\n"},
        {RemovePair(stored, 5), stored},
        // An incomplete tail is kept by Modify and Delete as it was.
        {RemovePair(L"111\nA\n222\nB\n333", 0), L"222\nB\n333"},
        {AppendPair(L"", L"555", L"Bob"), L"555\nBob\n"},
        {AppendPair(stored, L"4", L""), stored + L"4\n\n"},
        // The tail that is never listed cannot merge with the new lines.
        {AppendPair(L"111\nA\n222", L"4", L"D"), L"111\nA\n4\nD\n"},
        {AppendPair(L"111\nA\n222\n", L"4", L"D"), L"111\nA\n4\nD\n"},
        // Line breaks in a text would shift every later pair.
        {AppendPair(L"", L"5\n5", L"B\r\nb"), L"5 5\nB  b\n"},
        {ReplacePair(stored, 0, L"1\n", L"x"), L"1 \nx\n222\nB\n333\nC\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
    // Three line feeds hold one whole pair; the phone 222 ends properly but has no name line, so
    // it is not counted.
    EXPECT_EQ(CountPairs(L"111\nA\n222\n"), 1u);
}

// A number has 1 to 40 characters, at least one ASCII digit and nothing outside the accepted set.
// 'W' passes but "ABCD" does not. The case with an embedded null passes its length of 5
// explicitly, since otherwise the text would end after 555 and be valid.
TEST(RecipientList, OneRuleForPhoneNumbers) {
    const struct {
        std::wstring phone;
        bool valid;
    } cases[] = {
        {L"5551234", true},
        {L"+1 (555) 123-4567", true},
        {L"9W,555.1234*#", true},
        {std::wstring(40, L'1'), true},
        {std::wstring(41, L'1'), false},
        {std::wstring(30000, L'5'), false},
        {L"", false},
        {L"  --  ", false},               // no digit
        {L"555\t1234", false},
        {L"555\r\nATZ", false},
        {std::wstring(L"555\0" L"1", 5), false},
        {L"555;ATH", false},              // ';' would end the dial command
        {L"\xFF15\xFF15\xFF15", false},     // fullwidth digits
        {L"\x0665\x0665\x0665", false},     // Arabic-Indic digits
        {L"555-ABCD", false},
    };
    // The failure message gives the length and at most 20 characters, so the 30,000-digit case
    // stays readable.
    for (const auto& c : cases) EXPECT_EQ(c.valid, IsValidPhoneNumber(c.phone)) << c.phone.size() << " " << std::string(c.phone.begin(), c.phone.end()).substr(0, 20);

    // Reading: refused pairs are counted and left out; the others keep their stored pair index,
    // and a pair without a number (as Modify may store it) is listed.
    size_t refused = 0;
    // The stored pairs are 0: 111, 1: 130 twos, 2: an Arabic-Indic digit, 3: no phone, 4: 444.
    // Pairs 1 and 2 are refused. Even cut to 100 characters, pair 1 would be over the limit of 40,
    // so shortening cannot make it pass.
    const auto listed = ListedRecipients(L"111\nA\n" + std::wstring(130, L'2') + L"\nB\n\x0663\nC\n\nD\n444\nE\n", refused);
    EXPECT_EQ(2u, refused);
    ASSERT_EQ(3u, listed.size());
    EXPECT_EQ(L"111", listed[0].Phone);
    EXPECT_EQ(0u, listed[0].Pair);
    EXPECT_EQ(L"", listed[1].Phone);
    EXPECT_EQ(3u, listed[1].Pair);
    EXPECT_EQ(L"444", listed[2].Phone);
    EXPECT_EQ(4u, listed[2].Pair);
}

TEST(FaxSettings, LoadDefaultsAndMalformedValues) {
    MemorySettingsStore store;
    FaxSettings d = LoadFaxSettings(store);
    EXPECT_EQ(d.DialPrefix, L"");
    EXPECT_EQ(d.ModemInit, L"");
    EXPECT_EQ(d.DialAttempts, L"5");
    EXPECT_EQ(d.RetryWait, L"30");
    EXPECT_EQ(d.FaxClass, 0);
    EXPECT_FALSE(d.EnhText);
    EXPECT_EQ(d.Position, 0);
    EXPECT_EQ(d.Resolution, 0);
    EXPECT_EQ(d.FaxWidth, 0);

    // Wrong registry types and indexes out of range read as the defaults.
    store.values[L"DialPrefix"] = 7u;
    store.values[L"DialAttempts"] = 9u;
    store.values[L"FaxClass"] = 7u;
    // The C++ type of the value selects the registry type it stands for: unsigned for a number,
    // std::wstring for a text. A text "1" is therefore not read as a set flag.
    store.values[L"EnhText"] = std::wstring(L"1");
    store.values[L"Position"] = 2u;
    store.values[L"Resolution"] = 0xFFFFFFFFu;
    // The one valid value among the bad ones; it has to survive, as each value is judged
    // separately.
    store.values[L"FaxWidth"] = 1u;
    FaxSettings m = LoadFaxSettings(store);
    EXPECT_EQ(m.DialPrefix, L"");
    EXPECT_EQ(m.DialAttempts, L"5");
    EXPECT_EQ(m.FaxClass, 0);
    EXPECT_FALSE(m.EnhText);
    EXPECT_EQ(m.Position, 0);
    EXPECT_EQ(m.Resolution, 0);
    EXPECT_EQ(m.FaxWidth, 1);
}

// Two functions save from the same FaxSettings. SaveSetupSettings leaves Position alone, and
// SaveOptionSettings writes Position, Resolution and FaxWidth, so one form does not overwrite the
// other's choice.
TEST(FaxSettings, SaveWritesTheStoredForms) {
    MemorySettingsStore store;
    FaxSettings s;
    s.DialPrefix = L"9,";
    s.ModemInit = L"ATZ";
    // An empty text is saved as the default, 5 or 30. Stored as it is, it would make
    // LoadSendSettings fail, because an empty text is not a whole number there.
    s.DialAttempts = L"";
    s.RetryWait = L"";
    s.FaxClass = 3;
    s.EnhText = true;
    s.Position = 1;
    s.Resolution = 1;
    s.FaxWidth = 0;
    ASSERT_TRUE(SaveSetupSettings(store, s));
    EXPECT_EQ(store.ReadString(L"DialPrefix"), L"9,");
    EXPECT_EQ(store.ReadString(L"ModemInit"), L"ATZ");
    EXPECT_EQ(store.ReadString(L"DialAttempts"), L"5");
    EXPECT_EQ(store.ReadString(L"RetryWait"), L"30");
    EXPECT_EQ(store.ReadDword(L"FaxClass"), 3u);
    EXPECT_EQ(store.ReadDword(L"EnhText"), 1u);
    EXPECT_FALSE(store.ReadDword(L"Position"));   // the options form writes those
    ASSERT_TRUE(SaveOptionSettings(store, s));
    EXPECT_EQ(store.ReadDword(L"Position"), 1u);
    EXPECT_EQ(store.ReadDword(L"Resolution"), 1u);
    EXPECT_EQ(store.ReadDword(L"FaxWidth"), 0u);

    MemorySettingsStore refused;
    refused.readOnly = true;
    EXPECT_FALSE(SaveSetupSettings(refused, s));
    EXPECT_FALSE(SaveOptionSettings(refused, s));
}

// Numbers out of range are corrected, not refused. Attempts below 1 become 1, but a negative wait
// becomes the default 30 while a wait of 0 is kept. Large values go to the two maxima. Only
// Position 1 turns centering off.
TEST(FaxSettings, SendSettingsRangeChecks) {
    struct Case {
        // An empty optional means that the value is absent from the store, which is different from
        // a stored 0.
        std::optional<std::wstring> attempts, wait;
        std::optional<uint32_t> cls, position, resolution, width;
        // The results are 16 bits wide, so the limit must be applied before narrowing: 65536 would
        // otherwise become 0 and 70000 would become 4464.
        uint16_t expAttempts, expWait;
        TFaxClass expClass;
        bool expCenter;
        TFaxResolution expRes;
        TFaxWidth expWidth;
    } cases[] = {
        {{}, {}, {}, {}, {}, {}, 5, 30, fcDetect, true, frNormal, fwNormal},
        {L"-3", L"-1", 0u, 0u, 0u, 0u, 1, 30, fcDetect, true, frNormal, fwNormal},
        {L"0", L"0", 1u, 1u, 1u, 1u, 1, 0, fcClass1, false, frHigh, fwWide},
        {L"+7", L"12", 2u, 2u, 2u, 2u, 7, 12, fcClass2, true, frNormal, fwNormal},
        {L"65536", L"70000", 3u, 1u, 0u, 1u, kMaxDialAttempts, kMaxRetryWait, fcClass2_0, false, frNormal, fwWide},
        {L"99", L"3600", 4u, 0u, 1u, 0u, 99, 3600, fcDetect, true, frHigh, fwNormal},
        {L"5", L"30", 7u, 0xFFFFFFFFu, 0u, 0u, 5, 30, fcDetect, true, frNormal, fwNormal},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        MemorySettingsStore store;
        if (c.attempts) store.values[L"DialAttempts"] = *c.attempts;
        if (c.wait) store.values[L"RetryWait"] = *c.wait;
        if (c.cls) store.values[L"FaxClass"] = *c.cls;
        if (c.position) store.values[L"Position"] = *c.position;
        if (c.resolution) store.values[L"Resolution"] = *c.resolution;
        if (c.width) store.values[L"FaxWidth"] = *c.width;
        store.values[L"DialPrefix"] = std::wstring(L"9,");
        SendSettingsResult r = LoadSendSettings(store);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.settings.DialPrefix, L"9,");
        EXPECT_EQ(r.settings.DialAttempts, c.expAttempts);
        EXPECT_EQ(r.settings.DialRetryWait, c.expWait);
        EXPECT_EQ(r.settings.FaxClass, c.expClass);
        EXPECT_EQ(r.settings.CenterImage, c.expCenter);
        EXPECT_EQ(r.settings.Resolution, c.expRes);
        EXPECT_EQ(r.settings.Width, c.expWidth);
    }
}

// Unlike a missing value, a text that is no whole number gets no default. Spaces, fractions and
// trailing letters are refused, and so is 2147483648, one above INT32_MAX.
TEST(FaxSettings, NotAWholeNumberStopsTheSend) {
    const wchar_t* bad[] = {L"", L"-", L"abc", L"5x", L" 5", L"1.5", L"2147483648", L"99999999999"};
    for (const wchar_t* text : bad) {
        for (const wchar_t* name : {L"DialAttempts", L"RetryWait"}) {
            // A new store for each name leaves the other value missing, and so valid, which ties
            // the error to the text under test.
            MemorySettingsStore store;
            store.values[name] = std::wstring(text);
            SendSettingsResult r = LoadSendSettings(store);
            EXPECT_FALSE(r.ok) << name << L"=" << text;
            EXPECT_EQ(r.error, L"'" + std::wstring(text) + L"' is not a valid integer value");
        }
    }
    // Both ends of the range must parse. The lower one has a magnitude one greater than INT32_MAX,
    // so collecting the digits in a positive int32_t would overflow.
    int32_t v = 0;
    EXPECT_TRUE(ParseWholeNumber(L"-2147483648", v));
    EXPECT_EQ(v, INT32_MIN);
    EXPECT_TRUE(ParseWholeNumber(L"2147483647", v));
    EXPECT_EQ(v, INT32_MAX);
}

// A string id is a language base plus a tag: 1214, 2214 and 3214 are one text in three languages.
// A missing or unknown language falls back to 1000.
TEST(StringTable, LanguagesAndBases) {
    EXPECT_EQ(StringBase(std::nullopt), 1000);
    EXPECT_EQ(StringBase(0u), 1000);
    EXPECT_EQ(StringBase(1u), 2000);
    EXPECT_EQ(StringBase(2u), 3000);
    EXPECT_EQ(StringBase(3u), 1000);
    EXPECT_EQ(StringBase(0xFFFFFFFFu), 1000);
    EXPECT_STREQ(QxString(1214), L"&Send faxes");
    EXPECT_STREQ(QxString(2214), L"(&S)發送傳真");
    EXPECT_STREQ(QxString(3214), L"发送传真");
    EXPECT_STREQ(QxString(3412), L"(&W)重试等待：");
    EXPECT_STREQ(QxString(1207), L"To : $R          $D $T                      From : $I ");
    // Unknown ids give an empty string, not null, which EXPECT_STREQ tells apart. Callers can
    // build a std::wstring from the result without a check.
    EXPECT_STREQ(QxString(1999), L"");
    EXPECT_STREQ(QxString(4214), L"");
    EXPECT_STREQ(QxString(0), L"");
    // Every tag has a text in each language.
    for (int tag : {100, 106, 200, 215, 300, 311, 400, 414})
        for (int base : {1000, 2000, 3000}) EXPECT_STRNE(QxString(base + tag), L"") << base + tag;
}

}  // namespace
