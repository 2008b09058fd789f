/*
 * Looks up a handler by DAT and runs it against one module-wide assistor. Handlers enter the map
 * as they are constructed; SetAssistor has to succeed before Dispatch reaches any of them.
 */
#include "TripletDispatcher.h"

#include "DsAssistor.h"
#include "HandlerMap.h"

namespace {
CDsAssistor* s_assistor = nullptr;
}

CTripletHandler::CTripletHandler(TW_UINT16 dat) { CTripletDispatcher::Register(this, dat); }

CDsAssistor* CTripletHandler::Assistor() { return s_assistor; }

TW_UINT16 CTripletHandler::Fail(TW_UINT16 cc) {
    if (s_assistor) s_assistor->SetConditionCode(cc);
    return TWRC_FAILURE;
}

int CTripletDispatcher::Register(CTripletHandler* handler, TW_UINT16 dat) {
    g_HandlerMap.Set(dat, handler);
    return 1;
}

int CTripletDispatcher::SetAssistor(CDsAssistor* assistor) {
    // A null is refused and the earlier assistor stays, so once set it is never cleared.
    if (!assistor) return 0;
    s_assistor = assistor;
    return 1;
}

CDsAssistor* CTripletDispatcher::GetAssistor() { return s_assistor; }

TW_UINT16 CTripletDispatcher::Dispatch(TwainTriplet* triplet) {
    CTripletHandler* handler = g_HandlerMap.Find(triplet->DAT);
    // Handlers work on the assistor; without one there is nothing to answer with.
    if (!handler || !s_assistor) return TWRC_FAILURE;
    return handler->Execute(triplet);
}
