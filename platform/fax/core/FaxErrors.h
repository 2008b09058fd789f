// Result codes of a send run and their texts, and the log codes of each transmission.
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
};

enum FaxLogCode : int {
    lfaxTransmitStart = 1,
    lfaxTransmitOk = 2,
    lfaxTransmitFail = 3,
};

// UTF-8 text of a result code; unknown codes give "Unknown error <n>".
std::string ErrorMsg(int code);

}  // namespace fxl
