// The fourteen triplet handlers, one per supported DAT; the module registers them in this order.
#pragma once
#include "TripletDispatcher.h"

// Declares a handler whose default constructor passes Dat to the base class, so creating the
// object is what registers it. Execute is only declared and needs one definition per class in a
// source file. The body ends without a semicolon because each use supplies it.
#define Z58_DECLARE_HANDLER(Name, Dat)                           \
    class Name : public CTripletHandler {                        \
    public:                                                      \
        Name() : CTripletHandler(Dat) {}                         \
        TW_UINT16 Execute(TwainTriplet* triplet) override;       \
    }

Z58_DECLARE_HANDLER(CIdentityHandler, DAT_IDENTITY);
Z58_DECLARE_HANDLER(CUserInterfaceHandler, DAT_USERINTERFACE);
Z58_DECLARE_HANDLER(CXferGroupHandler, DAT_XFERGROUP);
Z58_DECLARE_HANDLER(CCapabilityHandler, DAT_CAPABILITY);
Z58_DECLARE_HANDLER(CImageInfoHandler, DAT_IMAGEINFO);
Z58_DECLARE_HANDLER(CImageFileXferHandler, DAT_IMAGEFILEXFER);
Z58_DECLARE_HANDLER(CImageMemXferHandler, DAT_IMAGEMEMXFER);
Z58_DECLARE_HANDLER(CImageNativeXferHandler, DAT_IMAGENATIVEXFER);
Z58_DECLARE_HANDLER(CSetupFileXferHandler, DAT_SETUPFILEXFER);
Z58_DECLARE_HANDLER(CSetupMemXferHandler, DAT_SETUPMEMXFER);
Z58_DECLARE_HANDLER(CStatusHandler, DAT_STATUS);
Z58_DECLARE_HANDLER(CImageLayoutHandler, DAT_IMAGELAYOUT);
Z58_DECLARE_HANDLER(CPalette8Handler, DAT_PALETTE8);

// Written out because its constructor is not inline; that constructor must still pass a DAT to
// CTripletHandler, which has no default constructor.
class CPendingXfersHandler : public CTripletHandler {
public:
    CPendingXfersHandler();
    TW_UINT16 Execute(TwainTriplet* triplet) override;
};

#undef Z58_DECLARE_HANDLER
