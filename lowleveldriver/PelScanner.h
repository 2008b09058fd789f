// The adapter's scanner: translates the data source's parameters into the library's setup record,
// keeps the three 16-bit tone tables and reads lines one Pel_GetImage call at a time.
#pragma once
#include <afxwin.h>
#include <stdint.h>

#include "LldInterface.h"
#include "PelcoreLibrary.h"

// Library status for "command not acceptable": also what a call through an unbound entry point or
// without a known line stride answers.
constexpr uint8_t kStatusNotAcceptable = 5;

class CTpuModeRequest {
public:
    virtual ~CTpuModeRequest() = default;
    uint8_t mode = 0;
    uint8_t mode2 = 0;
};

class CReadScanRequest {
public:
    virtual ~CReadScanRequest() = default;
    uint8_t* buffer = nullptr;
    uint32_t lineCount = 0;
    uint32_t unused = 0;
};

class CStartScanRequest {
public:
    virtual ~CStartScanRequest() = default;
};

class CGammaRequest {
public:
    virtual ~CGammaRequest() = default;
    const uint16_t* table = nullptr;
    uint32_t bytes = 0;
    uint8_t channel = 0;
};

// The application object's copy of the last parameters.
class CLldScanParam {
public:
    virtual ~CLldScanParam() = default;
    uint16_t xResolution = 0, yResolution = 0;
    uint16_t left = 0, top = 0, width = 0, height = 0;
    uint8_t colourMode = 0;   // 0 colour, 1 grey, 2 line art
    uint8_t sourceCode = 0;   // 0 flatbed, 1 film
    uint8_t bitsPerPixel = 0;
    uint8_t always1 = 0;
    uint16_t pixelsPerLine = 0, lines = 0;
    uint8_t flag = 0;
};

class CLldScanner : public CObject {
public:
    virtual void SetParameters(CLldScanParam& param) = 0;
    virtual void GetParameters(CLldScanParam& param) = 0;
    virtual uint8_t GetProperty(uint8_t* buffer92) = 0;
    virtual int SetTpuMode(CTpuModeRequest& request) = 0;
    virtual uint8_t Open() = 0;
    virtual void Terminate() = 0;
    virtual int Reopen(uint8_t mode) = 0;
    virtual void Calibrate(int kind) = 0;
    virtual uint8_t StartScan(CStartScanRequest& request) = 0;
    virtual uint8_t ReadLines(CReadScanRequest& request) = 0;
    virtual uint8_t StopScan() = 0;
    virtual bool SetGammaTable(const CGammaRequest& request) = 0;
    virtual uint8_t GetButtonState(uint16_t* bits) = 0;
    virtual uint8_t HomeCarriage() = 0;
};

class CPelScanner : public CLldScanner {
public:
    CPelScanner();
    ~CPelScanner() override;

    void SetParameters(CLldScanParam& param) override;
    void GetParameters(CLldScanParam& param) override;
    uint8_t GetProperty(uint8_t* buffer92) override;
    int SetTpuMode(CTpuModeRequest& request) override;
    uint8_t Open() override;
    void Terminate() override {}
    int Reopen(uint8_t mode) override;
    void Calibrate(int) override {}
    uint8_t StartScan(CStartScanRequest& request) override;
    uint8_t ReadLines(CReadScanRequest& request) override;
    // Ends the scan and closes the device: 0, or the status of the step that failed (a running
    // scan that cannot be ended, a device that cannot be closed).
    uint8_t StopScan() override;
    bool SetGammaTable(const CGammaRequest& request) override;
    uint8_t GetButtonState(uint16_t* bits) override;
    uint8_t HomeCarriage() override;

    // Bytes of one delivered line as the adapter reports it; 0 when no setup is known.
    uint32_t LineStride() const;
    uint8_t LastSetupStatus() const { return m_lastSetupStatus; }
    uint16_t LastOpenStatus() const { return m_lastOpenStatus; }
    bool IsOpen() const { return m_deviceOpen != 0; }

private:
    uint32_t LibraryLineBytes() const;
    uint8_t CountRead(uint8_t status, uint32_t lines);

    // Parameter cache.
    uint8_t m_colourMode = 0, m_sourceCode = 0;
    uint16_t m_xResolution = 0, m_yResolution = 0;
    uint16_t m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    uint8_t m_bitsPerPixel = 0, m_always1 = 0;
    uint16_t m_pixelsPerLine = 0, m_lines = 0;
    uint16_t m_libraryPixels = 0;  // pixels per line as the library delivers them
    uint16_t m_libraryLines = 0;   // lines of the library's setup
    uint32_t m_linesRead = 0;      // lines delivered since the start
    bool m_scanRunning = false;    // started, and the library has not ended it

    CPelcoreLibrary m_library;
    uint16_t* m_toneTables;  // red, green, blue, 65536 entries each
    uint8_t m_toneTablesLoaded = 0;
    uint16_t m_lastOpenStatus = 0;
    uint8_t m_deviceOpen = 0;
    uint8_t m_lastSetupStatus = 0;
    uint8_t* m_scratchLine = nullptr;  // a line art line of the library's width
    uint32_t m_scratchBytes = 0;
};
