// TFxlFaxLog: the fax history, one tab-separated UTF-8 line per log event appended to
// FaxHistoryName in the current folder (a write failure is silent).
#pragma once
#include <string>

#include "FaxEngine.h"

namespace fxl {

class TFxlFaxLog {
public:
    std::wstring FaxHistoryName = L"FXLFAX.HIS";
    void Write(const FaxRecord& record);
};

}  // namespace fxl
