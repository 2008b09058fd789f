// TFxlFaxStatus: the modeless "Fax Status" window of a send run, centred on the screen, hidden
// between runs. Its value fields are static controls with the ids below, for tests to read.
#pragma once
#include <windows.h>

#include <functional>

#include "FaxEngine.h"

namespace fxl {

constexpr const wchar_t* kFaxStatusCaption = L"Fax Status";
enum FaxStatusField : int {
    fsPhone = 201,
    fsRecipient,
    fsRemoteId,
    fsFaxClass,
    fsSpeed,
    fsResolution,
    fsPage,
    fsBytes,
    fsElapsed,
    fsAttempt,
    fsStatus,
    fsProgressBar = 230,
    fsCancel = 231,
};

class TFxlFaxStatus {
public:
    TFxlFaxStatus();
    ~TFxlFaxStatus();

    std::function<void()> OnCancel;  // the Cancel button (the sender's CancelFax)

    void Show();
    void Hide();
    void Update(const FaxProgress& progress);
    HWND Handle() const { return m_hwnd; }

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void Create();
    void Refresh();
    HWND m_hwnd = nullptr;
    FaxProgress m_progress;
    DWORD m_started = 0;
};

}  // namespace fxl
