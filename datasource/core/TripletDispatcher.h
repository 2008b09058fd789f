// Routes each triplet by its DAT to the handler registered for it.
#pragma once
#include <afxwin.h>

#include "TwainTriplet.h"

class CDsAssistor;

class CTripletHandler {
public:
    // Registers this handler under dat (a later registration for the same DAT replaces it).
    explicit CTripletHandler(TW_UINT16 dat);
    virtual TW_UINT16 Execute(TwainTriplet* triplet) = 0;
    virtual ~CTripletHandler() = default;

protected:
    // The assistor every handler works on.
    static CDsAssistor* Assistor();
    // Records cc in the assistor and answers TWRC_FAILURE.
    static TW_UINT16 Fail(TW_UINT16 cc);
};

class CTripletDispatcher : public CObject {
public:
    static int Register(CTripletHandler* handler, TW_UINT16 dat);
    static int SetAssistor(CDsAssistor* assistor);
    static CDsAssistor* GetAssistor();
    // TWRC_FAILURE without touching the condition code when no handler claims the DAT.
    TW_UINT16 Dispatch(TwainTriplet* triplet);
    void Shutdown() {}
};

// The handler map: created with the module's statics before any handler (see DsModule.cpp).
class CHandlerMap;
extern CHandlerMap& g_HandlerMap;
