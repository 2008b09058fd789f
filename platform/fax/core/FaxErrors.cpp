#include "FaxErrors.h"

namespace fxl {

std::string ErrorMsg(int code) {
    switch (code) {
    case ecOK: return "OK";
    case ecCancelled: return "Cancelled";
    case ecPortNotOpen: return "Port not open";
    case ecFileNotFound: return "Fax file not found";
    case ecBadFaxFile: return "Bad fax file";
    case ecInitFailed: return "调制解调器初始化失败";
    case ecModemError: return "调制解调器返回错误";
    case ecNoFaxClass: return "Modem supports no fax class";
    case ecBusy: return "对方占线";
    case ecNoDialTone: return "没有拨号音";
    case ecNoAnswer: return "对方传真机没有应答";
    case ecNoConnect: return "无法与对方传真机建立连接";
    case ecNotFax: return "Remote station is not a fax";
    case ecTrainingFailed: return "Training failed";
    case ecPageRejected: return "Page rejected by the remote fax";
    case ecNoPostPageAnswer: return "No answer after the page";
    case ecRemoteDisconnect: return "Remote fax disconnected";
    case ecTimeout: return "Modem timeout";
    case ecNothingToSend: return "Nothing to send";
    }
    return "Unknown error " + std::to_string(code);
}

}  // namespace fxl
