// Result codes of a send run and their texts, the log codes of each transmission, and the other
// texts the components show. Texts follow the language the program sets (English until then).
#pragma once
#include <string>

namespace fxl {

enum FaxErrorCode : int {
    ecOK = 0,
    ecCancelled = 1,
    ecPortNotOpen = 2,
    ecFileNotFound = 3,
    ecBadFaxFile = 4,
    ecInitFailed = 5,
    ecModemError = 6,
    ecNoFaxClass = 7,
    ecBusy = 8,
    ecNoDialTone = 9,
    ecNoAnswer = 10,
    ecNoConnect = 11,
    ecNotFax = 12,
    ecTrainingFailed = 13,
    ecPageRejected = 14,
    ecNoPostPageAnswer = 15,
    ecRemoteDisconnect = 16,
    ecTimeout = 17,
    ecNothingToSend = 18,
    ecModemStalled = 19,
};

enum FaxLogCode : int {
    lfaxTransmitStart = 1,
    lfaxTransmitOk = 2,
    lfaxTransmitFail = 3,
};

// 0 English, 1 Traditional Chinese, 2 Simplified Chinese; any other value counts as English.
void SetTextLanguage(int language);

// UTF-8 text of a result code; unknown codes give "Unknown error <n>" in the language.
std::string ErrorMsg(int code);

enum FaxText : int {
    ftNoDeviceChosen,   // the device dialog was cancelled
    ftCannotOpen,       // "%s" the device, "%s" the error
    ftCaption,          // caption of the components' boxes
};
// UTF-8 text; ftCannotOpen is a printf format with the device and the error.
const char* ComponentText(FaxText text);

}  // namespace fxl
