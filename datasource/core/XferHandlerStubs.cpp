// Image information, palettes and the three transfer modes, until they are built: each answers
// that the message is not supported, and no state changes.
#include "TripletHandlers.h"

TW_UINT16 CImageInfoHandler::Execute(TwainTriplet*) { return Fail(TWCC_BADPROTOCOL); }
TW_UINT16 CImageFileXferHandler::Execute(TwainTriplet*) { return Fail(TWCC_BADPROTOCOL); }
TW_UINT16 CImageMemXferHandler::Execute(TwainTriplet*) { return Fail(TWCC_BADPROTOCOL); }
TW_UINT16 CImageNativeXferHandler::Execute(TwainTriplet*) { return Fail(TWCC_BADPROTOCOL); }
TW_UINT16 CSetupFileXferHandler::Execute(TwainTriplet*) { return Fail(TWCC_BADPROTOCOL); }
TW_UINT16 CSetupMemXferHandler::Execute(TwainTriplet*) { return Fail(TWCC_BADPROTOCOL); }
TW_UINT16 CPalette8Handler::Execute(TwainTriplet*) { return Fail(TWCC_BADPROTOCOL); }
