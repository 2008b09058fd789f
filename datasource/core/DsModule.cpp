// The module's static objects, defined in one translation unit so that they come to life in this
// order whatever the link order: the handler map, the fourteen handlers (each registers itself in
// the map), the global scan records, then the application object, whose start builds the core.
// (The status texts are constant data and exist before all of them.)
#include "DataSource.h"
#include "HandlerMap.h"
#include "TripletHandlers.h"

namespace {
CHandlerMap s_handlerMap;
}  // namespace

CHandlerMap& g_HandlerMap = s_handlerMap;

namespace {
CIdentityHandler s_identityHandler;
CUserInterfaceHandler s_userInterfaceHandler;
CXferGroupHandler s_xferGroupHandler;
CCapabilityHandler s_capabilityHandler;
CImageInfoHandler s_imageInfoHandler;
CImageFileXferHandler s_imageFileXferHandler;
CImageMemXferHandler s_imageMemXferHandler;
CImageNativeXferHandler s_imageNativeXferHandler;
CSetupFileXferHandler s_setupFileXferHandler;
CSetupMemXferHandler s_setupMemXferHandler;
CStatusHandler s_statusHandler;
CPendingXfersHandler s_pendingXfersHandler;
CImageLayoutHandler s_imageLayoutHandler;
CPalette8Handler s_palette8Handler;
}  // namespace

// The two global scan-settings objects and the eight per-frame scan records belong here.

CDataSourceApp theApp;
