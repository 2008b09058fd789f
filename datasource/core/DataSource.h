// The data source object, its factory and the application object of the module.
#pragma once
#include <afxwin.h>

#include "TwainTriplet.h"

class CTripletDispatcher;
class CDsAssistor;
class CFakeScanner;
class CFakeUI;

class CDS : public CObject {
    DECLARE_DYNCREATE(CDS)
public:
    CDS() = default;
    ~CDS() override;

    int Init();
    void Release();
    TW_UINT16 Dispatch(TwainTriplet* triplet);
    TW_UINT32 GetConnectedAppId() const;
    // 0 when the data source handled the message, nonzero otherwise (also without a window).
    int ProcessEvent(MSG* msg);

    int SetAssistor(CDsAssistor* assistor) { m_assistor = assistor; return 1; }
    int SetScanner(CFakeScanner* scanner) { m_scanner = scanner; return 1; }
    int SetUI(CFakeUI* ui) { m_ui = ui; return 1; }
    CDsAssistor* GetAssistor() const { return m_assistor; }

private:
    CTripletDispatcher* m_dispatcher = nullptr;
    CDsAssistor* m_assistor = nullptr;
    CFakeScanner* m_scanner = nullptr;
    CFakeUI* m_ui = nullptr;
};

class CDsFactory : public CObject {
public:
    CDsFactory(CRuntimeClass* scannerClass, CRuntimeClass* uiClass, CRuntimeClass* assistorClass)
        : m_scannerClass(scannerClass), m_uiClass(uiClass), m_assistorClass(assistorClass) {}
    virtual CDS* Create();

private:
    CRuntimeClass* m_scannerClass;
    CRuntimeClass* m_uiClass;
    CRuntimeClass* m_assistorClass;
};

class CDataSourceApp : public CWinApp {
public:
    CDataSourceApp();
    ~CDataSourceApp() override;

    BOOL InitInstance() override;
    TW_UINT16 DsEntry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    CDS* GetDS() const { return m_ds; }

private:
    CDS* m_ds = nullptr;
};

// The process-wide dialog font the windows set on their controls.
extern HFONT SharedDialogFont;
extern CDataSourceApp theApp;
