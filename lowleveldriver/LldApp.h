// The adapter's application object: owns the scanner object and the request objects that carry
// arguments from the exports to the scanner's operations.
#pragma once
#include <afxwin.h>

#include "PelScanner.h"

// Status answered by the status exports when no usable scanner object exists.
constexpr uint8_t kStatusNoScanner = 0xE0;

class CLldApp : public CWinApp {
public:
    CLldApp();
    ~CLldApp() override;

    CLldScanner* scanner = nullptr;
    CTpuModeRequest* tpuRequest;
    CReadScanRequest* readRequest;
    CStartScanRequest* startRequest;
    CLldScanParam scanParam;
    uint32_t scannerReady = 0;

    // The scanner object, or null before FindScannerEx. Each operation checks its own entry point.
    CPelScanner* Usable() const;
};

extern CLldApp theLldApp;
