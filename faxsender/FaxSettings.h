// Send settings of the fax program: the values kept under Software\VAZ\Quillax (current user),
// their stored form as the settings forms edit it, and what a send takes from them.
#pragma once
#include <cstdint>
#include <string>

#include "SettingsStore.h"

namespace quillax {

constexpr const wchar_t* kQuillaxKey = L"Software\\VAZ\\Quillax";

// The sender's fax class; the stored radio index 0..3 maps to index + 1.
enum TFaxClass : uint8_t { fcUnknown = 0, fcDetect = 1, fcClass1 = 2, fcClass2 = 3, fcClass2_0 = 4 };
// Converter resolution: frNormal 200 x 100 dpi, frHigh 200 x 200 dpi.
enum TFaxResolution : uint8_t { frNormal = 0, frHigh = 1 };
// Converter width: fwNormal 1728 pixels per line, fwWide 2048.
enum TFaxWidth : uint8_t { fwNormal = 0, fwWide = 1 };

constexpr int kDefaultDialAttempts = 5;
constexpr int kDefaultRetryWait = 30;
// A send never dials fewer than once nor more than this often, and never waits longer.
constexpr int kMaxDialAttempts = 99;
constexpr int kMaxRetryWait = 3600;

// The stored values as the settings forms show and write them. Missing or malformed values
// (wrong registry type, an index out of range) read as the defaults.
struct FaxSettings {
    std::wstring DialPrefix;              // string, missing: empty
    std::wstring ModemInit;               // string, missing: empty
    std::wstring DialAttempts = L"5";     // string holding a whole number
    std::wstring RetryWait = L"30";       // string holding a whole number
    int32_t FaxClass = 0;                 // radio index 0..3 (fcDetect .. fcClass2_0)
    bool EnhText = false;                 // 32-bit integer, 1 true
    int32_t Position = 0;                 // 0 centred, 1 left justified
    int32_t Resolution = 0;               // 0 standard, 1 high
    int32_t FaxWidth = 0;                 // 0 normal, 1 wide
};

FaxSettings LoadFaxSettings(const SettingsStore& store);
// The settings form's OK: DialPrefix, ModemInit, FaxClass, EnhText, DialAttempts ("5" when
// empty), RetryWait ("30" when empty). false when a write was refused.
bool SaveSetupSettings(SettingsStore& store, const FaxSettings& s);
// The options form's OK: Position, Resolution, FaxWidth.
bool SaveOptionSettings(SettingsStore& store, const FaxSettings& s);

// What a send loads into the sender and the converter. Besides CenterImage, every send takes
// coDoubleWidth out of the converter's options and puts coHalfHeight and coYieldOften in.
struct SendSettings {
    std::wstring DialPrefix;
    std::wstring ModemInit;
    uint16_t DialAttempts = kDefaultDialAttempts;   // 1 .. kMaxDialAttempts
    uint16_t DialRetryWait = kDefaultRetryWait;     // seconds, 0 .. kMaxRetryWait
    TFaxClass FaxClass = fcDetect;
    bool EnhTextEnabled = false;
    bool CenterImage = true;                        // coCenterImage
    TFaxResolution Resolution = frNormal;
    TFaxWidth Width = fwNormal;
};

struct SendSettingsResult {
    bool ok = false;
    SendSettings settings;
    // When !ok: the conversion error, "'<text>' is not a valid integer value".
    std::wstring error;
};

// TqxMain::LoadSendSettings: a stored DialAttempts or RetryWait that is not a whole number
// stops the send with the conversion error.
SendSettingsResult LoadSendSettings(const SettingsStore& store);

// A whole number: optional sign and decimal digits, within 32 bits.
bool ParseWholeNumber(const std::wstring& text, int32_t& value);
std::wstring NotValidIntegerMessage(const std::wstring& text);

}  // namespace quillax
