/*
 * Builds the core's objects at start, routes the host's TWAIN calls to them and takes them down at
 * the end. InitInstance has the factory create a CDS with its assistor, scanner and window proxy,
 * and Init links them and publishes the assistor to the dispatcher. After a check of the caller,
 * DsEntry sends MSG_PROCESSEVENT to the window and other messages through the dispatcher. The CDS
 * owns these objects and deletes them in Release.
 */
#include "DataSource.h"

#include <new>

#include "DsAssistor.h"
#include "ImageWorkers.h"
#include "ScanUI.h"
#include "Scanner.h"
#include "TripletDispatcher.h"

IMPLEMENT_DYNCREATE(CDS, CObject)

HFONT SharedDialogFont = nullptr;

// --- CDS --------------------------------------------------------------------------------------

CDS::~CDS() { Release(); }

// Needs the setters to have run: the scanner and window pointers are passed on unchecked, and only
// a null assistor stops it.
int CDS::Init() {
    if (!m_assistor) return 0;
    m_assistor->SetScanner(m_scanner);
    m_assistor->SetUI(m_ui);
    m_dispatcher = new (std::nothrow) CTripletDispatcher();
    if (!m_dispatcher) return 0;
    return CTripletDispatcher::SetAssistor(m_assistor);
}

// Can run repeatedly, since each pointer is nulled after its delete; the application's destructor
// calls it and ~CDS then calls it again.
void CDS::Release() {
    if (m_dispatcher) {
        m_dispatcher->Shutdown();
        delete m_dispatcher;
        m_dispatcher = nullptr;
    }
    // Goes before the scanner, because the assistor's destructor still asks the scanner whether it
    // is null and may end a running scan.
    if (m_assistor) {
        if (CTripletDispatcher::GetAssistor() == m_assistor) CTripletDispatcher::SetAssistor(nullptr);
        delete m_assistor;
        m_assistor = nullptr;
    }
    if (m_ui) {
        m_ui->Destroy();
        delete m_ui;
        m_ui = nullptr;
    }
    if (m_scanner) {
        delete m_scanner;
        m_scanner = nullptr;
    }
}

TW_UINT16 CDS::Dispatch(TwainTriplet* triplet) {
    return m_dispatcher ? m_dispatcher->Dispatch(triplet) : TWRC_FAILURE;
}

TW_UINT32 CDS::GetConnectedAppId() const { return m_assistor ? m_assistor->GetAppId() : 0; }

int CDS::ProcessEvent(MSG* msg) { return m_ui ? m_ui->ProcessEvent(msg) : 1; }

// --- CDsFactory -------------------------------------------------------------------------------

CDS* CDsFactory::Create() {
    auto make = [](CRuntimeClass* cls) -> CObject* { return cls ? cls->CreateObject() : nullptr; };
    CDS* ds = static_cast<CDS*>(make(RUNTIME_CLASS(CDS)));
    if (!ds) return nullptr;
    CObject* assistor = make(m_assistorClass);
    if (!assistor) {
        // The CDS holds no parts until the setters below run, so each failure path deletes the
        // parts made so far itself.
        delete ds;
        return nullptr;
    }
    CObject* scanner = make(m_scannerClass);
    if (!scanner) {
        delete ds;
        delete assistor;
        return nullptr;
    }
    CObject* ui = make(m_uiClass);
    if (!ui) {
        delete ds;
        delete assistor;
        delete scanner;
        return nullptr;
    }
    ds->SetAssistor(static_cast<CDsAssistor*>(assistor));
    ds->SetScanner(static_cast<CFakeScanner*>(scanner));
    ds->SetUI(static_cast<CFakeUI*>(ui));
    if (ds->Init() == 1) return ds;
    delete ds;  // its release deletes the assistor and both proxies
    return nullptr;
}

// --- CDataSourceApp ---------------------------------------------------------------------------

CDataSourceApp::CDataSourceApp() {
    // A negative height asks for 13 units of character height, without the internal leading.
    LOGFONTA font{};
    font.lfHeight = -13;
    font.lfWeight = FW_NORMAL;
    font.lfPitchAndFamily = FF_SWISS | VARIABLE_PITCH;
    lstrcpyA(font.lfFaceName, "Arial");
    SharedDialogFont = CreateFontIndirectA(&font);
}

CDataSourceApp::~CDataSourceApp() {
    if (SharedDialogFont) DeleteObject(SharedDialogFont);
    SharedDialogFont = nullptr;
    if (m_ds) {
        m_ds->Release();
        delete m_ds;
        m_ds = nullptr;
    }
}

BOOL CDataSourceApp::InitInstance() {
    CDsFactory* factory =
        new (std::nothrow) CDsFactory(RUNTIME_CLASS(CFakeScanner), RUNTIME_CLASS(CFakeUI), RUNTIME_CLASS(CDsAssistor));
    if (!factory) return FALSE;
    m_ds = factory->Create();
    delete factory;
    return m_ds != nullptr;
}

TW_UINT16 CDataSourceApp::DsEntry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                  TW_MEMREF data) {
    if (!m_ds) return TWRC_FAILURE;
    TwainTriplet triplet{origin, dg, dat, msg, data};
    TW_UINT32 appId = m_ds->GetConnectedAppId();
    // While an application with Id 7 is connected, an origin with Id 8 or a null origin fails
    // here. With Id 0 nobody is connected and every origin passes, which lets an open through.
    if (appId != 0 && (!origin || origin->Id != appId)) return TWRC_FAILURE;
    // The image operations of this call (a transfer's processing, the window's adjustments in the
    // events it handles) share the engine's worker team, which ends before the call returns: no
    // thread is left between calls, when the host may unload the source or end.
    z58img::WorkerScope workers;

    if (msg == MSG_PROCESSEVENT) {
        auto* event = static_cast<TW_EVENT*>(data);
        if (!event || !event->pEvent) return TWRC_NOTDSEVENT;
        if (m_ds->ProcessEvent(static_cast<MSG*>(event->pEvent)) == 0) {
            // The assistor notifies the host through the Source Manager's entry, so the event
            // itself carries no message back.
            event->TWMessage = MSG_NULL;
            return TWRC_DSEVENT;
        }
        return TWRC_NOTDSEVENT;
    }
    return m_ds->Dispatch(&triplet);
}

extern "C" TW_UINT16 WINAPI DS_Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                     TW_MEMREF data) {
    return theApp.DsEntry(origin, dg, dat, msg, data);
}
