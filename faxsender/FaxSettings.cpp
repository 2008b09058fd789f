/*
 * Moves the fax settings between the settings store and two structures. LoadFaxSettings keeps the
 * number fields as text and never fails, while LoadSendSettings parses them and converts the
 * choices into the values a send needs, or returns an error text. Both use the same defaults, 5
 * attempts and a wait of 30. The two save functions write separate groups of values, so neither
 * disturbs the other's.
 */
#include "FaxSettings.h"

#include <algorithm>

namespace quillax {

namespace {

int32_t IndexOr0(std::optional<uint32_t> v, int32_t count) {
    if (!v) return 0;
    // A stored value of 2^31 or more turns negative in the cast and so gives 0, as does 7 with a
    // count of 4.
    int32_t i = static_cast<int32_t>(*v);
    return (i >= 0 && i < count) ? i : 0;
}

}  // namespace

// Accepts one optional sign and then digits only, without blanks. On failure value keeps what it
// had.
bool ParseWholeNumber(const std::wstring& text, int32_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        v = v * 10 + (text[i] - L'0');
        // Ends long digit strings before v can overflow. 2147483648 itself has to pass, since with
        // a minus sign it is the smallest int32; the range test below refuses it without one.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    value = static_cast<int32_t>(v);
    return true;
}

std::wstring NotValidIntegerMessage(const std::wstring& text) {
    return L"'" + text + L"' is not a valid integer value";
}

FaxSettings LoadFaxSettings(const SettingsStore& store) {
    FaxSettings s;
    // The defaults stand in for missing values only; a stored empty string stays empty.
    s.DialPrefix = store.ReadString(L"DialPrefix").value_or(L"");
    s.ModemInit = store.ReadString(L"ModemInit").value_or(L"");
    s.DialAttempts = store.ReadString(L"DialAttempts").value_or(L"5");
    s.RetryWait = store.ReadString(L"RetryWait").value_or(L"30");
    s.FaxClass = IndexOr0(store.ReadDword(L"FaxClass"), 4);
    s.EnhText = store.ReadDword(L"EnhText").value_or(0) != 0;
    s.Position = IndexOr0(store.ReadDword(L"Position"), 2);
    s.Resolution = IndexOr0(store.ReadDword(L"Resolution"), 2);
    s.FaxWidth = IndexOr0(store.ReadDword(L"FaxWidth"), 2);
    return s;
}

bool SaveSetupSettings(SettingsStore& store, const FaxSettings& s) {
    bool ok = store.WriteString(L"DialPrefix", s.DialPrefix);
    // The write stands before && ok, so that it is still carried out after an earlier one has
    // failed; the result is true only if all succeeded.
    ok = store.WriteString(L"ModemInit", s.ModemInit) && ok;
    ok = store.WriteDword(L"FaxClass", static_cast<uint32_t>(std::clamp(s.FaxClass, 0, 3))) && ok;
    ok = store.WriteDword(L"EnhText", s.EnhText ? 1u : 0u) && ok;
    // An empty count is stored as its default, because ParseWholeNumber refuses empty text and the
    // next send would stop there.
    ok = store.WriteString(L"DialAttempts", s.DialAttempts.empty() ? L"5" : s.DialAttempts) && ok;
    ok = store.WriteString(L"RetryWait", s.RetryWait.empty() ? L"30" : s.RetryWait) && ok;
    return ok;
}

bool SaveOptionSettings(SettingsStore& store, const FaxSettings& s) {
    bool ok = store.WriteDword(L"Position", static_cast<uint32_t>(std::clamp(s.Position, 0, 1)));
    ok = store.WriteDword(L"Resolution", static_cast<uint32_t>(std::clamp(s.Resolution, 0, 1))) && ok;
    ok = store.WriteDword(L"FaxWidth", static_cast<uint32_t>(std::clamp(s.FaxWidth, 0, 1))) && ok;
    return ok;
}

SendSettingsResult LoadSendSettings(const SettingsStore& store) {
    SendSettingsResult r;
    SendSettings& o = r.settings;
    o.DialPrefix = store.ReadString(L"DialPrefix").value_or(L"");
    o.ModemInit = store.ReadString(L"ModemInit").value_or(L"");

    const std::wstring attemptsText = store.ReadString(L"DialAttempts").value_or(L"5");
    int32_t attempts = 0;
    // The first text that is no number ends the loading, and the settings are then only partly
    // filled.
    if (!ParseWholeNumber(attemptsText, attempts)) {
        r.error = NotValidIntegerMessage(attemptsText);
        return r;
    }
    // Negative gives 1; zero is no sensible count either; large values are capped rather than
    // wrapped to 16 bits.
    o.DialAttempts = static_cast<uint16_t>(std::clamp(attempts, 1, kMaxDialAttempts));

    const std::wstring waitText = store.ReadString(L"RetryWait").value_or(L"30");
    int32_t wait = 0;
    if (!ParseWholeNumber(waitText, wait)) {
        r.error = NotValidIntegerMessage(waitText);
        return r;
    }
    // A negative wait gives the default, while 0 is kept. The upper limit is applied before the
    // cast to 16 bits.
    o.DialRetryWait = static_cast<uint16_t>(wait < 0 ? kDefaultRetryWait : std::min(wait, kMaxRetryWait));

    auto cls = store.ReadDword(L"FaxClass");
    // The stored index counts from 0 and the class from 1, so 2 becomes class value 3; a missing
    // or larger index gives fcDetect.
    o.FaxClass = (cls && *cls <= 3) ? static_cast<TFaxClass>(*cls + 1) : fcDetect;
    o.EnhTextEnabled = store.ReadDword(L"EnhText").value_or(0) != 0;
    // Centred unless exactly 1 is stored, so a missing or unknown value agrees with the index 0
    // that LoadFaxSettings gives.
    o.CenterImage = store.ReadDword(L"Position").value_or(0) != 1;
    o.Resolution = store.ReadDword(L"Resolution").value_or(0) == 1 ? frHigh : frNormal;
    o.Width = store.ReadDword(L"FaxWidth").value_or(0) == 1 ? fwWide : fwNormal;
    r.ok = true;
    return r;
}

}  // namespace quillax
