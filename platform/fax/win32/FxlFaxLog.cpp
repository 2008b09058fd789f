/*
 * Stamps a record with the local time, lets HistoryLine format it and appends it in one write,
 * opening and closing the file per record.
 */
#include "FxlFaxLog.h"

#include <windows.h>

#include <cstdio>

#include "PortTrace.h"

namespace fxl {

void TFxlFaxLog::Write(const FaxRecord& record) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    const std::string line = HistoryLine(stamp, record);
    // Append access puts the line at the end of the file, and OPEN_ALWAYS creates a missing
    // history.
    HANDLE f = CreateFileW(FaxHistoryName.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD done = 0;
    WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &done, nullptr);
    CloseHandle(f);
}

}  // namespace fxl
