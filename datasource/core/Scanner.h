// The scanner proxy and the scanner object behind it. Results: 0 success, nonzero failure, except
// WarmUp (1 = lamp ready) and GetParams (always 0).
#pragma once
#include <afxwin.h>

class CScanParam;
class CScannerDevice;

// CObject's virtual destructor lets the proxy delete a scanner through this interface pointer.
class IScanner : public CObject {
public:
    virtual int Initialize(int unused) = 0;
    virtual int SetParams(CScanParam* param) = 0;
    virtual int GetParams(CScanParam* param) = 0;
    virtual int WarmUp(int* firstFrame) = 0;
    virtual int Reserved(int unused) = 0;
    // The order of the outputs must match in CScanner and CFakeScanner, which hand the three
    // pointers on unchanged; all are int*, so the compiler won't notice a swap.
    virtual int PrepareScan(int* pixelsPerLineOut, int* pixelsPerLine, int* lines) = 0;
    virtual int ReadScan(BYTE* buffer, DWORD size, DWORD* written, int* lastLine, int unused) = 0;
    virtual int ReadData(BYTE* buffer, DWORD size, DWORD* written, int* lastLine) = 0;
    virtual int EndScan() = 0;
    virtual int SetImageWidth(int width) = 0;
};

// Owns its device for its whole life. A CObject can't be copied, so m_device keeps a single owner.
class CScanner : public IScanner {
public:
    CScanner();  // creates the device; its failure texts leave the constructor
    ~CScanner() override;

    int Initialize(int unused) override;
    int SetParams(CScanParam* param) override;
    int GetParams(CScanParam* param) override;
    int WarmUp(int* firstFrame) override;
    int Reserved(int unused) override;
    int PrepareScan(int* pixelsPerLineOut, int* pixelsPerLine, int* lines) override;
    int ReadScan(BYTE* buffer, DWORD size, DWORD* written, int* lastLine, int unused) override;
    int ReadData(BYTE* buffer, DWORD size, DWORD* written, int* lastLine) override;
    int EndScan() override;
    int SetImageWidth(int width) override;

private:
    CScannerDevice* m_device = nullptr;
};

class CScannerFactoryBase : public CObject {
public:
    // A result of 0 hands the caller a new scanner to delete.
    virtual int CreateScanner(IScanner** out) = 0;
};

class CScannerFactory : public CScannerFactoryBase {
public:
    int CreateScanner(IScanner** out) override;
};

// Starts empty, so it can be built by run-time class before any device is opened. Create opens the
// device, and the guarded calls answer 1 until then.
class CFakeScanner : public CObject {
    DECLARE_DYNCREATE(CFakeScanner)
public:
    CFakeScanner() = default;
    ~CFakeScanner() override;

    // Tells an empty proxy apart from a scanner that failed, which the shared result 1 can't.
    int IsNull() const { return m_scanner == nullptr; }
    int Create();

    int Initialize(int unused);
    int SetParams(CScanParam* param);
    int GetParams(CScanParam* param);
    int WarmUp(int* firstFrame);
    int Reserved(int unused);
    int PrepareScan(int* pixelsPerLineOut, int* pixelsPerLine, int* lines);
    int ReadScan(BYTE* buffer, DWORD size, DWORD* written, int* lastLine, int unused);
    int ReadData(BYTE* buffer, DWORD size, DWORD* written, int* lastLine);
    int EndScan();
    int SetImageWidth(int width);

private:
    // Owned: set by Create and deleted by the destructor.
    IScanner* m_scanner = nullptr;
};
