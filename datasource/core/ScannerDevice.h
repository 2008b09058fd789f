// The data source's only link to the scanner: binds the driver adapter TOLMDRV.dll beside the
// module, finds and initialises the scanner, holds the user-interface mutex and the line buffers.
#pragma once
#include <afxwin.h>

#include "LldInterface.h"
#include "ScanParam.h"

class CScanParam;
class CScanProgress;

namespace lld {
typedef DWORD(WINAPI* GetADFModeFn)(DWORD*);
typedef DWORD(WINAPI* GetTPUModeFn)(LldTpuMode*);
typedef DWORD(WINAPI* SetTPUModeFn)(LldTpuMode*);
typedef DWORD(WINAPI* SetScanParameterFn)(LldScanParameter*);
typedef DWORD(WINAPI* SetGammaFn)(const WORD*, DWORD, DWORD);
typedef DWORD(WINAPI* SetMaskingTableFn)(void*);
typedef DWORD(WINAPI* DoCalibrationFn)(DWORD, DWORD, DWORD);
typedef DWORD(WINAPI* GetDataStatusFn)(void*);
typedef DWORD(WINAPI* SetAGDataFn)(float*);
typedef DWORD(WINAPI* VoidFn)(void);
typedef DWORD(WINAPI* ReadScanFn)(BYTE*, BYTE*, DWORD);
typedef DWORD(WINAPI* GetScannerStatusFn)(BYTE*);
typedef DWORD(WINAPI* FindScannerExFn)(const char*);
typedef DWORD(WINAPI* GetCalibrationStatusFn)(BYTE*);
}  // namespace lld

// Module-wide work buffers of the line readers.
constexpr DWORD kRawLineBufferSize = 3145728;
constexpr DWORD kWorkBufferSize = 264000;
// The line readers call the adapter for up to this many bytes of raw lines at once, dispatch the
// thread's messages after a line when this long has passed since they last did, and move the
// progress bar at most this often.
constexpr DWORD kRawBatchBytes = 262144;
constexpr DWORD kPumpIntervalMs = 40;
constexpr DWORD kProgressIntervalMs = 100;
extern BYTE* g_RawLineBuffer;
extern BYTE* g_WorkBuffer[3];

class CScannerDevice : public CObject {
public:
    CScannerDevice();  // throws a text when the scanner cannot be used
    ~CScannerDevice() override;

    virtual int SetParams(CScanParam* param);
    virtual int GetParams(CScanParam* param);
    virtual int PrepareScan(int* pixelsPerLineOut, int* pixelsPerLine, int* lines);
    virtual int ReadData(BYTE* buffer, DWORD size, DWORD* written, int* lastLine);
    virtual int EndScan();
    virtual int Initialize(int unused);

    int WarmUp(int* firstFrame);
    // size is the capacity of buffer: no more whole output lines than fit are written.
    int ReadScan(BYTE* buffer, DWORD size, DWORD* written, int* lastLine, int unused);
    int SetImageWidth(int) { return 1; }

    // Dispatches every waiting message of the thread; 1 when the user cancelled the scan.
    int PumpMessages();
    // Percentage of the read so far into the progress, and onto its bar when that has not moved
    // for kProgressIntervalMs.
    void UpdateProgress(CScanProgress* progress);
    CScanProgress* GetProgress() const { return m_progress; }
    const CScanParam& Param() const { return m_param; }

    // Shows the text for a nonzero status of StartScan or ReadScan.
    void ShowStatusMessage(BYTE status);

    // The adapter's path: the data source module's folder plus "TOLMDRV.dll".
    static CString AdapterPath();

protected:
    // Adapter entry points, in field order.
    lld::GetADFModeFn m_GetADFMode = nullptr;
    lld::GetTPUModeFn m_GetTPUMode = nullptr;
    lld::SetTPUModeFn m_SetTPUMode = nullptr;
    lld::SetScanParameterFn m_SetScanParameter = nullptr;
    lld::SetGammaFn m_SetFirstGamma = nullptr;
    lld::SetGammaFn m_SetSecondGamma = nullptr;
    lld::SetMaskingTableFn m_SetMaskingTable = nullptr;
    lld::DoCalibrationFn m_DoCalibration = nullptr;
    lld::GetDataStatusFn m_GetDataStatus = nullptr;
    lld::SetAGDataFn m_SetAGData = nullptr;
    lld::VoidFn m_StartScan = nullptr;
    lld::ReadScanFn m_ReadScan = nullptr;
    lld::VoidFn m_StopScan = nullptr;
    lld::GetScannerStatusFn m_GetScannerStatus = nullptr;
    lld::FindScannerExFn m_FindScannerEx = nullptr;
    lld::VoidFn m_InitializeDriver = nullptr;
    lld::VoidFn m_TerminateDriver = nullptr;
    lld::VoidFn m_InitializeScanner = nullptr;
    lld::GetCalibrationStatusFn m_GetCalibrationStatus = nullptr;

    HMODULE m_adapter = nullptr;
    CScanParam m_param;
    int m_linesDone = 0;
    int m_totalLines = 0;
    CScanProgress* m_progress = nullptr;
    BYTE m_scannerStatus = 0;
    int m_calibrationCheck = 1;
    DWORD m_lastPump = 0;  // ticks of the read's last PumpMessages and bar move
    DWORD m_lastBar = 0;
    bool m_barShown = false;  // the read has moved the bar

private:
    void AllocateBuffers();
    void FreeBuffers();
    void BindAdapter();
    void UnloadAdapter();
    // Waits for the user-interface mutex and initialises the scanner; 0 when ready.
    int TakeMutexAndInitialize();

    // Steps of PrepareScan.
    void FillColorMatchConfig(int frame);
    void BuildNoWindowTables();
    void LoadToneTables(int frame);
    int Calibrate();   // 0 to go on, 1 when the preparation ends
    int Start(int warmUpFace);
    void CloseProgress();
    // Lines of readBytes each for one adapter call: at most wanted, and as many as fit the raw-line
    // buffer within a piece that keeps Cancel and the progress prompt.
    static uint32_t RawBatch(uint64_t readBytes, uint64_t wanted);
    // Reads the next lines raw lines into the raw-line buffer (or into, which holds them) in one
    // adapter call (line j at j x readBytes), each narrowed to 8 bits in film double-depth mode and
    // colour-corrected when asked. On a failing read the progress closes, the status is shown,
    // *written and *lastLine are set for the caller's failure answer, and it returns false.
    bool ReadRawLines(DWORD readBytes, uint32_t lines, bool colourManaged, DWORD count, DWORD* written,
                      int* lastLine, BYTE* into = nullptr);
    // PumpMessages after a line, when kPumpIntervalMs have passed since the last time (at once on
    // the scan's first line and once the user cancelled); 1 when the user cancelled the scan.
    int PumpDuringRead();
};
